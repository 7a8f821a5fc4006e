// Registers the tree view, list view, header, rich edit and property sheet
// classes on first use by name, as the predefined classes are.
#include "../resources/resources.h"
#include "view_controls.h"

WNDPROC treeview_class_proc();
WNDPROC listview_class_proc();
WNDPROC header_class_proc();
WNDPROC richedit_class_proc();
WNDPROC propsheet_class_proc();

namespace {

const comctl_class VIEW_CLASSES[] = {
    {WC_TREEVIEWW, treeview_class_proc, CS_DBLCLKS, IDC_ARROW},
    {WC_LISTVIEWW, listview_class_proc, CS_DBLCLKS, IDC_ARROW},
    {WC_HEADERW, header_class_proc, CS_DBLCLKS, IDC_ARROW},
    {RICHEDIT_CLASSW, richedit_class_proc, CS_DBLCLKS, IDC_IBEAM},
    {WC_PROPSHEETW, propsheet_class_proc, 0, IDC_ARROW},
};

}  // namespace

bool view_controls_register(const char16_t* name) {
    return comctl_register_class(VIEW_CLASSES, sizeof VIEW_CLASSES / sizeof *VIEW_CLASSES, name);
}
