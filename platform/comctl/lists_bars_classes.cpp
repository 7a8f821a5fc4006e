// Registers the list box, combo box, ComboEx, track bar, progress bar and
// up-down classes the first time one is named.
#include "../resources/resources.h"
#include "lists_bars.h"

WNDPROC listbox_class_proc();
WNDPROC combobox_class_proc();
WNDPROC comboex_class_proc();
WNDPROC trackbar_class_proc();
WNDPROC progress_class_proc();
WNDPROC updown_class_proc();

namespace {

const comctl_class MODEL_CLASSES[] = {
    {u"ListBox", listbox_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"ComboBox", combobox_class_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
    {u"ComboBoxEx32", comboex_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"msctls_trackbar32", trackbar_class_proc, 0, IDC_ARROW},
    {u"msctls_progress32", progress_class_proc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
    {u"msctls_updown32", updown_class_proc, 0, IDC_ARROW},
};

}  // namespace

bool comctl_lists_register(const char16_t* name) {
    return comctl_register_class(MODEL_CLASSES, sizeof MODEL_CLASSES / sizeof *MODEL_CLASSES, name);
}
