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

struct view_class {
    const char16_t* name;
    WNDPROC (*proc)();
    uint32_t style;
    unsigned cursor;
};

const view_class VIEW_CLASSES[] = {
    {WC_TREEVIEWW, treeview_class_proc, CS_DBLCLKS, IDC_ARROW},
    {WC_LISTVIEWW, listview_class_proc, CS_DBLCLKS, IDC_ARROW},
    {WC_HEADERW, header_class_proc, CS_DBLCLKS, IDC_ARROW},
    {RICHEDIT_CLASSW, richedit_class_proc, CS_DBLCLKS, IDC_IBEAM},
    {WC_PROPSHEETW, propsheet_class_proc, 0, IDC_ARROW},
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool same(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

}  // namespace

bool view_controls_register(const char16_t* name) {
    if (!name || uintptr_t(name) < 0x10000) return false;
    for (const view_class& c : VIEW_CLASSES) {
        if (!same(c.name, name)) continue;
        WNDCLASSW wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc();
        wc.hCursor = LoadCursorW(0, MAKEINTRESOURCEW(c.cursor));
        wc.lpszClassName = c.name;
        return RegisterClassW(&wc) != 0;
    }
    return false;
}
