// The XlTable format: a table record (rows, columns), then records of
// floats, strings, Booleans, error codes, blanks and 16-bit integers
// filling the cells in row-major order. Input is checked against its own
// sizes before any cell is read.
#include <cstring>
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "root.h"
#include "status.h"
#include "structural.h"
#include "sv_formats.h"

namespace {

// Reads and writes tables whose cells come as typed records in row-major order, with no address of
// their own. On input, xlt_measure_in walks the records to learn which kinds occur and fills the
// descriptor; xlt_build_in then walks the same data and stores cells at a running position. On
// output, xlt_measure_out checks the value and counts bytes, and xlt_write_out produces the
// records, splitting long runs so that each length fits 16 bits. Both steps of a pair must see
// unchanged data, as the second leaves out checks made by the first.
const char SRC[] = "svxltable";
constexpr uint16_t TDT_TABLE = 16, TDT_FLOAT = 1, TDT_STRING = 2, TDT_BOOL = 3, TDT_ERROR = 4, TDT_BLANK = 5,
                   TDT_INT = 6, TDT_SKIP = 7;
// 8191 * 8 is 65528, while one more float would make 65536.
constexpr uint64_t FLOATS_A_RECORD = 8191;   // the largest count whose record length fits 16 bits
// Each such string takes a length byte and its character, so 32767 of them fill 65534 bytes.
constexpr uint64_t STRINGS_A_RECORD = 32767;  // one-character strings a record, for the same reason
// One bit for each kind of cell met, collected in the descriptor's flags.
constexpr uint32_t SEEN_FLOAT = 1, SEEN_STRING = 2, SEEN_BOOL = 4, SEEN_ERROR = 8, SEEN_BLANK = 16, SEEN_INT = 32;

struct error_text {
    uint16_t code;
    const char* text;
};
const error_text ERROR_TEXTS[] = {
    {42, "#N/A"}, {36, "#NUM!"}, {29, "#NAME?"}, {23, "#REF!"}, {15, "#VALUE"}, {7, "#DIV/0"}, {0, "#NULL!"},
};
// Must equal the number of entries above, since it bounds the search and sizes the arrays that run
// parallel to the table.
constexpr int ERROR_TEXT_COUNT = 7;

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put16(uint8_t* p, uint64_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Shows the reason to the user before raising the error, which itself carries no text.
[[noreturn]] void refuse(const char* text, int line) {
    status_printf2("%s", text);
    signal_error(ERR_NONCE, 0, 0, SRC, line);
}

// The index returned also selects the slot for the shared text in the callers.
int error_index(uint16_t code) {
    for (int k = 0; k < ERROR_TEXT_COUNT; k++)
        if (ERROR_TEXTS[k].code == code) return k;
    return -1;
}

// Walks the records after the table record, calling cell(kind, bytes) for
// every cell; every length is checked against the data and the cells
// against the table's count.
template <class F> void walk(const uint8_t* data, uint64_t size, uint64_t cells, F cell) {
    // Starts after the table record's 4-byte header and its two 16-bit sizes.
    uint64_t at = 8;
    while (cells) {
        // Here at never exceeds size: table_size has required 8 bytes, and each length is checked
        // before at moves past it.
        if (size - at < 4) refuse("data in xltable format ends before its last cell", __LINE__);
        uint16_t type = u16(data + at), length = u16(data + at + 2);
        at += 4;
        if (length > size - at) refuse("data in xltable format has a record longer than the data", __LINE__);
        const uint8_t* r = data + at;
        uint64_t n = 0;
        switch (type) {
        // Bytes left over after the last whole item are ignored, here and for the two-byte kinds.
        case TDT_FLOAT: n = length / 8; break;
        case TDT_BOOL: case TDT_ERROR: case TDT_INT: n = length / 2; break;
        case TDT_BLANK:
            if (length < 2) refuse("data in xltable format has a record longer than the data", __LINE__);
            // A blank record holds a count, not the cells, so its length says nothing about how
            // many there are.
            n = u16(r);
            break;
        case TDT_STRING:
            // Each string is a length byte followed by that many characters. The bytes 2, 'A',
            // 'B', 0 take 3 and then 1, making two cells, "AB" and an empty one. The test against
            // length - k keeps a string from running past its record.
            for (uint64_t k = 0; k < length; k += uint64_t(r[k]) + 1, n++)
                if (uint64_t(r[k]) + 1 > length - k)
                    refuse("data in xltable format has a record longer than the data", __LINE__);
            break;
        case TDT_SKIP: refuse("tdtSkip record in data in xltable format", __LINE__);
        default: refuse("data in xltable format has a record of unknown type", __LINE__);
        }
        // Must precede the calls below: the builder stores at a running position and relies on
        // never being given more cells than it allocated.
        if (n > cells) refuse("data in xltable format has more cells than its table", __LINE__);
        if (type == TDT_BLANK) cell(type, r, n);
        else if (type == TDT_STRING)
            for (uint64_t k = 0; k < length; k += uint64_t(r[k]) + 1) cell(type, r + k, 1);
        else
            for (uint64_t k = 0; k < n; k++) cell(type, r + k * (type == TDT_FLOAT ? 8 : 2), 1);
        cells -= n;
        at += length;
    }
}

// Both sizes are 16-bit, so rows * columns cannot overflow 64 bits. Either may be 0, and then walk
// reads no records.
void table_size(const uint8_t* data, uint64_t size, uint64_t* rows, uint64_t* columns) {
    if (size < 8 || u16(data) != TDT_TABLE || u16(data + 2) < 4)
        refuse("data in xltable format has no tdtTable entry", __LINE__);
    *rows = u16(data + 4);
    *columns = u16(data + 6);
}

}  // namespace

void xlt_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size) {
    *d = {};
    uint64_t rows, columns;
    table_size(data, size, &rows, &columns);
    uint32_t seen = 0;
    uint64_t words = 0;
    // Tracks which error texts are already counted, as the builder makes each one once and shares
    // it.
    bool texts_made[ERROR_TEXT_COUNT] = {};
    walk(data, size, rows * columns, [&](uint16_t type, const uint8_t* r, uint64_t) {
        switch (type) {
        case TDT_FLOAT: seen |= SEEN_FLOAT; words += pocket_size_words(ET_FLOAT64, 0, 1); break;
        case TDT_INT: seen |= SEEN_INT; words += pocket_size_words(ET_INT32, 0, 1); break;
        // No words are added for Booleans or blanks, because the builder uses shared constants for
        // them.
        case TDT_BOOL: seen |= SEEN_BOOL; break;
        case TDT_BLANK: seen |= SEEN_BLANK; break;
        case TDT_STRING: seen |= SEEN_STRING; words += pocket_size_words(ET_WCHAR8, 1, r[0]); break;
        case TDT_ERROR: {
            int k = error_index(u16(r));
            // Unknown codes are stopped here, which lets xlt_build_in use the index without
            // testing it.
            if (k < 0) refuse("Unknown error code in data in xltable format", __LINE__);
            seen |= SEEN_ERROR;
            if (!texts_made[k]) words += pocket_size_words(ET_WCHAR8, 1, strlen(ERROR_TEXTS[k].text));
            texts_made[k] = true;
            break;
        }
        }
    });
    d->rows = rows;
    d->columns = columns;
    d->rank = 2;
    d->flags = seen;
    // Strings, errors and blanks have no place in a float array, so one of them makes the whole
    // table nested. Integers and Booleans alone are widened to floats.
    d->type = seen & (SEEN_STRING | SEEN_ERROR | SEEN_BLANK) ? ET_NESTED : ET_FLOAT64;
    d->words = words + pocket_size_words(d->type, 2, rows * columns);
}

// The descriptor must come from xlt_measure_in on the same data: its type selects the storage, and
// the unnested branch below handles numeric kinds alone.
pocket* xlt_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d) {
    uint64_t rows, columns;
    table_size(data, size, &rows, &columns);
    temps_node out;
    bool nested = d->type == ET_NESTED;
    temps_push(&out, pocket_alloc_matrix(nested ? ET_NESTED : ET_FLOAT64, rows, columns));
    if (nested) {
        word* items = static_cast<word*>(pocket_data(as_pocket(out.pocket)));
        // Gives blanks their final value in advance and ensures that release_slot meets a valid
        // item in each cell.
        for (uint64_t k = 0; k < rows * columns; k++) items[k] = as_word(add_ref(shared_empty_char()));
    } else {
        memset(pocket_data(as_pocket(out.pocket)), 0, rows * columns * sizeof(double));
    }
    // the error texts, each made once
    temps_node texts;
    temps_push(&texts, pocket_alloc(ET_NESTED, 1, ERROR_TEXT_COUNT));
    // Zero marks a text not made yet, so the slots must be cleared before the walk tests them.
    memset(pocket_data(as_pocket(texts.pocket)), 0, ERROR_TEXT_COUNT * sizeof(word));
    uint64_t at = 0;
    walk(data, size, rows * columns, [&](uint16_t type, const uint8_t* r, uint64_t n) {
        // Without text, errors or blanks, each call is one number and at moves by one.
        if (!nested) {
            double* o = static_cast<double*>(pocket_data(as_pocket(out.pocket)));
            double v = 0;
            // Copied bytewise, since a float in the data need not be aligned.
            if (type == TDT_FLOAT) memcpy(&v, r, 8);
            else if (type == TDT_BOOL) v = u16(r) ? 1 : 0;
            else v = u16(r);
            o[at++] = v;
            return;
        }
        if (type == TDT_BLANK) {
            at += n;  // the cells stay empty character vectors
            return;
        }
        pocket* value;
        if (type == TDT_FLOAT) {
            double v;
            memcpy(&v, r, 8);
            value = float_scalar(v);
        } else if (type == TDT_BOOL) {
            value = add_ref(u16(r) ? shared_one() : shared_zero());
        } else if (type == TDT_INT) {
            // The 16 bits are read as unsigned, so 0xFFFF gives 65535.
            value = scalar_int_array(int32_t(u16(r)));
        } else if (type == TDT_STRING) {
            if (r[0] == 0) value = add_ref(shared_empty_char());
            else {
                value = pocket_alloc(ET_WCHAR8, 1, r[0]);
                memcpy(pocket_data(value), r + 1, r[0]);
            }
        } else {
            int k = error_index(u16(r));
            word* made = &static_cast<word*>(pocket_data(as_pocket(texts.pocket)))[k];
            if (!*made) {
                pocket* t = narrow_string_array(ERROR_TEXTS[k].text);
                // The slot's address is taken anew after the text is made, so the pointer is not
                // carried across an allocation.
                made = &static_cast<word*>(pocket_data(as_pocket(texts.pocket)))[k];
                *made = as_word(t);
            }
            // The cell takes its own reference; the one in texts is dropped when that array is
            // released at the end.
            value = add_ref(as_pocket(*made));
        }
        word* slot = &static_cast<word*>(pocket_data(as_pocket(out.pocket)))[at++];
        // Drops the reference to the empty vector placed there by the fill.
        release_slot(slot);
        *slot = as_word(value);
    });
    // Slots still zero are given a real item before the array is released, so that each of them
    // holds a valid pocket by then.
    for (int k = 0; k < ERROR_TEXT_COUNT; k++) {
        word* made = &static_cast<word*>(pocket_data(as_pocket(texts.pocket)))[k];
        if (!*made) *made = as_word(add_ref(shared_empty_char()));
    }
    temps_pop(&texts);
    release_slot(&texts.pocket);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

namespace {

// A vector becomes one row and a scalar a single cell. Higher ranks are refused by xlt_measure_out
// beforehand.
void shape_2d(pocket* p, uint64_t* rows, uint64_t* columns) {
    unsigned rank = pocket_rank(p);
    *rows = rank == 2 ? pocket_shape(p)[0] : 1;
    *columns = rank == 2 ? pocket_shape(p)[1] : rank == 1 ? pocket_shape(p)[0] : 1;
}

bool narrow_chars(pocket* p) {
    for (uint64_t k = 0; k < pocket_element_count(p); k++)
        if (element_char(pocket_data(p), pocket_type(p), k) > 0xFF) return false;
    return true;
}

// 64-bit integers are left out because a double holds them exactly only up to 2^53. Decimal and
// complex arrays are excluded too, although item_number accepts such scalars inside a nested
// array.
bool is_plain_number_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64;
}

// A scalar number item as a float; complex with an imaginary part is refused.
double item_number(pocket* p) {
    unsigned t = pocket_type(p);
    if (t == ET_CMPX) {
        const double* z = static_cast<const double*>(pocket_data(p));
        if (z[1] != 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        return z[0];
    }
    if (t == ET_DECF_DPD) return dq_to_double(*static_cast<const decQuad*>(pocket_data(p)));
    return element_double(pocket_data(p), t, 0, 0);
}

// The bytes of one item of a nested array.
uint64_t item_bytes(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(w);
    uint64_t n = pocket_element_count(p);
    if (is_char_type(pocket_type(p))) {
        if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        // The length is stored in one byte.
        if (n > 255) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        if (!narrow_chars(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        // Every item gets its own record: a 4-byte header, the length byte and the text. "AB"
        // takes 7 bytes.
        return 5 + n;
    }
    if (pocket_rank(p) == 0) {
        // The result is discarded; the call is made so that an unwritable complex number fails
        // before any output.
        item_number(p);
        return 12;
    }
    // An empty numeric vector is written as an empty string, hence header and length byte only.
    if (pocket_rank(p) == 1 && n == 0) return 5;
    signal_error(pocket_rank(p) == 1 ? ERR_LENGTH : ERR_RANK, 0, 0, SRC, __LINE__);
}

}  // namespace

uint64_t xlt_measure_out(word* slot) {
    if (!is_pocket_word(*slot) || !pocket_is_array(as_pocket(*slot))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(*slot);
    if (pocket_rank(p) > 2) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    uint64_t rows, columns;
    shape_2d(p, &rows, &columns);
    // Both sizes are stored in 16 bits.
    if (rows > 65535 || columns > 65535) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(p), bytes = 8;
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        for (uint64_t k = 0; k < n; k++) bytes += item_bytes(static_cast<word*>(pocket_data(p))[k]);
    } else if (is_char_type(t)) {
        if (!narrow_chars(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        // Rounds the number of records up: 40000 characters need 2 records, so 8 + 2 * 4 + 80000 =
        // 80016 bytes in all. No characters means no record.
        bytes += 4 * ((n + STRINGS_A_RECORD - 1) / STRINGS_A_RECORD) + 2 * n;
    } else {
        // only types a float record holds exactly are written
        if (!is_plain_number_type(t)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        // An empty numeric array still gets one float record of length 0, matching the do loop in
        // xlt_write_out. Three numbers take 8 + 4 + 24 = 36 bytes.
        bytes += 4 * (n ? (n + FLOATS_A_RECORD - 1) / FLOATS_A_RECORD : 1) + 8 * n;
    }
    return bytes;
}

// Works on a value already accepted by xlt_measure_out; of the limits, only the buffer's size is
// tested again here.
void xlt_write_out(word* slot, uint8_t* out, uint64_t size) {
    pocket* p = as_pocket(*slot);
    uint64_t rows, columns;
    shape_2d(p, &rows, &columns);
    uint8_t* o = out;
    uint8_t* end = out + size;
    auto room = [&](uint64_t n) {
        if (uint64_t(end - o) < n) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    };
    auto record = [&](uint16_t type, uint64_t length) {
        // Reserves header and contents at once, so the stores that follow a record call need no
        // check.
        room(4 + length);
        put16(o, type);
        put16(o + 2, length);
        o += 4;
    };
    record(TDT_TABLE, 4);
    put16(o, rows);
    put16(o + 2, columns);
    o += 4;
    uint64_t n = pocket_element_count(p);
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        for (uint64_t k = 0; k < n; k++) {
            pocket* item = as_pocket(static_cast<word*>(pocket_data(p))[k]);
            uint64_t m = pocket_element_count(item);
            if (is_char_type(pocket_type(item))) {
                record(TDT_STRING, 1 + m);
                *o++ = uint8_t(m);
                for (uint64_t c = 0; c < m; c++) *o++ = uint8_t(element_char(pocket_data(item), pocket_type(item), c));
            } else if (pocket_rank(item) == 0) {
                record(TDT_FLOAT, 8);
                double v = item_number(item);
                memcpy(o, &v, 8);
                o += 8;
            } else {
                // What reaches this branch is an empty numeric vector, the one non-scalar numeric
                // item the measuring step lets through. It is written as a string of length 0.
                record(TDT_STRING, 1);
                *o++ = 0;
            }
        }
    } else if (is_char_type(t)) {
        // A simple character array becomes one-character strings, each preceded by its length byte
        // of 1, because every element is a cell of its own.
        for (uint64_t k = 0; k < n; k += STRINGS_A_RECORD) {
            uint64_t m = n - k < STRINGS_A_RECORD ? n - k : STRINGS_A_RECORD;
            record(TDT_STRING, 2 * m);
            for (uint64_t c = 0; c < m; c++) {
                *o++ = 1;
                *o++ = uint8_t(element_char(pocket_data(p), t, k + c));
            }
        }
    } else {
        uint64_t k = 0;
        // The body runs once even for n = 0, writing the empty record that xlt_measure_out has
        // counted. For 10000 numbers it writes 8191 and then 1809.
        do {
            uint64_t m = n - k < FLOATS_A_RECORD ? n - k : FLOATS_A_RECORD;
            record(TDT_FLOAT, 8 * m);
            for (uint64_t c = 0; c < m; c++) {
                double v = element_double(pocket_data(p), t, k + c, 0);
                memcpy(o, &v, 8);
                o += 8;
            }
            k += m;
        } while (k < n);
    }
}
