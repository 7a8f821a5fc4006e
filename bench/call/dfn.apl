⍝ 1e5 calls of a small dfn in a :While loop.
inc←{⍵+1}
⎕FX 'r←calls n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←inc r ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←calls 100000 ⋄ t←⎕AI[3]-t
⎕←'dfn' ⋄ ⎕←r ⋄ ⎕←t
)OFF
