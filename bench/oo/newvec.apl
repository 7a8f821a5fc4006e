⍝ 1e4 ⎕NEW appended to a vector.
⎕FIX ':Class Pt' ':Field Public x' '∇make' ':Access Public' ':Implements Constructor' 'x←1' '∇' ':EndClass'
⎕FX 'r←news n;i;v' 'v←⍬ ⋄ i←0' ':While i<n' 'v,←⎕NEW Pt ⋄ i←i+1' ':EndWhile' 'r←≢v'
t←⎕AI[3] ⋄ r←news 10000 ⋄ t←⎕AI[3]-t
⎕←'newvec' ⋄ ⎕←r ⋄ ⎕←t
)OFF
