#!/bin/sh
# One word of a saved workspace changed where the reader takes the value on
# trust: a derived function's operator code or operand, and an item of the
# list of constants every workspace holds and the header of their tree; or
# one byte of a function's code: a token the tokeniser never writes, a
# dotted item that begins inside a token, an idiom whose phrase reaches back
# over a statement of its dfn (the call then ran on past Ctrl-C).
# Each damaged copy is refused by
# )LOAD, )XLOAD, )COPY and ⎕CY (the list, which a copy does not take, by the
# first two), and never loads to stop with a system error when used.
# Usage: load_word_changes.sh path/to/tavrel
set -u
BIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fails=0
fail() { echo "$*"; fails=$((fails + 1)); }

# y and z are derived functions, t a train of one; s a grade bound to its
# collation, whose table the call caches in the function.
cat >"$DIR/make" <<'EOF'
y←+/
z←∘.×
t←⌽⍤1⊢
s←(⎕UCS 300 97 98)∘⍋
s 'ba'
f←{⍺+⍵}
⎕FX 'r←a g b' 'r←a+b'
'ns'⎕NS''
ns.v←5
⎕FX 'r←e' 'r←ns.v'
i←{x←1+⍴⍵ ⋄ 0∊⍴⍵:0 ⋄ x}
⎕SAVE 'w'
EOF
(cd "$DIR" && "$BIN" -script <"$DIR/make" >/dev/null 2>&1)
[ -f "$DIR/w.tws" ] || { echo "no workspace saved"; exit 1; }

# name  block  word  value: the block is y, z, s or t (the token pocket of
# its ⌽⍤1), list (the constants) or tree (their tree's header), or f, g, e or
# i, the code of the dfn f, of the function g, of e or of the dfn i, whose
# "word" is then a byte counted from the + of f and g, the dot of e or the
# phrase length of i's idiom 0∊⍴, and the value a byte; a value
# "swapn" exchanges the word with word n; a value "@n" is the address of item n
# of the list, "@an" that of its array, "@s.left" that of s's bound
# characters, "@y" and "@t" those of the pockets themselves (whose count
# then counts the new reference too).
cat >"$DIR/cases" <<'EOF'
code_frame_kind     y 4 209
code_syntax         y 4 100
code_system_fn      y 4 146
code_train_kind     y 4 210
code_grade_bound    y 4 305
code_fn_array       y 4 230
code_search_bound   y 4 287
left_roll_code      y 3 1
left_syntax         y 3 100
left_quad           y 3 61
left_branch         y 3 57
left_unknown_idiom  y 3 400
left_list_node      y 3 @0
right_on_monadic    y 5 2
left_itself         y 3 @y
rank_left_itself    t 3 @t
product_left_space  z 3 @a8
product_right_glyph z 5 98
bound_code_lost     s 4 56
bound_table_chars   s 5 @s.left
bound_left_number   s 3 @a11
list_enclosed_char  list 12 3
list_enclosed_num   list 13 0
list_blank_vector   list 10 @12
list_space_number   list 11 @0
list_short          list 2 count14
list_swapped_0_1   list 3 swap4
list_swapped_4_5   list 7 swap8
list_swapped_nested list 12 swap13
list_one_for_two   list 9 @5
tree_count_raised   tree 1 2
dfn_code_unwritten  f 0 25
dfn_code_nsxref     f 0 70
fn_code_unwritten   g 0 25
fn_code_nsxref      g 0 70
dotted_item_inside  e -1 60
idiom_over_diamond  i 0 12
EOF

python3 - "$DIR" <<'PY'
import struct, sys
d = sys.argv[1]
w = open(d + "/w.tws", "rb").read()
base = struct.unpack_from("<Q", w, 8)[0]
heap = 40 + 129 * 8
def word(at, i):
    return struct.unpack_from("<Q", w, at + 8 * i)[0]
def blocks():
    at = heap
    while struct.unpack_from("<q", w, at)[0]:
        size = struct.unpack_from("<q", w, at)[0]
        if size < 0:
            yield at
        at += 8 * abs(size)
def token(code, left):
    found = [a for a in blocks() if word(a, 2) & 0xF == 9 and word(a, 4) == code and (left is None or word(a, 3) == left)]
    if len(found) != 1:
        print("token pocket", code, "found", len(found), "times")
        sys.exit(1)
    return found[0]
def code_byte(pattern, k):
    # the one place of the byte pattern in the image: a function's tokens
    found = [i for i in range(len(w)) if w.startswith(pattern, i)]
    if len(found) != 1:
        print("code", pattern.hex(), "found", len(found), "times")
        sys.exit(1)
    return found[0] + k
place = {"y": token(64, 2), "z": token(68, 56), "t": token(85, 42), "s": token(305, None)}
# ⍺ + ⍵ of f; r ← a + b of g; r ← ns . v (the dot and its offset) of e
place["f"] = code_byte(bytes([0, 0x4C, 2, 1, 0x4C]), 2)
place["g"] = code_byte(bytes([0x70, 0x3A, 0x71, 2, 0x73]), 3)
place["e"] = code_byte(bytes([0x70, 0x3A, 0x72, 0, 1, 0x1C, 0x73]), 5)
place["i"] = code_byte(bytes([4, 0x26, 0x1B]), 0)
place["list"] = heap + struct.unpack_from("<Q", w, 40 + 55 * 8)[0] - base
lst = place["list"]
place["tree"] = heap + struct.unpack_from("<Q", w, 40 + 54 * 8)[0] - base
address = {"s.left": word(place["s"], 3), "y": base + place["y"] - heap, "t": base + place["t"] - heap}
for i in range(15):
    address[str(i)] = word(lst, 3 + i)
    address["a" + str(i)] = word(heap + word(lst, 3 + i) - base, 5)
for line in open(d + "/cases"):
    name, block, i, value = line.split()
    at = place[block]
    if block in ("f", "g", "e", "i"):
        b = bytearray(w)
        b[at + int(i)] = int(value)
        open(d + "/" + name + ".tws", "wb").write(b)
        continue
    if value.startswith("@"):
        v = address[value[1:]]
    elif value.startswith("swap"):
        v = word(at, int(value[4:]))
    elif value.startswith("count"):
        v = (word(at, 2) & ~0xFFF0) | int(value[5:]) << 4
    else:
        v = int(value)
    b = bytearray(w)
    struct.pack_into("<Q", b, at + 8 * int(i), v)
    if value.startswith("swap"):
        struct.pack_into("<Q", b, at + 8 * int(value[4:]), word(at, int(i)))
    if value.startswith("@"):
        # the block named so counts the new reference: only its kind is wrong
        target = heap + v - base
        struct.pack_into("<Q", b, target + 8, word(target, 1) + 1)
    open(d + "/" + name + ".tws", "wb").write(b)
PY
[ $? -eq 0 ] || { echo "the workspace holds no place for the damage"; exit 1; }

use="y 1 2 3
1 2 z 3 4
1 t 2 3
s 'ab'
1 f 2
1 g 2
e
i 1 2
⊂''
⊂⍬
⎕NULL
' '↑⍨1
⎕←'USED'"
out=$(cd "$DIR" && printf ')LOAD w\n%s\n' "$use" | "$BIN" -script 2>&1)
case "$out" in
*"saved"*"6"*"3 4"*"6 8"*"3 2"*"1 2"*"3"*"3"*"5"*"USED"*) ;;
*) fail "the undamaged workspace: $out" ;;
esac

while read -r name block _; do
    for load in ")LOAD" ")XLOAD"; do
        # (a bound on the time: damage that loads may make a call that never ends)
        out=$(cd "$DIR" && printf '%s %s\n%s\n' "$load" "$name" "$use" | timeout 120 "$BIN" -script 2>&1)
        case "$out" in
        *Syserror* | *"SYSTEM ERROR"*) fail "$name: $load: $(printf '%s' "$out" | grep -m 2 -e Syserror -e 'SYSTEM ERROR')" ;;
        *"is not a ws."*) ;;
        *) fail "$name: $load: loaded: $(printf '%s' "$out" | head -3 | tr '\n' ' ')" ;;
        esac
    done
    [ "$block" = list ] && continue
    out=$(cd "$DIR" && printf ')COPY %s\n⎕CY '"'"'%s'"'"'\n%s\n' "$name" "$name" "$use" | timeout 120 "$BIN" -script 2>&1)
    case "$out" in
    *Syserror* | *"SYSTEM ERROR"*) fail "$name: copy: $(printf '%s' "$out" | grep -m 2 -e Syserror -e 'SYSTEM ERROR')" ;;
    *"is not a ws."*"DOMAIN ERROR: Not a workspace"*) ;;
    *) fail "$name: copied: $(printf '%s' "$out" | head -3 | tr '\n' ' ')" ;;
    esac
done <"$DIR/cases"
[ "$fails" -eq 0 ] && exit 0
exit 1
