// JSON and XML colouring with the same regular-expression engine as ⎕S and
// ⎕R: JSON tokens are classified and the bracket structure reduced until only
// well-formed parts are blank; XML comments and tags are found and the parts
// inside tags classified. The patterns and class tables are the definition.
#include "textcolour.h"
#include "utf8form.h"
#include <pcre.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The joined text as UTF-8 with the character index of every byte.
struct utf8_text {
    std::string bytes;
    std::vector<size_t> char_of;  // one entry per byte, plus the end
    size_t chars = 0;
};

bool join(const char32_t* const* lines, const size_t* lengths, size_t count, utf8_text* t) {
    for (size_t i = 0; i < count; i++)
        for (size_t k = 0; k < lengths[i]; k++) {
            char32_t c = lines[i][k];
            // a character UTF-8 cannot hold stands in as U+FFFD (one character still)
            char u[4];
            size_t before = t->bytes.size();
            t->bytes.append(u, utf8_encode_scalar(c, u));
            for (size_t b = before; b < t->bytes.size(); b++) t->char_of.push_back(t->chars);
            t->chars++;
        }
    t->char_of.push_back(t->chars);
    return true;
}

struct pattern {
    pcre* code = nullptr;
    pcre_extra* extra = nullptr;
    ~pattern() {
        if (extra) pcre_free_study(extra);
        if (code) pcre_free(code);
    }
    bool compile(const char* p, int options) {
        const char* error;
        int offset;
        code = pcre_compile(p, options | PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &offset, nullptr);
        if (!code) return false;
        extra = pcre_study(code, 0, &error);
        return true;
    }
};

// A match of one of the patterns at exactly position at of s[0..n): which
// pattern (−1 none, −2 failure) and its end. Patterns are tried in order;
// with not_empty an empty match does not count.
int match_at(pattern* const* ps, int np, const char* s, int n, int at, bool not_empty, int* end) {
    for (int i = 0; i < np; i++) {
        int ov[30];
        int opts = PCRE_ANCHORED | PCRE_NO_UTF8_CHECK | (not_empty ? PCRE_NOTEMPTY_ATSTART : 0);
        int rc = pcre_exec(ps[i]->code, ps[i]->extra, s, n, at, opts, ov, 30);
        if (rc == PCRE_ERROR_NOMATCH) continue;
        if (rc < 0) return -2;
        *end = ov[1];
        return i;
    }
    return -1;
}

// Walks s as ⎕S does with several patterns: at each place the first pattern
// that matches; after an empty match the same place is tried again for a
// non-empty one; where none matches, one character on. f gets each match.
template <class F>
bool scan(pattern* const* ps, int np, const char* s, int n, F f) {
    int at = 0;
    bool not_empty = false;
    while (at <= n) {
        int end;
        int k = at < n || !not_empty ? match_at(ps, np, s, n, at, not_empty, &end) : -1;
        if (k == -2) return false;
        if (k >= 0) {
            f(k, at, end);
            if (end == at) {
                not_empty = true;
                continue;
            }
            at = end;
            not_empty = false;
            continue;
        }
        if (at == n) break;
        // one character on (a whole UTF-8 sequence)
        at++;
        while (at < n && (uint8_t(s[at]) & 0xC0) == 0x80) at++;
        not_empty = false;
    }
    return true;
}

int json_class(char32_t c) {
    if (c >= 127) return 9;
    switch (c) {
        case U':': return 0;
        case U'"': return 1;
        case U'.': return 2;
        case U'e': return 3;
        case U'l': return 4;
        case U' ': case U'\t': case U'\n': case U'\r': return 5;
        case U',': return 6;
        case U'{': case U'}': return 7;
        case U'[': case U']': return 8;
        default: return c >= U'0' && c <= U'9' ? 2 : 9;
    }
}

// ⎕R with the two structure patterns until nothing changes, each match
// replaced by "v" padded with blanks to its length; then a first value
// becomes blank.
bool reduce_structure(std::string& s) {
    pattern object, array, first;
    if (!object.compile(" *\\{( *k *v( *, *k *v)*)? *\\}", 0) || !array.compile("\\[( *v( *, *v)*)? *\\]", 0) ||
        !first.compile("^( *)v", 0))
        return false;
    pattern* both[] = {&object, &array};
    for (;;) {
        std::string out = s;
        bool changed = false;
        bool ok = scan(both, 2, s.data(), int(s.size()), [&](int, int a, int e) {
            if (e == a) return;
            out[size_t(a)] = 'v';
            for (int k = a + 1; k < e; k++) out[size_t(k)] = ' ';
            changed = true;
        });
        if (!ok) return false;
        if (!changed || out == s) break;
        s = out;
    }
    int ov[30];
    int rc = pcre_exec(first.code, first.extra, s.data(), int(s.size()), 0, 0, ov, 30);
    if (rc >= 0) s[size_t(ov[1] - 1)] = ' ';
    else if (rc != PCRE_ERROR_NOMATCH) return false;
    return true;
}

}  // namespace

bool colour_json_text(const char32_t* const* lines, const size_t* lengths, size_t count, uint8_t* out) {
    utf8_text t;
    join(lines, lengths, count, &t);
    const char* W = "[ \\t\\n\\r]";
    const char* N = "-?(0|[1-9]\\d*)(\\.\\d+)?([eE][+\\-]?\\d+)?";
    const char* S = "\"([^\"\\\\\\x{00}-\\x{1F}]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*\"";
    std::string tokens = std::string("(") + S + "(" + W + "*:)?|" + N + "|true|false|null|" + W + "+|[,{}\\[\\]])";
    pattern p1, p2;
    if (!p1.compile(tokens.c_str(), PCRE_DOTALL) || !p2.compile(".", PCRE_DOTALL)) return false;
    pattern* ps[] = {&p1, &p2};
    struct token { size_t start, end, byte; int cls; };
    std::vector<token> toks;
    const std::string& b = t.bytes;
    bool ok = scan(ps, 2, b.data(), int(b.size()), [&](int k, int a, int e) {
        if (e == a) return;
        size_t cs = t.char_of[size_t(a)], ce = t.char_of[size_t(e)];
        // a lone character of the second pattern is the "?" token
        int cls = 9;
        if (k == 0) {
            // the class of the token's last character
            size_t last = size_t(e) - 1;
            while (last > size_t(a) && (uint8_t(b[last]) & 0xC0) == 0x80) last--;
            cls = json_class(char32_t(uint8_t(b[last])) < 0x80 ? char32_t(uint8_t(b[last])) : 127);
        }
        toks.push_back({cs, ce, size_t(a), cls});
    });
    if (!ok) return false;
    std::string structure;
    for (const token& k : toks) {
        char c;
        switch (k.cls) {
            case 0: c = 'k'; break;
            case 1: case 2: case 3: case 4: c = 'v'; break;
            case 5: c = ' '; break;
            case 6: c = ','; break;
            case 7: case 8: c = b[k.byte]; break;  // the bracket or brace itself
            default: c = '!'; break;
        }
        structure += c;
    }
    if (!reduce_structure(structure)) return false;
    static const uint8_t code_of[10] = {64, 65, 67, 66, 69, 63, 63, 63, 63, 70};
    for (size_t i = 0; i < toks.size(); i++) {
        int cls = structure[i] == ' ' ? toks[i].cls : 9;
        for (size_t c = toks[i].start; c < toks[i].end; c++) out[c] = code_of[cls];
    }
    return true;
}

void colour_xml_text(const char32_t* const* lines, const size_t* lengths, size_t count, uint8_t* out) {
    utf8_text t;
    join(lines, lengths, count, &t);
    for (size_t i = 0; i < t.chars; i++) out[i] = 'N';
    pattern comment, key, name, string, number, white, tag, inner;
    bool ok = comment.compile("<!--.*?-->", 0) && key.compile("[a-zA-Z0-9:]*=", 0) &&
              name.compile("[a-zA-Z0-9:\\.]*", 0) &&
              string.compile("\"(\\\\u[a-zA-Z0-9]{4}|\\\\.|[^\"])*?\"", 0) &&
              number.compile("\"-?\\d+(\\.\\d*)?[eE][+-]?\\d+\"?", 0) && white.compile("\\s*", 0) &&
              tag.compile("\\s*<[^!]*?([^-]>|/>\\s*)", 0) &&
              inner.compile("(*LIMIT_MATCH=1000000).+<[^!]*?([^-]>|/>).+", 0);
    if (!ok) return;
    std::vector<uint8_t> cls(t.chars, 'H');
    const std::string& b = t.bytes;
    auto fill = [&](int a, int e, uint8_t letter) {
        for (size_t c = t.char_of[size_t(a)]; c < t.char_of[size_t(e)]; c++) cls[c] = letter;
    };
    pattern* outer[] = {&comment, &tag};
    pattern* parts[] = {&comment, &key, &name, &string, &number, &white, &inner};
    bool failed = false;
    ok = scan(outer, 2, b.data(), int(b.size()), [&](int k, int a, int e) {
        if (failed || e == a) return;
        if (k == 0) {
            fill(a, e, 'A');
            return;
        }
        fill(a, e, 'B');
        // the parts of the tag, at their places in the text
        std::string inside = b.substr(size_t(a), size_t(e - a));
        bool in_ok = scan(parts, 7, inside.data(), int(inside.size()), [&](int j, int x, int y) {
            if (j < 6 && y > x) fill(a + x, a + y, uint8_t('A' + j));
        });
        if (!in_ok) failed = true;
    });
    if (!ok || failed) return;
    for (size_t i = 0; i < t.chars; i++) out[i] = uint8_t(cls[i] - 'A' + 'G');
}
