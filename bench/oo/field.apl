⍝ 1e5 reads of an instance's public field in a :While loop.
⎕FIX ':Class Pt' ':Field Public x←1' ':EndClass'
⎕FX 'r←reads n;p;i' 'p←⎕NEW Pt ⋄ r←0 ⋄ i←0' ':While i<n' 'r←r+p.x ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←reads 100000 ⋄ t←⎕AI[3]-t
⎕←'field' ⋄ ⎕←r ⋄ ⎕←t
)OFF
