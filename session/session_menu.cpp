// The "SessionMenu" menu bar of the session frame: its items carry the
// session commands' numbers, which the frame's WM_COMMAND runs.
#include "session_menu.h"
#include <algorithm>
#include <iterator>
#include "config_lookup.h"
#include "session_frame.h"
#include "print_job.h"
#include "session_select.h"
#include "syntax_check.h"
#include "toolbar_states.h"
#include "edit_buffer.h"
#include <cstdlib>
#include "../gui/command_checks.h"
#include "../gui/gui_model.h"
#include "../gui/hwnd_data.h"
#include "../gui/session_object.h"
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
    {16388, u"Save &As..."}, {16390, u"&Drop..."}, {0, u""}, {16397, u"Load Sess&ion..."},
    {16398, u"Sa&ve Session"}, {16399, u"Save Session As..."}, {0, u""}, {16484, u"&New Log"},
    {16485, u"Op&en Log..."}, {16486, u"Save Lo&g"}, {16487, u"Save Log As..."}, {0, u""}, {16449, u"&Print..."},
    {16450, u"Print Set&up..."}, {0, u""}, {16392, u"E&xit"},
};
const menu_entry EDIT_ITEMS[] = {
    {16404, u"&Undo"}, {16405, u"&Redo"}, {0, u""}, {16406, u"Cu&t"}, {16408, u"&Copy"},
    {16407, u"&Paste"}, {16417, u"Paste &Unicode"}, {16412, u"&Delete"},
};
const menu_entry SESSION_ITEMS[] = {{16391, u"&Continue"}, {16492, u"&Reset"}, {0, u""}, {16443, u"Find &Objects..."},
                                    {0, u""}, {16437, u"Con&figure..."}, {16448, u"Colour &Schemes..."}};
const menu_entry HELP_ITEMS[] = {{17385, u"&About Tavrel APL"}};

}  // namespace

// The bar last made here: a Session object's own MenuBar keeps its own states.
static HMENU resource_bar = 0;

HMENU load_session_menu() {
    HMENU bar = CreateMenu();
    resource_bar = bar;
    AppendMenuW(bar, MF_POPUP, popup(FILE_ITEMS, int(std::size(FILE_ITEMS))), u"&File");
    AppendMenuW(bar, MF_POPUP, popup(EDIT_ITEMS, int(std::size(EDIT_ITEMS))), u"&Edit");
    AppendMenuW(bar, MF_POPUP, popup(SESSION_ITEMS, int(std::size(SESSION_ITEMS))), u"&Session");
    AppendMenuW(bar, MF_POPUP, popup(HELP_ITEMS, int(std::size(HELP_ITEMS))), u"&Help");
    return bar;
}

void session_menu_states(HMENU menu) {
    if (!session_frame || !resource_bar || GetMenu(session_frame) != resource_bar) return;
    menu_shortcut_texts(menu, menu_find_command);
    menu_facts f{};
    f.kind = 0;
    f.printing = printing_active();
    size_t n = 0;
    if (char32_t* t = session_selection_text(&n)) {
        f.has_selection = true;
        free(t);
    }
    // the session's line editing answers Back and Fwd at any time
    f.can_undo = f.can_redo = true;
    f.columns_shown = editor_column_mask(EK_SESSION);
    menu_resource_states(menu, f);
}

int property_expose_setting() {
    const char16_t* v = config_value_lookup(u"PropertyExposeSE");
    if (!v) return 0;
    bool minus = *v == u'-';
    int64_t x = 0;
    for (const char16_t* c = v + minus; *c >= u'0' && *c <= u'9'; c++) x = std::min<int64_t>(x * 10 + (*c - u'0'), INT32_MAX);
    return int(minus ? -x : x);
}

void expose_session_menu(bool force) {
    if (!session_frame && !force) return;
    int n = session_object_make(session_frame);
    if (n) gui_other_store(n, OTHER_PROPERTY_EXPOSURE, int_scalar_from_i64(property_expose_setting()));
    if (!session_frame) return;   // forced without a window: the object alone
    SendMessageW(session_frame, WM_SETFONT, 0, 0);
    HMENU m = load_session_menu();
    if (!SendMessageW(session_frame, SESSION_MENU_MESSAGE, 0, LPARAM(m))) SetMenu(session_frame, m);
    // the bar took rows of the client: the pane gets its cells back
    session_frame_refit();
}

void session_window_show_object() {
    int n = session_frame ? int(hwnd_data_find(session_frame, HWD_OBJECT)) : 0;
    if (!gui_record(n)) return;
    gui_store(n, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(1));
    gui_set_given(n, PX_VISIBLE, true);
    gui_window_sync(n, PX_VISIBLE);
    if (gui_given(n, PX_STATE)) gui_window_sync(n, PX_STATE);
}

void session_object_refresh() {
    if (!session_frame) return;
    session_object_make(session_frame);
    // a menu bar of ⎕SE that went with the workspace leaves the default one
    if (!GetMenu(session_frame)) {
        SetMenu(session_frame, load_session_menu());
        session_frame_refit();
    }
}
