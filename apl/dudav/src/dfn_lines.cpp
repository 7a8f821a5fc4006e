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
// The braces the kept text leaves open; while skipping a broken dfn, those
// its remaining lines have yet to close.
long kept_depth = 0, skip_depth = 0;
// The line that opened the dfn being skipped, for the report when the input
// ends before the dfn does.
char32_t* skip_opener = nullptr;
size_t skip_opener_n = 0, skip_opener_cap = 0;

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

// Braces opened less those closed outside quotes and comments; a quote left
// open runs to the end of the text. `at` is where a scan stopped.
struct brace_scan {
    long depth = 0;
    bool open_quote = false;
    size_t at = 0;
};

// Scans on from b.at to the end of the code: true at a comment; false at
// the end, or past the brace that closes every one open when `closing`, or
// at a diamond outside braces when `diamond`.
bool scan_on(const char32_t* t, size_t n, brace_scan& b, bool closing, bool diamond) {
    for (; b.at < n; b.at++) {
        char32_t c = t[b.at];
        if (c == U'\'') b.open_quote = !b.open_quote;
        else if (b.open_quote) continue;
        else if (c == U'⍝') return true;
        else if (c == U'{') b.depth++;
        else if (c == U'}') {
            if (--b.depth <= 0 && closing) {
                b.at++;
                return false;
            }
        } else if (diamond && c == U'⋄' && b.depth <= 0) {
            return false;
        }
    }
    return false;
}

brace_scan scan_braces(const char32_t* t, size_t n) {
    brace_scan b;
    scan_on(t, n, b, false, false);
    return b;
}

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
    kept_depth = scan_braces(kept, kept_head).depth;
    return true;
}

bool dfn_lines_append(const char32_t* text, size_t n) {
    if (!keeping || !kept_whole) return false;
    const char32_t* t = text;
    size_t m = n;
    while (m && blank(*t)) t++, m--;
    brace_scan b = scan_braces(t, m);
    // a line that closes the dfn, or one the tokeniser must refuse, is joined
    if (b.open_quote || kept_depth + b.depth <= 0) return false;
    size_t code = code_end(t, m);
    if (!code) return true;  // a blank line or a comment adds no statement
    size_t base = *t == U'}' || *t == U'⋄' ? kept_head : kept_n;
    if (!reserve(&kept, &kept_cap, base + code + 3)) return false;
    memcpy(kept + base, t, code * sizeof(char32_t));
    kept_head = kept_n = base + code;
    if (kept[kept_n - 1] != U'{' && kept[kept_n - 1] != U'⋄')
        kept[kept_n++] = U' ', kept[kept_n++] = U'⋄', kept[kept_n++] = U' ';
    kept_depth += b.depth;
    return true;
}

bool dfn_lines_kept_whole() { return keeping && kept_whole; }

bool dfn_lines_continued(const char32_t** opener, size_t* n) {
    if (!continued) return false;
    *opener = kept;
    *n = kept_opener;
    return true;
}

void dfn_lines_skip_rest(const char32_t* text, size_t n, const char32_t* opener, size_t opener_n) {
    continued = false;
    skip_depth = scan_braces(text, n).depth;
    skip_opener_n = 0;
    if (skip_depth > 0 && opener_n && reserve(&skip_opener, &skip_opener_cap, opener_n)) {
        memmove(skip_opener, opener, opener_n * sizeof(char32_t));
        skip_opener_n = opener_n;
    }
}

bool dfn_lines_left_open(const char32_t* text, size_t n) { return scan_braces(text, n).depth > 0; }

bool dfn_lines_skipping(const char32_t* text, size_t n, size_t* rest) {
    *rest = n;
    if (skip_depth <= 0) return false;
    brace_scan b;
    b.depth = skip_depth;
    bool comment = scan_on(text, n, b, true, false);
    skip_depth = b.depth;
    if (comment || skip_depth > 0) return true;
    skip_depth = 0;
    // the statement the closing brace ends is the refused dfn's; the
    // statements after its diamond are the line's own
    b.depth = 0;
    if (scan_on(text, n, b, false, true)) return true;
    size_t i = b.at;
    while (i < n && (blank(text[i]) || text[i] == U'⋄')) i++;
    if (i < n && text[i] != U'⍝') *rest = i;
    return true;
}

const char32_t* dfn_lines_offered(size_t* n) {
    *n = keeping ? kept_n : 0;
    return kept;
}

bool dfn_lines_reopen() {
    if (!continued || !kept_whole) return false;
    continued = false;
    keeping = true;
    return true;
}

const char32_t* dfn_lines_inner_opener(size_t* n) {
    const char32_t* outer = dfn_lines_opener(n);
    if (!keeping) return outer;
    long depth = scan_braces(kept, kept_head).depth;
    // the last brace that takes the depth to the final one is the innermost
    // still open; its statement begins after the diamond or brace before it
    long d = 0;
    bool quoted = false;
    size_t stmt = 0, open_stmt = 0, open_at = 0;
    for (size_t i = 0; i < kept_head; i++) {
        char32_t c = kept[i];
        if (c == U'\'') quoted = !quoted;
        if (quoted || c == U'\'') continue;
        if (c == U'{' && ++d == depth) open_stmt = stmt, open_at = i + 1;
        if (c == U'}') d--;
        if (c == U'{' || c == U'⋄') stmt = i + 1;
    }
    if (depth <= 1 || open_stmt < kept_opener) return outer;
    while (open_stmt < open_at && blank(kept[open_stmt])) open_stmt++;
    *n = open_at - open_stmt;
    return kept + open_stmt;
}

void dfn_lines_forget() {
    keeping = continued = false;
    skip_depth = 0;
}

const char32_t* dfn_lines_opener(size_t* n) {
    if (!keeping && skip_depth > 0) {
        *n = skip_opener_n;
        return skip_opener ? skip_opener : U"";
    }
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
