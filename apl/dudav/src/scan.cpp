// Literals of the tokeniser: numeric strands and character strings become
// shared constants in the line's name list.
#include <cmath>
#include <cstring>
#include "arrutil.h"
#include "decquad.h"
#include "error.h"
#include "exec.h"
#include "host.h"
#include "numread.h"
#include "tokscan.h"

// The characters from p that a number can hold (digits, ¯ . E e J j): the
// reader stops at the first other one anyway, and giving it the rest of a
// long line at each number would make a line of numbers quadratic.
static uint64_t number_run(uint64_t p) {
    uint64_t k = p;
    for (; k < g_scan.len; k++) {
        char32_t c = g_scan.text[k];
        if (c - U'0' < 10u) continue;
        if (in_number_set(&apl_number_syntax, NSET_MINUS, c) || in_number_set(&apl_number_syntax, NSET_POINT, c) ||
            in_number_set(&apl_number_syntax, NSET_EXPONENT, c) || in_number_set(&apl_number_syntax, NSET_COMPLEX, c))
            continue;
        break;
    }
    return k - p;
}

static int read_number(parsed_number* out, uint64_t p, uint64_t* taken, int repr) {
    return parse_number_text(out, &apl_number_syntax, g_scan.text + p, number_run(p), taken, repr);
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
        code = read_number(&num, p, &taken, mode);
        if (code == 22 || code == 12 || taken == 0) break;
        if (code == 34) overflow = true, code = 0;
        if (num.kind == ET_CMPX) complex = true;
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
        uint64_t n = end > start ? end - start : taken ? taken : 1;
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
        code = read_number(&num, p, &taken, read_mode);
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
