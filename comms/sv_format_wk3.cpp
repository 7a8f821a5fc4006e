// The WK3 worksheet format: a BOF record giving the first and last cell,
// cell records addressed by row, sheet and column, and EOF. Input records
// are checked against the data's size and their cells against the BOF's
// range before anything is stored.
#include <cmath>
#include <cstring>
#include "decquad.h"
#include "elemread.h"
#include "display.h"
#include "error.h"
#include "root.h"
#include "status.h"
#include "structural.h"
#include "sv_formats.h"

namespace {

// Converts between WK3 records and arrays in both directions. For input, wk3_measure_in and then
// wk3_build_in read the range from the BOF record and go through the cells with the same walk, the
// second relying on the descriptor filled by the first. For output, wk3_measure_out validates the
// value and returns the byte count, and wk3_write_out then emits BOF, one record per element and
// EOF into a buffer of that size. Record sizes in item_bytes must therefore match those the
// writer's lambdas produce.
const char SRC[] = "svwk3";
constexpr uint16_t BOF = 0, EOF_RECORD = 1, ERRCELL = 20, NACELL = 21, LABEL = 22, NUMBER = 23, SMALLNUMBER = 24;
constexpr uint16_t BOF_LENGTH = 26;
const char NOT_ACCEPTABLE[] = "Data in wk3 format is not acceptable to APL";

// Assembles the value from single bytes, so neither alignment nor the host's byte order matters.
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put16(uint8_t* p, uint64_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

[[noreturn]] void refuse(int line) {
    status_printf2("%s", NOT_ACCEPTABLE);
    signal_error(ERR_NONCE, 0, 0, SRC, line);
}

// The origin is signed so that walk can subtract it from a record's address and see a negative
// result for a cell before the range.
struct cell_range {
    int64_t row, sheet, column;        // the first cell
    uint64_t rows, sheets, columns;
};

void bof_range(const uint8_t* data, uint64_t size, cell_range* r) {
    // The size test comes first, as it covers every byte read below: 4 of header and 26 of
    // content.
    if (size < 4 + BOF_LENGTH || u16(data) != BOF || u16(data + 2) != BOF_LENGTH) refuse(__LINE__);
    const uint8_t* first = data + 8;
    const uint8_t* last = data + 12;
    r->row = u16(first);
    r->sheet = first[2];
    r->column = first[3];
    int64_t last_row = u16(last), last_sheet = last[2], last_column = last[3];
    // Refusing a reversed range guarantees that each count below is at least 1. First row 2 and
    // last row 5 give 4 rows.
    if (last_row < r->row || last_sheet < r->sheet || last_column < r->column) refuse(__LINE__);
    r->rows = uint64_t(last_row - r->row + 1);
    r->sheets = uint64_t(last_sheet - r->sheet + 1);
    r->columns = uint64_t(last_column - r->column + 1);
}

// The 80-bit extended value stored least significant byte first.
double from_extended(const uint8_t* b) {
    uint64_t mantissa;
    memcpy(&mantissa, b, 8);
    unsigned top = u16(b + 8);
    int exponent = int(top & 0x7FFF);
    double sign = top & 0x8000 ? -1 : 1;
    // The top mantissa bit is the explicit integer bit, so it is shifted out before testing for a
    // fraction: none means infinity, any other bit means NaN.
    if (exponent == 0x7FFF) return mantissa << 1 ? NAN : sign * INFINITY;
    // The mantissa is taken as a 64-bit integer, hence the extra 63. For 1.0 it is 2^63 with
    // exponent 16383, and 2^63 scaled by 2^-63 is 1. Values too large for a double come out
    // infinite, which the callers test with isfinite.
    return sign * std::ldexp(double(mantissa), exponent - 16383 - 63);
}

// Inverse of from_extended. Zero leaves mantissa and exponent at 0 and keeps its sign bit.
void to_extended(double x, uint8_t* b) {
    memset(b, 0, 10);
    unsigned sign = std::signbit(x) ? 0x8000 : 0;
    uint64_t mantissa = 0;
    unsigned exponent = 0;
    if (std::isnan(x)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(x)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (x != 0) {
        int e;
        double m = std::frexp(std::fabs(x), &e);  // in [0.5, 1)
        // Since m is at least 0.5, the product lies in [2^63, 2^64): the integer bit is set and
        // the value fits. For -2.5, m is 0.625 and e is 2, giving mantissa 0xA000000000000000 and
        // exponent 16384, stored with the sign as 0xC000.
        mantissa = uint64_t(std::ldexp(m, 64));
        exponent = unsigned(e - 1 + 16383);
    }
    memcpy(b, &mantissa, 8);
    put16(b + 8, exponent | sign);
}

// The lowest bit chooses the form. When set, three bits pick a factor and the upper twelve are a
// signed count: 0x0035 is 3 times factors[2], or 0.15. When clear, the other fifteen bits are a
// signed integer: 20 means 10.
double small_number(uint16_t packed) {
    static const double factors[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};
    int16_t v = int16_t(packed);
    if (v & 1) return double(v >> 4) * factors[(v >> 1) & 7];
    return double(v >> 1);
}

// Walks the cell records to EOF (or the data's end), calling cell(type,
// index in the result, record data, record length) with every length and
// address checked.
template <class F> void walk(const uint8_t* data, uint64_t size, const cell_range* range, F cell) {
    uint64_t at = 4 + BOF_LENGTH;
    // The subtraction cannot wrap: bof_range has required at least 30 bytes, and at advances by a
    // length only after it is checked against what remains.
    while (size - at >= 4) {
        uint16_t type = u16(data + at), length = u16(data + at + 2);
        at += 4;
        if (length > size - at) refuse(__LINE__);
        const uint8_t* r = data + at;
        at += length;
        if (type == EOF_RECORD) return;
        // Records of other types are stepped over by their length, not refused.
        if (type < ERRCELL || type > SMALLNUMBER) continue;
        // The four address bytes plus the payload: ten for an extended value, two for a packed
        // one, and one prefix byte for a label.
        uint64_t need = type == NUMBER ? 14 : type == SMALLNUMBER ? 6 : type == LABEL ? 5 : 4;
        if (length < need) refuse(__LINE__);
        int64_t row = u16(r) - range->row, sheet = int64_t(r[2]) - range->sheet, column = int64_t(r[3]) - range->column;
        if (row < 0 || uint64_t(row) >= range->rows || sheet < 0 || uint64_t(sheet) >= range->sheets || column < 0 ||
            uint64_t(column) >= range->columns)
            refuse(__LINE__);
        // Columns vary fastest, then rows, then sheets. With 2 sheets, 3 rows and 4 columns, the
        // cell at sheet 1, row 2, column 3 gets 3 + 4 * (2 + 3 * 1) = 23, the last of 24.
        uint64_t index = uint64_t(column) + range->columns * (uint64_t(row) + range->rows * uint64_t(sheet));
        cell(type, index, r, length);
    }
}

// Label text: escapes of one or two following bytes stand for character 127.
template <class F> void label_chars(const uint8_t* r, uint64_t length, F put) {
    // Skips the four address bytes and the label's prefix character. Text ends at a NUL or at the
    // record's end, whichever comes first.
    for (uint64_t k = 5; k < length; k++) {
        uint8_t c = r[k];
        if (c == 0) return;
        if (c == 1) {
            // Byte 1 makes the next byte literal, even a 0 or another escape. The bytes 'A', 1, 5,
            // 16, 9, 9, 'B' give four characters: 'A', 5, 127 and 'B'.
            if (++k < length) put(r[k]);
        } else if ((c >= 2 && c <= 15) || (c >= 24 && c <= 31)) {
            k += 1;
            put(127);
        } else if (c >= 16 && c <= 23) {
            k += 2;
            put(127);
        } else {
            put(c);
        }
    }
}

}  // namespace

// Also serves as the first check of the data: a malformed block is refused here, before any array
// exists.
void wk3_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size) {
    *d = {};
    cell_range range;
    bof_range(data, size, &range);
    uint64_t total = range.rows * range.sheets * range.columns, cells = 0, words = 0;
    bool nested = false;
    walk(data, size, &range, [&](uint16_t type, uint64_t, const uint8_t* r, uint64_t length) {
        cells++;
        if (type == NUMBER) {
            // An infinite or NaN number has to be shown as text by wk3_build_in, which a plain
            // float array could not hold.
            if (!std::isfinite(from_extended(r + 4))) nested = true;
            words += pocket_size_words(ET_FLOAT64, 0, 1);
        } else if (type == SMALLNUMBER) {
            words += pocket_size_words(ET_FLOAT64, 0, 1);
        } else {
            nested = true;
            uint64_t n = 0;
            if (type == LABEL) label_chars(r, length, [&](uint8_t) { n++; });
            // Error and not-available cells are charged five characters, the length of the longer
            // text.
            words += pocket_size_words(ET_WCHAR8, 1, type == LABEL ? n : 5);
        }
    });
    // Fewer records than cells means gaps, and a gap is an empty vector, which again needs a
    // nested array.
    if (cells < total) nested = true;
    d->rows = range.rows;
    d->sheets = range.sheets;
    d->columns = range.columns;
    d->cells = cells;
    d->rank = range.sheets == 1 ? 2 : 3;
    d->type = nested ? ET_NESTED : ET_FLOAT64;
    d->words = words + pocket_size_words(d->type, d->rank, total) + 1;
}

// Expects the descriptor wk3_measure_in made from the same data; its type and rank decide the
// layout here.
pocket* wk3_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d) {
    cell_range range;
    bof_range(data, size, &range);
    uint64_t total = range.rows * range.sheets * range.columns;
    uint64_t shape[3] = {range.sheets, range.rows, range.columns};
    bool nested = d->type == ET_NESTED;
    temps_node out;
    // A single sheet drops the leading axis, so the shape then starts at rows.
    temps_push(&out, pocket_alloc_shaped(nested ? ET_NESTED : ET_FLOAT64, d->rank, d->rank == 2 ? shape + 1 : shape));
    if (nested) {
        word* items = static_cast<word*>(pocket_data(as_pocket(out.pocket)));
        // Cells without a record keep this empty numeric vector. The fill also gives release_slot
        // a valid item when a record arrives.
        for (uint64_t k = 0; k < total; k++) items[k] = as_word(add_ref(shared_empty_numeric()));
    } else {
        memset(pocket_data(as_pocket(out.pocket)), 0, total * sizeof(double));
    }
    temps_node err, na;
    temps_push(&err, nullptr);
    temps_push(&na, nullptr);
    walk(data, size, &range, [&](uint16_t type, uint64_t index, const uint8_t* r, uint64_t length) {
        double v = 0;
        bool number = type == NUMBER || type == SMALLNUMBER;
        if (type == NUMBER) v = from_extended(r + 4);
        if (type == SMALLNUMBER) v = small_number(u16(r + 4));
        if (!nested) {
            static_cast<double*>(pocket_data(as_pocket(out.pocket)))[index] = v;
            return;
        }
        pocket* value;
        if (number && std::isfinite(v)) {
            value = float_scalar(v);
        } else if (type == LABEL) {
            uint64_t n = 0;
            label_chars(r, length, [&](uint8_t) { n++; });
            // The label is decoded twice, once to count and once to store, because the allocation
            // needs the exact length after escapes.
            value = n ? pocket_alloc(ET_WCHAR8, 1, n) : add_ref(shared_empty_char());
            uint8_t* o = n ? static_cast<uint8_t*>(pocket_data(value)) : nullptr;
            if (o) label_chars(r, length, [&](uint8_t c) { *o++ = c; });
        } else {
            // Reached by error cells, not-available cells and non-finite numbers; the last two
            // both show "#NA!". Each text is made at its first use, and all later cells share it
            // by reference.
            temps_node* made = type == ERRCELL ? &err : &na;
            if (!made->pocket) made->pocket = as_word(narrow_string_array(type == ERRCELL ? "#ERR!" : "#NA!"));
            value = add_ref(as_pocket(made->pocket));
        }
        word* slot = &static_cast<word*>(pocket_data(as_pocket(out.pocket)))[index];
        // Releases the previous content, either the fill or the value of an earlier record for the
        // same cell.
        release_slot(slot);
        *slot = as_word(value);
    });
    // Temps are popped in the reverse of the order they were pushed. Releasing the two texts drops
    // just the builder's own references; cells that use them hold theirs.
    temps_pop(&na);
    release_slot(&na.pocket);
    temps_pop(&err);
    release_slot(&err.pocket);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

namespace {

// Missing leading axes count as 1, so a vector becomes one row and a scalar one cell.
void shape_3d(pocket* p, uint64_t* sheets, uint64_t* rows, uint64_t* columns) {
    unsigned rank = pocket_rank(p);
    const uint64_t* s = pocket_shape(p);
    *sheets = rank == 3 ? s[0] : 1;
    *rows = rank == 3 ? s[1] : rank == 2 ? s[0] : 1;
    *columns = rank == 3 ? s[2] : rank == 2 ? s[1] : rank == 1 ? s[0] : 1;
}

// Labels store one byte a character, so anything above 0xFF cannot be written. An empty array
// passes.
bool narrow_chars(pocket* p) {
    for (uint64_t k = 0; k < pocket_element_count(p); k++)
        if (element_char(pocket_data(p), pocket_type(p), k) > 0xFF) return false;
    return true;
}

// A number element as a float; a complex one with an imaginary part is refused.
double number_at(pocket* p, uint64_t k) {
    unsigned t = pocket_type(p);
    if (t == ET_CMPX) {
        const double* z = static_cast<const double*>(pocket_data(p)) + 2 * k;
        if (z[1] != 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        return z[0];
    }
    if (t == ET_DECF_DPD) return dq_to_double(static_cast<const decQuad*>(pocket_data(p))[k]);
    // The comparison with ET_INT32 relies on the smaller integer and Boolean types being numbered
    // below it.
    if (t == ET_INT64 || t == ET_FLOAT64 || t <= ET_INT32) return element_double(pocket_data(p), t, k, 0);
    signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

// Validates an item as well as sizing it, so wk3_write_out can take its kind and shape for
// granted.
uint64_t item_bytes(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(w);
    uint64_t n = pocket_element_count(p);
    if (is_char_type(pocket_type(p))) {
        if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (n > 512) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        if (!narrow_chars(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        // Header 4, address 4, prefix character 1 and closing NUL 1, then the text: "AB" takes 12
        // bytes.
        return 10 + n;
    }
    if (pocket_rank(p) == 0) {
        // Called for its check alone; the value is converted again when written.
        number_at(p, 0);
        return 18;
    }
    // An empty numeric vector is written as an empty label, the same size as empty text.
    if (pocket_rank(p) == 1 && n == 0) return 10;
    signal_error(pocket_rank(p) == 1 ? ERR_LENGTH : ERR_RANK, 0, 0, SRC, __LINE__);
}

}  // namespace

uint64_t wk3_measure_out(word* slot) {
    if (!is_pocket_word(*slot) || !pocket_is_array(as_pocket(*slot))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(*slot);
    if (pocket_rank(p) > 3) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    uint64_t sheets, rows, columns;
    shape_3d(p, &sheets, &rows, &columns);
    // Keeps sheet and column indexes within one byte and row indexes within two.
    if (sheets >= 256 || columns >= 256 || rows > 65535) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    // The fixed 34 bytes are the BOF record, 4 + 26, and the EOF header, 4. A 2 by 3 numeric
    // matrix thus needs 34 + 6 * 18 = 142.
    uint64_t n = pocket_element_count(p), bytes = 34;
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        for (uint64_t k = 0; k < n; k++) bytes += item_bytes(static_cast<word*>(pocket_data(p))[k]);
    } else if (is_char_type(pocket_type(p))) {
        if (!narrow_chars(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        bytes += 11 * n;
    } else {
        for (uint64_t k = 0; k < n; k++) number_at(p, k);
        bytes += 18 * n;
    }
    return bytes;
}

// Takes a value that wk3_measure_out has accepted and does not repeat its checks on rank, kind or
// character range.
void wk3_write_out(word* slot, uint8_t* out, uint64_t size) {
    pocket* p = as_pocket(*slot);
    uint64_t sheets, rows, columns;
    shape_3d(p, &sheets, &rows, &columns);
    uint8_t* o = out;
    uint8_t* end = out + size;
    // Checks room for header and payload together, so the code that fills in the payload needs no
    // tests of its own. It leaves o at the payload's first byte.
    auto record = [&](uint16_t type, uint64_t length) {
        if (uint64_t(end - o) < 4 + length) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        put16(o, type);
        put16(o + 2, length);
        o += 4;
    };
    record(BOF, BOF_LENGTH);
    memset(o, 0, BOF_LENGTH);
    put16(o, 0x1000);
    put16(o + 2, 4);
    // The last cell's address; the first cell's stays zero from the memset. An empty value also
    // gets last cell 0, so bof_range reads it back as a range of one cell with no record.
    put16(o + 8, rows ? rows - 1 : 0);
    o[10] = uint8_t(sheets ? sheets - 1 : 0);
    o[11] = uint8_t(columns ? columns - 1 : 0);
    o[16] = 1;
    o[17] = 2;
    o += BOF_LENGTH;
    uint64_t n = pocket_element_count(p);
    unsigned t = pocket_type(p);
    for (uint64_t k = 0; k < n; k++) {
        // The inverse of walk's index: with 3 rows and 4 columns, k = 23 gives column 3, row 2,
        // sheet 1. An empty array never enters the loop, so the divisors are not zero.
        uint64_t column = k % columns, row = (k / columns) % rows, sheet = k / (columns * rows);
        auto address = [&] {
            put16(o, row);
            o[2] = uint8_t(sheet);
            o[3] = uint8_t(column);
            o += 4;
        };
        auto label = [&](pocket* text, uint64_t from, uint64_t count) {
            // Four address bytes, the prefix and the NUL account for the 6.
            record(LABEL, 6 + count);
            address();
            *o++ = '\'';
            for (uint64_t c = 0; c < count; c++) *o++ = uint8_t(element_char(pocket_data(text), pocket_type(text), from + c));
            *o++ = 0;
        };
        auto number = [&](double v) {
            record(NUMBER, 14);
            address();
            to_extended(v, o);
            o += 10;
        };
        if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            pocket* item = as_pocket(static_cast<word*>(pocket_data(p))[k]);
            if (is_char_type(pocket_type(item))) label(item, 0, pocket_element_count(item));
            else if (pocket_rank(item) == 0) number(number_at(item, 0));
            else label(item, 0, 0);
        } else if (is_char_type(t)) {
            label(p, k, 1);
        } else {
            number(number_at(p, k));
        }
    }
    record(EOF_RECORD, 0);
}
