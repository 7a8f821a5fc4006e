⍝ ⎕S 0 over the 100 MB text of 1.5 million lines: a literal word, and the
⍝ regular expression (\w+)=?(\d+); best of two runs each.
t←⊃⎕NGET '@DIR@/lines.txt'
a←⍬ ⋄ b←⍬
s←⎕AI[3] ⋄ m←('value' ⎕S 0) t ⋄ a,←⎕AI[3]-s
s←⎕AI[3] ⋄ m←('value' ⎕S 0) t ⋄ a,←⎕AI[3]-s
s←⎕AI[3] ⋄ n←('(\w+)=?(\d+)' ⎕S 0) t ⋄ b,←⎕AI[3]-s
s←⎕AI[3] ⋄ n←('(\w+)=?(\d+)' ⎕S 0) t ⋄ b,←⎕AI[3]-s
⎕←'search_literal' (⌊/a) (⍴m)
⎕←'search_regex' (⌊/b) (⍴n)
