// What kind of code a text holds: a function, a namespace, class or
// interface script, several definitions, or plain text (JSON, XML, words),
// decided by its first significant line; and reading a script file for ⎕FIX.
#include <cstring>
#include "file_links.h"
#include "elemread.h"
#include "error.h"
#include "names.h"
#include "root.h"

bool file_link_ibeams_installed();

namespace {

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

bool is_letter(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c == U'∆' || c == U'⍙') return true;
    // accented and other letters of the name alphabet
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}
bool is_name_char(char32_t c) { return is_letter(c) || (c >= U'0' && c <= U'9') || c == U'¯'; }

// The units of a header: names, ← ( ) { } in order; false on anything else.
struct unit {
    char kind;  // 'n' name, '<' arrow, '(' ')' '{' '}'
    uint64_t at, length;
};

bool header_units(const char32_t* s, uint64_t n, unit* u, int* count, uint64_t* locals_at) {
    int k = 0;
    uint64_t i = 0;
    *locals_at = n;
    while (i < n) {
        char32_t c = s[i];
        if (c == U' ') { i++; continue; }
        if (c == U';' || c == U'⍝') { *locals_at = i; break; }
        if (k >= 24) return false;
        if (is_letter(c)) {
            uint64_t a = i;
            while (i < n && is_name_char(s[i])) i++;
            u[k++] = {'n', a, i - a};
            continue;
        }
        char kind = c == U'←' ? '<' : c == U'(' ? '(' : c == U')' ? ')' : c == U'{' ? '{' : c == U'}' ? '}' : 0;
        if (!kind) return false;
        u[k++] = {kind, i, 1};
        i++;
    }
    *count = k;
    return true;
}

// Locals: ";name" or ";⎕NAME" groups, a comment after them.
bool locals_valid(const char32_t* s, uint64_t n, uint64_t i) {
    while (i < n) {
        if (s[i] == U'⍝') return true;
        if (s[i] != U';') return false;
        i++;
        while (i < n && s[i] == U' ') i++;
        if (i < n && s[i] == U'⎕') i++;
        if (i >= n || !is_letter(s[i])) return false;
        while (i < n && is_name_char(s[i])) i++;
        while (i < n && s[i] == U' ') i++;
    }
    return true;
}

// One operand: a name, {name}, or (names) of length 1 to 3 (an argument
// list, or the operator's operands around its name). Returns the units used.
int group(const unit* u, int i, int count, int* names) {
    if (i >= count) return 0;
    if (u[i].kind == 'n') { *names = 1; return 1; }
    char close = u[i].kind == '(' ? ')' : u[i].kind == '{' ? '}' : 0;
    if (!close) return 0;
    int j = i + 1, m = 0;
    while (j < count && u[j].kind == 'n') j++, m++;
    if (j >= count || u[j].kind != close || m == 0) return 0;
    *names = m;
    return j - i + 1;
}

}  // namespace

bool header_line_name(const char32_t* s, uint64_t n, uint64_t* name_at, uint64_t* name_length) {
    uint64_t i = 0;
    while (i < n && (s[i] == U' ' || s[i] == U'∇')) i++;
    s += i;
    n -= i;
    // name←{…} on one line: a direct function
    {
        uint64_t j = 0;
        while (j < n && is_name_char(s[j])) j++;
        if (j && is_letter(s[0])) {
            uint64_t k = j;
            while (k < n && s[k] == U' ') k++;
            if (k < n && s[k] == U'←') {
                k++;
                while (k < n && s[k] == U' ') k++;
                if (k < n && s[k] == U'{') {
                    // {X} F Y is a header with an optional left argument
                    uint64_t m = k + 1;
                    while (m < n && is_name_char(s[m])) m++;
                    bool optional_left = m > k + 1 && m < n && s[m] == U'}' && m + 1 < n;
                    if (optional_left) {
                        uint64_t q = m + 1;
                        while (q < n && s[q] == U' ') q++;
                        optional_left = q < n && (is_letter(s[q]) || s[q] == U'(');
                    }
                    if (!optional_left) {
                        *name_at = i;
                        *name_length = j;
                        return true;
                    }
                }
            }
        }
    }
    unit u[24];
    int count = 0;
    uint64_t locals_at;
    if (!header_units(s, n, u, &count, &locals_at) || count == 0) return false;
    if (!locals_valid(s, n, locals_at)) return false;
    int b = 0;
    // the result: Z, {Z}, (Z1 Z2), {(Z1 Z2)}
    for (int a = 0; a < count; a++)
        if (u[a].kind == '<') {
            if (a == 0) return false;
            int names = 0, used = group(u, 0, count, &names);
            if (!used && u[0].kind == '{' && a >= 4 && u[1].kind == '(' && u[a - 2].kind == ')' && u[a - 1].kind == '}')
                used = a;
            if (used != a) return false;
            b = a + 1;
            break;
        }
    // the rest: F, F R, L F R, {L} F R, (A f B) R, L (A f) R, with R a name or (names)
    int g[4], names[4], k = 0, at = b;
    while (at < count && k < 4) {
        int m = 0, used = group(u, at, count, &m);
        if (!used) return false;
        g[k] = at;
        names[k++] = m;
        at += used;
    }
    if (at != count) return false;
    auto plain = [&](int x) { return u[g[x]].kind == 'n'; };
    auto paren = [&](int x) { return u[g[x]].kind == '('; };
    auto braced = [&](int x) { return u[g[x]].kind == '{'; };
    int fn = -1;
    if (k == 1 && plain(0)) fn = 0;
    else if (k == 2 && plain(0) && (plain(1) || paren(1))) fn = 0;
    else if (k == 2 && paren(0) && (names[0] == 2 || names[0] == 3) && plain(1)) fn = -2;
    else if (k == 3 && (plain(0) || braced(0)) && names[0] == 1 && plain(1) && (plain(2) || paren(2))) fn = 1;
    else if (k == 3 && (plain(0) || braced(0)) && names[0] == 1 && paren(1) && (names[1] == 2 || names[1] == 3) &&
             plain(2))
        fn = -3;
    if (fn == -1) return false;
    uint64_t at_name, len;
    if (fn >= 0) {
        at_name = u[g[fn]].at;
        len = u[g[fn]].length;
    } else {
        // an operator: the second name inside the parentheses
        const unit& op = u[g[fn == -2 ? 0 : 1] + 2];
        at_name = op.at;
        len = op.length;
    }
    *name_at = i + at_name;
    *name_length = len;
    return true;
}

namespace {

// The line as 32-bit characters in a buffer of the caller's (cut at cap).
uint64_t line_text(pocket* line, char32_t* out, uint64_t cap) {
    uint64_t n = pocket_element_count(line);
    if (n > cap) n = cap;
    for (uint64_t i = 0; i < n; i++) out[i] = pocket_char(line, i);
    return n;
}

bool keyword_at(const char32_t* s, uint64_t n, uint64_t i, const char* word) {
    uint64_t k = strlen(word);
    if (i + k > n) return false;
    for (uint64_t j = 0; j < k; j++) {
        char32_t c = s[i + j];
        if (c >= U'a' && c <= U'z') c -= 32;
        if (c != char32_t(word[j])) return false;
    }
    return true;
}

bool line_has_header_marks(const char32_t* s, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (s[i] == U';' || s[i] == U'{' || s[i] == U'←' || s[i] == U'∇') return true;
    return false;
}

constexpr uint64_t LINE_CAP = 4096;  // characters of a line the detector reads
char32_t line_buffer[LINE_CAP];

// Whether the text opens two or more definitions at its outermost level:
// scripts (:Namespace, :Class, :Interface ... their :End) and ∇ functions.
bool text_has_several_scripts(pocket* lines) {
    uint64_t n = pocket_element_count(lines);
    int depth = 0, top = 0;
    bool in_function = false;
    for (uint64_t l = 0; l < n; l++) {
        word w = items_of(lines)[l];
        if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w))) continue;
        uint64_t m = line_text(as_pocket(w), line_buffer, LINE_CAP), i = 0;
        while (i < m && line_buffer[i] == U' ') i++;
        if (i == m) continue;
        if (line_buffer[i] == U'∇') {
            if (depth == 0) {
                if (!in_function) top++;
                // a line of a lone del closes; a del with a header opens
                uint64_t j = i + 1;
                while (j < m && line_buffer[j] == U' ') j++;
                in_function = !in_function && j < m;
            }
            continue;
        }
        if (in_function || line_buffer[i] != U':') continue;
        if (keyword_at(line_buffer, m, i + 1, "NAMESPACE") || keyword_at(line_buffer, m, i + 1, "CLASS") ||
            keyword_at(line_buffer, m, i + 1, "INTERFACE")) {
            if (depth == 0) top++;
            depth++;
        } else if (keyword_at(line_buffer, m, i + 1, "ENDNAMESPACE") || keyword_at(line_buffer, m, i + 1, "ENDCLASS") ||
                   keyword_at(line_buffer, m, i + 1, "ENDINTERFACE")) {
            if (depth > 0) depth--;
        }
        if (top >= 2) return true;
    }
    return top >= 2;
}

}  // namespace

bool lines_script_kind(pocket* lines, int* kind, int* syntax) {
    *kind = SK_NESTED;
    *syntax = SYNTAX_NONE;
    if (pocket_kind_of(lines) != KIND_NESTED_ARRAY) return false;
    uint64_t n = pocket_element_count(lines);
    for (uint64_t l = 0; l < n; l++) {
        word w = items_of(lines)[l];
        if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w))) continue;
        uint64_t m = line_text(as_pocket(w), line_buffer, LINE_CAP), i = 0;
        while (i < m && line_buffer[i] == U' ') i++;
        if (i == m) continue;
        const char32_t* s = line_buffer + i;
        uint64_t k = m - i;
        if (s[0] == U'⍝') continue;
        if (s[0] == U':' && k >= 8 && keyword_at(s, k, 1, "REQUIRE")) continue;
        uint64_t at, len;
        if (s[0] == U':' && (keyword_at(s, k, 1, "CLASS") || keyword_at(s, k, 1, "INTERFACE") ||
                             keyword_at(s, k, 1, "NAMESPACE"))) {
            *kind = keyword_at(s, k, 1, "INTERFACE") ? SK_INTERFACE : SK_NAMESPACE;
            *syntax = SYNTAX_APL;
            if (text_has_several_scripts(lines)) *kind = SK_MULTIPLE;
        } else if (s[0] == U'∇' && header_line_name(s, k, &at, &len)) {
            *kind = SK_MULTIPLE;
            *syntax = SYNTAX_APL;
        } else if (line_has_header_marks(s, k) && header_line_name(s, k, &at, &len)) {
            *kind = SK_FUNCTION;
            *syntax = SYNTAX_APL;
        } else if (s[0] == U'[' || s[0] == U'{') {
            *syntax = SYNTAX_JSON;
        } else if (s[0] == U'<') {
            *kind = SK_CHARVEC;
            *syntax = SYNTAX_XML;
        }
        return true;
    }
    return false;
}

int script_file_load(const char32_t* name, uint64_t n, word* lines, word* holder, int* kind) {
    (void)file_link_ibeams_installed();
    *kind = 0;
    int e = file_link_read(name, n, holder, lines, 0);
    if (e) return e;
    int syntax;
    if (!lines_script_kind(as_pocket(*lines), kind, &syntax)) {
        *kind = 0;
        return 0;
    }
    int k = *kind;
    if (k == SK_FUNCTION || k == SK_NAMESPACE || k == SK_CLASS || k == SK_INTERFACE || k == SK_MULTIPLE) return 0;
    static char16_t text[FILE_NAME_MAX + 64];
    size_t t = 0;
    for (const char16_t* p = u"The type of code in \""; *p; p++) text[t++] = *p;
    for (uint64_t i = 0; i < n && i < FILE_NAME_MAX; i++) text[t++] = name[i] < 0x10000 ? char16_t(name[i]) : u'?';
    for (const char16_t* p = u"\" could not be inferred"; *p; p++) text[t++] = *p;
    text[t] = 0;
    signal_error(ERR_DOMAIN, 37, 0, "script_kind", __LINE__, text);
}
