// Finding a member's own lines (a ∇ function, a dfn, a namespace inside the
// script) in the lines of a script or function file, by their text.
#include "member_block.h"
#include "elemread.h"
#include "file_links.h"
#include "heap.h"
#include "text.h"

namespace {

constexpr size_t LINE_CAP = MEMBER_LINE_CAP;  // a header is read this far

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

pocket* line_at(pocket* lines, uint64_t i) {
    word w = items(lines)[i];
    if (!is_pocket_word(w)) return nullptr;
    pocket* l = as_pocket(w);
    return pocket_kind_of(l) == KIND_SIMPLE_ARRAY && is_simple_char_array(l) ? l : nullptr;
}

uint64_t line_length(pocket* l) { return l ? pocket_element_count(l) : 0; }

// The line's characters from its first that is not a blank.
size_t line_text(pocket* lines, uint64_t i, char32_t* out) {
    pocket* l = line_at(lines, i);
    uint64_t n = line_length(l), b = 0;
    while (b < n && pocket_char(l, b) == U' ') b++;
    size_t k = 0;
    for (; b < n && k < LINE_CAP; b++) out[k++] = char32_t(pocket_char(l, b));
    return k;
}

bool del_line(pocket* lines, uint64_t i) {
    char32_t t[LINE_CAP];
    size_t n = line_text(lines, i, t);
    return n && t[0] == U'∇';
}

char32_t lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// The line opens with the keyword (any case), followed by a blank or its end.
bool keyword(const char32_t* t, size_t n, const char32_t* word, size_t* after) {
    size_t k = 0;
    while (word[k]) {
        if (k >= n || lower(t[k]) != word[k]) return false;
        k++;
    }
    if (k < n && t[k] != U' ' && t[k] != U':' && t[k] != U'⍝') return false;
    *after = k;
    return true;
}

// 1 for a line opening a script block (its name in name_at/name_length),
// −1 for one closing it, else 0.
int block_line(const char32_t* t, size_t n, size_t* name_at, size_t* name_length) {
    static const char32_t* const opens[] = {U":namespace", U":class", U":interface"};
    static const char32_t* const closes[] = {U":endnamespace", U":endclass", U":endinterface"};
    size_t k = 0;
    for (const char32_t* w : closes)
        if (keyword(t, n, w, &k)) return -1;
    for (const char32_t* w : opens)
        if (keyword(t, n, w, &k)) {
            while (k < n && t[k] == U' ') k++;
            size_t e = k;
            while (e < n && t[e] != U' ' && t[e] != U':' && t[e] != U'⍝') e++;
            *name_at = k, *name_length = e - k;
            return 1;
        }
    return 0;
}

// The line is a header (∇ name…, or name←{) of the member called name.
bool header_of(pocket* lines, uint64_t i, const char32_t* name, size_t n, bool* del) {
    char32_t t[LINE_CAP];
    size_t k = line_text(lines, i, t);
    uint64_t at = 0, len = 0;
    if (!k || !header_line_name(t, k, &at, &len) || len != n) return false;
    for (size_t c = 0; c < n; c++)
        if (t[at + c] != name[c]) return false;
    *del = t[0] == U'∇';
    return true;
}

// Lines of the dfn whose header is line h: up to the line where its braces
// close (quotes and comments aside); 0 when they do not.
int64_t dfn_lines(pocket* lines, uint64_t h) {
    uint64_t total = pocket_element_count(lines);
    long depth = 0;
    bool opened = false;
    for (uint64_t i = h; i < total; i++) {
        pocket* l = line_at(lines, i);
        bool quoted = false;
        for (uint64_t c = 0, n = line_length(l); c < n; c++) {
            char32_t ch = char32_t(pocket_char(l, c));
            if (ch == U'\'') quoted = !quoted;
            else if (quoted) continue;
            else if (ch == U'⍝') break;
            else if (ch == U'{') depth++, opened = true;
            else if (ch == U'}') depth--;
            if (opened && depth == 0) return int64_t(i - h + 1);
        }
    }
    return 0;
}

// How far line i opens dfn braces (negative: closes them), quotes and
// comments aside.
long brace_change(pocket* lines, uint64_t i) {
    pocket* l = line_at(lines, i);
    long d = 0;
    bool quoted = false;
    for (uint64_t c = 0, n = line_length(l); c < n; c++) {
        char32_t ch = char32_t(pocket_char(l, c));
        if (ch == U'\'') quoted = !quoted;
        else if (quoted) continue;
        else if (ch == U'⍝') break;
        else if (ch == U'{') d++;
        else if (ch == U'}') d--;
    }
    return d;
}

// Walks the lines as a script reads them: ∇ lines delimit functions except
// inside a dfn, whose lines (a ∇ there calls the dfn) are its own.
struct walker {
    bool in_del = false;
    long braces = 0;
    // the line is one of the script's own (not inside a ∇ block or a dfn);
    // *del: it opens or closes a ∇ block
    bool step(pocket* lines, uint64_t i, bool* del) {
        *del = false;
        if (braces > 0) {
            braces += brace_change(lines, i);
            if (braces < 0) braces = 0;
            return false;
        }
        if (del_line(lines, i)) {
            in_del = !in_del;
            *del = true;
            return false;
        }
        if (in_del) return false;
        braces = brace_change(lines, i);
        if (braces < 0) braces = 0;
        return true;
    }
};

// The member's lines from header h: a ∇ block to its closing ∇, a dfn to its
// closing brace, a function without ∇ lines (only where expected) to the end.
int64_t block_lines(pocket* lines, uint64_t h, bool del, bool expected) {
    uint64_t total = pocket_element_count(lines);
    if (del) {
        for (uint64_t i = h + 1; i < total; i++)
            if (del_line(lines, i)) return int64_t(i - h + 1);
        return 0;
    }
    int64_t d = dfn_lines(lines, h);
    if (d) return d;
    return expected ? int64_t(total - h) : 0;
}

bool same(const char32_t* a, size_t n, const char32_t* b, size_t m) {
    if (n != m) return false;
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// The line holds only blanks, or a comment.
bool aside_line(pocket* lines, uint64_t i) {
    char32_t t[LINE_CAP];
    size_t n = line_text(lines, i, t);
    return !n || t[0] == U'⍝';
}

// The comment and blank lines just above line at.
int64_t aside_above(pocket* lines, int64_t at) {
    int64_t k = 0;
    while (at - k > 0 && aside_line(lines, uint64_t(at - k - 1))) k++;
    return k;
}

bool same_line(pocket* a, uint64_t i, pocket* b, uint64_t j) {
    pocket *l = line_at(a, i), *m = line_at(b, j);
    uint64_t n = line_length(l);
    if (n != line_length(m)) return false;
    for (uint64_t c = 0; c < n; c++)
        if (pocket_char(l, c) != pocket_char(m, c)) return false;
    return true;
}

}  // namespace

size_t member_block_path(pocket* lines, int64_t at, char32_t* out, size_t cap) {
    uint64_t total = pocket_element_count(lines);
    size_t length = 0, stack[64], depth = 0;
    walker w;
    for (uint64_t i = 0; i < total && int64_t(i) < at; i++) {
        bool del = false;
        if (!w.step(lines, i, &del)) continue;
        char32_t t[LINE_CAP];
        size_t n = line_text(lines, i, t);
        size_t name_at = 0, name_length = 0;
        int b = block_line(t, n, &name_at, &name_length);
        if (b < 0 && depth) length = stack[--depth];
        if (b > 0 && depth < 64) {
            stack[depth++] = length;
            if (length && length < cap) out[length++] = U'.';
            for (size_t c = 0; c < name_length && length < cap; c++) out[length++] = t[name_at + c];
        }
    }
    return length;
}

bool member_block_find(pocket* lines, const char32_t* name, size_t n, const char32_t* path, size_t pn, int64_t at,
                       int64_t* first, int64_t* count) {
    uint64_t total = pocket_element_count(lines);
    char32_t here[LINE_CAP];
    bool del = false;
    // where it is expected, when its header is still there
    if (at >= 0 && uint64_t(at) < total && header_of(lines, uint64_t(at), name, n, &del) &&
        same(here, member_block_path(lines, at, here, LINE_CAP), path, pn)) {
        int64_t c = block_lines(lines, uint64_t(at), del, true);
        if (c > 0) {
            *first = at, *count = c;
            return true;
        }
    }
    // else the one member of that name within those blocks
    int64_t found = -1, found_count = 0;
    walker w;
    for (uint64_t i = 0; i < total; i++) {
        bool was_open = w.in_del || w.braces > 0, opens = false;
        bool own = w.step(lines, i, &opens);
        // a header: a ∇ line opening a block, or a line of the script's own
        if (!(own || (opens && !was_open))) continue;
        if (header_of(lines, i, name, n, &del) && same(here, member_block_path(lines, int64_t(i), here, LINE_CAP), path, pn)) {
            int64_t c = block_lines(lines, i, del, false);
            if (c > 0) {
                if (found >= 0) return false;
                found = int64_t(i), found_count = c;
                i += uint64_t(c) - 1;
                w = walker{};
                continue;
            }
        }
    }
    if (found < 0) return false;
    *first = found, *count = found_count;
    return true;
}

bool member_block_space(pocket* lines, const char32_t* name, size_t n, const char32_t* path, size_t pn,
                        int64_t* first, int64_t* count) {
    uint64_t total = pocket_element_count(lines);
    char32_t here[LINE_CAP];
    int64_t found = -1, found_count = 0, depth = 0, open_at = -1;
    walker w;
    for (uint64_t i = 0; i < total; i++) {
        bool del = false;
        if (!w.step(lines, i, &del)) continue;
        char32_t t[LINE_CAP];
        size_t k = line_text(lines, i, t), name_at = 0, name_length = 0;
        int b = block_line(t, k, &name_at, &name_length);
        if (b > 0 && open_at < 0 && same(t + name_at, name_length, name, n) &&
            same(here, member_block_path(lines, int64_t(i), here, LINE_CAP), path, pn)) {
            open_at = int64_t(i), depth = 0;
        }
        if (open_at < 0) continue;
        depth += b;
        if (depth == 0) {
            // the block closes here
            if (found >= 0) return false;
            found = open_at, found_count = int64_t(i) - open_at + 1, open_at = -1;
        }
    }
    if (found < 0) return false;
    *first = found, *count = found_count;
    return true;
}

int64_t member_block_lead(pocket* lines, int64_t at, pocket* ws, int64_t ws_first) {
    uint64_t total = pocket_element_count(lines), ws_total = pocket_element_count(ws);
    if (at < 0 || uint64_t(at) > total || ws_first < 0 || uint64_t(ws_first) > ws_total) return 0;
    int64_t here = aside_above(lines, at), parent = aside_above(ws, ws_first);
    if (here <= parent) return 0;
    for (int64_t k = 0; k < parent; k++)
        if (!same_line(lines, uint64_t(at - here + k), ws, uint64_t(ws_first - parent + k))) return 0;
    return here - parent;
}
