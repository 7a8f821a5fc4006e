// The language bar's pop-up lent to the session's menu row for one F10: the
// element is the one above the caret, as the pointer would choose it.
#include "langbar_menu_row.h"
#include "utf8form.h"
#include "langbar_commands.h"
#include "../platform/windows/menu.h"

namespace {
int lent_element = -2;  // the element the lent pop-up acts on
}

int langbar_row_element_at(int column) {
    const std::vector<langbar_element>* list = langbar_elements(langbar_window);
    if (!list || column < 0) return -2;
    // as the row shows them: a blank one cell, others a cell per character
    int at = 0;
    for (size_t i = 0; i < list->size(); i++) {
        const langbar_element& e = (*list)[i];
        int width = 0;
        if (e.flags & LB_BLANK) width = 1;
        else
            for (uint64_t k = 0; k < e.display.size(); width++) utf16_next(e.display.data(), e.display.size(), &k);
        if (column < at + width) return int(i);
        at += width;
    }
    return -2;
}

int langbar_row_menu_add(HMENU bar, int column) {
    if (!bar || !langbar_window) return -1;
    lent_element = langbar_row_element_at(column);
    HMENU popup = langbar_popup_menu(langbar_window, lent_element);
    if (!popup) return -1;
    if (!AppendMenuW(bar, MF_POPUP, uintptr_t(popup), u"&Language Bar")) {
        DestroyMenu(popup);
        return -1;
    }
    return GetMenuItemCount(bar) - 1;
}

void langbar_row_menu_remove(HMENU bar, int at, unsigned chosen) {
    if (at < 0) return;
    HMENU popup = GetSubMenu(bar, at);
    RemoveMenu(bar, unsigned(at), MF_BYPOSITION);
    if (popup) DestroyMenu(popup);
    if (chosen && langbar_window) langbar_command(langbar_window, chosen, lent_element);
}
