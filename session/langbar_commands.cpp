// The commands of the language bar's context menu on the bar's own list,
// saved to the settings store after each edit and shown at once.
#include "langbar_commands.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/menu.h"

bool (*langbar_saver)(const std::vector<langbar_element>& list) = langbar_save;

namespace {

bool is_element(HWND bar, int element) {
    std::vector<langbar_element>* list = langbar_elements(bar);
    return list && element >= 0 && size_t(element) < list->size();
}

void edited(HWND bar, const std::vector<langbar_element>& list) {
    if (langbar_saver) langbar_saver(list);
    InvalidateRect(bar, nullptr, 1);
}

}  // namespace

HMENU langbar_popup_menu(HWND bar, int element) {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    unsigned off = is_element(bar, element) ? 0 : MF_GRAYED;
    AppendMenuW(m, MF_STRING | off, LANGBAR_CMD_BLANK, u"&Insert Blank");
    AppendMenuW(m, MF_STRING | off, LANGBAR_CMD_DELETE, u"&Delete");
    return m;
}

bool langbar_command(HWND bar, unsigned command, int element) {
    if (!is_element(bar, element)) return false;
    std::vector<langbar_element>& list = *langbar_elements(bar);
    if (command == LANGBAR_CMD_BLANK) {
        list.insert(list.begin() + element, langbar_blank());
        edited(bar, list);
        return true;
    }
    if (command != LANGBAR_CMD_DELETE) return false;
    const langbar_element& e = list[size_t(element)];
    std::u16string text = u"Are you sure?\r\nDelete Language Bar item \"" + e.description + u"?\"";
    if (MessageBoxW(bar, text.c_str(), u"Language Bar", MB_YESNO) != IDYES) return false;
    // the question may have let the bar go
    std::vector<langbar_element>* now = langbar_elements(bar);
    if (!now || size_t(element) >= now->size()) return false;
    now->erase(now->begin() + element);
    edited(bar, *now);
    return true;
}
