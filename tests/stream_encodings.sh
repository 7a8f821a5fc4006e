#!/bin/sh
# The session reads its input in the encoding a latent expression sets for
# standard input before the first line is read: the same line read as 8-bit
# text, as UTF-16 or UTF-32 without a mark, and as UTF-8 when none is set.
# A UTF-32 unit that is no character reads as U+FFFD. The line end set for
# standard output ends every line written after it.
# Usage: stream_encodings.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1

# row: workspace, stream, encoding, how the input file is written
rows='ascii 0 ASCII UTF-8
all ¯1 ASCII UTF-8
le16 0 UTF-16LE UTF-16LE
be32 0 UTF-32BE UTF-32BE'

echo "$rows" | while read -r ws stream name form; do
    printf '%s\n' "c←{⎕UCS ⍵}" "⎕LX←'2 ⎕NQ ''.'' ''SetInputEncoding'' $stream ''$name'' 1'" ")SAVE $ws" |
        "$BIN" -script >/dev/null 2>&1
done
{
    echo "$rows" | while read -r ws stream name form; do
        echo "== $ws"
        printf '%s\n' "c 'é'" | iconv -f UTF-8 -t "$form" >in
        "$BIN" -q "$ws" <in 2>&1 | sed -e '/ saved /d'
    done
    echo "== UTF-32 units that are no character: past U+10FFFF, a surrogate, the top bit set"
    {
        printf '\377\376\000\000'
        printf "⎕UCS '" | iconv -f UTF-8 -t UTF-32LE
        printf '\000\000\021\000\000\330\000\000\101\000\000\200'
        printf "'\n" | iconv -f UTF-8 -t UTF-32LE
    } >in
    "$BIN" -q <in 2>&1
    echo "== none set"
    printf '%s\n' "c 'é'" | "$BIN" -q -x ascii 2>&1 | sed -e '/ saved /d'
    echo "== output line ends: CR LF (the default), NEL, none, LF"
    for mode in "" 3 4 1; do
        echo "2 ⎕NQ '.' 'SetOutputEncoding' 1 'UTF-8' $mode"
        echo "'$mode'"
    done | "$BIN" -q 2>&1 | od -An -c | tr -s ' '
    echo
} >out

cat >expected <<'END'
== ascii
195 169
== all
195 169
== le16
233
== be32
233
== UTF-32 units that are no character: past U+10FFFF, a surrogate, the top bit set
65533 65533 65533
== none set
233
== output line ends: CR LF (the default), NEL, none, LF
 \r \n 3 302 205 4 1 \n

END
if ! cmp -s out expected; then
    diff expected out
    exit 1
fi
exit 0
