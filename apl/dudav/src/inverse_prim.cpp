// Inverses of primitive functions: the replacement for each primitive and
// request kind, the catenation inverse, and the left inverses of take, drop
// and rotation found by trial.
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "dfn.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "inverse.h"
#include "inverse_rules.h"
#include "magicdfn.h"
#include "match.h"
#include "op.h"
#include "quadvfi.h"
#include "root.h"
#include "si.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

namespace inv {

// ---- catenation ----

int64_t axis_number(word axis, unsigned rank_for_default, bool first) {
    // Without an axis, ⍪ works on the first axis and , on the last. The result is not
    // range-checked here; the caller does that with its own rank.
    if (!axis) return first ? 0 : int64_t(rank_for_default) - 1;
    pocket* a = as_pocket(axis);
    if (pocket_element_count(a) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, 2447);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 2458);
    // With origin 1, axis 2 gives 1, and the laminate axis 0.5 gives ¯0.5 rounded up, which is 0.
    double v = num_at(a, 0);
    // a laminate axis selects the axis it made
    return int64_t(__builtin_ceil(v - index_origin()));
}

// Drops the known argument's part from the front (right inverse) or the end
// (left inverse) of w, along the axis; code , or ⍪. Answer into IS_S1.
void catenation_inverse(word code, word axis, bool from_end) {
    // w is the catenated result and k the known part. For the left inverse, called as y (request)
    // b, they are ⍺ and ⍵; for the right inverse they are the other way round.
    pocket* w = as_pocket(from_end ? slot(IS_ALPHA) : slot(IS_OMEGA));
    pocket* k = as_pocket(from_end ? slot(IS_OMEGA) : slot(IS_ALPHA));
    unsigned rw = pocket_is_array(w) ? pocket_rank(w) : 0, rk = pocket_is_array(k) ? pocket_rank(k) : 0;
    if (rw == 0 || rw < rk) signal_error(ERR_RANK, 0, 0, SRC, 1294);
    int64_t ax = axis_number(axis, rw > rk ? rw : rk, code == TK_COMMA_BAR);
    if (ax < 0 || ax >= int64_t(rw)) signal_error(ERR_RANK, 43, 0, SRC, 1297);
    // A known argument of lower rank fills one slice along the axis, one of equal rank as many as
    // its own length. Both lengths are taken before the allocation below, after which w and k may
    // no longer point to the arrays.
    uint64_t d = rk < rw ? 1 : pocket_shape(k)[ax];
    uint64_t len = pocket_shape(w)[ax];
    pocket* drop = pocket_alloc(ET_FLOAT64, 1, rw);
    double* dv = static_cast<double*>(pocket_data(drop));
    for (unsigned i = 0; i < rw; i++) dv[i] = 0;
    // For 1 2,x ≡ 1 2 5 6, d is 2 and 2↓ leaves 5 6; for x,5 6 the drop is ¯2 and leaves 1 2. The
    // dropped items are not compared with k here, so the callers pass a nonzero kind to answer_in.
    dv[ax] = from_end ? -double(d) : double(d);
    put_value(IS_S1, drop);
    run_now(IS_S1, TK_DOWN_ARROW, S(IS_S1), S(from_end ? IS_ALPHA : IS_OMEGA));
    if (len == d + 1) {
        // one slice is left: it is the answer without the axis
        pocket* r = as_pocket(slot(IS_S1));
        unsigned rr = pocket_rank(r);
        // For 1 2 3,x ≡ 1 2 3 4, d is 3 and len is 4. The shape without the axis is empty, so the
        // remaining one-item vector becomes the scalar 4. The array is fetched again after this
        // allocation.
        pocket* shape = pocket_alloc(ET_FLOAT64, 1, rr - 1);
        r = as_pocket(slot(IS_S1));
        double* sv = static_cast<double*>(pocket_data(shape));
        for (unsigned i = 0, j = 0; i < rr; i++)
            if (int64_t(i) != ax) sv[j++] = double(pocket_shape(r)[i]);
        put_value(IS_S2, shape);
        run_now(IS_S1, TK_RHO, S(IS_S2), S(IS_S1));
    }
}

// ---- left inverses found by trial ----

// ↑ and ↓: candidates s×t for every sign vector, +1 before ¯1 on each axis,
// the first axis varying slowest. Answer into IS_S1.
void take_drop_trial(word code) {
    pocket* y = as_pocket(slot(IS_ALPHA));
    pocket* b = as_pocket(slot(IS_OMEGA));
    unsigned r = pocket_is_array(b) ? pocket_rank(b) : 0;
    // The limit keeps the loops below inside the 16 entries of t.
    if (r > 15) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    int64_t t[16];
    unsigned ry = pocket_is_array(y) ? pocket_rank(y) : 0;
    for (unsigned i = 0; i < r; i++) {
        // Axes that y lacks count as length 1. The size of the answer on an axis is y's length for
        // ↑ and the surplus of b over y for ↓; only the signs are left to try.
        int64_t ly = i < ry ? int64_t(pocket_shape(y)[i]) : 1;
        t[i] = code == TK_UP_ARROW ? ly : int64_t(pocket_shape(b)[i]) - ly;
    }
    for (uint64_t m = 0; m < (uint64_t(1) << r); m++) {
        interrupt_poll(SRC, __LINE__);
        pocket* c = pocket_alloc(ET_FLOAT64, 1, r);
        double* cv = static_cast<double*>(pocket_data(c));
        // The first axis reads the highest bit of m, so it changes slowest, and m 0 tries plus
        // signs throughout. For x↑1 2 3 4 5 ≡ 4 5, t is 2: 2↑ gives 1 2, which fails, and ¯2↑
        // gives 4 5, which matches.
        for (unsigned i = 0; i < r; i++) cv[i] = double((m >> (r - 1 - i)) & 1 ? -t[i] : t[i]);
        put_value(IS_S1, c);
        run_now(IS_S2, code, S(IS_S1), S(IS_OMEGA));
        // A match leaves its candidate in IS_S1. If no sign vector matches, the last candidate
        // stays there, and the check requested by the caller refuses it.
        if (arrays_match(as_pocket(slot(IS_S2)), as_pocket(slot(IS_ALPHA)))) return;
    }
}

// ⌽ (last axis) and ⊖ (first): for each vector of b the first rotation that
// gives y's vector; none gives the length, which the check refuses. Answer
// into IS_S1.
void rotation_trial(word code) {
    pocket* b = as_pocket(slot(IS_OMEGA));
    unsigned r = pocket_is_array(b) ? pocket_rank(b) : 0;
    // A scalar has no axis to rotate, so the count is 0, and the caller's check decides whether y
    // equals b.
    if (r == 0) {
        put_value(IS_S1, scalar_int_array(0));
        return;
    }
    unsigned ax = code == TK_CIRCLE_BAR ? 0 : r - 1;
    int64_t n = int64_t(pocket_shape(b)[ax]);
    // counts: one per vector, b's shape without the axis
    uint64_t cells = 1;
    for (unsigned i = 0; i < r; i++)
        if (i != ax) cells *= pocket_shape(b)[i];
    pocket* counts = pocket_alloc(ET_FLOAT64, r - 1, cells);
    b = as_pocket(slot(IS_OMEGA));
    for (unsigned i = 0, j = 0; i < r; i++)
        if (i != ax) counts->w[j++] = pocket_shape(b)[i];
    double* cv = static_cast<double*>(pocket_data(counts));
    // The length n marks a vector with no rotation found yet, as the trials run from 0 to n - 1.
    // For an empty axis n is 0, no trial runs, and the counts are 0.
    for (uint64_t i = 0; i < cells; i++) cv[i] = double(n);
    put_value(IS_S3, counts);
    for (int64_t k = 0; k < n; k++) {
        // Up to n whole-array rotations follow, so an interrupt is polled for on each pass.
        interrupt_poll(SRC, __LINE__);
        put_value(IS_S1, number_scalar_from_i64(k));
        run_now(IS_S2, code, S(IS_S1), S(IS_OMEGA));
        if (r == 1) {
            // A single vector can be compared whole and ends at the first hit: for b 1 2 3 and y 3
            // 1 2, rotations 0 and 1 fail and 2 matches.
            if (arrays_match(as_pocket(slot(IS_S2)), as_pocket(slot(IS_ALPHA)))) {
                put_value(IS_S1, number_scalar_from_i64(k));
                return;
            }
            continue;
        }
        // the vectors that match: ∧/ (or ∧⌿) of = ; a length error passes
        run_now(IS_S2, TK_EQUAL, S(IS_S2), S(IS_ALPHA));
        build(IS_S1, code == TK_CIRCLE_BAR ? TK_SLASH_BAR : TK_SLASH, TK_AND, 0);
        // The reduction removes the rotated axis, so flag i of the result and count i belong to
        // the same vector.
        run_now(IS_S2, S(IS_S1), 0, S(IS_S2));
        pocket* m = as_pocket(slot(IS_S2));
        double* c = static_cast<double*>(pocket_data(as_pocket(slot(IS_S3))));
        // Testing for n keeps the first hit when a later rotation fits as well. With rows 1 2 3
        // and 4 5 6 in b and 2 3 1 and 4 5 6 in y, pass 0 sets the second count to 0 and pass 1
        // the first to 1.
        for (uint64_t i = 0; i < cells; i++)
            if (c[i] == double(n) && num_at(m, i) != 0) c[i] = double(k);
    }
    set_slot(IS_S1, counted_word(slot(IS_S3)));
}

// ---- the primitive rules ----


// The numbers a text holds, read as ⎕VFI reads them, into dst; a field that
// is not a number refuses the text (nothing in it is run).
void read_numbers(unsigned dst, unsigned src) {
    Rarg.pocket = counted_word(slot(src));
    Rarg.accessor = 0;
    quad_vfi_monadic();
    release_register(Rarg);
    // The result's reference moves from Rslt to dst. Rslt is cleared so that the same reference is
    // not released a second time.
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
    pocket* pair = as_pocket(slot(dst));
    pocket* mask = as_pocket(static_cast<word*>(pocket_data(pair))[0]);
    uint64_t n = pocket_element_count(mask);
    // The first item of the pair marks the fields that are valid numbers: '3 x 5' gives 1 0 1 and
    // is refused here.
    for (uint64_t i = 0; i < n; i++)
        if (num_at(mask, i) == 0) domain(1389);
    // The values are counted before dst is overwritten, because replacing the pair may free it and
    // the values with it.
    word values = counted_word(static_cast<word*>(pocket_data(pair))[1]);
    set_slot(dst, values);
    // one number reads back as a scalar, as ⍎ gives it
    if (n == 1) {
        // Reshaping with an empty vector turns the one-item vector into a scalar, so '42' yields
        // the scalar 42. This uses IS_S2, so a caller must not keep anything there or pass it as
        // dst.
        put_value(IS_S2, pocket_alloc(ET_FLOAT64, 1, 0));
        run_now(dst, TK_RHO, S(IS_S2), S(dst));
    }
}

void monadic_primitive(word f) {
    bool ml2 = migration_level() >= 2;
    switch (f) {
        // These functions are their own inverses: applying them to ⍵ gives the x that they turn
        // back into ⍵.
        case TK_PLUS: case TK_MINUS: case TK_DIVIDE: case TK_TILDE: case TK_TRANSPOSE:
        case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_DOMINO: case TK_RIGHT_TACK:
            return replace(operand(f), 0, S(IS_OMEGA), 0);
        // These fit only part of the possible arguments, hence the check. | with ⍵ ¯3 proposes 3,
        // but |3 is 3, so it is refused; ⍋ works when ⍵ is a permutation.
        case TK_TIMES: case TK_STILE: case TK_UP_GRADE:
            return replace(operand(f), 0, S(IS_OMEGA), 1);
        case TK_STAR: return replace(TK_LOG, 0, S(IS_OMEGA), 0);
        case TK_LOG: return replace(TK_STAR, 0, S(IS_OMEGA), 0);
        case TK_BANG:
            put_value(IS_S1, float_scalar(170));
            return newton(TK_BANG, S(IS_OMEGA), S(IS_S1));
        case TK_CIRCLE:
            build(IS_S1, TK_JOT, TK_DIVIDE, TK_CIRCLE);
            build(IS_S1, TK_JOT, S(IS_S1), TK_DIVIDE);
            return replace(S(IS_S1), 0, S(IS_OMEGA), 0);
        // The length of ⍵ is the only candidate. The check refuses a ⍵ such as 2 2, which ⍳ does
        // not produce.
        case TK_IOTA: return replace(TK_RHO, 0, S(IS_OMEGA), 1);
        // Which glyph means mix and which means first depends on the migration level. From level 2
        // on ↑ is first and is undone by enclose; below that it is mix and is undone by split. The
        // cases for ↓, ⊂ and ⊃ follow the same switch.
        case TK_UP_ARROW: return replace(ml2 ? TK_LEFT_SHOE : TK_DOWN_ARROW, 0, S(IS_OMEGA), 0);
        case TK_DOWN_ARROW: return replace(ml2 ? TK_RIGHT_SHOE : TK_UP_ARROW, 0, S(IS_OMEGA), 1);
        case TK_DOWN_GRADE:
            // Without ties ⍒x is ⌽⍋x, so ⍋⌽⍵ recovers a permutation: ⍵ 2 3 1 reversed is 1 3 2,
            // its grade-up is 1 3 2, and ⍒1 3 2 is 2 3 1.
            build(IS_S1, TK_JOT, TK_UP_GRADE, TK_CIRCLE_STILE);
            return replace(S(IS_S1), 0, S(IS_OMEGA), 1);
        case TK_LEFT_SHOE: return replace(ml2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(IS_OMEGA), 1);
        case TK_RIGHT_SHOE: return replace(ml2 ? TK_DOWN_ARROW : TK_LEFT_SHOE, 0, S(IS_OMEGA), 0);
        case TK_LEFT_TACK: return replace(TK_RIGHT_TACK, 0, S(IS_OMEGA), 0);
        case TK_FORMAT: {
            // the text is read as numbers, as ⎕VFI reads them; nothing runs
            pocket* w = as_pocket(slot(IS_OMEGA));
            if (!is_simple_char_array(w) || pocket_rank(w) > 1) domain(360);
            read_numbers(IS_S1, IS_OMEGA);
            // The check formats the numbers again, so text that ⍕ would not write is refused:
            // '007' reads as 7, which formats as '7'.
            return answer_in(IS_S1, 1);
        }
        case TK_EXECUTE: {
            // only numbers are turned back into text
            pocket* w = as_pocket(slot(IS_OMEGA));
            if (pocket_kind_of(w) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(w)].class_bits & ETC_NUMERIC))
                domain(360);
            return replace(TK_FORMAT, 0, S(IS_OMEGA), 1);
        }
        case TK_DECODE: signal_error(ERR_SYNTAX, 0, 0, SRC, 657);
        default: domain(360);
    }
}

// The decode inverse with ⍺: a scalar radix runs the text on the current
// arguments and does not come back here.
const char DECODE_INVERSE_TEXT[] = "{0=m←⌈/,|⍵:⍬⊤⍵ ⋄ ((1+⌊⍺⍟m)/⍺)⊤⍵}";

void right_primitive(word f) {
    switch (f) {
        case TK_PLUS: return replace(TK_MINUS, S(IS_OMEGA), S(IS_ALPHA), 0);
        case TK_TIMES: return replace(TK_DIVIDE, S(IS_OMEGA), S(IS_ALPHA), 0);
        case TK_MINUS: case TK_STILE: case TK_RIGHT_TACK:
            return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 0);
        // The check is needed because a candidate always arises but need not fit. 1 2 3~x ≡ 1 3
        // gives 2, which works; for ⍵ 1 4 the candidate 2 3 leaves only 1 and is refused.
        case TK_DIVIDE: case TK_TILDE: return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 2);
        case TK_STAR: return replace(TK_LOG, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_LOG: return replace(TK_STAR, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_BANG:
            // ⍺ is bound so that the numeric search sees a function of one argument, starting from
            // twice ⍺: for 2!x ≡ 10 it starts at 4, and the root is 5.
            build(IS_S1, TK_JOT, S(IS_ALPHA), TK_BANG);
            run_now(IS_S2, TK_PLUS, S(IS_ALPHA), S(IS_ALPHA));
            return newton(S(IS_S1), S(IS_OMEGA), S(IS_S2));
        case TK_CIRCLE: case TK_CIRCLE_STILE: case TK_CIRCLE_BAR:
            // The opposite left argument undoes the function: 2⌽ is undone by ¯2⌽, and the sine 1○
            // by the arcsine ¯1○.
            run_now(IS_S1, TK_MINUS, 0, S(IS_ALPHA));
            return replace(operand(f), S(IS_S1), S(IS_OMEGA), 0);
        case TK_EQUAL: case TK_NOT_EQUAL:
            // both must be Boolean: ~'s error otherwise
            run_now(IS_S1, TK_TILDE, 0, S(IS_ALPHA));
            run_now(IS_S1, TK_TILDE, 0, S(IS_OMEGA));
            return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 0);
        // ⍺ is proposed as x. ⍺≡⍺ is 1 and ⍺≢⍺ is 0, so the check accepts ⍵ 1 for ≡ and ⍵ 0 for ≢.
        case TK_MATCH: case TK_NOT_MATCH: return answer_in(IS_ALPHA, 2);
        case TK_COMMA: case TK_COMMA_BAR:
            catenation_inverse(f, 0, false);
            return answer_in(IS_S1, 2);
        case TK_IOTA:
            // x is ⍵⊃¨⊂⍺; the enclosure makes the indices in ⍵ pick from the whole of ⍺. The check
            // refuses an index that is not the first occurrence: with 'abca' and ⍵ 4 the pick is
            // 'a', whose index is 1 with origin 1.
            run_now(IS_S1, TK_LEFT_SHOE, 0, S(IS_ALPHA));
            build(IS_S2, TK_EACH, TK_RIGHT_SHOE, 0);
            return replace(S(IS_S2), S(IS_OMEGA), S(IS_S1), 2);
        // ⍵ itself is the candidate, and it stands if ⍺↑⍵ gives ⍵ back, that is, if ⍵ has the size
        // that ⍺ asks for.
        case TK_UP_ARROW: return answer_in(IS_OMEGA, 2);
        case TK_DOWN_ARROW:
            // ⍵ padded back: (-⍺ + (×⍺) × ⍴⍵) ↑ ⍵
            run_now(IS_S1, TK_RHO, 0, S(IS_OMEGA));
            run_now(IS_S2, TK_TIMES, 0, S(IS_ALPHA));
            run_now(IS_S1, TK_TIMES, S(IS_S2), S(IS_S1));
            run_now(IS_S1, TK_PLUS, S(IS_ALPHA), S(IS_S1));
            run_now(IS_S1, TK_MINUS, 0, S(IS_S1));
            return replace(TK_UP_ARROW, S(IS_S1), S(IS_OMEGA), 0);
        case TK_TRANSPOSE:
            // Grading a permutation up inverts it: with origin 1, 3 1 2 gives 2 3 1, which moves
            // the axes back.
            run_now(IS_S1, TK_UP_GRADE, 0, S(IS_ALPHA));
            return replace(TK_TRANSPOSE, S(IS_S1), S(IS_OMEGA), 2);
        case TK_DECODE: {
            pocket* a = as_pocket(slot(IS_ALPHA));
            unsigned r = pocket_is_array(a) ? pocket_rank(a) : 0;
            if (r >= 2) signal_error(ERR_NONCE, 0, 0, SRC, 707);
            if (r == 1) return replace(TK_ENCODE, S(IS_ALPHA), S(IS_OMEGA), 0);
            // the text runs as this call: the frame goes, the arguments come back
            Larg.pocket = counted_word(slot(IS_ALPHA));
            Rarg.pocket = counted_word(slot(IS_OMEGA));
            Larg.accessor = Rarg.accessor = 0;
            result_expected = uint8_t(plain(IP_WANTED));
            operator_frame_pop();
            // The text finds the number of digits from the largest magnitude: for radix 10 and ⍵
            // 345 it is 1+⌊10⍟345, or 3, and 10 10 10⊤345 gives 3 4 5. If ⍵ is zero throughout, it
            // encodes with an empty radix.
            magic_run_dfn(0, DECODE_INVERSE_TEXT);
        }
        case TK_ENCODE: return replace(TK_DECODE, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_SLASH: return replace(TK_SLOPE, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_SLASH_BAR: return replace(TK_SLOPE_BAR, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_SLOPE: return replace(TK_SLASH, S(IS_ALPHA), S(IS_OMEGA), 2);
        case TK_SLOPE_BAR: return replace(TK_SLASH_BAR, S(IS_ALPHA), S(IS_OMEGA), 2);
        default: domain(522);
    }
}

void left_primitive(word f) {
    // called as y (request) b: ⍺ is y, ⍵ is b
    switch (f) {
        case TK_PLUS: return replace(TK_MINUS, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_MINUS: return replace(TK_PLUS, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_TIMES: return replace(TK_DIVIDE, S(IS_ALPHA), S(IS_OMEGA), 0);
        // The check matters when b is 0: the product is then 0 whatever y was, so the candidate
        // has to be tried in x÷b.
        case TK_DIVIDE: return replace(TK_TIMES, S(IS_ALPHA), S(IS_OMEGA), 3);
        case TK_STAR:
            // x*b ≡ y is solved by the b-th root of y: for x*2 ≡ 9 the exponent is 0.5 and the
            // answer 3.
            run_now(IS_S1, TK_DIVIDE, 0, S(IS_OMEGA));
            return replace(TK_STAR, S(IS_ALPHA), S(IS_S1), 0);
        case TK_LOG:
            // x⍟b ≡ y means x*y ≡ b, so the reciprocal of y is the exponent and b the base: x⍟8 ≡
            // 3 gives 8*÷3, which is 2.
            run_now(IS_S1, TK_DIVIDE, 0, S(IS_ALPHA));
            return replace(TK_STAR, S(IS_OMEGA), S(IS_S1), 0);
        case TK_BANG:
            build(IS_S1, TK_JOT, TK_BANG, S(IS_OMEGA));
            put_value(IS_S2, float_scalar(2));
            run_now(IS_S2, TK_DIVIDE, S(IS_OMEGA), S(IS_S2));
            return newton(S(IS_S1), S(IS_ALPHA), S(IS_S2));
        case TK_EQUAL: case TK_NOT_EQUAL:
            // As with a known left argument, ~ is run on both for its error on values that are not
            // Boolean, and its results are not used.
            run_now(IS_S1, TK_TILDE, 0, S(IS_ALPHA));
            run_now(IS_S1, TK_TILDE, 0, S(IS_OMEGA));
            return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_MATCH: case TK_NOT_MATCH: return answer_in(IS_OMEGA, 3);
        case TK_COMMA: case TK_COMMA_BAR:
            catenation_inverse(f, 0, true);
            return answer_in(IS_S1, 3);
        case TK_UP_ARROW: case TK_DOWN_ARROW:
            take_drop_trial(f);
            return answer_in(IS_S1, 3);
        case TK_CIRCLE_STILE: case TK_CIRCLE_BAR:
            rotation_trial(f);
            return answer_in(IS_S1, 3);
        case TK_DOMINO:
            // x⌹b ≡ y means that b+.×x's solution is y, so multiplying back with b+.×y gives x; b
            // goes on the left.
            build(IS_S1, TK_DOT, TK_PLUS, TK_TIMES);
            return replace(S(IS_S1), S(IS_OMEGA), S(IS_ALPHA), 0);
        // The index of y in b is the position to pick: for x⊃'abc' ≡ 'b' it is 2 with origin 1. If
        // y does not occur, the index lies past the end and cannot pass the check.
        case TK_RIGHT_SHOE: return replace(TK_IOTA, S(IS_OMEGA), S(IS_ALPHA), 3);
        case TK_LEFT_TACK: return replace(TK_LEFT_TACK, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_TRANSPOSE: signal_error(ERR_NONCE, 0, 0, SRC, 983);
        case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR: signal_error(ERR_NONCE, 0, 0, SRC, 1206);
        default: domain(871);
    }
}

}  // namespace inv
