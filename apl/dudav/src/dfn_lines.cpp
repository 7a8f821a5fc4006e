// Continues a dfn left open on one line with the lines read after it: each
// line becomes a statement of the dfn, as if they were typed on one line
// with diamonds between them.
#include "dfn_lines.h"
#include <cstdlib>
#include <cstring>

namespace {

// The kept line without its comment (kept_head characters), then the
// diamond that separates it from the next statement, if one is needed.
char32_t* kept = nullptr;
size_t kept_n = 0, kept_head = 0, kept_cap = 0;
bool kept_whole = false, keeping = false;
// The line that opened the dfn kept: the first kept_opener characters of
// kept. A line joined to the kept text keeps its opener.
size_t kept_opener = 0;
bool continued = false;
char32_t* joined = nullptr;
size_t joined_cap = 0;

bool reserve(char32_t** buf, size_t* cap, size_t n) {
    if (n <= *cap) return true;
    size_t c = *cap ? *cap : 128;
    while (c < n) c *= 2;
    void* p = realloc(*buf, c * sizeof(char32_t));
    if (!p) return false;
    *buf = static_cast<char32_t*>(p);
    *cap = c;
    return true;
}

bool blank(char32_t c) { return c == U' ' || c == U'\t'; }

// The end of the line's code: a comment runs to the end of its line, so it
// cannot stay inside a line that goes on; trailing blanks go too.
size_t code_end(const char32_t* t, size_t n) {
    bool quoted = false;
    size_t e = n;
    for (size_t i = 0; i < n; i++) {
        if (t[i] == U'\'') quoted = !quoted;
        else if (!quoted && t[i] == U'⍝') {
            e = i;
            break;
        }
    }
    while (e && blank(t[e - 1])) e--;
    return e;
}

}  // namespace

bool dfn_lines_keep(const char32_t* text, size_t n, bool whole) {
    keeping = false;
    size_t head = code_end(text, n);
    bool sep = head && text[head - 1] != U'{' && text[head - 1] != U'⋄';
    if (!reserve(&kept, &kept_cap, head + 3)) return false;
    if (head) memmove(kept, text, head * sizeof(char32_t));
    if (!continued || kept_opener > head) kept_opener = head;
    continued = false;
    kept_head = head;
    kept_n = head;
    if (sep) kept[kept_n++] = U' ', kept[kept_n++] = U'⋄', kept[kept_n++] = U' ';
    kept_whole = whole;
    keeping = true;
    return true;
}

const char32_t* dfn_lines_offered(size_t* n) {
    *n = keeping ? kept_n : 0;
    return kept;
}

void dfn_lines_forget() { keeping = continued = false; }

const char32_t* dfn_lines_opener(size_t* n) {
    *n = keeping ? kept_opener : 0;
    return keeping ? kept : nullptr;
}

void dfn_lines_join(const char32_t** text, size_t* n) {
    continued = false;
    if (!keeping) return;
    keeping = false;
    const char32_t* t = *text;
    size_t m = *n;
    if (!kept_whole) {
        // the line typed back was edited: it no longer continues the dfn
        if (m < kept_n || (kept_n && memcmp(t, kept, kept_n * sizeof(char32_t)) != 0)) return;
        t += kept_n;
        m -= kept_n;
    }
    while (m && blank(*t)) t++, m--;
    // a system command is no statement
    if (kept_whole && m && *t == U')') return;
    // nothing more, or the dfn's end: no statement begins here
    size_t head = !m || *t == U'}' || *t == U'⋄' ? kept_head : kept_n;
    size_t total = head + m;
    if (!reserve(&joined, &joined_cap, total ? total : 1)) return;
    if (head) memcpy(joined, kept, head * sizeof(char32_t));
    if (m) memcpy(joined + head, t, m * sizeof(char32_t));
    *text = joined;
    *n = total;
    continued = true;
}
