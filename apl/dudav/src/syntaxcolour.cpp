// Syntax colouring: the codes of each character of a run of lines from the
// line-state scanner, with header locals, unmatched brackets and braces,
// session command lines and the pairing of control-structure keywords.
#include "syntaxcolour.h"
#include <cstdlib>
#include <cstring>
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "linescan.h"
#include "pocket.h"
#include "root.h"

uint8_t code_colour_table[256];

namespace {

bool table_built = false;

// One recorded keyword of the run.
struct keyword_record {
    size_t line, column, length;
    uint8_t code;
    bool paired;
};

struct run_context {
    colour_line* lines;
    size_t line;         // the line being coloured
    int kind;
    uint8_t* codes;
    int last_kind, last_code;
    bool any_code;       // a code other than blanks given on this line
    // locals of the header in effect: (length, column) pairs into header_text
    const char32_t* header_text;
    uint16_t* locals;
    size_t local_count, local_capacity;
    bool header_pass;
    keyword_record* keywords;
    size_t keyword_count, keyword_capacity;
    bool failed;
};

void give(run_context* c, size_t from, size_t n, uint8_t code) {
    for (size_t i = 0; i < n; i++) c->codes[from + i] = code;
}

bool record_keyword(run_context* c, uint8_t code, size_t column, size_t length) {
    // session lines are not matched: nothing to record (and the painter,
    // which may run from a signal, must not allocate)
    if (c->kind == COLOUR_KIND_SESSION) return true;
    if (c->keyword_count == c->keyword_capacity) {
        size_t cap = c->keyword_capacity ? c->keyword_capacity * 2 : 32;
        void* p = realloc(c->keywords, cap * sizeof(keyword_record));
        if (!p) {
            c->failed = true;
            return false;
        }
        c->keywords = static_cast<keyword_record*>(p);
        c->keyword_capacity = cap;
    }
    c->keywords[c->keyword_count++] = {c->line, column, length, code, false};
    return true;
}

bool add_local(run_context* c, size_t column, size_t length) {
    if (c->local_count + 2 > c->local_capacity) {
        size_t cap = c->local_capacity ? c->local_capacity * 2 : 32;
        void* p = realloc(c->locals, cap * sizeof(uint16_t));
        if (!p) {
            c->failed = true;
            return false;
        }
        c->locals = static_cast<uint16_t*>(p);
        c->local_capacity = cap;
    }
    c->locals[c->local_count++] = uint16_t(length);
    c->locals[c->local_count++] = uint16_t(column);
    return true;
}

bool name_is_local(const run_context* c, const char32_t* name, size_t n) {
    if (c->kind == COLOUR_KIND_SESSION || !c->header_text) return false;
    for (size_t i = 0; i + 1 < c->local_count; i += 2) {
        if (c->locals[i] != n) continue;
        if (memcmp(c->header_text + c->locals[i + 1], name, n * sizeof(char32_t)) == 0) return true;
    }
    return false;
}

uint8_t keyword_code_of(run_context* c, const line_scan_state& before, const line_scan_state& after, size_t n) {
    uint8_t kw = after.keyword;
    if (kw > 67) return 16;
    record_keyword(c, kw, before.pos, n);
    return uint8_t(CC_KEYWORD_BASE + kw);
}

line_scan_state classify_token(void* r, int kind, size_t n, const line_scan_state& before,
                               const line_scan_state& after) {
    run_context* c = static_cast<run_context*>(r);
    line_scan_state next = after;
    const char32_t* t = before.text;
    size_t at = before.pos;
    int code = kind;
    switch (kind) {
        case LEX_NAME: case LEX_SYSVAR:
            if (before.dfn_depth > 0) code = CC_DFN_NAME;
            else if (c->last_kind == LEX_GLYPH && c->last_code == 32 && at > 0 && t[at - 1] == U'.')
                code = kind + CC_LOCAL_OFFSET;
            else if (c->last_kind == LEX_GLYPH && c->last_code == 7 && at > 0 && t[at - 1] == U'.') code = kind;
            else code = name_is_local(c, t + at, n) ? kind + CC_LOCAL_OFFSET : kind;
            break;
        case LEX_GLYPH:
            if (c->kind == COLOUR_KIND_SESSION && !c->any_code && (t[at] == U')' || t[at] == U']')) {
                // a system or user command: the whole line
                give(c, 0, before.end, t[at] == U')' ? CC_SYSTEM_COMMAND : CC_USER_COMMAND);
                next.pos = next.end;
                c->any_code = true;
                return next;
            }
            if (t[at] == U'.' && (c->last_code == 7 || c->last_code == 32)) code = c->last_code;
            else code = 19;
            break;
        case LEX_KEYWORD:
            code = keyword_code_of(c, before, after, n);
            break;
        default: break;
    }
    give(c, at, n, uint8_t(code));
    if (kind == LEX_COMMENT) c->codes[at] = CC_LAMP;
    c->last_kind = kind;
    if (kind != LEX_BLANKS) {
        c->last_code = code;
        c->any_code = true;
    }
    return next;
}

// The header: every name is local (the function's own name is taken out
// afterwards), keywords are recorded, other tokens keep their kind.
line_scan_state header_token(void* r, int kind, size_t n, const line_scan_state& before, const line_scan_state& after) {
    run_context* c = static_cast<run_context*>(r);
    int code = kind;
    if (kind == LEX_NAME || kind == LEX_LABEL) {
        add_local(c, before.pos, n);
        code = 7 + CC_LOCAL_OFFSET;
    } else if (kind == LEX_SYSVAR) {
        add_local(c, before.pos, n);
        code = LEX_SYSVAR + CC_LOCAL_OFFSET;
    } else if (kind == LEX_KEYWORD) {
        code = keyword_code_of(c, before, after, n);
    }
    give(c, before.pos, n, uint8_t(code));
    if (kind == LEX_COMMENT) c->codes[before.pos] = CC_LAMP;
    return after;
}

// The function's own name in a header: the name before the right argument
// (or the only name), after any result; of an operand pair in parentheses
// the operator in the middle.
void mark_function_name(run_context* c, const char32_t* t, size_t from, size_t end) {
    size_t semi = from;
    while (semi < end && t[semi] != U';' && t[semi] != U'⍝') semi++;
    size_t start = from;
    for (size_t i = from; i < semi; i++)
        if (t[i] == U'←') start = i + 1;
    // the names of the header proper, in order, with the parenthesised group's
    size_t cols[8], lens[8], count = 0, group_first = SIZE_MAX, group_count = 0;
    bool in_group = false;
    for (size_t i = start; i < semi && count < 8;) {
        char32_t ch = t[i];
        if (ch == U'(') { in_group = true; group_first = count; group_count = 0; i++; continue; }
        if (ch == U')') { in_group = false; i++; continue; }
        if (c->codes[i] == 7 + CC_LOCAL_OFFSET) {
            size_t j = i;
            while (j < semi && c->codes[j] == 7 + CC_LOCAL_OFFSET) j++;
            cols[count] = i;
            lens[count] = j - i;
            count++;
            if (in_group) group_count++;
            i = j;
            continue;
        }
        i++;
    }
    if (!count) return;
    size_t k;
    if (group_first != SIZE_MAX && group_count >= 2) k = group_first + 1;
    else k = count == 1 ? 0 : count == 2 ? 0 : 1;
    give(c, cols[k], lens[k], CC_FUNCTION_NAME);
    for (size_t i = 0; i + 1 < c->local_count; i += 2)
        if (c->locals[i + 1] == cols[k] && c->locals[i] == lens[k]) c->locals[i] = c->locals[i + 1] = 0;
}

// Brackets of one kind that have no partner on the line take code 255;
// only characters with the given codes count (none in strings or comments).
void mark_unmatched_pairs(run_context* c, char32_t open, char32_t close, uint8_t open_code, uint8_t close_code) {
    const colour_line& l = c->lines[c->line];
    // short lines (every line the painter colours) use no allocation
    constexpr size_t LOCAL_DEPTH = 4096;  // tuned: twice the widest row the session paints
    size_t local[LOCAL_DEPTH];
    size_t* stack = l.length < LOCAL_DEPTH ? local : static_cast<size_t*>(malloc((l.length + 1) * sizeof(size_t)));
    if (!stack) {
        c->failed = true;
        return;
    }
    size_t top = 0;
    for (size_t i = 0; i < l.length; i++) {
        if (l.text[i] == open && c->codes[i] == open_code) stack[top++] = i;
        else if (l.text[i] == close && c->codes[i] == close_code) {
            if (top) top--;
            else c->codes[i] = CC_UNMATCHED;
        }
    }
    while (top) c->codes[stack[--top]] = CC_UNMATCHED;
    if (stack != local) free(stack);
}

bool is_opener(uint8_t k) {
    switch (k) {
        case 0: case 6: case 8: case 11: case 14: case 27: case 36: case 38: case 40: case 50: case 52: case 54:
        case 56: case 64: case 66: return true;
        default: return false;
    }
}

// The opener a closing keyword belongs to; −1 for any opener but a brace, −2
// for a keyword that is no closer.
int opener_of(uint8_t k) {
    switch (k) {
        case 5: return 0;
        case 7: return 6;
        case 10: return 8;
        case 13: return 11;
        case 18: return 14;
        case 30: return 27;
        case 37: return 36;
        case 39: return 38;
        case 41: return 40;
        case 51: return 50;
        case 53: return 52;
        case 55: return 54;
        case 57: return 56;
        case 65: return 64;
        case 67: return 66;
        case 19: return -1;
        default: return -2;
    }
}

// Whether a middle keyword may stand inside the opener.
bool middle_fits(uint8_t k, uint8_t opener) {
    switch (k) {
        case 1: case 2: return opener == 0 || opener == 6 || opener == 8;   // AndIf OrIf
        case 3: return opener == 0;                                         // ElseIf
        case 4: return opener == 0 || opener == 14 || opener == 36;         // Else
        case 9: return opener == 8 || opener == 6;                          // Until
        case 12: case 42: return opener == 11;                              // In InEach
        case 15: case 16: return opener == 14 || opener == 36;              // Case CaseList
        default: return true;
    }
}

bool is_middle(uint8_t k) {
    switch (k) {
        case 1: case 2: case 3: case 4: case 12: case 15: case 16: case 42: return true;
        default: return false;
    }
}

// Pairs the recorded keywords: an opener with its closer, a middle keyword
// with the structure it stands in. What finds no partner is marked.
void match_structures(run_context* c) {
    size_t n = c->keyword_count;
    if (!n) return;
    size_t* stack = static_cast<size_t*>(malloc(n * sizeof(size_t)));
    if (!stack) {
        c->failed = true;
        return;
    }
    size_t top = 0;
    for (size_t i = 0; i < n; i++) {
        keyword_record& k = c->keywords[i];
        if (is_opener(k.code)) {
            stack[top++] = i;
            continue;
        }
        if (k.code == 9) {  // Until closes a Repeat, or ends a While
            if (top && (c->keywords[stack[top - 1]].code == 8 || c->keywords[stack[top - 1]].code == 6)) {
                k.paired = c->keywords[stack[top - 1]].paired = true;
                top--;
            }
            continue;
        }
        if (is_middle(k.code)) {
            if (top && middle_fits(k.code, c->keywords[stack[top - 1]].code)) k.paired = true;
            continue;
        }
        int want = opener_of(k.code);
        if (want == -2) {
            k.paired = true;  // keywords that stand alone
            continue;
        }
        size_t j = top;
        while (j > 0) {
            uint8_t oc = c->keywords[stack[j - 1]].code;
            if (want == -1 ? oc != 27 : oc == want) break;
            j--;
        }
        if (j == 0) continue;  // no opener: unpaired
        k.paired = c->keywords[stack[j - 1]].paired = true;
        top = j - 1;
    }
    free(stack);
    for (size_t i = 0; i < n; i++) {
        const keyword_record& k = c->keywords[i];
        uint8_t* codes = c->lines[k.line].codes;
        uint8_t want = uint8_t(CC_KEYWORD_BASE + k.code + (k.paired ? 0 : CC_UNPAIRED_OFFSET));
        for (size_t x = 0; x < k.length; x++) codes[k.column + x] = want;
    }
}

// A line whose first non-blank character is ∇ followed only by blanks or a
// comment closes a function in a script.
bool closing_del_line(const colour_line& l) {
    size_t i = 0;
    while (i < l.length && (l.text[i] == U' ' || l.text[i] == U'\t')) i++;
    if (i >= l.length || l.text[i] != U'∇') return false;
    for (i++; i < l.length; i++) {
        if (l.text[i] == U'⍝') return true;
        if (l.text[i] != U' ' && l.text[i] != U'\t') return false;
    }
    return true;
}

int colour_one_line(run_context* c, int depth, bool header) {
    colour_line& l = c->lines[c->line];
    c->codes = l.codes;
    memset(l.codes, 0, l.length);
    c->last_kind = c->last_code = 0;
    c->any_code = false;
    line_scan_state s = line_scan_begin(l.text, l.length, depth), end;
    if (!header) {
        scan_line_states(&end, s, classify_token, c);
        if (end.parens) mark_unmatched_pairs(c, U'(', U')', 19, 19);
        if (end.brackets) mark_unmatched_pairs(c, U'[', U']', 19, 19);
    } else {
        c->local_count = 0;
        c->header_text = l.text;
        size_t from = 0;
        if (c->kind != COLOUR_KIND_FUNCTION)
            while (from < l.length && (l.text[from] == U' ' || l.text[from] == U'\t' || l.text[from] == U'∇')) from++;
        give(c, 0, from, 3);
        for (size_t i = 0; i < from; i++)
            if (l.text[i] == U'∇') c->codes[i] = CC_KEYWORD_BASE + 61;
        s.pos = from;
        s.flags = 0;
        scan_line_states(&end, s, header_token, c);
        mark_function_name(c, l.text, from, l.length);
    }
    if (c->kind == COLOUR_KIND_SESSION && end.dfn_depth != 0)
        mark_unmatched_pairs(c, U'{', U'}', CC_KEYWORD_BASE + 27, CC_KEYWORD_BASE + 30);
    return end.dfn_depth;
}

}  // namespace

void code_colour_table_init() {
    if (table_built) return;
    for (int i = 0; i < 256; i++) code_colour_table[i] = 129;
    static const uint8_t pairs[][2] = {
        {1, 137}, {2, 129}, {3, 254}, {4, 139}, {5, 136}, {6, 133}, {7, 135}, {8, 132}, {9, 129}, {10, 142},
        {11, 129}, {12, 141}, {13, 131}, {14, 141}, {15, 129}, {16, 138}, {17, 129}, {18, 132}, {19, 132},
        {20, 129}, {21, 135}, {22, 135}, {23, 147}, {24, 131}, {32, 134}, {39, 140}, {50, 142}, {51, 145},
        {52, 145}, {53, 145}, {54, 131}, {55, 134}, {56, 132}, {57, 134}, {58, 143}, {59, 144}, {60, 148},
        {61, 149}, {62, 139}, {63, 132}, {64, 134}, {65, 139}, {66, 136}, {67, 136}, {68, 132}, {69, 132},
        {70, 129}, {71, 137}, {72, 132}, {73, 134}, {74, 139}, {75, 136}, {76, 138}, {77, 138}, {78, 135},
    };
    for (const auto& p : pairs) code_colour_table[p[0]] = p[1];
    for (int k = 119; k <= 186; k++) code_colour_table[k] = 138;
    code_colour_table[146] = code_colour_table[149] = 132;
    for (int k = 187; k <= 255; k++) code_colour_table[k] = 129;
    table_built = true;
}

bool colour_text_lines(colour_line* lines, size_t count, int kind) {
    run_context c = {};
    c.lines = lines;
    c.kind = kind;
    int depth = 0;
    int open_functions = 0;
    for (size_t i = 0; i < count; i++) {
        c.line = i;
        bool header = kind == COLOUR_KIND_FUNCTION && i == 0;
        // in a script, a ∇ line opens a function whose header it is
        if (!header && kind != COLOUR_KIND_SESSION && depth == 0) {
            const colour_line& l = lines[i];
            size_t k = 0;
            while (k < l.length && (l.text[k] == U' ' || l.text[k] == U'\t')) k++;
            if (k < l.length && l.text[k] == U'∇') {
                if (closing_del_line(l)) {
                    // a closing ∇ ends the locals of the function it closes
                    if (open_functions > 0) open_functions--;
                    c.header_text = nullptr;
                    c.local_count = 0;
                } else if (!closing_del_line(l)) {
                    header = true;
                    open_functions++;
                }
            }
        }
        depth = colour_one_line(&c, depth, header);
    }
    if (kind != COLOUR_KIND_SESSION) match_structures(&c);
    free(c.locals);
    free(c.keywords);
    return !c.failed;
}

// ---- I-beam 200 ----

namespace {

word item_word(pocket* p, uint64_t i) { return static_cast<word*>(pocket_data(p))[i]; }

uint64_t element_count(pocket* p) { return pocket_element_count(p); }

// A simple numeric scalar's whole value; false when it is not one.
bool scalar_whole(pocket* p, int64_t* out) { return pocket_is_array(p) && pocket_rank(p) == 0 && single_whole_number(p, out); }

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// Copies a text item into 32-bit characters.
void text_of(pocket* p, char32_t* out) {
    uint64_t n = element_count(p);
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_WCHAR16: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const char16_t*>(d)[i]; break;
        case ET_WCHAR32: memcpy(out, d, n * sizeof(char32_t)); break;
        default: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const uint8_t*>(d)[i]; break;
    }
}

}  // namespace

void syntax_colour_ibeam() {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !pocket_is_array(a)) signal_error(ERR_DOMAIN, 0, 0, "colour", __LINE__);
    // an empty vector, of any type, has no lines
    if (pocket_rank(a) == 1 && element_count(a) == 0) {
        release_register(Rslt);
        Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 0));
        return;
    }
    if (pocket_type(a) != ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, "colour", __LINE__);
    if (pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, "colour", __LINE__);
    int kind = COLOUR_KIND_FUNCTION;
    bool with_kind = false;  // (lines kind): the lines are Rarg's first item
    // (lines kind): a second item that is a simple numeric scalar
    if (element_count(a) == 2 && is_pocket_word(item_word(a, 1))) {
        pocket* k = as_pocket(item_word(a, 1));
        pocket* l = is_pocket_word(item_word(a, 0)) ? as_pocket(item_word(a, 0)) : nullptr;
        int64_t given;
        if (scalar_whole(k, &given) && l && pocket_is_array(l) && pocket_type(l) == ET_NESTED) {
            if (pocket_rank(l) != 1) signal_error(ERR_RANK, 0, 0, "colour", __LINE__);
            kind = int(given);
            with_kind = true;
        }
    }
    // pockets move at every allocation: the list is found afresh each time
    auto line_list = [&]() { return with_kind ? as_pocket(item_word(as_pocket(Rarg.pocket), 0)) : as_pocket(Rarg.pocket); };
    pocket* lp = line_list();
    uint64_t count = element_count(lp);
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; i++) {
        word w = item_word(lp, i);
        pocket* t = is_pocket_word(w) ? as_pocket(w) : nullptr;
        if (!t || !pocket_is_array(t) || !is_char_type(pocket_type(t)) || pocket_rank(t) > 1)
            signal_error(ERR_DOMAIN, 0, 0, "colour", __LINE__);
        total += element_count(t);
    }
    // the result first (the only allocations that can fail with an error),
    // then the colouring, which allocates nothing in the workspace
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) {
        lp = line_list();
        uint64_t n = element_count(as_pocket(item_word(lp, i)));
        // filled only later: it must keep its type until then
        pocket* v = vector_alloc_unsqueezable(ET_INT16, n);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(v);
    }
    lp = line_list();
    colour_line* lines = static_cast<colour_line*>(malloc(size_t(count) * sizeof(colour_line) + 1));
    char32_t* texts = static_cast<char32_t*>(malloc(size_t(total) * sizeof(char32_t) + 4));
    uint8_t* codes = static_cast<uint8_t*>(malloc(size_t(total) + 1));
    if (!lines || !texts || !codes) {
        free(lines);
        free(texts);
        free(codes);
        signal_error(ERR_WS_FULL, 0, 0, "colour", __LINE__);
    }
    uint64_t at = 0;
    for (uint64_t i = 0; i < count; i++) {
        pocket* t = as_pocket(item_word(lp, i));
        uint64_t n = element_count(t);
        text_of(t, texts + at);
        lines[i] = {texts + at, size_t(n), codes + at};
        at += n;
    }
    colour_text_lines(lines, size_t(count), kind);
    pocket* r = as_pocket(Rslt.pocket);
    for (uint64_t i = 0; i < count; i++) {
        pocket* v = as_pocket(static_cast<word*>(pocket_data(r))[i]);
        int16_t* d = static_cast<int16_t*>(pocket_data(v));
        for (size_t k = 0; k < lines[i].length; k++) d[k] = int16_t(lines[i].codes[k]);
    }
    free(lines);
    free(texts);
    free(codes);
}

void syntax_colour_install() { ibeam_install(200, syntax_colour_ibeam); }
