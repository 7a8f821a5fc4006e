// The "SessionMenu" menu bar of the session frame: its items carry the
// session commands' numbers, which the frame's WM_COMMAND runs.
#include "session_menu.h"
#include "session_frame.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/controls.h"

namespace {

struct menu_entry {
    unsigned id;   // 0: a separator
    const char16_t* caption;
};

HMENU popup(const menu_entry* items, int n) {
    HMENU m = CreatePopupMenu();
    for (int i = 0; i < n; i++)
        AppendMenuW(m, items[i].id ? MF_STRING : MF_SEPARATOR, items[i].id, items[i].caption);
    return m;
}

const menu_entry FILE_ITEMS[] = {
    {16385, u"&Clear ws"}, {16386, u"&Load..."}, {16389, u"C&opy..."}, {16387, u"&Save"},
    {16388, u"Save &As..."}, {16390, u"&Drop..."}, {0, u""}, {16392, u"E&xit"},
};
const menu_entry EDIT_ITEMS[] = {
    {16404, u"&Undo"}, {16405, u"&Redo"}, {0, u""}, {16406, u"Cu&t"}, {16408, u"&Copy"},
    {16407, u"&Paste"}, {16417, u"Paste &Unicode"}, {16412, u"&Delete"},
};
const menu_entry SESSION_ITEMS[] = {{16391, u"&Continue"}, {16492, u"&Reset"}};
const menu_entry HELP_ITEMS[] = {{17385, u"&About Tavrel APL"}};

}  // namespace

HMENU load_session_menu() {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, popup(FILE_ITEMS, 8), u"&File");
    AppendMenuW(bar, MF_POPUP, popup(EDIT_ITEMS, 8), u"&Edit");
    AppendMenuW(bar, MF_POPUP, popup(SESSION_ITEMS, 2), u"&Session");
    AppendMenuW(bar, MF_POPUP, popup(HELP_ITEMS, 1), u"&Help");
    return bar;
}

void expose_session_menu(bool force) {
    if (!session_frame && !force) return;
    if (!session_frame) return;   // forced without a window: nothing to give a menu to
    SendMessageW(session_frame, WM_SETFONT, 0, 0);
    HMENU m = load_session_menu();
    if (!SendMessageW(session_frame, SESSION_MENU_MESSAGE, 0, LPARAM(m))) SetMenu(session_frame, m);
    // the bar took rows of the client: the pane gets its cells back
    session_frame_refit();
}
