// Find (dyadic ⍷): a Boolean array of ⍵'s shape marking where a subarray
// equal to the pattern ⍺ begins, the pattern's axes aligned with ⍵'s last ones.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "find.h"
#include "arith.h"
#include "arrutil.h"
#include "complex.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "match.h"
#include "sysvars.h"

static const char SRC[] = "find";

// How a pair of element types is compared. The exact classes may use
// Boyer-Moore shifts; tolerant equality is not transitive, so the tolerant
// classes slide one position at a time and never skip a tolerant match.
enum find_class : unsigned { FC_NONE, FC_BYTE, FC_INT32, FC_INT64, FC_CHAR, FC_FLOAT, FC_CMPX, FC_DEC, FC_ITEM };

static double find_tolerance;        // binary tolerance: ⎕CT, or ⎕DCT under ⎕FR 1287
static decQuad find_tolerance_dec;   // ⎕DCT

static bool is_wide_char(unsigned t) { return t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

static unsigned pair_class(unsigned a, unsigned b) {
    if (a == ET_NESTED || b == ET_NESTED || a >= ET_REFERENCE || b >= ET_REFERENCE) return FC_ITEM;
    if (a == ET_RATS || b == ET_RATS) return FC_NONE;
    if (a == ET_CHAR8 || b == ET_CHAR8) return a == b ? FC_BYTE : FC_NONE;
    if (is_wide_char(a) || is_wide_char(b)) {
        if (!is_wide_char(a) || !is_wide_char(b)) return FC_NONE;
        return a == ET_WCHAR8 && b == ET_WCHAR8 ? FC_BYTE : FC_CHAR;
    }
    if (a == ET_CMPX || b == ET_CMPX) return FC_CMPX;
    if (a == ET_DECF_DPD || b == ET_DECF_DPD) return FC_DEC;
    if (a == ET_FLOAT64 || b == ET_FLOAT64) return FC_FLOAT;
    if (a == ET_INT64 || b == ET_INT64) return FC_INT64;
    if (a == ET_INT8 && b == ET_INT8) return FC_BYTE;
    return FC_INT32;
}

static unsigned class_type(unsigned c) {
    static const unsigned types[] = {0, 0, ET_INT32, ET_INT64, ET_WCHAR32, ET_FLOAT64, ET_CMPX, ET_DECF_DPD};
    return types[c];
}

static void set_tolerances() {
    find_tolerance_dec = decimal_comparison_tolerance();
    if (current_fr() == 1287) {
        char text[64];
        find_tolerance = strtod(dq_to_string(find_tolerance_dec, text), nullptr);
    } else {
        find_tolerance = comparison_tolerance();
    }
}

// ---- reading an argument in the class's type ----
static int64_t int_element(pocket* p, uint64_t i) { return element_int(pocket_data(p), pocket_type(p), i); }
static uint32_t char_element(pocket* p, uint64_t i) { return element_char(pocket_data(p), pocket_type(p), i); }
static double float_element(pocket* p, uint64_t i) {
    switch (pocket_type(p)) {
    case ET_FLOAT64: return static_cast<const double*>(pocket_data(p))[i];
    case ET_DECF_DPD: return dq_to_double(static_cast<const decQuad*>(pocket_data(p))[i]);
    default: return double(int_element(p, i));
    }
}

// Writes element i of p, converted, at out[i]; the source is never cmpx
// unless the target is.
static void convert_into(pocket* p, unsigned cls, void* out, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        switch (cls) {
        case FC_INT32: static_cast<int32_t*>(out)[i] = int32_t(int_element(p, i)); break;
        case FC_INT64: static_cast<int64_t*>(out)[i] = int_element(p, i); break;
        case FC_CHAR: static_cast<uint32_t*>(out)[i] = char_element(p, i); break;
        case FC_FLOAT: static_cast<double*>(out)[i] = float_element(p, i); break;
        case FC_CMPX:
            static_cast<acc_complex*>(out)[i] = pocket_type(p) == ET_CMPX
                                                    ? static_cast<const acc_complex*>(pocket_data(p))[i]
                                                    : acc_complex{float_element(p, i), 0.0};
            break;
        default: {
            decQuad* o = static_cast<decQuad*>(out);
            unsigned t = pocket_type(p);
            if (t == ET_DECF_DPD) o[i] = static_cast<const decQuad*>(pocket_data(p))[i];
            else if (t == ET_FLOAT64) o[i] = dq_from_double(static_cast<const double*>(pocket_data(p))[i]);
            else o[i] = dq_from_int64(int_element(p, i));
            break;
        }
        }
    }
}

// The argument in slot, or a copy in the class's type held in node; node is
// pushed either way.
static void hold_in_class(temps_node* node, word* slot, unsigned cls) {
    pocket* p = as_pocket(*slot);
    if (cls == FC_BYTE || cls == FC_ITEM || pocket_type(p) == class_type(cls)) {
        temps_push(node, add_ref(p));
        return;
    }
    uint64_t n = pocket_element_count(p);
    temps_push(node, pocket_alloc(class_type(cls), 1, n));
    convert_into(as_pocket(*slot), cls, pocket_data(as_pocket(node->pocket)), n);
}

// ---- comparers over data read in the class's type ----
struct eq_exact {
    template <class T> bool operator()(const T& a, const T& b) const { return a == b; }
};
struct eq_float {
    bool operator()(double a, double b) const {
        if (a == b) return true;
        double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
        return std::fabs(a - b) <= find_tolerance * m;
    }
};
struct eq_cmpx {
    bool operator()(const acc_complex& a, const acc_complex& b) const {
        return complex_tolerant_equal(a, b, find_tolerance) != 0;
    }
};
struct eq_dec {
    bool operator()(const decQuad& a, const decQuad& b) const {
        return dq_tolerant_equal(a, b, find_tolerance_dec);
    }
};

static inline void set_bit(uint8_t* bits, uint64_t i) { bits[i >> 3] |= uint8_t(0x80 >> (i & 7)); }
static inline bool get_bit(const uint8_t* bits, uint64_t i) { return (bits[i >> 3] >> (7 - (i & 7))) & 1; }

// Strong good-suffix shifts: shift[i] is the move after a mismatch at pattern
// position i - 1 (shift[0] after a full match, the pattern's period).
template <class T> static void good_suffix(const T* p, int64_t m, int64_t* shift, int64_t* border) {
    for (int64_t i = 0; i <= m; i++) shift[i] = 0;
    int64_t i = m, j = m + 1;
    border[i] = j;
    while (i > 0) {
        while (j <= m && !(p[i - 1] == p[j - 1])) {
            if (shift[j] == 0) shift[j] = j - i;
            j = border[j];
        }
        border[--i] = --j;
    }
    j = border[0];
    for (i = 0; i <= m; i++) {
        if (shift[i] == 0) shift[i] = j;
        if (i == j) j = border[j];
    }
}

// Boyer-Moore over each row of the text, with Galil's rule after a match and
// a bad-character rule for bytes. Exact equality only.
template <class T>
static void search_exact(const T* p, int64_t m, const T* text, uint64_t rows, int64_t L, uint8_t* out,
                         const int64_t* shift) {
    int64_t last[256];
    constexpr bool bytes = sizeof(T) == 1;
    if (bytes) {
        for (int k = 0; k < 256; k++) last[k] = -1;
        for (int64_t k = 0; k < m; k++) last[uint8_t(p[k])] = k;
    }
    int64_t period = shift[0];
    uint64_t steps = 0;
    for (uint64_t r = 0; r < rows; r++) {
        const T* t = text + r * uint64_t(L);
        int64_t pos = 0, known = 0;
        while (pos <= L - m) {
            if ((++steps & 0xFFFF) == 0 && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
            if (bytes && !(t[pos + m - 1] == p[m - 1])) {
                int64_t s = m - 1 - last[uint8_t(t[pos + m - 1])];
                pos += s > 0 ? s : 1;
                known = 0;
                continue;
            }
            int64_t i = m - 1;
            while (i >= known && t[pos + i] == p[i]) i--;
            if (i < known) {
                set_bit(out, r * uint64_t(L) + uint64_t(pos));
                pos += period;
                known = m - period;
                continue;
            }
            int64_t s = shift[i + 1];
            if (bytes) {
                int64_t b = i - last[uint8_t(t[pos + i])];
                if (b > s) s = b;
            }
            pos += s;
            known = 0;
        }
    }
}

template <class T, class Eq>
static void search_tolerant(const T* p, int64_t m, const T* text, uint64_t rows, int64_t L, uint8_t* out, Eq eq) {
    for (uint64_t r = 0; r < rows; r++) {
        const T* t = text + r * uint64_t(L);
        for (int64_t pos = 0; pos + m <= L; pos++) {
            int64_t i = m - 1;
            while (i >= 0 && eq(p[i], t[pos + i])) i--;
            if (i < 0) set_bit(out, r * uint64_t(L) + uint64_t(pos));
            // a long pattern in a long row costs length times length
            if ((pos & 0xFFF) == 0xFFF && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
        }
    }
}

// ---- the search of one pattern row ----
// The state of one call: the pattern and ⍵ held in the class's type, and the
// shift tables, all on the temporaries stack so they follow the compactor.
struct find_state {
    temps_node pattern, array, tables;
    unsigned cls;
    int64_t L;
    uint64_t rows;
};

static void items_row(find_state* s, uint64_t first, int64_t m, word* out_slot) {
    temps_node a, b;
    temps_push(&a, nullptr);
    temps_push(&b, nullptr);
    a.pocket = b.pocket = 0;
    for (uint64_t r = 0; r < s->rows; r++) {
        for (int64_t pos = 0; pos + m <= s->L; pos++) {
            int64_t i = m - 1;
            for (; i >= 0; i--) {
                array_item_at(&a.pocket, as_pocket(s->pattern.pocket), first + uint64_t(i));
                array_item_at(&b.pocket, as_pocket(s->array.pocket), r * uint64_t(s->L) + uint64_t(pos + i));
                int same = arrays_match(as_pocket(a.pocket), as_pocket(b.pocket));
                release_slot(&b.pocket);
                release_slot(&a.pocket);
                if (!same) break;
            }
            if (i < 0) set_bit(static_cast<uint8_t*>(pocket_data(as_pocket(*out_slot))), r * uint64_t(s->L) + uint64_t(pos));
        }
        interrupt_poll(SRC, __LINE__);
    }
    temps_pop(&b);
    temps_pop(&a);
}

template <class T> static const T* typed(temps_node& n, uint64_t first) {
    return static_cast<const T*>(pocket_data(as_pocket(n.pocket))) + first;
}

// Up to this pattern length the byte filter's check of each candidate costs
// less than Boyer-Moore's skips save; past it a repetitive pattern would make
// the check quadratic (tuned).
constexpr int64_t BYTE_FILTER_MAX = 32;

// Marks in the Boolean array in out_slot (all 0 on entry) every start of the
// m pattern elements from first in a row of ⍵.
static void find_row(find_state* s, uint64_t first, int64_t m, word* out_slot) {
    if (m > s->L) return;
    if (s->cls == FC_ITEM) { items_row(s, first, m, out_slot); return; }
    uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(*out_slot)));
    const int64_t* shift = s->tables.pocket ? static_cast<const int64_t*>(pocket_data(as_pocket(s->tables.pocket))) : nullptr;
    if (shift) {
        int64_t* w = static_cast<int64_t*>(pocket_data(as_pocket(s->tables.pocket)));
        switch (s->cls) {
        case FC_BYTE: good_suffix(typed<uint8_t>(s->pattern, first), m, w, w + m + 1); break;
        case FC_INT32: good_suffix(typed<int32_t>(s->pattern, first), m, w, w + m + 1); break;
        case FC_INT64: good_suffix(typed<int64_t>(s->pattern, first), m, w, w + m + 1); break;
        default: good_suffix(typed<uint32_t>(s->pattern, first), m, w, w + m + 1); break;
        }
    }
    if (s->cls == FC_BYTE && m <= BYTE_FILTER_MAX) {
        find_bytes(find_bytes_road(), typed<uint8_t>(s->pattern, first), uint64_t(m), typed<uint8_t>(s->array, 0), s->rows,
                   uint64_t(s->L), out);
        return;
    }
    switch (s->cls) {
    case FC_BYTE: search_exact(typed<uint8_t>(s->pattern, first), m, typed<uint8_t>(s->array, 0), s->rows, s->L, out, shift); break;
    case FC_INT32: search_exact(typed<int32_t>(s->pattern, first), m, typed<int32_t>(s->array, 0), s->rows, s->L, out, shift); break;
    case FC_INT64: search_exact(typed<int64_t>(s->pattern, first), m, typed<int64_t>(s->array, 0), s->rows, s->L, out, shift); break;
    case FC_CHAR: search_exact(typed<uint32_t>(s->pattern, first), m, typed<uint32_t>(s->array, 0), s->rows, s->L, out, shift); break;
    case FC_FLOAT: search_tolerant(typed<double>(s->pattern, first), m, typed<double>(s->array, 0), s->rows, s->L, out, eq_float{}); break;
    case FC_CMPX: search_tolerant(typed<acc_complex>(s->pattern, first), m, typed<acc_complex>(s->array, 0), s->rows, s->L, out, eq_cmpx{}); break;
    case FC_DEC: search_tolerant(typed<decQuad>(s->pattern, first), m, typed<decQuad>(s->array, 0), s->rows, s->L, out, eq_dec{}); break;
    default: break;
    }
}

// ---- the handler ----
static void fill_bits(pocket* r, int one) {
    memset(pocket_data(r), one ? 0xFF : 0, (pocket_element_count(r) + 7) / 8);
}

// A Boolean array of ⍵'s shape; the shape is copied out first, since the
// allocation may move ⍵.
static pocket* boolean_like_right() {
    pocket* w = as_pocket(Rarg.pocket);
    uint64_t shape[15];
    unsigned rank = pocket_rank(w);
    memcpy(shape, pocket_shape(w), rank * sizeof(uint64_t));
    return pocket_alloc_shaped(ET_BOOLEAN, rank, shape);
}

// Rslt: a Boolean array of ⍵'s shape, all 0 or all 1.
static void boolean_result(int one) {
    pocket* r = boolean_like_right();
    fill_bits(r, one);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

static bool is_array_word(word w) { return is_pocket_word(w) && pocket_is_array(as_pocket(w)); }

// The equal-length shortcut: one comparison of same-typed exact data.
static bool whole_match_shortcut(int64_t m) {
    pocket* p = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(p);
    if (t != pocket_type(w) || t == ET_NESTED || t == ET_FLOAT64 || t == ET_CMPX || t == ET_DECF_DPD ||
        t >= ET_RATS || pocket_rank(p) != 1 || pocket_element_count(w) != uint64_t(m))
        return false;
    int same = match_exact_data(p, w);
    boolean_result(0);
    if (same) set_bit(static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket))), 0);
    return true;
}

// Positions where the pattern fits: 1 where every aligned index leaves room.
static void mark_fit(pocket* acc, pocket* w, pocket* p) {
    unsigned R = pocket_rank(w), r = pocket_rank(p);
    uint64_t n = pocket_element_count(w);
    uint8_t* bits = static_cast<uint8_t*>(pocket_data(acc));
    uint64_t idx[15] = {};
    for (uint64_t k = 0; k < n; k++) {
        bool fits = true;
        for (unsigned a = R - r; a < R && fits; a++) fits = idx[a] + p->w[a - (R - r)] <= w->w[a];
        if (fits) set_bit(bits, k);
        for (unsigned a = R; a-- > 0;) {
            if (++idx[a] < w->w[a]) break;
            idx[a] = 0;
        }
    }
}

// A pattern of rank 2 or more: each pattern row is searched as a vector, and
// a start position keeps its mark only when every row occurs at its offset.
static void find_higher_rank(find_state* s) {
    temps_node acc, row;
    temps_push(&acc, boolean_like_right());
    fill_bits(as_pocket(acc.pocket), 0);
    mark_fit(as_pocket(acc.pocket), as_pocket(Rarg.pocket), as_pocket(Larg.pocket));
    temps_push(&row, boolean_like_right());
    pocket* p = as_pocket(Larg.pocket);
    unsigned r = pocket_rank(p), R = pocket_rank(as_pocket(Rarg.pocket));
    int64_t m = int64_t(p->w[r - 1]);
    uint64_t nrows = pocket_element_count(p) / (m ? uint64_t(m) : 1);
    if (m == 0) { nrows = 1; for (unsigned k = 0; k + 1 < r; k++) nrows *= p->w[k]; }
    uint64_t n = pocket_element_count(as_pocket(Rarg.pocket));
    for (uint64_t q = nrows; q-- > 0;) {
        fill_bits(as_pocket(row.pocket), m == 0);
        if (m) find_row(s, q * uint64_t(m), m, &row.pocket);
        // the row's offset in ⍵'s ravel: its pattern index on each aligned axis
        pocket* pat = as_pocket(Larg.pocket);
        pocket* w = as_pocket(Rarg.pocket);
        uint64_t off = 0, rest = q, stride = w->w[R - 1];
        for (unsigned k = r - 1; k-- > 0;) {
            off += (rest % pat->w[k]) * stride;
            rest /= pat->w[k];
            stride *= w->w[R - r + k];
        }
        uint8_t* a = static_cast<uint8_t*>(pocket_data(as_pocket(acc.pocket)));
        const uint8_t* b = static_cast<const uint8_t*>(pocket_data(as_pocket(row.pocket)));
        for (uint64_t k = 0; k < n; k++)
            if (get_bit(a, k) && !get_bit(b, k + off)) a[k >> 3] &= uint8_t(~(0x80 >> (k & 7)));
        interrupt_poll(SRC, __LINE__);
    }
    temps_pop(&row);
    release_slot(&row.pocket);
    temps_pop(&acc);
    release_register(Rslt);
    Rslt.pocket = acc.pocket;
}

static void find_search(find_state* s) {
    pocket* p = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    unsigned rp = pocket_rank(p), rw = pocket_rank(w);
    s->L = rw ? int64_t(w->w[rw - 1]) : 1;
    s->rows = s->L ? pocket_element_count(w) / uint64_t(s->L) : 0;
    int64_t m = rp ? int64_t(p->w[rp - 1]) : 1;
    if (rp == 1 && s->rows == 1 && s->L == m && whole_match_shortcut(m)) return;
    s->cls = pair_class(pocket_type(p), pocket_type(w));
    if (s->cls == FC_NONE) {
        boolean_result(0);
        return;
    }
    hold_in_class(&s->pattern, &Larg.pocket, s->cls);
    hold_in_class(&s->array, &Rarg.pocket, s->cls);
    int64_t longest = rp ? m : 1;
    bool exact = s->cls <= FC_CHAR;
    temps_push(&s->tables, exact && longest > 0 ? pocket_alloc(ET_INT64, 1, 2 * uint64_t(longest) + 2) : nullptr);
    if (rp >= 2) {
        find_higher_rank(s);
    } else {
        boolean_result(0);
        find_row(s, 0, m, &Rslt.pocket);
    }
    temps_pop(&s->tables);
    release_slot(&s->tables.pocket);
    temps_pop(&s->array);
    release_slot(&s->array.pocket);
    temps_pop(&s->pattern);
    release_slot(&s->pattern.pocket);
}

void prim_find() {
    // find has no axis: one given is an error, never ignored
    if (axis_register != 0) {
        release_slot(&axis_register);
        signal_error(ERR_SYNTAX, 0, 0, SRC, 221);
    }
    set_tolerances();
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 189);
    pocket* p = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    unsigned rp = pocket_rank(p), rw = pocket_rank(w);
    // the pattern's axes against ⍵'s trailing ones
    bool fits = rp <= rw;
    for (unsigned k = 0; fits && k < rp; k++) fits = p->w[k] <= w->w[rw - rp + k];
    if (!fits) { boolean_result(0); return; }
    if (rp == 1 && p->w[0] == 0) { boolean_result(1); return; }
    find_state s;
    s.pattern.pocket = s.array.pocket = s.tables.pocket = 0;
    find_search(&s);
}
