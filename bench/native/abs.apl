⍝ 1e6 calls of the C library's abs through ⎕NA: ten passes of each over 1e5 values.
'cabs' ⎕NA 'I4 libc.so.6|abs I4'
v←¯1-⍳100000
⎕FX 'r←calls n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r++/cabs¨v ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←calls 10 ⋄ t←⎕AI[3]-t
⎕←'abs' ⋄ ⎕←r ⋄ ⎕←t
)OFF
