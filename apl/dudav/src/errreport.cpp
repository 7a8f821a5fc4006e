// The error report in the session, its ⎕DM form and the description of a
// function frame, all rendered from the failing line's stored tokens.
//
// Rendering writes into a buffer outside the heap and allocates nothing, so
// the pockets it reads may be held in plain pointers while it runs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "display.h"
#include "dmx.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "sysnames.h"
#include "tokens.h"
#include "util.h"

extern const char16_t token_glyph_table[112];

constexpr char32_t CARET = U'∧';
constexpr char32_t EXECUTE_MARK = U'⍎';

// ---- the text buffer (outside the heap) ----
static char32_t* text = nullptr;
static size_t text_len = 0, text_cap = 0;

static bool text_reserve(size_t n) {
    if (n <= text_cap) return true;
    size_t c = text_cap ? text_cap : 128;
    while (c < n) c *= 2;
    void* p = realloc(text, c * sizeof(char32_t));
    if (!p) return false;
    text = static_cast<char32_t*>(p);
    text_cap = c;
    return true;
}
static void put(char32_t c) {
    if (text_reserve(text_len + 1)) text[text_len++] = c;
}
static void put_ascii(const char* s) {
    while (*s) put(char32_t(uint8_t(*s++)));
}
// UTF-16 text, a surrogate pair taken as the one character it stands for so
// that columns count characters.
static void put16(const char16_t* s) {
    for (; s && *s; s++) {
        char32_t c = *s;
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[1]) - 0xDC00);
            s++;
        }
        put(c);
    }
}

// ---- stepping over tokens ----
// Given the index of a token byte, the index of the token's first byte.
static uint64_t token_first_byte(const uint8_t* d, uint64_t p, uint64_t floor) {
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
    return size > p - floor + 1 ? floor : p - size + 1;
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

static char32_t char_at(pocket* a, uint64_t i) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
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
    word e = pword(names, 3 + k);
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

// Renders the tokens of one line (from its line-start byte up to last) and
// returns the column, counted in characters from the text's start, at which
// the token that covers caret starts (-1 when none does).
//
// A ⎕ name the tokeniser does not know comes as an unreadable ⎕, the name and
// an unreadable blank: it is written as one word spaced like a ⎕ name, its
// blank only when more follows, and a caret on any of its parts stands under
// its ⎕.
static int64_t render_line(pocket* code, pocket* names, uint64_t line_start, uint64_t last, uint64_t caret) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(code));
    int64_t caret_column = -1, last_column = -1;
    if (!gather_tokens(d, line_start, last)) return -1;
    unsigned mask = SP_DIAMOND;
    bool first_written = true;
    int unknown_part = 0;  // 1 after the ⎕ of an unknown ⎕ name, 2 after its name
    int64_t unknown_column = -1;
    // the tokens were gathered last first; the line-start byte itself writes nothing
    for (size_t t = tok_count; t-- > 0;) {
        uint64_t a = tok_first[t], z = tok_last[t];
        uint8_t b = d[z];
        if (b == TK_EOL && a == line_start) continue;
        bool blank = false;
        unsigned leaves = mask;
        // what the token writes goes into a second pass: first decide the blank
        enum { GLYPH, NAME, SYSNAME, CONSTANT, NOTHING, COMMENT, BLANKS, DIAMOND, DOT, DIGIT, META, TEXT,
               ERRBYTE } kind;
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
            case TK_WHITE: kind = BLANKS; entry = reinterpret_cast<pocket*>(uintptr_t(d[z - 1])); break;
            case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_NSREF: kind = SYSNAME; break;
            case TK_QUAD: kind = SYSNAME; break;
            case TK_METATOKEN: kind = META; break;
            case TK_PARENT_SPACE: case TK_ROOT_SPACE: case TK_ZILDE: kind = META; break;
            case TK_NDOT: case TK_DOT: kind = DOT; break;
            case TK_ERR_MORVANE: kind = ERRBYTE; break;
            case TK_DIAMOND: kind = DIAMOND; break;
            case TK_NONE: case TK_ROLL_SCALAR: kind = DIGIT; break;
            case TK_IDIOM: case TK_NICS: case TK_ICS: case TK_NOP: case TK_EOL: kind = NOTHING; break;
            case TK_LAMP_MORVANE: kind = COMMENT; break;
            default: kind = token_glyph_table[b] ? GLYPH : NOTHING; break;
            }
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
        case NAME: case SYSNAME: case META: blank = mask & 16; leaves = SP_NAME; break;
        case DIGIT: blank = mask & 2; leaves = SP_NUMBER; break;
        case DOT: case ERRBYTE: blank = mask == SP_NUMBER; leaves = SP_DOT; break;
        case CONSTANT:
            if (value && is_char_type(pocket_type(value))) { blank = mask & 1; leaves = SP_CHARS; }
            else { blank = mask & 2; leaves = SP_NUMBER; }
            break;
        case DIAMOND:
            // the separator that closes a statement list writes nothing
            if (t == 0) kind = NOTHING;
            blank = true;
            leaves = SP_DIAMOND;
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
        if (first_written) {
            // one blank of indentation, dropped when the line starts with a
            // comment or its own blanks
            if (kind != COMMENT && kind != BLANKS) put(' ');
            blank = false;
            first_written = false;
        }
        if (blank) put(' ');
        last_column = int64_t(text_len);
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
        case ERRBYTE: put(d[z - 1]); break;
        case DIAMOND: put(U'⋄'); break;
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
                for (uint64_t i = a; i + 1 < z; i++) put(d[i]);
            }
            break;
        case TEXT: {
            pocket* c = entry ? name_list_constant(entry) : nullptr;
            if (c && is_char_type(pocket_type(c))) put_chars(c, false);
            break;
        }
        case BLANKS:
            for (uintptr_t i = reinterpret_cast<uintptr_t>(entry); i > 0; i--) put(' ');
            break;
        default: break;
        }
        if (kind != COMMENT && kind != BLANKS) mask = leaves;
        else if (kind == BLANKS) mask = 0;
    }
    // a caret right of every token stands under the last one
    return caret_column >= 0 ? caret_column : last_column;
}

// The line of a code pocket that holds the byte at position (its start and
// last byte), found by walking the stream back from its end.
static bool line_bounds(pocket* code, uint64_t position, uint64_t* start, uint64_t* last) {
    uint64_t n = pocket_rank(code) ? pocket_shape(code)[0] : 1;
    if (n <= LINE_HEADER_BYTES) return false;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(code));
    uint64_t first = LINE_HEADER_BYTES;
    uint64_t end = n - 1;
    uint64_t line_last = end;
    for (uint64_t p = end + 1; p > first;) {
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

// ---- the frame that owns the failing line ----
static pocket* owner_frame() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (is_dfn_frame(f)) return f;
        if (frame_class_of(f) == FC_BASE) return nullptr;
        if (frame_class_of(f) != FC_CONTEXT) continue;
        unsigned k = frame_kind(f);
        if (k == CK_SUSPENDED || k == CK_PENDENT) return f;
        if (k == CK_SESSION || k == CK_IMMEDIATE) return nullptr;
    }
    return nullptr;
}

pocket* (*function_value_node_hook)(pocket* definition) = nullptr;

static pocket* frame_name_node(pocket* f) {
    if (!f) return nullptr;
    word fn = is_dfn_frame(f) ? 0 : pword(f, CF_FUNCTION);
    if (is_dfn_frame(f) && dfn_frame_function) {
        pocket* p = dfn_frame_function(f);
        fn = p ? as_word(p) : 0;
    }
    if (!is_pocket_word(fn)) return nullptr;
    pocket* p = as_pocket(fn);
    if (pocket_kind_of(p) == KIND_TREE_NODE) return p;
    return function_value_node_hook ? function_value_node_hook(p) : nullptr;
}

// The prefix of the failing line: "F[3]", or five blanks for a line typed in
// the session (none when the session prints no indent).
static void put_line_prefix(pocket* node, int64_t line) {
    if (node) {
        put_symbol_name(node);
        if (line > 2147483647) signal_error(ERR_LIMIT, 0, 0, "iofun", __LINE__);
        put('[');
        put_integer(line);
        put(']');
    } else if (!session_no_indent()) {
        put_ascii("     ");
    }
}

// ---- the message ----
static pocket* current_dmx() {
    word w = *dmx_record_slot();
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}

// EM: the signalled one, else the standard text of the number.
static void put_message(uint32_t n) {
    pocket* r = current_dmx();
    if (r && is_pocket_word(pword(r, DMX_SIGNALLED_EM))) {
        pocket* em = as_pocket(pword(r, DMX_SIGNALLED_EM));
        if (pocket_is_array(em) && is_char_type(pocket_type(em))) {
            put_chars(em, false);
            return;
        }
    }
    put16(error_message_text(n));
}

static void write_text() {
    host_output_counted(text, ET_WCHAR32, text_len);
    text_len = 0;
}

static pocket* error_context() {
    word c = root_slot(RS_ERROR_CONTEXT);
    return is_pocket_word(c) ? as_pocket(c) : nullptr;
}

// Renders the failing statement of an error context with its prefix into the
// text buffer; returns the caret column, -1 when there is nothing to render.
static int64_t render_context_line(pocket* ctx, uint64_t caret_adjust) {
    word code = pword(ctx, CF_CODE), names = pword(ctx, CF_NAME_TABLE);
    if (!is_pocket_word(code) || !is_pocket_word(names)) return -1;
    pocket* cp = as_pocket(code);
    if (!pocket_is_array(cp) || pocket_type(cp) != ET_WCHAR8) return -1;
    // The recorded position counts from 1: the byte of the failing token.
    uint64_t position = pword(ctx, CF_CURSOR) + caret_adjust;
    if (position > 4294967295ull) signal_error(ERR_LIMIT, 0, 0, "iofun", __LINE__);
    uint64_t caret = position ? position - 1 : 0;
    pocket* owner = frame_kind(ctx) == CK_PENDENT ? owner_frame() : nullptr;
    put_line_prefix(frame_name_node(owner), owner ? int64_t(pword(ctx, CF_LINE)) : 0);
    uint64_t start, last;
    if (!line_bounds(cp, caret, &start, &last)) return -1;
    int64_t col = render_line(cp, as_pocket(names), start, last, caret);
    return col < 0 ? int64_t(text_len) : col;
}

int print_error_report(uint32_t n, int caret_adjust) {
    if (n > 1000) reset_interrupt_state();
    text_len = 0;
    pocket* ctx = error_context();
    bool executing = running_flag != 0;
    if (executing && ctx && frame_kind(ctx) == CK_EXECUTE) put(EXECUTE_MARK);
    put_message(n);
    // ": " and the ⎕DMX Message follow on the same line, written by the
    // record's owner after the text so far.
    write_text();
    dmx_output_on_error();
    int plain = 1;
    if (executing && ctx && n != 1004 && n != 1005) {
        put('\n');
        write_text();
        // the caret was already moved past a pending token when the context
        // was recorded
        (void)caret_adjust;
        int64_t col = render_context_line(ctx, 0);
        if (col >= 0) {
            if (n != 1001 && n != 1002 && n != error_code_dfn_unwind) {
                put('\n');
                for (int64_t i = 0; i < col; i++) put(' ');
                put(CARET);
            }
            plain = 0;
        }
    }
    put('\n');
    write_text();
    fflush(stderr);
    session_ending_check();
    return plain && n <= 999 ? 1 : 0;
}

// ---- ⎕DM ----
static pocket* text_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    if (n) memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

pocket* build_diagnostic_message(pocket* context, uint32_t n) {
    temps_node hold_ctx, hold_result;
    temps_push(&hold_ctx, context ? add_ref(context) : nullptr);
    temps_push(&hold_result, pocket_alloc(ET_NESTED, 1, 3));

    // The three texts are laid out one after the other in the buffer first:
    // nothing allocates while the context is read.
    text_len = 0;
    pocket* ctx = as_pocket(hold_ctx.pocket);
    if (ctx && frame_kind(ctx) == CK_EXECUTE) put(EXECUTE_MARK);
    put_message(n);
    size_t message_end = text_len;
    int64_t col = -1;
    bool has_code = ctx && is_pocket_word(pword(ctx, CF_CODE)) &&
                    pocket_is_array(as_pocket(pword(ctx, CF_CODE))) &&
                    pocket_type(as_pocket(pword(ctx, CF_CODE))) == ET_WCHAR8;
    if (has_code) col = render_context_line(ctx, 0);
    size_t line_end = text_len;
    if (col >= 0) {
        for (int64_t i = int64_t(message_end); i < col; i++) put(' ');
        put(CARET);
    }
    size_t caret_end = text_len;

    // Copies from the buffer, which is outside the heap, into fresh vectors.
    size_t bounds[4] = {0, message_end, col >= 0 ? line_end : message_end, col >= 0 ? caret_end : message_end};
    for (int i = 0; i < 3; i++) {
        pocket* item = text_vector(text + bounds[i], bounds[i + 1] - bounds[i]);
        static_cast<word*>(pocket_data(as_pocket(hold_result.pocket)))[i] = as_word(item);
    }
    text_len = 0;
    pocket* result = as_pocket(hold_result.pocket);
    temps_pop(&hold_result);
    temps_pop(&hold_ctx);
    release_slot(&hold_ctx.pocket);
    return result;
}

// ---- frame description ----
// The text is rendered and allocated first; the frame's facts are read after,
// from the held frame, since the allocation may move every pocket.
void describe_frame(pocket* frame, word code, word names, uint64_t token_offset, frame_description* out) {
    memset(out, 0, sizeof *out);
    if (!frame) return;
    bool displayable = frame_name_node(frame) != nullptr;
    if (!displayable) return;
    temps_node hold, hold_text;
    temps_push(&hold, add_ref(frame));
    temps_push(&hold_text, nullptr);
    if (is_pocket_word(code) && is_pocket_word(names)) {
        pocket* cp = as_pocket(code);
        uint64_t start, last;
        text_len = 0;
        if (pocket_is_array(cp) && pocket_type(cp) == ET_WCHAR8 && line_bounds(cp, token_offset, &start, &last)) {
            render_line(cp, as_pocket(names), start, last, 0);
            size_t a = 0, z = text_len;
            while (a < z && text[a] == ' ') a++;
            while (z > a && text[z - 1] == ' ') z--;
            hold_text.pocket = as_word(text_vector(text + a, z - a));
        }
        text_len = 0;
    }
    frame = as_pocket(hold.pocket);
    out->name_node = frame_name_node(frame);
    if (is_dfn_frame(frame)) {
        out->suspended = (dfn_flags(frame) & DFN_SUSPENDED) != 0;
        out->is_dfn = 1;
    } else {
        out->suspended = frame_kind(frame) == CK_SUSPENDED;
        out->line = int64_t(pword(frame, CF_LINE));
    }
    out->space = as_pocket(root_slot(RS_CURRENT_SPACE));
    out->text = is_pocket_word(hold_text.pocket) ? as_pocket(hold_text.pocket) : nullptr;
    temps_pop(&hold_text);
    temps_pop(&hold);
    release_slot(&hold.pocket);
}
