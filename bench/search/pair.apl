⍝ Tolerant and exact float and complex searches of 1e5 and 1e6 items, half
⍝ the probes present: ⍳ ∊ ∪ ∩ ~ and unique, timed one by one.
⎕RL←1 ⋄ F←{(⍵?10×⍵)÷7} ⋄ P←{⍵[?(≢⍵)⍴≢⍵]+(?(≢⍵)⍴2)×÷14}
a←F 100000 ⋄ b←P a ⋄ A←F 1000000 ⋄ B←P A
c←a+0J1×⌽a ⋄ d←b+0J1×⌽b ⋄ C←A+0J1×⌽A ⋄ D←B+0J1×⌽B
⍝ processor time (⎕AI[2]), steadier than elapsed time on a busy machine; the
⍝ best of five runs
T←{f←⍺⍺ ⋄ m←⌊/{t←⎕AI[2] ⋄ a←f ⍬ ⋄ ⎕AI[2]-t}¨⍳5 ⋄ ⎕←⍵,' ',⍕m}
w←+/b∊a ⋄ w←≢∪d  ⍝ warm the workspace up
{+/a⍳b}T 'f 1e5 ⍳     '
{+/b∊a}T 'f 1e5 ∊     '
{≢a∪b}T 'f 1e5 ∪     '
{≢b∩a}T 'f 1e5 ∩     '
{≢b~a}T 'f 1e5 ~     '
{≢∪b}T 'f 1e5 unique'
{+/a⍳a}T 'f 1e5 x⍳x   '
{⎕CT←0 ⋄ +/a⍳b}T 'f 1e5 ⍳ ct0'
{⎕CT←0 ⋄ +/b∊a}T 'f 1e5 ∊ ct0'
{+/A⍳B}T 'f 1e6 ⍳     '
{+/B∊A}T 'f 1e6 ∊     '
{≢A∪B}T 'f 1e6 ∪     '
{≢B∩A}T 'f 1e6 ∩     '
{≢B~A}T 'f 1e6 ~     '
{≢∪B}T 'f 1e6 unique'
{+/A⍳A}T 'f 1e6 x⍳x   '
{⎕CT←0 ⋄ +/A⍳B}T 'f 1e6 ⍳ ct0'
{⎕CT←0 ⋄ +/B∊A}T 'f 1e6 ∊ ct0'
{+/c⍳d}T 'c 1e5 ⍳     '
{+/d∊c}T 'c 1e5 ∊     '
{≢∪d}T 'c 1e5 unique'
{+/C⍳D}T 'c 1e6 ⍳     '
{≢∪D}T 'c 1e6 unique'
)OFF
