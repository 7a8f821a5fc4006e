// Session display of simple values: numeric and character scalars and
// vectors, one line each, and the overstrike rendering of output text.
#include "disp1.h"
#include <cmath>
#include <cstdio>
#include "error.h"
#include "host.h"
#include "root.h"

static void put(uint32_t c) {
    if (output_callback) output_callback(c == 0 ? 127 : c);
}

size_t format_integer(char32_t* out, int64_t v) {
    char32_t tmp[24];
    size_t n = 0;
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    do tmp[n++] = char32_t('0' + u % 10); while (u /= 10);
    size_t k = 0;
    if (v < 0) out[k++] = U'¯';
    while (n) out[k++] = tmp[--n];
    return k;
}

// Ten significant digits; the exponent as E5 or E¯5.
size_t format_number(char32_t* out, double x) {
    if (x == 0) { out[0] = U'0'; return 1; }
    if (std::isinf(x)) {
        size_t k = 0;
        if (x < 0) out[k++] = U'¯';
        out[k++] = U'∞';
        return k;
    }
    char buf[40];
    snprintf(buf, sizeof buf, "%.10G", x);
    size_t k = 0;
    for (const char* p = buf; *p; p++) {
        if (*p == '-') out[k++] = U'¯';
        else if (*p == 'E') {
            out[k++] = U'E';
            p++;
            if (*p == '-') out[k++] = U'¯';
            if (*p == '+' || *p == '-') p++;
            while (*p == '0' && p[1]) p++;
            for (; *p; p++) out[k++] = char32_t(*p);
            break;
        } else out[k++] = char32_t(*p);
    }
    return k;
}

int display_frame_push() { return is_pocket_word(Rarg.pocket) ? 1 : 0; }

void display_capture(int mode) {
    if (mode != 2 && mode != 4) signal_error(ERR_NONCE, 0, 0, "disp1", __LINE__);
    if (!is_pocket_word(Rarg.pocket)) return;
    pocket* v = as_pocket(Rarg.pocket);
    if (!pocket_is_array(v) || pocket_rank(v) > 1 || pocket_type(v) == ET_NESTED)
        signal_error(ERR_NONCE, 0, 0, "disp1", __LINE__);
    uint64_t n = pocket_rank(v) == 0 ? 1 : pocket_shape(v)[0];
    const void* d = pocket_data(v);
    unsigned t = pocket_type(v);
    char32_t num[40];
    for (uint64_t i = 0; i < n; i++) {
        // No allocation happens here, so the data pointer stays valid.
        switch (t) {
            case ET_CHAR8: case ET_WCHAR8: put(static_cast<const uint8_t*>(d)[i]); continue;
            case ET_WCHAR16: put(static_cast<const uint16_t*>(d)[i]); continue;
            case ET_WCHAR32: put(static_cast<const uint32_t*>(d)[i]); continue;
            default: break;
        }
        size_t k;
        switch (t) {
            case ET_BOOLEAN: k = format_integer(num, (static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1); break;
            case ET_INT8: k = format_integer(num, static_cast<const int8_t*>(d)[i]); break;
            case ET_INT16: k = format_integer(num, static_cast<const int16_t*>(d)[i]); break;
            case ET_INT32: k = format_integer(num, static_cast<const int32_t*>(d)[i]); break;
            case ET_INT64: k = format_integer(num, static_cast<const int64_t*>(d)[i]); break;
            case ET_FLOAT64: k = format_number(num, static_cast<const double*>(d)[i]); break;
            default: signal_error(ERR_NONCE, 0, 0, "disp1", __LINE__);
        }
        if (i) put(' ');
        for (size_t j = 0; j < k; j++) put(num[j]);
    }
    if (mode == 2) put('\n');
}

static uint32_t text_char(const void* text, unsigned type, size_t i) {
    switch (type) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(text)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(text)[i];
        default: return static_cast<const uint8_t*>(text)[i];
    }
}

// A backspace moves one column back; a blank does not erase what it lands on.
// A line end (LF, or CR LF) starts column 0 again; a lone CR returns to column 0.
size_t render_overstrike_line(char32_t* out, const void* text, unsigned type, size_t length,
                              size_t capacity) {
    size_t line_start = 0, col = 0, end = 0;
    for (size_t i = 0; i < length; i++) {
        uint32_t c = text_char(text, type, i);
        if (c == '\b') { if (col) col--; continue; }
        if (c == '\r') {
            if (i + 1 < length && text_char(text, type, i + 1) == '\n') continue;
            col = 0;
            continue;
        }
        if (c == '\n') {
            if (end >= capacity) break;
            out[end++] = '\n';
            line_start = end;
            col = 0;
            continue;
        }
        size_t width = 1;
        if (c == '\t') { width = 8 - col % 8; c = ' '; }
        for (size_t w = 0; w < width; w++, col++) {
            size_t at = line_start + col;
            if (at >= capacity) return end;
            while (end < at) out[end++] = ' ';
            if (at == end) out[end++] = c;
            else if (c != ' ') out[at] = c;
        }
    }
    return end;
}
