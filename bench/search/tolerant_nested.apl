⍝ Nested items holding floats under a non-zero ⎕CT: 2e4 float 3-vectors
⍝ (each probe's tolerant twin present), the same with integers mixed in,
⍝ scalars enclosed with vectors, few probes against a long table, and the
⍝ bound forms (each timing builds the kept table once and probes twice);
⍝ last, bound tables that hash items exactly: floats under ⎕CT←0 and
⍝ integer 3-vectors under the default ⎕CT.
⎕RL←1 ⋄ ⎕CT←1E¯14
v←{?3⍴0}¨⍳20000 ⋄ V←v[?20000⍴20000]×1+1E¯15
m←{(?100),?2⍴0}¨⍳20000 ⋄ M←m[?20000⍴20000]
e←(⊂¨?10000⍴0),{?2⍴0}¨⍳10000 ⋄ E←e[?20000⍴20000]
q←V[⍳100]
T←{f←⍺⍺ ⋄ m←⌊/{t←⎕AI[2] ⋄ a←f ⍬ ⋄ ⎕AI[2]-t}¨⍳5 ⋄ ⎕←⍵,' ',⍕m}
w←+/v⍳V  ⍝ warm the workspace up
{+/v⍳v}T 'floats v⍳v   '
{+/v⍳V}T 'floats ⍳     '
{+/V∊v}T 'floats ∊     '
{≢∪V}T 'floats ∪     '
{+/m⍳M}T 'mixed ⍳      '
{+/e⍳E}T 'enclosed ⍳   '
{+/v⍳q}T 'few ⍳        '
{f←v∘⍳ ⋄ (+/f V)++/f q}T 'bound v∘⍳    '
{g←∊∘v ⋄ +/g V}T 'bound ∊∘v    '
w←{?3⍴1000}¨⍳20000
{⎕CT←0 ⋄ f←v∘⍳ ⋄ +/f v}T 'exact v∘⍳ ⎕CT←0'
{⎕CT←0 ⋄ +/v⍳v}T 'exact v⍳v ⎕CT←0'
{f←w∘⍳ ⋄ +/f w}T 'integers w∘⍳   '
{+/w⍳w}T 'integers w⍳w   '
)OFF
