#!/bin/sh
# The workspace commands as the session shows them: )SAVE, )LOAD and )XLOAD
# (the latent expression runs after )LOAD only), )COPY and )PCOPY with their
# reports, )CONTINUE, the session left out of a plain save and taken along by
# )SAVE +, and the refusals. The time of a file is masked in the output.
# Usage: ws_commands.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1

run() { "$BIN" -script 2>&1 | sed -e 's/ saved .*/ saved TIME/' -e "s|$DIR|DIR|g"; }

printf '%s\n' "x←⍳5" "h←'source'" "∇r←g a" "r←a×2+h2" "∇" "h2←100" "'ns' ⎕NS ''" "ns.v←42" \
    "⎕LX←'''latent'''" ")SAVE src" ")SAVE src" | run >out
printf '%s\n' ")CLEAR" "⎕WSID" ")LOAD src" "⎕WSID" "x" ")XLOAD src" "g 1" ")LOAD nothere" | run >>out
echo "not a workspace" >junk.tws
printf '%s\n' ")LOAD junk" "x←'kept'" ")LOAD junk" "x" | run >>out
printf '%s\n' "h←'mine'" ")COPY src x nope ns" "x ns.v" ")PCOPY src h x g" "h" "g 1" ")RESET" ")COPY nothere" \
    ")COPY" ")COPY src" "⎕NL 2 3 9" | run >>out

# )CONTINUE saves the workspace as CONTINUE and ends (in a session; a
# script ends at once)
printf '%s\n' "c←'continued'" ")CONTINUE" "'not reached'" | "$BIN" >/dev/null 2>&1
printf '%s\n' ")LOAD CONTINUE" "c" "⎕WSID" | run >>out

# a workspace that ⎕SAVE wrote inside a function: )LOAD keeps the suspended
# functions and stops at the saving line; ⎕LOAD carries on after the call
printf '%s\n' "∇r←g" "r←1÷0" "∇" "g" "∇h" "⎕←'h: ',⍕⎕SAVE 'res'" "'after'" "∇" "h" | run >>out
printf '%s\n' ")LOAD res" ")SI" "→⎕LC" ")SI" ")LOAD res" ")RESET" "⎕LOAD 'res'" ")SI" | run >>out

# the session is not the workspace's: a plain )SAVE or ⎕SAVE leaves it out
# of the file (its instances run no destructor) and a load keeps the running
# one; )SAVE + takes it along and its load brings it back; a clear or a load
# runs no destructor of the session's instances
printf '%s\n' "⎕SE.⎕FIX ':Class K' '∇ kill' ':Implements Destructor' '⎕←''destructor ran''' '∇' ':EndClass'" \
    "⎕SE.k←⎕NEW ⎕SE.K" "⎕SE.big←1e6⍴0.5" "⎕SE.x←'first'" "w←'ws'" ")SAVE plain" "⎕SE.x (⎕NC '⎕SE.k') (⍴⎕SE.big)" \
    "1e6>⍎⊃⎕SH 'stat -c %s plain.tws'" "⎕SE.x←'second'" ")LOAD plain" "w ⎕SE.x" ")SAVE + plus" "⎕SE.x←'third'" \
    ")LOAD plus" "⎕SE.x (⎕NC '⎕SE.k')" "8e6<⍎⊃⎕SH 'stat -c %s plus.tws'" "⎕SE.x←'fourth'" "⎕SAVE 'q'" \
    "⎕SE.x←'fifth'" "⎕LOAD 'q'" "⎕SE.x" ")CLEAR" "⎕SE.x" "⎕EX '⎕SE.k'" | run >>out

# )COPY keeps what the source shares shared, takes a namespace's own
# system variable by its path, and takes the global value of a name that a
# suspended function of the source shadows (⎕CY takes the one it sees)
printf '%s\n' "ns←⎕NS ''" "ns.v←1" "r←ns" "ns.me←ns" "ns.up←#" "a←ns 5" "'ns.in'⎕NS''" "ns.in.⎕ML←3" \
    "x←'global'" "∇f;x;⎕IO" "x←'local' ⋄ ⎕IO←0" "⎕SAVE 'shared'" "∇" "f" | run >/dev/null
printf '%s\n' ")COPY shared r ns a ns.in.⎕ML nope.⎕IO x ⎕IO" "(r≡ns),(ns.me≡ns),(ns.up≡#),((1⊃a)≡ns),ns.in.##≡ns" \
    "⎕ML x ⎕IO" "'x' ⎕CY 'shared'" "x" | run >>out

cat >expected <<'EOF'
src.tws saved TIME
src.tws saved TIME
clear ws
CLEAR WS
./src.tws saved TIME
latent
./src
1 2 3 4 5
./src.tws saved TIME
102
ws not found
./junk.tws is not a ws.
./junk.tws is not a ws.
kept
./src.tws saved TIME
not found nope
 1 2 3 4 5  42
./src.tws saved TIME
not copied h
not copied x
mine
VALUE ERROR
g[1] r←a×2+h2
           ∧
ws not found.
./src.tws saved TIME
g 
h 
h2
ns
x 
./CONTINUE.tws saved TIME
continued
./CONTINUE
DOMAIN ERROR: Divide by zero
g[1] r←1÷0
        ∧
h: 1
after
./res.tws saved TIME
#.h[1]*
#.g[1]*
h: 1
after
#.g[1]*
./res.tws saved TIME
h: 0
after
#.g[1]*
plain.tws saved TIME
 first  9  1000000 
1
./plain.tws saved TIME
 ws  second 
plus.tws saved TIME
./plus.tws saved TIME
 second  9 
1
1
0
fifth
clear ws
fifth
destructor ran
./shared.tws saved TIME
not found nope
1 1 1 1 1
3  global  1
local
EOF
if ! cmp -s out expected; then
    diff expected out
    exit 1
fi
exit 0
