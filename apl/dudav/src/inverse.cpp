// Function inverse (f⍣¯1): an inverse request is a ⍣ token pocket whose
// request kind (flag bits 8-10) says what to solve. The dispatcher replaces
// f by a function that computes the answer, applies it and, where that answer
// is not exact, applies f to it and requires the argument back. Functions
// without a closed inverse that are built from numeric primitives are solved
// by a Newton iteration.
//
// Everything runs in one operator frame so that an inner call that leaves
// through the machine (a dfn, a text) comes back to the step it was in. The
// functions built along the way are kept in the frame's slots, never in C
// locals across an allocation.
#include "inverse.h"
#include <cstring>
#include <initializer_list>
#include "accessor.h"
#include "arrutil.h"
#include "dfn.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "magicdfn.h"
#include "match.h"
#include "op.h"
#include "quadvfi.h"
#include "root.h"
#include "si.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

namespace {

const char SRC[] = "inverse";

// Frame slots (references) and plain words.
enum {
    IS_REQUEST = 1,  // the request being served
    IS_CAND,         // the candidate (check), the estimate x (Newton)
    IS_OMEGA,        // ⍵ as first given (b for a left inverse)
    IS_ALPHA,        // ⍺ as first given (y for a left inverse)
    IS_G,            // the replacement function
    IS_GL,           // its left argument, or 0
    IS_GR,           // its right argument
    IS_CHECK,        // the function that must give the target back
    IS_TARGET,       // the value it must give (or Newton's y)
    IS_FX,           // Newton: f x
    IS_S1,           // scratch
    IS_S2,
    IS_S3,
    IS_L,            // the derived function's operands (its tines for a train)
    IS_M,
    IS_R,
    IS_REFS = IS_R
};
enum { IP_STEP, IP_KIND, IP_COUNT, IP_WANTED, IP_CHECK_KIND, IP_J, IP_N, IP_PLAIN };

enum : word {
    ST_APPLY = 1,        // apply G to GL and GR
    ST_AFTER_G,          // G gave the answer (or the candidate)
    ST_AFTER_CHECK,      // f gave its value for the candidate
    ST_NEWTON,           // apply F to x
    ST_NEWTON_FX,        // F x is in Rslt
    ST_NEWTON_FH,        // F (x + h) is in Rslt
    ST_SCAN_NEXT,        // the general scan rule: the next application
    ST_SCAN_AFTER,       // its value is in Rslt
};

constexpr double NEWTON_STEP = 1e-7;       // tuned: the finite difference of the slope
constexpr word NEWTON_LIMIT = 1000;        // tuned: updates before giving up
constexpr uint64_t NEWTON_START_BITS = 0x3FF000000000002Dull;  // 1.00000000000001

pocket* frame() { return operator_frame_top(TK_POWER_OP); }

// One number of a simple numeric array (the array does not move).
double num_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) return static_cast<const double*>(pocket_data(p))[i];
    return double(element_int(pocket_data(p), t, i));
}
word& slot(unsigned i) { return of_ref(frame(), i); }
word& plain(unsigned j) { return of_plain(frame(), j); }

void set_slot(unsigned i, word v) {
    word old = slot(i);
    slot(i) = v;
    release_slot(&old);
}

// Operands for the builders: a negative number names a frame slot, any
// other value is a token code (0: none).
using operand = int64_t;
constexpr operand S(unsigned i) { return -operand(i); }
word value_of(operand s) { return s < 0 ? counted_word(slot(unsigned(-s))) : word(s); }

// A closed token pocket of the code with the operands given, into slot dst.
void build(unsigned dst, word code, operand left, operand right) {
    pocket* p = token_pocket_new(code);
    p->flags |= TP_CLOSED_FLAG;
    pword(p, TP_LEFT) = value_of(left);
    pword(p, TP_RIGHT) = value_of(right);
    set_slot(dst, as_word(p));
}

// An inverse request for the function given, of the kind given, into dst.
void build_request(unsigned dst, operand f, unsigned kind) {
    build(dst, TK_POWER_OP, f, 0);
    pocket* p = as_pocket(slot(dst));
    p->flags = (p->flags & ~TP_INVERSE_MASK) | (uint64_t(kind) << TP_INVERSE_SHIFT);
}

// Runs a function that returns at once (a primitive) and puts its value in dst.
void run_now(unsigned dst, operand fn, operand left, operand right) {
    Larg.pocket = value_of(left);
    Rarg.pocket = value_of(right);
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = value_of(fn);
    uint8_t wanted = result_expected;
    result_expected = 1;
    apply_function(0);
    result_expected = wanted;
    if (Larg.pocket) release_register(Larg);
    if (Rarg.pocket) release_register(Rarg);
    release_slot(&PFUNCTION);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
}

void put_value(unsigned dst, pocket* p) { set_slot(dst, as_word(p)); }

// The replacement: G applied to GL (or monadic) and GR, checked by f when
// check_kind is not 0 (1 f c ≡ ⍵; 2 ⍺ f c ≡ ⍵; 3 c f b ≡ y).
void replace(operand g, operand gl, operand gr, int check_kind) {
    // values first: the operands may name the slots being written
    word vg = value_of(g), vl = value_of(gl), vr = value_of(gr);
    set_slot(IS_G, vg);
    set_slot(IS_GL, vl);
    set_slot(IS_GR, vr);
    plain(IP_CHECK_KIND) = word(check_kind);
    plain(IP_STEP) = ST_APPLY;
}

// The answer is already made (in dst): checked like a replacement.
void answer_in(unsigned s, int check_kind) {
    replace(TK_RIGHT_TACK, 0, S(s), check_kind);
}

// Newton for F x ≡ y, started at x0.
void newton(operand fn, operand y, operand x0) {
    word vf = value_of(fn), vy = value_of(y), vx = value_of(x0);
    set_slot(IS_G, vf);
    set_slot(IS_TARGET, vy);
    set_slot(IS_CAND, vx);
    plain(IP_COUNT) = 0;
    plain(IP_STEP) = ST_NEWTON;
}

void newton_start_value(unsigned dst) {
    double x;
    memcpy(&x, &NEWTON_START_BITS, sizeof x);
    put_value(dst, float_scalar(x));
}

int migration_level() { return current_migration_level(); }

// ---- the function under a request ----

// Wrappers (code 0) stand for what they hold.
word unwrapped(word f) {
    while (is_token_pocket(f) && tp_word(f, TP_CODE) == 0 && !(as_pocket(f)->flags & TP_TRAIN_FLAG))
        f = tp_word(f, TP_LEFT);
    return f;
}

bool is_array_value(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// A dfn whose one statement is exactly the tokens given (argument symbols).
bool dfn_is(word f, const char* body);

bool built_from_primitives(word f) {
    f = unwrapped(f);
    if (!is_pocket_word(f)) return f != 0;
    if (is_array_value(f)) return true;
    if (!is_token_pocket(f)) return false;
    pocket* p = as_pocket(f);
    word code = pword(p, TP_CODE);
    if (p->flags & TP_TRAIN_FLAG) {
        for (int i : {TP_LEFT, TP_CODE, TP_RIGHT})
            if (pword(p, i) && !built_from_primitives(pword(p, i))) return false;
        return true;
    }
    if (code >= SMALL_CODE_LIMIT || code == 0) return false;
    if (inverse_request_kind(f)) return false;
    for (int i : {TP_LEFT, TP_RIGHT})
        if (pword(p, i) && !built_from_primitives(pword(p, i))) return false;
    return true;
}

// ---- catenation ----

int64_t axis_number(word axis, unsigned rank_for_default, bool first) {
    if (!axis) return first ? 0 : int64_t(rank_for_default) - 1;
    pocket* a = as_pocket(axis);
    if (pocket_element_count(a) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, 2447);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 2458);
    double v = num_at(a, 0);
    // a laminate axis selects the axis it made
    return int64_t(__builtin_ceil(v - index_origin()));
}

// Drops the known argument's part from the front (right inverse) or the end
// (left inverse) of w, along the axis; code , or ⍪. Answer into IS_S1.
void catenation_inverse(word code, word axis, bool from_end) {
    pocket* w = as_pocket(from_end ? slot(IS_ALPHA) : slot(IS_OMEGA));
    pocket* k = as_pocket(from_end ? slot(IS_OMEGA) : slot(IS_ALPHA));
    unsigned rw = pocket_is_array(w) ? pocket_rank(w) : 0, rk = pocket_is_array(k) ? pocket_rank(k) : 0;
    if (rw == 0 || rw < rk) signal_error(ERR_RANK, 0, 0, SRC, 1294);
    int64_t ax = axis_number(axis, rw > rk ? rw : rk, code == TK_COMMA_BAR);
    if (ax < 0 || ax >= int64_t(rw)) signal_error(ERR_RANK, 43, 0, SRC, 1297);
    uint64_t d = rk < rw ? 1 : pocket_shape(k)[ax];
    uint64_t len = pocket_shape(w)[ax];
    pocket* drop = pocket_alloc(ET_FLOAT64, 1, rw);
    double* dv = static_cast<double*>(pocket_data(drop));
    for (unsigned i = 0; i < rw; i++) dv[i] = 0;
    dv[ax] = from_end ? -double(d) : double(d);
    put_value(IS_S1, drop);
    run_now(IS_S1, TK_DOWN_ARROW, S(IS_S1), S(from_end ? IS_ALPHA : IS_OMEGA));
    if (len == d + 1) {
        // one slice is left: it is the answer without the axis
        pocket* r = as_pocket(slot(IS_S1));
        unsigned rr = pocket_rank(r);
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
    if (r > 15) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    int64_t t[16];
    unsigned ry = pocket_is_array(y) ? pocket_rank(y) : 0;
    for (unsigned i = 0; i < r; i++) {
        int64_t ly = i < ry ? int64_t(pocket_shape(y)[i]) : 1;
        t[i] = code == TK_UP_ARROW ? ly : int64_t(pocket_shape(b)[i]) - ly;
    }
    for (uint64_t m = 0; m < (uint64_t(1) << r); m++) {
        if (weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
        pocket* c = pocket_alloc(ET_FLOAT64, 1, r);
        double* cv = static_cast<double*>(pocket_data(c));
        for (unsigned i = 0; i < r; i++) cv[i] = double((m >> (r - 1 - i)) & 1 ? -t[i] : t[i]);
        put_value(IS_S1, c);
        run_now(IS_S2, code, S(IS_S1), S(IS_OMEGA));
        if (arrays_match(as_pocket(slot(IS_S2)), as_pocket(slot(IS_ALPHA)))) return;
    }
}

// ⌽ (last axis) and ⊖ (first): for each vector of b the first rotation that
// gives y's vector; none gives the length, which the check refuses. Answer
// into IS_S1.
void rotation_trial(word code) {
    pocket* b = as_pocket(slot(IS_OMEGA));
    unsigned r = pocket_is_array(b) ? pocket_rank(b) : 0;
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
    for (uint64_t i = 0; i < cells; i++) cv[i] = double(n);
    put_value(IS_S3, counts);
    for (int64_t k = 0; k < n; k++) {
        if (weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
        put_value(IS_S1, number_scalar_from_i64(k));
        run_now(IS_S2, code, S(IS_S1), S(IS_OMEGA));
        if (r == 1) {
            if (arrays_match(as_pocket(slot(IS_S2)), as_pocket(slot(IS_ALPHA)))) {
                put_value(IS_S1, number_scalar_from_i64(k));
                return;
            }
            continue;
        }
        // the vectors that match: ∧/ (or ∧⌿) of = ; a length error passes
        run_now(IS_S2, TK_EQUAL, S(IS_S2), S(IS_ALPHA));
        build(IS_S1, code == TK_CIRCLE_BAR ? TK_SLASH_BAR : TK_SLASH, TK_AND, 0);
        run_now(IS_S2, S(IS_S1), 0, S(IS_S2));
        pocket* m = as_pocket(slot(IS_S2));
        double* c = static_cast<double*>(pocket_data(as_pocket(slot(IS_S3))));
        for (uint64_t i = 0; i < cells; i++)
            if (c[i] == double(n) && num_at(m, i) != 0) c[i] = double(k);
    }
    set_slot(IS_S1, counted_word(slot(IS_S3)));
}

// ---- the primitive rules ----

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, SRC, line); }

// The numbers a text holds, read as ⎕VFI reads them, into dst; a field that
// is not a number refuses the text (nothing in it is run).
void read_numbers(unsigned dst, unsigned src) {
    Rarg.pocket = counted_word(slot(src));
    Rarg.accessor = 0;
    quad_vfi_monadic();
    release_register(Rarg);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
    pocket* pair = as_pocket(slot(dst));
    pocket* mask = as_pocket(static_cast<word*>(pocket_data(pair))[0]);
    uint64_t n = pocket_element_count(mask);
    for (uint64_t i = 0; i < n; i++)
        if (num_at(mask, i) == 0) domain(1389);
    word values = counted_word(static_cast<word*>(pocket_data(pair))[1]);
    set_slot(dst, values);
    // one number reads back as a scalar, as ⍎ gives it
    if (n == 1) {
        put_value(IS_S2, pocket_alloc(ET_FLOAT64, 1, 0));
        run_now(dst, TK_RHO, S(IS_S2), S(dst));
    }
}

void monadic_primitive(word f) {
    bool ml2 = migration_level() >= 2;
    switch (f) {
        case TK_PLUS: case TK_MINUS: case TK_DIVIDE: case TK_TILDE: case TK_TRANSPOSE:
        case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_DOMINO: case TK_RIGHT_TACK:
            return replace(operand(f), 0, S(IS_OMEGA), 0);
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
        case TK_IOTA: return replace(TK_RHO, 0, S(IS_OMEGA), 1);
        case TK_UP_ARROW: return replace(ml2 ? TK_LEFT_SHOE : TK_DOWN_ARROW, 0, S(IS_OMEGA), 0);
        case TK_DOWN_ARROW: return replace(ml2 ? TK_RIGHT_SHOE : TK_UP_ARROW, 0, S(IS_OMEGA), 1);
        case TK_DOWN_GRADE:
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
        case TK_DIVIDE: case TK_TILDE: return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 2);
        case TK_STAR: return replace(TK_LOG, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_LOG: return replace(TK_STAR, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_BANG:
            build(IS_S1, TK_JOT, S(IS_ALPHA), TK_BANG);
            run_now(IS_S2, TK_PLUS, S(IS_ALPHA), S(IS_ALPHA));
            return newton(S(IS_S1), S(IS_OMEGA), S(IS_S2));
        case TK_CIRCLE: case TK_CIRCLE_STILE: case TK_CIRCLE_BAR:
            run_now(IS_S1, TK_MINUS, 0, S(IS_ALPHA));
            return replace(operand(f), S(IS_S1), S(IS_OMEGA), 0);
        case TK_EQUAL: case TK_NOT_EQUAL:
            // both must be Boolean: ~'s error otherwise
            run_now(IS_S1, TK_TILDE, 0, S(IS_ALPHA));
            run_now(IS_S1, TK_TILDE, 0, S(IS_OMEGA));
            return replace(operand(f), S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_MATCH: case TK_NOT_MATCH: return answer_in(IS_ALPHA, 2);
        case TK_COMMA: case TK_COMMA_BAR:
            catenation_inverse(f, 0, false);
            return answer_in(IS_S1, 2);
        case TK_IOTA:
            run_now(IS_S1, TK_LEFT_SHOE, 0, S(IS_ALPHA));
            build(IS_S2, TK_EACH, TK_RIGHT_SHOE, 0);
            return replace(S(IS_S2), S(IS_OMEGA), S(IS_S1), 2);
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
        case TK_DIVIDE: return replace(TK_TIMES, S(IS_ALPHA), S(IS_OMEGA), 3);
        case TK_STAR:
            run_now(IS_S1, TK_DIVIDE, 0, S(IS_OMEGA));
            return replace(TK_STAR, S(IS_ALPHA), S(IS_S1), 0);
        case TK_LOG:
            run_now(IS_S1, TK_DIVIDE, 0, S(IS_ALPHA));
            return replace(TK_STAR, S(IS_OMEGA), S(IS_S1), 0);
        case TK_BANG:
            build(IS_S1, TK_JOT, TK_BANG, S(IS_OMEGA));
            put_value(IS_S2, float_scalar(2));
            run_now(IS_S2, TK_DIVIDE, S(IS_OMEGA), S(IS_S2));
            return newton(S(IS_S1), S(IS_ALPHA), S(IS_S2));
        case TK_EQUAL: case TK_NOT_EQUAL:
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
            build(IS_S1, TK_DOT, TK_PLUS, TK_TIMES);
            return replace(S(IS_S1), S(IS_OMEGA), S(IS_ALPHA), 0);
        case TK_RIGHT_SHOE: return replace(TK_IOTA, S(IS_OMEGA), S(IS_ALPHA), 3);
        case TK_LEFT_TACK: return replace(TK_LEFT_TACK, S(IS_ALPHA), S(IS_OMEGA), 0);
        case TK_TRANSPOSE: signal_error(ERR_NONCE, 0, 0, SRC, 983);
        case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR: signal_error(ERR_NONCE, 0, 0, SRC, 1206);
        default: domain(871);
    }
}

// ---- dfns with an inverse ----

bool dfn_is(word f, const char32_t* body) {
    if (!is_dfn_pocket(f)) return false;
    temps_node t;
    temps_push(&t, add_ref(as_pocket(f)));
    dfn_display_form(&t.pocket);
    pocket* text = as_pocket(t.pocket);
    bool same = is_pocket_word(t.pocket) && pocket_is_array(text) &&
                (element_type_table[pocket_type(text)].class_bits & ETC_CHAR);
    if (same) {
        uint64_t n = pocket_element_count(text), j = 0;
        for (uint64_t i = 0; i < n && same; i++) {
            uint32_t c = element_char(pocket_data(text), pocket_type(text), i);
            if (c == ' ') continue;
            same = body[j] && c == uint32_t(body[j]);
            j++;
        }
        same = same && !body[j];
    }
    temps_pop(&t);
    release_slot(&t.pocket);
    return same;
}

// ---- derived functions, trains and functions with an axis ----

// The derived function and its parts, read afresh: anything may have moved.
word D() { return slot(IS_CHECK); }
word L() { return unwrapped(slot(IS_L)); }
word R() { return unwrapped(slot(IS_R)); }

void form_without_rule() { signal_error(ERR_NONCE, 0, 0, SRC, 1425); }

// The request's function f is in slot S3 for the rules below.
void composition(unsigned kind) {
    bool left_value = operand_is_value(slot(IS_L), 0);
    bool right_value = operand_is_value(slot(IS_R), 0);
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    if (left_value) {
        // A∘g: A g⍣¯1 ⍵
        if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1464);
        build_request(IS_S3, S(IS_S2), 2);
        return replace(S(IS_S3), S(IS_S1), S(IS_OMEGA), 0);
    }
    if (right_value) {
        // f∘B: x with x f B ≡ ⍵
        if (kind != 1) signal_error(ERR_SYNTAX, 0, 0, SRC, 1451);
        build_request(IS_S3, S(IS_S1), 3);
        return replace(S(IS_S3), S(IS_OMEGA), S(IS_S2), 0);
    }
    if (kind == 3) {
        // x f (g b) ≡ y: y (f⍣ left)∘g b
        build_request(IS_S3, S(IS_S1), 3);
        build(IS_S3, TK_JOT, S(IS_S3), S(IS_S2));
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    if (kind == 2) {
        // ⍺ is consumed: (g⍣¯1)∘((⍺∘f)⍣¯1) ⍵
        build(IS_S1, TK_JOT, S(IS_ALPHA), S(IS_S1));
    }
    build_request(IS_S1, S(IS_S1), 1);
    build_request(IS_S2, S(IS_S2), 1);
    build(IS_S3, TK_JOT, S(IS_S2), S(IS_S1));
    replace(S(IS_S3), 0, S(IS_OMEGA), 0);
}

// The same derived function with its left operand inverted (kind kept).
void invert_left_operand(unsigned kind, word code) {
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    build_request(IS_S1, S(IS_S1), kind);
    build(IS_S3, code, S(IS_S1), S(IS_S2));
    replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
}

void power_rule(unsigned kind) {
    if (kind == 3) form_without_rule();
    set_slot(IS_S1, counted_word(slot(IS_L)));
    set_slot(IS_S2, counted_word(slot(IS_R)));
    if (operand_is_value(slot(IS_R), 0)) {
        run_now(IS_S2, TK_MINUS, 0, S(IS_S2));
        build(IS_S3, TK_POWER_OP, S(IS_S1), S(IS_S2));
        return replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // (f⍣g)⍣¯1 ⍵ is ⍵ when f⍣g gives ⍵ back
    put_value(IS_S2, scalar_int_array(0));
    build(IS_S3, TK_POWER_OP, S(IS_S1), S(IS_S2));
    replace(S(IS_S3), kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), int(kind));
}

// The commuted function is in slot fn, its operand in slot inner.
void commute_rule(unsigned kind, unsigned fn, unsigned inner) {
    word f = unwrapped(slot(inner));
    set_slot(IS_S1, counted_word(slot(inner)));
    if (kind == 2 || kind == 3) {
        // ⍺ f⍨ x is x f ⍺
        build_request(IS_S1, S(IS_S1), kind == 2 ? 3 : 2);
        build(IS_S3, TK_COMMUTE, S(IS_S1), 0);
        return replace(S(IS_S3), S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    if (f == TK_PLUS || f == TK_TIMES) {
        put_value(IS_S2, float_scalar(0.5));
        build(IS_S3, TK_JOT, f == TK_PLUS ? TK_TIMES : TK_STAR, S(IS_S2));
        return replace(S(IS_S3), 0, S(IS_OMEGA), 0);
    }
    if (!built_from_primitives(f)) domain(1522);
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
    if (r == 0) return replace(TK_RIGHT_TACK, 0, S(IS_OMEGA), 0);
    uint64_t n = pocket_shape(y)[r - 1];
    if (n == 0) return replace(operand(f), 0, S(IS_OMEGA), 0);
    bool pair_rule = f == TK_PLUS || f == TK_TIMES || f == TK_EQUAL || f == TK_NOT_EQUAL || f == TK_MINUS ||
                     f == TK_DIVIDE;
    if (!pair_rule) {
        // x₀ = y₀, xᵢ = xᵢ₋₁ f⍣¯1 (… (x₀ f⍣¯1 yᵢ)) along each vector
        set_slot(IS_S1, counted_word(slot(IS_L)));
        return general_scan_start();
    }
    if (f == TK_EQUAL || f == TK_NOT_EQUAL) run_now(IS_S1, TK_TILDE, 0, S(IS_OMEGA));
    // A: y without its first item, B: y without its last, along the last axis
    pocket* v = pocket_alloc(ET_INT8, 1, r);
    int8_t* dv = static_cast<int8_t*>(pocket_data(v));
    for (unsigned i = 0; i < r; i++) dv[i] = 0;
    dv[r - 1] = 1;
    put_value(IS_S1, v);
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
        pocket* sh = as_pocket(slot(IS_OMEGA));
        double* tv = static_cast<double*>(pocket_data(t));
        for (unsigned i = 0; i < r; i++) tv[i] = double(pocket_shape(sh)[i]);
        tv[r - 1] = 1;
        put_value(IS_S3, t);
    }
    run_now(IS_S3, TK_UP_ARROW, S(IS_S3), S(IS_OMEGA));
    run_now(IS_S1, TK_COMMA, S(IS_S3), S(IS_S2));
    answer_in(IS_S1, 0);
}

// Item i (from 0) of the vector in slot src, into dst.
void pick_item(unsigned dst, unsigned src, uint64_t i) {
    put_value(dst, number_scalar_from_i64(int64_t(i) + index_origin()));
    run_now(dst, TK_RIGHT_SHOE, S(dst), S(src));
}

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
        if (kind == 2) return replace(TK_DOMINO, S(IS_OMEGA), S(IS_ALPHA), 0);
        return replace(TK_DOMINO, S(IS_ALPHA), S(IS_OMEGA), 0);
    }
    // ∘.f: from the first item of the known argument and the first cell of the result
    unsigned known = kind == 2 ? IS_ALPHA : IS_OMEGA, result = kind == 2 ? IS_OMEGA : IS_ALPHA;
    pocket* k = as_pocket(slot(known));
    pocket* w = as_pocket(slot(result));
    unsigned rk = pocket_is_array(k) ? pocket_rank(k) : 0, rw = pocket_is_array(w) ? pocket_rank(w) : 0;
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
    run_now(IS_S1, TK_RHO, S(IS_S2), S(IS_S1));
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
        catenation_inverse(f, axis, kind == 3);
        return answer_in(IS_S1, int(kind));
    }
    word code = function_code(f);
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
    int64_t j = int64_t(k) - index_origin();
    if (j < 0 || j >= int64_t(r)) signal_error(ERR_RANK, 0, 0, SRC, 2504);
    int io = index_origin();
    pocket* sv = pocket_alloc(ET_INT32, 1, r);
    int32_t* s = static_cast<int32_t*>(pocket_data(sv));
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
        build(IS_S3, TK_SLOPE, 0, 0);
        tp_word(slot(IS_S3), TP_LEFT) = counted_word(tp_word(L(), TP_LEFT));
    } else {
        set_slot(IS_S3, g);
    }
    if (kind != 1) build(IS_S3, TK_JOT, S(IS_ALPHA), S(IS_S3));
    build_request(IS_S3, S(IS_S3), 1);
    build(IS_S1, TK_JOT, S(IS_S1), TK_TRANSPOSE);
    build(IS_S2, TK_JOT, S(IS_S2), TK_TRANSPOSE);
    build(IS_S3, TK_JOT, S(IS_S3), S(IS_S1));
    build(IS_S3, TK_JOT, S(IS_S2), S(IS_S3));
    replace(S(IS_S3), 0, S(IS_OMEGA), 0);
}

void train_rule(unsigned kind) {
    bool atop = slot(IS_R) == 0;
    bool fork_fn = !atop && !operand_is_value(slot(IS_L), 0);
    if (fork_fn) {
        if (kind == 1) {
            // (f ⍵) g (h ⍵) is (((g∘h)⍨)∘f)⍨ ⍵: the commute rule solves it
            build(IS_S1, TK_JOT, S(IS_M), S(IS_R));
            build(IS_S1, TK_COMMUTE, S(IS_S1), 0);
            build(IS_S2, TK_JOT, S(IS_S1), S(IS_L));
            build(IS_S3, TK_COMMUTE, S(IS_S2), 0);
            return commute_rule(1, IS_S3, IS_S2);
        }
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
    if (as_pocket(d)->flags & TP_TRAIN_FLAG) return train_rule(kind);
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

// ---- choosing the replacement ----

void choose(unsigned kind) {
    word f = unwrapped(tp_word(slot(IS_REQUEST), TP_LEFT));
    if (kind == 3 && is_token_pocket(f) && tp_word(f, TP_CODE) == TK_POWER_OP && !inverse_request_kind(f) &&
        !(as_pocket(f)->flags & TP_TRAIN_FLAG))
        form_without_rule();
    set_slot(IS_CHECK, counted_word(f));
    if (is_token_pocket(f)) return derived_rule(kind);
    if (is_dfn_pocket(f)) {
        if (dfn_is(D(), U"{⍵}")) return replace(TK_RIGHT_TACK, kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
        bool pair = dfn_is(D(), U"{⍺⍵}");
        bool ml2 = migration_level() >= 2;
        if (kind == 2 && pair) {
            run_now(IS_S1, TK_CIRCLE_STILE, 0, S(IS_OMEGA));
            run_now(IS_S1, ml2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(IS_S1));
            return answer_in(IS_S1, 2);
        }
        if (kind == 3 && pair) {
            run_now(IS_S1, ml2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(IS_ALPHA));
            return answer_in(IS_S1, 3);
        }
        if (kind == 3 && dfn_is(D(), U"{⍺}")) return replace(S(IS_CHECK), S(IS_ALPHA), S(IS_OMEGA), 0);
        domain(kind == 1 ? 360 : kind == 2 ? 522 : 871);
    }
    f = D();
    if (is_pocket_word(f)) domain(kind == 1 ? 360 : kind == 2 ? 522 : 871);
    if (kind == 1) return monadic_primitive(f);
    if (kind == 2) return right_primitive(f);
    left_primitive(f);
}

// ---- the steps ----

void call(unsigned fn, word left, word right) {
    Larg.pocket = left;
    Rarg.pocket = right;
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = counted_word(slot(fn));
    result_expected = 1;
}

void take_result(unsigned dst) {
    if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_VALUE, 22, 0, "op", 3434);
    if (Larg.pocket) release_register(Larg);
    if (Rarg.pocket) release_register(Rarg);
    release_slot(&PFUNCTION);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
}

// The answer in slot src is the result; the frame goes.
void finish(unsigned src) {
    word r = slot(src);
    slot(src) = 0;
    release_register(Rslt);
    Rslt.pocket = r;
    result_expected = uint8_t(plain(IP_WANTED));
    operator_frame_pop();
}

void run(int returned) {
    for (;;) {
        word step = plain(IP_STEP);
        if (returned) {
            returned = 0;
            switch (step) {
                case ST_AFTER_G: {
                    take_result(IS_CAND);
                    int check = int(plain(IP_CHECK_KIND));
                    if (!check) return finish(IS_CAND);
                    unsigned kind = unsigned(check);
                    plain(IP_STEP) = ST_AFTER_CHECK;
                    if (kind == 1) call(IS_CHECK, 0, counted_word(slot(IS_CAND)));
                    else if (kind == 2) call(IS_CHECK, counted_word(slot(IS_ALPHA)), counted_word(slot(IS_CAND)));
                    else call(IS_CHECK, counted_word(slot(IS_CAND)), counted_word(slot(IS_OMEGA)));
                    returned = 1;
                    apply_function(0);
                    continue;
                }
                case ST_AFTER_CHECK: {
                    take_result(IS_FX);
                    unsigned target = plain(IP_CHECK_KIND) == 3 ? IS_ALPHA : IS_OMEGA;
                    if (!arrays_match(as_pocket(slot(IS_FX)), as_pocket(slot(target)))) domain(1389);
                    return finish(IS_CAND);
                }
                case ST_NEWTON_FX: {
                    take_result(IS_FX);
                    if (arrays_match(as_pocket(slot(IS_FX)), as_pocket(slot(IS_TARGET)))) return finish(IS_CAND);
                    put_value(IS_S1, float_scalar(NEWTON_STEP));
                    run_now(IS_S1, TK_PLUS, S(IS_CAND), S(IS_S1));
                    plain(IP_STEP) = ST_NEWTON_FH;
                    call(IS_G, 0, counted_word(slot(IS_S1)));
                    returned = 1;
                    apply_function(0);
                    continue;
                }
                case ST_NEWTON_FH: {
                    // x - (f x - y) × h ÷ (f (x+h) - f x)
                    take_result(IS_S1);
                    run_now(IS_S1, TK_MINUS, S(IS_S1), S(IS_FX));
                    put_value(IS_S2, float_scalar(NEWTON_STEP));
                    run_now(IS_S1, TK_DIVIDE, S(IS_S2), S(IS_S1));
                    run_now(IS_S2, TK_MINUS, S(IS_FX), S(IS_TARGET));
                    run_now(IS_S1, TK_TIMES, S(IS_S2), S(IS_S1));
                    run_now(IS_CAND, TK_MINUS, S(IS_CAND), S(IS_S1));
                    plain(IP_COUNT) = plain(IP_COUNT) + 1;
                    plain(IP_STEP) = ST_NEWTON;
                    continue;
                }
                case ST_SCAN_AFTER: {
                    take_result(IS_CAND);
                    plain(IP_J) = plain(IP_J) + 1;
                    plain(IP_STEP) = ST_SCAN_NEXT;
                    continue;
                }
                default: system_error(11);
            }
        }
        switch (step) {
            case ST_APPLY:
                plain(IP_STEP) = ST_AFTER_G;
                call(IS_G, counted_word(slot(IS_GL)), counted_word(slot(IS_GR)));
                returned = 1;
                apply_function(0);
                continue;
            case ST_NEWTON:
                if (plain(IP_COUNT) >= NEWTON_LIMIT) domain(2676);
                if (weak_interrupt_waiting()) take_weak_interrupt(SRC, 2676);
                plain(IP_STEP) = ST_NEWTON_FX;
                call(IS_G, 0, counted_word(slot(IS_CAND)));
                returned = 1;
                apply_function(0);
                continue;
            case ST_SCAN_NEXT: {
                word i = plain(IP_COUNT);
                if (i >= plain(IP_N)) return finish(IS_S2);
                if (plain(IP_J) == i) {
                    // xᵢ found: onto the list, and on to yᵢ₊₁
                    run_now(IS_S1, TK_LEFT_SHOE, 0, S(IS_CAND));
                    run_now(IS_S2, TK_COMMA, S(IS_S2), S(IS_S1));
                    plain(IP_COUNT) = ++i;
                    plain(IP_J) = 0;
                    if (i >= plain(IP_N)) return finish(IS_S2);
                    pick_item(IS_CAND, IS_OMEGA, i);
                }
                if (weak_interrupt_waiting()) take_weak_interrupt(SRC, 1887);
                pick_item(IS_S1, IS_S2, plain(IP_J));
                plain(IP_STEP) = ST_SCAN_AFTER;
                call(IS_G, counted_word(slot(IS_S1)), counted_word(slot(IS_CAND)));
                returned = 1;
                apply_function(0);
                continue;
            }
            default: system_error(11);
        }
    }
}

}  // namespace

unsigned inverse_request_kind(word f) {
    if (!is_token_pocket(f) || tp_word(f, TP_CODE) != TK_POWER_OP) return 0;
    return unsigned((as_pocket(f)->flags & TP_INVERSE_MASK) >> TP_INVERSE_SHIFT);
}

bool inverse_frame_on_top() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_MISC && frame_kind(f) == TK_POWER_OP && pword(f, 4) >= IS_REFS &&
           inverse_request_kind(of_ref(f, IS_REQUEST));
}

word inverse_request_new(word f, unsigned kind) {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = f;
    pocket* p = token_pocket_new(TK_POWER_OP);
    temps_pop(&hold);
    p->flags |= TP_CLOSED_FLAG | (uint64_t(kind) << TP_INVERSE_SHIFT);
    pword(p, TP_LEFT) = hold.pocket;
    return as_word(p);
}

void inverse_dispatch(int resuming, unsigned kind) {
    if (resuming) return run(1);
    if (kind < 1 || kind > 3) kind = 1;
    // a request applied with the other valence serves that valence
    bool dyadic = is_pocket_word(Larg.pocket);
    if (kind == 1 && dyadic) kind = 2;
    if (kind != 1 && !dyadic) kind = 1;
    pocket* f = operator_frame_push(TK_POWER_OP, IS_REFS, IP_PLAIN);
    of_ref(f, IS_REQUEST) = PFUNCTION;  // the references move in
    PFUNCTION = 0;
    of_ref(f, IS_OMEGA) = Rarg.pocket;
    of_ref(f, IS_ALPHA) = Larg.pocket;
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    of_plain(f, IP_KIND) = kind;
    of_plain(f, IP_WANTED) = result_expected;
    choose(kind);
    run(0);
}
