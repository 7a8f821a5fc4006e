// Keeping the class services' own functions out of sight: their levels are
// skipped by the state-indicator walks, and an error on one of their lines
// is moved to the user's line that called them.
#include "oo_generated.h"
#include "oo_internal_names.h"
#include "dfn.h"
#include "fnbody.h"
#include "names.h"
#include "si.h"
#include "tokens.h"

namespace {

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// The callers and runners; a property's wrappers are told by their roles
// (its accessors, get_P and the like, are the user's own functions).
const char16_t* const CALLERS[] = {u"NILADIC", u"BASE", u"TRIG", u"PDEF", u"FIXRUN"};

bool is_call_frame(pocket* f) {
    if (frame_class_of(f) != FC_CONTEXT) return false;
    unsigned k = frame_kind(f);
    return k == CK_PENDENT || k == CK_SUSPENDED;
}

bool generated_call(pocket* f) {
    word fn = pword(f, CF_FUNCTION);
    return is_pocket_word(fn) && is_function_record(as_pocket(fn)) && is_generated_function(as_pocket(fn));
}

}  // namespace

// Whether a code body, read with its name list, is one of them: its header
// line carries the name it was fixed under.
static bool generated_body(pocket* body, pocket* names) {
    if (!body || !names || pocket_kind_of(body) != KIND_NOREF_14) return false;
    int64_t index = label_index_of_code(body_label_code(body, 0));
    if (index < 0 || uint64_t(index) >= name_list_count(names)) return false;
    word e = pword(names, 3 + uint64_t(index));
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(e);
    if (!(node->flags & SN_WIDE)) return false;
    const char16_t* t = sn_name(node);
    if (t[0] != u'⍙') return false;
    for (const char16_t* c : CALLERS)
        if (same(t + 1, c)) return true;
    return is_property_road_name(t);
}

bool is_generated_function(pocket* record) { return generated_body(record_body(record), record_name_list(record)); }

bool frame_is_generated_level(pocket* f) {
    if (is_call_frame(f)) return generated_call(f);
    // a dfn lives in the body of the function whose text holds it
    if (!is_dfn_frame(f)) return false;
    word code = pword(f, DW_CODE), names = pword(f, DW_NAMES);
    return is_pocket_word(code) && is_pocket_word(names) && generated_body(as_pocket(code), as_pocket(names));
}

void generated_levels_leave() {
    // the deepest generated level of the run of them on top
    pocket* last = nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) break;
        if (cls == FC_CONTEXT && !is_call_frame(f)) break;
        if (!is_call_frame(f) && !is_dfn_frame(f)) continue;
        if (!frame_is_generated_level(f)) break;
        if (frame_kind(f) == CK_SUSPENDED || (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED))) break;
        last = f;
    }
    if (!last) return;
    pocket* g = frame_link(last);
    while (g && frame_class_of(g) == FC_LOCALS) g = frame_link(g);
    if (g) si_cut_back(g);
}
