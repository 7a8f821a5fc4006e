// Containment queries of exported objects: the control made active and
// told of the focus when a window inside it is, and the exportable object
// (OLEServer, ActiveXControl or NetType) behind a namespace or a name.
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "names.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

using namespace axc;

void activex_activate_for(int n) {
    int k = activex_control_of(n);
    if (!k) return;
    activex_set_active_object(k, true);
    activex_set_ui_active(k, true);
}

namespace {

// The focus inside a control: its container's control site hears of it.
void focus_for(int n) {
    int k = activex_control_of(n);
    IUnknown** site = k ? activex_site_record(k) : nullptr;
    if (IUnknown* s = site ? site[SITE_CONTROL] : nullptr) call_slot(s, CONTROL_SITE_ON_FOCUS, 1);
}

void activated(int n, bool focus) {
    if (focus) focus_for(n);
    else activex_activate_for(n);
}

}  // namespace

int exportable_object_of_space(pocket* ns) {
    if (!ns || !is_namespace_pocket(ns)) return 0;
    int n = gui_object_of_space(ns);
    int c = n > 0 ? gui_class_of(n) : -1;
    return c == GC_OLESERVER || c == GC_ACTIVEXCONTROL || c == GC_NETTYPE ? n : 0;
}

int exportable_object_of_name(pocket* node) {
    if (!node) return 0;
    unsigned c = sn_class(node);
    if (c != NC_VARIABLE && c != NC_FUNCTION) return 0;
    // a name whose value refers to a namespace stands for it; any other, for the namespace it is in
    word v = sn_value(node);
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return exportable_object_of_space(ns && is_namespace_pocket(ns) ? ns : current_space());
}

void activex_containment_install() { gui_exported_activate_hook = activated; }
