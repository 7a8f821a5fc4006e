⍝ A failing ⎕TRAP action at each level of a deep recursion: the error hands
⍝ on level by level, so each depth's time (ms) is that of as many searches.
⎕FX 'Q n;⎕TRAP' '⎕TRAP←11 ''E'' ''÷99999≤c←c+1''' '→(n>0)/call' '÷0' '→0' 'call:Q n-1'
c←0 ⋄ t←⎕AI[3] ⋄ Q 5000
t←⎕AI[3]-t ⋄ a←c
)RESET
⎕←'depth 5000 actions' a 'ms' t
c←0 ⋄ t←⎕AI[3] ⋄ Q 10000
t←⎕AI[3]-t ⋄ a←c
)RESET
⎕←'depth 10000 actions' a 'ms' t
)OFF
