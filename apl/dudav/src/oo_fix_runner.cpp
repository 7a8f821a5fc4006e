// The functions a fix writes for its own use, fixed bound or unbound: the
// runner, under whose trap a line runs so that an error comes back, a
// constructor's :Base argument function and a niladic function's caller.
#include <cstring>
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "oo.h"
#include "oo_generated.h"
#include "oo_fix_shared.h"

using namespace oo_fix;

namespace {

// A value is taken by an assignment inside the executed line, so that a
// call giving no value fails within the line, where the trap sees it.
const char32_t* const runner_lines[] = {
    U"⍙r←⍙m ⍙FIXRUN ⍙t;⍙v",
    U"⍙r←1 0",
    U":Trap 0",
    U":If ⍙m",
    U"⍎'⍙v←',⍙t",
    U"⍙r←1 ⍙v",
    U":Else",
    U"⍎⍙t",
    U":EndIf",
    U":Else",
    U"⍙r←0 ⎕EN",
    U":EndTrap",
};

pocket* text32_span(const char32_t* s, uint64_t n) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(p), s, n * sizeof(char32_t));
    return p;
}

}  // namespace

namespace oo_fix {

pocket* text32(const char32_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return text32_span(s, n);
}

// Fixes lines (taken) given as the right argument, as ⎕FX does, bound to its
// name or not, the caller's right argument kept; the fix's result (counted).
static word fix_as_quad_fx(pocket* lines, bool bind) {
    temps_node saved;
    temps_push(&saved, nullptr);
    saved.pocket = Rarg.pocket;
    Rarg.pocket = as_word(lines);
    Rarg.accessor = 0;
    uint8_t re = result_expected;
    result_expected = 1;
    if (bind) fx_fix_and_bind(nullptr, DEFN_STATE_QUAD_FX);
    else defn_fix(DEFN_STATE_QUAD_FX);
    result_expected = re;
    release_register(Rarg);
    Rarg.pocket = saved.pocket;
    temps_pop(&saved);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    return r;
}

// Fixes the lines in Rarg without binding; the definition (counted) or 0.
word fix_unbound(pocket* lines) {
    word r = fix_as_quad_fx(lines, false);
    if (!is_pocket_word(r) || pocket_is_array(as_pocket(r))) {
        release_word(r);
        return 0;
    }
    // every unbound function the fix writes serves the class, never the user
    mark_generated_function(r);
    return r;
}

pocket* make_runner() {
    constexpr uint64_t n = sizeof runner_lines / sizeof *runner_lines;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) {
        pocket* t = text32(runner_lines[i]);
        items_of(hold.pocket)[i] = as_word(t);
    }
    temps_pop(&hold);
    word r = fix_unbound(as_pocket(hold.pocket));
    if (!r) system_error(11);
    return as_pocket(r);
}

// Fixes lines (taken) as a function of the current namespace, bound to its
// name; the name node, or nullptr when the fix failed.
pocket* fix_bound(pocket* lines) {
    word r = fix_as_quad_fx(lines, true);
    if (!is_pocket_word(r) || !is_char_array(as_pocket(r)) || pocket_rank(as_pocket(r)) != 1) {
        release_word(r);
        return nullptr;
    }
    temps_node hn;
    temps_push(&hn, as_pocket(r));
    pocket* node = lookup_text_array(as_pocket(r));
    temps_pop(&hn);
    release_word(hn.pocket);
    return node;
}

// The lines of a function between dels: the header without its del.
pocket* del_function_lines(const script_item& it) {
    pocket* v = script_lines_vector(it.first, it.last - 1);
    pocket* first = as_pocket(items_of(v)[0]);
    // the header's own del and the blanks before it become blanks
    array_unshare(&items_of(v)[0]);
    first = as_pocket(items_of(v)[0]);
    uint64_t n = pocket_element_count(first);
    unsigned t = pocket_type(first);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = t == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(first))[i]
                     : t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(first))[i]
                                       : static_cast<uint8_t*>(pocket_data(first))[i];
        if (c != U' ' && c != U'\t' && c != U'∇') break;
        if (c == U'∇') {
            if (t == ET_WCHAR32) static_cast<uint32_t*>(pocket_data(first))[i] = U' ';
            else if (t == ET_WCHAR16) static_cast<uint16_t*>(pocket_data(first))[i] = u' ';
            break;
        }
    }
    return v;
}

// The constructor's :Base text as a function of the constructor's argument:
// R←⍙BASE <the constructor's header right of its name>, R←text.
pocket* base_argument_function(const script_item& it) {
    const char32_t* h = g_script.text + g_script.line_start[it.first];
    uint32_t n = g_script.line_length[it.first], i = 0;
    while (i < n && (h[i] == U' ' || h[i] == U'\t' || h[i] == U'∇')) i++;
    // the name is the first name of the header (a constructor has no result)
    while (i < n && h[i] != U' ' && h[i] != U';' && h[i] != U'(') i++;
    static char32_t header[4096], body[4096];
    uint32_t k = 0;
    for (const char32_t* p = U"⍙R←⍙BASE"; *p; p++) header[k++] = *p;
    // a niladic constructor's: its caller hands it a dummy argument
    uint32_t j0 = i;
    while (j0 < n && h[j0] == U' ') j0++;
    if (j0 >= n || h[j0] == U';' || h[j0] == U'⍝')
        for (const char32_t* p = U" ⍙V"; *p; p++) header[k++] = *p;
    for (; i < n && k < 4000; i++) header[k++] = h[i];
    header[k] = 0;
    k = 0;
    for (const char32_t* p = U"⍙R←"; *p; p++) body[k++] = *p;
    for (uint32_t j = 0; j < it.extra.length && k < 4000; j++) body[k++] = g_script.text[it.extra.at + j];
    body[k] = 0;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, 2));
    pocket* a = text32(header);
    items_of(hold.pocket)[0] = as_word(a);
    pocket* b = text32(body);
    items_of(hold.pocket)[1] = as_word(b);
    temps_pop(&hold);
    word r = fix_unbound(as_pocket(hold.pocket));
    return r ? as_pocket(r) : nullptr;
}

// A constructor's header: -1 niladic, 0 a plain argument, n a strand of n names.
int64_t header_arity(const script_item& it) {
    const char32_t* h = g_script.text + g_script.line_start[it.first];
    uint32_t n = g_script.line_length[it.first], i = 0;
    while (i < n && (h[i] == U' ' || h[i] == U'\t' || h[i] == U'∇')) i++;
    while (i < n && h[i] != U' ' && h[i] != U';' && h[i] != U'(') i++;
    while (i < n && h[i] == U' ') i++;
    if (i >= n || h[i] == U';' || h[i] == U'⍝') return -1;
    if (h[i] != U'(') return 0;
    int64_t count = 0;
    bool in_name = false;
    for (i++; i < n && h[i] != U')'; i++) {
        bool c = h[i] != U' ';
        if (c && !in_name) count++;
        in_name = c;
    }
    return count;
}

// ⍙Z←⍙NILADIC ⍙X, name, ⍙Z←0: calls the niladic function of the node.
pocket* niladic_caller(pocket* node) {
    temps_node hn, hold;
    temps_push(&hn, add_ref(node));
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, 3));
    pocket* a = text32(U"⍙Z←⍙NILADIC ⍙X");
    items_of(hold.pocket)[0] = as_word(a);
    pocket* b = symbol_name_vector(as_pocket(hn.pocket));
    items_of(hold.pocket)[1] = as_word(b);
    pocket* c = text32(U"⍙Z←0");
    items_of(hold.pocket)[2] = as_word(c);
    temps_pop(&hold);
    temps_pop(&hn);
    release_word(hn.pocket);
    word r = fix_unbound(as_pocket(hold.pocket));
    return r ? as_pocket(r) : nullptr;
}

}  // namespace oo_fix
