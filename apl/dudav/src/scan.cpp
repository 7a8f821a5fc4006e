// Literals of the tokeniser: numeric strands and character strings become
// shared constants in the line's name list; and the reading of one number.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include "arrutil.h"
#include "decquad.h"
#include "error.h"
#include "exec.h"
#include "host.h"
#include "tokscan.h"

// ---- reading one number ----

static inline bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// One real number of APL text at text[*i]: [¯] digits [. digits] [E [¯] digits]
// (or . digits). Its C form goes to out; false when none starts here.
static bool lex_real(const char32_t* text, uint64_t count, uint64_t* i, char* out, uint64_t* out_len) {
    uint64_t j = *i, o = 0;
    auto at = [&](uint64_t k) -> char32_t { return k < count ? text[k] : 0; };
    if (at(j) == U'¯') out[o++] = '-', j++;
    uint64_t int_digits = 0, frac_digits = 0;
    while (is_digit(at(j))) out[o++] = char(at(j++)), int_digits++;
    if (at(j) == '.' && (int_digits || is_digit(at(j + 1)))) {
        j++;
        if (!int_digits) out[o++] = '0';
        if (is_digit(at(j))) out[o++] = '.';
        while (is_digit(at(j))) out[o++] = char(at(j++)), frac_digits++;
    }
    if (!int_digits && !frac_digits) return false;
    if (at(j) == 'E' || at(j) == 'e') {
        uint64_t k = j + 1;
        bool minus = at(k) == U'¯';
        if (minus) k++;
        if (is_digit(at(k))) {
            out[o++] = 'E';
            if (minus) out[o++] = '-';
            while (is_digit(at(k))) out[o++] = char(at(k++));
            j = k;
        }
    }
    out[o] = 0;
    *out_len = o;
    *i = j;
    return true;
}

static locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// 0, or 34 when the value lies beyond the float range.
static int read_double(const char* text, double* out) {
    errno = 0;
    double x = strtod_l(text, nullptr, c_locale());
    *out = x;
    return errno == ERANGE && std::isinf(x) ? 34 : 0;
}

static int read_decimal(const char* text, uint64_t* out) {
    decContext* ctx = dq_context();
    uint32_t saved = ctx->status;
    ctx->status = 0;
    decQuad v = dq_from_string(text);
    bool overflow = (ctx->status & DEC_Overflow) != 0;
    ctx->status = saved;
    out[0] = v.lo;
    out[1] = v.hi;
    return overflow ? 34 : 0;
}

int parse_number_text(parsed_number* out, const char32_t* text, uint64_t count, uint64_t* taken, int repr) {
    *taken = 0;
    // only the characters that can belong to a number count; the C forms of
    // both parts together never need more than twice that and a few more
    uint64_t n = 0;
    while (n < count && (is_digit(text[n]) || text[n] == '.' || text[n] == U'¯' || text[n] == 'E' ||
                         text[n] == 'e' || text[n] == 'J' || text[n] == 'j'))
        n++;
    count = n;
    char small[128];
    char* buf = small;
    if (2 * (count + 8) > sizeof small) {
        buf = static_cast<char*>(malloc(2 * (count + 8)));
        if (!buf) return 12;
    }
    char* re_text = buf;
    uint64_t i = 0, re_len = 0, im_len = 0;
    int status = 22;
    if (lex_real(text, count, &i, re_text, &re_len)) {
        char* im_text = re_text + re_len + 1;
        uint64_t after_re = i;
        bool complex = false;
        if (i < count && (text[i] == 'J' || text[i] == 'j')) {
            uint64_t k = i + 1;
            if (lex_real(text, count, &k, im_text, &im_len)) {
                complex = true;
                i = k;
            }
        }
        if (!complex) i = after_re;
        out->re = out->im = 0;
        out->dec[0] = out->dec[1] = 0;
        if (complex) {
            out->kind = NUMBER_COMPLEX;
            int a = read_double(re_text, &out->re);
            int b = read_double(im_text, &out->im);
            status = a ? a : b;
        } else if (repr == 1287) {
            out->kind = NUMBER_DECIMAL;
            status = read_decimal(re_text, out->dec);
        } else {
            out->kind = NUMBER_FLOAT;
            status = read_double(re_text, &out->re);
        }
        *taken = i;
    }
    if (buf != small) free(buf);
    return status;
}

// ---- numeric strands ----

// ⎕FR of the current space: 1287 decimal, else 645.
static int float_representation() {
    uint64_t* cell = sysvar_cell(21);
    if (!cell || !is_pocket_word(*cell)) return 645;
    pocket* v = as_pocket(*cell);
    int64_t x;
    if (!array_first_int(v, &x)) return 645;
    return x == 1287 ? 1287 : 645;
}

// The combination field of an infinity or a NaN starts 1111.
static bool decimal_is_finite(const uint64_t* d) { return ((d[1] >> 58) & 0x1E) != 0x1E; }

static uint64_t skip_blanks(uint64_t p) {
    while (p < g_scan.len && scan_blank(g_scan.text[p])) p++;
    return p;
}

// The symbol a numeric constant stands for in idioms: 0, 1, the half (code
// point 193), ⍬; 0 for any other value.
static uint32_t idiom_symbol(pocket* a) {
    if (a == shared_zero()) return '0';
    if (a == shared_one()) return '1';
    if (a == shared_empty_numeric()) return U'⍬';
    if (pocket_rank(a) != 0) return 0;
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
        case ET_BOOLEAN: return (*static_cast<const uint8_t*>(d) & 0x80) ? '1' : '0';
        case ET_INT8: {
            int8_t v = *static_cast<const int8_t*>(d);
            return v == 0 ? '0' : v == 1 ? '1' : 0;
        }
        case ET_FLOAT64: return *static_cast<const double*>(d) == 0.5 ? 0xC1 : 0;
        case ET_DECF_DPD: {
            decQuad v;
            memcpy(&v, d, sizeof v);
            return dq_compare(v, dq_from_string("0.5")) == 0 ? 0xC1 : 0;
        }
        default: return 0;
    }
}

int scan_number() {
    scan_state& s = g_scan;
    const uint64_t start = s.pos;
    parsed_number num;
    uint64_t taken = 0, count = 0, p = start, end = start;
    int mode = 645, code = 0;
    bool complex = false, overflow = false;
    for (;;) {
        code = parse_number_text(&num, s.text + p, s.len - p, &taken, mode);
        if (code == 22 || code == 12 || taken == 0) break;
        if (code == 34) overflow = true, code = 0;
        if (num.kind == NUMBER_COMPLEX) complex = true;
        if (overflow && !complex && mode == 645) {
            // beyond the float range: the whole strand is read again in decimal
            mode = 1287;
            p = start;
            count = 0;
            overflow = false;
            continue;
        }
        p += taken;
        end = p;
        count++;
        if (p >= s.len || !scan_blank(s.text[p])) break;
        p = skip_blanks(p);
    }
    if (code == 12) scan_fail(ERR_LIMIT, __LINE__);
    if (count == 0 || overflow) {
        uint64_t n = end > start ? end - start : 1;
        s.pos = start + n;
        return scan_unreadable(s.text + start, n);
    }

    unsigned type = complex ? ET_CMPX : (mode == 1287 || float_representation() == 1287) ? ET_DECF_DPD : ET_FLOAT64;
    int read_mode = type == ET_DECF_DPD ? 1287 : 645;
    temps_node hold;
    temps_push(&hold, pocket_alloc(type, count == 1 ? 0 : 1, count));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(hold.pocket)));
    p = start;
    for (uint64_t i = 0; i < count; i++) {
        code = parse_number_text(&num, s.text + p, s.len - p, &taken, read_mode);
        if (code == 12) scan_fail(ERR_LIMIT, __LINE__);
        if (code == 22) break;
        if (type == ET_FLOAT64) {
            if (!std::isfinite(num.re)) scan_fail(ERR_DOMAIN, __LINE__);
            memcpy(d + 8 * i, &num.re, 8);
        } else if (type == ET_CMPX) {
            if (!std::isfinite(num.re) || !std::isfinite(num.im)) scan_fail(ERR_DOMAIN, __LINE__);
            memcpy(d + 16 * i, &num.re, 8);
            memcpy(d + 16 * i + 8, &num.im, 8);
        } else {
            if (!decimal_is_finite(num.dec)) scan_fail(ERR_DOMAIN, __LINE__);
            memcpy(d + 16 * i, num.dec, 16);
        }
        p = skip_blanks(p + taken);
    }

    int64_t index = scan_enter_constant(&hold);
    temps_pop(&hold);
    if (index < 0) return SCAN_TOO_MANY_NAMES;
    uint32_t symbol = idiom_symbol(name_list_constant(as_pocket(as_pocket(name_table_register)->w[index])));
    if (symbol) scan_idiom_feed(symbol);
    else scan_idiom_reset();
    scan_write_indexed(uint64_t(index), count == 1 ? TK_PRIMCONST : TK_CONSTANT);
    s.pos = end;
    return 0;
}

// ---- character literals ----

int scan_string() {
    scan_state& s = g_scan;
    uint64_t i = s.pos + 1, n = 0;
    for (;;) {
        if (i >= s.len) return SCAN_OPEN_QUOTE;
        if (s.text[i] == '\'') {
            if (scan_char(i + 1) != '\'') break;
            i += 2;
        } else {
            i++;
        }
        n++;
    }
    const uint64_t close = i;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_WCHAR32, n == 1 ? 0 : 1, n));
    uint32_t* d = static_cast<uint32_t*>(pocket_data(as_pocket(hold.pocket)));
    for (uint64_t j = s.pos + 1, k = 0; j < close; j++, k++) {
        d[k] = s.text[j];
        if (s.text[j] == '\'') j++;  // a doubled quote is one quote
    }
    int64_t index = scan_enter_constant(&hold);
    temps_pop(&hold);
    if (index < 0) return SCAN_TOO_MANY_NAMES;
    if (n == 0) {
        scan_idiom_feed('\'');
        scan_idiom_feed('\'');
    } else if (n == 1 && s.text[s.pos + 1] == ' ') {
        scan_idiom_feed('\'');
        scan_idiom_feed(' ');
        scan_idiom_feed('\'');
    } else {
        scan_idiom_reset();
    }
    scan_write_indexed(uint64_t(index), TK_PRIMCONST);
    s.pos = close + 1;
    return 0;
}
