// Inverses of derived functions, trains and functions with an axis: each
// rule rebuilds the function from inverse requests for its parts.
#include <initializer_list>
#include "accessor.h"
#include "arrutil.h"
#include "dfn.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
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

// ---- derived functions, trains and functions with an axis ----

// The derived function and its parts, read afresh: anything may have moved.
word D() { return slot(IS_CHECK); }
// derived_rule fills IS_L and IS_R before a rule runs. These two give the unwrapped function word,
// the form compared with token codes below; the builds use the slots themselves.
word L() { return unwrapped(slot(IS_L)); }
word R() { return unwrapped(slot(IS_R)); }

[[noreturn]] void form_without_rule() { signal_error(ERR_NONCE, 0, 0, SRC, 1425); }

// The request's function f is in slot S3 for the rules below.
void composition(unsigned kind) {
    // A composition with a value operand takes one argument, so both value branches refuse kinds 2
    // and 3 with a SYNTAX ERROR. The operands are copied to IS_S1 and IS_S2, which the builds
    // overwrite, while IS_L and IS_R stay as they were.
    bool left_value = operand_is_value(slot(IS_L), 0);
    bool right_value = operand_is_value(slot(IS_R), 0);
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    if (left_value) {
        // A∘g: A g⍣¯1 ⍵
        if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1464);
        // A g x ≡ ⍵ is g's own problem with a known left argument, hence kind 2: 3∘+ with ⍵ 10
        // becomes 3 (request) 10, which gives 7.
        build_request(IS_S3, S(IS_S2), 2);
        return replace(S(IS_S3), S(IS_S1), S(IS_OMEGA), 0);
    }
    if (right_value) {
        // f∘B: x with x f B ≡ ⍵
        if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1451);
        // Here x is the left argument of f, so f gets kind 3, called with the result on the left
        // and B on the right: -∘2 with ⍵ 5 becomes 5 (request) 2, which gives 7.
        build_request(IS_S3, S(IS_S1), 3);
        return replace(S(IS_S3), S(IS_OMEGA), S(IS_S2), 0);
    }
    if (kind == 3) {
        // x f (g b) ≡ y: y (f⍣ left)∘g b
        build_request(IS_S3, S(IS_S1), 3);
        build(IS_S3, TK_JOT, S(IS_S3), S(IS_S2));
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // Binding ⍺ into the left function turns kind 2 into kind 1, so the steps below serve both.
    // For 3 +∘- x ≡ 1, IS_S1 becomes 3∘+, whose inverse takes 1 to ¯2, and the inverse of - takes
    // that to 2.
    if (kind == 2) {
        // ⍺ is consumed: (g⍣¯1)∘((⍺∘f)⍣¯1) ⍵
        build(IS_S1, TK_JOT, S(IS_ALPHA), S(IS_S1));
    }
    build_request(IS_S1, S(IS_S1), 1);
    build_request(IS_S2, S(IS_S2), 1);
    // The function applied last is undone first, so the operands change places. The left argument
    // in the call below is 0 for kind 2 as well, because ⍺ already sits inside IS_S1.
    build(IS_S3, TK_JOT, S(IS_S2), S(IS_S1));
    replace(S(IS_S3), 0, S(IS_OMEGA), 0);
}

// The same derived function with its left operand inverted (kind kept).
void invert_left_operand(unsigned kind, word code) {
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    // The roles of the arguments do not change inside the operator, so the operand takes the same
    // kind: 1 2 3 +¨ x ≡ 5 5 5 solves 1+x ≡ 5 and so on, giving 4 3 2.
    build_request(IS_S1, S(IS_S1), kind);
    build(IS_S3, code, S(IS_S1), S(IS_S2));
    replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
}

void power_rule(unsigned kind) {
    // With kind 3 the unknown is the left argument of the repeated calls, and no rule here
    // isolates it.
    if (kind == 3) form_without_rule();
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    if (operand_is_value(slot(IS_R), 0)) {
        // Negating the count is the whole inverse: f⍣3 is undone by f⍣¯3, and a negative count
        // turns positive in the same way. For kind 2 the same ⍺ goes with the new function.
        run_now(IS_S2, TK_MINUS, 0, S(IS_S2));
        build(IS_S3, TK_POWER_OP, S(IS_S1), S(IS_S2));
        return replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // (f⍣g)⍣¯1 ⍵ is ⍵ when f⍣g gives ⍵ back
    put_value(IS_S2, scalar_int_array(0));
    // With a function as right operand the number of steps is unknown, so the candidate is ⍵
    // itself, produced by f⍣0. The nonzero last argument of the next call asks for that answer to
    // be checked against the original function.
    build(IS_S3, TK_POWER_OP, S(IS_S1), S(IS_S2));
    replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), int(kind));
}

// The commuted function is in slot fn, its operand in slot inner.
void commute_rule(unsigned kind, unsigned fn, unsigned inner) {
    // f is read before a slot is reused, because the fork rule passes IS_S2 as inner and both the
    // constant and the start value below are written to IS_S2.
    word f = unwrapped(slot(inner));
    set_slot(IS_S1, counted_word(slot(inner)));
    if (kind == 2 || kind == 3) {
        // ⍺ f⍨ x is x f ⍺
        build_request(IS_S1, S(IS_S1), kind == 2 ? 3 : 2);
        // The ⍨ around the request puts the arguments in the order the request takes: 2 -⍨ x ≡ 5
        // means x-2 ≡ 5, so the call becomes 5 (request) 2, which gives 7.
        build(IS_S3, TK_COMMUTE, S(IS_S1), 0);
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // x+x ≡ ⍵ has the answer ⍵×0.5 and x×x ≡ ⍵ the answer ⍵*0.5, so ×⍨ with ⍵ 9 gives 3 without
    // iteration.
    if (f == TK_PLUS || f == TK_TIMES) {
        put_value(IS_S2, float_scalar(0.5));
        build(IS_S3, TK_JOT, f == TK_PLUS ? TK_TIMES : TK_STAR, S(IS_S2));
        return replace(S(IS_S3), 0, S(IS_OMEGA), 0);
    }
    // The remaining functions are solved numerically as f⍨ x ≡ ⍵; one not built from primitives is
    // refused before the iteration starts.
    if (!built_from_primitives(f)) domain(1522);
    // fn can be IS_S3 itself, as it is for a fork. counted_word takes its reference before
    // set_slot replaces the old content, so the function survives the copy onto itself.
    set_slot(IS_S3, counted_word(slot(fn)));
    newton_start_value(IS_S2);
    newton(S(IS_S3), S(IS_OMEGA), S(IS_S2));
}

// The parity signs 1 ¯1 1 … for positions 1 to n-1, reshaped to the shape given.
void alternating_signs(unsigned dst, unsigned shape_slot) {
    put_value(dst, pocket_alloc(ET_INT8, 1, 2));
    int8_t* v = static_cast<int8_t*>(pocket_data(as_pocket(slot(dst))));
    v[0] = -1;
    v[1] = 1;
    run_now(dst, TK_RHO, S(shape_slot), S(dst));
}

void general_scan_start();

void scan_rule(unsigned kind) {
    if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1887);
    word f = L();
    pocket* y = as_pocket(slot(IS_OMEGA));
    unsigned r = pocket_is_array(y) ? pocket_rank(y) : 0;
    // A scan leaves a scalar unchanged, so the answer is ⍵. This test must also come first because
    // the next line reads the length at r - 1.
    if (r == 0) return replace(TK_RIGHT_TACK, 0, S(IS_OMEGA), 0);
    uint64_t n = pocket_shape(y)[r - 1];
    if (n == 0) return replace(operand(f), 0, S(IS_OMEGA), 0);
    // For these functions xᵢ follows from the neighbours yᵢ and yᵢ₋₁, so whole-array steps are
    // enough. Other functions need the earlier answers as well and go through general_scan_start.
    bool pair_rule = f == TK_PLUS || f == TK_TIMES || f == TK_EQUAL || f == TK_NOT_EQUAL || f == TK_MINUS ||
                     f == TK_DIVIDE;
    if (!pair_rule) {
        // x₀ = y₀, xᵢ = xᵢ₋₁ f⍣¯1 (… (x₀ f⍣¯1 yᵢ)) along each vector
        set_slot(IS_S1, counted_word(slot(IS_L)));
        return general_scan_start();
    }
    // ~ is run for its error alone: a ⍵ that is not Boolean stops here, and the value left in
    // IS_S1 is overwritten below. Without this step = and ≠ would accept other numbers and yield a
    // meaningless x.
    if (f == TK_EQUAL || f == TK_NOT_EQUAL) run_now(IS_S1, TK_TILDE, 0, S(IS_OMEGA));
    // A: y without its first item, B: y without its last, along the last axis
    pocket* v = pocket_alloc(ET_INT8, 1, r);
    int8_t* dv = static_cast<int8_t*>(pocket_data(v));
    for (unsigned i = 0; i < r; i++) dv[i] = 0;
    dv[r - 1] = 1;
    put_value(IS_S1, v);
    // IS_S1 is 0 … 0 1, which drops one item from the front of the last axis; negated below, it
    // drops one from the end. For ⍵ 1 3 6, IS_S2 becomes 3 6 and IS_S3 becomes 1 3.
    run_now(IS_S2, TK_DOWN_ARROW, S(IS_S1), S(IS_OMEGA));
    run_now(IS_S1, TK_MINUS, 0, S(IS_S1));
    run_now(IS_S3, TK_DOWN_ARROW, S(IS_S1), S(IS_OMEGA));
    word pair = f == TK_PLUS ? TK_MINUS : f == TK_TIMES ? TK_DIVIDE : f;
    if (f == TK_MINUS || f == TK_DIVIDE) {
        // xᵢ is yᵢ f yᵢ₋₁ for even i and its negation (reciprocal) for odd i
        run_now(IS_S2, pair, S(IS_S2), S(IS_S3));
        run_now(IS_S3, TK_RHO, 0, S(IS_S2));
        alternating_signs(IS_S1, IS_S3);
        run_now(IS_S2, f == TK_MINUS ? TK_TIMES : TK_STAR, S(IS_S2), S(IS_S1));
    } else {
        run_now(IS_S2, pair, S(IS_S2), S(IS_S3));
    }
    // the first items, then the differences
    {
        pocket* t = pocket_alloc(ET_FLOAT64, 1, r);
        // ⍵ is fetched through its slot after the allocation, since an allocation may move
        // pockets.
        pocket* sh = as_pocket(slot(IS_OMEGA));
        double* tv = static_cast<double*>(pocket_data(t));
        for (unsigned i = 0; i < r; i++) tv[i] = double(pocket_shape(sh)[i]);
        tv[r - 1] = 1;
        put_value(IS_S3, t);
    }
    // ↑ with ⍵'s shape and a last length of 1 takes the first items but keeps the rank, so the
    // catenation joins along the last axis. When n is 1 the differences are empty there and the
    // answer is ⍵.
    run_now(IS_S3, TK_UP_ARROW, S(IS_S3), S(IS_OMEGA));
    run_now(IS_S1, TK_COMMA, S(IS_S3), S(IS_S2));
    answer_in(IS_S1, 0);
}

void pick_item(unsigned dst, unsigned src, uint64_t i) {
    // i counts from 0, while pick counts from the index origin. dst holds the index first and the
    // item afterwards, so src must be a different slot.
    put_value(dst, number_scalar_from_i64(int64_t(i) + index_origin()));
    run_now(dst, TK_RIGHT_SHOE, S(dst), S(src));
}

// Expects f in IS_S1 and a ⍵ with a nonempty last axis, as scan_rule has ensured. For a vector
// this sets up only the slots and counters; the undoing happens in later steps of the inverse
// frame, selected by IP_STEP.
void general_scan_start() {
    pocket* y = as_pocket(slot(IS_OMEGA));
    uint64_t n = pocket_shape(y)[pocket_rank(y) - 1];
    if (pocket_rank(y) > 1) {
        // vector by vector
        build(IS_S2, TK_SLOPE, S(IS_S1), 0);
        build_request(IS_S2, S(IS_S2), 1);
        put_value(IS_S3, scalar_int_array(1));
        build(IS_S3, TK_RANK, S(IS_S2), S(IS_S3));
        return replace(S(IS_S3), 0, S(IS_OMEGA), 0);
    }
    build_request(IS_G, S(IS_S1), 2);
    plain(IP_N) = n;
    put_value(IS_S2, scalar_int_array(1));
    run_now(IS_S2, TK_UP_ARROW, S(IS_S2), S(IS_OMEGA));  // the answers so far: x₀ = y₀
    // One answer, x₀, is known at the start, and IS_CAND receives y₁. Known answers have to be
    // undone from the left: y₂ is x₀ f (x₁ f x₂), so x₀ comes off first and then x₁. A one-item
    // vector has no y₁, hence the test before the pick.
    plain(IP_COUNT) = 1;
    plain(IP_J) = 0;
    if (plain(IP_N) > 1) pick_item(IS_CAND, IS_OMEGA, 1);
    plain(IP_STEP) = ST_SCAN_NEXT;
}

void product_rule(unsigned kind) {
    if (kind == 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1538);
    word l = L(), r = R();
    if (l != TK_JOT) {
        if (l != TK_PLUS || r != TK_TIMES) signal_error(ERR_NONCE, 0, 0, SRC, 1599);
        // ⍺+.×x ≡ ⍵ is a set of linear equations, which ⍵⌹⍺ solves.
        if (kind == 2) return replace(TK_DOMINO, S(IS_OMEGA), S(IS_ALPHA), 0);
        return replace(TK_DOMINO, S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // ∘.f: from the first item of the known argument and the first cell of the result
    unsigned known = kind == 2 ? IS_ALPHA : IS_OMEGA, result = kind == 2 ? IS_OMEGA : IS_ALPHA;
    // The result of ⍺∘.f x has the shape of ⍺ followed by that of x, so its first cell is the
    // first item of ⍺ f x, and solving that cell yields x. For 2 3∘.×x with rows 10 12 14 and 15
    // 18 21, 2×x ≡ 10 12 14 gives 5 6 7.
    pocket* k = as_pocket(slot(known));
    pocket* w = as_pocket(slot(result));
    unsigned rk = pocket_is_array(k) ? pocket_rank(k) : 0, rw = pocket_is_array(w) ? pocket_rank(w) : 0;
    // This test also keeps rw - rk from wrapping round below, as both ranks are unsigned.
    if (rw < rk) signal_error(ERR_RANK, 0, 0, SRC, 1567);
    set_slot(IS_S1, counted_word(slot(result)));
    if (kind == 3) run_now(IS_S1, TK_TRANSPOSE, 0, S(IS_S1));
    // the first cell of rank rw - rk: (rk⍴1, rest)↑ then reshaped
    pocket* shape = as_pocket(slot(IS_S1));
    pocket* take = pocket_alloc(ET_FLOAT64, 1, rw);
    shape = as_pocket(slot(IS_S1));
    double* tv = static_cast<double*>(pocket_data(take));
    for (unsigned i = 0; i < rw; i++) tv[i] = i < rk ? 1 : double(pocket_shape(shape)[i]);
    put_value(IS_S2, take);
    run_now(IS_S1, TK_UP_ARROW, S(IS_S2), S(IS_S1));
    pocket* rest = pocket_alloc(ET_FLOAT64, 1, rw - rk);
    double* rv = static_cast<double*>(pocket_data(rest));
    shape = as_pocket(slot(IS_S1));
    for (unsigned i = rk; i < rw; i++) rv[i - rk] = double(pocket_shape(shape)[i]);
    put_value(IS_S2, rest);
    // The reshape removes the leading axes of length 1 that ↑ leaves. With rk 1 and a result of
    // shape 2 3, the take vector is 1 3, the taken cell has shape 1 3, and rest is the single
    // length 3.
    run_now(IS_S1, TK_RHO, S(IS_S2), S(IS_S1));
    // First is written ↑ from migration level 2 on and ⊃ below it.
    run_now(IS_S2, migration_level() >= 2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(known));
    set_slot(IS_S3, counted_word(slot(IS_R)));
    build_request(IS_S3, S(IS_S3), kind);
    if (kind == 2) return replace(S(IS_S3), S(IS_S2), S(IS_S1), 0);
    replace(S(IS_S3), S(IS_S1), S(IS_S2), 0);
}

// f[k]: the axis decides with f.
void axis_rule(unsigned kind) {
    word f = L();
    word axis = slot(IS_R);
    // The range test relies on the token codes from + to ○ belonging to scalar functions; a code
    // inserted between them would also land in this branch.
    bool scalar = (f >= TK_PLUS && f <= TK_CIRCLE) || f == TK_TILDE || f == TK_EQUAL || f == TK_NOT_EQUAL;
    if (scalar) {
        if (kind == 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1696);
        pocket* a = as_pocket(slot(IS_ALPHA));
        pocket* w = as_pocket(slot(IS_OMEGA));
        unsigned ra = pocket_is_array(a) ? pocket_rank(a) : 0, rw = pocket_is_array(w) ? pocket_rank(w) : 0;
        if (ra != rw) {
            // the lower-rank argument is extended along the axes first
            unsigned hi = ra > rw ? IS_ALPHA : IS_OMEGA, lo = ra > rw ? IS_OMEGA : IS_ALPHA;
            put_value(IS_S1, scalar_int_array(0));
            // Zero times the higher-rank argument gives zeros of its shape. Adding the other
            // argument to them with +[k] spreads it over that shape without changing its values,
            // so the plain function can follow without an axis: with origin 1, shapes 2 and 2 3
            // under [1] both become 2 3.
            run_now(IS_S1, TK_TIMES, S(IS_S1), S(hi));
            build(IS_S2, TK_AXIS, TK_PLUS, S(IS_R));
            run_now(lo, S(IS_S2), S(IS_S1), S(lo));
        }
        set_slot(IS_S3, f);
        build_request(IS_S3, S(IS_S3), kind);
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    if (f == TK_COMMA || f == TK_COMMA_BAR) {
        if (kind == 1) domain(1667);
        // The slice is dropped without comparing it with the known argument. The kind passed to
        // answer_in asks for the check that catches a mismatch.
        catenation_inverse(f, axis, kind == 3);
        return answer_in(IS_S1, int(kind));
    }
    word code = function_code(f);
    // Besides the primitives this admits derived scans. Trains are excluded first because the code
    // word of a train holds one of its functions, not an operator.
    bool moves = f == TK_CIRCLE_STILE || f == TK_CIRCLE_BAR || (f >= TK_SLASH && f <= TK_SLOPE_BAR) ||
                 (is_token_pocket(f) && !(as_pocket(f)->flags & TP_TRAIN_FLAG) && (code == TK_SLOPE || code == TK_SLOPE_BAR));
    if (!moves) domain(1667);
    // along the last axis between two transposes
    pocket* a = as_pocket(axis);
    if (pocket_element_count(a) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, 2447);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 2458);
    double k = num_at(a, 0);
    if (k != __builtin_floor(k)) signal_error(ERR_DOMAIN, 0, 0, SRC, 2458);
    pocket* w = as_pocket(slot(IS_OMEGA));
    unsigned r = pocket_is_array(w) ? pocket_rank(w) : 0;
    // j counts from 0 whatever the index origin. The range test after it also refuses a scalar ⍵,
    // whose rank is 0.
    int64_t j = int64_t(k) - index_origin();
    if (j < 0 || j >= int64_t(r)) signal_error(ERR_RANK, 0, 0, SRC, 2504);
    int io = index_origin();
    pocket* sv = pocket_alloc(ET_INT32, 1, r);
    int32_t* s = static_cast<int32_t*>(pocket_data(sv));
    // This permutation sends axis j to the end and keeps the others in order. Rank 3 with j 0 and
    // origin 1 gives 3 1 2, and its grade-up, 2 3 1, brings the axis back.
    for (unsigned i = 0, m = 0; i < r; i++) s[i] = int64_t(i) == j ? int32_t(r - 1 + io) : int32_t(m++ + io);
    put_value(IS_S1, sv);
    run_now(IS_S2, TK_UP_GRADE, 0, S(IS_S1));  // the inverse permutation
    // the function along the last axis
    word g;
    if (f == TK_CIRCLE_BAR) g = TK_CIRCLE_STILE;
    else if (f == TK_SLASH_BAR) g = TK_SLASH;
    else if (f == TK_SLOPE_BAR) g = TK_SLOPE;
    else g = f;
    if (is_token_pocket(L())) {
        // The operand is filled in after the build, from a fresh L(), since building may move
        // pockets. It is counted because the new pocket holds it too.
        build(IS_S3, TK_SLOPE, 0, 0);
        tp_word(slot(IS_S3), TP_LEFT) = counted_word(tp_word(L(), TP_LEFT));
    } else {
        set_slot(IS_S3, g);
    }
    if (kind != 1) build(IS_S3, TK_JOT, S(IS_ALPHA), S(IS_S3));
    build_request(IS_S3, S(IS_S3), 1);
    build(IS_S1, TK_JOT, S(IS_S1), TK_TRANSPOSE);
    build(IS_S2, TK_JOT, S(IS_S2), TK_TRANSPOSE);
    // The compositions apply from right to left: ⍵ is transposed so that axis j is last, then the
    // inverse runs along the last axis, then the second transpose restores the order of the axes.
    build(IS_S3, TK_JOT, S(IS_S3), S(IS_S1));
    build(IS_S3, TK_JOT, S(IS_S2), S(IS_S3));
    replace(S(IS_S3), 0, S(IS_OMEGA), 0);
}

void train_rule(unsigned kind) {
    // A train of two functions has no right part, so IS_R is 0. With three parts the left one may
    // be a value, and A g h is then handled as the function A∘g after h.
    bool atop = slot(IS_R) == 0;
    bool fork_fn = !atop && !operand_is_value(slot(IS_L), 0);
    if (fork_fn) {
        if (kind == 1) {
            // (f ⍵) g (h ⍵) is (((g∘h)⍨)∘f)⍨ ⍵: the commute rule solves it
            build(IS_S1, TK_JOT, S(IS_M), S(IS_R));
            build(IS_S1, TK_COMMUTE, S(IS_S1), 0);
            build(IS_S2, TK_JOT, S(IS_S1), S(IS_L));
            build(IS_S3, TK_COMMUTE, S(IS_S2), 0);
            // The rewritten function takes one argument, so the kind stays 1. Its operand is a
            // composition, so the shortcuts for + and × in commute_rule do not apply and the
            // numeric search does the work.
            return commute_rule(1, IS_S3, IS_S2);
        }
        // Here x occurs in two branches of the fork and cannot be isolated by undoing parts. The
        // known argument is bound with ∘ and the remaining one-argument function is solved
        // numerically, with ⍵ as target for kind 2 and ⍺ for kind 3.
        if (!built_from_primitives(D())) domain(1522);
        set_slot(IS_S1, counted_word(D()));
        if (kind == 2) build(IS_S1, TK_JOT, S(IS_ALPHA), S(IS_S1));
        else build(IS_S1, TK_JOT, S(IS_S1), S(IS_OMEGA));
        newton_start_value(IS_S2);
        return newton(S(IS_S1), kind == 2 ? S(IS_OMEGA) : S(IS_ALPHA), S(IS_S2));
    }
    // G: g⍣¯1, or (A∘g)⍣¯1
    if (atop) set_slot(IS_S1, counted_word(slot(IS_L)));
    else build(IS_S1, TK_JOT, S(IS_L), S(IS_M));
    // From here on the train is IS_S1 applied after IS_S2: for f g these are f and g, for A g h
    // they are A∘g and h.
    set_slot(IS_S2, counted_word(slot(atop ? IS_M : IS_R)));
    if (kind == 1) {
        build(IS_S3, TK_JOT, S(IS_S1), S(IS_S2));
        build_request(IS_S3, S(IS_S3), 1);
        return replace(S(IS_S3), 0, S(IS_OMEGA), 0);
    }
    build_request(IS_S1, S(IS_S1), 1);
    if (kind == 2) {
        // ⍺ h⍣¯1 (G ⍵)
        build_request(IS_S2, S(IS_S2), 2);
        // The outer function is undone on ⍵ before ⍺ comes in. For 3 (-×) x ≡ ¯12, undoing - gives
        // 12, and 3×x ≡ 12 gives 4.
        build(IS_S3, TK_JOT, S(IS_S2), S(IS_S1));
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // x h b ≡ G y: (G y) (h⍣ left) b, as y ((h⍣ left)⍨∘G)⍨ b
    build_request(IS_S2, S(IS_S2), 3);
    build(IS_S2, TK_COMMUTE, S(IS_S2), 0);
    build(IS_S3, TK_JOT, S(IS_S2), S(IS_S1));
    build(IS_S3, TK_COMMUTE, S(IS_S3), 0);
    replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
}

void derived_rule(unsigned kind) {
    word d = D();
    set_slot(IS_L, counted_word(tp_word(d, TP_LEFT)));
    set_slot(IS_M, counted_word(tp_word(d, TP_CODE)));
    set_slot(IS_R, counted_word(tp_word(d, TP_RIGHT)));
    d = D();
    // Trains must be sorted out before the code is examined: their code word is a function, kept
    // in IS_M, and the switch below would take it for an operator.
    if (as_pocket(d)->flags & TP_TRAIN_FLAG) return train_rule(kind);
    // A request is itself a ⍣ pocket, so this test has to precede the switch, where power_rule
    // would otherwise pick it up.
    if (unsigned inner = inverse_request_kind(d)) {
        // an inverse undone: f itself, of the same valence
        if (inner != kind || kind == 3) domain(1423);
        return replace(S(IS_L), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    word code = tp_word(d, TP_CODE);
    switch (code) {
        case TK_JOT: return composition(kind);
        case TK_EACH: case TK_NSREF: return invert_left_operand(kind, code);
        case TK_POWER_OP: return power_rule(kind);
        case TK_COMMUTE: return commute_rule(kind, IS_CHECK, IS_L);
        case TK_SLOPE: return scan_rule(kind);
        case TK_SLOPE_BAR:
            // ⍉∘((f\)⍣¯1)∘⍉
            if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1887);
            build(IS_S1, TK_SLOPE, S(IS_L), 0);
            build_request(IS_S1, S(IS_S1), 1);
            build(IS_S1, TK_JOT, TK_TRANSPOSE, S(IS_S1));
            build(IS_S1, TK_JOT, S(IS_S1), TK_TRANSPOSE);
            return replace(S(IS_S1), 0, S(IS_OMEGA), 0);
        case TK_DOT: return product_rule(kind);
        case TK_AXIS: return axis_rule(kind);
        case 287:
            // A∘⍳ searches: the plain composition
            if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1464);
            set_slot(IS_S1, counted_word(slot(IS_L)));
            build_request(IS_S3, TK_IOTA, 2);
            return replace(S(IS_S3), S(IS_S1), S(IS_OMEGA), 0);
        default: domain(1423);
    }
}

}  // namespace inv
