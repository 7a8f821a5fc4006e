⍝ The rows of compare_numpy_marks.sh: each prints its name and its best time
⍝ of one run in microseconds (best of five batches of K runs, K such that a
⍝ batch takes 20 ms or more: the clock counts whole milliseconds).
⎕IO←1 ⋄ ⎕RL←1
⎕FX 't←K∆ time E∆;I∆;J∆;S∆;B∆;R∆' 'B∆←1E9' ':For J∆ :In ⍳5' 'S∆←⎕AI[3]' ':For I∆ :In ⍳K∆' 'R∆←⍎E∆' ':EndFor' 'B∆←B∆⌊⎕AI[3]-S∆' ':EndFor' 't←⌊0.5+1000×B∆÷K∆'
⎕FX 'r←loop n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+i ⋄ i←i+1' ':EndWhile'
f←?1E6⍴0 ⋄ g←¯1+?1E6⍴1000
a←¯1+1E6?1E6 ⋄ b←¯1+?1E6⍴2E6 ⋄ c←¯1+?1E6⍴1E9
x←?1E7⍴0 ⋄ y←x×1+1E¯15×?1E7⍴2
⎕←'grade_float' (10 time '⍋f')
⎕←'grade_int1000' (40 time '⍋g')
⎕←'index_of' (40 time 'a⍳b')
⎕←'member' (40 time 'b∊a')
⎕←'self_index' (10 time 'c⍳c')
⎕←'sum_float' (20 time '+/x')
⎕←'max_float' (20 time '⌈/x')
⎕←'equal_float' (10 time 'x=y')
⎕←'loop' (1 time 'loop 1E6')
)OFF
