⍝ Bracket selections from an ordinary nested variable in a loop: the path a
⍝ name takes as the object of a bracket, which external variables share.
v←1000⍴(⊂⍳5),(⊂'abc'),⊂2 2⍴⊂⍳3
⎕FX 'r←run n;i' 'r←0' ':For i :In ⍳n' 'r+←≢v[1+1000|i]' ':EndFor'
t←⎕AI[3] ⋄ r←run 1000000 ⋄ t←⎕AI[3]-t
⎕←'bracket' ⋄ ⎕←r ⋄ ⎕←t
)OFF
