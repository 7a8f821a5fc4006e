// The embedded dfn texts of the main I-beam table, run through the runner of
// fixed dfn texts.

// 667: the prime factors of N with their multiplicity (667⌶12 is 2 2 3).
extern const char prime_factors_text[] =
    "{⎕ML ⎕IO←1             ⋄⍵{                         ⍵,(⍺÷×/⍵)~1        }∊⍵{                       "
    "(0=(⍵*⍳⌊⍵⍟⍺)|⍺)/⍵  }¨⍬{                       nxt←⊃⍵            ⋄    msk←0≠nxt|⍵       ⋄    "
    "∧/1↓msk:⍺,⍵       ⋄    (⍺,nxt)∇ msk/⍵     }⍵{                        (0=⍵|⍺)/⍵          }2,(1+2×⍳⌊0.5×⍵*÷2),⍵  }";

// 666: a function's source as the lines of an embedded dfn text: each line's
// code (backslashes and double quotes escaped) in double quotes, a diamond
// between statements, the comment after //, all between MAGIC( and );.
// Monadic: the text; dyadic: the UTF-8 bytes written to a new native file.
// One line: the runner compiles a text as a single statement.
extern const char source_form_text[] = R"APL({⎕IO ⎕ML←0 0 ⋄ ⍺←⍬ ⋄ cut←{m←(⍵='⍝')∧~≠\⍵='''' ⋄ ~∨/m:⍵'' ⋄ p←m⍳1 ⋄ (p↑⍵)((p+1)↓⍵)} ⋄ parts←cut¨↓⎕CR ⍵ ⋄ code←{(-+/∧\⌽⍵=' ')↓⍵}¨⊃¨parts ⋄ note←{1⊃⍵}¨parts ⋄ code←{⊃,/(⊂''),{⍵∊'\"':'\',⍵ ⋄ ⍵}¨⍵}¨code ⋄ b←(⊃code)⍳'{' ⋄ code[0]←⊂(b⍴' '),b↓⊃code ⋄ opens←{(0<≢⍵)∧'{'=⊃⌽⍵}¨code ⋄ closes←{t←(∨\⍵≠' ')/⍵ ⋄ (0<≢t)∧'}'=⊃t}¨code ⋄ blank←{∧/⍵=' '}¨code ⋄ n←≢code ⋄ sep←(blank∨opens∨1↓closes,0)⊃¨⊂'⋄ ' ⋄ body←{'    "',(⍵⊃code),(⍵⊃sep),'" //',⍵⊃note}¨⍳n-1 ⋄ lines←(⊂'MAGIC('),body,(⊂'    "',((n-1)⊃code),' "'),⊂');' ⋄ ⍺≡⍬:⊃,/lines,¨⎕AV[3] ⋄ 22::'File Exists'⎕SIGNAL 22 ⋄ bytes←'UTF-8'⎕UCS⊃,/lines,¨⎕AV[2] ⋄ t←⍺ ⎕NCREATE 0 ⋄ bytes ⎕NAPPEND t 83 ⋄ z←⎕NUNTIE t ⋄ (⍕≢bytes),' bytes written'})APL";
