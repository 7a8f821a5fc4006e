// The first stop of the scalar functions: two simple scalars without an axis
// (one for ⌊ ⌈) go to the cell of their element types; anything else reaches
// the general drivers with the registers untouched. Also the small routines
// the cells share.
#include <cmath>
#include "arith.h"
#include "complex.h"
#include "error.h"
#include "evaluator.h"
#include "single.h"
#include "tokens.h"
#include "util.h"

// ---- shared routines ----
int32_t int_residue(int32_t a, int32_t b) {
    if (a == 0) return b;
    if (a == -1) return 0;  // INT32_MIN % -1 would trap
    int32_t c = b % a;
    return c != 0 && (c < 0) != (a < 0) ? c + a : c;
}

// Smith's method; a zero divisor gives 0 under ⎕DIV 1, else 1 for 0÷0 and
// DOMAIN ERROR for any other dividend.
acc_complex complex_divide_div(acc_complex a, acc_complex b) {
    return division_method() == 1 ? complex_divide_flagged(a, b, 1) : complex_divide(a, b);
}

double float_check_infinite(double v) {
    if (std::isinf(v)) signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 30);
    return v;
}
acc_complex complex_check_infinite(acc_complex v) {
    if (std::isinf(v.re) || std::isinf(v.im)) signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 34);
    return v;
}
decQuad dec_check_infinite(const decQuad& v) {
    if (!dq_is_finite(v) && !dq_is_nan(v)) signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 38);
    return v;
}

// ---- handlers ----
static inline bool simple_scalar(word w) { return w >= SMALL_VALUE_LIMIT && (as_pocket(w)->flags & 0xFF) == 0x0F; }

// The cell index of two simple scalars with cells and no axis, else -1.
static inline int pair_index(word l, word r) {
    if (axis_register || !simple_scalar(l) || !simple_scalar(r)) return -1;
    unsigned lt = pocket_type(as_pocket(l)), rt = pocket_type(as_pocket(r));
    if (!ss_has_cell(lt) || !ss_has_cell(rt)) return -1;
    return int(lt * SS_COLUMNS + rt);
}

static inline void arithmetic(const scalarscalar_matrix& m) {
    int i = pair_index(Larg.pocket, Rarg.pocket);
    if (i < 0) return dyadic_scalar_apply();
    m.cell[i]();
}

void fast_plus() { arithmetic(scalarscalar_plus); }
void fast_minus() { arithmetic(scalarscalar_minus); }
void fast_times() { arithmetic(scalarscalar_times); }
void fast_divide() { arithmetic(scalarscalar_divide); }
void fast_residue() { arithmetic(scalarscalar_residue); }

static inline void boolean_result(int answer) {
    if (answer == SS_HANDED_OVER) return;
    Rslt.pocket = as_word(add_ref(answer ? shared_one() : shared_zero()));
    Rslt.accessor = 0;
}

// x ≤ y with x from `first`; `negate` turns ≤ into > (and ≥ into <).
static inline void ordering(reg_slot& first, reg_slot& second, bool negate) {
    int i = pair_index(first.pocket, second.pocket);
    if (i < 0) return dyadic_scalar_apply();
    int a = scalarscalar_less_equal.cell[i](as_pocket(first.pocket), as_pocket(second.pocket));
    boolean_result(a == SS_HANDED_OVER ? a : a ^ int(negate));
}

void fast_less_equal() { ordering(Larg, Rarg, false); }
void fast_greater() { ordering(Larg, Rarg, true); }
void fast_greater_equal() { ordering(Rarg, Larg, false); }
void fast_less() { ordering(Rarg, Larg, true); }

static inline void equality(bool negate) {
    int i = pair_index(Larg.pocket, Rarg.pocket);
    if (i < 0) return dyadic_scalar_apply();
    int a = scalarscalar_equal.cell[i]();
    boolean_result(a == SS_HANDED_OVER ? a : a ^ int(negate));
}

void fast_equal() { equality(false); }
void fast_not_equal() { equality(true); }

// ∧ and ∨ of the two shared scalars 0 and 1 (by identity): the deciding
// pocket moves to Rslt with the reference of the register it leaves.
static inline bool shared_boolean(word w) { return w == g_root[RW_ZERO] || w == g_root[RW_ONE]; }

static inline void move_to_result(reg_slot& from) {
    Rslt.pocket = from.pocket;
    Rslt.accessor = 0;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

static inline bool shared_pair() {
    return !axis_register && g_root[RW_ZERO] && g_root[RW_ONE] && shared_boolean(Larg.pocket) &&
           shared_boolean(Rarg.pocket);
}

void fast_and() {
    if (!shared_pair()) return dyadic_scalar_apply();
    move_to_result(Rarg.pocket == g_root[RW_ZERO] ? Rarg : Larg);
}

void fast_or() {
    if (!shared_pair()) return dyadic_scalar_apply();
    move_to_result(Rarg.pocket == g_root[RW_ZERO] ? Larg : Rarg);
}

static inline void monadic(const scalarscalar_monadic_table& t) {
    word r = Rarg.pocket;
    if (!simple_scalar(r) || pocket_type(as_pocket(r)) >= SS_ROWS) return monadic_scalar_apply();
    t.cell[pocket_type(as_pocket(r))]();
}

void fast_floor() { monadic(scalarscalar_floor); }
void fast_ceiling() { monadic(scalarscalar_ceiling); }

// ---- the entries of the handler tables ----
// + and − of two 8- or 16-bit integer scalars, the commonest pair by far
// (counters, indices): the cell's own work without the table's indirect
// call. The sum stays in the 32-bit range, so no overflow check is needed.
static inline bool small_int_value(word w, int32_t& v, unsigned& t) {
    if (w < SMALL_VALUE_LIMIT) return false;
    const pocket* p = as_pocket(w);
    uint64_t f = p->flags & 0xFFF;
    if (f == (KIND_SIMPLE_ARRAY | ET_INT8 << 8)) {
        v = ss_int<ET_INT8>(p);
    } else if (f == (KIND_SIMPLE_ARRAY | ET_INT16 << 8)) {
        v = ss_int<ET_INT16>(p);
    } else {
        return false;
    }
    t = unsigned(f >> 8);
    return true;
}

static inline bool small_int_add_subtract(bool minus) {
    int32_t a, b;
    unsigned lt, rt;
    if (axis_register || !small_int_value(Larg.pocket, a, lt) || !small_int_value(Rarg.pocket, b, rt)) return false;
    scalar_result_from_int(minus ? a - b : a + b, lt, rt);
    return true;
}

void scalarscalar_entry() {
    switch (unsigned(PFUNCTION)) {
    case TK_PLUS:
        if (small_int_add_subtract(false)) return;
        return fast_plus();
    case TK_MINUS:
        if (small_int_add_subtract(true)) return;
        return fast_minus();
    case TK_TIMES: return fast_times();
    case TK_DIVIDE: return fast_divide();
    case TK_STILE: return fast_residue();
    case TK_LESS: return fast_less();
    case TK_LESS_EQ: return fast_less_equal();
    case TK_EQUAL: return fast_equal();
    case TK_GREAT_EQ: return fast_greater_equal();
    case TK_GREATER: return fast_greater();
    case TK_NOT_EQUAL: return fast_not_equal();
    case TK_AND: return fast_and();
    case TK_OR: return fast_or();
    default: return dyadic_scalar_apply();
    }
}

void scalarscalar_monadic_entry() {
    switch (unsigned(PFUNCTION)) {
    case TK_DOWNSTILE: return fast_floor();
    case TK_UPSTILE: return fast_ceiling();
    default: return monadic_scalar_apply();
    }
}
