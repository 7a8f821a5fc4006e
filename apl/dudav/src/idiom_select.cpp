// Idioms that pick elements out of an array in place: ⊃⌽ and kin (upper and
// lower right), X⊃¨⊂Y, ⊃∘⍴¨, and the first or last element along an axis
// (⊣/ ⊢/ ⊣⌿ ⊢⌿), without the reversed, enclosed or reduced intermediates.
#include <cstring>
#include "idiom.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "op.h"
#include "structural.h"
#include "tokens.h"
#include "util.h"

namespace {

// Takes over the caller's reference to p, so a shared array must be passed through add_ref first.
// The previous content of Rslt is released here.
void result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

pocket* rarg() { return as_pocket(Rarg.pocket); }

// Bytes per element for the types that can be copied bytewise. Zero means no such width:
// bit-packed Booleans, nested items, rationals and the like, which callers must handle another
// way.
unsigned element_bytes(unsigned type) {
    switch (type) {
    case ET_CHAR8: case ET_WCHAR8: case ET_INT8: return 1;
    case ET_INT16: case ET_WCHAR16: return 2;
    case ET_INT32: case ET_WCHAR32: return 4;
    case ET_FLOAT64: case ET_INT64: return 8;
    case ET_CMPX: case ET_DECF_DPD: return 16;
    default: return 0;
    }
}

// The general form: the preparation (ravel, reverse) and then the glyph.
void first_of_reverse_general(bool ravel_first, unsigned glyph) {
    if (ravel_first) {
        enclose_space_ref(&Rarg.pocket);
        idiom_apply_monadic(TK_COMMA);
    }
    idiom_apply_monadic(TK_CIRCLE_STILE);
    // Only this last step uses idiom_apply: the reverse is strictly monadic, so a left argument
    // belongs to the glyph alone, as in X⊃⌽Y.
    idiom_apply(glyph);
    idiom_result_from_rarg();
}

// ⊃⌽Y (glyph ⊃) and ↑⌽Y (glyph ↑), ravelled first for ⊃⌽, and ↑⌽,: the
// element at the end of the first row, or of the ravel, read in place.
int first_of_reverse(int query, bool means_first, unsigned glyph, bool ravel_first) {
    if (query) return idiom_default_accept();
    // means_first says whether the glyph is First under the current idiom_ml setting. Where it is
    // not, or where there is a left argument, the end element is not the answer and the phrase
    // runs as written.
    if (is_pocket_word(Larg.pocket) || !means_first || !idiom_is_array(Rarg.pocket)) {
        first_of_reverse_general(ravel_first, glyph);
        return 0;
    }
    pocket* a = rarg();
    unsigned r = pocket_rank(a), type = pocket_type(a);
    uint64_t n = pocket_element_count(a);
    // For shape 2 3, the end of the first row is element 2 and the end of the ravel is element 5.
    // On an empty array the subtraction can wrap, so k must not be used until n is known to be
    // nonzero.
    uint64_t k = r == 0 ? 0 : ravel_first ? n - 1 : a->w[r - 1] - 1;
    if (pocket_kind_of(a) == KIND_NESTED_ARRAY) {
        // An empty nested array still holds one item in slot 0, its prototype, and that is what
        // First of it yields.
        word item = static_cast<word*>(pocket_data(a))[n ? k : 0];
        if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_PLACEHOLDER) {
            // an instance prototype is built by the primitive's own rules
            first_of_reverse_general(ravel_first, glyph);
            return 0;
        }
        // The item stays in the argument as well, so the result needs its own reference. A word
        // that is not a pocket has no count to raise.
        if (is_pocket_word(item)) add_ref(as_pocket(item));
        release_register(Rslt);
        Rslt.pocket = item;
        return 0;
    }
    if (n == 0) {
        // the prototype: a blank of the array's own kind, or 0
        if (element_type_table[type].class_bits & ETC_CHAR) first_of_reverse_general(ravel_first, glyph);
        else result(add_ref(shared_zero()));
        return 0;
    }
    if (r == 0) {
        result(add_ref(a));
        return 0;
    }
    if (type == ET_BOOLEAN) {
        // Bits are packed from the high end of each byte: k = 10 is byte 1, shifted right by 5.
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
        result(add_ref((d[k >> 3] >> (7 - (k & 7))) & 1 ? shared_one() : shared_zero()));
        return 0;
    }
    unsigned w = element_bytes(type);
    if (!w) {
        // rationals and the like: the phrase itself
        first_of_reverse_general(ravel_first, glyph);
        return 0;
    }
    pocket* z = pocket_alloc(type, 0, 1);
    // The allocation can move the argument, so the pointer taken before it is stale.
    a = rarg();
    if (pocket_type(a) != type) {
        // the heap narrowed the argument while it moved: read it again
        word zw = as_word(z);
        release_slot(&zw);
        // Starting over, rather than just rereading the width, matters because the narrower type
        // may be Boolean, which has no byte width and takes the branch above.
        return first_of_reverse(query, means_first, glyph, ravel_first);
    }
    memcpy(pocket_data(z), static_cast<const uint8_t*>(pocket_data(a)) + k * w, w);
    result(z);
    return 0;
}

// ⊃∘⍴¨Y and ↑∘⍴¨Y: the first-axis length of each item.
int rows(int query, unsigned glyph, bool means_first) {
    if (query) return !idiom_is_right_operand();
    pocket* a = idiom_is_array(Rarg.pocket) ? rarg() : nullptr;
    if (!is_pocket_word(Larg.pocket) && means_first && a && pocket_kind_of(a) == KIND_NESTED_ARRAY &&
        pocket_rank(a) == 1 && a->w[0] > 0) {
        uint64_t n = a->w[0];
        // The result has one type for all its counts, so the lengths are surveyed before
        // allocating: a single item longer than int32 holds makes the whole vector float64.
        bool wide = false;
        const word* d = static_cast<const word*>(pocket_data(a));
        for (uint64_t i = 0; i < n; i++) {
            word v = d[i];
            if (is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v)) &&
                as_pocket(v)->w[0] > 2147483647u)
                wide = true;
        }
        pocket* z = pocket_alloc(wide ? ET_FLOAT64 : ET_INT32, 1, n);
        // Fetched again because the allocation may have moved the argument.
        d = static_cast<const word*>(pocket_data(rarg()));
        for (uint64_t i = 0; i < n; i++) {
            word v = d[i];
            // A scalar item has an empty shape, and First of that is its prototype, 0.
            uint64_t len = is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v))
                               ? as_pocket(v)->w[0]
                               : 0;
            if (wide) static_cast<double*>(pocket_data(z))[i] = double(len);
            else static_cast<int32_t*>(pocket_data(z))[i] = int32_t(len);
        }
        result(z);
        return 0;
    }
    word jot = idiom_derived(TK_JOT, glyph, TK_RHO);
    idiom_apply(idiom_derived(TK_EACH, jot));
    idiom_result_from_rarg();
    return 0;
}

// ⊣/ ⊢/ ⊣⌿ ⊢⌿: the first or last element along the axis, in place.
int reduce_first(int query, unsigned tack, unsigned op) {
    if (query) return !idiom_is_right_operand();
    pocket* a = idiom_is_array(Rarg.pocket) ? rarg() : nullptr;
    // A left argument makes this an n-wise reduction and axis_register names another axis. Both,
    // like scalars, go to the derived function.
    if (is_pocket_word(Larg.pocket) || axis_register || !a || pocket_rank(a) == 0) {
        idiom_apply(idiom_derived(op, tack));
        idiom_result_from_rarg();
        return 0;
    }
    unsigned r = pocket_rank(a), type = pocket_type(a);
    uint64_t shape[16];
    bool last = op == TK_SLASH;
    uint64_t m = last ? a->w[r - 1] : a->w[0];
    // The tacks have no identity element to return for an axis of length 0, so this is an error
    // even when the result would be empty.
    if (m == 0) signal_error(ERR_DOMAIN, 0, 0, "ideval", last ? 2747 : 2824);
    // Drops the reduced axis: shape 2 3 4 gives 2 3 for / and 3 4 for ⌿.
    for (unsigned k = 0, j = 0; k < r; k++)
        if (k != (last ? r - 1 : 0)) shape[j++] = a->w[k];
    pocket* z = pocket_alloc_shaped(type, r - 1, shape);
    a = rarg();
    if (pocket_type(a) != type) {
        // the heap narrowed the argument while it moved: start again
        word zw = as_word(z);
        release_slot(&zw);
        return reduce_first(query, tack, op);
    }
    uint64_t count = pocket_element_count(z);
    bool right = tack == TK_RIGHT_TACK;
    // With shape 2 3 4 the count is 12, so ⊢⌿ copies elements 12 to 23 and ⊣⌿ elements 0 to 11.
    if (!last) {
        // one major cell, in one run
        if (count) copy_elements(z, 0, a, right ? (m - 1) * count : 0, count);
    } else if (m == 1) {
        // Rows of one element: first and last coincide, and the argument's elements are the
        // result's in the same order.
        if (count) copy_elements(z, 0, a, 0, count);
    } else {
        // Each row contributes the element at this offset, and rows are m apart: for shape 2 3, ⊢/
        // reads elements 2 and 5.
        uint64_t from = right ? m - 1 : 0;
        unsigned w = element_bytes(type);
        if (type == ET_BOOLEAN) {
            const uint8_t* s = static_cast<const uint8_t*>(pocket_data(a));
            uint8_t* d = static_cast<uint8_t*>(pocket_data(z));
            // The loop only sets bits, so the result must start as zeros.
            memset(d, 0, (count + 7) / 8);
            for (uint64_t i = 0, p = from; i < count; i++, p += m)
                if ((s[p >> 3] >> (7 - (p & 7))) & 1) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
        } else if (w && w <= 8 && pocket_kind_of(a) == KIND_SIMPLE_ARRAY) {
            const uint8_t* s = static_cast<const uint8_t*>(pocket_data(a)) + from * w;
            uint8_t* d = static_cast<uint8_t*>(pocket_data(z));
            uint64_t step = m * w;
            switch (w) {
            case 1: for (uint64_t i = 0; i < count; i++) d[i] = s[i * step]; break;
            case 2: for (uint64_t i = 0; i < count; i++) memcpy(d + 2 * i, s + i * step, 2); break;
            case 4: for (uint64_t i = 0; i < count; i++) memcpy(d + 4 * i, s + i * step, 4); break;
            default: for (uint64_t i = 0; i < count; i++) memcpy(d + 8 * i, s + i * step, 8); break;
            }
        } else {
            // Nested items, 16-byte elements and types without a byte width go one at a time
            // through copy_elements.
            for (uint64_t i = 0; i < count; i++) copy_elements(z, i, a, from + i * m, 1);
        }
    }
    // An empty nested result still needs a prototype in slot 0; it comes from the argument's slot
    // 0, which exists even when the argument is empty.
    if (pocket_kind_of(z) == KIND_NESTED_ARRAY && count == 0) copy_elements(z, 0, a, 0, 1);
    result(z);
    // Done after the result is in Rslt, since the call works on the register's slot and not on z.
    if (pocket_kind_of(z) == KIND_NESTED_ARRAY) nested_content_kind(&Rslt.pocket);
    return 0;
}

}  // namespace

// ⊃ is First when idiom_ml is below 2 and ↑ is First from 2 up, so at any setting one of each pair
// below takes the fast path and the other runs its phrase.
int idiom_upper_right1(int q) { return first_of_reverse(q, idiom_ml() < 2, TK_RIGHT_SHOE, false); }
int idiom_upper_right2(int q) { return first_of_reverse(q, idiom_ml() >= 2, TK_UP_ARROW, false); }
int idiom_lower_right1(int q) { return first_of_reverse(q, idiom_ml() < 2, TK_RIGHT_SHOE, true); }
int idiom_lower_right2(int q) { return first_of_reverse(q, idiom_ml() >= 2, TK_UP_ARROW, true); }
int idiom_rows1(int q) { return rows(q, TK_RIGHT_SHOE, idiom_ml() < 2); }
int idiom_rows2(int q) { return rows(q, TK_UP_ARROW, idiom_ml() >= 2); }
// The slash picks the last axis and the barred slash the first; the left tack keeps the first
// element along it, the right tack the last.
int idiom_left_slash(int q) { return reduce_first(q, TK_LEFT_TACK, TK_SLASH); }
int idiom_right_slash(int q) { return reduce_first(q, TK_RIGHT_TACK, TK_SLASH); }
int idiom_left_slash_bar(int q) { return reduce_first(q, TK_LEFT_TACK, TK_SLASH_BAR); }
int idiom_right_slash_bar(int q) { return reduce_first(q, TK_RIGHT_TACK, TK_SLASH_BAR); }

// X⊃¨⊂Y with a simple X and a vector Y is Y[X].
int idiom_pick_each_enclose(int query) {
    if (query) return idiom_default_accept();
    word l = Larg.pocket;
    // An empty X is left to the phrase, as are nested X and a Y that is not a vector.
    if (is_pocket_word(l) && pocket_kind_of(as_pocket(l)) == KIND_SIMPLE_ARRAY &&
        pocket_element_count(as_pocket(l)) != 0 && idiom_is_array(Rarg.pocket) && pocket_rank(rarg()) == 1) {
        // index_select wants the array on the left and the indices on the right, the reverse of
        // how pick has them. With index origin 1, 3 1⊃¨⊂'abc' becomes 'abc'[3 1], which is 'ca'.
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = l;
        Larg.accessor = Rarg.accessor = 0;
        selection_origin = index_origin();
        index_select();
        if (pocket_kind_of(as_pocket(Rslt.pocket)) == KIND_NESTED_ARRAY) nested_content_kind(&Rslt.pocket);
        return 0;
    }
    // Only Y is enclosed; X stays in Larg as the left argument of the ⊃¨ that follows.
    idiom_apply_monadic(TK_LEFT_SHOE);
    idiom_apply(idiom_derived(TK_EACH, TK_RIGHT_SHOE));
    idiom_result_from_rarg();
    return 0;
}
