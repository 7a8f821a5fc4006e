// Finding a combo box's edit field (child 1001) and list (child 1000),
// through the inner combo box when the window is a ComboEx.
#include "combo_children.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int EDIT_ID = 1001, LIST_ID = 1000;

HWND child_with_id(HWND parent, int id) {
    if (!parent) return 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == intptr_t(id)) return c;
    return 0;
}

bool contains(const char16_t* s, const char16_t* key) {
    for (; *s; s++) {
        int k = 0;
        while (key[k] && s[k] == key[k]) k++;
        if (!key[k]) return true;
    }
    return false;
}

}  // namespace

bool is_combo_ex(HWND w) {
    char16_t name[256] = {};
    if (!w || GetClassNameW(w, name, 256) <= 0) return false;
    // the extended combo box's own class, ComboBoxEx32, counts as well
    return contains(name, u"ComboEx") || contains(name, u"ComboBoxEx");
}

HWND find_combo_edit(HWND combo) {
    if (!is_combo_ex(combo)) return child_with_id(combo, EDIT_ID);
    if (HWND e = HWND(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0))) return e;
    return child_with_id(HWND(SendMessageW(combo, CBEM_GETCOMBOCONTROL, 0, 0)), EDIT_ID);
}

void combo_client_rects(HWND combo, RECT* whole, RECT* edit) {
    if (whole) GetClientRect(combo, whole);
    if (edit) GetClientRect(find_combo_edit(combo), edit);
}
