// Script reformatting: the depth each script-level keyword opens or closes,
// the keywords that stand one step out, and functions laid out in place.
#include "script_format.h"
#include <algorithm>

namespace {

using lines_t = std::vector<std::u32string>;

char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

bool blank(char32_t c) { return c == U' ' || c == U'\t'; }

size_t first_non_blank(const std::u32string& l) {
    size_t i = 0;
    while (i < l.size() && blank(l[i])) i++;
    return i;
}

// The line's keyword word without its colon, upper case ("" when the line
// starts with none); a bracketed prefix ([…]) and blanks come first.
std::u32string keyword_of(const std::u32string& l) {
    size_t i = first_non_blank(l);
    if (i < l.size() && l[i] == U'[') {
        size_t close = l.find(U']', i);
        if (close == std::u32string::npos) return U"";
        i = close + 1;
        while (i < l.size() && blank(l[i])) i++;
    }
    if (i >= l.size() || l[i] != U':') return U"";
    std::u32string w;
    for (i++; i < l.size() && ((l[i] >= U'A' && l[i] <= U'Z') || (l[i] >= U'a' && l[i] <= U'z')); i++)
        w += upper(l[i]);
    return w;
}

int depth_change(const std::u32string& word) {
    static const char32_t* const opening[] = {U"NAMESPACE", U"CLASS", U"INTERFACE", U"PROPERTY"};
    static const char32_t* const closing[] = {U"ENDNAMESPACE", U"ENDCLASS", U"ENDINTERFACE", U"ENDPROPERTY",
                                              U"ENDSELECT"};
    for (const char32_t* k : opening)
        if (word == k) return 1;
    for (const char32_t* k : closing)
        if (word == k) return -1;
    return 0;
}

bool outdented(const std::u32string& word) {
    static const char32_t* const words[] = {
        U"ELSE", U"OVERWRITE", U"ACCESS", U"USING", U"RETURNS", U"PARAMETERLIST", U"SIGNATURE", U"IMPLEMENTS",
        U"CASE", U"CASELIST", U"IMPORTS", U"INCLUDES", U"ENDCLASS", U"ENDNAMESPACE", U"ENDINTERFACE",
        U"ENDPROPERTY", U"REFERENCE"};
    for (const char32_t* k : words)
        if (word == k) return true;
    return false;
}

// A script-level line placed at its depth (a comment line stays); the depth after it.
long format_line(std::u32string& l, long depth, long tab) {
    std::u32string word = keyword_of(l);
    long after = std::max(0L, depth + depth_change(word));
    size_t lead = first_non_blank(l);
    if (lead < l.size() && l[lead] == U'⍝') return depth;
    long want = tab * (depth - (outdented(word) ? 1 : 0));
    if (want >= 0 && size_t(want) != lead) l = std::u32string(size_t(want), U' ') + l.substr(lead);
    return after;
}

// The line that closes a dfn opened by the brace at (row, column): braces
// counted, quotes passed, a lamp ends its line; −1 when the text ends first
// or something follows the closing brace.
long dfn_close(const lines_t& lines, size_t row, size_t column) {
    long level = 0;
    for (size_t r = row; r < lines.size(); r++) {
        const std::u32string& l = lines[r];
        bool quoted = false;
        for (size_t i = r == row ? column : 0; i < l.size(); i++) {
            char32_t c = l[i];
            if (c == U'\'') quoted = !quoted;
            if (quoted) continue;
            if (c == U'⍝') break;
            if (c == U'{') level++;
            if (c == U'}' && --level == 0) {
                size_t k = i + 1;
                while (k < l.size() && blank(l[k])) k++;
                return k == l.size() ? long(r) : -1;
            }
        }
    }
    return -1;
}

// name←{ at the start of the line: the column of the brace, else npos.
size_t dfn_open(const std::u32string& l) {
    size_t i = first_non_blank(l);
    size_t b = i;
    while (i < l.size() && (l[i] == U'_' || l[i] == U'∆' || l[i] == U'⍙' || (l[i] >= U'A' && l[i] <= U'Z') ||
                            (l[i] >= U'a' && l[i] <= U'z') || (i > b && l[i] >= U'0' && l[i] <= U'9') ||
                            (l[i] >= 0xC0 && l[i] <= 0x24F && l[i] != 0xD7 && l[i] != 0xF7)))
        i++;
    if (i == b) return std::u32string::npos;
    while (i < l.size() && blank(l[i])) i++;
    if (i >= l.size() || l[i] != U'←') return std::u32string::npos;
    i++;
    while (i < l.size() && blank(l[i])) i++;
    return i < l.size() && l[i] == U'{' ? i : std::u32string::npos;
}

// Lines first..last as the function display lays them out at the depth.
void format_function(lines_t& lines, size_t first, size_t last, bool dfn, long depth, long tab,
                     script_function_format fmt) {
    lines_t text(lines.begin() + long(first), lines.begin() + long(last) + 1);
    if (!dfn) {
        for (size_t k : {size_t(0), text.size() - 1}) {
            size_t i = first_non_blank(text[k]);
            if (i < text[k].size()) text[k][i] = U' ';
        }
    }
    lines_t canonical;
    if (!fmt || !fmt(text, &canonical) || canonical.empty()) return;
    // the display shows the header after the del and a blank
    if (!dfn && (canonical[0].empty() || canonical[0][0] != U' ')) canonical[0] = U" " + canonical[0];
    for (size_t i = first; i <= last; i++) {
        size_t k = i - first;
        bool del = !dfn && (i == first || i == last);
        std::u32string l = k < canonical.size() ? canonical[k] : U"";
        size_t lead = first_non_blank(l);
        if (!del && lead < l.size() && l[lead] == U'⍝') {
            lines[i] = l;
            continue;
        }
        if (del && lead > 0 && lead < l.size() && l[lead] == U'⍝') l = U" " + l.substr(lead) + std::u32string(lead - 1, U' ');
        lines[i] = std::u32string(size_t(tab * depth), U' ') + (del ? U"∇" : U" ") + l;
    }
}

}  // namespace

std::vector<std::u32string> format_script(const std::vector<std::u32string>& in, long tab,
                                          script_function_format fmt) {
    lines_t lines = in;
    long depth = 0;
    for (size_t r = 0; r < lines.size(); r++) {
        const std::u32string& l = lines[r];
        size_t lead = first_non_blank(l);
        if (lead == l.size()) continue;
        if (l[lead] == U'∇') {
            // the closing del: the first later line (or the rest of this one) led by a del
            size_t close = std::u32string::npos;
            size_t i = lead + 1;
            while (i < l.size() && blank(l[i])) i++;
            if (i < l.size() && l[i] == U'∇') close = r;
            for (size_t k = r + 1; close == std::u32string::npos && k < lines.size(); k++) {
                size_t j = first_non_blank(lines[k]);
                if (j < lines[k].size() && lines[k][j] == U'∇') close = k;
            }
            if (close == std::u32string::npos) continue;  // the script ends first: the line stays
            if (close > r) format_function(lines, r, close, false, depth, tab, fmt);
            r = close;
            continue;
        }
        size_t brace = dfn_open(l);
        if (brace != std::u32string::npos) {
            long close = dfn_close(lines, r, brace);
            if (close > long(r)) {
                format_function(lines, r, size_t(close), true, depth, tab, fmt);
                r = size_t(close);
                continue;
            }
            if (close == long(r)) {
                // a dfn on one line is an ordinary line that opens nothing
                format_line(lines[r], depth, tab);
                continue;
            }
        }
        depth = format_line(lines[r], depth, tab);
    }
    return lines;
}
