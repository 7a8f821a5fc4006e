// One renderer of stored token lines back to APL text (glyphs, names,
// literals, keywords, indentation by control-structure depth), shared by the
// error report, ⎕DM, the frame description, the representations of
// definitions and the ∇ listings.
//
// Rendering writes into a buffer outside the heap and allocates nothing, so
// the pockets it reads may be held in plain pointers while it runs.
#include "linerender.h"
#include "utf8form.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "display.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "quadavu.h"
#include "sysnames.h"
#include "text.h"
#include "tokens.h"
#include "options.h"
#include "util.h"

extern const char16_t token_glyph_table[112];

// ---- the text buffer (outside the heap) ----
// The buffer the public entries were handed; the helpers below write to it.
static render_text* out = nullptr;

static bool text_reserve(size_t n) {
    if (n <= out->cap) return true;
    size_t c = out->cap ? out->cap : 128;
    while (c < n) c *= 2;
    void* p = realloc(out->c, c * sizeof(char32_t));
    if (!p) return false;
    out->c = static_cast<char32_t*>(p);
    out->cap = c;
    return true;
}
static void put(char32_t c) {
    if (text_reserve(out->len + 1)) out->c[out->len++] = c;
}
static void put_ascii(const char* s) {
    while (*s) put(char32_t(uint8_t(*s++)));
}
// UTF-16 text, a surrogate pair taken as the one character it stands for so
// that columns count characters.
static void put16(const char16_t* s) {
    for (; s && *s; s++) {
        char32_t c = *s;
        if (utf16_high(c) && utf16_low(s[1])) c = utf16_join(c, *++s);
        put(c);
    }
}

// ---- stepping over tokens ----
// Given the index of a token byte, the index of the token's first byte.
static uint64_t token_bytes(const uint8_t* d, uint64_t p, uint64_t floor) {
    uint8_t b = d[p];
    uint64_t size = 1;
    switch (b) {
    case TK_COMMENT: case TK_SCRIPT_ARG: case TK_IDIOM: case TK_NDOT: case TK_NICS: case TK_ERR_UNI:
    case TK_DIAMOND:
        size = 3;
        break;
    case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_NSREF: case TK_METATOKEN:
    case TK_CONSTANT: case TK_PRIMCONST: case TK_WHITE: case TK_ERR_MORVANE:
        size = 2;
        break;
    case TK_LONG:
        if (p >= floor + 3) {
            uint8_t t = d[p - 3];
            if (t == TK_CONSTANT || t == TK_PRIMCONST || t == TK_WHITE) size = 5;
            else if (t == TK_FIRST_NAME) size = 4;
            else size = (uint64_t(d[p - 2]) << 8 | d[p - 1]) + 4;
        }
        break;
    case TK_LAMP_MORVANE: size = uint64_t(d[p - 1]) + 1; break;
    case TK_KEYWORD: size = d[p - 1] == 35 ? 7 : 5; break;
    default: break;
    }
    return size;
}

static uint64_t token_first_byte(const uint8_t* d, uint64_t p, uint64_t floor) {
    uint64_t size = token_bytes(d, p, floor);
    return size > p - floor + 1 ? floor : p - size + 1;
}

bool token_first_within(const uint8_t* d, uint64_t p, uint64_t floor, uint64_t* first) {
    if (d[p] == TK_LONG && p < floor + 3) return false;
    uint64_t size = token_bytes(d, p, floor);
    if (size == 0 || size > p - floor + 1) return false;
    *first = p - size + 1;
    return true;
}

// Token boundaries of the whole stream, gathered backwards (outside the heap).
static uint64_t* tok_first = nullptr;
static uint64_t* tok_last = nullptr;
static size_t tok_count = 0, tok_cap = 0;

static bool gather_tokens(const uint8_t* d, uint64_t first, uint64_t last) {
    tok_count = 0;
    for (uint64_t p = last + 1; p > first;) {
        uint64_t end = p - 1;
        uint64_t start = token_first_byte(d, end, first);
        if (tok_count == tok_cap) {
            size_t c = tok_cap ? tok_cap * 2 : 64;
            void* a = realloc(tok_first, c * sizeof(uint64_t));
            if (!a) return false;
            tok_first = static_cast<uint64_t*>(a);
            void* b = realloc(tok_last, c * sizeof(uint64_t));
            if (!b) return false;
            tok_last = static_cast<uint64_t*>(b);
            tok_cap = c;
        }
        tok_first[tok_count] = start;
        tok_last[tok_count] = end;
        tok_count++;
        p = start;
    }
    return true;
}

// ---- literals ----
static void put_integer(int64_t v) {
    char b[32];
    snprintf(b, sizeof b, "%lld", static_cast<long long>(v < 0 ? -v : v));
    if (v < 0) put(U'¯');
    put_ascii(b);
}

// Bytes of char8 text, old-style comments and unreadable bytes are ⎕AV
// positions: they read through the mapping in force, the newest translation
// table when one is current (a render pushes one for its duration).
static uint32_t avu_char(uint8_t b) {
    const avu_table_record* r = avu_stack_top();
    return r ? r->codes[b] : avu_default_table[b];
}

static char32_t char_at(pocket* a, uint64_t i) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
    case ET_CHAR8: return avu_char(static_cast<const uint8_t*>(d)[i]);
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
    default: return static_cast<const uint8_t*>(d)[i];
    }
}

static void put_chars(pocket* a, bool quoted) {
    uint64_t n = array_element_count(a);
    if (quoted) put('\'');
    for (uint64_t i = 0; i < n; i++) {
        char32_t c = char_at(a, i);
        if (quoted && c == '\'') put('\'');
        put(c);
    }
    if (quoted) put('\'');
}

// Numbers are written as the display writes them, with all the digits that
// make them read back the same, and shortened only by the exponent threshold.
static void put_code_number(char32_t* t, int n) {
    n = number_code_text(t, n);
    for (int i = 0; i < n; i++) put(t[i]);
}

static void put_integer_literal(int64_t v) {
    char32_t t[48];
    char b[32];
    int n = 0;
    if (v < 0) t[n++] = HIGH_MINUS;
    snprintf(b, sizeof b, "%llu", v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
    for (const char* c = b; *c; c++) t[n++] = char32_t(*c);
    put_code_number(t, n);
}

static void put_float_literal(double x) {
    char32_t t[48];
    put_code_number(t, double_code_text(x, 34, t, HIGH_MINUS));
}

static void put_numbers(pocket* a) {
    uint64_t n = array_element_count(a);
    unsigned type = pocket_type(a);
    if (type != ET_BOOLEAN && type != ET_INT8 && type != ET_INT16 && type != ET_INT32 && type != ET_INT64 &&
        type != ET_FLOAT64 && type != ET_CMPX && type != ET_DECF_DPD)
        system_error(116);  // a constant no literal can have
    for (uint64_t i = 0; i < n; i++) {
        if (i) put(' ');
        switch (type) {
        case ET_FLOAT64: put_float_literal(element_as_double(a, i)); break;
        case ET_CMPX: {
            const double* z = element_as_complex(a, i);
            put_float_literal(z[0]);
            if (z[1] != 0) {
                put('J');
                put_float_literal(z[1]);
            }
            break;
        }
        case ET_DECF_DPD: {
            char32_t t[48];
            put_code_number(t, decimal_code_text(element_as_decimal(a, i), 34, t, HIGH_MINUS));
            break;
        }
        default: put_integer_literal(element_as_integer(a, type, i)); break;
        }
    }
}

// ---- rendering one line ----
// Spacing masks: what a token leaves decides whether the next one is
// preceded by a blank.
constexpr unsigned SP_GLYPH = 8, SP_NAME = 26, SP_NUMBER = 27, SP_CHARS = 11, SP_DOT = 2, SP_DIAMOND = 31;

static uint16_t operand16(const uint8_t* d, uint64_t last) { return uint16_t(d[last - 2] << 8 | d[last - 1]); }

static pocket* list_entry(pocket* names, uint64_t k) {
    if (!names || k >= name_list_count(names)) return nullptr;
    word e = pocket_item(names, k);
    return is_pocket_word(e) ? as_pocket(e) : nullptr;
}

static void put_symbol_name(pocket* node) {
    if (node->flags & SN_WIDE) {
        put16(sn_name(node));
    } else {
        for (const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node)); *s; s++) put(*s);
    }
}

// The single character of an unreadable-text token, 0 when it holds more.
static char32_t lone_char(pocket* entry) {
    pocket* c = entry ? name_list_constant(entry) : nullptr;
    if (!c || !is_char_type(pocket_type(c)) || array_element_count(c) != 1) return 0;
    return char_at(c, 0);
}

// The stretch of a class-script statement's text without its outer blanks;
// false when nothing is left.
static bool statement_text_span(pocket* entry, uint64_t* from, uint64_t* to) {
    pocket* c = entry ? name_list_constant(entry) : nullptr;
    if (!c || !is_char_type(pocket_type(c))) return false;
    uint64_t a = 0, z = array_element_count(c);
    while (a < z && (char_at(c, a) == ' ' || char_at(c, a) == '\t')) a++;
    while (z > a && (char_at(c, z - 1) == ' ' || char_at(c, z - 1) == '\t')) z--;
    *from = a;
    *to = z;
    return a < z;
}

// Whether no token from index t down writes anything (tokens run last first).
static bool nothing_follows(const uint8_t* d, size_t t) {
    for (size_t i = t; i-- > 0;) {
        uint8_t b = d[tok_last[i]];
        if (b == TK_NOP || b == TK_IDIOM || b == TK_NICS || b == TK_ICS || b == TK_EOL) continue;
        if (b == TK_DIAMOND && i == 0) continue;
        return false;
    }
    return true;
}

static bool is_name_token(const uint8_t* d, size_t t) {
    uint64_t a = tok_first[t], z = tok_last[t];
    return d[z] >= TK_FIRST_NAME || (d[z] == TK_LONG && z - a == 3 && d[a] == TK_FIRST_NAME);
}

// ---- indentation ----
// "AutoFormat" indents code by its control-structure depth, "TabStops" blanks
// a level; read once.
int render_auto_format_forced = 0;

static bool render_auto_format() { return render_auto_format_forced || auto_format() != 0; }
static int64_t render_tab_stops() { return tab_stops(); }

// The blanks written before a line's first token.
static int64_t pending_blanks(const render_indent* ind) {
    if (!ind || ind->continued) return 0;
    if (render_auto_format() || ind->stored_blanks < 0) return int64_t(ind->level) * render_tab_stops() + 1;
    return ind->stored_blanks;
}

// Whether the next token that writes anything after token t is a colon.
static bool label_colon_follows(const uint8_t* d, size_t t) {
    for (size_t i = t; i-- > 0;) {
        uint8_t b = d[tok_last[i]];
        if (b == TK_NOP || b == TK_IDIOM || b == TK_NICS || b == TK_ICS) continue;
        return b == TK_COLON;
    }
    return false;
}

// Renders the tokens of one line (from its line-start byte up to last) and
// returns the column, counted in characters from the text's start, at which
// the token that covers caret starts (-1 when none does).
//
// A ⎕ name the tokeniser does not know comes as an unreadable ⎕, the name and
// an unreadable blank: it is written as one word spaced like a ⎕ name, its
// blank only when more follows, and a caret on any of its parts stands under
// its ⎕.
static int64_t render_line(const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last, uint64_t caret,
                           render_indent* ind) {
    int64_t caret_column = -1, last_column = -1;
    if (!gather_tokens(d, line_start, last)) return -1;
    const size_t line_column = out->len;  // a label's colon measures from here
    int64_t pending = pending_blanks(ind);
    int level_dummy = 0;
    int& level = ind ? ind->level : level_dummy;
    unsigned mask = SP_DIAMOND;
    bool first_written = true;
    bool label = false;       // the first written token is a name that a label colon follows
    int unknown_part = 0;  // 1 after the ⎕ of an unknown ⎕ name, 2 after its name
    int64_t unknown_column = -1;
    uint64_t stmt_from = 0, stmt_to = 0;  // the text a STATEMENT token writes
    // the tokens were gathered last first; the line-start byte itself writes nothing
    for (size_t t = tok_count; t-- > 0;) {
        uint64_t a = tok_first[t], z = tok_last[t];
        uint8_t b = d[z];
        if (b == TK_EOL && a == line_start) continue;
        bool blank = false;
        unsigned leaves = mask;
        // what the token writes goes into a second pass: first decide the blank
        enum { GLYPH, NAME, SYSNAME, CONSTANT, NOTHING, COMMENT, BLANKS, DIAMOND, DOT, DIGIT, META, TEXT,
               ERRBYTE, KEYWORD, KEYWORD_GLYPH, STATEMENT } kind;
        pocket* entry = nullptr;
        if (b >= TK_FIRST_NAME) {
            kind = NAME;
            entry = list_entry(names, b - TK_FIRST_NAME);
        } else {
            switch (b) {
            case TK_LONG: {
                uint8_t inner = d[a + (z - a >= 4 ? 1 : 0)];
                uint64_t idx = operand16(d, z);
                if (z - a == 3 && d[a] == TK_FIRST_NAME) { kind = NAME; entry = list_entry(names, idx); }
                else if (z - a == 4 && (d[a + 1] == TK_CONSTANT || d[a + 1] == TK_PRIMCONST)) {
                    kind = CONSTANT;
                    entry = list_entry(names, idx);
                } else if (z - a == 4 && d[a + 1] == TK_WHITE) {
                    kind = BLANKS;
                    entry = reinterpret_cast<pocket*>(uintptr_t(idx));
                } else kind = NOTHING;
                (void)inner;
                break;
            }
            case TK_CONSTANT: case TK_PRIMCONST: kind = CONSTANT; entry = list_entry(names, d[z - 1]); break;
            case TK_COMMENT: kind = COMMENT; entry = list_entry(names, operand16(d, z)); break;
            case TK_ERR_UNI: kind = TEXT; entry = list_entry(names, operand16(d, z)); break;
            case TK_SCRIPT_ARG: kind = STATEMENT; entry = list_entry(names, operand16(d, z)); break;
            case TK_WHITE: kind = BLANKS; entry = reinterpret_cast<pocket*>(uintptr_t(d[z - 1])); break;
            case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_NSREF: kind = SYSNAME; break;
            case TK_QUAD: kind = SYSNAME; break;
            case TK_METATOKEN: kind = META; break;
            case TK_PARENT_SPACE: case TK_ROOT_SPACE: case TK_ZILDE: kind = META; break;
            case TK_NDOT: case TK_DOT: kind = DOT; break;
            case TK_ERR_MORVANE: kind = ERRBYTE; break;
            case TK_DIAMOND: kind = DIAMOND; break;
            case TK_NONE: case TK_ROLL_SCALAR: kind = DIGIT; break;
            case TK_IDIOM: case TK_NICS: case TK_ICS: case TK_NOP: case TK_EOL: case TK_OOATT_MORVANE:
                kind = NOTHING;
                break;
            case TK_LAMP_MORVANE: kind = COMMENT; break;
            case TK_KEYWORD:
                switch (d[z - 1]) {
                case KW_CLAUSE_END: case KW_DFN_LINE_OPEN: kind = NOTHING; break;
                case KW_DFN_DIAMOND: kind = DIAMOND; break;
                case KW_DFN_OPEN_BRACE: case KW_DFN_CLOSE: case KW_DFN_CLOSE_MONADIC_OP: case KW_DFN_CLOSE_DYADIC_OP:
                case KW_GUARD: case KW_DEFAULT_ALPHA: case KW_ERROR_GUARD:
                    kind = KEYWORD_GLYPH;
                    break;
                default: kind = KEYWORD; break;
                }
                break;
            default: kind = token_glyph_table[b] ? GLYPH : NOTHING; break;
            }
        }
        ctl_keyword_record kw{};
        bool known_keyword = false;
        if (kind == KEYWORD || kind == KEYWORD_GLYPH) {
            kw.code = d[z - 1];
            known_keyword = ctl_keyword_lookup(&kw);
        }
        pocket* value = kind == CONSTANT && entry ? name_list_constant(entry) : nullptr;
        int part = 0;  // the token's place in an unknown ⎕ name
        char32_t lone = kind == TEXT ? lone_char(entry) : 0;
        if (lone == U'⎕' && t > 0 && is_name_token(d, t - 1)) part = 1;
        else if (kind == NAME && unknown_part == 1) part = 2;
        else if (lone == ' ' && unknown_part == 2) part = 3;
        unknown_part = part < 3 ? part : 0;
        switch (kind) {
        case GLYPH: blank = mask & 4; leaves = SP_GLYPH; break;
        case KEYWORD: case KEYWORD_GLYPH:
            if (known_keyword) {
                blank = (mask & kw.attr20) != 0;
                leaves = kw.attr21;
            } else {
                blank = true;
                leaves = SP_DIAMOND;
            }
            break;
        case NAME: case SYSNAME: case META: blank = mask & 16; leaves = SP_NAME; break;
        case DIGIT: blank = mask & 2; leaves = SP_NUMBER; break;
        case DOT: case ERRBYTE: blank = mask == SP_NUMBER; leaves = SP_DOT; break;
        case CONSTANT:
            if (value && is_char_type(pocket_type(value))) { blank = mask & 1; leaves = SP_CHARS; }
            else { blank = mask & 2; leaves = SP_NUMBER; }
            break;
        case DIAMOND:
            // the separator that closes a statement list writes nothing
            if (t == 0 && b == TK_DIAMOND) kind = NOTHING;
            blank = true;
            leaves = SP_DIAMOND;
            break;
        case STATEMENT:
            // the rest of a class-script statement (:Access Public), one blank
            // after its keyword whatever the blanks it was typed with
            if (statement_text_span(entry, &stmt_from, &stmt_to)) {
                blank = mask & 1;
                leaves = SP_CHARS;
            } else {
                kind = NOTHING;
            }
            break;
        case TEXT:
            // unreadable text is written as it was typed, like a character
            // literal without its quotes; a lone blank spaces like blanks
            if (lone == ' ') {
                blank = false;
                leaves = 0;
            } else {
                blank = part == 1 ? (mask & 16) != 0 : (mask & 1) != 0;
                leaves = SP_CHARS;
            }
            break;
        default: break;
        }
        if (part == 3 && nothing_follows(d, t)) {
            if (caret_column < 0 && caret <= z) caret_column = unknown_column;
            continue;
        }
        if (kind == NOTHING) continue;
        if (known_keyword) {
            // the keyword moves its own line before the pending blanks are written
            int moved = kw.level_line < -level ? -level : kw.level_line;
            level += moved;
            if (pending > 0) pending += int64_t(moved) * render_tab_stops();
            if (pending < 0) pending = 0;
        }
        if (first_written) {
            first_written = false;
            blank = false;
            if (kind == COMMENT || kind == BLANKS) pending = 0;  // the line keeps its own spacing
            else if (kind == NAME && ind && ind->listing && label_colon_follows(d, t)) label = true;
        }
        if (pending > 0 && !label) {
            for (; pending > 0; pending--) put(' ');
            blank = false;
        }
        if (blank) put(' ');
        last_column = int64_t(out->len);
        // the token that covers the caret byte; a caret left of every token
        // stands under the first one
        if (part == 1) unknown_column = last_column;
        if (caret_column < 0 && caret <= z) caret_column = part ? unknown_column : last_column;
        switch (kind) {
        case GLYPH: put(token_glyph_table[b]); break;
        case NAME:
            if (entry && pocket_kind_of(entry) == KIND_TREE_NODE) put_symbol_name(entry);
            break;
        case SYSNAME:
            if (b == TK_QUAD) put(U'⎕');
            else {
                int32_t cls = b == TK_SYSFN ? SYSNAME_FUNCTION : b == TK_SYSVAR ? SYSNAME_VARIABLE
                              : b == TK_SYSNILADIC ? SYSNAME_NILADIC : SYSNAME_OPERATOR;
                const char16_t* s = system_name_text(d[z - 1], cls);
                if (s && *s) put16(s);
                else { put(U'⎕'); put_ascii("NONCE"); }
            }
            break;
        case META: {
            if (b == TK_PARENT_SPACE) put_ascii("##");
            else if (b == TK_ROOT_SPACE) put('#');
            else if (b == TK_ZILDE) put(U'⍬');
            else {
                static const char32_t* const meta[6] = {U"⍺", U"⍵", U"∇", U"⍺⍺", U"⍵⍵", U"∇∇"};
                uint8_t k = d[z - 1];
                for (const char32_t* s = k < 6 ? meta[k] : U"?"; *s; s++) put(*s);
            }
            break;
        }
        case DIGIT: put(b == TK_NONE ? '0' : '1'); break;
        case DOT: put('.'); break;
        case ERRBYTE: put(avu_char(d[z - 1])); break;
        case DIAMOND: put(U'⋄'); break;
        case KEYWORD: case KEYWORD_GLYPH:
            if (known_keyword) put16(kw.typed);
            else put_ascii(":Nonce");
            break;
        case CONSTANT:
            if (value) {
                if (is_char_type(pocket_type(value))) put_chars(value, true);
                else put_numbers(value);
            }
            break;
        case COMMENT:
            put(U'⍝');
            if (b == TK_COMMENT) {
                pocket* c = entry ? name_list_constant(entry) : nullptr;
                if (c && is_char_type(pocket_type(c))) put_chars(c, false);
            } else {
                for (uint64_t i = a; i + 1 < z; i++) put(avu_char(d[i]));
            }
            break;
        case TEXT: {
            pocket* c = entry ? name_list_constant(entry) : nullptr;
            if (c && is_char_type(pocket_type(c))) put_chars(c, false);
            break;
        }
        case STATEMENT: {
            pocket* c = name_list_constant(entry);
            for (uint64_t i = stmt_from; i < stmt_to; i++) put(char_at(c, i));
            break;
        }
        case BLANKS:
            for (uintptr_t i = reinterpret_cast<uintptr_t>(entry); i > 0; i--) put(' ');
            break;
        default: break;
        }
        if (label && b == TK_COLON) {
            // the statement after a label starts at the indentation column
            label = false;
            pending -= int64_t(out->len - line_column);
            if (pending < 0) pending = 0;
        }
        if (known_keyword) level += kw.level_after;
        if (kind != COMMENT && kind != BLANKS) mask = leaves;
        else if (kind == BLANKS) mask = 0;
    }
    // a caret right of every token stands under the last one
    return caret_column >= 0 ? caret_column : last_column;
}

// ---- entries ----

void rt_put(render_text* t, char32_t c) { out = t; put(c); }
void rt_put_ascii(render_text* t, const char* s) { out = t; put_ascii(s); }
void rt_put16(render_text* t, const char16_t* s) { out = t; put16(s); }
void rt_put_integer(render_text* t, int64_t v) { out = t; put_integer(v); }
void rt_put_symbol_name(render_text* t, pocket* node) { out = t; put_symbol_name(node); }
void rt_put_chars(render_text* t, pocket* chars, bool quoted) { out = t; put_chars(chars, quoted); }

int64_t render_token_line(render_text* t, const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last,
                          uint64_t caret, render_indent* ind) {
    out = t;
    // the mapping is copied only when it is already in its stored form:
    // building that form would allocate and move the pockets being read
    bool pushed = !avu_stack_top() && avu_table_valid();
    if (pushed) avu_stack_push();
    int64_t column = render_line(d, names, line_start, last, caret, ind);
    if (pushed) avu_stack_pop();
    return column;
}

int64_t render_token_line(render_text* t, const uint8_t* d, pocket* names, uint64_t line_start, uint64_t last,
                          uint64_t caret, bool indent) {
    render_indent alone = {0, -1, false, false};
    return render_token_line(t, d, names, line_start, last, caret, indent ? &alone : nullptr);
}

// Walks the stream back from its end: a line-start byte is a 103 that is a
// whole token.
bool stream_line_bounds(const uint8_t* d, uint64_t first, uint64_t n, uint64_t position, uint64_t* start,
                        uint64_t* last) {
    if (n <= first) return false;
    uint64_t line_last = n - 1;
    for (uint64_t p = n; p > first;) {
        uint64_t z = p - 1;
        uint64_t a = token_first_byte(d, z, first);
        if (d[z] == TK_EOL && a == z) {
            if (position >= z || z == first) {
                *start = z;
                *last = line_last;
                return true;
            }
            line_last = z - 1;
        }
        p = a;
    }
    *start = first;
    *last = line_last;
    return true;
}

// The glyphs that tokens can stand for, in code order, as an int16 vector in
// Rslt; codes without a glyph are left out.
void primitive_glyph_list() {
    uint64_t n = 0;
    for (char16_t g : token_glyph_table) n += g != 0;
    pocket* r = pocket_alloc(ET_INT16, 1, n);
    int16_t* v = static_cast<int16_t*>(pocket_data(r));
    for (char16_t g : token_glyph_table)
        if (g) *v++ = int16_t(g);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}
