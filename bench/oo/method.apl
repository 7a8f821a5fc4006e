⍝ 1e5 calls of an instance's public niladic method in a :While loop.
⎕FIX ':Class Pt' ':Field Public x←1' '∇r←Get' ':Access Public' 'r←x' '∇' ':EndClass'
⎕FX 'r←calls n;p;i' 'p←⎕NEW Pt ⋄ r←0 ⋄ i←0' ':While i<n' 'r←r+p.Get ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←calls 100000 ⋄ t←⎕AI[3]-t
⎕←'method' ⋄ ⎕←r ⋄ ⎕←t
)OFF
