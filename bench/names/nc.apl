⍝ ⎕NC on 100000 names, half of them variables: one lookup per name.
names←{'v',⎕D[1+10 10 10 10 10⊤⍵]}¨⍳100000
z←⍎¨{⍵,'←1'}¨names[2×⍳50000]
m←↑names
w←⎕WA
t←⎕AI[3] ⋄ a←⎕NC m ⋄ b←⎕NC names ⋄ t←⎕AI[3]-t
⎕←'nc' ⋄ ⎕←(+/a)+(+/b) ⋄ ⎕←t
)OFF
