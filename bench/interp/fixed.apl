⍝ 8 2⍕ on a million float64 values below 10000 (each fits its field);
⍝ prints the length of the text and the best of five times in ms.
x←0.01×?1000000⍴999999
b←1E9
⎕FX 'run;t;r' 't←⎕AI[3] ⋄ r←8 2⍕x ⋄ t←⎕AI[3]-t' 'b←b⌊t'
run ⋄ run ⋄ run ⋄ run ⋄ run
⎕←'fixed ',⍕⍴8 2⍕x
⎕←'fixed ',⍕b
)OFF
