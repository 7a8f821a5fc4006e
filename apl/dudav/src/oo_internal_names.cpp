// The names a class makes for its properties' accessors and wrappers, kept
// out of ⎕NL and the session's name listings.
#include "oo_internal_names.h"
#include "names.h"
#include "oo.h"
#include "selprop.h"

namespace {

// The roles of the names a property's definition makes: the accessors as
// written and the wrappers around them.
const char16_t* const ROLES[] = {u"get",  u"set",  u"shape", u"bget", u"PGET", u"PSET",
                                 u"PREAD", u"PXIDX", u"PXSET", u"PIDX", u"PBSET", u"PDEF"};

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

}  // namespace

bool is_property_internal_name(pocket* node) {
    const char16_t* t = sn_name(node);
    if (t[0] != u'⍙') return false;
    // a property's value held for a selective assignment still on the stack
    if (selprop_is_holder(node)) return true;
    if (!is_oo_space(current_space())) return false;
    uint64_t i = 1;
    while (t[i] && t[i] != u'⍙') i++;
    if (i == 1 || !t[i]) return false;
    for (const char16_t* role : ROLES)
        if (same(t + i + 1, role)) return true;
    return false;
}
