// Row-wise blank and leading-run idioms (+/∧\ B, +/∧\' '=T, ∧\' '=T,
// ~∘' '¨↓T and the trimming dfns): one pass over each row, no masks, scans
// or split intermediates.
#include <cstring>
#include "idiom.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "structural.h"
#include "tokens.h"

namespace {

pocket* rarg() { return as_pocket(Rarg.pocket); }

void result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

unsigned char_width(pocket* a) {
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return 0;
    switch (pocket_type(a)) {
    case ET_WCHAR8: return 1;  // char8 counts positions in ⎕AV: the phrase itself serves it
    case ET_WCHAR16: return 2;
    case ET_WCHAR32: return 4;
    default: return 0;
    }
}

inline uint32_t char_at(const uint8_t* d, unsigned w, uint64_t i) {
    if (w == 1) return d[i];
    if (w == 2) {
        uint16_t c;
        memcpy(&c, d + 2 * i, 2);
        return c;
    }
    uint32_t c;
    memcpy(&c, d + 4 * i, 4);
    return c;
}

bool is_text(word v) { return idiom_is_array(v) && char_width(as_pocket(v)) != 0; }

// The heap may narrow an array while an allocation moves it: a new array of
// Rarg's type, made again until the type held still.
pocket* alloc_like_rarg(uint64_t n) {
    for (;;) {
        unsigned t = pocket_type(rarg());
        pocket* z = pocket_alloc(t, 1, n);
        if (pocket_type(rarg()) == t) return z;
        word zw = as_word(z);
        release_slot(&zw);
    }
}

inline bool bit_at(const uint8_t* d, uint64_t p) { return (d[p >> 3] >> (7 - (p & 7))) & 1; }

// Leading ones of the m bits from bit position p.
uint64_t leading_ones(const uint8_t* d, uint64_t p, uint64_t m) {
    uint64_t run = 0;
    while (run < m && (p & 7)) {
        if (!bit_at(d, p)) return run;
        run++, p++;
    }
    while (m - run >= 64) {
        uint64_t x;
        memcpy(&x, d + (p >> 3), 8);
        x = __builtin_bswap64(x);
        if (x != ~0ull) return run + uint64_t(__builtin_clzll(~x));
        run += 64, p += 64;
    }
    while (run < m && bit_at(d, p)) run++, p++;
    return run;
}

// A result of the argument's shape less its last axis: int32, or float64
// where a row is longer than int32 holds.
pocket* counts_result(pocket* a, uint64_t m, uint64_t* rows) {
    unsigned r = pocket_rank(a);
    pocket* z = pocket_alloc_shaped(m > 2147483647u ? ET_FLOAT64 : ET_INT32, r - 1, a->w);
    *rows = pocket_element_count(z);
    return z;
}

void put_count(pocket* z, uint64_t i, uint64_t v) {
    if (pocket_type(z) == ET_FLOAT64) static_cast<double*>(pocket_data(z))[i] = double(v);
    else static_cast<int32_t*>(pocket_data(z))[i] = int32_t(v);
}

// +/∧\Y the written way: X+/∧\Y is the n-wise sum of ∧\Y.
void leading_ones_general() {
    idiom_apply_monadic(idiom_derived(TK_SLOPE, TK_AND));
    idiom_apply(idiom_derived(TK_SLASH, TK_PLUS));
    idiom_result_from_rarg();
}

// Rarg ← ' ' f Rarg, the left argument kept aside.
void blank_compare(unsigned f) {
    pocket* b = pocket_alloc(ET_WCHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(b)) = ' ';
    temps_node hold;
    temps_push(&hold, b);
    idiom_apply_constant(b, f);
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// The leading blanks of the row of m characters from element i.
uint64_t leading_blanks(const uint8_t* d, unsigned w, uint64_t i, uint64_t m) {
    uint64_t k = 0;
    while (k < m && char_at(d, w, i + k) == ' ') k++;
    return k;
}

// A new vector of a's character type holding n characters from element i,
// or the shared '' when n is 0.
pocket* text_piece(uint64_t i, uint64_t n) {
    if (n == 0) return add_ref(shared_empty_char());
    pocket* z = alloc_like_rarg(n);
    unsigned w = char_width(rarg());
    memcpy(pocket_data(z), static_cast<const uint8_t*>(pocket_data(rarg())) + i * w, n * w);
    return z;
}

// The driver of the split idioms: one item per row, filled by row_fn from
// the last row to the first.
using row_fn = pocket* (*)(uint64_t at, uint64_t m);
void split_rows(row_fn fn) {
    if (pocket_rank(rarg()) == 0) idiom_apply_monadic(TK_COMMA);
    pocket* a = rarg();
    unsigned r = pocket_rank(a);
    uint64_t m = a->w[r - 1];
    temps_node hold;
    temps_push(&hold, pocket_alloc_shaped(ET_NESTED, r - 1, a->w));
    pocket* z = as_pocket(hold.pocket);
    uint64_t rows = pocket_element_count(z);
    word* d = static_cast<word*>(pocket_data(z));
    d[0] = 0;
    memset(d, 0, (rows ? rows : 1) * 8);
    if (rows == 0) d[0] = as_word(add_ref(shared_empty_char()));
    for (uint64_t i = rows; i-- > 0;) {
        pocket* item = fn(i * m, m);
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i] = as_word(item);
    }
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
    nested_content_kind(&Rslt.pocket);
}

pocket* no_blanks_row(uint64_t at, uint64_t m) {
    pocket* a = rarg();
    unsigned w = char_width(a);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint64_t n = 0;
    for (uint64_t k = 0; k < m; k++) n += char_at(d, w, at + k) != ' ';
    if (n == 0) return add_ref(shared_empty_char());
    pocket* z = alloc_like_rarg(n);
    a = rarg();
    w = char_width(a);
    d = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* o = static_cast<uint8_t*>(pocket_data(z));
    for (uint64_t k = 0; k < m; k++)
        if (char_at(d, w, at + k) != ' ') memcpy(o, d + (at + k) * w, w), o += w;
    return z;
}

pocket* trailing_row(uint64_t at, uint64_t m) {
    pocket* a = rarg();
    unsigned w = char_width(a);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint64_t n = m;
    while (n && char_at(d, w, at + n - 1) == ' ') n--;
    return text_piece(at, n);
}

// {(∨\' '≠⍵)/⍵} and {(+/∧\' '=⍵)↓⍵}: a text vector without its leading blanks.
int trim(int query, bool by_mask) {
    if (query) return 1;
    if (is_text(Rarg.pocket) && pocket_rank(rarg()) == 1) {
        pocket* a = rarg();
        uint64_t n = a->w[0];
        uint64_t k = leading_blanks(static_cast<const uint8_t*>(pocket_data(a)), char_width(a), 0, n);
        result(text_piece(k, n - k));
        return 0;
    }
    enclose_space_ref(&Rarg.pocket);
    release_register(Larg);
    // ⍵ stays on the temporaries stack while the mask or count is made
    temps_node omega;
    temps_push(&omega, add_ref(rarg()));
    if (by_mask) {
        blank_compare(TK_NOT_EQUAL);
        idiom_apply(idiom_derived(TK_SLOPE, TK_OR));
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = as_word(add_ref(as_pocket(omega.pocket)));
        idiom_apply(TK_SLASH);
    } else {
        blank_compare(TK_EQUAL);
        idiom_apply(idiom_derived(TK_SLOPE, TK_AND));
        idiom_apply(idiom_derived(TK_SLASH, TK_PLUS));
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = as_word(add_ref(as_pocket(omega.pocket)));
        idiom_apply(TK_DOWN_ARROW);
    }
    temps_pop(&omega);
    release_slot(&omega.pocket);
    idiom_result_from_rarg();
    return 0;
}

}  // namespace

int idiom_leading_ones(int query) {
    if (query) return idiom_default_accept();
    pocket* a = idiom_is_array(Rarg.pocket) ? rarg() : nullptr;
    if (is_pocket_word(Larg.pocket) || !a || pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_type(a) != ET_BOOLEAN ||
        pocket_rank(a) == 0) {
        leading_ones_general();
        return 0;
    }
    uint64_t m = a->w[pocket_rank(a) - 1], rows;
    pocket* z = counts_result(a, m, &rows);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(rarg()));
    for (uint64_t i = 0; i < rows; i++) put_count(z, i, leading_ones(d, i * m, m));
    result(z);
    return 0;
}

int idiom_leading_blanks(int query) {
    if (query) return idiom_default_accept();
    if (is_pocket_word(Larg.pocket) || !is_text(Rarg.pocket) || pocket_rank(rarg()) == 0) {
        blank_compare(TK_EQUAL);
        leading_ones_general();
        return 0;
    }
    pocket* a = rarg();
    uint64_t m = a->w[pocket_rank(a) - 1], rows;
    pocket* z = counts_result(a, m, &rows);
    a = rarg();
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    unsigned w = char_width(a);
    for (uint64_t i = 0; i < rows; i++) put_count(z, i, leading_blanks(d, w, i * m, m));
    result(z);
    return 0;
}

int idiom_mask_blanks(int query) {
    if (query) return idiom_default_accept();
    if (is_pocket_word(Larg.pocket) || !is_text(Rarg.pocket)) {
        blank_compare(TK_EQUAL);
        idiom_apply(idiom_derived(TK_SLOPE, TK_AND));
        idiom_result_from_rarg();
        return 0;
    }
    pocket* a = rarg();
    unsigned r = pocket_rank(a);
    pocket* z = pocket_alloc_shaped(ET_BOOLEAN, r, a->w);
    a = rarg();
    uint64_t n = pocket_element_count(a), m = r ? a->w[r - 1] : 1;
    uint8_t* o = static_cast<uint8_t*>(pocket_data(z));
    memset(o, 0, (n + 7) / 8);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    unsigned w = char_width(a);
    for (uint64_t at = 0; m && at < n; at += m) {
        uint64_t k = leading_blanks(d, w, at, m);
        for (uint64_t p = at; p < at + k; p++) o[p >> 3] |= uint8_t(0x80 >> (p & 7));
    }
    result(z);
    return 0;
}

int idiom_no_blank_split(int query) {
    if (query) return idiom_default_accept();
    if (!is_pocket_word(Larg.pocket) && is_text(Rarg.pocket)) {
        split_rows(no_blanks_row);
        return 0;
    }
    // as written: (~∘' ')¨↓Y, with the left argument where the phrase has one
    idiom_apply_monadic(TK_DOWN_ARROW);
    pocket* b = pocket_alloc(ET_WCHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(b)) = ' ';
    idiom_apply(idiom_derived(TK_EACH, idiom_derived(TK_JOT, TK_TILDE, as_word(b))));
    idiom_result_from_rarg();
    return 0;
}

int idiom_trailing_split(int query) {
    if (query) return 1;
    release_register(Larg);
    if (is_text(Rarg.pocket)) {
        split_rows(trailing_row);
        return 0;
    }
    temps_node omega;
    temps_push(&omega, add_ref(rarg()));
    idiom_apply(TK_CIRCLE_STILE);
    blank_compare(TK_NOT_EQUAL);
    idiom_apply(idiom_derived(TK_SLOPE, TK_OR));
    idiom_apply(idiom_derived(TK_SLASH, TK_PLUS));
    // the counts wait on the stack while ⍵ is split
    temps_node counts;
    temps_push(&counts, nullptr);
    counts.pocket = Rarg.pocket;
    Rarg.pocket = as_word(add_ref(as_pocket(omega.pocket)));
    idiom_apply(TK_DOWN_ARROW);
    Larg.pocket = counts.pocket;
    temps_pop(&counts);
    idiom_apply(idiom_derived(TK_EACH, TK_UP_ARROW));
    temps_pop(&omega);
    release_slot(&omega.pocket);
    idiom_result_from_rarg();
    return 0;
}

int idiom_trim1(int q) { return trim(q, true); }
int idiom_trim2(int q) { return trim(q, false); }
