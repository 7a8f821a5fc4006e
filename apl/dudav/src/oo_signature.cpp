// The :Signature statements of a script's member functions: their types
// checked and their parameter lists kept with each function's attributes.
#include <cstring>
#include "error.h"
#include "fnattr.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "oo_fix_shared.h"
#include "oo_script.h"
#include "sysvars.h"
#include "util.h"

using namespace oo_fix;

namespace {

// Tuned: parameters one :Signature statement may declare.
constexpr uint64_t SIGNATURE_PARAMETERS_MAX = 256;

// The definition of the script a one-part type name names, seen from
// definition k (what k holds, then what holds k), or -1.
int32_t script_type_definition(text_span path, int32_t k) {
    for (int32_t p = k;; p = g_script.items[p].parent) {
        for (uint32_t j = 0; j < g_script.item_count; j++) {
            const script_item& o = g_script.items[j];
            if (o.type == SI_OPEN && o.parent == p && o.name.length == path.length &&
                !memcmp(g_script.text + o.name.at, g_script.text + path.at, path.length * sizeof(char32_t)))
                return int32_t(j);
        }
        if (p < 0) return -1;
    }
}

}  // namespace

// A type a :Signature names: a class must be public (591). Any other name
// must be a type of the assemblies ⎕USING lists; this system reaches none, so
// such a name passes only while ⎕USING is empty (525).
void oo_fix::check_signature_type(text_span type, int32_t k, temps_node* home, uint32_t line) {
    text_span path{type.at, script_type_path_length(type)};
    const char32_t* t = g_script.text + path.at;
    bool dotted = false, quad = false;
    for (uint32_t i = 0; i < path.length; i++) dotted |= t[i] == U'.', quad |= t[i] == U'⎕';
    // a ⎕ name other than the ⎕SE prefix names no class
    if (quad && !(path.length >= 3 && t[0] == U'⎕' && (t[1] | 32) == U's' && (t[2] | 32) == U'e' &&
                  (path.length == 3 || t[3] == U'.')))
        quad = false, path.length = 0;
    uint64_t flags = 0;
    bool found = false;
    int32_t d = dotted || !path.length ? -1 : script_type_definition(path, k);
    if (d >= 0) {
        found = true;
        flags = ns_flags(as_pocket(def_space(d, home)));
    } else if (path.length) {
        temps_node hs;
        temps_push(&hs, add_ref(as_pocket(def_space(k, home))));
        while (hs.pocket && !found) {
            set_current_space(hs.pocket);
            if (walk_path_text(t, path.length, 1, 0, nullptr, nullptr) >= 0) {
                found = true;
                flags = ns_flags(current_space());
                break;
            }
            pocket* up = space_parent(as_pocket(hs.pocket));
            word old = hs.pocket;
            hs.pocket = up ? as_word(add_ref(up)) : 0;
            release_word(old);
        }
        temps_pop(&hs);
        release_word(hs.pocket);
    }
    if (found) {
        if ((flags & (NSF_CLASS | NSF_INTERFACE)) && (flags & 0x10000000))
            script_report(591, line, type.at - g_script.line_start[line]);
        return;
    }
    set_current_space(def_space(k, home));
    word* u = sysvar_slot_quiet(SV_USING);
    if (u && is_pocket_word(*u) && pocket_element_count(as_pocket(*u)))
        script_report(525, line, type.at - g_script.line_start[line]);
}

namespace {

// A new character vector of the span, or 0 for an empty one.
word span_text_or_null(text_span s) { return s.length ? as_word(script_span_text(s)) : 0; }

}  // namespace

// Each :Signature of a member function of a class or interface becomes a
// signature holder in front of its attributes record's chain (once for
// equal ones); a dotted exported name marks the function as implementing
// an interface method when no :Implements named one.
void oo_fix::build_signatures(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        const script_item& it = g_script.items[k];
        if (it.type != SI_FUNCTION || it.kind == 1 || it.parent < 0 || it.last >= g_script.lines ||
            !(g_script.items[it.parent].kind & (NSF_CLASS | NSF_INTERFACE)))
            continue;
        for (uint32_t l = it.first + 1; l < it.last; l++) {
            int64_t col = script_statement_column(l, "SIGNATURE");
            if (col < 0) continue;
            script_signature sig;
            text_span types[SIGNATURE_PARAMETERS_MAX], names[SIGNATURE_PARAMETERS_MAX];
            int64_t n = script_read_signature(l, uint32_t(col), false, &sig, types, names, SIGNATURE_PARAMETERS_MAX);
            if (n < 0) continue;  // reported when the script was read
            if (uint64_t(n) > SIGNATURE_PARAMETERS_MAX) signal_error(ERR_LIMIT, 0, 0, "oo_signature", __LINE__);
            if (sig.result.length) check_signature_type(sig.result, it.parent, home, l);
            for (int64_t i = 0; i < n; i++) check_signature_type(types[i], it.parent, home, l);
            set_current_space(def_space(it.parent, home));
            text_span fname = header_function_name(it, nullptr);
            pocket* node = fname.length ? symbol_lookup(g_script.text + fname.at, fname.length, ET_WCHAR32,
                                                        lookup_no_insert, 0)
                                        : nullptr;
            if (!node || !function_attributes_of(node)) continue;
            temps_node hn, hh, hl;
            temps_push(&hn, add_ref(node));
            temps_push(&hh, new_signature_holder());
            if (sig.result.length) {
                temps_push(&hl, alloc_signature_list(1));
                pword(as_pocket(hl.pocket), SL_FIRST + 1) = as_word(script_span_text(sig.result));
                pword(as_pocket(hh.pocket), SH_RESULT) = hl.pocket;  // the count moves in
                temps_pop(&hl);
            }
            temps_push(&hl, alloc_signature_list(uint64_t(n)));
            for (int64_t i = 0; i < n; i++) {
                pword(as_pocket(hl.pocket), SL_FIRST + 2 * i) = span_text_or_null(names[i]);
                pword(as_pocket(hl.pocket), SL_FIRST + 2 * i + 1) = span_text_or_null(types[i]);
            }
            pword(as_pocket(hh.pocket), SH_PARAMETERS) = hl.pocket;
            temps_pop(&hl);
            pword(as_pocket(hh.pocket), SH_SPARE) = span_text_or_null(sig.name);
            pocket* a = function_attributes_of(as_pocket(hn.pocket));
            add_signature_holder(&pword(a, FS_SLOT2), as_pocket(hh.pocket));
            bool dotted = false;
            for (uint32_t i = 0; i < sig.name.length; i++) dotted |= g_script.text[sig.name.at + i] == U'.';
            if (dotted && !is_pocket_word(pword(a, FS_SLOT4))) {
                word t = span_text_or_null(sig.name);
                a = function_attributes_of(as_pocket(hn.pocket));
                pword(a, FS_SLOT4) = t;
                pword(a, FS_FLAGS) |= MF_METHOD;
            }
            temps_pop(&hh);
            release_word(hh.pocket);
            temps_pop(&hn);
            release_word(hn.pocket);
        }
    }
}
