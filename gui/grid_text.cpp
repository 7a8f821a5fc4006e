// The text a Grid cell shows: characters as they are, numbers in the print
// precision with "-" for negatives, matrices line by line.
#include <cmath>
#include <cstring>

#include "grid_record.h"
#include "display.h"
#include "elemread.h"
#include "gui_model.h"
#include "sysvars.h"

namespace {

constexpr int TEXT_CAP = 2048;   // tuned: one cell's text at most, with its terminator
char16_t text[TEXT_CAP];

int put_integer(char16_t* out, int64_t v) {
    char16_t tmp[24];
    int k = 0;
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    do tmp[k++] = char16_t(u'0' + u % 10), u /= 10;
    while (u);
    int len = 0;
    if (v < 0) out[len++] = u'-';
    while (k) out[len++] = tmp[--k];
    return len;
}

// Half a unit in the k-th place, divided down as the loop once did, from a
// table: a chain of divisions per cell was most of a page's formatting.
constexpr int PLACES = 32;
struct half_units {
    double h[PLACES];
    constexpr half_units() : h{0.5} {
        for (int j = 1; j < PLACES; j++) h[j] = h[j - 1] / 10;
    }
};
constexpr half_units halves;   // made when compiled: no guard on each read

inline double half_unit(int k) { return halves.h[k < 0 ? 0 : k >= PLACES ? PLACES - 1 : k]; }

// nearbyint without the library call: below 2^51 adding and taking away
// 1.5 * 2^52 rounds to the nearest whole number, ties to even, in the
// rounding mode the interpreter keeps (only a zero's sign may differ).
inline double round_whole(double v) {
    constexpr double SHIFT = 0x1.8p52;
    if (!(std::fabs(v) < 0x1p51)) return std::nearbyint(v);
    return (v + SHIFT) - SHIFT;
}

constexpr uint64_t POWERS_OF_TEN[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                        100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                        1000000000000ull, 10000000000000ull, 100000000000000ull,
                                        1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                        1000000000000000000ull, 10000000000000000000ull};

// The decimal digits of u, at least 1.
inline int digit_count(uint64_t u) {
    int guess = ((64 - __builtin_clzll(u | 1)) * 1233) >> 12;   // log10 of 2 is near 1233/4096
    int k = guess + (guess < 20 && u >= POWERS_OF_TEN[guess]);
    return k ? k : 1;
}

// Two digits at a time, lowest first, into digits (as characters); their count.
inline int low_digits_first(uint64_t u, char16_t* digits) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int k = 0;
    while (u >= 100) {
        unsigned r = unsigned(u % 100);
        u /= 100;
        digits[k++] = char16_t(pairs[2 * r + 1]);
        digits[k++] = char16_t(pairs[2 * r]);
    }
    if (u >= 10) {
        digits[k++] = char16_t(pairs[2 * u + 1]);
        digits[k++] = char16_t(pairs[2 * u]);
    } else {
        digits[k++] = char16_t(u'0' + u);
    }
    return k;
}

// A number with one or two decimals (most cells of money and measures) that
// the print precision shows whole: written directly, as the general
// conversion would write it. 0 when it is not such a number.
int put_short_decimal(char16_t* out, double x, int pp) {
    constexpr double LIMIT = 1e12;   // well inside the doubles that hold every such decimal
    constexpr int EXACT_ONLY_PP = 16;   // from here on the precision sees the binary error
    for (int places = 1, scale = 10; places <= 2; places++, scale *= 10) {
        double m = round_whole(x * scale);
        if (!(m > -LIMIT && m < LIMIT)) continue;
        uint64_t u = uint64_t(m < 0 ? -m : m);
        bool exact = m / scale == x;
        if (!exact) {
            // the nearness test below with the largest half unit the digits
            // could give: most decimals with more places fail it before their
            // digits are written
            if (pp >= EXACT_ONLY_PP) continue;
            int most = digit_count(u);
            if (!(std::fabs(x * scale - m) + std::fabs(m) * 0x1p-50 < half_unit(pp - most))) continue;
        }
        char16_t digits[24];
        int k = low_digits_first(u, digits);
        int significant = k;
        while (significant > 1 && digits[significant - 1] == u'0') significant--;
        if (significant > pp) continue;
        if (!exact) {
            // near enough that rounding to the print precision gives the decimal
            // (the product's own rounding counted in)
            if (pp >= EXACT_ONLY_PP) continue;
            double half = half_unit(pp - significant);
            if (!(std::fabs(x * scale - m) + std::fabs(m) * 0x1p-50 < half)) continue;
        }
        while (k <= places) digits[k++] = u'0';   // a leading 0 before the point
        int len = 0;
        if (m < 0) out[len++] = u'-';
        for (int j = k - 1; j >= places; j--) out[len++] = digits[j];
        out[len++] = u'.';
        for (int j = places - 1; j >= 0; j--) out[len++] = digits[j];
        // a last 0 means fewer places serve: the first pass wrote it already
        return digits[0] == u'0' ? 0 : len;
    }
    return 0;
}

int put_number(char16_t* out, int cap, const void* d, unsigned type, uint64_t i, int pp) {
    switch (type) {
        case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32: case ET_INT64:
            return put_integer(out, int64_t(element_double(d, type, i, 0)));
        case ET_FLOAT64: {
            double x = static_cast<const double*>(d)[i];
            if (x > -1e15 && x < 1e15 && x == double(int64_t(x))) return put_integer(out, int64_t(x));
            if (int len = put_short_decimal(out, x, pp)) return len;
            number_text_measure m;
            const char16_t* t = double_to_text(x, pp, 0, 0, &m, u'.', u'-');
            int len = m.length < cap ? m.length : cap;
            memcpy(out, t, size_t(len) * sizeof(char16_t));
            return len;
        }
        default: return 0;
    }
}

bool numeric_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}
bool char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// A simple array as lines: characters as they are, numbers one blank apart.
int array_text(pocket* p, int* flags, int pp) {
    unsigned t = pocket_type(p), rank = pocket_rank(p);
    uint64_t count = pocket_element_count(p);
    uint64_t width = rank == 0 ? 1 : pocket_shape(p)[rank - 1];
    const void* d = pocket_data(p);
    bool chars = char_type(t);
    if (!chars && !numeric_type(t)) return 0;
    if (!chars && count == 1) *flags |= GT_NUMERIC;
    int len = 0;
    for (uint64_t i = 0; i < count && len < TEXT_CAP - 48; i++) {
        if (width && i && i % width == 0) {
            text[len++] = u'\r', text[len++] = u'\n';
            *flags |= GT_LINES;
        } else if (!chars && i) {
            text[len++] = u' ';
        }
        if (chars) text[len++] = char16_t(element_char(d, t, i));
        else len += put_number(text + len, TEXT_CAP - 1 - len, d, t, i, pp);
    }
    return len;
}

// A nested vector of simple scalars and vectors as its mix shows it: one row
// an item, shorter numeric rows padded with 0 (characters with blanks, which
// show as nothing); items of both kinds, or deeper ones, one blank apart.
int nested_text(pocket* p, int* flags, int pp) {
    uint64_t count = pocket_element_count(p);
    if (pocket_rank(p) > 1 || !count) return 0;
    const word* items = gui_items(as_word(p));
    bool chars = false, numbers = false;
    uint64_t width = 0;
    for (uint64_t i = 0; i < count; i++) {
        if (!is_pocket_word(items[i])) return 0;
        pocket* q = as_pocket(items[i]);
        if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) > 1) return 0;
        unsigned t = pocket_type(q);
        if (!pocket_element_count(q)) continue;
        (char_type(t) ? chars : numbers) = true;
        if (!char_type(t) && !numeric_type(t)) return 0;
        width = pocket_element_count(q) > width ? pocket_element_count(q) : width;
    }
    bool mixed = chars && numbers;
    int len = 0;
    for (uint64_t i = 0; i < count && len < TEXT_CAP - 48; i++) {
        pocket* q = as_pocket(items[i]);
        unsigned t = pocket_type(q);
        uint64_t k = pocket_element_count(q);
        if (i && mixed) {
            text[len++] = u' ';
        } else if (i) {
            text[len++] = u'\r', text[len++] = u'\n';
            *flags |= GT_LINES;
        }
        for (uint64_t j = 0; j < (mixed || chars ? k : width) && len < TEXT_CAP - 48; j++) {
            if (char_type(t) && j < k) {
                text[len++] = char16_t(element_char(pocket_data(q), t, j));
                continue;
            }
            if (j) text[len++] = u' ';
            if (j < k) len += put_number(text + len, TEXT_CAP - 1 - len, pocket_data(q), t, j, pp);
            else text[len++] = u'0';
        }
    }
    return len;
}

bool cell_set(const grid_text_source& src, int64_t index) {
    if (src.set_bits) return uint64_t(index) >= src.set_count || (src.set_bits[index >> 3] >> (7 - (index & 7)) & 1);
    pocket* s = src.cell_set;
    if (!s || pocket_type(s) != ET_BOOLEAN || uint64_t(index) >= pocket_element_count(s)) return true;
    return element_double(pocket_data(s), ET_BOOLEAN, uint64_t(index), 1) != 0;
}

}  // namespace

void grid_text_source_read(int n, grid_text_source* out) {
    word v = grid_link(n, GL_VALUES), c = grid_extra(n, GX_CELL_SET);
    grid_shape(n, &out->rows, &out->cols);
    out->values = v ? as_pocket(v) : nullptr;
    out->cell_set = c ? as_pocket(c) : nullptr;
    out->pp = current_pp();
    out->set_bits = nullptr, out->set_count = 0;
    if (out->cell_set && pocket_type(out->cell_set) == ET_BOOLEAN) {
        out->set_bits = static_cast<const uint8_t*>(pocket_data(out->cell_set));
        out->set_count = pocket_element_count(out->cell_set);
    }
}

const char16_t* grid_cell_text(int n, int64_t col, int64_t row, bool editor, int* flags, int* length) {
    grid_text_source src;
    grid_text_source_read(n, &src);
    return grid_cell_text_from(src, col, row, editor, flags, length);
}

const char16_t* grid_cell_text_from(const grid_text_source& src, int64_t col, int64_t row, bool editor, int* flags,
                                    int* length) {
    (void)editor;
    *flags = 0;
    *length = 0;
    text[0] = 0;
    int64_t rows = src.rows, cols = src.cols;
    if (!src.values || col < 0 || row < 0 || col >= cols || row >= rows) return text;
    int64_t index = row * cols + col;
    if (!cell_set(src, index)) return text;
    pocket* v = src.values;
    int len = 0, pp = src.pp ? src.pp : current_pp();
    if (pocket_kind_of(v) == KIND_SIMPLE_ARRAY) {
        unsigned t = pocket_type(v);
        if (char_type(t)) {
            text[len++] = char16_t(element_char(pocket_data(v), t, uint64_t(index)));
        } else if (numeric_type(t)) {
            *flags |= GT_NUMERIC;
            len = put_number(text, TEXT_CAP - 1, pocket_data(v), t, uint64_t(index), pp);
        }
    } else if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        word item = gui_items(as_word(v))[index];
        if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_SIMPLE_ARRAY)
            len = array_text(as_pocket(item), flags, pp);
        else if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY)
            len = nested_text(as_pocket(item), flags, pp);
    }
    text[len] = 0;
    *length = len;
    return text;
}

bool grid_cell_number(const grid_text_source& src, int64_t col, int64_t row, double* out) {
    if (!src.values || col < 0 || row < 0 || col >= src.cols || row >= src.rows) return false;
    int64_t index = row * src.cols + col;
    if (!cell_set(src, index)) return false;
    pocket* v = src.values;
    if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        word item = gui_items(as_word(v))[index];
        if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) != KIND_SIMPLE_ARRAY ||
            pocket_element_count(as_pocket(item)) != 1)
            return false;
        v = as_pocket(item);
        index = 0;
    } else if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY) {
        return false;
    }
    unsigned t = pocket_type(v);
    if (!numeric_type(t) || t == ET_CMPX) return false;
    double x = element_double(pocket_data(v), t, uint64_t(index), __builtin_nan(""));
    if (x != x) return false;
    *out = x;
    return true;
}
