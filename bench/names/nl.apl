⍝ ⎕NL 2 in a namespace of 100000 variables made in a scrambled order: the
⍝ sorted list of its names, as a matrix and as a vector.
ns←⎕NS ''
z←{ns⍎'v',⎕D[1+10 10 10 10 10⊤⍵],'←1'}¨1+100000|7919×⍳100000
w←⎕WA
t←⎕AI[3] ⋄ a←ns.⎕NL 2 ⋄ b←ns.⎕NL ¯2 ⋄ t←⎕AI[3]-t
⎕←'nl' ⋄ ⎕←(⍴a),⍴b ⋄ ⎕←t
)OFF
