// Colour buttons: their record, drawing, and the parent's part in drawing
// them and dropping their palette.
#include "colour_button.h"

#include <cstdlib>
#include <cstring>

#include "coords.h"
#include "hwnd_data.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"

// Each new button starts with a copy of these, and colour_button_set_colours returns to them when
// it is given no list.
const uint32_t builtin_palette[16] = {
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 255, 0),   RGB(0, 0, 255),   RGB(255, 255, 0),
    RGB(0, 255, 255),   RGB(255, 0, 255),   RGB(192, 192, 192), RGB(192, 0, 0),   RGB(0, 192, 0),   RGB(0, 0, 192),
    RGB(192, 192, 0),   RGB(0, 192, 192),   RGB(192, 0, 192),   RGB(128, 128, 128),
};
// Buttons copy this list when they are attached or given a null custom list. What is picked later
// changes the button's own copy, not this one.
uint32_t shared_custom_colours[16] = {};
// Returning true means that the message was handled and answer is the reply. While this is null,
// or returns false, the parent's former procedure gets the message.
bool (*colour_button_parent_message)(HWND parent, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* answer) = nullptr;

namespace {

constexpr int ARROW_W = 9, ARROW_H = 5;  // the layer's drop-down arrow bitmap

// Null means only that memory ran out: a count of 0 still allocates one byte. The caller frees the
// copy.
uint32_t* copy_colours(const uint32_t* from, uint32_t count) {
    auto* c = static_cast<uint32_t*>(malloc(count ? count * sizeof(uint32_t) : 1));
    if (c && count) memcpy(c, from, count * sizeof(uint32_t));
    return c;
}

// The slot calls this when it is removed, so the record owns both lists and no other code may free
// them with it.
void release_record(uintptr_t v) {
    auto* r = reinterpret_cast<colour_button_record*>(v);
    free(r->colours);
    free(r->custom);
    free(r);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The pen must be out of the device context before it can be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// LineTo omits its last pixel, and each side starts on the pixel the one before left out. In a
// rectangle 10 wide the top covers x 0 to 8 and the right side begins at 9, which closes the
// frame.
void outline(HDC dc, RECT r, COLORREF c) {
    line(dc, r.left, r.top, r.right - 1, r.top, c);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, c);
    line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, c);
    line(dc, r.left, r.bottom - 1, r.left, r.top, c);
}

LRESULT button_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    colour_button_record* r = colour_button_of(w);
    // Taken into a local because WM_DESTROY frees the record while the procedure is still needed.
    WNDPROC previous = r ? r->previous : DefWindowProcW;
    switch (msg) {
        case WM_PAINT: {
            // the layer's buttons send no WM_DRAWITEM: the button draws itself
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT c;
            GetClientRect(w, &c);
            colour_button_draw(w, dc, c, false);
            EndPaint(w, &ps);
            return 0;
        }
        case CBM_REPAINT1: case CBM_REPAINT2:
            InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_DESTROY: {
            // The former procedure sees the message while the record still exists. Then it is put
            // back, so that later messages do not come here, and the record is freed last.
            LRESULT a = CallWindowProcW(previous, w, msg, wp, lp);
            if (r) {
                SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(previous));
                hwnd_slot_remove(w, HWD_COLOUR_BUTTON);  // its release frees the record
            }
            return a;
        }
        default: return CallWindowProcW(previous, w, msg, wp, lp);
    }
}

LRESULT parent_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto previous = reinterpret_cast<WNDPROC>(hwnd_data_find(w, HWD_COLOUR_PARENT));
    if (!previous) previous = DefWindowProcW;
    switch (msg) {
        case WM_COMMAND: {
            HWND b = HWND(lp);
            // A click on a colour button ends here and is not passed on as a command. lp is 0 for
            // menu commands, which go to the former procedure.
            if (b && colour_button_of(b) && GetParent(b) == w) {
                colour_button_drop(b);
                return 0;
            }
            break;
        }
        case CBM_CHOSEN: case CBM_DROPPING: {
            LRESULT answer = 0;
            if (colour_button_parent_message && colour_button_parent_message(w, msg, wp, lp, &answer)) return answer;
            break;
        }
        case WM_DESTROY: {
            // The former procedure runs before the subclass is removed; the local copy of its
            // address does not depend on the slot.
            LRESULT a = CallWindowProcW(previous, w, msg, wp, lp);
            window_unsubclass(w, HWD_COLOUR_PARENT);
            return a;
        }
        default: break;
    }
    return CallWindowProcW(previous, w, msg, wp, lp);
}

}  // namespace

colour_button_record* colour_button_of(HWND w) {
    return reinterpret_cast<colour_button_record*>(hwnd_data_find(w, HWD_COLOUR_BUTTON));
}

void colour_button_attach(HWND w, uint32_t flags) {
    HWND parent = GetParent(w);
    // The slot marks a parent already subclassed, so several buttons on one parent share a single
    // subclass.
    if (parent && !hwnd_data_find(parent, HWD_COLOUR_PARENT)) window_subclass(parent, HWD_COLOUR_PARENT, parent_proc);
    auto* r = static_cast<colour_button_record*>(calloc(1, sizeof(colour_button_record)));
    if (!r) return;
    r->flags = flags;
    r->colours = copy_colours(builtin_palette, 16);
    // The counts follow the allocations, so a list that could not be made is an empty one.
    r->count = r->colours ? 16 : 0;
    r->custom = copy_colours(shared_custom_colours, 16);
    r->custom_count = r->custom ? 16 : 0;
    r->columns = r->rows = 4;
    // The order matters: the former procedure is read before it is replaced, and the record is in
    // its slot before button_proc can get a message, which would otherwise go to DefWindowProcW.
    r->previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    hwnd_slot_set(w, HWD_COLOUR_BUTTON, uintptr_t(r), release_record);
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(button_proc));
}

HWND colour_button_create(uint32_t ex_style, const char16_t* caption, uint32_t style, int x, int y, int w, int h,
                          HWND parent, int id, uint32_t flags) {
    HWND b = CreateWindowExW(ex_style, u"Button", caption ? caption : u"", style | BS_OWNERDRAW, x, y, w, h, parent,
                             uintptr_t(id), 0, nullptr);
    // Attaching comes after creation, so the messages sent while the window is made go to the
    // Button class alone.
    if (b) colour_button_attach(b, flags);
    return b;
}

void colour_button_set(HWND w, uint32_t colour) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return;
    r->colour = colour;
    RECT c;
    GetClientRect(w, &c);
    RECT s = colour_button_swatch(w, c);
    // The swatch is filled completely when drawn, so only its rectangle is invalidated and no
    // erasing is asked for.
    InvalidateRect(w, &s, 0);
}

uint32_t colour_button_colour(HWND w) {
    colour_button_record* r = colour_button_of(w);
    return r ? r->colour : 0;
}

int64_t colour_button_flags(HWND w) {
    colour_button_record* r = colour_button_of(w);
    // The 64-bit result keeps -1, for no record, apart from any 32-bit flags: all bits set comes
    // back as 4294967295.
    return r ? int64_t(r->flags) : -1;
}

int64_t colour_button_set_flags(HWND w, uint32_t value, uint32_t mask) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return -1;
    uint32_t old = r->flags;
    // Only bits in mask change. With old flags 0101, value 0010 and mask 0011 the result is 0110.
    r->flags = (value & mask) | (old & ~mask);
    if (mask & CB_NO_ARROW) InvalidateRect(w, nullptr, 1);
    return old;
}

void colour_button_set_colours(HWND w, const uint32_t* colours, uint32_t count) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return;
    if (!colours) colours = builtin_palette, count = 16;
    // The copy is made before the old list is freed, so colours may point into that list and a
    // failed allocation leaves the button as it was.
    uint32_t* c = copy_colours(colours, count);
    if (!c) return;
    free(r->colours);
    r->colours = c;
    r->count = count;
}

void colour_button_set_custom(HWND w, const uint32_t* colours, uint32_t count) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return;
    if (!colours) colours = shared_custom_colours, count = 16;
    // the system colour dialog reads 16: a shorter list is padded with black
    uint32_t padded[16] = {};
    if (count > 16) count = 16;
    memcpy(padded, colours, count * sizeof(uint32_t));
    uint32_t* c = copy_colours(padded, 16);
    if (!c) return;
    free(r->custom);
    r->custom = c;
    // The list has 16 entries, but the count remembers how many were given: three colours are
    // stored with 13 blacks and a count of 3.
    r->custom_count = count;
}

uint32_t colour_button_get_colours(HWND w, bool custom, uint32_t* buffer) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return 0;
    if (custom) {
        if (buffer) memcpy(buffer, r->custom, r->custom_count * sizeof(uint32_t));
        // The two answers are packed differently. Custom colours give 0x10000 plus their count, so
        // 3 gives 0x10003; the others give rows in the high half and columns in the low, so 4 by 4
        // gives 0x40004.
        return 0x10000 + r->custom_count;
    }
    if (buffer) memcpy(buffer, r->colours, r->count * sizeof(uint32_t));
    return uint32_t(r->rows) << 16 | uint32_t(r->columns);
}

void colour_button_set_grid(HWND w, int columns, int rows) {
    colour_button_record* r = colour_button_of(w);
    if (!r) return;
    r->columns = columns ? columns : 4;
    r->rows = rows ? rows : 4;
}

RECT colour_button_swatch(HWND w, RECT c) {
    RECT s{c.left + 4, c.top + 3, c.right - 4, c.bottom - 4};
    colour_button_record* r = colour_button_of(w);
    // In a client area 100 wide and 24 high the swatch is 4,3 to 96,20; the arrow and its divider
    // take 16 more, leaving the right edge at 80.
    if (r && !(r->flags & CB_NO_ARROW)) s.right -= ARROW_W + 7;
    return s;
}

void colour_button_draw(HWND w, HDC dc, RECT r, bool focus_only) {
    colour_button_record* rec = colour_button_of(w);
    if (!rec) return;
    if (!focus_only) {
        fill(dc, r, GetSysColor(COLOR_BTNFACE));
        // A disabled button shows only its face and the two dark edge lines, without arrow or
        // swatch.
        if (IsWindowEnabled(w)) {
            if (!(rec->flags & CB_NO_ARROW)) {
                // the plain arrow, centred in its rectangle, and its divider
                RECT a{r.right - ARROW_W - 3, r.top + 2, r.right - 3, r.bottom - 2};
                int ax = a.left + (a.right - a.left - ARROW_W) / 2, ay = a.top + (a.bottom - a.top - ARROW_H) / 2;
                // Each row starts one pixel further right and ends one earlier, so the five rows
                // are 9, 7, 5, 3 and 1 pixels wide and point downwards.
                for (int k = 0; k < ARROW_H; k++) line(dc, ax + k, ay + k, ax + ARROW_W - k, ay + k, RGB(0, 0, 0));
                line(dc, r.right - ARROW_W - 5, r.top + 5, r.right - ARROW_W - 5, r.bottom - 5, RGB(255, 255, 255));
            }
            RECT s = colour_button_swatch(w, r);
            fill(dc, s, rec->colour);
            outline(dc, s, RGB(0, 0, 0));
        }
        line(dc, r.right - 1, r.top, r.right - 1, r.bottom, RGB(0, 0, 0));
        line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, RGB(0, 0, 0));
    }
    if (GetFocus() == w) {
        RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        outline(dc, f, RGB(128, 128, 128));
    }
}

void colour_button_drop(HWND w) {
    colour_button_record* rec = colour_button_of(w);
    if (!rec) return;
    RECT wr;
    GetWindowRect(w, &wr);
    palette_request q{};
    q.owner = w;
    q.style = WS_POPUP | (rec->flags & CB_NO_OTHER ? 0 : PALETTE_OTHER);
    // the palette works on copies: a handler may change the button meanwhile
    uint32_t* colours = copy_colours(rec->colours, rec->count);
    uint32_t custom[16] = {};
    memcpy(custom, rec->custom, 16 * sizeof(uint32_t));
    q.colours = colours;
    // If the copy failed, the count has to be 0 to match the null list.
    q.count = colours ? rec->count : 0;
    q.custom = custom;
    q.colour = rec->colour;
    // The palette opens with its top left corner at the button's bottom left, in screen
    // coordinates.
    q.x = wr.left;
    q.y = wr.bottom;
    q.columns = rec->columns;
    q.rows = rec->rows;
    q.cell_width = q.cell_height = dpi_scale_int(16);
    q.gap = 3;
    // GetParent gives the owner for a popup window, so the style is tested first and only a real
    // parent gets the messages.
    HWND parent = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
    int id = int(GetWindowLongPtrW(w, GWLP_ID));
    // Sent when the request is already filled in, so what a handler changes in the button's record
    // shows at the next drop and not in this one.
    if (parent) SendMessageW(parent, CBM_DROPPING, WPARAM(id), 0);
    int chosen = palette_run(&q);
    free(colours);
    // Handlers run during the message and while the palette is open and may destroy the button.
    // The record is therefore looked up again below instead of using the old pointer.
    if (!IsWindow(w)) return;
    // Custom colours are kept even when no colour was chosen.
    if ((rec = colour_button_of(w))) memcpy(rec->custom, custom, 16 * sizeof(uint32_t));
    if (chosen) {
        uint32_t colour = q.colour;
        // The parent gets a pointer and may alter the colour before it is used. A nonzero answer
        // leaves the button's colour unchanged.
        LRESULT a = parent ? SendMessageW(parent, CBM_CHOSEN, WPARAM(id), LPARAM(&colour)) : 0;
        if (a == 0) colour_button_set(w, colour);
    }
    SetFocus(w);
}
