#!/bin/sh
# Single bit flips anywhere in a saved workspace: each damaged copy is either
# refused ("is not a ws.") or loads with the same structure as the original,
# so that only element values can differ: the same names of the same
# classes, the same function texts, the same shapes and nesting of every
# variable, in the root and in namespaces. Everything loaded is listed and
# displayed. The flips are drawn from a fixed seed: every run makes the same.
# Usage: load_bitflips.sh path/to/tavrel [rounds] [seed]
set -u
BIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
ROUNDS=${2:-300}
SEED=${3:-96}
BATCH=50
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
fails=0
fail() { echo "$*"; fails=$((fails + 1)); }

# Names of every kind, values of every element type and nesting.
cat >"$DIR/make" <<EOF
⎕IO←1
num←⍳100
flt←1.5 2.25 ¯3E100 1E¯300
cpx←0J1 1.5J¯2
big←2*40
bool←1 0 1 1 0 0 1 0 1 1
chr←'Hello, world'
uni←'∆⍙αβγ日本'
mat←3 4⍴⍳12
nested←(⍳5)(⊂'abc')(2 3⍴'xyzuvw')1.5(2*40)(0J1)((1 2)(3(4 5)))
mixed←1 'a' 2.5 (⊂⍬) ''
empty←0⍴⊂'x'
deep←⊂⊂⊂⊂1 2 3
large←⍳2000
'ns' ⎕NS ''
ns.v←⍳50
ns.s←'inside'
ns.me←ns
ns.f←{⍵×2}
'ns.sub' ⎕NS ''
ns.sub.q←'sub'
f←{⍺+⍵}
rec←{⍵≤1:1 ⋄ ⍵×∇⍵-1}
dop←{⍺⍺ ⍵⍵ ⍵}
⎕FX 'r←g y' 'r←y,y'
⎕FX 'r←Ctl n;i' 'r←0' ':For i :In ⍳n' ':If 0=2|i' 'r+←i' ':Else' 'r-←1' ':EndIf' ':EndFor'
⎕FX 'Lbl;x' 'x←1' 'L1:x←x+1' '→(x<3)/L1'
y←+/
der←+.×
cmp←f∘2
tr←(+/÷≢)
⎕SAVE 'w'
EOF
# saved from inside the folder: the image is the same wherever that lies
(cd "$DIR" && "$BIN" -script <"$DIR/make" >/dev/null 2>&1)
[ -f "$DIR/w.tws" ] || { echo "no workspace saved"; exit 1; }
size=$(stat -c %s "$DIR/w.tws")

# The listing, kept in the session namespace across the loads: for every
# name its class and its structure (a variable's shape and nesting; for a
# function the number of lines of its text, and whether that text fixes again as it
# stands), namespaces one level down; every value is displayed too. Names
# themselves are left out: a name that is no longer a name has another
# class, and one spelt otherwise stands where the tree's order keeps it.
# Element values, the token of a primitive in a function and the letters
# of a name are what a flip may change unseen.
cat >"$DIR/lister" <<'EOF'
⎕SE.st←{0=|≡⍵:'·' ⋄ 1=|≡⍵:'[',(⍕⍴⍵),']' ⋄ '[',(⍕⍴⍵),':',(∊⎕SE.st¨,⍵),']'}
⎕SE.fx←{0::'UNFIXABLE' ⋄ c←⍺.⎕CR ⍵ ⋄ r←↓c ⋄ h←⍵,'←' ⋄ f←⊃r ⋄ d←(⌊10×⍺.⎕NC⊂⍵)∊32 42 ⋄ r←(⊂(h/⍨d∧h≢(≢h)↑f),f),1↓r ⋄ s←⎕NS'' ⋄ n←s.⎕FX r ⋄ (⍕≢c),⊃(∨/(c(↑r))≡¨⊂s.⎕CR n)↓' CHANGED' ' fixes'}
⎕SE.dv←{0::'UNSHOWN' ⋄ 'shown ',⍕≢⍺.⎕CR ⍵}
⎕SE.one←{n←⍵ ⋄ c←⍺.⎕NC⊂n ⋄ s←(⍕c),' ' ⋄ 2=⌊c:s,⎕SE.st ⍺⍎n ⋄ c∊3.1 3.2 4.1 4.2:s,⍺ ⎕SE.fx n ⋄ (⌊c)∊3 4:s,⍺ ⎕SE.dv n ⋄ s}
⎕SE.show←{_←⍺∘{0::0 ⋄ 2≠⌊⍺.⎕NC⊂⍵:0 ⋄ ≢⍕⍺⍎⍵}¨⍵ ⋄ 1}
⎕SE.ls←{ns←⍵ ⋄ n←{(~⍵∊' ')/⍵}¨↓ns.⎕NL 2 3 4 9 ⋄ 0=≢n:⍬ ⋄ r←ns∘⎕SE.one¨n ⋄ _←ns ⎕SE.show n ⋄ ⍺=0:r ⋄ s←(9.1=ns.⎕NC n)/n ⋄ 0=≢s:r ⋄ d←⍺-1 ⋄ r,⊃,/{(⊂'  '),¨d ⎕SE.ls ns⍎⍵}¨s}
EOF
listing() {  # image-name: one line per name, or the refusal
    {
        cat "$DIR/lister"
        for f in "$@"; do
            echo ")XLOAD $f"
            echo "⎕←'=== ',∊⎕SE.st¨⎕IO ⎕ML ⎕PP ⎕CT ⎕FR ⎕DIV"
            echo "⎕PW←10000 ⋄ {0::⎕←'LIST ERROR ',⎕DMX.Message ⋄ {⎕←⍵}¨1 ⎕SE.ls #}⍬"
        done
    } | timeout 600 "$BIN" -script 2>&1
}

base=$(listing "$DIR/w")
case "$base" in
*"LIST ERROR"* | *"is not a ws"*) echo "the undamaged workspace does not list: $base"; exit 1 ;;
esac
printf '%s\n' "$base" | grep -v ' saved ' >"$DIR/base.txt"
[ "$(wc -l <"$DIR/base.txt")" -gt 20 ] || { echo "listing too short: $base"; exit 1; }

# Damage aimed at fields no random flip may meet: each copy is refused.
# A float turned into a NaN, a shape that leaves its block room to spare,
# a name with a glyph in it, a name with a character that is no letter, a system
# name outside every tree with a glyph in it; blocks whose kind turned into
# another's: an item turned into a record, a nested array into a simple one,
# a scalar into a kind never made, a derived function into a native
# function's reference, a namespace into an assignment's reference.
python3 - "$DIR" <<'PY'
import struct, sys
d = sys.argv[1]
w = open(d + "/w.tws", "rb").read()
def put(name, at, new):
    if at < 0:
        print("no place for", name)
        sys.exit(1)
    b = bytearray(w)
    b[at:at + len(new)] = new
    open(d + "/" + name + ".tws", "wb").write(b)
put("nan", w.find(struct.pack("<2d", 1.5, 2.25)) + 7, b"\x7f")
put("shape", w.find(struct.pack("<Q", 2000) + struct.pack("<3h", 1, 2, 3)), struct.pack("<Q", 1000))
put("glyph", w.find("chr\0".encode("utf-16-le")) + 2, "+".encode("utf-16-le"))
put("letter", w.find("chr\0".encode("utf-16-le")) + 4, "\u2072".encode("utf-16-le"))
put("sysname", w.find("\u2395PP\0".encode("utf-16-le")) + 4, "+".encode("utf-16-le"))
def blocks():  # the in-use blocks after the header and the root area
    at = 40 + 129 * 8
    while struct.unpack_from("<q", w, at)[0]:
        size = struct.unpack_from("<q", w, at)[0]
        if size < 0:
            yield at, struct.unpack_from("<Q", w, at + 16)[0]
        at += 8 * abs(size)
def kind_flip(name, test, nth, bit):  # the nth block that passes the test
    found = [a for a, flags in blocks() if test(flags)]
    at = found[nth] if nth < len(found) else -17
    put(name, at + 16, bytes([w[at + 16] ^ (1 << bit)]))
# a scalar item of mixed; a system variable's value; ns.f's train; ns
kind_flip("item_record", lambda f: f & 0xFFF == 0x607, 1, 1)
kind_flip("nested_simple", lambda f: f & 0xFFF == 0x607, 1, 3)
kind_flip("unmade_kind", lambda f: f & 0xFFFF == 0x140F, 0, 1)
kind_flip("token_native", lambda f: f & 0xF == 9, 0, 0)
kind_flip("space_assign", lambda f: f & 0xFFFF == 0x58D5, 2, 0)
# a namespace's record turned into another record, which references still name
spaces = [a for a, flags in blocks() if flags & 0xFFFF == 0x58D5]
put("space_record", spaces[2] + 17 if len(spaces) > 2 else -1, b"\x80")
# The shared constants' tree (root slot 5): a link cut, a link back up the
# tree, a link to a node's array, a balance that is not the node's, and an
# array given its successor's elements, which leaves the tree out of order.
base = struct.unpack_from("<Q", w, 8)[0]
heap = 40 + 129 * 8
def off(v):
    return heap + (v - base)
def word(at, i):
    return struct.unpack_from("<Q", w, at + 8 * i)[0]
nodes = []  # in order
def walk(v):
    if not v:
        return
    walk(word(off(v), 3))
    nodes.append(off(v))
    walk(word(off(v), 4))
top = word(off(struct.unpack_from("<Q", w, 40 + 54 * 8)[0]), 3)
walk(top)
if len(nodes) < 8:
    print("too few constants:", len(nodes))
    sys.exit(1)
cut = [a for a in nodes if word(a, 3)][0]
put("const_cut", cut + 24, struct.pack("<Q", 0))
leaf = [a for a in nodes if not word(a, 3) and not word(a, 4)][0]
put("const_cycle", leaf + 24, struct.pack("<Q", top))
put("const_kind", cut + 24, struct.pack("<Q", word(cut, 5)))
put("const_balance", leaf + 16, struct.pack("<Q", word(leaf, 2) ^ (1 << 25)))
def array(a):
    return off(word(a, 5))
pair = [(x, y) for x, y in zip(nodes, nodes[1:])
        if w[array(x):array(x) + 8] == w[array(y):array(y) + 8] and word(array(x), 2) & 0xF == 15
        and word(array(x), 2) == word(array(y), 2)]
if not pair:
    print("no two constants alike in size")
    sys.exit(1)
x, y = (array(a) for a in pair[0])
n = -struct.unpack_from("<q", w, y)[0]
put("const_order", x + 24, w[y + 24:y + 8 * n])
PY
[ $? -eq 0 ] || fail "the aimed damage found no place"
for t in nan shape glyph letter sysname item_record nested_simple unmade_kind token_native space_assign space_record \
    const_cut const_cycle const_kind const_balance const_order; do
    # (checking the heap after the load, so that no damage can slip past unseen)
    out=$(cd "$DIR" && echo ")XLOAD $DIR/$t" | "$BIN" -DS -script 2>&1)
    case "$out" in
    *"is not a ws."*) ;;
    *) fail "$t: loaded: $out" ;;
    esac
done

# )COPY and ⎕CY read through the same check
for t in const_cut const_cycle const_kind const_balance const_order; do
    out=$(cd "$DIR" && printf ')COPY %s\n⎕CY '"'"'%s'"'"'\n' "$DIR/$t" "$DIR/$t" | "$BIN" -DS -script 2>&1)
    case "$out" in
    *"is not a ws."*"DOMAIN ERROR: Not a workspace"*) ;;
    *) fail "$t: copied: $out" ;;
    esac
done

# A workspace with a suspended function, a class and its instance: damage
# that loads cleanly until a name is looked up or a function runs is refused.
# A namespace or the root without its tree, a derived function with an
# operator code none has, a localisation template without a name, a
# suspended frame without its function, a namespace reference to a small
# value, a class's constructor list with an empty entry.
cat >"$DIR/make2" <<'EOF'
'p'⎕NS'' ⋄ p.x←1
y←+/
⎕FX 'r←g y;t' 'r←y,y'
⎕FIX ':Class K' ':Field Public v←0' '∇ make n' ':Implements Constructor' ':Access Public' 'v←n' '∇' ':EndClass'
k←⎕NEW K 3
⎕FX 'r←Sus x' 'r←x÷0'
Sus 5
⎕SAVE 'w2'
EOF
(cd "$DIR" && "$BIN" -script <"$DIR/make2" >/dev/null 2>&1)
[ -f "$DIR/w2.tws" ] || { echo "no second workspace saved"; exit 1; }
python3 - "$DIR" <<'PY'
import struct, sys
d = sys.argv[1]
w = open(d + "/w2.tws", "rb").read()
def blocks():
    at = 40 + 129 * 8
    while struct.unpack_from("<q", w, at)[0]:
        size = struct.unpack_from("<q", w, at)[0]
        if size < 0:
            yield at, struct.unpack_from("<Q", w, at + 16)[0]
        at += 8 * abs(size)
def word(at, i):
    return struct.unpack_from("<Q", w, at + 8 * i)[0]
def put(name, test, i, value):
    found = [a for a, f in blocks() if test(a, f)]
    if not found:
        print("no place for", name)
        sys.exit(1)
    b = bytearray(w)
    struct.pack_into("<Q", b, found[0] + 8 * i, value)
    open(d + "/" + name + ".tws", "wb").write(b)
live = lambda a, f: f & 0xFFFF == 0x58D5 and not word(a, 13) & 0x100
put("space_tree", lambda a, f: live(a, f) and word(a, 3), 5, 0)
put("root_tree", lambda a, f: live(a, f) and not word(a, 3), 5, 0)
put("token_code", lambda a, f: f & 0xF == 9 and word(a, 4) == 0x40, 4, 0xF6)
put("template_name", lambda a, f: f & 0xF00F == 0x4005 and not word(a, 3) and word(a, 4), 5, 0)
put("frame_function", lambda a, f: f & 0xFFFF == 0x3085, 6, 0)
put("ref_small", lambda a, f: f & 0xFFFF == 0x50F5 and word(a, 3), 3, 3)
# K's list of constructors without its first entry
heap = 40 + 129 * 8
def deref(v):
    return heap + v - struct.unpack_from("<Q", w, 8)[0]
classes = [a for a, f in blocks() if f & 0xFFFF == 0x58D5 and word(a, 13) & 8]
if not classes:
    print("no class found")
    sys.exit(1)
k = classes[0]
info = deref(word(k, 10))
ctors = deref(word(info, 3 + 1 + 3))
b = bytearray(w)
struct.pack_into("<Q", b, ctors + 8 * 4, 0)
open(d + "/constructor.tws", "wb").write(b)
PY
[ $? -eq 0 ] || fail "the aimed damage of the second workspace found no place"
use=')SI
p.x
y 1 2 3
g 1
k.v
(⎕NEW K 4).v
⎕←'"'"'DONE'"'"
out=$(cd "$DIR" && printf ')LOAD w2\n%s\n' "$use" | "$BIN" -DS -script 2>&1)
case "$out" in
*"#.Sus[1]*"*"1 1"*"DONE"*) ;;
*) fail "the second workspace does not load whole: $out" ;;
esac
for t in space_tree root_tree token_code template_name frame_function ref_small constructor; do
    out=$(cd "$DIR" && printf ')LOAD %s\n%s\n' "$DIR/$t" "$use" | "$BIN" -DS -script 2>&1)
    case "$out" in
    *"is not a ws."*) ;;
    *) fail "$t: loaded: $out" ;;
    esac
done
for t in space_tree token_code; do
    out=$(cd "$DIR" && printf ')COPY %s\n⎕CY '"'"'%s'"'"'\n' "$DIR/$t" "$DIR/$t" | "$BIN" -DS -script 2>&1)
    case "$out" in
    *"is not a ws."*"DOMAIN ERROR: Not a workspace"*) ;;
    *) fail "$t: copied: $out" ;;
    esac
done

# A workspace an earlier copy saved with a namespace's name node marked as
# having no owner word (its name then read empty) still loads, with the name.
printf '%s\n' "'p'⎕NS'' ⋄ p.x←7 ⋄ r←p" "⎕SAVE 's3'" ')CLEAR' "'r' ⎕CY 's3'" "⎕SAVE 't3'" |
    (cd "$DIR" && "$BIN" -script >/dev/null 2>&1)
python3 - "$DIR" <<'PY'
import struct, sys
d = sys.argv[1]
w = bytearray(open(d + "/t3.tws", "rb").read())
base = struct.unpack_from("<Q", w, 8)[0]
heap = 40 + 129 * 8
at, done = heap, 0
while struct.unpack_from("<q", w, at)[0]:
    size = struct.unpack_from("<q", w, at)[0]
    flags = struct.unpack_from("<Q", w, at + 16)[0]
    if size < 0 and flags & 0xFFFF == 0x58D5 and struct.unpack_from("<Q", w, at + 24)[0]:
        node = heap + struct.unpack_from("<Q", w, at + 56)[0] - base
        if w[node + 56:node + 60] == "p\0".encode("utf-16-le"):
            struct.pack_into("<Q", w, node + 16, struct.unpack_from("<Q", w, node + 16)[0] & ~(1 << 31))
            done += 1
    at += 8 * abs(size)
if done != 1:
    print("no name node of p found")
    sys.exit(1)
open(d + "/old_copy.tws", "wb").write(w)
PY
[ $? -eq 0 ] || fail "the copied workspace holds no name node to age"
out=$(cd "$DIR" && printf ')LOAD old_copy\nr ⋄ r.x\n' | "$BIN" -DS -script 2>&1)
case "$out" in
*"saved"*"#.p"*"7") ;;
*) fail "a workspace saved by an earlier copy: $out" ;;
esac

# The flips: offset and bit of each round, from the seed.
awk -v n="$ROUNDS" -v s="$SEED" -v size="$size" 'BEGIN { srand(s); for (i = 0; i < n; i++) print int(rand() * size), int(rand() * 8) }' >"$DIR/flips"

round=0
refused=0
same=0
while [ "$round" -lt "$ROUNDS" ]; do
    set --
    k=0
    while [ "$k" -lt "$BATCH" ] && [ "$round" -lt "$ROUNDS" ]; do
        line=$(sed -n "$((round + 1))p" "$DIR/flips")
        off=${line% *}
        bit=${line#* }
        byte=$(od -A n -t u1 -j "$off" -N 1 "$DIR/w.tws" | tr -d ' ')
        new=$(( byte ^ (1 << bit) ))
        cp "$DIR/w.tws" "$DIR/r$round.tws"
        printf "\\$(printf '%03o' "$new")" | dd of="$DIR/r$round.tws" bs=1 seek="$off" conv=notrunc 2>/dev/null
        set -- "$@" "$DIR/r$round"
        round=$((round + 1))
        k=$((k + 1))
    done
    out=$(listing "$@")
    rc=$?
    [ "$rc" -eq 0 ] || fail "batch ending at round $round: exit $rc: $(printf '%s' "$out" | tail -5)"
    case "$out" in
    *Syserror* | *"SYSTEM ERROR"*) fail "batch ending at round $round: $(printf '%s' "$out" | grep -m 3 -e Syserror -e 'SYSTEM ERROR')" ;;
    esac
    # split the output at the loads: each part is a refusal or a listing
    printf '%s\n' "$out" | awk -v dir="$DIR" '
        match($0, /\/r[0-9]+\.tws (is not a ws\.|saved )/) {
            n = substr($0, RSTART + 2); sub(/\.tws.*/, "", n); file = dir "/o" n
            if ($0 ~ /is not a ws\.$/) { print "refused" >file; close(file); file = "" } else printf "" >file
            next
        }
        { if (file != "") print >>file }'
    i=$((round - k))
    while [ "$i" -lt "$round" ]; do
        if [ ! -f "$DIR/o$i" ]; then
            fail "round $i: no output"
        elif [ "$(cat "$DIR/o$i")" = refused ]; then
            refused=$((refused + 1))
        elif cmp -s "$DIR/o$i" "$DIR/base.txt"; then
            same=$((same + 1))
        else
            line=$(sed -n "$((i + 1))p" "$DIR/flips")
            fail "round $i (byte ${line% *} bit ${line#* }) loaded with another structure: $(diff "$DIR/base.txt" "$DIR/o$i" | head -6 | tr '\n' ' ')"
        fi
        rm -f "$DIR/o$i" "$DIR/r$i.tws"
        i=$((i + 1))
    done
done
echo "$ROUNDS flips: $refused refused, $same loaded with the same structure, $fails other"
[ "$fails" -eq 0 ] && exit 0
exit 1
