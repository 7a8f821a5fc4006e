⍝ Searches of every strategy, timed one by one: tolerant floats, exact floats,
⍝ complex, decimals, characters, nested items, major cells and many tiny searches.
⎕RL←1 ⋄ f←(100000?1000000)÷7 ⋄ g←(?100000⍴2000000)÷7
c←f+0J1×g ⋄ d←c[?100000⍴100000] ⋄ n←⍕¨100000?1000000 ⋄ m←n[?100000⍴100000]
r←?1000 8⍴20 ⋄ s←r[?100000⍴1000;]
⍝ processor time (⎕AI[2]), steadier than elapsed time on a busy machine
T←{t←⎕AI[2] ⋄ a←⍺⍺ ⍬ ⋄ ⎕←⍵,(⍕⎕AI[2]-t)}
w←+/g∊f ⋄ w←≢∪d ⋄ w←+/n⍳m  ⍝ warm the workspace up
{+/f⍳g}T 'float ⍳   '
{+/g∊f}T 'float ∊   '
{≢∪g,f}T 'float ∪   '
{⎕CT←0 ⋄ +/f⍳g}T 'exact ⍳   '
{+/c⍳d}T 'cmpx ⍳    '
{≢∪d}T 'cmpx ∪    '
{⎕FR←1287 ⋄ ⎕DCT←1E¯28 ⋄ +/(⍎⍕100000↑f)⍳⍎⍕10000↑g}T 'dec ⍳     '
{+/n⍳m}T 'nested ⍳  '
{+/r⍳s}T 'cells ⍳   '
{+/{+/1 2 3 4 5⍳⍵}¨⍳100000}T 'tiny ⍳    '
{+/{+/⍵∊2.5 3 4}¨⍳100000}T 'tiny ∊    '
)OFF
