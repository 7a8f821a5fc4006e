// Format phrase fields: the phrase record with its symbols, the digits of a
// value rounded for a field, and the F, I and E formatters that write one
// value into one fixed-width field.
#include <cstring>
#include "format_phrase.h"
#include "display.h"
#include "error.h"
#include "sysvars.h"

format_phrase_record format_phrase;
char32_t* format_field = nullptr;

static const char32_t default_symbols[8] = {U'9', U'Z', U'*', U'.', U',', U'_', U'0', U' '};
static const char32_t high_minus_text[1] = {HIGH_MINUS};

// The memset has to come first, or it would wipe the default symbols and the high minus that marks
// negative values.
void format_phrase_clear() {
    memset(&format_phrase, 0, sizeof format_phrase);
    memcpy(format_phrase.symbols, default_symbols, sizeof default_symbols);
    format_phrase.decorators[FD_M] = format_text{1, high_minus_text};
}

int format_available_digits(uint32_t source_type) {
    return source_type == ET_CMPX || current_fr() != 1287 ? 16 : 34;
}

// ---- digits ----

void format_digits(const format_value& v, int n, int decimals, int* point, int* negative, char* buffer) {
    if (v.kind == FV_DECIMAL) {
        bool neg = false;
        dec_to_digits(v.d, n, decimals, point, &neg, buffer);
        *negative = neg ? 1 : 0;
        return;
    }
    char digits[24];
    int k = 0, p = 1, neg = 0;
    if (v.kind == FV_INTEGER) {
        // Negating as unsigned keeps the lowest 64-bit integer, whose magnitude has no signed
        // form, within defined arithmetic.
        uint64_t u = v.i < 0 ? 0 - uint64_t(v.i) : uint64_t(v.i);
        neg = v.i < 0;
        char tmp[24];
        do tmp[k++] = char('0' + u % 10); while (u /= 10);
        for (int j = 0; j < k; j++) digits[j] = tmp[k - 1 - j];
        p = k;
        while (k > 1 && digits[k - 1] == '0') k--;
    } else {
        const char* d = double_to_digits(v.f, 0, 0, &p, &neg, nullptr);
        k = int(strlen(d));
        memcpy(digits, d, size_t(k));
    }
    // Round half up on these (shortest) digits, not on the binary value.
    long keep = decimals + long(p);
    if (keep > n) keep = n;
    int count = k;
    if (keep < 0) {
        count = 0;
    } else if (k > keep) {
        count = int(keep);
        // 1.005 with 2 decimals gives 1.01 here, though its binary value lies slightly below the
        // half.
        if (digits[keep] >= '5') {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                digits[i]++;
            } else {
                // The carry ran past the first digit: 9.996 with 2 decimals turns 999 into 1000
                // and moves the point from 1 to 2. With keep 0 the same step makes 0.06 into 0.1
                // at 1 decimal.
                digits[0] = '1';
                for (int j = 1; j <= count; j++) digits[j] = '0';
                if (count < n) count++;
                if (count == 0) count = 1;
                p++;
            }
        }
    }
    memcpy(buffer, digits, size_t(count));
    for (int j = count; j < n; j++) buffer[j] = '0';
    buffer[n] = 0;
    *point = p;
    *negative = neg;
}

// ---- fields ----


void format_overflow_fill() {
    for (int k = 0; k < format_phrase.width; k++) format_field[k] = format_phrase.symbols[FS_OVERFLOW];
}

// An R text repeats from the left edge and shows wherever nothing is written later; the count test
// prevents a modulo by zero.
void format_fill_field() {
    const format_text& r = format_phrase.decorators[FD_R];
    if ((format_phrase.decorator_mask & (1u << FD_R)) && r.count)
        for (int k = 0; k < format_phrase.width; k++) format_field[k] = r.text[uint32_t(k) % r.count];
    else
        for (int k = 0; k < format_phrase.width; k++) format_field[k] = U' ';
}

static inline int text_length(int d) { return int(format_phrase.decorators[d].count); }

void format_fi_widths(int point) {
    const uint32_t c = format_phrase.qualifiers & FQ_C;
    const int w = format_phrase.width, d = format_phrase.decimals;
    int i = w - text_length(FD_P) - text_length(FD_Q) - d - point;
    int j = w - text_length(FD_M) - text_length(FD_N) - d - point;
    // With separators one integer column in four is a comma: width 10, 2 decimals, a point and no
    // decorators leave 7 columns, so 6 digits, and 123,456.78 just fits.
    format_phrase.free_nonnegative = i + d - (c ? i / 4 : 0);
    format_phrase.free_negative = j + d - (c ? j / 4 : 0);
}

void format_e_widths() {
    const int w = format_phrase.width, d = format_phrase.decimals;
    if (d == 0 || d >= w - 1) signal_error(ERR_FORMAT, 0, 0, "fmt", __LINE__);
    // A decimal exponent may take two more digits.
    int extra = current_fr() == 1287 ? 2 : 0;
    // Besides the d digits, 5 columns hold the point, the E and three exponent characters;
    // format_field_E deals with longer exponents.
    format_phrase.free_nonnegative = w - text_length(FD_P) - text_length(FD_Q) - d - 5 - extra;
    format_phrase.free_negative = w - text_length(FD_M) - text_length(FD_N) - d - 5 - extra;
}

bool format_is_zero(const format_value& v) {
    switch (v.kind) {
    case FV_INTEGER: return v.i == 0;
    case FV_DOUBLE: return v.f == 0;
    default: return dq_is_zero(v.d);
    }
}

void format_field_FI(const format_value& value, int b) {
    format_fill_field();
    const format_phrase_record& ph = format_phrase;
    format_value v = value;
    if ((ph.qualifiers & FQ_O) && format_o_match(v)) return;
    if (ph.qualifiers & FQ_K) format_scale(v);
    const int w = ph.width, d = b ? ph.decimals : 0;
    const int avail = format_available_digits(v.source_type);
    char digits[40];
    int point, negative;
    format_digits(v, avail, d, &point, &negative, digits);
    const bool zero = digits[0] == '0';
    // A value that rounds to zero loses its sign, so -0.001 with 2 decimals shows no minus.
    if (zero) point = 0, negative = 0;
    const format_text& prefix = ph.decorators[negative ? FD_M : FD_P];
    const format_text& suffix = ph.decorators[negative ? FD_N : FD_Q];
    const int free = negative ? ph.free_negative : ph.free_nonnegative;
    const int room = free - (point > 0 ? point : 0);
    // room counts the columns left for decimals and spare integer places. Undecorated, width 5
    // with 2 decimals and a point has free 4: 12.34 leaves exactly 2, while 123.45 leaves 1 and
    // overflows.
    if (room - d < 0) return format_overflow_fill();
    char32_t fill = ph.symbols[FS_BEYOND];
    if (zero && room != d) fill = U'0';
    if (zero && (ph.qualifiers & FQ_B)) return;
    const bool comma = ph.qualifiers & FQ_C;
    // Column of the decimal point, or the one after the last integer digit when b is 0; integer
    // digits and prefix are written leftwards from it, decimals and suffix rightwards.
    int anchor;
    if (!(ph.qualifiers & FQ_L))
        anchor = w - int(suffix.count) - d - b;
    else if (point >= 1)
        anchor = int(prefix.count) + point + (comma ? (point - 1) / 3 : 0);
    else
        anchor = int(prefix.count) + (room != d ? 1 : 0);
    // integer digits leftwards from the anchor
    int pos = anchor - 1, written = 0;
    for (int idx = point - 1; idx >= 0; idx--, written++) {
        if (comma && written && written % 3 == 0) format_put(pos--, ph.symbols[FS_SEPARATOR]);
        format_put(pos--, idx < avail ? char32_t(digits[idx]) : fill);
    }
    // Zeros go up to the prefix. A separator can take the last column, hence the second test
    // inside.
    if (ph.qualifiers & FQ_Z) {
        for (; pos >= int(prefix.count); written++) {
            if (comma && written && written % 3 == 0) {
                format_put(pos--, ph.symbols[FS_SEPARATOR]);
                if (pos < int(prefix.count)) break;
            }
            format_put(pos--, ph.symbols[FS_ZERO]);
        }
    }
    // A fraction gets its leading 0 where a column is spare: 0.5 with 2 decimals is 0.50 in width
    // 4 but .50 in width 3. The pos test skips this when the Z loop has already put a zero there.
    if (room > d && point < 1 && pos == anchor - 1) format_put(pos--, U'0');
    for (uint32_t t = prefix.count; t-- > 0;) format_put(pos--, prefix.text[t]);
    int at = anchor;
    if (b) {
        format_put(at++, ph.symbols[FS_POINT]);
        int k = 0;
        for (; k < d && k < -point; k++) format_put(at++, U'0');
        for (int idx = point > 0 ? point : 0; k < d; k++, idx++)
            format_put(at++, idx < avail ? char32_t(digits[idx]) : fill);
    }
    for (uint32_t t = 0; t < suffix.count; t++) format_put(at++, suffix.text[t]);
}

void format_field_E(const format_value& value) {
    format_fill_field();
    const format_phrase_record& ph = format_phrase;
    const int w = ph.width, d = ph.decimals;
    format_value v = value;
    if ((ph.qualifiers & FQ_O) && format_o_match(v)) return;
    if ((ph.qualifiers & FQ_B) && format_is_zero(v)) return;
    if (ph.qualifiers & FQ_K) format_scale(v);
    const int avail = format_available_digits(v.source_type);
    const int n = d < avail ? d : avail;
    char digits[40];
    int point, negative;
    // 10000 decimals put the digits to keep far above n, so n alone sets the precision.
    format_digits(v, n, 10000, &point, &negative, digits);
    if (digits[0] == '0') point = 1, negative = 0;
    const format_text& prefix = ph.decorators[negative ? FD_M : FD_P];
    const format_text& suffix = ph.decorators[negative ? FD_N : FD_Q];
    const int free = negative ? ph.free_negative : ph.free_nonnegative;
    if (w < int(prefix.count + suffix.count) + n && free < 0) return format_overflow_fill();
    const int start = (ph.qualifiers & FQ_L) ? 0 : (free > 0 ? free : 0);
    int at = start;
    for (uint32_t t = 0; t < prefix.count; t++) format_put(at++, prefix.text[t]);
    format_put(at++, char32_t(digits[0]));
    format_put(at++, ph.symbols[FS_POINT]);
    for (int k = 1; k < n; k++) format_put(at++, char32_t(digits[k]));
    for (int k = n; k < d; k++) format_put(at++, ph.symbols[FS_BEYOND]);
    char16_t exponent[16];
    int exponent_length = exponent_to_text(exponent, point - 1, HIGH_MINUS) + 1;
    // exponent_length includes the E. With width 10, d 5 and no decorators, 1.2345E¯100 needs 11
    // columns, so excess is 1.
    int excess = start + int(prefix.count) + d + 1 + exponent_length + int(suffix.count) - w;
    if (excess > 0) {
        // Stepping back lets the exponent overwrite the last mantissa characters without rounding
        // again, here giving 1.234E¯100. At excess equal to d the first digit alone remains.
        if (d < excess) return format_overflow_fill();
        at -= excess;
    }
    format_put(at++, U'E');
    for (int k = 0; k + 1 < exponent_length; k++) format_put(at++, exponent[k]);
    for (uint32_t t = 0; t < suffix.count; t++) format_put(at++, suffix.text[t]);
}
