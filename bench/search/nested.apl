⍝ Nested and mixed searches, most probes present: short strings (1e5),
⍝ numeric vectors and mixed numbers and strings (1e4: the coarse groups
⍝ compare them all pairwise), few probes against a long table.
⎕RL←1 ⋄ s←⍕¨100000?1000000 ⋄ S←s[?100000⍴100000]
v←↓?10000 3⍴100 ⋄ V←v[?10000⍴10000]
x←(5000?1000000),⍕¨5000?1000000 ⋄ x←x[10000?10000] ⋄ X←x[?10000⍴10000]
q←S[⍳100]
⍝ processor time (⎕AI[2]), steadier than elapsed time on a busy machine; the
⍝ best of five runs
T←{f←⍺⍺ ⋄ m←⌊/{t←⎕AI[2] ⋄ a←f ⍬ ⋄ ⎕AI[2]-t}¨⍳5 ⋄ ⎕←⍵,' ',⍕m}
w←+/s⍳S  ⍝ warm the workspace up
{+/s⍳S}T 'strings ⍳   '
{+/S∊s}T 'strings ∊   '
{≢∪S}T 'strings ∪   '
{+/v⍳V}T 'vectors ⍳   '
{≢∪V}T 'vectors ∪   '
{+/x⍳X}T 'mixed ⍳     '
{≢∪X}T 'mixed ∪     '
{+/s⍳q}T 'few ⍳       '
)OFF
