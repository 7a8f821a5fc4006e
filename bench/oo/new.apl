⍝ 1e4 ⎕NEW of a class whose niladic constructor sets one field.
⎕FIX ':Class Pt' ':Field Public x' '∇make' ':Access Public' ':Implements Constructor' 'x←1' '∇' ':EndClass'
⎕FX 'r←news n;i;p' 'r←0 ⋄ i←0' ':While i<n' 'p←⎕NEW Pt ⋄ r←r+p.x ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←news 10000 ⋄ t←⎕AI[3]-t
⎕←'new' ⋄ ⎕←r ⋄ ⎕←t
)OFF
