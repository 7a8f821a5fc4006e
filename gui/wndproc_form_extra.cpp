// Further rows of the form window procedure: the icon a minimised form is
// dragged by, the combo list the program opened closed by a press elsewhere,
// an MDIClient losing its bars when a child is maximised, a themed Group's
// theme change, a mnemonic sent as a message, an MDI frame's menus, and the
// end of a modal state.
#include "menu_objects.h"
#include "modal_scope.h"
#include "superclasses.h"
#include "visual_styles.h"
#include "wndproc_internal.h"
#include "gui_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"

HWND gui_dropped_combo = 0;

namespace {

constexpr unsigned WM_QUERYDRAGICON_MESSAGE = 0x0037, WM_NCRBUTTONDOWN_MESSAGE = 0x00A4,
                   WM_NCMBUTTONDOWN_MESSAGE = 0x00A7, WM_THEMECHANGED_MESSAGE = 0x031A;
constexpr int GC_MDICLIENT_CODE = 35, ICON_BIG_KIND = 1;

char16_t upper_unit(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// A mnemonic key: a control of the form that has it is pressed (1); else a
// menu bar item that has it is chosen (0); else 1.
LRESULT mnemonic_dispatch(HWND w, char16_t key) {
    key = upper_unit(key);
    if (wndproc_mnemonic_press(w, key)) return 1;
    HMENU bar = GetMenu(w);
    for (int i = 0, count = bar ? GetMenuItemCount(bar) : 0; i < count; i++) {
        char16_t text[256] = {};
        GetMenuStringW(bar, unsigned(i), text, 256, MF_BYPOSITION);
        unsigned id = GetMenuItemID(bar, i);
        if (id == unsigned(-1) || gui_mnemonic_of(text) != key) continue;
        PostMessageW(w, WM_COMMAND, id, 0);
        return 0;
    }
    return 1;
}

// An MDI frame's menus through its client; a frame menu with items is shown.
LRESULT set_mdi_menus(HWND w, WPARAM frame_menu, LPARAM window_menu) {
    HWND client = gui_mdi_client_of(w);
    if (!client) return 0;
    SendMessageW(client, WM_MDISETMENU, frame_menu, window_menu);
    if (frame_menu && GetMenuItemCount(HMENU(frame_menu)) > 0) menu_changed(w, gui_wndproc_object(w));
    return 0;
}

}  // namespace

void gui_close_dropped_combo() {
    HWND c = gui_dropped_combo;
    gui_dropped_combo = 0;
    if (c && IsWindow(c) && SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(c, CB_SHOWDROPDOWN, 0, 0);
}

bool form_extra_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    if (form_dock_message(w, t, msg, wp, lp, r)) return true;
    if (form_frame_message(w, t, msg, wp, lp, r)) return true;
    if (!(t = wndproc_tie_of(w))) return *r = 0, true;
    switch (msg) {
        case WM_QUERYDRAGICON_MESSAGE: {
            // the icon the form shows, else the program's
            HICON i = HICON(SendMessageW(w, WM_GETICON, ICON_BIG_KIND, 0));
            *r = LRESULT(i ? i : LoadIconW(GetModuleHandleW(nullptr), u"AplIcon"));
            return true;
        }
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN_MESSAGE: case WM_NCMBUTTONDOWN_MESSAGE:
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
            gui_close_dropped_combo();
            return false;
        case WM_MDIMAXIMIZE:
            if (t->cls == GC_MDICLIENT_CODE) ShowScrollBar(w, SB_BOTH, 0);
            return false;
        case WM_THEMECHANGED_MESSAGE:
            if (t->cls != GC_GROUP || !gui_styles_active()) return false;
            if (WNDPROC button = gui_class_find(u"BUTTON")) {
                *r = CallWindowProcW(button, w, msg, wp, lp);
                return true;
            }
            return false;
        case WM_MENUCHAR:
            // an MDI child's menus are its frame's to match
            if (gui_class_of(gui_parent_of(t->object)) == GC_MDICLIENT_CODE) return false;
            *r = menu_char_match(t->object, char16_t(wp & 0xFFFF), unsigned(wp >> 16) & 0xFFFF, HMENU(lp));
            return true;
        case GM_MNEMONIC:
            *r = mnemonic_dispatch(w, char16_t(wp));
            return true;
        case GM_MDI_MENUS:
            *r = set_mdi_menus(w, wp, lp);
            return true;
        case GM_MODAL_END:
            gui_store(t->object, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(1));
            gui_set_given(t->object, PX_VISIBLE, true);
            if (wp) t->modal_word = uint16_t(*reinterpret_cast<const uint16_t*>(wp) & 0x7FFF);
            restore_gui_after_modal(false);
            *r = 0;
            return true;
        default: wndproc_rows_passed(t, ROWS_FORM_EXTRA); return false;
    }
}
