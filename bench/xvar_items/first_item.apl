⍝ The first selection from a large nested external value just associated:
⍝ one level and the selected items are read, not the whole value.
f←'/tmp/tavrel_bench_xvar_',⍕⎕AI[3]×1000 ⋄ f ⎕XT 'x' ⋄ x←100000⍴(⊂⍳10),⊂'text'
⎕EX 'x' ⋄ f ⎕XT 'x'
t←⎕AI[3] ⋄ r←x[50000 7] ⋄ t←⎕AI[3]-t
⎕EX 'x' ⋄ ⎕NDELETE f,'.TXV'
⎕←'first_item' ⋄ ⎕←≢∊r ⋄ ⎕←t
)OFF
