// Idioms that ask about an array's structure (⍴⍴ ≢⍴ 0=⍴ 0∊⍴ 1=≡ ...) and the
// two arithmetic phrases *○ and ⌊0.5+: answered from the header where the
// argument is an ordinary array, else by the phrase's own primitives.
#include <cstring>
#include "idiom.h"
#include "arith.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "tokens.h"

namespace {

void result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}
void bool_scalar(bool b) { result(add_ref(b ? shared_one() : shared_zero())); }
void one_item(unsigned type, int v) {
    pocket* p = pocket_alloc(type, 1, 1);
    if (type == ET_BOOLEAN) *static_cast<uint8_t*>(pocket_data(p)) = v ? 0x80 : 0;
    else *static_cast<int8_t*>(pocket_data(p)) = int8_t(v);
    result(p);
}
bool monadic_array() { return !is_pocket_word(Larg.pocket) && idiom_is_array(Rarg.pocket); }
pocket* rarg() { return as_pocket(Rarg.pocket); }

// The comparison that ends the phrases c=…Y, c≠…Y and c∊…Y: with a left
// argument the constant is stranded to it, as the walk would have done.
void compare_with(pocket* c, unsigned fn) {
    if (is_pocket_word(Larg.pocket)) {
        idiom_strand_constant(c);
        idiom_apply(fn);
    } else {
        idiom_apply_constant(c, fn);
    }
    idiom_result_from_rarg();
}

// An item that counts as a simple scalar when items are inspected.
bool scalar_like(word v) {
    if (!is_pocket_word(v)) return true;
    pocket* p = as_pocket(v);
    unsigned k = pocket_kind_of(p);
    if (k == KIND_SIMPLE_ARRAY) return pocket_rank(p) == 0;
    if (k == KIND_PLACEHOLDER) return ((p->flags >> 4) & 0xFF) == 16 || true;
    uint64_t tag = p->flags & 0xFFFF;
    if (tag == 0x50F5) return true;
    if (tag == 0x58D5) return !(pword(p, 13) & 1);
    return false;
}

bool items_simple_scalars(pocket* a) {
    if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY) return true;
    uint64_t n = pocket_element_count(a);
    const word* d = static_cast<const word*>(pocket_data(a));
    for (uint64_t i = 0; i < (n ? n : 1); i++)
        if (!scalar_like(d[i])) return false;
    return true;
}

}  // namespace

// ⍴⍴Y; X⍴⍴Y is X⍴(⍴Y)
int idiom_rank(int query) {
    if (query) return idiom_default_accept();
    if (is_pocket_word(Larg.pocket)) {
        idiom_apply_monadic(TK_RHO);
        idiom_apply(TK_RHO);
        idiom_result_from_rarg();
        return 0;
    }
    unsigned r = idiom_is_array(Rarg.pocket) ? pocket_rank(rarg()) : 0;
    if (r <= 1) one_item(ET_BOOLEAN, int(r));
    else one_item(ET_INT8, int(r));
    return 0;
}

// ≢⍴Y; X≢⍴Y
int idiom_tally_shape(int query) {
    if (query) return idiom_default_accept();
    if (is_pocket_word(Larg.pocket)) {
        idiom_apply_monadic(TK_RHO);
        idiom_apply(TK_NOT_MATCH);
        idiom_result_from_rarg();
        return 0;
    }
    result(scalar_int_array(idiom_is_array(Rarg.pocket) ? int32_t(pocket_rank(rarg())) : 0));
    return 0;
}

int idiom_zero_shape(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array() && pocket_rank(rarg()) == 1) {
        one_item(ET_BOOLEAN, rarg()->w[0] == 0);
        return 0;
    }
    idiom_apply_monadic(TK_RHO);
    compare_with(shared_zero(), TK_EQUAL);
    return 0;
}

int idiom_zero_rank(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        one_item(ET_BOOLEAN, pocket_rank(rarg()) == 0);
        return 0;
    }
    idiom_apply_monadic(TK_RHO);
    idiom_apply_monadic(TK_RHO);
    compare_with(shared_zero(), TK_EQUAL);
    return 0;
}

int idiom_zero_depth(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        bool_scalar(pocket_kind_of(rarg()) == KIND_SIMPLE_ARRAY && pocket_rank(rarg()) == 0);
        return 0;
    }
    idiom_apply_monadic(TK_MATCH);
    compare_with(shared_zero(), TK_EQUAL);
    return 0;
}

int idiom_depth1(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        bool_scalar(pocket_rank(rarg()) != 0 && items_simple_scalars(rarg()));
        return 0;
    }
    idiom_apply_monadic(TK_MATCH);
    compare_with(shared_one(), TK_EQUAL);
    return 0;
}

int idiom_depth01(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        bool_scalar(items_simple_scalars(rarg()));
        return 0;
    }
    enclose_space_ref(&Rarg.pocket);
    idiom_apply_monadic(TK_COMMA);
    idiom_apply_monadic(TK_MATCH);
    compare_with(shared_one(), TK_EQUAL);
    return 0;
}

int idiom_null(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        bool_scalar(pocket_element_count(rarg()) == 0);
        return 0;
    }
    idiom_apply_monadic(TK_RHO);
    compare_with(shared_zero(), TK_EPSILON);
    return 0;
}

// ~0∊⍴Y; X~0∊⍴Y is X~(0∊⍴Y)
int idiom_non_null(int query) {
    if (query) return idiom_default_accept();
    if (monadic_array()) {
        bool_scalar(pocket_element_count(rarg()) != 0);
        return 0;
    }
    idiom_apply_monadic(TK_RHO);
    idiom_apply_constant(shared_zero(), TK_EPSILON);
    idiom_apply(TK_TILDE);
    idiom_result_from_rarg();
    return 0;
}

namespace {
int first_axis_test(int query, bool empty, unsigned fn) {
    if (query) return idiom_default_accept();
    if (monadic_array() && idiom_ml() < 2) {
        pocket* a = rarg();
        bool e = pocket_rank(a) == 0 || a->w[0] == 0;
        bool_scalar(e == empty);
        return 0;
    }
    idiom_apply_monadic(TK_RHO);
    idiom_apply_monadic(TK_RIGHT_SHOE);
    compare_with(shared_zero(), fn);
    return 0;
}
}  // namespace

int idiom_first_empty(int query) { return first_axis_test(query, true, TK_EQUAL); }
int idiom_first_non_empty(int query) { return first_axis_test(query, false, TK_NOT_EQUAL); }

// *○Y and X*○Y: X*(○Y), by the two primitives (the power's rules for
// negative bases follow the workspace's settings)
int idiom_euler(int query) {
    if (query) return idiom_default_accept();
    idiom_apply_monadic(TK_CIRCLE);
    idiom_apply(TK_STAR);
    idiom_result_from_rarg();
    return 0;
}

namespace {

// ⌊0.5+Y of a float64 array in one pass: the tolerant floor of each x+0.5
// (as the scalar function computes it) written as int32 while every result
// fits, else nothing is done and the scalar function runs. The tests are
// selects rather than branches, so the loop vectorises.
bool round_float_vector() {
    word w = Rarg.pocket;
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY) return false;
    pocket* a = as_pocket(w);
    uint64_t n = pocket_element_count(a);
    if (pocket_type(a) != ET_FLOAT64 || n < 16 || float_representation_now() != 645) return false;
    double t = comparison_tolerance();
    pocket* z = pocket_alloc_shaped(ET_INT32, pocket_rank(a), a->w);
    a = as_pocket(Rarg.pocket);
    if (pocket_type(a) != ET_FLOAT64) {
        // narrowed while the result was allocated
        word zw = as_word(z);
        release_slot(&zw);
        return false;
    }
    const double* x = static_cast<const double*>(pocket_data(a));
    int32_t* r = static_cast<int32_t*>(pocket_data(z));
    bool fits = true;
    for (uint64_t i = 0; i < n; i++) {
        double v = x[i] + 0.5;
        double d = __builtin_rint(v);
        bool lower = v < d && (d > 0 ? d - v > t * d : d < 0 ? v * t > v - d : t < -v);
        d -= lower ? 1.0 : 0.0;
        fits &= d >= -2147483648.0 && d <= 2147483647.0;
        r[i] = fits ? int32_t(d) : 0;
    }
    if (!fits) {
        word zw = as_word(z);
        release_slot(&zw);
        return false;
    }
    result(z);
    return true;
}

}  // namespace

// ⌊0.5+Y: rounding in one pass; X⌊0.5+Y is X⌊(0.5+Y)
int idiom_round(int query) {
    if (query) return idiom_default_accept();
    if (is_pocket_word(Larg.pocket)) {
        pocket* half = float_scalar(0.5);
        temps_node hold;
        temps_push(&hold, half);
        idiom_apply_constant(half, TK_PLUS);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        idiom_apply(TK_DOWNSTILE);
        idiom_result_from_rarg();
        return 0;
    }
    if (round_float_vector()) return 0;
    word saved = PFUNCTION;
    PFUNCTION = SC_ROUND;
    scalar_monadic_handler();
    PFUNCTION = saved;
    return 0;
}
