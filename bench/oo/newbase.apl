⍝ 1e4 ⎕NEW of a class with a base class: the base gives one field, the
⍝ derived class's niladic constructor sets another.
⎕FIX ':Class B' ':Field Public y←2' ':EndClass'
⎕FIX ':Class Pt : B' ':Field Public x' '∇make' ':Access Public' ':Implements Constructor' 'x←1' '∇' ':EndClass'
⎕FX 'r←news n;i;p' 'r←0 ⋄ i←0' ':While i<n' 'p←⎕NEW Pt ⋄ r←r+p.x ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←news 10000 ⋄ t←⎕AI[3]-t
⎕←'newbase' ⋄ ⎕←r ⋄ ⎕←t
)OFF
