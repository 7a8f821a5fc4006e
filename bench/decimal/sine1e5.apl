⍝ 1○ on 100000 decimals spread over [0, 600): reduction and series.
⎕FR←1287 ⋄ ⎕RL←16807
x←(?100000⍴10000)÷17
t←⎕AI[3] ⋄ y←1○x ⋄ t←⎕AI[3]-t
⎕←t
)OFF
