// Help lookup: words classified by the tables of glyphs, system names,
// keywords and commands; an unknown word goes to the external help address.
// No help file viewer exists here, so known words only name their page.
#include "help_lookup.h"
#include <cwctype>
#include "config_lookup.h"
#include "session_log.h"
#include "syscmd.h"
#include "sysnames.h"
#include "tokens.h"
#include "../platform/shell/shell_open.h"

namespace {

constexpr size_t HELP_TEXT_MAX = 1024;

struct glyph_topic {
    char32_t glyph;
    const char16_t* topic;
};

const glyph_topic glyph_topics[] = {
    {U'\'', u"Symbols/Special Symbols"}, {U'⍺', u"Symbols/Special Symbols"}, {U'⍵', u"Symbols/Special Symbols"},
    {U'_', u"Symbols/Special Symbols"}, {U'¯', u"Symbols/Special Symbols"}, {U'∆', u"Symbols/Special Symbols"},
    {U'⍙', u"Symbols/Special Symbols"}, {U'∇', u"Symbols/Special Symbols"}, {U';', u"Symbols/Special Symbols"},
    {U'⍫', u"Symbols/Special Symbols"}, {U'#', u"Symbols/Special Symbols"}, {U':', u"Symbols/Special Symbols"},
    {U'{', u"Symbols/Brackets"}, {U'}', u"Symbols/Brackets"}, {U'[', u"Symbols/Brackets"},
    {U'(', u"Symbols/Brackets"}, {U')', u"Symbols/Brackets"}, {U']', u"Symbols/Brackets"},
    {U'⋄', u"Defined Functions and Operators/Statements"}, {U'⍝', u"Defined Functions and Operators/Statements"},
    {U'⌶', u"Symbols/IBeam"}, {U'.', u"Symbols/Dot"}, {U'⍬', u"Symbols/Zilde Symbol"},
    {U'⊢', u"Symbols/Right Tack"}, {U'⊣', u"Symbols/Left Tack"}, {U'⌷', u"Symbols/Index Symbol"},
    {U'¨', u"Symbols/Dieresis"}, {U'⍨', u"Symbols/Dieresis Tilde"}, {U'⍣', u"Symbols/DieresisStar"},
    {U'/', u"Symbols/Slash"}, {U'⌿', u"Symbols/Slash Bar"}, {U'\\', u"Symbols/Slope"},
    {U'⍀', u"Symbols/Slope Bar"}, {U'<', u"Symbols/Less Than Sign"},
    {U'≤', u"Symbols/Less Than Or Equal To Sign"}, {U'=', u"Symbols/Equal Sign"},
    {U'≥', u"Symbols/Greater Than Or Equal To Sign"}, {U'>', u"Symbols/Greater Than Sign"},
    {U'≠', u"Symbols/Not Equal To"}, {U'∨', u"Symbols/Logical Or"}, {U'∧', u"Symbols/Logical And"},
    {U'⍱', u"Symbols/Nor Symbol"}, {U'⍲', u"Symbols/Nand Symbol"}, {U'-', u"Symbols/Minus Sign"},
    {U'+', u"Symbols/Plus Sign"}, {U'÷', u"Symbols/Divide Sign"}, {U'×', u"Symbols/Times Sign"},
    {U'?', u"Symbols/Question Mark"}, {U'*', u"Symbols/Star"}, {U'⍟', u"Symbols/Log"},
    {U'○', u"Symbols/Circle"}, {U'!', u"Symbols/Exclamation Mark"}, {U'⌹', u"Symbols/Domino"},
    {U'⌈', u"Symbols/Upstile"}, {U'⌊', u"Symbols/Downstile"}, {U'|', u"Symbols/Stile"},
    {U'∊', u"Symbols/Epsilon"}, {U'⍷', u"Symbols/Epsilon Underbar"}, {U'⍴', u"Symbols/Rho"},
    {U'⍳', u"Symbols/Iota"}, {U'~', u"Symbols/Tilde"}, {U'↑', u"Symbols/Up Arrow"},
    {U'↓', u"Symbols/Down Arrow"}, {U'∘', u"Symbols/Jot"}, {U'⊂', u"Symbols/Left Shoe"},
    {U'⊃', u"Symbols/Right Shoe"}, {U'∩', u"Symbols/Set Intersection"}, {U'∪', u"Symbols/Set Union"},
    {U'⊥', u"Symbols/Decode Symbol"}, {U'⊤', u"Symbols/Encode Symbol"}, {U',', u"Symbols/Comma"},
    {U'⍪', u"Symbols/Comma Bar"}, {U'⍒', u"Symbols/Grade Down"}, {U'⍋', u"Symbols/Grade Up"},
    {U'⍉', u"Symbols/Transpose"}, {U'⌽', u"Symbols/Circle Stile"}, {U'⊖', u"Symbols/Circle Bar"},
    {U'⍕', u"Symbols/Thorn Symbol"}, {U'⍎', u"Symbols/Execute Symbol"}, {U'≡', u"Symbols/Equal Underbar"},
    {U'≢', u"Symbols/Equal Underbar Slash"}, {U'&', u"Symbols/Ampersand"}, {U'→', u"Symbols/Right Arrow"},
    {U'←', u"Primitive Functions/Assignment"}, {U'⎕', u"System Functions/Evaluated Input Output"},
    {U'⍞', u"System Functions/Character Input Output"}, {U'⌸', u"Primitive Operators/Key"},
    {U'⍠', u"Primitive Operators/Variant"}, {U'⍤', u"Primitive Operators/Rank"},
};

const char16_t* glyph_topic_of(char32_t c) {
    for (const glyph_topic& g : glyph_topics)
        if (g.glyph == c) return g.topic;
    return nullptr;
}

char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

bool same_upper(const char32_t* w, size_t n, const char16_t* name) {
    size_t i = 0;
    for (; i < n && name[i]; i++)
        if (upper(w[i]) != char32_t(name[i])) return false;
    return i == n && !name[i];
}

// The part after the last dot.
void last_part(const char32_t** w, size_t* n) {
    for (size_t i = *n; i-- > 0;)
        if ((*w)[i] == U'.') {
            *w += i + 1;
            *n -= i + 1;
            return;
        }
}

bool put(char16_t* out, size_t cap, size_t* at, const char16_t* s) {
    for (; *s; s++) {
        if (*at + 1 >= cap) return false;
        out[(*at)++] = *s;
    }
    out[*at] = 0;
    return true;
}

bool put32(char16_t* out, size_t cap, size_t* at, const char32_t* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char32_t c = s[i];
        if (c >= 0x10000) {
            if (*at + 2 >= cap) return false;
            out[(*at)++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            out[(*at)++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (*at + 1 >= cap) return false;
            out[(*at)++] = char16_t(c);
        }
    }
    out[*at] = 0;
    return true;
}

}  // namespace

uint32_t help_classify(const char32_t* word, size_t n, uint32_t* code) {
    *code = 0;
    if (n == 0) return 0;
    if (n == 1) {
        if (!glyph_topic_of(word[0])) return 0;
        *code = word[0];
        return HELP_SYMBOL;
    }
    if (word[n - 1] == U'.') return 0;
    last_part(&word, &n);
    if (n == 0) return 0;
    switch (word[0]) {
        case U']': return HELP_USER_COMMAND;
        case U'⎕': {
            static const struct { const char16_t* name; char32_t glyph; } glyph_names[] = {
                {u"U2360", U'⍠'}, {u"U2364", U'⍤'}, {u"U2338", U'⌸'}};
            for (auto& g : glyph_names)
                if (same_upper(word + 1, n - 1, g.name)) {
                    *code = g.glyph;
                    return HELP_SYMBOL;
                }
            for (unsigned i = 0; i < SYSTEM_NAME_COUNT; i++) {
                const system_name_row& r = system_name_table[i];
                if (!r.name || !same_upper(word + 1, n - 1, r.name)) continue;
                *code = r.value & 0xFF;
                switch (r.cls) {
                    case SYSNAME_FUNCTION: return HELP_SYS_FUNCTION;
                    case SYSNAME_VARIABLE: return HELP_SYS_VARIABLE;
                    case SYSNAME_NILADIC: return HELP_SYS_NILADIC;
                    default: return HELP_SYS_OPERATOR;
                }
            }
            return 0;
        }
        case U':':
            for (unsigned i = 0; i < CTL_KEYWORD_COUNT; i++) {
                const ctl_keyword_record& r = ctl_keyword_table[i];
                if (!r.name || r.name[0] == u'd' || !same_upper(word + 1, n - 1, r.name)) continue;
                *code = r.code;
                return HELP_KEYWORD;
            }
            return 0;
        case U')':
            for (int i = 0; syscmd_table[i].name; i++)
                if (same_upper(word + 1, n - 1, syscmd_table[i].name)) {
                    *code = uint32_t(i);
                    return HELP_COMMAND;
                }
            return 0;
        default: return 0;
    }
}

bool help_topic(const char32_t* word, size_t n, char16_t* out, size_t capacity) {
    uint32_t code;
    uint32_t kind = help_classify(word, n, &code);
    size_t at = 0;
    if (capacity) out[0] = 0;
    const char32_t* w = word;
    size_t wn = n;
    if (n > 1) last_part(&w, &wn);
    switch (kind) {
        case HELP_SYMBOL:
            return put(out, capacity, &at, u"Language/") && put(out, capacity, &at, glyph_topic_of(char32_t(code)));
        case HELP_KEYWORD:
            return put(out, capacity, &at, u"Language/Control Structures/") && put32(out, capacity, &at, w, wn);
        case HELP_COMMAND:
            return put(out, capacity, &at, u"Language/System Commands/") &&
                   put(out, capacity, &at, syscmd_table[code].name);
        case HELP_SYS_FUNCTION: case HELP_SYS_VARIABLE: case HELP_SYS_NILADIC: case HELP_SYS_OPERATOR:
            return put(out, capacity, &at, u"Language/System Functions/") && put32(out, capacity, &at, w, wn);
        default: return false;
    }
}

bool external_help_address(const char16_t* templ, const char32_t* word, size_t n, char16_t* out, size_t capacity) {
    size_t at = 0;
    bool placed = false;
    if (capacity) out[0] = 0;
    for (const char16_t* t = templ; *t; t++) {
        if (!placed && t[0] == u'%' && t[1] == u's') {
            if (!put32(out, capacity, &at, word, n)) return false;
            placed = true;
            t++;
            continue;
        }
        char16_t one[2] = {*t, 0};
        if (!put(out, capacity, &at, one)) return false;
    }
    return true;
}

uint32_t help_for_word(const char32_t* word, size_t n) {
    uint32_t code;
    uint32_t kind = help_classify(word, n, &code);
    if (kind == 0 && n && word[0] < 0x10000 && iswalpha(wint_t(word[0]))) {
        const char16_t* use = config_value_lookup(u"UseExternalHelp");
        if (use && use[0] == u'0' && use[1] == 0) return 0;
        const char16_t* t = config_value_lookup(u"ExternalHelpURL");
        if (!t || !t[0]) return 0;
        char16_t templ[HELP_TEXT_MAX + 1], address[HELP_TEXT_MAX + 1];
        size_t k = 0;
        for (; t[k] && k < HELP_TEXT_MAX; k++) templ[k] = t[k];
        templ[k] = 0;
        if (external_help_address(templ, word, n, address, sizeof address / sizeof address[0])) shell_open(address);
        return 0;
    }
    // the help files are not part of this system: a known word only names its page
    return kind;
}

void session_help_at_caret() {
    size_t n;
    const char32_t* t = session_line_text(session.current_line, &n);
    if (!t) return;
    long c = session.caret_column;
    if (c > 0 && (size_t(c) >= n || t[c] == U' ')) c--;
    if (c < 0 || size_t(c) >= n || t[c] == U' ') return;
    auto part = [](char32_t ch) {
        return (ch < 0x10000 && iswalnum(wint_t(ch))) || ch == U'_' || ch == U'∆' || ch == U'⍙' || ch == U'⎕' ||
               ch == U'.' || ch == U']' || ch == U':' || ch == U')' || ch == U'#' || ch == U'¯';
    };
    size_t s = size_t(c), e = size_t(c) + 1;
    if (part(t[c])) {
        while (s > 0 && part(t[s - 1])) s--;
        while (e < n && part(t[e])) e++;
    }
    help_for_word(t + s, e - s);
}
