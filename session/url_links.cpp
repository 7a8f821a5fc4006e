// Link recognition: a link starts at one of four prefixes, tried in table
// order, that does not continue a word, and runs over link characters.
#include "url_links.h"
#include <cstring>
#include <cwctype>
#include "../platform/shell_open/shell_open.h"
#include "config_lookup.h"

// Finds web and mail links in a line of text and opens them. A mouse point goes through
// link_at_point, which turns it into a row and column; url_span_at then walks that line link by
// link, with url_prefix_find giving each start and is_url_char the end. A hit overwrites the
// shared link_buffer, so its text lasts only until the next hit. Opening is a separate step that
// works from whatever text url_open is handed.
char16_t link_buffer[LINK_BUFFER_UNITS];

namespace {

const char16_t* const url_prefix_table[] = {u"http://", u"https://", u"mailto:", u"www."};
const char link_char_set[] = "%-._~:/?#[]@!$&()*+,;=";

int highlight = -1;  // -1: not read yet

// A text shorter than the prefix fails at its own terminating 0, so nothing past it is read.
bool starts_with(const char16_t* text, const char16_t* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

int shell_open_text(const char16_t* text) { return shell_open(text) ? 0 : 1; }

}  // namespace

int (*url_shell_open)(const char16_t* text) = shell_open_text;

bool is_url_char(uint32_t c) {
    // the alphanumeric test looks at the low 16 bits only
    if (iswalnum(wint_t(c & 0xFFFF))) return true;
    // The range test comes first because strchr narrows to char: 0x12F would pass as '/'. Zero is
    // excluded since strchr would match the set's terminator.
    return c < 0x80 && c && strchr(link_char_set, int(c)) != nullptr;
}

int64_t url_prefix_find(const uint32_t* text, size_t n, size_t* prefix_length) {
    for (const char16_t* prefix : url_prefix_table) {
        size_t m = 0;
        while (prefix[m]) m++;
        // only the first occurrence of each prefix is considered
        for (size_t at = 0; at + m <= n; at++) {
            size_t k = 0;
            while (k < m && text[at + k] == prefix[k]) k++;
            if (k < m) continue;
            if (at == 0 || !is_url_char(text[at - 1])) {
                *prefix_length = m;
                return int64_t(at);
            }
            break;
        }
    }
    return -1;
}

size_t url_span_at(const uint32_t* line, size_t n, size_t column, size_t* start) {
    size_t from = 0;
    while (from < n) {
        size_t plen = 0;
        int64_t at = url_prefix_find(line + from, n - from, &plen);
        if (at < 0) return 0;
        size_t s = from + size_t(at), e = s + plen;
        while (e < n && is_url_char(line[e])) e++;
        if (column >= s && column < e) {
            *start = s;
            return e - s;
        }
        // line[e] cannot be in a link, so no prefix starts there and the at == 0 exemption never
        // accepts a prefix in mid-word.
        from = e;
    }
    return 0;
}

size_t link_at_point(const link_view& v, int x, int y, int* first_column, int* end_column) {
    if (v.cell_width <= 0 || v.cell_height <= 0 || x < 0 || y < 0) return 0;
    // With cells 8 wide, x = 50 is window column 6; a gutter of 2 and an offset of 10 make it text
    // column 14.
    int64_t column = x / v.cell_width, row = y / v.cell_height;
    // window column to text column: the gutter first, then the horizontal offset
    column = column - v.gutter_columns + v.column_offset;
    row += v.first_line;
    const uint32_t* text = nullptr;
    size_t n = 0;
    if (column < 0 || !v.line || !v.line(v.window, row, &text, &n)) return 0;
    size_t start = 0, length = url_span_at(text, n, size_t(column), &start);
    // A link of 256 units or more is refused whole, leaving link_buffer and both column outputs
    // untouched.
    if (length == 0 || length >= LINK_BUFFER_UNITS) return 0;
    for (size_t i = 0; i < length; i++) {
        uint32_t c = text[start + i];
        link_buffer[i] = c < 0x10000 ? char16_t(c) : u'?';
    }
    link_buffer[length] = 0;
    *first_column = int(int64_t(start) - v.column_offset + v.gutter_columns);
    *end_column = int(int64_t(start + length) - v.column_offset + v.gutter_columns);
    return length;
}

void url_open(const char16_t* text, mail_handler mail) {
    if (starts_with(text, u"www.") || starts_with(text, u"http:") || starts_with(text, u"https:")) {
        url_shell_open(text);
        return;
    }
    bool mail_like = false;
    for (const char16_t* p = text; *p && !mail_like; p++) mail_like = *p == u'@' || starts_with(p, u"mailto:");
    if (!mail_like) return;
    if (mail) mail(text, text);
    else url_shell_open(text);
}

int url_highlight_setting() {
    if (highlight < 0) {
        const char16_t* v = config_value_lookup(u"URLHighlight");
        if (!v || !v[0]) highlight = 1;
        else {
            int64_t n = 0;
            bool negative = *v == u'-';
            if (*v == u'-' || *v == u'+') v++;
            // The bound stops n at 9999999 at most, which fits an int.
            for (; *v >= u'0' && *v <= u'9' && n < 1000000; v++) n = n * 10 + (*v - u'0');
            highlight = int(negative ? -n : n);
        }
    }
    return highlight;
}

void url_highlight_set(int value) { highlight = value; }
