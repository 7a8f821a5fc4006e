// Wrappers over the window layer that decide a little: an edit's one-line
// formatting rectangle and its caret kept in sight, the cursor snapped to a
// default button, showing without redrawing, and the icons' arrangement.
#include "win_wrappers.h"
#include "gui_model.h"
#include "wndproc.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/animate_window.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include <vector>

namespace {

constexpr int GC_COMBO_CODE = 13, GC_BUTTON_CODE = 2, GC_MDICLIENT_CODE = 35;
constexpr int EDIT_MARGIN = 3, RIGHT_ALIGNED_LEFT = -1024;

// The width and height of text in the window's own font.
SIZE text_size(HWND w, const char16_t* text, int length) {
    SIZE s{0, 0};
    HDC dc = GetDC(w);
    if (!dc) return s;
    HGDIOBJ old = 0;
    if (HFONT f = HFONT(SendMessageW(w, WM_GETFONT, 0, 0))) old = SelectObject(dc, f);
    GetTextExtentPoint32W(dc, text, length, &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return s;
}

}  // namespace

void edit_fit_rect(HWND edit, bool centre) {
    RECT c;
    if (!GetClientRect(edit, &c)) return;
    int line = int(text_size(edit, u"X", 1).cy);
    int height = c.bottom - c.top;
    RECT r;
    r.top = centre ? c.top + (height - line) / 2 : line + 1 <= height ? c.top + 1 : -1;
    r.bottom = r.top + line;
    r.left = (GetWindowLongPtrW(edit, GWL_STYLE) & ES_RIGHT) ? RIGHT_ALIGNED_LEFT : c.left + EDIT_MARGIN;
    r.right = c.right - EDIT_MARGIN;
    SendMessageW(edit, EM_SETRECTNP, 0, LPARAM(&r));
}

void edit_caret_rect(int object) {
    HWND w = HWND(gui_window_handle(object));
    // a right-aligned one-line edit is made multi-line: the Style tells
    bool multi = gui_given(object, PX_STYLE) && gui_text_equals(gui_value(object, REC_PROPS + PX_STYLE), "Multi");
    if (!w || multi) return;
    uint32_t start = 0;
    SendMessageW(w, EM_GETSEL, WPARAM(&start), 0);
    int length = int(GetWindowTextLengthW(w));
    std::vector<char16_t> text(size_t(length) + 1, 0);
    GetWindowTextW(w, text.data(), length + 1);
    if (int(start) > length) start = uint32_t(length);
    int full = int(text_size(w, text.data(), length).cx);
    int after = int(text_size(w, text.data() + start, length - int(start)).cx);
    RECT c, f;
    GetClientRect(w, &c);
    SendMessageW(w, EM_GETRECT, 0, LPARAM(&f));
    // the caret stands where the text before it ends
    bool right = GetWindowLongPtrW(w, GWL_STYLE) & ES_RIGHT;
    int caret = right ? f.right - after : f.left + (full - after);
    int quarter = (f.right - f.left) / 4;
    if (caret < c.left) f.left += quarter, f.right += quarter;
    else if (caret > c.right) f.left -= quarter, f.right -= quarter;
    else return;
    SendMessageW(w, EM_SETRECT, 0, LPARAM(&f));
}

void snap_cursor_to_default_button(HWND w) {
    int snap = 0;
    if (!SystemParametersInfoW(SPI_GETSNAPTODEFBUTTON, 0, &snap, 0) || !snap) return;
    if (!w || (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) return;
    // a form answers with its button's window, a dialog with the button's id
    LRESULT answer = SendMessageW(w, GM_DEFAULT_BUTTON, 0, 0);
    HWND b = answer && IsWindow(HWND(answer)) ? HWND(answer) : answer ? GetDlgItem(w, int(answer & 0xFFFF)) : 0;
    if (!b) return;
    RECT r;
    GetWindowRect(b, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void show_without_redraw(HWND w, bool show, int class_code) {
    RECT before;
    window_rect_in_parent(w, &before);
    if (class_code == GC_COMBO_CODE) before.bottom += int(SendMessageW(w, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(w, 0, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (show) return;
    if (HWND parent = GetParent(w)) InvalidateRect(parent, &before, class_code != GC_BUTTON_CODE);
}

void arrange_icons(int object) {
    HWND w = HWND(gui_window_handle(object));
    if (!w) return;
    if (gui_class_of(object) == GC_MDICLIENT_CODE) SendMessageW(w, WM_MDIICONARRANGE, 0, 0);
    else ArrangeIconicWindows(w);
}
