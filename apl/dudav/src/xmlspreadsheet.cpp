// The "Xml Spreadsheet" clipboard format read into a matrix of cell values:
// the UTF-8 text parsed by ⎕XML keeping all whitespace, then the Table, Row,
// Cell and Data elements walked. Every cell position is checked against the
// declared size before anything is stored.
#include "elemread.h"
#include "xmlspreadsheet.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <double-conversion/double-conversion.h>
#include "error.h"
#include "heap.h"
#include "root.h"
#include "structural.h"
#include "xml.h"

namespace {

// Passed to signal_error with a number that tells one failure site from another, so keep those
// numbers distinct in meaning when adding checks.
const char SRC[] = "xmlspreadsheet";
constexpr int SC_NULL_OBJECT = 8;  // the shared null object ⎕NULL names

// The words are borrowed: a stored word needs a reference of its own, hence the add_ref at the
// places that fill a slot with something already held elsewhere.
inline word* items(word w) { return static_cast<word*>(pocket_data(as_pocket(w))); }

// Exact, case-sensitive match. Anything but a simple array compares unequal, so a nested tag or
// value is just "no match" and never an error.
bool text_is(pocket* p, const char* t) {
    if (!pocket_is_array(p) || pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    uint64_t n = pocket_element_count(p);
    if (n != strlen(t)) return false;
    for (uint64_t k = 0; k < n; k++)
        if (pocket_char(p, k) != uint8_t(t[k])) return false;
    return true;
}

// The text of UTF-8 bytes (one to six bytes a character, no overlong form).
pocket* utf8_text(const uint8_t* b) {
    uint64_t n = 0, chars = 0;
    bool wide = false;
    while (b[n]) {
        // The lead byte gives the number of continuation bytes; -1 marks a stray continuation
        // byte, or FE or FF.
        uint8_t c = b[n];
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3
                 : (c & 0xFC) == 0xF8 ? 4 : (c & 0xFE) == 0xFC ? 5 : -1;
        if (more < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 317);
        // The shift strips the length bits from the lead byte. For C3 A9, more is 1, the mask is
        // 1F, and 3 << 6 | 29 (hex) gives 233.
        uint64_t v = more ? c & (0x7F >> (more + 1)) : c;
        for (int k = 1; k <= more; k++) {
            // This also stops at the end of the text: the closing zero byte fails the test, so a
            // cut-off sequence is refused before anything past it is read.
            if ((b[n + k] & 0xC0) != 0x80) signal_error(ERR_DOMAIN, 0, 0, SRC, 317);
            v = v << 6 | (b[n + k] & 0x3F);
        }
        // Smallest value that needs each length, indexed by the continuation count. C1 81 would
        // decode to 65, below 128, and is refused.
        static const uint64_t least[6] = {0, 128, 2048, 65536, 2097152, 67108864};
        if (more && v < least[more]) signal_error(ERR_DOMAIN, 0, 0, SRC, 317);
        wide |= more > 0;
        n += uint64_t(more) + 1;
        chars++;
    }
    // Pure ASCII stays a narrow array and needs no second pass; one longer character makes the
    // whole text 32-bit.
    if (!wide) return n ? narrow_string_array(reinterpret_cast<const char*>(b)) : add_ref(shared_empty_char());
    pocket* t = pocket_alloc(ET_WCHAR32, 1, chars);
    uint32_t* o = static_cast<uint32_t*>(pocket_data(t));
    // The first pass has validated every sequence, so this one decodes without checks; its length
    // rule must stay in step with the one above.
    for (uint64_t k = 0, i = 0; i < chars; i++) {
        uint8_t c = b[k];
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3
                 : (c & 0xFC) == 0xF8 ? 4 : 5;
        uint64_t v = more ? c & (0x7F >> (more + 1)) : c;
        for (int q = 1; q <= more; q++) v = v << 6 | (b[k + q] & 0x3F);
        o[i] = uint32_t(v);
        k += uint64_t(more) + 1;
    }
    return t;
}

// The value of the row's first attribute of that name, or null.
pocket* attribute(word matrix, uint64_t row, const char* name) {
    // A node is a row of five items: this code uses item 1 as the tag, 2 as the content and 3 as
    // the attributes, a two-column matrix of names and values. Any other shape there counts as no
    // attributes. The pocket returned is borrowed from the matrix.
    pocket* a = as_pocket(items(matrix)[5 * row + 3]);
    if (pocket_kind_of(a) != KIND_NESTED_ARRAY || pocket_rank(a) != 2) return nullptr;
    for (uint64_t k = 0; k < a->w[0]; k++)
        if (text_is(as_pocket(static_cast<word*>(pocket_data(a))[2 * k]), name))
            return as_pocket(static_cast<word*>(pocket_data(a))[2 * k + 1]);
    return nullptr;
}

// A 32-bit decimal integer: blanks, a sign, digits; -1 when empty.
int64_t attribute_int(pocket* v) {
    uint64_t n = pocket_element_count(v), k = 0;
    if (n == 0) return -1;
    while (k < n && pocket_char(v, k) == ' ') k++;
    int64_t sign = 1;
    // k moves past the sign only when there is one. Reading then stops at the first non-digit, so
    // " -12x" gives -12 and text without digits gives 0.
    if (k < n && (pocket_char(v, k) == '-' || pocket_char(v, k) == '+')) sign = pocket_char(v, k++) == '-' ? -1 : 1;
    int64_t x = 0;
    while (k < n && pocket_char(v, k) >= '0' && pocket_char(v, k) <= '9') {
        x = x * 10 + (pocket_char(v, k++) - '0');
        // Clamping after every digit keeps x * 10 from overflowing however long the text is, and
        // bounds rows * cols within 64 bits.
        if (x > 2147483647) x = 2147483647;
    }
    return sign * x;
}

// The number at the start of the text's 8-bit units: "+" left out, ","
// passed among the digits; 0 when there is none. The buffer fits the text.
double number_of(pocket* t, uint64_t from, uint64_t to) {
    // The extra byte keeps the request above zero for an empty range. Skipping characters only
    // shortens the copy, so it cannot overrun.
    char* b = static_cast<char*>(malloc(to - from + 1));
    if (!b) signal_error(ERR_LIMIT, 3, 0, SRC, __LINE__);
    uint64_t n = 0;
    for (uint64_t k = from; k < to; k++) {
        uint32_t c = pocket_char(t, k);
        if (c == '+' || c == ',') continue;
        // A character beyond 8 bits becomes "?", which ends the number there instead of being cut
        // down to a byte that might look like a digit.
        b[n++] = char(c > 255 ? '?' : c);
    }
    using double_conversion::StringToDoubleConverter;
    // With trailing junk allowed, "1,234.5 kg" gives 1234.5; empty or non-numeric text gives 0.0.
    StringToDoubleConverter conv(StringToDoubleConverter::ALLOW_TRAILING_JUNK | StringToDoubleConverter::ALLOW_LEADING_SPACES,
                                 0.0, 0.0, nullptr, nullptr);
    int used = 0;
    double x = conv.StringToDouble(b, int(n), &used);
    free(b);
    // A number too large for a double, such as 1e999, turns into 0 as well.
    return std::isfinite(x) ? x : 0.0;
}

pocket* float_vector(const double* v, uint64_t n) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    memcpy(pocket_data(p), v, n * sizeof(double));
    return p;
}

pocket* to_array(temps_node* m) {
    uint64_t n = as_pocket(m->pocket)->w[0];
    bool workbook = false, worksheet = false, table = false;
    int64_t rows = 0, cols = 0;
    // First pass: find the declared size and refuse a second Workbook, Worksheet or Table. With no
    // Table at all the size stays 0 by 0 and the result is an empty matrix.
    for (uint64_t r = 0; r < n; r++) {
        pocket* tag = as_pocket(items(m->pocket)[5 * r + 1]);
        if (text_is(tag, "Workbook")) {
            if (workbook) signal_error(ERR_DOMAIN, 0, 0, SRC, 117);
            workbook = true;
        } else if (text_is(tag, "Worksheet")) {
            if (worksheet) signal_error(ERR_DOMAIN, 0, 0, SRC, 116);
            worksheet = true;
        } else if (text_is(tag, "Table")) {
            if (table) signal_error(ERR_DOMAIN, 0, 0, SRC, 98);
            table = true;
            pocket* c = attribute(m->pocket, r, "ss:ExpandedColumnCount");
            if (!c) signal_error(ERR_DOMAIN, 0, 0, SRC, 107);
            pocket* w = attribute(m->pocket, r, "ss:ExpandedRowCount");
            if (!w) signal_error(ERR_DOMAIN, 0, 0, SRC, 114);
            cols = attribute_int(c);
            rows = attribute_int(w);
            // a size that is empty or negative describes no table
            if (cols < 0 || rows < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        }
    }
    temps_node out;
    temps_push(&out, pocket_alloc_matrix(ET_NESTED, uint64_t(rows), uint64_t(cols)));
    // An empty matrix still has a first item to fill, which the loop at the end would not reach.
    if (rows * cols == 0) items(out.pocket)[0] = as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
    int64_t row = 0, col = 0;
    // Second pass, in document order: Row and Cell only move the 1-based position, Data stores at
    // it. A Cell with ss:Index 3 sets col to 3, and the next one without an index gets 4.
    for (uint64_t r = 0; r < n; r++) {
        pocket* tag = as_pocket(items(m->pocket)[5 * r + 1]);
        if (text_is(tag, "Row")) {
            pocket* i = attribute(m->pocket, r, "ss:Index");
            row = i ? attribute_int(i) : row + 1;
            col = 0;
        } else if (text_is(tag, "Cell")) {
            pocket* i = attribute(m->pocket, r, "ss:Index");
            col = i ? attribute_int(i) : col + 1;
        } else if (text_is(tag, "Data")) {
            pocket* type = attribute(m->pocket, r, "ss:Type");
            // Tested before the position, so a Data without a type is an error even outside the
            // table.
            if (!type) signal_error(ERR_DOMAIN, 0, 0, SRC, 138);
            // a position outside the declared table is passed over
            if (row < 1 || row > rows || col < 1 || col > cols) continue;
            // Row-major and zero-based: row 2, column 3 of a 4-column table is 1 * 4 + 2 = 6.
            uint64_t at = uint64_t(row - 1) * uint64_t(cols) + uint64_t(col - 1);
            pocket* data = as_pocket(items(m->pocket)[5 * r + 2]);
            uint64_t dn = pocket_element_count(data);
            pocket* value;
            if (text_is(type, "Number")) {
                value = float_scalar(number_of(data, 0, dn));
            } else if (text_is(type, "DateTime")) {
                double fields[7] = {0, 0, 0, 0, 0, 0, 0};
                int f = 0;
                uint64_t start = 0;
                // k runs up to dn itself, so the end of the text closes the last field.
                // "1899-12-31T10:20:30.500" gives 1899 12 31 10 20 30 500; missing fields stay 0
                // and those past the seventh are ignored.
                for (uint64_t k = 0; k <= dn && f < 7; k++) {
                    uint32_t c = k < dn ? pocket_char(data, k) : 0;
                    bool separator = k == dn || c == '-' || c == '.' || c == ':' || c == 'T';
                    if (!separator) continue;
                    // Nothing is stored when k equals start, so a leading "-" is kept as the sign
                    // of the first field: "-5-3" gives -5 and 3.
                    if (k > start) fields[f++] = number_of(data, start, k);
                    // a separator that starts a field belongs to it
                    start = k == start ? k : k + 1;
                }
                value = float_vector(fields, 7);
            } else if (text_is(type, "Boolean")) {
                value = scalar_int_array(text_is(data, "1") ? 1 : 0);
            } else if (text_is(type, "String") || text_is(type, "Error")) {
                // The content is shared with the node matrix, which the caller releases
                // afterwards, so the cell needs its own reference.
                value = add_ref(data);
            } else {
                value = add_ref(shared_constant(SC_NULL_OBJECT));
            }
            word* slot = &items(out.pocket)[at];
            // A second Data at the same position replaces the first, whose reference is dropped
            // here.
            release_slot(slot);
            *slot = as_word(value);
        }
    }
    // Slots still zero had no Data. They must hold a real object before the matrix is handed on.
    for (uint64_t k = 0; k < uint64_t(rows * cols); k++)
        if (!items(out.pocket)[k]) items(out.pocket)[k] = as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
    // This gets the address of the slot, so the result is read from out.pocket only afterwards.
    nested_content_kind(&out.pocket);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

}  // namespace

// The bytes must end in a zero byte. The registers Larg, Rarg and Rslt are overwritten, and the
// caller gets the matrix to own.
pocket* xmlss_convert(const uint8_t* bytes) {
    temps_node text;
    temps_push(&text, utf8_text(bytes));
    temps_node option, name, value;
    temps_push(&name, narrow_string_array("whitespace"));
    temps_push(&value, narrow_string_array("preserve"));
    temps_push(&option, pocket_alloc(ET_NESTED, 1, 2));
    // Both the temps nodes and the option vector hold these strings, so each holder has its own
    // reference to release.
    items(option.pocket)[0] = as_word(add_ref(as_pocket(name.pocket)));
    items(option.pocket)[1] = as_word(add_ref(as_pocket(value.pocket)));
    release_register(Larg);
    release_register(Rarg);
    Larg.pocket = as_word(add_ref(as_pocket(option.pocket)));
    Rarg.pocket = as_word(add_ref(as_pocket(text.pocket)));
    quad_xml();
    release_register(Larg);
    release_register(Rarg);
    temps_node m;
    temps_push(&m, as_pocket(Rslt.pocket));
    // The reference moves from Rslt to m; clearing the register keeps it from being released
    // twice.
    Rslt.pocket = 0;
    pocket* r = to_array(&m);
    // Nodes are popped in the reverse order of their pushes. Popping leaves the pocket alone, so
    // each one is released separately.
    temps_pop(&m); release_slot(&m.pocket);
    temps_pop(&option); release_slot(&option.pocket);
    temps_pop(&value); release_slot(&value.pocket);
    temps_pop(&name); release_slot(&name.pocket);
    temps_pop(&text); release_slot(&text.pocket);
    return r;
}
