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

struct model_class {
    const char16_t* name;
    WNDPROC (*proc)();
    uint32_t style;
};

const model_class MODEL_CLASSES[] = {
    {u"ListBox", listbox_class_proc, CS_DBLCLKS},
    {u"ComboBox", combobox_class_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {u"ComboBoxEx32", comboex_class_proc, CS_DBLCLKS},
    {u"msctls_trackbar32", trackbar_class_proc, 0},
    {u"msctls_progress32", progress_class_proc, CS_HREDRAW | CS_VREDRAW},
    {u"msctls_updown32", updown_class_proc, 0},
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool same(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

}  // namespace

bool comctl_lists_register(const char16_t* name) {
    if (!name || uintptr_t(name) < 0x10000) return false;
    for (const model_class& c : MODEL_CLASSES) {
        if (!same(c.name, name)) continue;
        WNDCLASSW wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc();
        wc.hCursor = LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
        wc.lpszClassName = c.name;
        return RegisterClassW(&wc) != 0;
    }
    return false;
}
