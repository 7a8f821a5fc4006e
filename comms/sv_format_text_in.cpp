// Text read into a value: TAB ends a cell, CR (and an LF after it) a line,
// NUL or the block's end the data. Each cell is a number when the whole of
// it reads as one under the user's separators, else a character vector.
#include <cstring>
#include "arith.h"
#include "utf8form.h"
#include "arrutil.h"
#include "error.h"
#include "numread.h"
#include "root.h"
#include "structural.h"
#include "sv_formats.h"

namespace {

// Splits a block of TAB and CR delimited text into cells and turns it into one array in two
// passes. The measuring pass walks the text with scan, classifies every cell with cell_number and
// records shape, element type and size in the descriptor. The building pass walks the same text
// again and places each cell by that descriptor, so both passes need the same data and the same
// separators and number representation in force. The 8-bit and 16-bit entry points differ just in
// the text_view they set up.
const char SRC[] = "svtextin";
constexpr uint64_t NUMBER_CELL_MAX = 255;  // longer cells are text

// Descriptor flags.
constexpr uint32_t CELL_TEXT8 = 0x80, CELL_TEXT16 = 0x200, CELL_FLOAT = 0x20, CELL_COMPLEX = 0x400,
                   CELL_DECIMAL = 0x1000;

// Borrows the caller's block and never frees it. Positions and lengths throughout are in units,
// not bytes.
struct text_view {
    const uint8_t* data;
    uint64_t units;  // characters in the block (bytes or 16-bit units)
    int width;
};

inline uint32_t unit(const text_view* t, uint64_t i) {
    if (t->width == 1) return t->data[i];
    // Copied bytewise because the block need not be aligned for 16-bit reads.
    uint16_t u;
    memcpy(&u, t->data + 2 * i, 2);
    return u;
}

// The number syntax of the user's locale, made once.
const number_syntax* cell_syntax() {
    static uint32_t minus[1] = {'-'}, point[1], exponent[2] = {'E', 'e'}, skip[1], complex_marks[2] = {'J', 'j'};
    static number_syntax s;
    point[0] = locale_decimal_separator();
    skip[0] = locale_thousands_separator();
    s.sets[NSET_MINUS] = {1, minus};
    s.sets[NSET_POINT] = {1, point};
    s.sets[NSET_EXPONENT] = {2, exponent};
    // With no thousands separator the set has length zero, so character 0 doesn't become one to
    // skip.
    s.sets[NSET_SKIP] = {skip[0] ? 1u : 0u, skip};
    s.sets[NSET_COMPLEX] = {2, complex_marks};
    return &s;
}

// Returns 0 for success. The parser may stop early, so used must equal n: "12abc" is refused here
// although it starts with a number.
int parse_as(const text_view* t, uint64_t from, uint64_t n, parsed_number* v, int repr) {
    uint64_t used = 0;
    int status = t->width == 1 ? parse_number_text8(v, cell_syntax(), t->data + from, n, &used, repr)
                               : parse_number_text16(v, cell_syntax(),
                                                     reinterpret_cast<const char16_t*>(t->data) + from, n, &used, repr);
    return status == NUMREAD_OK && used == n ? 0 : 1;
}

// The element type a cell reads as: ET_FLOAT64, ET_CMPX or ET_DECF_DPD, or
// ET_NESTED for text.
unsigned cell_number(const text_view* t, uint64_t from, uint64_t n, parsed_number* v) {
    // A leading space makes a cell text even if digits follow, so " 12" stays a character vector.
    if (n == 0 || n > NUMBER_CELL_MAX || unit(t, from) == ' ') return ET_NESTED;
    // a 16-bit unit the parser would narrow is no digit
    if (t->width == 2)
        for (uint64_t k = 0; k < n; k++)
            if (unit(t, from + k) > 0xFF) return ET_NESTED;
    // The current float representation decides the first attempt; any setting but decimal is
    // parsed as binary float.
    int repr = float_representation_now() == NUMREAD_DECIMAL ? NUMREAD_DECIMAL : NUMREAD_FLOAT;
    if (parse_as(t, from, n, v, repr) == 0)
        return v->kind == 10 ? ET_CMPX : v->kind == 12 ? ET_DECF_DPD : ET_FLOAT64;
    // A cell that fails as a binary float gets a second try as decimal, and counts only if the
    // parser really produced a decimal value (kind 12).
    if (repr == NUMREAD_FLOAT && parse_as(t, from, n, v, NUMREAD_DECIMAL) == 0 && v->kind == 12) return ET_DECF_DPD;
    return ET_NESTED;
}

// Calls cell(row, column, from, length, context) for every cell; the lines.
template <class F> uint64_t scan(const text_view* t, F cell) {
    uint64_t row = 0, col = 0, start = 0, i = 0;
    bool line_open = false;
    for (; i < t->units; i++) {
        uint32_t c = unit(t, i);
        if (c == 0) break;
        if (c == 9) {
            cell(row, col++, start, i - start);
            start = i + 1;
            line_open = true;
        } else if (c == 13) {
            cell(row, col, start, i - start);
            row++;
            col = 0;
            if (i + 1 < t->units && unit(t, i + 1) == 10) i++;
            start = i + 1;
            line_open = false;
        } else {
            line_open = true;
        }
    }
    if (line_open) {
        cell(row, col, start, i - start);
        row++;
    }
    return row;
}

// Rows may be ragged: columns comes from the longest one. With no TAB anywhere the result is a
// scalar for one line and a vector otherwise.
void measure_in(sv_descriptor* d, const text_view* t) {
    *d = {};
    uint64_t cells = 0, most_tabs = 0;
    uint32_t flags = 0;
    bool any_tab = false;
    uint64_t words = 0;
    uint64_t rows = scan(t, [&](uint64_t, uint64_t col, uint64_t from, uint64_t n) {
        cells++;
        if (col) any_tab = true;
        if (col > most_tabs) most_tabs = col;
        parsed_number v;
        unsigned type = cell_number(t, from, n, &v);
        flags |= type == ET_NESTED ? (t->width == 1 ? CELL_TEXT8 : CELL_TEXT16)
               : type == ET_CMPX ? CELL_COMPLEX : type == ET_DECF_DPD ? CELL_DECIMAL : CELL_FLOAT;
        // Text is counted at four bytes a unit, the widest form cell_text can allocate, so joining
        // surrogates or squeezing can only need less.
        words += pocket_size_words(type == ET_NESTED ? ET_WCHAR32 : type, type == ET_NESTED ? 1 : 0,
                                   type == ET_NESTED ? n : 1);
    });
    d->rows = rows;
    d->columns = any_tab ? most_tabs + 1 : 1;
    d->rank = any_tab ? 2 : rows == 1 ? 0 : 1;
    d->cells = cells;
    d->flags = flags;
    // One text cell, or no cells at all, makes the result nested. Otherwise complex outranks
    // decimal, and decimal outranks float.
    d->type = (flags & (CELL_TEXT8 | CELL_TEXT16)) || !cells ? ET_NESTED
            : (flags & CELL_COMPLEX) ? ET_CMPX : (flags & CELL_DECIMAL) ? ET_DECF_DPD : ET_FLOAT64;
    d->words = words + pocket_size_words(ET_NESTED, d->rank, rows * d->columns) + 1;
}

pocket* cell_text(const text_view* t, uint64_t from, uint64_t n) {
    if (n == 0) return add_ref(shared_empty_char());
    if (t->width == 1) {
        pocket* p = pocket_alloc(ET_WCHAR8, 1, n);
        memcpy(pocket_data(p), t->data + from, n);
        return p;
    }
    // surrogate pairs are joined into one character
    uint64_t chars = 0;
    // This count must use the same pairing test as the loop that stores, or the array would be
    // over- or underfilled. 0xD83D followed by 0xDE00 counts once; a surrogate without its partner
    // counts as a character of its own.
    for (uint64_t k = 0; k < n; k++, chars++) {
        uint32_t u = unit(t, from + k);
        if (utf16_high(u) && k + 1 < n && utf16_low(unit(t, from + k + 1))) k++;
    }
    pocket* p = pocket_alloc(ET_WCHAR32, 1, chars);
    uint32_t* o = static_cast<uint32_t*>(pocket_data(p));
    for (uint64_t k = 0; k < n; k++) {
        uint32_t u = unit(t, from + k);
        if (utf16_high(u) && k + 1 < n && utf16_low(unit(t, from + k + 1))) u = utf16_join(u, unit(t, from + ++k));
        *o++ = u;
    }
    squeeze_array(p);
    return p;
}

// The cell is parsed again here since the descriptor keeps just totals, not values.
pocket* cell_value(const text_view* t, uint64_t from, uint64_t n) {
    parsed_number v;
    switch (cell_number(t, from, n, &v)) {
    case ET_FLOAT64: return float_scalar(v.re);
    case ET_CMPX: return cmpx_scalar(v.re, v.im);
    case ET_DECF_DPD: return decf_scalar(v.dec);
    default: return cell_text(t, from, n);
    }
}

pocket* build_in(const text_view* t, const sv_descriptor* d) {
    if (d->cells == 0) return add_ref(shared_constant(SC_ENCLOSED_EMPTY_CHAR));
    uint64_t shape[2] = {d->rows, d->columns};
    temps_node out;
    temps_push(&out, pocket_alloc_shaped(ET_NESTED, d->rank, shape));
    bool text = d->type == ET_NESTED;
    uint64_t count = pocket_element_count(as_pocket(out.pocket));
    // Every slot gets a valid reference first, so cells missing from short rows read as empty text
    // or zero, and release_slot below has a real item to drop.
    for (uint64_t k = 0; k < count; k++)
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[k] =
            as_word(add_ref(text ? shared_empty_char() : shared_zero()));
    uint64_t columns = d->columns;
    scan(t, [&](uint64_t row, uint64_t col, uint64_t from, uint64_t n) {
        uint64_t at = d->rank == 0 ? 0 : d->rank == 1 ? row : row * columns + col;
        // Keeps the store inside the array if the descriptor describes fewer cells than the text
        // now yields.
        if (at >= count) return;
        pocket* cell = cell_value(t, from, n);
        // The slot's address is taken after cell_value, so no pointer into the array is held
        // across its allocations.
        word* slot = &static_cast<word*>(pocket_data(as_pocket(out.pocket)))[at];
        release_slot(slot);
        *slot = as_word(cell);
    });
    if (d->rank == 0) {
        // a single cell is that value itself
        word item = static_cast<word*>(pocket_data(as_pocket(out.pocket)))[0];
        // The item needs its own reference before the enclosing array is released, since that
        // array may hold the last one.
        add_ref(as_pocket(item));
        release_slot(&out.pocket);
        out.pocket = item;
        if (!text) squeeze_array(as_pocket(out.pocket));
    } else if (!text) {
        // The array was built nested even for all-numeric data; whether it has become a simple
        // array is tested before squeezing.
        nested_content_kind(&out.pocket);
        if (pocket_kind_of(as_pocket(out.pocket)) == KIND_SIMPLE_ARRAY) squeeze_array(as_pocket(out.pocket));
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

}  // namespace

void text8_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size) {
    text_view t{data, size, 1};
    measure_in(d, &t);
}
pocket* text8_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d) {
    text_view t{data, size, 1};
    return build_in(&t, d);
}
void text16_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size) {
    // An odd last byte is dropped by the division.
    text_view t{data, size / 2, 2};
    measure_in(d, &t);
}
pocket* text16_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d) {
    text_view t{data, size / 2, 2};
    return build_in(&t, d);
}
