⍝ 1e4 ⎕NEW into a name that holds no instance (the first ⎕NEW into it).
⎕FIX ':Class Pt' ':Field Public x' '∇make' ':Access Public' ':Implements Constructor' 'x←1' '∇' ':EndClass'
⎕FX 'r←news n;i;p' 'r←0 ⋄ i←0' ':While i<n' 'p←⎕NEW Pt ⋄ r←r+p.x ⋄ p←0 ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←news 10000 ⋄ t←⎕AI[3]-t
⎕←'newfirst' ⋄ ⎕←r ⋄ ⎕←t
)OFF
