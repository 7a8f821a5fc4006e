// The current cell's Input control placed over the cell, whether a cell may
// be entered, and the value an Input holds after editing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid_edit.h"
#include "grid_record.h"
#include "colour_button.h"
#include "coords.h"
#include "upkeep.h"
#include "idn_dates.h"
#include "field_types.h"
#include "gui_model.h"
#include "sysvars.h"
#include "unset_defaults.h"
#include "../platform/windows/controls.h"
#include "../platform/comctl/date_models.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int ID_FIELDTYPE = 217;
constexpr int GC_COMBO = 13, GC_TRACKBAR = 46, GC_SPINNER = 57, GC_COLORBUTTON = 73, GC_COMBOEX = 79, GC_DATETIME = 78;
constexpr int FIT_MARGIN = 10;   // a Sizeable Input's room around its text
// Counts UTF-16 units with the closing zero included, so GetWindowTextW hands over at most 1023
// units of a control's text.
constexpr int TEXT_CAP = 1024;

// An unset property (word 0) or a value that is not text compares as false, so callers need no
// test of their own first.
bool text_is(word v, const char* ascii) { return v && gui_is_text(v) && gui_text_equals(v, ascii); }

int other_int(int n, int id, int otherwise) {
    word v = gui_other_value(n, id);
    bool ok = false;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return v && ok ? int(x) : otherwise;
}

// An unset value, one that is not text, one of 32 characters or more and a name field_type_of_name
// does not know all end as FT_NONE, so callers never see a negative type. The length test comes
// before the copy because both arrays hold 32 entries.
int field_type_of(int input) {
    word v = gui_other_value(input, ID_FIELDTYPE);
    if (!v || !gui_is_text(v) || gui_count(v) >= 32) return FT_NONE;
    char32_t t[32];
    char16_t k[32];
    uint64_t n = gui_text(v, t, 32);
    for (uint64_t i = 0; i < n; i++) k[i] = char16_t(t[i]);
    int ft = field_type_of_name(k, n);
    return ft < 0 ? FT_NONE : ft;
}

// A Button whose Style was not given, or is given without a value, counts as a push button.
// grid_input_value relies on this to tell buttons without a value from those with a check state.
bool push_button(int input) {
    word s = gui_value(input, REC_PROPS + PX_STYLE);
    return !gui_given(input, PX_STYLE) || !s || gui_push_style(s);
}

// 3.0 comes back as the integer 3 and 2.5 as a float. The bound of 9e15 lies under 2^53, where a
// double still holds each whole number exactly, and it keeps the cast to int64 in range.
pocket* number_value(double v) {
    if (std::nearbyint(v) == v && std::fabs(v) < 9e15) return int_scalar_from_i64(int64_t(v));
    return float_scalar(v);
}

// Number text as ⎕VFI reads one item: a high or plain minus, digits, a point, an exponent.
bool single_number(const char16_t* t, int len, double* out) {
    char buf[64];
    int i = 0, k = 0;
    while (i < len && t[i] == u' ') i++;
    int end = len;
    while (end > i && t[end - 1] == u' ') end--;
    // Blank text is no number. At most 62 characters go on, so they and the closing zero fit in
    // buf.
    if (i == end || end - i >= 63) return false;
    for (; i < end; i++) {
        char16_t c = t[i];
        // strtod knows only the plain minus, so ¯1.5E¯3 reaches it as -1.5E-3. Letting through
        // just these characters also keeps out forms strtod would accept by itself, such as inf or
        // hexadecimal.
        if (c == u'\u00AF' || c == u'-') buf[k++] = '-';
        else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'E' || c == u'e') buf[k++] = char(c);
        else return false;
    }
    buf[k] = 0;
    char* stop = nullptr;
    double x = strtod(buf, &stop);
    // The whole text must be used up: for 1-2 strtod stops after the 1, so it is refused. 1E999
    // overflows to infinity and is refused by the second test.
    if (stop != buf + k || !std::isfinite(x)) return false;
    *out = x;
    return true;
}

// A missing window or a failed read gives length 0, which grid_input_value treats as an empty
// Input.
int window_text(HWND w, char16_t* buf) {
    if (!w) return 0;
    int n = GetWindowTextW(w, buf, TEXT_CAP);
    return n < 0 ? 0 : n;
}

pocket* text_value(const char16_t* t, int n) {
    // gui_text_value is given no length, so the n characters are copied with a zero behind them.
    // If the memory cannot be had, the answer is an empty text.
    char16_t* c = static_cast<char16_t*>(malloc(size_t(n + 1) * sizeof(char16_t)));
    if (!c) return add_ref(shared_empty_char());
    memcpy(c, t, size_t(n) * sizeof(char16_t));
    c[n] = 0;
    pocket* p = gui_text_value(c);
    free(c);
    return p;
}

// The two empties are shared, so a reference is added for the caller. No type, password and
// character fields give the empty text; the other field types give the empty numeric.
pocket* empty_default(int input) {
    int ft = field_type_of(input);
    return ft == FT_NONE || ft == FT_PASSWORD || ft == FT_CHAR ? add_ref(shared_empty_char())
                                                               : add_ref(shared_empty_numeric());
}

// Validation by the field type kept apart: it uses strings, and nothing here signals.
int validate(const char16_t* t, int n, int ft, int valid_if_empty, double* value) {
    // The type and the rule for empty text go in through st, and the number comes back in
    // st.value. It is copied out whatever the result, but the caller uses it only when the result
    // is not 0.
    field_state st;
    st.type = ft;
    st.valid_if_empty = valid_if_empty;
    st.fr = current_fr();
    int r = field_validate_text(std::u16string(t, size_t(n)), &st);
    *value = st.value;
    return r;
}

// Red, green and blue of a colour.
pocket* colour_triple(COLORREF c) {
    pocket* p = pocket_alloc(ET_INT32, 1, 3);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    // A COLORREF has red in its lowest byte: 0x00FF8000 gives 0 128 255.
    d[0] = int32_t(c & 0xFF), d[1] = int32_t(c >> 8 & 0xFF), d[2] = int32_t(c >> 16 & 0xFF);
    return p;
}

// The day number, hours, minutes and seconds.
pocket* date_time_value(int64_t day, int h, int m, int sec) {
    pocket* p = pocket_alloc(ET_INT32, 1, 4);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    d[0] = int32_t(day), d[1] = h, d[2] = m, d[3] = sec;
    return p;
}

// Only a given Sizeable that reads as the integer 0 turns this off; unset, or a value gui_int_of
// cannot read, counts as on.
bool sizeable(int input) {
    word v = gui_value(input, REC_PROPS + PX_SIZEABLE);
    bool ok = false;
    int64_t x = gui_given(input, PX_SIZEABLE) && v ? gui_int_of(v, &ok) : 1;
    return !gui_given(input, PX_SIZEABLE) || !ok || x != 0;
}

// A Sizeable Input's rectangle grown to hold its text, measured with its font
// (several lines when it has them), with room to spare.
void fit_text(HWND control, HWND placed, RECT* r) {
    static char16_t text[TEXT_CAP];
    int k = GetWindowTextW(placed, text, TEXT_CAP);
    if (k <= 0) return;
    bool lines = false;
    for (int i = 0; i < k; i++) lines |= text[i] == u'\r' || text[i] == u'\n';
    HDC dc = GetDC(placed);
    if (!dc) return;
    // The font is asked of the Input's own window, even when the text stands in the Grid's editor,
    // so both are measured alike. Without one the device context keeps its own font.
    HGDIOBJ font = HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    RECT m{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only sets m to the size of the text. DT_SINGLELINE must be
    // left off for several lines, or the breaks would not add to the height.
    DrawTextW(dc, text, k, &m, DT_CALCRECT | (lines ? 0 : DT_SINGLELINE));
    if (old) SelectObject(dc, old);
    ReleaseDC(placed, dc);
    // The rectangle only grows, to the right and downwards: text 72 wide in a cell 60 wide makes
    // it 82, while a cell 100 wide stays as it is.
    if (r->right - r->left < m.right + FIT_MARGIN) r->right = r->left + m.right + FIT_MARGIN;
    if (r->bottom - r->top < m.bottom + FIT_MARGIN) r->bottom = r->top + m.bottom + FIT_MARGIN;
}

// A cell partly inside the cells' area counts as visible; one with no width or height does not. r
// may be filled although the answer is false, and the caller then uses it to put the window out of
// sight.
bool visible_cell(int n, HWND gw, int64_t col, int64_t row, RECT* r) {
    if (!grid_cell_rect_by_index(n, gw, col, row, r)) return false;
    RECT cells = grid_cells_rect(n, gw);
    return r->right > cells.left && r->left < cells.right && r->bottom > cells.top && r->top < cells.bottom &&
           r->right > r->left && r->bottom > r->top;
}

// Has to run after the window was moved, as the new Posn and Size come from the rectangle it has
// now. The pixels are converted to the object's own coordinates, and both pairs are stored
// vertical part first.
void record_extent(int input, HWND control, bool visible) {
    RECT a;
    object_actual_rect(input, control, &a);
    geometry_block g;
    gui_geometry_of(input, &g);
    gui_pixels_to_object(input, a, &g);
    gui_store(input, REC_PROPS + PX_POSN, gui_float_pair(g.y, g.x));
    gui_set_given(input, PX_POSN, true);
    gui_store(input, REC_PROPS + PX_SIZE, gui_float_pair(g.height, g.width));
    gui_set_given(input, PX_SIZE, true);
    gui_store(input, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(visible ? 1 : 0));
    gui_set_given(input, PX_VISIBLE, true);
}

}  // namespace

// The result says what *out holds. 1 is a value; 0 is text that failed its field type, returned as
// typed; -2 is empty and allowed, -3 empty and not allowed, both with the empty default; -1 is a
// Label or push button, with *out left null.
int grid_input_value(int n, int input, pocket** out) {
    (void)n;
    *out = nullptr;
    int cls = gui_class_of(input);
    HWND w = HWND(gui_window_handle(input));
    static char16_t buf[TEXT_CAP];
    if (cls == GC_LABEL || (cls == GC_BUTTON && push_button(input))) return -1;
    if (cls == GC_BUTTON) {
        *out = int_scalar_from_i64(w ? grid_input_check(w) : 0);
        return 1;
    }
    if (cls == GC_TRACKBAR) {
        *out = int_scalar_from_i64(w ? int64_t(SendMessageW(w, 0x400, 0, 0)) : 0);   // TBM_GETPOS
        return 1;
    }
    if (cls == GC_COLORBUTTON) {
        *out = colour_triple(w && colour_button_of(w) ? colour_button_colour(w) : 0);
        return 1;
    }
    if (cls == GC_DATETIME) {
        SYSTEMTIME st{};
        // The control answers something other than GDT_VALID while it holds no date, and st then
        // has nothing to use. A missing window takes the same way out.
        if (w && SendMessageW(w, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) == LRESULT(GDT_VALID)) {
            *out = date_time_value(systemtime_to_idn(st), st.wHour, st.wMinute, st.wSecond);
            return 1;
        }
        // no date: empty
        *out = empty_default(input);
        return gui_valid_if_empty(input) ? -2 : -3;
    }
    int len = window_text(w, buf);
    // Combos are read without a field type, so their text skips validation and single_number alone
    // decides whether it becomes a number.
    int ft = cls == GC_COMBO || cls == GC_COMBOEX ? FT_NONE : field_type_of(input);
    int empty_ok = gui_valid_if_empty(input);
    if (len == 0) {
        *out = empty_default(input);
        return empty_ok ? -2 : -3;
    }
    if (ft != FT_NONE && ft != FT_PASSWORD && ft != FT_CHAR && cls != GC_DATETIME) {
        double x = 0;
        int r = validate(buf, len, ft, empty_ok, &x);
        if (r == 0) {
            *out = text_value(buf, len);
            return 0;
        }
        *out = number_value(x);
        return 1;
    }
    double x = 0;
    // Without a field type 12 becomes a number and 12a stays text. Password and character fields
    // keep even 12 as text.
    if (ft == FT_NONE && single_number(buf, len, &x)) *out = number_value(x);
    else *out = text_value(buf, len);
    return 1;
}

// Takes display positions and turns them into indices for the Input lookup. The setting to enter
// read-only cells is tested before anything else, so it admits even a cell that has no Input or
// whose Input is a Label.
bool grid_cell_enterable(int n, int64_t col, int64_t row) {
    int64_t c = grid_display_to_index(n, col, true), r = grid_display_to_index(n, row, false);
    if (grid_field_get(n, GD_FLAGS) & GF_ENTER_READ_ONLY) return true;
    // The setting may still stand here as given; once grid_property_stored has moved it, the flag
    // tested above holds it.
    word ero = gui_other_value(n, 263);
    bool ok = false;
    if (ero && gui_int_of(ero, &ok) == 1 && ok) return true;
    int input = grid_input_object(n, c, r);
    if (!input) return false;
    int cls = gui_class_of(input);
    if (cls == GC_LABEL) return false;
    if (cls == GC_EDIT || cls == GC_BUTTON) {
        word ro = gui_value(input, REC_PROPS + PX_READONLY);
        if (gui_given(input, PX_READONLY) && ro && gui_num_at(ro, 0) != 0) return false;
    }
    word active = gui_value(input, REC_PROPS + PX_ACTIVE);
    return !gui_given(input, PX_ACTIVE) || !active || gui_num_at(active, 0) != 0;
}

HWND grid_edit_control_for(int n, bool right) {
    HWND e = grid_edit_window(n);
    if (!e) return grid_create_edit_control(n, right);
    bool now = (GetWindowLongPtrW(e, GWL_STYLE) & ES_RIGHT) != 0;
    if (now == right) return e;
    // The font is read from the old editor before the new one is made, since a new window starts
    // without it. Callers must go on with the returned handle, which changes when the alignment
    // does.
    LRESULT font = SendMessageW(e, WM_GETFONT, 0, 0);
    e = grid_create_edit_control(n, right);
    if (font) SendMessageW(e, WM_SETFONT, WPARAM(font), 0);
    return e;
}

// control is the Input's own window and placed the one laid over the cell: the same window for a
// child of this Grid, otherwise the Grid's editor wearing the Input's font. Returns 1 when the
// cell is visible, 0 when it is out of sight or there is nothing to place.
int grid_place_edit_control(int n, bool update, bool focus, bool load) {
    HWND gw = HWND(gui_window_handle(n));
    int input = grid_current_input(n);
    HWND control = input ? HWND(gui_window_handle(input)) : 0;
    if (!gw || !input || !control) return 0;
    int64_t col = grid_state_get(n, GS_CURRENT_COLUMN), row = grid_state_get(n, GS_CURRENT_ROW);
    bool child = gui_parent_of(input) == n;
    HWND placed = control;
    if (!child) {
        word j = gui_other_value(input, gui_property_id(u"Justify"));
        // Only a load may exchange the editor for one with the other alignment. A mere move keeps
        // the editor that is there, with the text being typed in it, and makes one only if none
        // exists.
        placed = load ? grid_edit_control_for(n, text_is(j, "Right")) : grid_edit_window(n);
        if (!placed) placed = grid_edit_control_for(n, text_is(j, "Right"));
        if (LRESULT font = SendMessageW(control, WM_GETFONT, 0, 0)) SendMessageW(placed, WM_SETFONT, WPARAM(font), 0);
    }
    int cls = gui_class_of(input);
    if (load) {
        grid_set_input_pending(input, nullptr);
        grid_input_formatted_set(input, true);   // shows the formatted text until editing begins
        grid_load_cell_input(n);
        // the whole text selected, so that typing replaces it (a text of several lines keeps its caret)
        static char16_t loaded[1024];
        int k = GetWindowTextW(placed, loaded, 1024), lines = 0;
        for (int i = 0; i < k; i++) lines |= loaded[i] == u'\r' || loaded[i] == u'\n';
        if (!lines && (cls == GC_EDIT || placed != control)) SendMessageW(placed, EM_SETSEL, 0, -1);
    }
    RECT r{};
    bool visible = visible_cell(n, gw, col, row, &r);
    // texts typed in: the Grid's editor, or an Input that shows the cell's text itself
    bool typed = placed != control || cls == GC_EDIT || cls == GC_LABEL || cls == GC_COMBO || cls == GC_COMBOEX ||
                 cls == GC_SPINNER;
    // Comes after the load, because it measures the text now in the window.
    if (visible && typed && sizeable(input)) fit_text(control, placed, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    if (visible) {
        int h = height;
        // A combo's window height includes its drop-down list, so room for the items is added: 5
        // items of 16 pixels under a cell 20 high give 20 + 80 + 1 = 101.
        if (child && (cls == GC_COMBO || cls == GC_COMBOEX)) {
            LRESULT items = SendMessageW(control, CB_GETCOUNT, 0, 0);
            LRESULT item_h = SendMessageW(control, CB_GETITEMHEIGHT, 0, 0);
            if (items > 0 && item_h > 0) h += int(items * item_h) + 1;
        }
        MoveWindow(placed, r.left, r.top, width, h, IsWindowVisible(placed));
        if (child && (cls == GC_COMBO || cls == GC_COMBOEX))
            SendMessageW(control, CB_SETITEMHEIGHT, WPARAM(-1), LPARAM(height - 6 > 0 ? height - 6 : 0));
    } else {
        // The window is moved left by its whole width and given no height, but not hidden.
        MoveWindow(placed, -width, r.top, width, 0, 0);
    }
    // a child Input's record follows its window: where it stands, and
    // whether it shows over a cell (out of sight it is still a shown window)
    if (child) record_extent(input, control, visible);
    if (visible) {
        SetWindowPos(control, child ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(placed, SW_SHOW);
        if (focus) SetFocus(cls == GC_LABEL ? gw : control);
        InvalidateRect(placed, nullptr, 1);
    }
    if (update) {
        UpdateWindow(control);
        if (placed != control) UpdateWindow(placed);
        UpdateWindow(gw);
    }
    return visible ? 1 : 0;
}

// Nothing is loaded, so the text being edited stays. As the size starts from the cell's rectangle
// each time, the window also shrinks back when the text gets shorter.
void grid_fit_input(int n) {
    int input = grid_current_input(n);
    if (input && sizeable(input)) grid_place_edit_control(n, false, false, false);
}
