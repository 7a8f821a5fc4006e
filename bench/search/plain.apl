⍝ The same searches as bound.apl through plain ⍳: the table is built each time.
⎕RL←1 ⋄ k←1000×1000000?1000000 ⋄ p←1000×?100⍴2000000
t←⎕AI[3] ⋄ a←+/{+/k⍳p}¨⍳1000 ⋄ t←⎕AI[3]-t
⎕←'plain' ⋄ ⎕←a ⋄ ⎕←t
)OFF
