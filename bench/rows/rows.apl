⍝ The interpreter's rows of compare_rows.sh: each prints its name and its best
⍝ time of one run in microseconds (best of five batches of K runs, K such that
⍝ a batch takes 20 ms or more: the clock counts whole milliseconds).
⎕IO←1 ⋄ ⎕RL←1
⎕FX 't←K∆ time E∆;I∆;J∆;S∆;B∆;R∆' 'B∆←1E9' ':For J∆ :In ⍳5' 'S∆←⎕AI[3]' ':For I∆ :In ⍳K∆' 'R∆←⍎E∆' ':EndFor' 'B∆←B∆⌊⎕AI[3]-S∆' ':EndFor' 't←⌊0.5+1000×B∆÷K∆'
⎕FX 'r←loop n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+i ⋄ i←i+1' ':EndWhile'
a←?500 500⍴0 ⋄ b←?500 500⍴0 ⋄ A←?1000 1000⍴0 ⋄ B←?1000 1000⍴0
⎕←'mm500' (10 time 'a+.×b')
⎕←'mm1000' (3 time 'A+.×B')
i←1↓100000,¯1+?1E7⍴10000
⎕←'sum_int32' (20 time '+/i')
x←?1E7⍴0 ⋄ y←x×1+1E¯15×?1E7⍴2
⎕←'sum_float' (20 time '+/x')
⎕←'max_float' (20 time '⌈/x')
⎕←'equal_float' (10 time 'x=y')
⎕EX 'i' 'x' 'y'
txt←4400000⍴'the quick brown fox jumps over the lazy dog '
⎕←'find' (20 time '''fox''⍷txt')
⎕←'find_sum' (20 time '+/''fox''⍷txt')
⎕←'replace' (5 time '''fox''⎕R''cat''⊢txt')
⎕←'loop' (1 time 'loop 1E6')
)OFF
