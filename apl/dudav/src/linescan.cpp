// The line-state scanner over one line of text, for colouring and completion.
#include "linescan.h"
#include "sysnames.h"
#include "tokens.h"

namespace {

bool is_blank(char32_t c) { return c == U' ' || c == U'\t'; }

// Class 's' can open a name. Class 'p' only continues one: at the start of a lexeme, lexeme_next
// sends it to the number case.
bool is_name_char(char32_t c) {
    uint8_t k = char_token_class(c);
    return k == 's' || k == 'p';
}

size_t name_run(const char32_t* t, size_t i, size_t end) {
    size_t j = i;
    while (j < end && is_name_char(t[j])) j++;
    return j - i;
}

// A number as the number reader takes it, not converted: digits, ¯, dots,
// exponents and the J of complex numbers.
size_t number_run(const char32_t* t, size_t i, size_t end) {
    // Only the extent is measured, not the form, so 1.2.3 is one run. The result is 0 when the
    // first character cannot belong to a number.
    size_t j = i;
    while (j < end) {
        char32_t c = t[j];
        bool digit = c >= U'0' && c <= U'9';
        if (digit || c == U'¯' || c == U'.') { j++; continue; }
        // The letter is taken only when a digit or ¯ follows it: 1E5 is a run of 3, while 1Ex
        // stops after the 1 and leaves Ex to be read as a name.
        if ((c == U'E' || c == U'e' || c == U'J' || c == U'j') && j + 1 < end &&
            ((t[j + 1] >= U'0' && t[j + 1] <= U'9') || t[j + 1] == U'¯')) {
            j++;
            continue;
        }
        break;
    }
    return j - i;
}

// Whether the line from i holds a name followed by a colon (a label).
bool label_ahead(const char32_t* t, size_t i, size_t end) {
    while (i < end && is_blank(t[i])) i++;
    if (i >= end || char_token_class(t[i]) != 's') return false;
    i += name_run(t, i, end);
    // The colon must touch the name, and a double colon does not make a label.
    return i < end && t[i] == U':' && !(i + 1 < end && t[i + 1] == U':');
}

int system_name_kind(const char32_t* t, size_t n) {
    if (n == 0) return LEX_SYSVAR;
    system_name_row row;
    if (!system_name_typed(t, n, &row)) return LEX_SYSNAME_BAD;
    // A name found in the table still counts as bad when bits 8 to 15 of its value are zero.
    if (!((row.value >> 8) & 0xFF)) return LEX_SYSNAME_BAD;
    switch (row.cls) {
        case SYSNAME_FUNCTION: return LEX_SYSFN;
        case SYSNAME_NILADIC: return LEX_NILADIC;
        case SYSNAME_OPERATOR: return LEX_SYSOP;
        default: return LEX_SYSVAR;
    }
}

// The keyword of a colon at i: its kind, length and code.
int colon_lexeme(const line_scan_state& s, size_t i, size_t* len, uint8_t* code) {
    // Outside a dfn the whole word is the lexeme, known or not. Inside one, a colon is usually a
    // guard, and the text after it must be left for the next call.
    const char32_t* t = s.text;
    size_t j = i + 1;
    char16_t word[40];
    size_t w = 0;
    if (j < s.end && t[j] == U':') {
        word[w++] = u':';
        j++;
    } else {
        // At most 39 characters are stored, which keeps room for the terminating zero. Letters a
        // to z are folded to capitals, so the lookup sees one spelling.
        while (j < s.end && is_name_char(t[j]) && w + 1 < sizeof word / sizeof word[0]) {
            char32_t c = t[j];
            word[w++] = char16_t(c >= U'a' && c <= U'z' ? c - 32 : c);
            j++;
        }
        if (j < s.end && is_name_char(t[j])) w = 0;  // too long for any keyword
    }
    word[w] = 0;
    ctl_keyword_record r = {};
    bool known = false;
    if (w) {
        r.name = word;
        known = ctl_keyword_lookup(&r);
    }
    // In a dfn only codes 27 to 35 stay keywords. Otherwise just the colon is consumed, so x:y
    // yields a name, a guard of length 1 and a name.
    if (s.dfn_depth > 0) {
        if (!known || r.code < 27 || r.code > 35) {
            *len = 1;
            *code = KW_GUARD;
            return LEX_KEYWORD;
        }
    } else if (!known) {
        *len = j - i;
        return LEX_UNKNOWN_KEYWORD;
    }
    *len = j - i;
    *code = r.code;
    return LEX_KEYWORD;
}

}  // namespace

line_scan_state line_scan_begin(const char32_t* text, size_t n, int dfn_depth) {
    line_scan_state s = {};
    s.text = text;
    s.pos = 0;
    s.end = n;
    s.dfn_depth = dfn_depth;
    // The whole line is looked at once here, because lexeme_next needs to know at the name itself
    // that a colon follows. Text that starts inside a dfn has no labels.
    if (dfn_depth == 0 && label_ahead(text, 0, n)) s.flags |= LINE_SCAN_LABEL;
    return s;
}

// Reads one lexeme at s.pos, which must be below s.end because the character there is read
// unchecked. s is left as it is; the state behind the lexeme is built in after as a changed copy.
int lexeme_next(const line_scan_state& s, size_t* length, line_scan_state* after) {
    *after = s;
    const char32_t* t = s.text;
    size_t i = s.pos, end = s.end;
    char32_t c = t[i];
    uint8_t k = char_token_class(c);
    size_t n = 1;
    int kind = LEX_GLYPH;
    if (k == TK_ERR_UNI) {
        if (is_blank(c)) {
            while (i + n < end && is_blank(t[i + n])) n++;
            kind = LEX_BLANKS;
        } else {
            kind = LEX_OTHER;
        }
    } else if (k < 112) {
        kind = k == TK_QUOTE_QUAD ? LEX_SYSVAR : LEX_GLYPH;
    } else {
        switch (k) {
            case 'p': case 'u':
                n = number_run(t, i, end);
                if (!n) n = 1;
                kind = LEX_NUMBER;
                break;
            case 'q': {
                // A doubled quote is skipped as a pair. For 'a''b', j stops at 2, jumps to 4 and
                // stops at 5, giving length 6. When no closing quote is found, the open string
                // takes the rest of the line.
                size_t j = i + 1;
                for (;;) {
                    while (j < end && t[j] != U'\'') j++;
                    if (j + 1 < end && t[j + 1] == U'\'') { j += 2; continue; }
                    break;
                }
                if (j < end) { n = j + 1 - i; kind = LEX_STRING; }
                else { n = end - i; kind = LEX_OPEN_STRING; }
                break;
            }
            case 'r': {
                size_t m = name_run(t, i + 1, end);
                if (m > SYSTEM_NAME_MAX_LENGTH) m = SYSTEM_NAME_MAX_LENGTH;
                n = 1 + m;
                kind = system_name_kind(t + i + 1, m);
                break;
            }
            case 's':
                n = name_run(t, i, end);
                // The flag is dropped at the first name, so only that one is a label. Keyword 0xFF
                // then tells the 't' case to read the next colon as a plain glyph rather than the
                // start of a keyword.
                if (s.flags & LINE_SCAN_LABEL) {
                    kind = LEX_LABEL;
                    after->flags &= uint8_t(~LINE_SCAN_LABEL);
                    after->keyword = 0xFF;  // the label's colon follows
                } else {
                    kind = LEX_NAME;
                }
                break;
            case 't': {
                if (s.dfn_depth == 0 && s.keyword == 0xFF) {  // a label's colon
                    kind = LEX_GLYPH;
                    after->keyword = 0;
                    break;
                }
                uint8_t code = 0;
                kind = colon_lexeme(s, i, &n, &code);
                if (kind == LEX_KEYWORD) after->keyword = code;
                break;
            }
            case 'v':
                while (i + n < end && t[i + n] == c) n++;
                // Inside a dfn a run of one or two is accepted; outside, only a single ∇ is a
                // keyword.
                if (s.dfn_depth > 0) kind = n <= 2 ? LEX_META_IN_DFN : LEX_META_OUTSIDE;
                else if (c == U'∇' && n == 1) { kind = LEX_KEYWORD; after->keyword = 61; }
                else kind = LEX_META_OUTSIDE;
                break;
            case 'w': n = end - i; kind = LEX_COMMENT; break;
            case 'x': case '{': kind = LEX_GLYPH; break;
            case 'y':
                if (i + 1 < end && ((t[i + 1] >= U'0' && t[i + 1] <= U'9') ||
                                    (t[i + 1] == U'.' && i + 2 < end && t[i + 2] >= U'0' && t[i + 2] <= U'9'))) {
                    n = number_run(t, i, end);
                    kind = LEX_NUMBER;
                } else {
                    kind = i + 1 == end ? LEX_OTHER : LEX_GLYPH;
                }
                break;
            case 'z':
                while (i + n < end && t[i + n] == U'#') n++;
                kind = n <= 2 ? LEX_HASH : LEX_HASHES;
                break;
            case '|': case '}':
                // With this flag set, braces leave dfn_depth and keyword untouched.
                if (s.flags & LINE_SCAN_BRACES_GLYPHS) { kind = LEX_GLYPH; break; }
                kind = LEX_KEYWORD;
                if (c == U'{') { after->dfn_depth++; after->keyword = KW_DFN_OPEN_BRACE; }
                else { if (after->dfn_depth > 0) after->dfn_depth--; after->keyword = KW_DFN_CLOSE; }
                break;
            case '~':
                kind = LEX_GLYPH;
                // LINE_SCAN_UNMATCHED is sticky: a closer at depth 0 sets it, and later openers or
                // closers cannot leave it. For ())( the count goes 1, 0, unmatched, unmatched.
                if (c == U'(') { if (after->parens < LINE_SCAN_UNMATCHED) after->parens++; }
                else if (c == U')') after->parens = after->parens > 0 && after->parens < LINE_SCAN_UNMATCHED ? after->parens - 1 : LINE_SCAN_UNMATCHED;
                else if (c == U'[') { if (after->brackets < LINE_SCAN_UNMATCHED) after->brackets++; }
                else after->brackets = after->brackets > 0 && after->brackets < LINE_SCAN_UNMATCHED ? after->brackets - 1 : LINE_SCAN_UNMATCHED;
                break;
            default: kind = LEX_GLYPH; break;
        }
    }
    // A pending label mark survives only blanks and glyphs; another lexeme clears it, so a later
    // colon is not mistaken for the label's.
    if (kind != LEX_LABEL && kind != LEX_BLANKS && after->keyword == 0xFF && kind != LEX_GLYPH) after->keyword = 0;
    if (n > end - i) n = end - i;
    after->pos = i + n;
    *length = n;
    return kind;
}

// The callback's returned state drives the loop: returning after moves on, and a state with pos at
// end stops the scan. Returning s unchanged would repeat the same lexeme forever. An empty line
// makes no calls and hands the starting state back in final.
void scan_line_states(line_scan_state* final, line_scan_state s, line_scan_callback cb, void* result) {
    while (s.pos < s.end) {
        size_t n;
        line_scan_state after;
        int kind = lexeme_next(s, &n, &after);
        s = cb(result, kind, n, s, after);
    }
    *final = s;
}
