// Grid cells that show their Input's control: a push button, check box or
// radio button, a combo's drop-down button beside the text, and a spinner's
// arrows, drawn in the plain 3-D look with the shared pens and brushes; a
// track bar or date-time picker printed by its own control.
#include "cell_images.h"
#include "owner_draw_bitmaps.h"
#include "grid_edit.h"
#include "grid_record.h"
#include "gui_model.h"
#include "idn_dates.h"
#include "owner_draw.h"
#include "owner_draw_buttons.h"
#include "owner_draw_checks.h"
#include "wndproc.h"
#include "../platform/comctl/date_models.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/print_messages.h"

namespace {

enum : int { CLS_COMBO = 13, CLS_TRACKBAR = 46, CLS_SPINNER = 57, CLS_DATETIME = 78, CLS_COMBOEX = 79, ID_ALIGN = 60 };

void pen_line(HDC dc, gdi_cached pen, int x0, int y0, int x1, int y1) {
    HGDIOBJ old = SelectObject(dc, gdi_cached_object(pen));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

void text_in(HDC dc, RECT r, const char16_t* t, int n, unsigned format) {
    if (!t || n <= 0) return;
    int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, t, n, &r, format | DT_SINGLELINE | DT_VCENTER);
    SetBkMode(dc, mode);
}

bool style_named(int n, const char* name) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), name);
}

// A Button's kind: 0 push, 1 check box, 2 radio button, 3 the third state's box.
int button_kind(int n) {
    if (style_named(n, "Check")) return 1;
    if (style_named(n, "Radio")) return 2;
    if (style_named(n, "3State")) return 3;
    return 0;
}

// A 4-pixel margin, the check box or radio button of the check-box bitmap
// at its left, the caption after it.
void check_style_image(HDC dc, const RECT& r, const cell_descriptor& d) {
    constexpr int CAPTION_UNITS = 255;
    char16_t caption[CAPTION_UNITS + 1];
    int n = d.text && d.length > 0 ? (d.length < CAPTION_UNITS ? d.length : CAPTION_UNITS) : 0;
    for (int i = 0; i < n; i++) caption[i] = d.text[i];
    caption[n] = 0;
    if (d.kind != 3) {
        draw_grid_check_cell(dc, r, d.pressed, d.kind == 2, false, false, caption, 0, EDGE_NONE, 0, 0);
        return;
    }
    // the third state's box: the bitmap's third row
    RECT in{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    draw_button_text(dc, caption, in, 0, true);
    draw_check_cell(dc, in.left, in.top + (in.bottom - in.top - CHECK_CELL) / 2, d.pressed ? 1 : 0, 2);
}

// A small arrow of a 5-pixel base (when there is room), a 3-pixel line and a point.
void spin_arrow(HDC dc, int cx, int y, bool up, bool with_base) {
    int step = up ? 1 : -1;
    int at = y;
    if (with_base) {
        pen_line(dc, GC_PEN_TEXT, cx - 2, at, cx + 3, at);
        at -= step;
    }
    pen_line(dc, GC_PEN_TEXT, cx - 1, at, cx + 2, at);
    at -= step;
    SetPixel(dc, cx, at, GetSysColor(COLOR_BTNTEXT));
}

bool cell_number(const grid_text_source& src, int64_t col, int64_t row, double* x) {
    pocket* v = src.values;
    if (!v || row < 0 || col < 0 || row >= src.rows || col >= src.cols) return false;
    uint64_t i = uint64_t(row * src.cols + col);
    word w = as_word(v);
    if (pocket_kind_of(v) == KIND_NESTED_ARRAY) w = gui_items(w)[i], i = 0;
    if (!is_pocket_word(w) || gui_is_text(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY ||
        i >= pocket_element_count(as_pocket(w)))
        return false;
    *x = gui_num_at(w, i);
    return true;
}

// Up to four numbers of the cell: a number of a simple matrix, or the items
// of a simple numeric vector in a nested one.
int cell_numbers(const grid_text_source& src, int64_t col, int64_t row, double* x) {
    pocket* v = src.values;
    if (!v || row < 0 || col < 0 || row >= src.rows || col >= src.cols) return -1;
    uint64_t i = uint64_t(row * src.cols + col);
    word w = as_word(v);
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY) {
        if (gui_is_text(w)) return -1;
        x[0] = gui_num_at(w, i);
        return 1;
    }
    w = gui_items(w)[i];
    if (!is_pocket_word(w) || gui_is_text(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY ||
        pocket_rank(as_pocket(w)) > 1 || pocket_element_count(as_pocket(w)) > 4)
        return -1;
    uint64_t k = pocket_element_count(as_pocket(w));
    for (uint64_t j = 0; j < k; j++) x[j] = gui_num_at(w, j);
    return int(k);
}

// The window's rectangle in its parent's client area.
RECT placed_rect(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    if (HWND parent = GetParent(w)) MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void size_only(HWND w, int width, int height) {
    SetWindowPos(w, 0, 0, 0, width > 0 ? width : 0, height > 0 ? height : 0,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void put_back(HWND w, const RECT& r) {
    SetWindowPos(w, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

}  // namespace

void trackbar_cell_image(HDC dc, const RECT& r, int trackbar, int position) {
    HWND w = HWND(gui_window_handle(trackbar));
    if (!w) return;
    // the live control keeps its own position and place: the object hears nothing of this
    gui_quiet_change++;
    LRESULT own = SendMessageW(w, TBM_GETPOS, 0, 0);
    RECT was = placed_rect(w);
    POINT origin;
    SetViewportOrgEx(dc, r.left + 1, r.top + 1, &origin);
    SendMessageW(w, TBM_SETPOS, 1, LPARAM(position));
    size_only(w, r.right - r.left - 1, r.bottom - r.top - 1);
    SendMessageW(w, WM_PRINT, WPARAM(dc), LPARAM(PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND));
    put_back(w, was);
    SendMessageW(w, TBM_SETPOS, 1, own);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    gui_quiet_change--;
}

int datetime_cell_image(int picker, HDC dc, const RECT& r, bool dated, int64_t day, int hour, int minute, int second) {
    HWND w = HWND(gui_window_handle(picker));
    if (!w) return 0;
    gui_quiet_change++;
    SYSTEMTIME own{};
    WPARAM own_kind = WPARAM(SendMessageW(w, DTM_GETSYSTEMTIME, 0, LPARAM(&own)));
    RECT was = placed_rect(w);
    int width = r.right - r.left - 1, height = r.bottom - r.top - 1;
    size_only(w, width, height);
    // where the client area starts inside the frame
    NCCALCSIZE_PARAMS nc{};
    nc.rgrc[0] = RECT{0, 0, width, height};
    SendMessageW(w, WM_NCCALCSIZE, 0, LPARAM(&nc));
    POINT origin;
    int cx = r.left + nc.rgrc[0].left, cy = r.top + nc.rgrc[0].top;
    SetViewportOrgEx(dc, cx, cy, &origin);
    SYSTEMTIME st{};
    bool valid = dated && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
                 idn_to_systemtime(day, &st);
    if (valid) {
        st.wHour = uint16_t(hour), st.wMinute = uint16_t(minute), st.wSecond = uint16_t(second);
        SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
    } else {
        SendMessageW(w, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
    SendMessageW(w, WM_PRINT, WPARAM(dc), LPARAM(PRF_CLIENT | PRF_ERASEBKGND));
    // its button or up-down part, each at its own place in the client area
    POINT corner{0, 0};
    ClientToScreen(w, &corner);
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT cr;
        GetWindowRect(c, &cr);
        SetViewportOrgEx(dc, cx + cr.left - corner.x, cy + cr.top - corner.y, nullptr);
        SendMessageW(c, WM_PRINT, WPARAM(dc), LPARAM(PRF_CLIENT));
    }
    put_back(w, was);
    SendMessageW(w, DTM_SETSYSTEMTIME, own_kind, own_kind == GDT_VALID ? LPARAM(&own) : 0);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    gui_quiet_change--;
    return 1;
}

namespace {

constexpr int DATE_TEXT_UNITS = 2048;   // the shared buffer of a picker's text
char16_t date_text[DATE_TEXT_UNITS];

}  // namespace

int datetime_text(int picker, int64_t day, int hour, int minute, int second, const char16_t** text) {
    *text = date_text;
    date_text[0] = 0;
    HWND w = HWND(gui_window_handle(picker));
    SYSTEMTIME st{};
    if (!w || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        !idn_to_systemtime(day, &st))
        return 0;
    st.wHour = uint16_t(hour), st.wMinute = uint16_t(minute), st.wSecond = uint16_t(second);
    // the live control keeps its own value: the object hears nothing of this
    gui_quiet_change++;
    SYSTEMTIME own{};
    WPARAM own_kind = WPARAM(SendMessageW(w, DTM_GETSYSTEMTIME, 0, LPARAM(&own)));
    int n = 0;
    if (SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st))) n = GetWindowTextW(w, date_text, DATE_TEXT_UNITS);
    SendMessageW(w, DTM_SETSYSTEMTIME, own_kind, own_kind == GDT_VALID ? LPARAM(&own) : 0);
    gui_quiet_change--;
    if (n <= 0) date_text[0] = 0;
    return n > 0 ? n : 0;
}

int datetime_cell_text(int picker, const grid_text_source& src, int64_t col, int64_t row, const char16_t** text) {
    double t[4] = {0, 0, 0, 0};
    int k = cell_numbers(src, col, row, t);
    *text = date_text;
    if (k < 1) {
        date_text[0] = 0;
        return 0;
    }
    for (double x : t)
        if (x != x || x < -1e15 || x > 1e15) return 0;
    return datetime_text(picker, int64_t(t[0]), int(t[1]), int(t[2]), int(t[3]), text);
}

void button_cell_image(HDC dc, const RECT& r, const cell_descriptor& d) {
    if (d.kind != 0) {
        check_style_image(dc, r, d);
        return;
    }
    RECT face = r;
    flat_frame(dc, &face, d.pressed);
    FillRect(dc, &face, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    if (d.picture) picture_object_draw(dc, d.picture, face, d.mode, d.pressed);
    text_in(dc, face, d.text, d.length, DT_CENTER);
}

void combo_cell_image(HDC dc, const RECT& r, const cell_descriptor& d) {
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    // the drop-down button: 3 pixels in from the right and bottom, 2 down from the top
    RECT b{r.right - 3 - bw, r.top + 2, r.right - 3, r.bottom - 3};
    if (b.left < r.left) b.left = r.left;
    pen_line(dc, GC_PEN_FRAME, b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    pen_line(dc, GC_PEN_FRAME, b.right - 1, b.top, b.right - 1, b.bottom);
    pen_line(dc, GC_PEN_FACE, b.left, b.top, b.right - 1, b.top);
    pen_line(dc, GC_PEN_FACE, b.left, b.top, b.left, b.bottom - 1);
    RECT in{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    pen_line(dc, GC_PEN_HIGHLIGHT, in.left, in.top, in.right - 1, in.top);
    pen_line(dc, GC_PEN_HIGHLIGHT, in.left, in.top, in.left, in.bottom - 1);
    pen_line(dc, GC_PEN_SHADOW, in.left, in.bottom - 1, in.right - 1, in.bottom - 1);
    pen_line(dc, GC_PEN_SHADOW, in.right - 1, in.top, in.right - 1, in.bottom);
    RECT face{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1};
    FillRect(dc, &face, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    // the arrow, grey when the Combo is not active
    HWND w = HWND(gui_window_handle(d.input));
    dropdown_arrow_draw(dc, face, !w || IsWindowEnabled(w));
    RECT text{r.left + 3, r.top, b.left, r.bottom};
    text_in(dc, text, d.text, d.length, DT_LEFT);
}

int spinner_cell_image(HDC dc, const RECT& r, int spinner, const char16_t* text, int length, bool pressed) {
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    word align = gui_other_value(spinner, ID_ALIGN);
    bool left = align && gui_text_equals(align, "Left");
    RECT column = left ? RECT{r.left, r.top + 1, r.left + bw, r.bottom} : RECT{r.right - bw, r.top + 1, r.right, r.bottom};
    FillRect(dc, &column, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    int middle = (r.top + r.bottom) / 2, cx = (column.left + column.right) / 2;
    RECT up{column.left, r.top + 2, column.right, middle}, down{column.left, middle, column.right, r.bottom - 2};
    for (int half = 0; half < 2; half++) {
        const RECT& h = half == 0 ? up : down;
        RECT frame = h;
        if (pressed) flat_frame(dc, &frame, true);
        else pen_line(dc, GC_PEN_HIGHLIGHT, h.left, h.top, h.right - 1, h.top);
        bool base = h.bottom - h.top > 9;
        int y = half == 0 ? (h.top + h.bottom) / 2 + 1 : (h.top + h.bottom) / 2 - 1;
        spin_arrow(dc, cx, y, half == 0, base);
    }
    // the text beside the arrows, 2 pixels apart
    RECT t = left ? RECT{column.right + 2, r.top, r.right, r.bottom} : RECT{r.left, r.top, column.left - 2, r.bottom};
    text_in(dc, t, text, length, left ? DT_LEFT : DT_RIGHT);
    return t.left;
}

bool grid_cell_image(int grid, HDC dc, const RECT& r, int64_t col, int64_t row, const char16_t* text, int length) {
    if (!grid_show_input_for(grid, col, row)) return false;
    int input = grid_input_object(grid, col, row);
    int cls = input ? gui_class_of(input) : -1;
    if (cls != GC_BUTTON && cls != CLS_COMBO && cls != CLS_COMBOEX && cls != CLS_SPINNER && cls != CLS_TRACKBAR &&
        cls != CLS_DATETIME)
        return false;
    grid_text_source src;
    grid_text_source_read(grid, &src);
    if (cls == CLS_TRACKBAR || cls == CLS_DATETIME) {
        // printed by the live control, which only a made window can do
        if (!gui_window_handle(input)) return false;
        double t[4] = {0, 0, 0, 0};
        int k = cell_numbers(src, col, row, t);
        if (cls == CLS_TRACKBAR) {
            if (k < 1) return false;
            trackbar_cell_image(dc, r, input, int(t[0]));
            return true;
        }
        // a day, with its hours, minutes and seconds; an empty cell has no date
        if (k < 0) return false;
        datetime_cell_image(input, dc, r, k > 0, int64_t(t[0]), int(t[1]), int(t[2]), int(t[3]));
        return true;
    }
    double x = 0;
    bool on = cell_number(src, col, row, &x) && x != 0;
    if (cls == CLS_SPINNER) {
        spinner_cell_image(dc, r, input, text, length, false);
        return true;
    }
    cell_descriptor d{input, 0, 0, on, 0, false, text, length};
    if (cls == GC_BUTTON) {
        d.kind = button_kind(input);
        d.picture = button_picture_of(input, &d.mode);
        if (d.kind != 0) {
            // a check-style button shows its caption beside the box
            word caption = gui_given(input, PX_CAPTION) ? gui_value(input, REC_PROPS + PX_CAPTION) : 0;
            static char16_t shown[256];
            static char32_t wide[256];
            uint64_t k = caption && gui_is_text(caption) ? gui_text(caption, wide, 256) : 0;
            for (uint64_t i = 0; i < k; i++) shown[i] = char16_t(wide[i]);
            d.text = shown, d.length = int(k);
        }
        button_cell_image(dc, r, d);
        return true;
    }
    combo_cell_image(dc, r, d);
    return true;
}
