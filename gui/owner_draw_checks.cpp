// Check boxes and radio buttons drawn by the program: the check-box bitmap,
// drawn here in the system colours since the program carries no picture of
// it, and the caption, image and focus frame of an owner-drawn one.
#include "owner_draw_checks.h"
#include "../platform/gdi/gdi_shapes.h"
#include "coords.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "owner_draw.h"
#include "owner_draw_buttons.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"

namespace {

// Paints check boxes and radio buttons from a cached bitmap of twelve cells and a caption whose
// place is worked out afresh on each call. draw_check_button gathers alignment, text and state
// from the window, while draw_grid_check_cell takes them as arguments; both draw the caption and
// copy one cell beside it. The caption, a centred image and the focus frame all take their
// position from button_text_rect, so a change there moves them together. The bitmap is made on
// first use in the system colours of that moment and has to be remade when those change.
constexpr int COLOR_BTNHIGHLIGHT = 20;
// 0 until check_box_bitmap first succeeds, then kept until released. A failed creation leaves 0,
// so the next call tries again.
HBITMAP checks = 0;

// LineTo leaves out its end point, so callers pass an end one past the last pixel, or one that the
// next line covers.
void pen_line(HDC dc, HGDIOBJ pen, int x0, int y0, int x1, int y1) {
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

// One cell at (x, y): column 0-3, row 0 box, 1 radio, 2 third state.
void draw_cell(HDC dc, int x, int y, int column, int row) {
    // Bit 0 of the column is the check, and columns 2 and 3 are inactive: column 3 is a checked
    // cell with a face-coloured inside and a grey mark.
    bool checked = column & 1, inactive = column >= 2;
    RECT cell{x, y, x + CHECK_CELL, y + CHECK_CELL};
    FillRect(dc, &cell, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    HBRUSH inside = CreateSolidBrush(GetSysColor(inactive ? COLOR_BTNFACE : COLOR_WINDOW));
    HBRUSH mark = CreateSolidBrush(GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (row == 1) {
        HGDIOBJ old_pen = SelectObject(dc, gdi_cached_object(GC_PEN_SHADOW)), old_brush = SelectObject(dc, inside);
        Ellipse(dc, cell.left, cell.top, cell.right, cell.bottom);
        if (checked) {
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, mark);
            // Four pixels in on each side leave the dot a 5 by 5 bounding square in the 13-pixel
            // cell.
            Ellipse(dc, cell.left + 4, cell.top + 4, cell.right - 4, cell.bottom - 4);
        }
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
    } else {
        // sunken: shadow outside, frame inside at the top and left
        pen_line(dc, gdi_cached_object(GC_PEN_SHADOW), x, y + CHECK_CELL - 1, x, y);
        pen_line(dc, gdi_cached_object(GC_PEN_SHADOW), x, y, x + CHECK_CELL, y);
        // The highlight follows the shadow on purpose of order: they share the bottom-left and
        // top-right pixels, and the later line decides their colour.
        pen_line(dc, gdi_cached_object(GC_PEN_HIGHLIGHT), x, y + CHECK_CELL - 1, x + CHECK_CELL, y + CHECK_CELL - 1);
        pen_line(dc, gdi_cached_object(GC_PEN_HIGHLIGHT), x + CHECK_CELL - 1, y, x + CHECK_CELL - 1, y + CHECK_CELL);
        pen_line(dc, gdi_cached_object(GC_PEN_FRAME), x + 1, y + CHECK_CELL - 2, x + 1, y + 1);
        pen_line(dc, gdi_cached_object(GC_PEN_FRAME), x + 1, y + 1, x + CHECK_CELL - 1, y + 1);
        RECT in{x + 2, y + 2, x + CHECK_CELL - 1, y + CHECK_CELL - 1};
        // A checked third-state cell has the face colour inside even in the active column, and its
        // tick is grey there too.
        FillRect(dc, &in, row == 2 && checked ? HBRUSH(gdi_cached_object(GC_BRUSH_FACE)) : inside);
        if (checked) {
            // the tick: down to the lower middle, then up to the right
            HPEN tick = CreatePen(PS_SOLID, 1, GetSysColor(inactive || row == 2 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
            // Three strokes, each one pixel lower, make the tick three pixels high; the first runs
            // from (3, 5) through (5, 7) to (9, 3) within the cell.
            for (int k = 0; k < 3; k++) {
                pen_line(dc, tick, x + 3, y + 5 + k, x + 5, y + 7 + k);
                pen_line(dc, tick, x + 5, y + 7 + k, x + 10, y + 2 + k);
            }
            DeleteObject(tick);
        }
    }
    DeleteObject(mark);
    DeleteObject(inside);
}

int text_units(const char16_t* text) {
    int n = 0;
    while (text && text[n]) n++;
    return n;
}

bool has_ampersand(const char16_t* text, int n) {
    for (int i = 0; i < n; i++)
        if (text[i] == u'&') return true;
    return false;
}

}  // namespace

// The cache keeps ownership of the handle: a caller that deleted it would leave checks dangling.
HBITMAP check_box_bitmap() {
    if (checks) return checks;
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return 0;
    HBITMAP made = CreateCompatibleBitmap(dc, 4 * CHECK_CELL, 3 * CHECK_CELL);
    if (made) {
        HGDIOBJ old = SelectObject(dc, made);
        for (int row = 0; row < 3; row++)
            for (int column = 0; column < 4; column++) draw_cell(dc, column * CHECK_CELL, row * CHECK_CELL, column, row);
        // A bitmap can be selected into only one memory DC at a time, so it has to leave this one
        // before draw_check_cell can select it.
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    checks = made;
    return checks;
}

void check_box_bitmap_release() {
    if (checks) DeleteObject(checks);
    checks = 0;
}

void check_box_bitmap_remake() {
    check_box_bitmap_release();
    check_box_bitmap();
}

RECT button_text_rect(HDC dc, const char16_t* text, RECT r, int alignment) {
    int n = text_units(text);
    SIZE extent{0, 0};
    // DrawTextW takes an ampersand as a mnemonic prefix and does not show it, so one unit less is
    // measured: "&Save" is measured over its first four units.
    if (n) GetTextExtentPoint32W(dc, text, has_ampersand(text, n) ? n - 1 : n, &extent);
    if (!n) {
        // An empty caption still gets the font's height, with zero width, so the rectangle is
        // centred vertically as a line of text would be.
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        extent.cy = tm.tmHeight;
    }
    int left;
    if (alignment == CHECK_ALIGN_RIGHT) {
        left = r.left + 1;
    } else if (alignment == CHECK_ALIGN_CENTRE || alignment == CHECK_ALIGN_CENTRE_TOO) {
        int room = n ? CHECK_BOX_ROOM : CHECK_CELL;
        // Box and caption are centred as one block. In a rectangle 0 to 100 with a 40-pixel
        // caption, (100 - 40 - 18) / 2 + 18 puts the caption at 39 and the box at 21, leaving 21
        // free at either end.
        left = r.left + (r.right - r.left - extent.cx - room) / 2 + room;
    } else {
        left = r.left + CHECK_BOX_ROOM;
    }
    int top = r.top + (r.bottom - r.top - extent.cy) / 2;
    return RECT{left, top, left + extent.cx, top + extent.cy};
}

void draw_button_text(HDC dc, const char16_t* text, RECT r, int alignment, bool enabled) {
    int n = text_units(text);
    if (!n) return;
    RECT at = button_text_rect(dc, text, r, alignment);
    unsigned format = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old;
    if (!enabled) {
        // The highlight copy, one pixel down and right, has to be drawn first so that the grey
        // text lies over it and only its edge shows.
        RECT lit{at.left + 1, at.top + 1, at.right + 1, at.bottom + 1};
        old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, text, n, &lit, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        old = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextW(dc, text, n, &at, format);
    SetTextColor(dc, old);
    SetBkMode(dc, old_mode);
}

int draw_check_image(HDC dc, RECT r, bool radio, int alignment, bool checked, bool read_only, bool disabled,
                     bool pushed, const char16_t* text) {
    // A pushed button borrows the inactive look, as read-only and disabled ones do: checked and
    // pushed gives column 3. Row 2 is not reachable from here.
    int column = (checked ? 1 : 0) + (read_only || disabled || pushed ? 2 : 0), row = radio ? 1 : 0;
    int x;
    if (alignment == CHECK_ALIGN_RIGHT) {
        x = r.right - CHECK_CELL;
    } else if (alignment == CHECK_ALIGN_CENTRE || alignment == CHECK_ALIGN_CENTRE_TOO) {
        // Undoes the room that button_text_rect added, so the same choice between 18 and 13 by
        // empty text has to be made in both places.
        x = button_text_rect(dc, text, r, alignment).left - (text_units(text) ? CHECK_BOX_ROOM : CHECK_CELL);
    } else {
        x = r.left;
    }
    return draw_check_cell(dc, x, r.top + (r.bottom - r.top - CHECK_CELL) / 2, column, row);
}

int draw_check_cell(HDC dc, int x, int y, int column, int row) {
    HBITMAP bits = check_box_bitmap();
    HDC source = bits ? CreateCompatibleDC(dc) : HDC(0);
    if (!source) return 0;
    HGDIOBJ old = SelectObject(source, bits);
    BitBlt(dc, x, y, CHECK_CELL, CHECK_CELL, source, column * CHECK_CELL, row * CHECK_CELL, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return CHECK_CELL;
}

void draw_caption_focus(HDC dc, const char16_t* text, RECT r, int alignment, bool focused) {
    RECT at = button_text_rect(dc, text, r, alignment);
    RECT wide{at.left - 1, at.top - 1, at.right + 1, at.bottom + 1};
    // The ring may not leave r, so a caption that fills its rectangle has the ring pulled in on
    // that side.
    if (wide.left < r.left) wide.left = r.left;
    if (wide.top < r.top) wide.top = r.top;
    if (wide.right > r.right) wide.right = r.right;
    if (wide.bottom > r.bottom) wide.bottom = r.bottom;
    HGDIOBJ old_pen = SelectObject(dc, gdi_cached_object(GC_PEN_FACE));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // With a transparent background the gaps of the dotted pen stay unpainted.
    int old_mode = SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, wide.left, wide.top, wide.right, wide.bottom);
    // the ring above misses the frame's own dots: they go in the face colour,
    // leaving the caption's pixels between them alone
    for (int focus = 0; focus < 1 + focused; focus++) {
        // Pass 0 wipes the dots of an earlier frame and runs each time; pass 1 draws the new ones
        // only when focused.
        HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(focus ? COLOR_BTNTEXT : COLOR_BTNFACE));
        SelectObject(dc, dots);
        MoveToEx(dc, at.left, at.top, nullptr);
        LineTo(dc, at.right - 1, at.top);
        LineTo(dc, at.right - 1, at.bottom - 1);
        LineTo(dc, at.left, at.bottom - 1);
        LineTo(dc, at.left, at.top);
        // The pen has to be deselected before it is deleted. As at least one pass runs, this also
        // restores the DC's pen for the caller.
        SelectObject(dc, old_pen);
        DeleteObject(dots);
    }
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_brush);
}

namespace {

constexpr unsigned ODS_FOCUS_BIT = 0x10;
constexpr int WINDOW_TEXT_UNITS = 1023;

bool style_named(int n, const char* name) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), name);
}

// False when the property is not given or does not convert to an integer, as well as when it is 0.
bool flag_given(int n, int prop) {
    if (!gui_given(n, prop)) return false;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok && v != 0;
}

int alignment_of(int n, HWND w) {
    // A window without an object has no Align property, so its button style decides instead.
    if (!n) return (GetWindowLongW(w, GWL_STYLE) & BS_LEFTTEXT) ? CHECK_ALIGN_RIGHT : CHECK_ALIGN_CENTRE;
    static const int id = gui_property_id(u"Align");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (v && gui_text_equals(v, "Right")) return CHECK_ALIGN_RIGHT;
    if (v && gui_text_equals(v, "Center")) return CHECK_ALIGN_CENTRE;
    // The default: the box at the left edge and the caption 18 pixels in.
    return 0;
}

}  // namespace

void draw_check_button(HDC dc, HWND w, int action, unsigned state, HBRUSH brush) {
    // n is 0 for a window with no object; it is then drawn as a plain check box that is not
    // read-only.
    int n = int(hwnd_data_find(w, HWD_OBJECT));
    int alignment = alignment_of(n, w);
    bool radio = n && style_named(n, "Radio"), read_only = n && flag_given(n, PX_READONLY);
    char16_t text[WINDOW_TEXT_UNITS + 1];
    int k = GetWindowTextW(w, text, WINDOW_TEXT_UNITS + 1);
    // Ends the buffer even when no text was fetched, so the drawing below sees an empty caption.
    text[k > 0 ? k : 0] = 0;
    RECT r;
    GetClientRect(w, &r);
    bool disabled = state & ODS_DISABLED;
    LRESULT button = SendMessageW(w, BM_GETSTATE, 0, 0);
    // Only BST_CHECKED counts as checked; an indeterminate button is drawn with the unchecked
    // cell.
    bool checked = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED, pushed = button & BST_PUSHED;
    if (action == 1) {
        FillRect(dc, &r, brush ? brush : HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
        draw_button_text(dc, text, r, alignment, !disabled);
        draw_check_image(dc, r, radio, alignment, checked, read_only, disabled, pushed, text);
    } else if (action == 2) {
        draw_check_image(dc, r, radio, alignment, checked, read_only, disabled, pushed, text);
    }
    // The focus frame comes after fill, caption and image, since the fill would wipe it. A button
    // without a caption gets none.
    if ((action == 1 || action == 4) && text[0]) draw_caption_focus(dc, text, r, alignment, state & ODS_FOCUS_BIT);
}

void draw_grid_check_cell(HDC dc, RECT r, bool checked, bool radio, bool disabled, bool read_only,
                          const char16_t* text, int alignment, int edge, int picture, int mode) {
    int e = edge_width(edge);
    if (e > 0) {
        FillRect(dc, &r, HBRUSH(gdi_cached_object(picture && checked ? GC_BRUSH_HIGHLIGHT : GC_BRUSH_FACE)));
        draw_border(dc, r, edge, e, 1);
        // Everything after this is laid out inside the frame; without an edge the cell is neither
        // filled nor shrunk here.
        r.left += e, r.top += e, r.right -= e, r.bottom -= e;
    }
    if (picture) {
        // With a picture no check image is drawn: checked is passed on as the picture's down state
        // instead.
        picture_object_draw(dc, picture, r, mode, checked);
        draw_button_text(dc, text, r, alignment, !disabled);
        return;
    }
    constexpr int MARGIN = 4;
    // The margin adds to the edge: a 100 by 30 cell with an edge 2 wide leaves 6 to 94 across and
    // 6 to 24 down.
    r.left += MARGIN, r.top += MARGIN, r.right -= MARGIN, r.bottom -= MARGIN;
    draw_button_text(dc, text, r, alignment, !disabled);
    draw_check_image(dc, r, radio, alignment, checked, read_only, disabled, false, text);
}
