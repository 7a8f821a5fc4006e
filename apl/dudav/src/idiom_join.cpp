// The join reductions ,/ and ⍪/ (all items catenated in one pass instead of
// pairwise) and ↓⍉↑ / ↓⍉⊃ (the vector of the i-th items, without the matrix).
#include <cstring>
#include "idiom.h"
#include "elemread.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "structural.h"
#include "tokens.h"

namespace {

void general_reduce(unsigned glyph) {
    idiom_apply(idiom_derived(TK_SLASH, glyph));
    idiom_result_from_rarg();
}

bool numeric(unsigned t) { return t >= ET_BOOLEAN && t <= ET_FLOAT64; }

// The element type the joined items take: one type for them all, or the
// widest of numeric ones (a Boolean, integer or float64 item widens as its
// catenation would widen it). -1: the reduction itself must join them.
int joined_type(int type, unsigned t) {
    if (t == ET_RATS || t == ET_INT64 || t == ET_REFERENCE || t == ET_QUAD_OR) return -1;
    if (type < 0 || unsigned(type) == t) return int(t);
    if (numeric(unsigned(type)) && numeric(t)) return int(t > unsigned(type) ? t : unsigned(type));
    return -1;
}

unsigned item_type(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY ? ET_NESTED : pocket_type(p); }

// len elements of p to z from position at, widened to z's type.
void copy_widened(pocket* z, uint64_t at, pocket* p, uint64_t len) {
    unsigned t = pocket_type(p), zt = pocket_type(z);
    if (t == zt) {
        copy_elements(z, at, p, 0, len);
        return;
    }
    const void* s = pocket_data(p);
    void* d = pocket_data(z);
    for (uint64_t i = 0; i < len; i++) {
        double v = element_double(s, t, i, 0);
        switch (zt) {
        case ET_INT8: static_cast<int8_t*>(d)[at + i] = int8_t(v); break;
        case ET_INT16: static_cast<int16_t*>(d)[at + i] = int16_t(v); break;
        case ET_INT32: static_cast<int32_t*>(d)[at + i] = int32_t(v); break;
        default: static_cast<double*>(d)[at + i] = v; break;
        }
    }
}

// The items of the nested vector in Rarg, n of them, each of len(p)
// elements, copied one after another into z (of the surveyed type) and
// left in Rslt enclosed. False when an item's type changed under the
// allocation (only simple items narrow): nothing is left then.
template <class Length> bool fill_and_enclose(pocket* z, Length len_of) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    const word* d = static_cast<const word*>(pocket_data(a));
    uint64_t at = 0;
    unsigned zt = item_type(z);
    for (uint64_t i = 0; i < n; i++) {
        pocket* p = as_pocket(d[i]);
        uint64_t len = len_of(p);
        if (len == 0) continue;
        if (joined_type(int(zt), item_type(p)) != int(zt)) {
            word zw = as_word(z);
            release_slot(&zw);
            return false;
        }
        copy_widened(z, at, p, len);
        at += len;
    }
    temps_node hold;
    temps_push(&hold, z);
    pocket* box = pocket_alloc(ET_NESTED, 0, 1);
    temps_pop(&hold);
    static_cast<word*>(pocket_data(box))[0] = hold.pocket;
    release_register(Rslt);
    Rslt.pocket = as_word(box);
    if (zt == ET_NESTED) nested_content_kind(&static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0]);
    nested_content_kind(&Rslt.pocket);
    return true;
}

// ,/ of a nested vector whose items are scalars or vectors of one element
// type (or all nested, or all numeric): one result, each item copied once.
// Anything else goes to the reduction itself.
bool join_vectors() {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    const word* d = static_cast<const word*>(pocket_data(a));
    int type = -1;
    uint64_t total = 0;
    for (uint64_t i = n; i-- > 0;) {
        word v = d[i];
        if (!idiom_is_array(v)) return false;
        pocket* p = as_pocket(v);
        unsigned r = pocket_rank(p);
        if (r > 1) return false;
        // narrowed first: the heap may narrow it later, under the copy
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) squeeze_array(p);
        uint64_t len = r ? p->w[0] : 1;
        if (len == 0) continue;
        type = joined_type(type, item_type(p));
        if (type < 0) return false;
        if (total + len < total) signal_error(ERR_LIMIT, 0, 0, "ideval", 912);
        total += len;
    }
    if (type < 0 || total == 0) return false;
    pocket* z = pocket_alloc(unsigned(type), 1, total);
    if (unsigned(type) == ET_BOOLEAN) memset(pocket_data(z), 0, (total + 7) / 8);
    return fill_and_enclose(z, [](pocket* p) { return pocket_rank(p) ? p->w[0] : uint64_t(1); });
}

// ⍪/ of a nested vector of matrices of one column count and one element
// type (or all nested, or all numeric): their rows stacked in one result.
// ⍪ of vectors and scalars is their join; a mixture of ranks goes to the
// reduction, whose pairwise order decides what a vector becomes there.
bool join_rows() {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    const word* d = static_cast<const word*>(pocket_data(a));
    unsigned most = 0, least = 2;
    for (uint64_t i = 0; i < n; i++) {
        if (!idiom_is_array(d[i])) return false;
        unsigned r = pocket_rank(as_pocket(d[i]));
        most = r > most ? r : most;
        least = r < least ? r : least;
    }
    if (most <= 1) return join_vectors();
    if (most != 2 || least != 2) return false;
    int type = -1;
    uint64_t cols = as_pocket(d[0])->w[1], rows = 0;
    if (cols == 0) return false;
    for (uint64_t i = 0; i < n; i++) {
        pocket* p = as_pocket(d[i]);
        if (p->w[1] != cols) return false;  // the reduction reports it
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) squeeze_array(p);
        if (p->w[0] == 0) continue;
        type = joined_type(type, item_type(p));
        if (type < 0) return false;
        if (rows + p->w[0] < rows) signal_error(ERR_LIMIT, 0, 0, "ideval", 912);
        rows += p->w[0];
    }
    if (type < 0) return false;
    uint64_t shape[2] = {rows, cols};
    pocket* z = pocket_alloc_shaped(unsigned(type), 2, shape);
    if (unsigned(type) == ET_BOOLEAN) memset(pocket_data(z), 0, (pocket_element_count(z) + 7) / 8);
    return fill_and_enclose(z, [cols](pocket* p) { return p->w[0] * cols; });
}

int join(int query, unsigned glyph) {
    if (query) return !idiom_is_right_operand();
    if (is_pocket_word(Larg.pocket) || axis_register || !idiom_is_array(Rarg.pocket)) {
        general_reduce(glyph);
        return 0;
    }
    pocket* a = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(a);
    if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && r >= 1 && a->w[r - 1] > 1 && pocket_element_count(a)) {
        // each row's join is the row itself
        split_array();
        return 0;
    }
    if (glyph == TK_COMMA && pocket_kind_of(a) == KIND_NESTED_ARRAY && r == 1 && a->w[0] >= 2 && join_vectors())
        return 0;
    if (glyph == TK_COMMA_BAR && pocket_kind_of(a) == KIND_NESTED_ARRAY && r == 1 && a->w[0] >= 2 && join_rows())
        return 0;
    general_reduce(glyph);
    return 0;
}

// ↓⍉↑Y of equal-length nested vectors: item i holds the i-th items.
bool transpose_vectors() {
    if (is_pocket_word(Larg.pocket) || !idiom_is_array(Rarg.pocket)) return false;
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_kind_of(a) != KIND_NESTED_ARRAY || pocket_rank(a) != 1 || a->w[0] == 0) return false;
    uint64_t m = a->w[0], n = 0;
    const word* d = static_cast<const word*>(pocket_data(a));
    for (uint64_t i = 0; i < m; i++) {
        if (!idiom_is_array(d[i])) return false;
        pocket* p = as_pocket(d[i]);
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 1 || p->w[0] == 0) return false;
        if (i == 0) n = p->w[0];
        else if (p->w[0] != n) return false;
    }
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
    memset(pocket_data(as_pocket(hold.pocket)), 0, n * 8);
    for (uint64_t j = 0; j < n; j++) {
        pocket* item = pocket_alloc(ET_NESTED, 1, m);
        const word* s = static_cast<const word*>(pocket_data(as_pocket(Rarg.pocket)));
        word* o = static_cast<word*>(pocket_data(item));
        for (uint64_t i = 0; i < m; i++) {
            word v = static_cast<const word*>(pocket_data(as_pocket(s[i])))[j];
            if (is_pocket_word(v)) add_ref(as_pocket(v));
            o[i] = v;
        }
        word* slot = &static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[j];
        *slot = as_word(item);
        nested_content_kind(slot);
    }
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
    return true;
}

int split_transpose(int query, bool middle_is_mix, unsigned glyph) {
    if (query) return idiom_default_accept();
    if (middle_is_mix && transpose_vectors()) return 0;
    idiom_apply_monadic(glyph);
    idiom_apply_monadic(TK_TRANSPOSE);
    idiom_apply(TK_DOWN_ARROW);
    idiom_result_from_rarg();
    return 0;
}

}  // namespace

int idiom_join(int q) { return join(q, TK_COMMA); }
int idiom_join_table(int q) { return join(q, TK_COMMA_BAR); }
int idiom_split_trans_mix(int q) { return split_transpose(q, idiom_ml() < 2, TK_UP_ARROW); }
int idiom_split_trans_first(int q) { return split_transpose(q, idiom_ml() >= 2, TK_RIGHT_SHOE); }
