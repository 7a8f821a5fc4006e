⍝ 1000 searches of 100 probes in a table of 1e5 floats (tolerant, ⎕CT default)
⍝ through the bound function X∘⍳, which keeps its table between calls.
⎕RL←1 ⋄ k←(100000?1000000)÷7 ⋄ p←(?100⍴2000000)÷7
f←k∘⍳
t←⎕AI[3] ⋄ a←+/{+/f p}¨⍳1000 ⋄ t←⎕AI[3]-t
⎕←'bound' ⋄ ⎕←a ⋄ ⎕←t
)OFF
