// The commands of the language bar's context menu on the bar's own list,
// saved to the settings store after each edit and shown at once.
#include "langbar_commands.h"
#include "help_lookup.h"
#include "langbar_reset.h"
#include "host.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/menu.h"

// Carries out the context menu's commands on a bar's element list, which it reaches through
// langbar_elements. The pop-up greys what cannot act on the element, and langbar_command checks
// the index once more when the choice comes back. An insertion or deletion ends in edited, which
// saves, rebuilds the tooltips and repaints; a revert changes the store first and then loads the
// list from it through langbar_source. Both function pointers may be null.
bool (*langbar_saver)(const std::vector<langbar_element>& list) = langbar_save;
int (*langbar_resetter)() = language_bar_reset_settings;

namespace {

// Negative indices are turned away before the cast to size_t, so the -1 and -2 of langbar_hit
// cannot wrap round to a huge index.
bool is_element(HWND bar, int element) {
    std::vector<langbar_element>* list = langbar_elements(bar);
    return list && element >= 0 && size_t(element) < list->size();
}

// The tooltips carry element indices and rectangles, so they are rebuilt whenever an edit shifts
// either.
void edited(HWND bar, const std::vector<langbar_element>& list) {
    if (langbar_saver) langbar_saver(list);
    langbar_tooltips(bar);
    InvalidateRect(bar, nullptr, 1);
}

}  // namespace

HMENU langbar_popup_menu(HWND bar, int element) {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    unsigned off = is_element(bar, element) ? 0 : MF_GRAYED;
    AppendMenuW(m, MF_STRING | off, LANGBAR_CMD_BLANK, u"&Insert Blank");
    AppendMenuW(m, MF_STRING | off, LANGBAR_CMD_DELETE, u"&Delete");
    // a blank has no symbol to look up
    bool blank = !off && ((*langbar_elements(bar))[size_t(element)].flags & LB_BLANK);
    AppendMenuW(m, MF_STRING | (off || blank ? MF_GRAYED : 0), LANGBAR_CMD_HELP, u"&Help");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | off, LANGBAR_CMD_REVERT, u"&Revert to Defaults");
    return m;
}

bool langbar_command(HWND bar, unsigned command, int element) {
    if (!is_element(bar, element)) return false;
    std::vector<langbar_element>& list = *langbar_elements(bar);
    if (command == LANGBAR_CMD_BLANK) {
        // With element 2 the blank takes index 2 and the old element moves to 3.
        list.insert(list.begin() + element, langbar_blank());
        edited(bar, list);
        return true;
    }
    if (command == LANGBAR_CMD_HELP) {
        const langbar_element& e = list[size_t(element)];
        if ((e.flags & LB_BLANK) || !e.apl_char[0]) return false;
        char32_t c = e.apl_char[0];
        help_for_word(&c, 1);
        // False although help was asked for: the result tells whether the list changed.
        return false;
    }
    if (command == LANGBAR_CMD_REVERT) return langbar_revert(bar);
    if (command != LANGBAR_CMD_DELETE) return false;
    const langbar_element& e = list[size_t(element)];
    std::u16string text = u"Are you sure?\r\nDelete Language Bar item \"" + e.description + u"?\"";
    if (MessageBoxW(bar, text.c_str(), u"Tavrel APL-64", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
        return false;
    // the question may have let the bar go
    std::vector<langbar_element>* now = langbar_elements(bar);
    // The message box runs its own message loop, so the list may also have become shorter: the
    // index is checked against the list as it is now.
    if (!now || size_t(element) >= now->size()) return false;
    now->erase(now->begin() + element);
    edited(bar, *now);
    return true;
}

bool langbar_revert(HWND bar) {
    if (MessageBoxW(bar, u"Are you sure you want to revert the Language Bar items to default values?",
                    u"Tavrel APL-64", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
        return false;
    if (!langbar_resetter || !langbar_resetter()) {
        host_output_narrow("There was an error copying the language bar settings\n");
        return false;
    }
    // the question may have let the bar go
    std::vector<langbar_element>* now = langbar_elements(bar);
    if (!now) return false;
    *now = langbar_source ? langbar_source() : std::vector<langbar_element>{};
    // The saver is not called here, as the list was just loaded and not edited.
    langbar_tooltips(bar);
    InvalidateRect(bar, nullptr, 1);
    return true;
}
