// More rows of the control window procedure: a quiet move to a given
// rectangle, the object's colours changed, a drop of names, a ComboEx
// following its edit text, and the context-menu replay that forms share.
#include "child_edges.h"
#include "ctl_lists.h"
#include "drop_query.h"
#include "geometry.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "justify.h"
#include "win_wrappers.h"
#include "wndproc_internal.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/controls.h"

bool gui_context_menu_replay = false;
bool gui_trackbar_refitting = false;

namespace {

constexpr LRESULT SYSTEM_COLOUR = -1;
constexpr int JUSTIFY_RIGHT = 2;
constexpr int ID_THUMB = 130;

// The colour setting, or the system colour when there is none.
COLORREF colour_or(int n, bool back, int system) {
    COLORREF c;
    return gui_object_colour(n, back, &c) ? c : GetSysColor(system);
}

void redraw_now(HWND w) {
    InvalidateRect(w, nullptr, 1);
    UpdateWindow(w);
}

// The colours changed: each control takes them its own way.
void colours_changed(HWND w, const wndproc_tie* t, WPARAM which) {
    int n = t->object;
    COLORREF c;
    switch (t->cls) {
        case GC_STATIC: redraw_now(w); break;   // its graphics paint again
        case CC_TRACKBAR: {
            // a track bar repaints its channel only when its size changes
            RECT r;
            window_rect_in_parent(w, &r);
            gui_trackbar_refitting = true;
            gui_quiet_change++;
            SetWindowPos(w, 0, 0, 0, r.right - r.left, r.bottom - r.top + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(w, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            gui_quiet_change--;
            gui_trackbar_refitting = false;
            break;
        }
        case CC_RICHEDIT:
            if (!(which & 2)) break;
            if (gui_object_colour(n, true, &c)) SendMessageW(w, EM_SETBKGNDCOLOR, 0, LPARAM(c));
            else SendMessageW(w, EM_SETBKGNDCOLOR, 1, 0);
            break;
        case CC_TREEVIEW:
            SendMessageW(w, TVM_SETTEXTCOLOR, 0, gui_object_colour(n, false, &c) ? LPARAM(c) : SYSTEM_COLOUR);
            SendMessageW(w, TVM_SETBKCOLOR, 0, gui_object_colour(n, true, &c) ? LPARAM(c) : SYSTEM_COLOUR);
            break;
        case CC_LISTVIEW:
            SendMessageW(w, LVM_SETTEXTCOLOR, 0, LPARAM(colour_or(n, false, COLOR_WINDOWTEXT)));
            InvalidateRect(w, nullptr, 0);
            SendMessageW(w, LVM_SETBKCOLOR, 0, LPARAM(colour_or(n, true, COLOR_WINDOW)));
            SendMessageW(w, LVM_SETTEXTBKCOLOR, 0, LPARAM(colour_or(n, true, COLOR_WINDOW)));
            InvalidateRect(w, nullptr, 1);
            break;
        default: redraw_now(w); break;
    }
}

// A ComboEx shows as selected the item its edit text names.
void select_edit_text(HWND w) {
    int length = int(GetWindowTextLengthW(w));
    std::u16string text(size_t(length) + 1, u'\0');
    GetWindowTextW(w, text.data(), length + 1);
    LRESULT at = SendMessageW(w, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
    if (at >= 0) SendMessageW(w, CB_SETCURSEL, WPARAM(at), 0);
}

}  // namespace

bool edit_one_line_rect(int n, bool* centred) {
    if (gui_class_of(n) != GC_EDIT) return false;
    if (gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), "Multi")) return false;
    bool in_grid = gui_class_of(gui_parent_of(n)) == CC_GRID;
    if (centred) *centred = in_grid;
    return in_grid || gui_justify_code(n) == JUSTIFY_RIGHT;
}

LRESULT control_more_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = true;
    switch (msg) {
        case GM_MOVE_TO_RECT:
            if (!lp) break;
            {
                // a move the program asks for raises no Configure
                const RECT r = *reinterpret_cast<const RECT*>(lp);
                gui_quiet_change++;
                MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
                gui_quiet_change--;
            }
            return 0;
        case WM_SETFONT: {
            // a right-aligned one-line edit, and one in a Grid's cell, keep
            // their text one line high (a Grid's centred)
            bool centred = false;
            if (!edit_one_line_rect(t->object, &centred)) {
                if (t->cls != GC_EDIT) break;
                // another Edit takes its margins from the new font
                LRESULT r = wndproc_pass_on(w, t, msg, wp, lp);
                if ((t = wndproc_tie_of(w)))
                    wndproc_pass_on(w, t, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, EC_USEFONTINFO);
                return r;
            }
            LRESULT r = wndproc_pass_on(w, t, msg, wp, lp);
            if (wndproc_tie_of(w)) edit_fit_rect(w, centred);
            return r;
        }
        case GM_COLOURS_CHANGED: colours_changed(w, t, wp); return 0;
        case GM_DROP_QUERY: return object_drop_query(t->object, w, HGLOBAL(lp));
        case GM_COMBOEX_FOLLOW_EDIT:
            if (t->cls == CC_COMBOEX) select_edit_text(w);
            return 0;
        case WM_DESTROY:
            child_redraw_frame(t->object);   // the edge the parent drew round it goes too
            break;
        case WM_SHOWWINDOW:
            if (!wp) child_redraw_frame(t->object);
            break;
        case 0x0053:   // WM_HELP: the form finds whose help it is
            if (HWND parent = GetParent(w)) return SendMessageW(parent, msg, wp, lp);
            break;
        case LB_SETCOLUMNWIDTH:
            // the width set, by whomever, is the ColumnWidth read back
            if (t->cls == CC_LIST) gui_other_store(t->object, gui_property_id(u"ColumnWidth"), int_scalar_from_i64(int64_t(wp)));
            break;
        case PBM_SETPOS:
            if (t->cls != CC_PROGRESSBAR) break;
            {
                // the position kept in the limits
                int64_t low = wndproc_pass_on(w, t, PBM_GETRANGE, 1, 0), high = wndproc_pass_on(w, t, PBM_GETRANGE, 0, 0);
                int64_t pos = progress_position(t->object, int32_t(wp), low, high);
                gui_other_store(t->object, ID_THUMB, int_scalar_from_i64(pos));
                return wndproc_pass_on(w, t, msg, WPARAM(pos), lp);
            }
        case GM_TREE_LINES:
            // lines drawn again in the new colours: taken off and put back
            if (t->cls == CC_TREEVIEW)
                if (intptr_t style = GetWindowLongPtrW(w, GWL_STYLE); style & TVS_HASLINES) {
                    SetWindowLongPtrW(w, GWL_STYLE, style & ~intptr_t(TVS_HASLINES));
                    SetWindowLongPtrW(w, GWL_STYLE, style);
                    InvalidateRect(w, nullptr, 1);
                }
            return 0;
        default:
            if (LRESULT r; control_frame_message(w, t, msg, wp, lp, &r)) return r;
            wndproc_rows_passed(t, ROWS_CONTROL_MORE);
            break;
    }
    *done = false;
    return 0;
}

LRESULT context_menu_replay(HWND w, const wndproc_tie* t, WPARAM wp, LPARAM lp) {
    bool before = gui_context_menu_replay;
    gui_context_menu_replay = true;
    LRESULT r = wndproc_pass_on(w, t, WM_CONTEXTMENU, wp, lp);
    gui_context_menu_replay = before;
    return r;
}
