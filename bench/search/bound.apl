⍝ A table of 1e6 spread integers searched 1000 times for 100 probes: through
⍝ the bound function, which keeps its table, and through plain ⍳.
⎕RL←1 ⋄ k←1000×1000000?1000000 ⋄ p←1000×?100⍴2000000
f←k∘⍳
t←⎕AI[3] ⋄ a←+/{+/f p}¨⍳1000 ⋄ t←⎕AI[3]-t
⎕←'bound' ⋄ ⎕←a ⋄ ⎕←t
)OFF
