// Entering a Grid cell's control: the formatted display a control shows until
// editing begins, the focus handed to the control, its text selection, the
// editor's text kept up to date, and clicks and double clicks passed between
// the control and the Grid.
#include "grid_edit.h"
#include "grid_record.h"
#include "grid_select.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "wndproc.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

// The slot's presence is the mark: grid_display_state only asks whether it exists and never reads
// the stored 1.
constexpr int32_t HWD_FORMATTED = 5807;   // Input: shows the cell's formatted text
constexpr int GC_COMBO = 13, GC_TRACKBAR = 46, GC_SPINNER = 57, GC_COLORBUTTON = 73, GC_DATETIME = 78,
              GC_COMBOEX = 79;
constexpr int ID_FORMAT_STRING = 223;
constexpr unsigned GRID_COPY_INPUT_TEXT = 2197;
// A selection end meant to lie past the text; an Edit control stops the selection at its last
// character.
constexpr int FULL_TEXT_END = 32767;
constexpr uint32_t DOUBLE_CLICK_MS = 500;   // tuned: the system's usual double-click time
constexpr int DOUBLE_CLICK_SLACK = 5;       // pixels either way

// The last left release on a Grid, for telling a click on the control over it
// as the second of a double click.
struct last_click {
    // Without this flag the zeroed point and time could match a click near the screen's origin
    // before a release was ever noted.
    bool seen = false;
    POINT at{};
    uint32_t time = 0;
} last;

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

bool text_given(word v) { return v && gui_is_text(v) && gui_count(v) > 0; }

// A Button with no Style given, or a null one, counts as a push button, so callers treat only an
// explicit other style as a check.
bool push_button(int input) {
    word s = gui_value(input, REC_PROPS + PX_STYLE);
    return !gui_given(input, PX_STYLE) || !s || gui_push_style(s);
}

// The text box of the current Input: the Edit itself, a combo's edit child,
// a Spinner's child 1; 0 for other classes.
HWND text_box(int n) {
    int input = grid_current_input(n);
    HWND w = input ? HWND(gui_window_handle(input)) : 0;
    if (!w) return 0;
    switch (gui_class_of(input)) {
        case GC_EDIT: return w;
        case GC_COMBOEX: return HWND(SendMessageW(w, CBEM_GETEDITCONTROL, 0, 0));
        case GC_COMBO: case GC_DATETIME:
            // The child is found by its control identifier, not its position, since a drop-down
            // control may own other child windows as well.
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (GetWindowLongPtrW(c, GWLP_ID) == LPARAM(COMBO_EDIT_ID)) return c;
            return 0;
        case GC_SPINNER:
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (GetWindowLongPtrW(c, GWLP_ID) == 1) return c;
            return 0;
        default: return 0;
    }
}

}  // namespace

// The Grid's own format may be any non-empty pocket and is tried first; the Input's must be
// non-empty text. An input of 0 therefore leaves only the Grid's to decide.
bool grid_format_applies(int n, int input) {
    word f = grid_link(n, GL_FORMAT_STRING);
    if (f && is_pocket_word(f) && gui_count(f) > 0) return true;
    return input > 0 && text_given(gui_other_value(input, ID_FORMAT_STRING));
}

void grid_input_formatted_set(int input, bool on) {
    int cls = gui_class_of(input);
    HWND w = HWND(gui_window_handle(input));
    if (!w || (cls != GC_EDIT && cls != GC_LABEL)) return;
    if (on) hwnd_slot_set(w, HWD_FORMATTED, 1, nullptr);
    else hwnd_slot_remove(w, HWD_FORMATTED);
}

// The mark alone is not enough: a format must still apply, so a mark left on the window after the
// format is gone no longer counts.
bool grid_display_state(int n) {
    int input = grid_current_input(n);
    if (!input) return false;
    int cls = gui_class_of(input);
    HWND w = HWND(gui_window_handle(input));
    return (cls == GC_EDIT || cls == GC_LABEL) && w && hwnd_data_find(w, HWD_FORMATTED) &&
           grid_format_applies(n, input);
}

// Does nothing once editing has begun, so it can be called repeatedly. The selection is read
// before the reload, which replaces the text, and put back after it. A Label has no text box and
// is only reloaded.
void grid_begin_cell_edit(int n) {
    if (!grid_display_state(n)) return;
    HWND box = text_box(n);
    uint32_t s = 0, e = 0;
    if (box) {
        // With "12.50" fully selected, s is 0 and e is 5, the text's length, so e becomes 32767
        // and a longer editing text such as "12.4987" is selected whole. An empty box also counts
        // as fully selected.
        SendMessageW(box, EM_GETSEL, WPARAM(&s), LPARAM(&e));
        // all selected stays all selected once the editing text is longer
        if (s == 0 && int(e) == GetWindowTextLengthW(box)) e = FULL_TEXT_END;
    }
    // The mark goes before the reload, so that grid_display_state already answers false while the
    // cell is being loaded.
    grid_input_formatted_set(grid_current_input(n), false);
    grid_load_cell_input(n);
    if (box) {
        SendMessageW(box, EM_SETSEL, WPARAM(s), LPARAM(e));
        SendMessageW(box, EM_SCROLLCARET, 0, 0);
    }
}

void grid_focus_input(int n) {
    int input = grid_current_input(n);
    HWND w = input ? HWND(gui_window_handle(input)) : 0;
    if (w && IsWindowVisible(w) && IsWindowEnabled(w) && object_enabled_visible(input, false)) {
        SetFocus(w);
        // Only the stored mode AlwaysInCell starts editing as soon as the focus arrives; in the
        // others the formatted text stays for now.
        if (grid_stored_input_mode(n) == 3) grid_begin_cell_edit(n);
        return;
    }
    HWND g = grid_window(n);
    if (g && GetFocus() != g) SetFocus(g);
}

uint32_t grid_edit_selection(int n) {
    HWND box = text_box(n);
    if (!box) return 0;
    uint32_t s = 0, e = 0;
    SendMessageW(box, EM_GETSEL, WPARAM(&s), LPARAM(&e));
    // A selection from 2 to 5 packs to 0x00050002. Positions above 65535 lose their high bits. An
    // empty selection at the start gives 0, the same as no text box.
    return (s & 0xFFFF) | (e & 0xFFFF) << 16;
}

uint32_t grid_set_edit_selection(int n, uint32_t selection) {
    HWND box = text_box(n);
    if (!box) return 0;
    uint32_t s = selection & 0xFFFF, e = selection >> 16;
    int mode = grid_effective_input_mode(n);
    // in the cell a caret is the user's: only a collapsed selection is put back
    if (s != e && (mode == 1 || mode == 5)) return 0;
    // Read before the change, as the caller gets the previous selection. The refusal above also
    // returns 0, so 0 does not prove that anything was set.
    uint32_t old = grid_edit_selection(n);
    SendMessageW(box, EM_SETSEL, WPARAM(s), LPARAM(e));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    return old;
}

int grid_input_text(int input, char16_t* buf) {
    // Terminated first, so the buffer is a valid empty string on the paths that return 0 without
    // writing to it.
    buf[0] = 0;
    HWND w = HWND(gui_window_handle(input));
    switch (gui_class_of(input)) {
        case GC_EDIT: case GC_COMBO: case GC_DATETIME: case GC_COMBOEX: return w ? GetWindowTextW(w, buf, 1024) : 0;
        case GC_LABEL: {
            word c = gui_value(input, REC_PROPS + PX_CAPTION);
            if (!c || !gui_is_text(c)) return 0;
            // One less than the buffer's 1,024, which leaves room for the terminator. A Label's
            // text comes from the object's caption, so it needs no window.
            char32_t wide[1023];
            uint64_t k = gui_text(c, wide, 1023);
            // A character above 0xFFFF becomes one question mark, not a surrogate pair, so the
            // character count is also the length in buf.
            for (uint64_t i = 0; i < k; i++) buf[i] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
            buf[k] = 0;
            return int(k);
        }
        default: return 0;
    }
}

void grid_copy_input_text(int n, bool now) {
    HWND g = grid_window(n);
    if (!g) return;
    if (!now) {
        // Posted, so the copy waits until the message now being handled is finished.
        PostMessageW(g, GRID_COPY_INPUT_TEXT, 0, 0);
        return;
    }
    HWND e = grid_edit_window(n);
    int input = grid_current_input(n);
    HWND own = input ? HWND(gui_window_handle(input)) : 0;
    if (!e || !own) return;
    static char16_t text[1024];
    int cls = gui_class_of(input);
    if (cls == GC_BUTTON && !push_button(input)) {
        text[0] = grid_input_check(own) ? u'1' : u'0';
        text[1] = 0;
    } else if (cls == GC_EDIT || cls == GC_LABEL || cls == GC_COMBO || cls == GC_SPINNER || cls == GC_DATETIME ||
               cls == GC_COMBOEX) {
        GetWindowTextW(own, text, 1024);
    } else {
        return;
    }
    // Setting an Edit's text makes it notify its parent at once, so the counter is raised for
    // exactly that call. Being a count and not a flag, it can be nested.
    gui_quiet_change++;
    SetWindowTextW(e, text);
    gui_quiet_change--;
}

void grid_forward_click(int n) {
    int input = grid_current_input(n);
    HWND w = input ? HWND(gui_window_handle(input)) : 0;
    if (!w) return;
    int cls = gui_class_of(input);
    if (cls == GC_BUTTON || cls == GC_COLORBUTTON) {
        RECT r;
        GetClientRect(w, &r);
        // The press is put at the right edge whatever the pointer's position: a client width of 80
        // gives x = 79, and a width of 0 or 1 still gives 1.
        int x = r.right - 1 < 1 ? 1 : r.right - 1;
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 1));
    } else if (cls == GC_TRACKBAR) {
        POINT p;
        RECT r;
        // A trackbar depends on where it is pressed, so it gets the real pointer position, and
        // nothing is sent when that lies outside its client area.
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        GetClientRect(w, &r);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
}

void grid_note_release(POINT screen, uint32_t time) {
    last.seen = true;
    last.at = screen;
    last.time = time;
}

bool grid_is_double_click(POINT screen, uint32_t time) {
    if (!last.seen) return false;
    int dx = screen.x - last.at.x, dy = screen.y - last.at.y;
    // The bounds are strict: 4 pixels off still matches, 5 does not. The unsigned subtraction
    // survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return dx > -DOUBLE_CLICK_SLACK && dx < DOUBLE_CLICK_SLACK && dy > -DOUBLE_CLICK_SLACK && dy < DOUBLE_CLICK_SLACK &&
           time - last.time <= DOUBLE_CLICK_MS;
}

bool grid_forward_mouse(HWND w, unsigned msg, LPARAM lp) {
    HWND parent = GetParent(w);
    if (!parent || msg == WM_RBUTTONUP) return false;
    int n = grid_of_window(parent);
    // A control whose parent is no Grid still qualifies when its object serves one; the message
    // goes to that parent window either way.
    if (!n) {
        int object = gui_wndproc_object(w);
        if (!object || !grid_of_input_object(object)) return false;
    }
    // The halves are sign-extended because a captured mouse can report negative positions: 0xFFFB
    // is -5, not 65531.
    POINT p{int(int16_t(uint16_t(lp & 0xFFFF))), int(int16_t(uint16_t((lp >> 16) & 0xFFFF)))};
    // The screen position is taken before p is remapped to the parent's coordinates; the
    // double-click test compares screen points, which do not depend on the window clicked.
    POINT s = p;
    ClientToScreen(w, &s);
    MapWindowPoints(w, parent, &p, 1);
    // The caller passes no key flags, so they are rebuilt as MK_ bits from the current key state.
    WPARAM keys = (GetKeyState(VK_SHIFT) < 0 ? 4 : 0) | (GetKeyState(VK_RBUTTON) < 0 ? 2 : 0) |
                  (GetKeyState(VK_CONTROL) < 0 ? 8 : 0) | (GetKeyState(VK_MBUTTON) < 0 ? 16 : 0);
    // The second click is recognised on its release, measured against the last noted release, and
    // reaches the Grid as a double click in place of that release.
    if (msg == WM_LBUTTONUP && grid_is_double_click(s, GetMessageTime())) {
        last.seen = false;   // a third click starts again
        msg = WM_LBUTTONDBLCLK;
    }
    SendMessageW(parent, msg, keys, MAKELPARAM(p.x, p.y));
    return true;
}

// Over an Input of a Grid the wheel scrolls the Grid, unless the control
// has its own use for it.
HWND grid_wheel_target(int object) {
    int n = grid_of_input_object(object);
    // For a Grid the lookup returns the object itself, and its own wheel needs no redirecting.
    if (!n || n == object) return 0;
    HWND g = grid_window(n);
    HWND w = HWND(gui_window_handle(object));
    if (!g || !w) return 0;
    int cls = gui_class_of(object);
    // An open list keeps the wheel for its own scrolling.
    if ((cls == GC_COMBO || cls == GC_COMBOEX) && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0)) return 0;
    if (cls == GC_BUTTON || cls == GC_LABEL) return g;
    if (cls == GC_EDIT) {
        word s = gui_value(object, REC_PROPS + PX_STYLE);
        bool single = !gui_given(object, PX_STYLE) || !s || (gui_is_text(s) && gui_text_equals(s, "Single"));
        if (single) return g;
    }
    // What remains, such as a multi-line Edit or a closed combo, keeps the wheel only in effective
    // mode 1; in the locked mode 5 it scrolls the Grid.
    return grid_effective_input_mode(n) != 1 ? g : 0;
}

bool grid_show_input_for(int n, int64_t col, int64_t row) {
    word show = grid_link(n, GL_SHOW_INPUT);
    if (!show || !is_pocket_word(show) || gui_is_text(show) || !gui_count(show)) return false;
    int64_t rows, cols, type = 0;
    grid_shape(n, &rows, &cols);
    word t = grid_link(n, GL_CELL_TYPES);
    if (t && is_pocket_word(t) && !gui_is_text(t) && pocket_rank(as_pocket(t)) == 2 && col >= 0 && row >= 0 &&
        uint64_t(row * cols + col) < gui_count(t)) {
        // Cells are stored row by row: with 4 columns, row 2 and column 1 is element 9. Types
        // count from 1, so type 3 becomes index 2, and anything below 1 becomes index 0.
        double x = gui_num_at(t, uint64_t(row * cols + col));
        type = x >= 1 ? int64_t(x) - 1 : 0;
    }
    uint64_t k = gui_count(show);
    // A type past the end falls back to the first element, so a single element serves every type.
    // With elements 1 0, type 2 reads 0 and gives false, while type 5 reads the first and gives
    // true.
    return gui_num_at(show, uint64_t(type) < k ? uint64_t(type) : 0) != 0;
}
