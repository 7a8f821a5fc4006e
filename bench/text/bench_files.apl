⍝ ⎕NGET and ⎕NPUT of the 100 MB UTF-8 file (as one text, and as lines).
f←'@DIR@/lines.txt' ⋄ o←'@DIR@/out.txt'
s←⎕AI[3] ⋄ t←⊃⎕NGET f ⋄ g←⎕AI[3]-s
s←⎕AI[3] ⋄ l←⊃⎕NGET f 1 ⋄ gl←⎕AI[3]-s
s←⎕AI[3] ⋄ n←t ⎕NPUT o 1 ⋄ p←⎕AI[3]-s
⎕←'nget' g
⎕←'nget_lines' gl
⎕←'nput' p
