// The GUI option word: which namespaces show GUI properties as names. Bits
// 1 and 4 are ⎕WX of the session namespace and of the root namespace (its
// value-1 bit), bit 2 the root object's PropertyExposeRoot.
#include "gui_option_word.h"
#include "config.h"
#include "names.h"
#include "nspath.h"
#include "sysvars.h"

namespace {

int expose_root = -1;   // PropertyExposeRoot, read on first use

bool root_exposed() {
    if (expose_root < 0) {
        const char16_t* v = config_value(u"PropertyExposeRoot");
        int64_t x = 0;
        for (const char16_t* c = v; c && *c >= u'0' && *c <= u'9' && x < 2; c++) x = x * 10 + (*c - u'0');
        expose_root = x != 0;
    }
    return expose_root != 0;
}

bool wx_exposes(pocket* ns) { return ns && (space_wx(ns) & 1) != 0; }

// ⎕WX of the namespace becomes 1 when it hid the properties, else 0.
void flip_wx(pocket* ns) {
    if (!ns) return;
    bool on = !wx_exposes(ns);
    push_space_frame();
    set_current_space(as_word(ns));
    sysvar_set_wx(on);
    pop_space_frame();
}

}  // namespace

uint32_t gui_option_bits() {
    uint32_t bits = 0;
    if (wx_exposes(session_namespace())) bits |= 1;
    if (root_exposed()) bits |= 2;
    if (wx_exposes(root_namespace())) bits |= 4;
    return bits;
}

void gui_option_toggle(uint32_t bit) {
    if (bit == 1) flip_wx(session_namespace());
    else if (bit == 2) expose_root = !root_exposed();
    else if (bit == 4) flip_wx(root_namespace());
}
