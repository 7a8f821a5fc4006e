⍝ Naive doubly recursive Fibonacci: the dfn call and return path.
fib←{⍵<2:⍵ ⋄ (∇ ⍵-1)+∇ ⍵-2}
t←⎕AI[3] ⋄ r←fib 25 ⋄ t←⎕AI[3]-t
⎕←'fib' ⋄ ⎕←r ⋄ ⎕←t
)OFF
