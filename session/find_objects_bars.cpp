// Find Objects' bars: its menu bar in the rebar's menu band, the toolbar of
// the list's commands, the menu states, and the sheet's saved rectangle.
#include "find_objects.h"
#include <iterator>
#include "config_dialog.h"
#include "dock.h"
#include "error.h"
#include "explorer_bars.h"
#include "explorer_list.h"
#include "print_job.h"
#include "resource_menus.h"
#include "../gui/bar_objects.h"
#include "../gui/coords.h"
#include "../gui/hwnd_data.h"
#include "../platform/settings/registry_store.h"

namespace {

constexpr unsigned MENU_BAND_ID = 1, TOOLBAR_BAND_ID = 2;
// The same slot number goes to window_subclass, hwnd_data_find and window_unsubclass; they must
// agree, or menu_band_proc would not find the procedure it replaced.
constexpr int32_t MENU_BAND_SLOT = 98;
constexpr int MENU_BAND_HEIGHT = 22, TOOLBAR_BAND_HEIGHT = 38;   // pixels before scaling

// Handles of the current sheet's bars. Create and forget zero all three together, and the
// functions below treat a zero handle as nothing to do.
HWND rebar = 0, menu_band = 0, toolbar = 0;
HMENU sheet_menu = 0;   // loaded once, kept for the process
bool rect_found = false;
settings_rect saved{};


// The menu band's commands and pop-ups belong to the sheet.
LRESULT menu_band_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Fetched before the WM_NCDESTROY branch gives up the slot, because that last message still
    // has to reach the earlier procedure.
    WNDPROC own = reinterpret_cast<WNDPROC>(hwnd_data_find(w, MENU_BAND_SLOT));
    // A zero lp marks a command from a menu or accelerator; one from a control carries its window
    // handle and stays with the band. With no sheet, both kinds of message fall through to the
    // band's own procedure.
    if (find_objects_window && ((msg == WM_COMMAND && !lp) || msg == WM_INITMENUPOPUP))
        return SendMessageW(find_objects_window, msg, wp, lp);
    if (msg == WM_NCDESTROY) window_unsubclass(w, MENU_BAND_SLOT);
    return own ? CallWindowProcW(own, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

void build_toolbar(HWND sheet) {
    static const TBBUTTON edit[] = {
        toolbar_button(IMG_STD_DELETE, 12, BTNS_BUTTON, u"Delete"),
        toolbar_button(IMG_STD_PROPERTIES, 21, BTNS_BUTTON, u"Props"),
        toolbar_separator(),
    };
    static const TBBUTTON view[] = {
        toolbar_button(IMG_VIEW_LARGEICONS, 501, BTNS_CHECKGROUP, u"Large"), toolbar_button(IMG_VIEW_SMALLICONS, 502, BTNS_CHECKGROUP, u"Small"),
        toolbar_button(IMG_VIEW_LIST, 503, BTNS_CHECKGROUP, u"List"),       toolbar_button(IMG_VIEW_DETAILS, 504, BTNS_CHECKGROUP, u"Details"),
        toolbar_separator(),
        toolbar_button(IMG_VIEW_SORTNAME, 505, BTNS_CHECKGROUP, u"Name"),   toolbar_button(IMG_VIEW_SORTSIZE, 507, BTNS_CHECKGROUP, u"Size"),
        toolbar_button(IMG_VIEW_SORTDATE, 508, BTNS_CHECKGROUP, u"Date"),   toolbar_button(IMG_VIEW_SORTTYPE, 506, BTNS_CHECKGROUP, u"Type"),
    };
    toolbar = toolbar_build(sheet, rebar, nullptr, 0, edit, int(std::size(edit)), view, int(std::size(view)),
                            WS_VISIBLE, true);
    // RBBS_BREAK starts a new row, which puts the toolbar beneath the menu band. With no rebar the
    // toolbar stands alone, and the height and fit functions then work on it.
    if (toolbar && rebar)
        rebar_insert_band(rebar, toolbar, RBBS_BREAK | RBBS_CHILDEDGE | RBBS_VARIABLEHEIGHT,
                          dpi_scale_int(TOOLBAR_BAND_HEIGHT), TOOLBAR_BAND_ID, -1);
}

void enable(HMENU m, unsigned command, bool on) { EnableMenuItem(m, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }
void mark(HMENU m, unsigned command, bool on) { CheckMenuItem(m, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

}  // namespace

// Order matters: the menu is loaded and handed over first, then the rebar takes it into a band,
// and the toolbar comes last because it needs the rebar's handle.
void find_objects_bars_create(HWND sheet) {
    rebar = menu_band = toolbar = 0;
    // Later sheets reuse this handle, which is why find_objects_bars_forget has to detach it from
    // a window that is about to go.
    if (!sheet_menu) sheet_menu = named_menu_load(reinterpret_cast<const char16_t*>(uintptr_t(FIND_OBJECTS_MENU_ID)));
    HMENU handed = sheet_menu;
    // The receiver gets the address of a local copy, so it cannot change sheet_menu through it. A
    // zero answer means nobody took the menu, and it becomes the window's ordinary one.
    if (!SendMessageW(sheet, DKM_HOST_MENU, 0, LPARAM(&handed))) SetMenu(sheet, sheet_menu);
    rebar = rebar_create(sheet);
    if (rebar) {
        menu_band = menu_toolbar_create(uintptr_t(sheet_menu), rebar);
        if (menu_band) {
            window_subclass(menu_band, MENU_BAND_SLOT, menu_band_proc);
            rebar_insert_band(rebar, menu_band, RBBS_BREAK | RBBS_VARIABLEHEIGHT, MENU_BAND_HEIGHT, MENU_BAND_ID, -1);
            toolcontrol_autosize(menu_band);
        }
        // the menu lives in the band now
        HMENU none = 0;
        // Handing over a zero menu withdraws the one given above, so that it is not shown twice.
        // When rebar_create fails this is not reached, and the menu stays where it was put.
        if (!SendMessageW(sheet, DKM_HOST_MENU, 0, LPARAM(&none)) && GetMenu(sheet)) SetMenu(sheet, 0);
    }
    build_toolbar(sheet);
}

// Call this while the sheet window still exists: destroying a window also destroys the menu
// attached to it, and sheet_menu would then be a dead handle for the next sheet.
void find_objects_bars_forget(HWND sheet) {
    // the menu is kept for the next sheet: the window must not take it along
    if (sheet && GetMenu(sheet) == sheet_menu) SetMenu(sheet, 0);
    rebar = menu_band = toolbar = 0;
}

HWND find_objects_toolbar() { return toolbar; }
HWND find_objects_menu_band() { return menu_band; }

int find_objects_bars_height() {
    // The rebar contains the toolbar, so its height covers both bands. The toolbar is measured
    // just when there is no rebar.
    HWND top = rebar ? rebar : toolbar;
    if (!top) return 0;
    RECT r;
    GetWindowRect(top, &r);
    return r.bottom - r.top;
}

void find_objects_bars_fit(int width) {
    // Only the width changes here; the present height is read back and passed in again.
    if (rebar) MoveWindow(rebar, 0, 0, width, find_objects_bars_height(), 1);
    else if (toolbar) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

void find_objects_press(int command, bool on) {
    if (toolbar) SendMessageW(toolbar, TB_CHECKBUTTON, WPARAM(command), on);
}

// Sets the states each time from the arguments and the session's condition, keeping none here. A
// command that m does not contain is simply not found by MF_BYCOMMAND, so m may hold just some of
// them.
void find_objects_menu_init(HMENU m, bool selected, int view, int sort) {
    bool busy = interpreter_is_running() || printing_active();
    bool config_open = configuration_dialog_open();
    for (unsigned c : {12u, 11u, 21u}) enable(m, c, selected && !busy);
    // Command 36 needs a selected item while 37 does not; both are grey as long as the
    // configuration dialog is open.
    enable(m, 36, selected && !busy && !config_open);
    enable(m, 37, !busy && !config_open);
    // one mark by one: the menu's items need not be in command order
    mark(m, 512, find_objects_scope == 1);
    mark(m, 513, find_objects_scope == 0);
    // Walks the numbers from first to last, so the SORT_ constants, and the VIEW_ ones below, must
    // stay contiguous with these as their ends.
    for (int c = SORT_NAME; c <= SORT_TYPE; c++) mark(m, unsigned(c), c == sort);
    for (int c = VIEW_LARGE; c <= VIEW_DETAILS; c++) mark(m, unsigned(c), c == view);
}

void find_objects_rect_load() {
    saved = settings_rect{};
    rect_found = window_rect_load(u"WSSearch", &saved, false) != 0;
}

void find_objects_rect_apply(HWND sheet) {
    if (!rect_found) return;
    // Cleared before the move, so a loaded rectangle is applied once and a later call leaves the
    // window where the user put it.
    rect_found = false;
    RECT now;
    GetWindowRect(sheet, &now);
    // Position and width come from the settings, the height from the window as it is. Saved edges
    // 100 and 700 give a width of 600, while a sheet now 420 high stays 420 high.
    MoveWindow(sheet, saved.left, saved.top, saved.right - saved.left, now.bottom - now.top, 1);
}

void find_objects_rect_save(HWND sheet) {
    RECT r;
    GetWindowRect(sheet, &r);
    settings_rect s{r.left, r.top, r.right, r.bottom};
    window_rect_save(&s, u"WSSearch");
}
