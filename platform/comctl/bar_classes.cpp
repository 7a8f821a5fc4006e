// Registers the rebar, toolbar and status-bar classes the first time one is named.
#include "../resources/resources.h"
#include "bar_controls.h"

WNDPROC rebar_class_proc();
WNDPROC toolbar_class_proc();
WNDPROC statusbar_class_proc();

namespace {

const comctl_class MODEL_CLASSES[] = {
    {u"ReBarWindow32", rebar_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"ToolbarWindow32", toolbar_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"msctls_statusbar32", statusbar_class_proc, CS_DBLCLKS, IDC_ARROW},
};

}  // namespace

bool comctl_bars_register(const char16_t* name) {
    return comctl_register_class(MODEL_CLASSES, sizeof MODEL_CLASSES / sizeof *MODEL_CLASSES, name);
}
