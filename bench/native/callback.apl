⍝ 1e5 integer-form callbacks: the library calls an APL function with two words each time.
'en' ⎕NA 'I4 natest|enumerate ∇(P P) I4'
cb←{⍵}
t←⎕AI[3] ⋄ r←en 'cb' 100000 ⋄ t←⎕AI[3]-t
⎕←'callback' ⋄ ⎕←r ⋄ ⎕←t
)OFF
