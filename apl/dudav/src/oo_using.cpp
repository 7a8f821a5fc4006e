// The :Using lines of a definition's header block: each adds its argument
// to the definition's own ⎕USING; one with nothing after it empties it.
#include <cstring>
#include "oo_script.h"
#include "sysvars.h"

namespace {

char32_t upper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }
bool blank(char32_t c) { return c == U' ' || c == U'\t'; }

// The directive word of line l (from its first non-blank, up to a blank, a
// quote, a lamp or the end), and where the text after it starts.
bool directive_word(uint32_t l, const char* kw, uint32_t* after) {
    const char32_t* t = g_script.text + g_script.line_start[l];
    uint32_t n = g_script.line_length[l], i = 0;
    while (i < n && blank(t[i])) i++;
    if (i >= n || t[i] != U':') return false;
    uint32_t a = ++i;
    while (i < n && !blank(t[i]) && t[i] != U'\'' && t[i] != U'⍝') i++;
    size_t m = strlen(kw);
    if (i - a != m) return false;
    for (size_t k = 0; k < m; k++)
        if (upper(t[a + k]) != char32_t(kw[k])) return false;
    *after = i;
    return true;
}

bool line_is_blank(uint32_t l) {
    const char32_t* t = g_script.text + g_script.line_start[l];
    uint32_t n = g_script.line_length[l], i = 0;
    while (i < n && blank(t[i])) i++;
    return i >= n || t[i] == U'⍝';
}

// The argument from column i: the text between double quotes, or the rest
// up to a lamp, blanks kept; none after a leading full stop or an open quote.
text_span using_argument(uint32_t l, uint32_t i) {
    const char32_t* t = g_script.text + g_script.line_start[l];
    uint32_t n = g_script.line_length[l];
    while (i < n && blank(t[i])) i++;
    bool quoted = i < n && t[i] == U'"';
    if (quoted) i++;
    if (i < n && t[i] == U'.') return {};
    uint32_t e = i;
    while (e < n && (quoted ? t[e] != U'"' : t[e] != U'⍝')) e++;
    if (quoted && e >= n) return {};
    return {g_script.line_start[l] + i, e - i};
}

}  // namespace

void script_apply_usings(uint32_t header) {
    for (uint32_t l = header + 1; l < g_script.lines; l++) {
        if (line_is_blank(l)) continue;
        uint32_t after;
        if (directive_word(l, "ACCESS", &after) || directive_word(l, "PRAGMA", &after)) continue;
        if (!directive_word(l, "USING", &after)) return;
        bool empty = true;
        for (uint32_t i = after; i < g_script.line_length[l] && empty; i++) {
            char32_t c = g_script.text[g_script.line_start[l] + i];
            if (c == U'⍝') break;
            empty = blank(c);
        }
        pocket* v;
        if (empty) {
            v = pocket_alloc(ET_NESTED, 1, 0);
            static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
        } else {
            // the entries so far: the items of a nested value, or a plain
            // text as one entry
            word old = sysvar_value_by_id(SV_USING);
            bool held = is_pocket_word(old) && pocket_is_array(as_pocket(old)) &&
                        pocket_element_count(as_pocket(old)) > 0;
            bool nested = held && pocket_type(as_pocket(old)) == ET_NESTED;
            uint64_t m = nested ? pocket_element_count(as_pocket(old)) : held ? 1 : 0;
            temps_node hv;
            temps_push(&hv, pocket_alloc(ET_NESTED, 1, m + 1));
            old = sysvar_value_by_id(SV_USING);
            word* to = static_cast<word*>(pocket_data(as_pocket(hv.pocket)));
            for (uint64_t k = 0; k < m; k++) {
                word w = nested ? static_cast<word*>(pocket_data(as_pocket(old)))[k] : old;
                if (is_pocket_word(w)) add_ref(as_pocket(w));
                to[k] = w;
            }
            pocket* a = script_span_text(using_argument(l, after));
            static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[m] = as_word(a);
            temps_pop(&hv);
            v = as_pocket(hv.pocket);
        }
        release_register(Rarg);
        Rarg.pocket = as_word(v);
        sysvar_assign(SV_USING);
        release_register(Rarg);
    }
}
