⍝ ⌹ of a 100 × 100 matrix under ⎕FR 1287: the decimal elimination.
⎕FR←1287 ⋄ ⎕RL←16807
A←(?100 100⍴1000)÷7
t←⎕AI[3] ⋄ B←⌹A ⋄ t←⎕AI[3]-t
⎕←t
)OFF
