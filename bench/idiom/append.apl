⍝ A :For loop of single appends X,←i in a traditional function.
⎕FX 'X←append n;i' 'X←,0' ':For i :In ⍳n' 'X,←i' ':EndFor'
t←⎕AI[3] ⋄ r←append 1000000 ⋄ t←⎕AI[3]-t
⎕←'append' ⋄ ⎕←+/r ⋄ ⎕←t
)OFF
