// The names a class makes for its properties' accessors and wrappers, kept
// out of ⎕NL and the session's name listings.
#include "oo_internal_names.h"
#include "fnattr.h"
#include "fnbody.h"
#include "oo_generated.h"
#include "names.h"
#include "oo.h"
#include "selprop.h"

namespace {

// The roles of the wrappers a property's definition makes (⍙P⍙PGET ...).
const char16_t* const ROLES[] = {u"bget", u"PGET", u"PSET", u"PREAD", u"PXIDX", u"PXSET", u"PIDX", u"PBSET"};
// The accessors as written, renamed after their role and property (get_P).
const char16_t* const ACCESSORS[] = {u"get_", u"set_", u"shape_"};

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// Character k of the node's name, in either width.
char16_t name_char(pocket* node, int k) {
    if (node->flags & SN_WIDE) return sn_name(node)[k];
    return char16_t(reinterpret_cast<const uint8_t*>(sn_name(node))[k]);
}

// An accessor is named after its role and carries the role in its attributes.
bool is_accessor(pocket* node) {
    bool named = false;
    for (const char16_t* p : ACCESSORS) {
        int k = 0;
        while (p[k] && name_char(node, k) == p[k]) k++;
        named = named || !p[k];
    }
    if (!named || sn_class(node) != NC_FUNCTION || !is_oo_space(current_space())) return false;
    pocket* a = function_attributes_of(node);
    return a && (pword(a, FS_FLAGS) & (MF_PROPERTY_GET | MF_PROPERTY_SET | MF_PROPERTY_SHAPE));
}

}  // namespace

bool is_property_internal_name(pocket* node) {
    char16_t first = name_char(node, 0);
    if (first == u'g' || first == u's') return is_accessor(node);
    if (first != u'⍙') return false;
    const char16_t* t = sn_name(node);
    // a property's value held for a selective assignment still on the stack
    if (selprop_is_holder(node)) return true;
    if (!is_oo_space(current_space()) || !is_property_road_name(t)) return false;
    // the wrapper the class wrote, not a user's function of the same name
    word v = sn_value(node);
    return is_pocket_word(v) && is_function_record(as_pocket(v)) && is_generated_function(as_pocket(v));
}

bool is_property_road_name(const char16_t* t) {
    if (t[0] != u'⍙') return false;
    uint64_t i = 1;
    while (t[i] && t[i] != u'⍙') i++;
    if (i == 1 || !t[i]) return false;
    for (const char16_t* role : ROLES)
        if (same(t + i + 1, role)) return true;
    return false;
}
