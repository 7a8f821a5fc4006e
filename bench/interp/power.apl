⍝ A one-line dfn applied a million times by the power operator: the
⍝ operator's resumption after every call.
t←⎕AI[3] ⋄ r←{⍵+1}⍣1000000⊢0 ⋄ t←⎕AI[3]-t
⎕←'power' ⋄ ⎕←r ⋄ ⎕←t
)OFF
