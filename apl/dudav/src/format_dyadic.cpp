// Dyadic ⍕: numbers formatted column by column under (width, decimals) pairs,
// fixed-point or exponent form, with automatic widths measured from the data.
#include <cstdio>
#include <cstring>
#include "accessor.h"
#include "display.h"
#include "error.h"
#include "format_phrase.h"
#include "host.h"
#include "root.h"
#include "util.h"

// Direct paths: Boolean arrays of at least this many elements, and 8-bit
// integer arrays of more than this many, format their few values once.
static constexpr uint64_t BOOLEAN_TABLE_MIN = 3;     // tuned
static constexpr uint64_t SMALL_INTEGER_TABLE_MIN = 300;  // tuned

// An automatic width's column holds a negative value.
static constexpr int32_t WIDTH_NEGATIVE_FLAG = 1 << 30;

static const char32_t blank_text[1] = {U' '};
static const char32_t blank_minus_text[2] = {U' ', HIGH_MINUS};

namespace {

// The extremes that give a column's automatic width.
struct width_scan {
    decQuad largest_positive, smallest_positive, most_negative, negative_nearest;
    bool any_negative, any_below_one;
};

decQuad value_to_dec(const format_value& v) {
    switch (v.kind) {
    case FV_DOUBLE: return double_to_dec(v.f);
    case FV_DECIMAL: return v.d;
    default: return i64_to_dec(v.i);
    }
}

// Decimal constants of the width rules, read from their texts once.
enum dec_constant : int {
    DC_ONE, DC_MINUS_ONE, DC_TEN, DC_UP, DC_DOWN, DC_LARGEST, DC_E_9, DC_E_99, DC_E_999, DC_E10, DC_E100,
    DC_E1000, DC_COUNT
};
const decQuad& dec_constant_value(int k) {
    static const char* const texts[DC_COUNT] = {
        "1", "-1", "10", "1.00000000000001", "0.99999999999999", "9.999999999999999999999999999999999E6144",
        "1E-9", "1E-99", "1E-999", "1E10", "1E100", "1E1000"};
    static decQuad values[DC_COUNT];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < DC_COUNT; i++) values[i] = dq_from_string(texts[i]);
        ready = true;
    }
    return values[k];
}
#define DC(k) dec_constant_value(DC_##k)

// 5 × 10^e as a decimal (0 beyond the range).
decQuad five_times_power_of_ten(long e) {
    static long last = 0;
    static bool have = false;
    static decQuad value;
    if (!have || e != last) {
        char text[32];
        snprintf(text, sizeof text, "5E%ld", e);
        value = dq_from_string(text);
        last = e;
        have = true;
    }
    return value;
}

// The exponent of the leading digit of a positive finite decimal.
long adjusted_exponent(const decQuad& x) {
    if (dq_is_zero(x)) return 0;
    char digits[34];
    int exponent;
    bool negative;
    dec_digits_raw(x, &exponent, &negative, digits);
    int lead = 0;
    while (lead < 34 && digits[lead] == '0') lead++;
    return long(exponent) + 33 - lead;
}

bool dec_less(const decQuad& a, const decQuad& b) { return dq_compare(a, b) == -1; }

// The automatic width of the columns of one pair, d its decimals.
int32_t automatic_width(const width_scan& s, int d) {
    decQuad n, m;
    if (d >= 0) {
        decQuad half = d > 12356 ? dq_zero() : five_times_power_of_ten(-long(d) - 1);
        // the factor 10 gives the minus its place
        n = s.any_negative ? dq_multiply(dq_add(dq_abs(s.most_negative), half), DC(TEN))
                           : dq_multiply(half, DC(TEN));
        m = dq_multiply(dq_max(n, s.largest_positive), DC(UP));
        decQuad x = dq_add(m, half);
        int extra = 0;
        if (!dq_is_finite(x)) {
            x = DC(LARGEST);
            extra = 1;
        }
        long e = adjusted_exponent(x);
        long digits = (e > 0 ? e : 0) + 1;
        return int32_t(1 + digits + (d > 0 ? 1 + d : 0) + extra);
    }
    n = s.any_negative ? dq_abs(s.most_negative) : dq_zero();
    m = dq_multiply(dq_max(n, s.largest_positive), DC(UP));
    const decQuad& one = DC(ONE);
    decQuad small = dq_min(dq_min(s.smallest_positive, dq_abs(s.negative_nearest)), one);
    small = dq_multiply(small, DC(DOWN));
    int negative_length = (s.any_below_one ? 1 : 0) + 1 + dec_less(small, DC(E_9)) +
                          dec_less(small, DC(E_99)) + dec_less(small, DC(E_999));
    int positive_length = 1 + !dec_less(m, DC(E10)) + !dec_less(m, DC(E100)) +
                          !dec_less(m, DC(E1000));
    int length = negative_length > positive_length ? negative_length : positive_length;
    return int32_t((s.any_negative ? 1 : 0) + 3 + length - d);
}

bool is_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// The right argument as read element by element. A simple array is read in
// place; a nested or complex one is first converted into a simple array held
// in `converted` (its elements fetched, so that a character, a non-scalar
// item or a complex number with an imaginary part is a DOMAIN ERROR).
struct right_view {
    word* slot;
    unsigned type;         // an integer type, float64 or decf_dpd
    unsigned source_type;  // for the available digits
    pocket* array() const { return as_pocket(*slot); }
};

inline void read_value(const right_view& r, pocket* a, uint64_t i, format_value& v) {
    switch (r.type) {
    case ET_FLOAT64: v.kind = FV_DOUBLE; v.f = element_as_double(a, i); break;
    case ET_DECF_DPD: v.kind = FV_DECIMAL; v.d = element_as_decimal(a, i); break;
    default: v.kind = FV_INTEGER; v.i = element_as_integer(a, r.type, i); break;
    }
}

// Returns whether `converted` was pushed.
bool right_argument(word* slot, temps_node* converted, right_view* view) {
    pocket* p = as_pocket(*slot);
    unsigned type = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    unsigned target = 0, source = type;
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        target = ET_FLOAT64;
        const word* items = static_cast<const word*>(pocket_data(p));
        for (uint64_t i = 0; i < n; i++) {
            unsigned t = is_pocket_word(items[i]) ? pocket_type(as_pocket(items[i])) : ET_INT32;
            if (t == ET_DECF_DPD) target = ET_DECF_DPD;
            if (t == ET_CMPX) source = ET_CMPX;
        }
    } else if (type == ET_CMPX || (is_char_type(type) && n)) {
        target = ET_FLOAT64;  // a character is refused by the fetch
    }
    *view = right_view{slot, type, source};
    if (!target) return false;
    temps_push(converted, pocket_alloc(target, pocket_rank(p), n));
    p = as_pocket(*slot);
    pocket* q = as_pocket(converted->pocket);
    for (unsigned k = 0; k < pocket_rank(p); k++) q->w[k] = p->w[k];
    // the right register's own accessor when it reads the register: a failed
    // fetch leaves the register bound to it while the error is handled
    accessor local;
    accessor& a = slot == &Rarg.pocket ? right_accessor : local;
    acc_init_target(&a, slot, target);
    for (uint64_t i = 0; i < n; i++) {
        a.routine(&a);
        q = as_pocket(converted->pocket);
        if (target == ET_FLOAT64) static_cast<double*>(pocket_data(q))[i] = a.value.f64;
        else static_cast<decQuad*>(pocket_data(q))[i] = a.value.dec;
    }
    if (&a == &local) slot[2] = 0;  // the accessor dies with this frame; the compactor must not follow it
    *view = right_view{&converted->pocket, target, source};
    return true;
}

// Scans columns first, first + step, … of every row.
void scan_columns(const right_view& r, uint64_t rows, uint64_t cols, uint64_t first, uint64_t step,
                  width_scan& s) {
    const decQuad one = DC(ONE), minus_one = DC(MINUS_ONE);
    s.largest_positive = dq_zero();
    s.smallest_positive = one;
    s.most_negative = s.negative_nearest = minus_one;
    s.any_negative = s.any_below_one = false;
    // Extremes are found in the values' own type; only they become decimals.
    bool have_pos = false, have_neg = false;
    format_value v{}, big{}, small{}, low{}, near{};
    auto less = [](const format_value& a, const format_value& b) {
        if (a.kind == FV_DOUBLE) return a.f < b.f;
        if (a.kind == FV_INTEGER) return a.i < b.i;
        return dec_less(a.d, b.d);
    };
    pocket* a = r.array();
    for (uint64_t j = first; j < cols; j += step) {
        for (uint64_t row = 0; row < rows; row++) {
            read_value(r, a, row * cols + j, v);
            int sign;
            bool below_one;
            if (v.kind == FV_DOUBLE) {
                sign = v.f > 0 ? 1 : v.f < 0 ? -1 : 0;
                below_one = v.f > -1 && v.f < 1;
            } else if (v.kind == FV_INTEGER) {
                sign = v.i > 0 ? 1 : v.i < 0 ? -1 : 0;
                below_one = false;
            } else {
                sign = dq_is_zero(v.d) ? 0 : dq_is_negative(v.d) ? -1 : 1;
                below_one = sign && dec_less(dq_abs(v.d), one);
            }
            if (!sign) continue;
            if (below_one) s.any_below_one = true;
            if (sign > 0) {
                if (!have_pos) big = small = v, have_pos = true;
                if (less(big, v)) big = v;
                if (less(v, small)) small = v;
            } else {
                if (!have_neg) low = near = v, have_neg = true;
                if (less(v, low)) low = v;
                if (less(near, v)) near = v;
            }
        }
    }
    if (have_pos) {
        s.largest_positive = value_to_dec(big);
        s.smallest_positive = dq_min(value_to_dec(small), one);
    }
    if (have_neg) {
        s.any_negative = true;
        s.most_negative = dq_min(value_to_dec(low), minus_one);
        s.negative_nearest = dq_max(value_to_dec(near), minus_one);
    }
}

// (width, decimals) pairs into a new int32 vector pushed in the node; returns
// the pair count. One number d is the pair (0, d); a pair of automatic width
// is given to every column so that each is measured on its own.
uint64_t build_pairs(uint64_t cols, temps_node* node) {
    uint64_t nl = pocket_element_count(as_pocket(Larg.pocket));
    int32_t first[2] = {0, 0};
    if (nl == 1 || nl == 2) {
        // Larg's own accessor: the compactor follows the one bound to the
        // register, also while a failed fetch is being reported
        accessor& a = left_accessor;
        acc_init_target(&a, &Larg.pocket, ET_INT16);
        for (uint64_t i = 0; i < nl; i++) {
            a.routine(&a);
            first[i] = a.value.i16;
        }
        if (nl == 1) first[1] = first[0], first[0] = 0;
    }
    uint64_t pairs = nl > 2 ? nl / 2 : (nl != 0 && first[0] == 0 && cols > 1) ? cols : 1;
    temps_push(node, pocket_alloc(ET_INT32, 1, 2 * pairs));
    if (nl > 2) {
        accessor& a = left_accessor;
        acc_init_target(&a, &Larg.pocket, ET_INT16);
        for (uint64_t i = 0; i < nl; i++) {
            a.routine(&a);
            static_cast<int32_t*>(pocket_data(as_pocket(node->pocket)))[i] = a.value.i16;
        }
    } else {
        int32_t* pv = static_cast<int32_t*>(pocket_data(as_pocket(node->pocket)));
        for (uint64_t p = 0; p < pairs; p++) pv[2 * p] = first[0], pv[2 * p + 1] = first[1];
    }
    return pairs;
}

inline int32_t pair_width(int32_t entry) { return entry < 0 ? (-entry) & ~WIDTH_NEGATIVE_FLAG : entry; }

void set_phrase(int32_t width_entry, int32_t decimals) {
    format_phrase_clear();
    format_phrase.width = pair_width(width_entry);
    if (width_entry < 0) {
        format_phrase.decorators[FD_P] = format_text{1, blank_text};
        if ((-width_entry) & WIDTH_NEGATIVE_FLAG) format_phrase.decorators[FD_M] = format_text{2, blank_minus_text};
    }
    if (decimals >= 0) {
        format_phrase.letter = decimals ? U'F' : U'I';
        format_phrase.decimals = decimals;
        format_fi_widths(decimals ? 1 : 0);
    } else {
        format_phrase.letter = U'E';
        format_phrase.decimals = -decimals;
        format_e_widths();
    }
}

// The general path: the left argument in Larg, the right one in the slot, the
// result into Rslt.
void format_by_spec_general(word* slot) {
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "fmt", __LINE__);
    pocket* r = as_pocket(*slot);
    const unsigned rank = pocket_rank(r);
    const uint64_t cols = rank ? r->w[rank - 1] : 1;
    uint64_t rows = 1;
    for (unsigned k = 0; k + 1 < rank; k++) rows *= r->w[k];
    const uint64_t nl = pocket_element_count(l);
    if ((nl == 0 && cols != 0) || (nl > 2 && (nl % 2 || cols % (nl / 2))))
        signal_error(ERR_LENGTH, 0, 0, "fmt", __LINE__);
    temps_node pairs_node, converted;
    const uint64_t pairs = build_pairs(cols, &pairs_node);
    right_view view;
    const bool pushed = right_argument(slot, &converted, &view);

    // widths: automatic ones measured, negative ones refused
    uint64_t total = 0;
    for (uint64_t p = 0; p < pairs; p++) {
        int32_t* pv = static_cast<int32_t*>(pocket_data(as_pocket(pairs_node.pocket)));
        int32_t w = pv[2 * p];
        if (w < 0) signal_error(ERR_DOMAIN, 0, 0, "fmt", __LINE__);
        if (w == 0) {
            width_scan s;
            scan_columns(view, rows, cols, p, pairs, s);
            w = automatic_width(s, pv[2 * p + 1]);
            pv[2 * p] = -(w | (s.any_negative ? WIDTH_NEGATIVE_FLAG : 0));
        }
        total += uint64_t(w);
    }

    uint64_t row_width, count;
    if (__builtin_mul_overflow(cols / pairs, total, &row_width) || __builtin_mul_overflow(rows, row_width, &count))
        signal_error(ERR_LIMIT, 0, 0, "fmt", __LINE__);
    uint64_t shape[16];
    r = as_pocket(*slot);
    for (unsigned k = 0; k + 1 < rank; k++) shape[k] = r->w[k];
    shape[rank ? rank - 1 : 0] = row_width;
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc_shaped(ET_WCHAR32, rank ? rank : 1, shape));

    // Nothing below allocates: the addresses stay good.
    char32_t* out = static_cast<char32_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const int32_t* pv = static_cast<const int32_t*>(pocket_data(as_pocket(pairs_node.pocket)));
    pocket* a = view.array();
    format_value v{};
    v.source_type = view.source_type;
    uint64_t offset = 0, fields = 0;
    for (uint64_t p = 0; p < pairs; p++) {
        set_phrase(pv[2 * p], pv[2 * p + 1]);
        const char32_t letter = format_phrase.letter;
        for (uint64_t j = p; j < cols; j += pairs) {
            char32_t* field = out + (j / pairs) * total + offset;
            for (uint64_t row = 0; row < rows; row++, field += row_width) {
                // the result holds characters only: it may go half written
                interrupt_poll_every(++fields, "fmt", __LINE__);
                read_value(view, a, row * cols + j, v);
                format_field = field;
                if (letter == U'E') format_field_E(v);
                else format_field_FI(v, letter == U'F');
            }
        }
        offset += uint64_t(pair_width(pv[2 * p]));
    }
    if (pushed) {
        temps_pop(&converted);
        release_slot(&converted.pocket);
    }
    temps_pop(&pairs_node);
    release_slot(&pairs_node.pocket);
}

// Formats the few values an array of this type can hold once, as a column,
// and gives each element its value's row.
void format_by_table(bool boolean) {
    const uint64_t values = boolean ? 2 : 256;
    temps_node table, text;
    pocket* t = pocket_alloc(boolean ? ET_BOOLEAN : ET_INT8, 2, values);
    t->w[0] = values;
    t->w[1] = 1;
    if (boolean) static_cast<uint8_t*>(pocket_data(t))[0] = 0x40;
    else for (uint64_t i = 0; i < values; i++) static_cast<int8_t*>(pocket_data(t))[i] = int8_t(int(i) - 128);
    temps_push(&table, t);
    format_by_spec_general(&table.pocket);
    temps_push(&text, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    const uint64_t w = as_pocket(text.pocket)->w[1];
    pocket* r = as_pocket(Rarg.pocket);
    const unsigned rank = pocket_rank(r);
    const uint64_t c = r->w[rank - 1], n = pocket_element_count(r);
    uint64_t shape[16];
    for (unsigned k = 0; k + 1 < rank; k++) shape[k] = r->w[k];
    uint64_t count;
    if (__builtin_mul_overflow(c, w, &shape[rank - 1]) || __builtin_mul_overflow(n / c, shape[rank - 1], &count))
        signal_error(ERR_LIMIT, 0, 0, "fmt", __LINE__);
    Rslt.pocket = as_word(pocket_alloc_shaped(ET_WCHAR32, rank, shape));
    r = as_pocket(Rarg.pocket);
    char32_t* out = static_cast<char32_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const char32_t* rows = static_cast<const char32_t*>(pocket_data(as_pocket(text.pocket)));
    if (boolean) {
        const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(r));
        for (uint64_t i = 0; i < n; i++, out += w)
            memcpy(out, rows + ((bits[i >> 3] >> (7 - (i & 7))) & 1) * w, w * sizeof(char32_t));
    } else {
        const int8_t* d = static_cast<const int8_t*>(pocket_data(r));
        for (uint64_t i = 0; i < n; i++, out += w) memcpy(out, rows + (d[i] + 128) * w, w * sizeof(char32_t));
    }
    temps_pop(&text);
    release_slot(&text.pocket);
    temps_pop(&table);
    release_slot(&table.pocket);
}

}  // namespace

void format_dyadic_handler() {
    release_register(Rslt);
    if (!is_array(Larg.pocket) || !is_array(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "fmt", __LINE__);
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    const uint64_t nl = pocket_element_count(l), n = pocket_element_count(r);
    if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY && pocket_kind_of(l) == KIND_SIMPLE_ARRAY && pocket_rank(l) <= 1) {
        const unsigned type = pocket_type(r), ltype = pocket_type(l);
        if (type == ET_BOOLEAN && n >= BOOLEAN_TABLE_MIN && (nl == 1 || nl == 2)) return format_by_table(true);
        if (type == ET_INT8 && n > SMALL_INTEGER_TABLE_MIN && nl == 2 &&
            (ltype == ET_INT8 || ltype == ET_BOOLEAN) && element_as_integer(l, ltype, 0) != 0)
            return format_by_table(false);
    }
    format_by_spec_general(&Rarg.pocket);
}
