⍝ 'F12.3' ⎕FMT on a million float64 values; prints the shape of the result
⍝ and the best of five times in ms.
x←0.001×?1000000⍴999999999
b←1E9
⎕FX 'run;t;r' 't←⎕AI[3] ⋄ r←''F12.3''⎕FMT x ⋄ t←⎕AI[3]-t' 'b←b⌊t'
run ⋄ run ⋄ run ⋄ run ⋄ run
⎕←'quadfmt ',⍕⍴'F12.3'⎕FMT x
⎕←'quadfmt ',⍕b
)OFF
