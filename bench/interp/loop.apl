⍝ A :While loop of scalar additions in a traditional function.
⎕FX 'r←loop n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+i ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←loop 1000000 ⋄ t←⎕AI[3]-t
⎕←'loop' ⋄ ⎕←r ⋄ ⎕←t
)OFF
