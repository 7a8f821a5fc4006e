⍝ A dfn applied by each to every item: the per-item call and return path.
v←⍳100000 ⋄ w←0.5×⍳100000
t←⎕AI[3] ⋄ a←{⍵,1.5}¨v ⋄ b←v{⍺+⍵×2.5}¨w ⋄ t←⎕AI[3]-t
⎕←'each' ⋄ ⎕←(+/∊a)+(+/b) ⋄ ⎕←t
)OFF
