#!/bin/sh
# Ctrl-C stops each kind of long primitive work within its run: the line
# reports INTERRUPT soon after the signal and the next line reads ⎕EN of an
# interrupt. Every case is sized so that, when nothing stops it, it runs
# past its stop limit (below): a stop that waits for the end of the work
# fails. Where one call of the primitive is quicker than the limit within a
# moderate heap, the case applies it to each of many items in one call of
# ¨ (or repeats it until stopped), so that the line's work is long; such a
# case tells that the interrupt is taken while the work runs, not that this
# primitive takes it before it returns; that each primitive's own loops take
# it is shown without timing by the unit tests (PrimitiveInterrupt).
# Usage: interrupt_long_work.sh path/to/tavrel [case-name]
set -u
BIN=$1
ONLY=${2:-}
# cases left out, blank-separated (the checking build leaves out those whose
# data it cannot hold or make within the start limit, and those whose heap
# growth it makes long: it marks every new word of the heap in one go)
SKIP=" ${INTERRUPT_LONG_WORK_SKIP:-} "
DIR=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exec 3>&- 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT
# Tuned: how long a case may take to stop after its Ctrl-C on an idle machine.
STOP_LIMIT_MS=2000
# A loaded machine stretches the stop (a heap move the work's allocation
# makes waits for the move) as much as the work itself. So the limit is
# kept in proportion to the machine's pace at that moment: a calibration
# job, a fresh interpreter summing 1E8 numbers, is timed just before each
# case and again after a slow stop, and the limit is the larger of
# STOP_LIMIT_MS and STOP_CAL_FACTOR calibration runs. The work and the
# calibration slow down alike, and each case's whole work is longer than
# STOP_CAL_FACTOR calibration runs (those applied to many items some fifty to
# two hundred), so a stop that comes only at its end is over the limit at any
# pace; work that ignores the signal ends without the interrupt's report, and
# work that never stops fails on the longer wait below, as before.
# Tuned: the calibration runs in 80 ms on an idle machine, 25 of them 2 s.
STOP_CAL_FACTOR=25
# Tuned: how long a case's set-up and start may take before it is given up.
START_LIMIT_CS=6000
# Tuned: how long after the work has started the signal is sent.
SIGNAL_DELAY=0.2

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The stop limit at the machine's present pace, never below the given one.
paced_limit() {
    c0=$(now_ms)
    printf 'x←+/1E8⍴1 2\n)off\n' | "$BIN" -q MAXWS=1G >/dev/null 2>&1
    c=$(($(now_ms) - c0))
    l=$((c * STOP_CAL_FACTOR))
    [ "$l" -gt "$1" ] && echo "$l" || echo "$1"
}

fails=0
ran=0
# name | MAXWS | set-up line (may be empty) | the long work, one statement.
# A set-up may do the work once, so that the heap has grown to hold the
# result and the work's own run is what is timed. In the compaction case
# the heap is full of small blocks: each turn's allocation compacts it for
# seconds and then fails.
while IFS='|' read -r name maxws setup work; do
    [ -n "$ONLY" ] && [ "$ONLY" != "$name" ] && continue
    case "$SKIP" in *" $name "*) continue ;; esac
    ran=$((ran + 1))
    limit=$(paced_limit "$STOP_LIMIT_MS")
    rm -f "$DIR/in" "$DIR/out" "$DIR/ready"
    mkfifo "$DIR/in"
    "$BIN" -q "MAXWS=$maxws" <"$DIR/in" >"$DIR/out" 2>&1 &
    pid=$!
    exec 3>"$DIR/in"
    [ -n "$setup" ] && printf '%s\n' "$setup" >&3
    # the ready file is written by the line itself, just before the work
    printf '%s\n' "{}(⊂'ready')⎕NPUT'$DIR/ready' ⋄ $work" >&3
    n=0
    until [ -e "$DIR/ready" ]; do
        if [ "$n" -ge "$START_LIMIT_CS" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.01
        n=$((n + 1))
    done
    if [ ! -e "$DIR/ready" ]; then
        echo "$name: the work never started"; cat "$DIR/out"; fails=$((fails + 1))
        kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; exec 3>&-
        continue
    fi
    sleep "$SIGNAL_DELAY"
    t0=$(now_ms)
    kill -INT "$pid"
    # the line after the interrupt runs once the work has stopped
    printf "'after',⎕EN\n)off\n" >&3
    exec 3>&-
    stopped=
    while kill -0 "$pid" 2>/dev/null; do
        if grep -q '^after' "$DIR/out"; then stopped=$(($(now_ms) - t0)); break; fi
        [ $(($(now_ms) - t0)) -gt $((limit * 10)) ] && break
        sleep 0.01
    done
    [ -z "$stopped" ] && grep -q '^after' "$DIR/out" && stopped=$(($(now_ms) - t0))
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    [ -n "$stopped" ] && [ "$stopped" -gt "$limit" ] && limit=$(paced_limit "$limit")
    if [ -z "$stopped" ]; then
        echo "$name: did not stop"; cat "$DIR/out"; fails=$((fails + 1))
    elif [ "$stopped" -gt "$limit" ]; then
        echo "$name: stopped after $stopped ms (limit $limit ms)"; fails=$((fails + 1))
    elif ! grep -q '^INTERRUPT' "$DIR/out" || ! grep -Eq '^after *100[23]$' "$DIR/out"; then
        echo "$name: the interrupt was not reported"; cat "$DIR/out"; fails=$((fails + 1))
    fi
done <<'CASES'
index_generator|1G||x←(≢∘⍳)¨2000⍴2E7
integer_inner_product|1G|m←?3000 3000⍴100|x←≢m+.×m
deal_permutation|1G||x←1E8?1E8
json_export|1G|a←?1E6⍴0|x←(≢∘(7160⌶))¨40⍴⊂a
transpose|2G|a←1E4 2E4⍴⍳1E5|x←⍉a
typed_scan|1G|a←2E7⍴1 2|x←(≢∘(+\))¨1000⍴⊂a
take_with_fill|2G|a←1E8⍴⍳1E5|x←{∇⍵+0×≢¯3E8↑a}0
rotate_rows|2G|a←3E8 2⍴⍳6|x←1⌽a
rotate_boolean|3G|a←1E10⍴1 0 0|x←1⌽a
catenate_boolean|3G|a←1E10⍴1 0 0|x←1,a
format_numbers|2G|a←?2E7⍴0|x←⍕a
format_fields|2G|a←?2E7⍴0|x←10 3⍕a
layout_fields|3G|a←?2E7⍴0|x←'F12.4'⎕FMT a
layout_columns|3G|a←?2E6 10⍴1E6|x←'I12'⎕FMT a
format_integers|4G|v←⍳1E8|x←⍕v
mix_items|2G|a←4E7⍴⊂1 2 3 4 5 6 7 8 ⋄ x←↑a ⋄ x←0|x←↑a
compress|3G|a←1E9⍴⍳100 ⋄ b←1E9⍴1 0 1|x←b/a
nested_reshape|3G||x←2E8⍴⊂1 2
code_points|4G|s←7.5E8⍴'abcé '|x←⎕UCS s
index_gather|3G|a←⍳3E8 ⋄ i←3E8⍴1 2 3|x←a[i]
binary_decode|2G|b←31 1E8⍴1 0 1|x←2⊥b
compaction|3G|y←,¨⍳6E7|{_←{0::0 ⋄ ⍳2E8}0 ⋄ ∇⍵}0
boolean_sum_scan|4G|a←3E4 3E4⍴1|x←+\a
boolean_parity_scan|3G|a←6E9⍴1 0 0 ⋄ x←≠\a ⋄ x←0|x←≠\a
boolean_column_scan|4G|a←1E5 1E4⍴1 0 0|x←<⍀a
window_sums|1G|a←2E7⍴3|x←(≢∘(2∘(+/)))¨450⍴⊂a
window_parities|3G|a←1E10⍴1 0 0|x←2≠/a
window_maxima|4G|a←4E8⍴⍳7|x←3⌈/a
boolean_pairs|3G|a←4E9⍴1|x←2∧/a
replace_groups|4G|a←1E8⍴'abcd '|x←'(b)(c)'⎕R'\2\1'⊢a
deal_sample|4G||x←1E8?2E9
encode_bits|3G|a←?1E8⍴1E9|x←(32⍴2)⊤a
encode_digits|3G|a←?1E8⍴1E9|x←(9⍴10)⊤a
key_counts|1G|a←?1E7⍴1000|x←(≢∘({≢⍵}⌸))¨450⍴⊂a
member_chars|2G|a←1E9⍴'abcd'|x←a∊'xyz'
member_numbers|2G|a←1E9⍴'abcd'|x←a∊1 2
without_chars|3G|a←1E9⍴'abcd'|x←a~'xyz'
unique_floats|8G|a←?1E8⍴0|x←∪a
CASES
[ "$ran" -gt 0 ] || { echo "no case named $ONLY"; exit 1; }
[ "$fails" -eq 0 ]
