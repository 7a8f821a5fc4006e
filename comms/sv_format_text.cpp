// Values written as text: cells separated by TAB, lines ended by CR LF, the
// whole ended by NUL, one byte or one 16-bit unit a character. One walk
// serves both measuring (counting) and writing, so the two always agree.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <double-conversion/double-to-string.h>
#include "decquad.h"
#include "elemread.h"
#include "display.h"
#include "error.h"
#include "host.h"
#include "root.h"
#include "sv_formats.h"

namespace {

const char SRC[] = "svtext";

bool separators_read = false;
uint32_t decimal_separator = '.', thousands_separator = 0;

// The first character of a separator text in the locale's encoding (UTF-8
// or one byte); 0 for an empty text.
uint32_t first_char(const char* s) {
    if (!s || !*s) return 0;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
    if (b[0] < 0x80) return b[0];
    if ((b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) return uint32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    if ((b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80)
        return uint32_t(b[0] & 0x0F) << 12 | uint32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    return b[0];
}

// The user's numeric locale, read without changing the process's own.
void read_separators() {
    separators_read = true;
    decimal_separator = '.';
    thousands_separator = 0;
    locale_t user = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (!user) return;
    locale_t before = uselocale(user);
    const lconv* c = localeconv();
    uint32_t d = first_char(c->decimal_point), t = first_char(c->thousands_sep);
    uselocale(before);
    freelocale(user);
    if (d) decimal_separator = d;
    thousands_separator = t;
}

}  // namespace

uint32_t locale_decimal_separator() {
    if (!separators_read) read_separators();
    return decimal_separator;
}
uint32_t locale_thousands_separator() {
    if (!separators_read) read_separators();
    return thousands_separator;
}
void locale_separators_set(uint32_t decimal, uint32_t thousands) {
    separators_read = decimal != 0;
    decimal_separator = decimal;
    thousands_separator = thousands;
}

namespace {

// Where characters go: counted, and stored when out is set. Characters
// that do not fit the width are refused before anything is allocated.
struct text_sink {
    uint8_t* out;
    uint64_t room;
    uint64_t n;  // characters so far
    int width;   // 1 or 2 bytes a character
};

void put(text_sink* s, uint32_t c) {
    if (c >= (s->width == 1 ? 0x100u : 0x10000u)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (s->out) {
        if ((s->n + 1) * uint64_t(s->width) > s->room) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        if (s->width == 1) s->out[s->n] = uint8_t(c);
        else {
            uint16_t u = uint16_t(c);
            memcpy(s->out + 2 * s->n, &u, 2);
        }
    }
    s->n++;
}

void put_line_end(text_sink* s) {
    put(s, 13);
    put(s, 10);
}

// The characters of a simple character array, up to a NUL among them.
void put_chars(text_sink* s, pocket* p, uint64_t from, uint64_t count) {
    for (uint64_t k = 0; k < count; k++) {
        uint32_t c = element_char(pocket_data(p), pocket_type(p), from + k);
        if (!c) break;
        put(s, c);
    }
}

// A float with the fewest digits that read back as it (at most 17).
int format_float(double x, char* b, int size) {
    using double_conversion::DoubleToStringConverter;
    using double_conversion::StringBuilder;
    static const DoubleToStringConverter conv(DoubleToStringConverter::NO_FLAGS, "INF", "NAN", 'E', -6, 21, 0, 0);
    StringBuilder sb(b, size);
    conv.ToShortest(x, &sb);
    return sb.position() < 0 ? 0 : (sb.Finalize(), int(strlen(b)));
}

// Element i of a simple numeric array as ASCII text; its length.
int format_element(pocket* p, uint64_t i, char* b, int size) {
    unsigned t = pocket_type(p);
    const void* d = pocket_data(p);
    switch (t) {
    case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32: case ET_INT64:
        return snprintf(b, size_t(size), "%lld", static_cast<long long>(element_int(d, t, i)));
    case ET_FLOAT64: return format_float(static_cast<const double*>(d)[i], b, size);
    case ET_CMPX: {
        const double* z = static_cast<const double*>(d) + 2 * i;
        int n = format_float(z[0], b, size);
        if (z[1] != 0 || z[1] != z[1]) {
            b[n++] = 'J';
            n += format_float(z[1], b + n, size - n);
        }
        return n;
    }
    case ET_DECF_DPD: {
        char t43[64];
        dq_to_string(static_cast<const decQuad*>(d)[i], t43);
        return snprintf(b, size_t(size), "%s", t43);
    }
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

void put_number(text_sink* s, pocket* p, uint64_t i) {
    char b[96];
    int n = format_element(p, i, b, int(sizeof b));
    for (int k = 0; k < n; k++) {
        uint32_t c = uint8_t(b[k]);
        if (c == '.') c = locale_decimal_separator();
        put(s, c);
    }
}

bool is_text_item(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) <= 1 && is_char_type(pocket_type(p));
}
bool is_number_item(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0 && !is_char_type(pocket_type(p));
}

// One cell of a class-4 array.
void put_item(text_sink* s, word w) {
    pocket* p = as_pocket(w);
    if (is_char_type(pocket_type(p))) put_chars(s, p, 0, pocket_element_count(p));
    else put_number(s, p, 0);
}

// Rows of cells; a vector is one cell a line.
void put_table(text_sink* s, pocket* p, bool nested) {
    uint64_t rows = pocket_rank(p) == 2 ? pocket_shape(p)[0] : pocket_rank(p) == 1 ? pocket_shape(p)[0] : 1;
    uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : 1;
    for (uint64_t r = 0; r < rows; r++) {
        for (uint64_t c = 0; c < cols; c++) {
            if (c) put(s, 9);
            if (nested) put_item(s, static_cast<word*>(pocket_data(p))[r * cols + c]);
            else put_number(s, p, r * cols + c);
        }
        put_line_end(s);
    }
}

// The value as the session would display it, one line a row.
void put_display(text_sink* s, word* slot) {
    temps_node saved[3];
    registers_park(saved, REG_LARG, 3);
    Rarg.pocket = as_word(add_ref(as_pocket(*slot)));
    format_monadic_handler();
    temps_node picture;
    temps_push(&picture, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    release_register(Rarg);
    registers_unpark(saved, REG_LARG, 3);
    pocket* p = as_pocket(picture.pocket);
    uint64_t rows = pocket_rank(p) == 2 ? pocket_shape(p)[0] : 1;
    uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : pocket_element_count(p);
    for (uint64_t r = 0; r < rows; r++) {
        put_chars(s, p, r * cols, cols);
        put_line_end(s);
    }
    temps_pop(&picture);
    release_slot(&picture.pocket);
}

void put_value(text_sink* s, word* slot) {
    pocket* p = as_pocket(*slot);
    switch (text_class_of(p)) {
    case 0: put_chars(s, p, 0, pocket_element_count(p)); put_line_end(s); break;
    case 1: put_number(s, p, 0); put_line_end(s); break;
    case 2:
        for (uint64_t i = 0; i < pocket_element_count(p); i++) {
            pocket* item = as_pocket(static_cast<word*>(pocket_data(p))[i]);
            put_chars(s, item, 0, pocket_element_count(item));
            put_line_end(s);
        }
        break;
    case 3: put_table(s, p, false); break;
    case 4: put_table(s, p, true); break;
    default: put_display(s, slot); break;
    }
    put(s, 0);
}

uint64_t measure(word* slot, int width) {
    if (!is_pocket_word(*slot) || !pocket_is_array(as_pocket(*slot))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    text_sink s{nullptr, 0, 0, width};
    put_value(&s, slot);
    uint64_t bytes;
    if (__builtin_mul_overflow(s.n, uint64_t(width), &bytes)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    return bytes;
}

void write(word* slot, uint8_t* out, uint64_t size, int width) {
    text_sink s{out, size, 0, width};
    put_value(&s, slot);
}

}  // namespace

int text_class_of(pocket* p) {
    unsigned rank = pocket_rank(p);
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        bool chars = is_char_type(pocket_type(p));
        if (chars) return rank <= 1 ? 0 : 5;
        return rank == 0 ? 1 : rank <= 2 ? 3 : 5;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || rank == 0 || rank > 2) return 5;
    const word* items = static_cast<const word*>(pocket_data(p));
    uint64_t n = pocket_element_count(p);
    bool all_text = true;
    for (uint64_t i = 0; i < n; i++) {
        if (is_text_item(items[i])) continue;
        if (!is_number_item(items[i])) return 5;
        all_text = false;
    }
    if (rank == 1 && all_text) return 2;
    return 4;
}

uint64_t text8_measure_out(word* slot) { return measure(slot, 1); }
void text8_write_out(word* slot, uint8_t* out, uint64_t size) { write(slot, out, size, 1); }
uint64_t text16_measure_out(word* slot) { return measure(slot, 2); }
void text16_write_out(word* slot, uint8_t* out, uint64_t size) { write(slot, out, size, 2); }
