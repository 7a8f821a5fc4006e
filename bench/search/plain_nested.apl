⍝ The same searches as bound_nested.apl through plain ⍳: the table is built each time.
⎕RL←1 ⋄ k←⍕¨100000?1000000 ⋄ p←⍕¨?100⍴2000000
t←⎕AI[3] ⋄ a←+/{+/k⍳p}¨⍳1000 ⋄ t←⎕AI[3]-t
⎕←'plain' ⋄ ⎕←a ⋄ ⎕←t
)OFF
