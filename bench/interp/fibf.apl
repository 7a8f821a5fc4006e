⍝ Naive doubly recursive Fibonacci on a non-integer argument: the integer
⍝ road declines it, so it measures the general dfn call (or compiled) path.
fib←{⍵<2:⍵ ⋄ (∇ ⍵-1)+∇ ⍵-2}
t←⎕AI[3] ⋄ r←fib 20.5 ⋄ t←⎕AI[3]-t
⎕←'fibf' ⋄ ⎕←r ⋄ ⎕←t
)OFF
