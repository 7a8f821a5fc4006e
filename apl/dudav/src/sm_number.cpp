// Number layout of numeric fields: classes 6 and 8 group digits in threes,
// 7 and 8 take the comma for the point, and numbers are rounded half up.
#include "sm_number.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts doubles to the characters of a numeric field and typed characters back to doubles. The
// field type reduces to a class, which picks the point and separator for both directions, so
// grouped text written here can be read back. Width and writing share one rounding routine and one
// grouping rule, so for a finite value the width computed equals the length written. No state is
// kept between calls.
int sm_number_class(int type) { return type < 10 ? type : type / 10; }

// Type 82 is class 8, so 1234.5 at 2 decimals is laid out as 1.234,50.
sm_punctuation sm_punctuation_of(int type) {
    switch (sm_number_class(type)) {
        case 6: return {U'.', U','};
        case 7: return {U',', 0};
        case 8: return {U',', U'.'};
        default: return {U'.', 0};
    }
}

namespace {

// |v| at dec decimals as plain digits ("123.45" with '.'), half up.
int digits_of(double v, int dec, char* buf, size_t cap) {
    double a = std::fabs(v);
    double scale = std::pow(10.0, dec);
    // Doubles hold every whole number up to 2^53, about 9.007e15, so below this bound the scaled,
    // rounded value prints exactly. Larger and non-finite values go to printf's own rounding.
    if (a * scale < 9e15) {
        double r = std::floor(a * scale + 0.5);
        snprintf(buf, cap, "%.0f", r);
        if (dec == 0) return int(strlen(buf));
        // put the point dec places from the right, padding with zeros
        size_t n = strlen(buf);
        char tmp[400];
        // Guarantees a digit before the point: 0.05 at 2 decimals scales to "5", two zeros make it
        // "005", and the point then gives "0.05".
        size_t pad = n <= size_t(dec) ? size_t(dec) + 1 - n : 0;
        size_t k = 0;
        for (size_t i = 0; i < pad; i++) tmp[k++] = '0';
        for (size_t i = 0; i < n; i++) tmp[k++] = buf[i];
        tmp[k] = 0;
        size_t int_len = k - size_t(dec);
        size_t o = 0;
        for (size_t i = 0; i < int_len && o + 2 < cap; i++) buf[o++] = tmp[i];
        buf[o++] = '.';
        for (size_t i = int_len; i < k && o + 1 < cap; i++) buf[o++] = tmp[i];
        buf[o] = 0;
        return int(o);
    }
    snprintf(buf, cap, "%.*f", dec, a);
    return int(strlen(buf));
}

}  // namespace

int sm_integer_digits(double v, int dec) {
    char buf[400];
    digits_of(v, dec, buf, sizeof buf);
    const char* p = strchr(buf, '.');
    return p ? int(p - buf) : int(strlen(buf));
}

int sm_number_width(double v, int dec, int type) {
    int digits = sm_integer_digits(v, dec);
    int cls = sm_number_class(type);
    int w = digits + ((cls == 6 || cls == 8) && digits > 3 ? (digits - 1) / 3 : 0);
    if (v < 0) w++;
    return w + (dec > 0 ? dec + 1 : 0);
}

// Writes no terminator; out must have room for sm_number_width characters.
int sm_write_number(double v, int dec, int type, char32_t* out) {
    char buf[400];
    digits_of(v, dec, buf, sizeof buf);
    sm_punctuation p = sm_punctuation_of(type);
    const char* point = strchr(buf, '.');
    int digits = point ? int(point - buf) : int(strlen(buf));
    int at = 0;
    if (v < 0) out[at++] = U'-';
    for (int i = 0; i < digits; i++) {
        // Counts from the right: in 1234567 separators precede i = 1 and i = 4, and i > 0 keeps
        // 123456 from starting with one.
        if (p.separator && i > 0 && (digits - i) % 3 == 0) out[at++] = p.separator;
        out[at++] = char32_t(buf[i]);
    }
    if (point) {
        out[at++] = p.point;
        for (const char* q = point + 1; *q; q++) out[at++] = char32_t(*q);
    }
    return at;
}

int sm_float_decimals(double v, int pp) {
    if (!std::isfinite(v) || v == std::trunc(v)) return 0;
    if (pp < 1) pp = 1;
    if (pp > 17) pp = 17;
    char buf[64];
    // %g drops trailing zeros, so 2.5 at pp 10 gives 1, not 9.
    snprintf(buf, sizeof buf, "%.*g", pp, v);
    // In exponent form the digits after the point are not decimal places: 12345.6 at pp 3 prints
    // as 1.23e+04 and gives 0.
    if (strchr(buf, 'e')) return 0;
    const char* dot = strchr(buf, '.');
    return dot ? int(strlen(dot + 1)) : 0;
}

// The outputs are set only on success; text such as ".5" reports one integer digit.
bool sm_read_number(const char32_t* text, int len, int type, double* value, int* int_digits, int* frac_digits) {
    int cls = sm_number_class(type);
    if (cls < 5 || cls > 8) return false;
    sm_punctuation p = sm_punctuation_of(type);
    int s = 0, e = len;
    while (s < e && text[s] == U' ') s++;
    while (e > s && text[e - 1] == U' ') e--;
    char buf[128];
    size_t o = 0;
    if (s < e && (text[s] == U'-' || text[s] == U'¯')) buf[o++] = '-', s++;
    int before = 0, after = 0;
    bool point = false;
    for (int i = s; i < e; i++) {
        char32_t c = text[i];
        // Keeps room for this character and the terminator.
        if (o + 2 >= sizeof buf) return false;
        if (c >= U'0' && c <= U'9') {
            buf[o++] = char(c);
            (point ? after : before)++;
        } else if (c == p.point && !point) {
            buf[o++] = '.';
            point = true;
        } else if (p.separator && c == p.separator && !point && before > 0) {
            // Group sizes are not checked: in class 6 "1,2,3" reads as 123.
            continue;
        } else {
            return false;
        }
    }
    // Refuses blank text, a lone sign or a lone point.
    if (before + after == 0) return false;
    buf[o] = 0;
    *value = strtod(buf, nullptr);
    if (*value == 0) *value = 0;  // no negative zero
    *int_digits = before ? before : 1;
    *frac_digits = after;
    return true;
}
