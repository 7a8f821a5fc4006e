// Painting a docked window's caption strip in its non-client area: fill,
// separator, buttons from the shared glyph bitmap, the fitted title and the
// grip; and the fonts, bitmap and brush every caption shares.
#include <cstring>
#include <vector>
#include "dock_caption.h"
#include "dock_caption_mouse.h"
#include "splitter_tree.h"
#include "../gui/coords.h"
#include "../gui/owner_draw.h"
#include "../gui/session_object.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

// The 16 cells are four glyphs for each pane, in each split direction, in the order of
// dock_caption_glyph.
constexpr int CELL_W = 13, CELL_H = 12, CELLS = 16;   // the button cells without visual styles
constexpr int TEXT_INSET = 10;                        // the title's and grip's distance from the ends
constexpr unsigned MSG_CAPTION_FONT = 5137;
constexpr int COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_CAPTIONTEXT = 9,
              COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

// The bitmap stays selected into buttons_dc for as long as both exist; the DC's first bitmap is
// kept to be put back before deletion.
HBITMAP buttons = 0;
HDC buttons_dc = 0;
HGDIOBJ buttons_dc_old = 0;
HFONT fonts[4] = {};   // normal, bold, rotated normal, rotated bold
HBRUSH pattern = 0;

// Turns a COLORREF, red in its low byte, into an opaque 32-bit pixel with blue in its low byte:
// 0x00112233 becomes 0xFF332211.
uint32_t pixel(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// One glyph: an arrow the way the pane moves (minimise, maximise), a cross
// (close) or two arrows meeting (restore), drawn into a cell of the bitmap.
void draw_glyph(std::vector<uint32_t>& px, int width, int x0, int y0, int index, uint32_t ink) {
    // The reverse of dock_caption_glyph: index 14 is button 2 (close), first 1, vertical 1.
    int button = index % 4, first = (index / 4) % 2, vertical = index / 8;
    auto put = [&](int x, int y) {
        if (x >= 0 && x < CELL_W && y >= 0 && y < CELL_H) px[size_t((y0 + y) * width + x0 + x)] = ink;
    };
    // an arrow of four rows pointing dir (0 left, 1 right, 2 up, 3 down), its tip at (tx, ty)
    auto arrow = [&](int dir, int tx, int ty) {
        // Row k is 2k + 1 pixels across, so from the tip the arrow widens 1, 3, 5, 7.
        for (int k = 0; k < 4; k++)
            for (int j = -k; j <= k; j++) {
                if (dir == 0) put(tx + k, ty + j);
                else if (dir == 1) put(tx - k, ty + j);
                else if (dir == 2) put(tx + j, ty + k);
                else put(tx + j, ty - k);
            }
    };
    int cx = CELL_W / 2, cy = CELL_H / 2;
    if (button == 2) {
        // Each stroke is two pixels wide, at k and k + 1, which keeps the diagonals from looking
        // thin.
        for (int k = -3; k <= 3; k++) put(cx + k, cy + k), put(cx + k + 1, cy + k), put(cx + k, cy - k),
                                      put(cx + k + 1, cy - k);
        return;
    }
    // a vertical split's panes lie left and right: their arrows point sideways
    int toward_first = vertical ? 0 : 2, toward_second = vertical ? 1 : 3;
    if (button == 3) {
        // With cx at 6 the tips stand at columns 5 and 7, one clear column between them.
        if (vertical) arrow(1, cx - 1, cy), arrow(0, cx + 1, cy);
        else arrow(3, cx, cy - 1), arrow(2, cx, cy + 1);
        return;
    }
    // minimising the first pane moves the bar towards it, maximising away
    bool to_first = (button == 0) == bool(first);
    // Minimise of the first pane and maximise of the second point to the first side, the other two
    // to the second. Index 4 (minimise, first pane, horizontal) points up; index 0, the same
    // button of the second pane, points down.
    int dir = to_first ? toward_first : toward_second;
    if (dir == 0) arrow(0, cx - 2, cy);
    else if (dir == 1) arrow(1, cx + 2, cy);
    else if (dir == 2) arrow(2, cx, cy - 2);
    else arrow(3, cx, cy + 2);
}

// The two rows of cells: row 0 pressed (sunken, the glyph a pixel down and
// right), row 1 normal.
HBITMAP make_buttons() {
    int width = CELL_W * CELLS, height = CELL_H * 2;
    uint32_t face = pixel(GetSysColor(COLOR_BTNFACE)), ink = pixel(GetSysColor(COLOR_BTNTEXT)),
             dark = pixel(GetSysColor(COLOR_BTNSHADOW)), light = pixel(GetSysColor(COLOR_BTNHIGHLIGHT));
    std::vector<uint32_t> px(size_t(width * height), face);
    for (int i = 0; i < CELLS; i++) {
        int x0 = i * CELL_W;
        // Dark above and left with light below and right makes the cell look sunken. Only the
        // pressed row gets this frame; the normal row stays flat.
        for (int x = 0; x < CELL_W; x++) px[size_t(x0 + x)] = dark, px[size_t((CELL_H - 1) * width + x0 + x)] = light;
        for (int y = 0; y < CELL_H; y++) px[size_t(y * width + x0)] = dark, px[size_t(y * width + x0 + CELL_W - 1)] = light;
        // One pixel right and down of the normal position, so the glyph seems to move with the
        // press.
        draw_glyph(px, width, x0 + 1, 1, i, ink);
        draw_glyph(px, width, x0, CELL_H, i, ink);
    }
    return CreateBitmap(width, height, 1, 32, px.data());
}

// The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted. The
// handles are zeroed, so a second call does nothing and ensure_resources knows to build again.
void free_buttons() {
    if (buttons_dc) {
        SelectObject(buttons_dc, buttons_dc_old);
        DeleteDC(buttons_dc);
    }
    if (buttons) DeleteObject(buttons);
    buttons = 0, buttons_dc = 0, buttons_dc_old = 0;
}

// Makes things on first use and again after dock_caption_resources_free. fonts[0] stands for all
// four fonts and the pattern brush, which are made together.
void ensure_resources() {
    if (!buttons) dock_caption_bitmap_load();
    if (!fonts[0]) dock_caption_fonts();
}

uint32_t split_state_of(HWND w) {
    int32_t s = 0;
    if (is_child_window(w)) SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&s));
    return uint32_t(s);
}

// The glyph a button shows: maximise shows restore while maximised, minimise while minimised.
int shown_glyph(int button, uint32_t s) {
    // Button 4 selects the restore glyph. A minimised first pane in a horizontal split (state
    // 0x80) shows cell 3 + 4 = 7 on its minimise button.
    bool min = s & ((s & 0x20000) ? 0x100u : 0x80u), max = s & ((s & 0x20000) ? 0x80u : 0x100u);
    if ((button == 1 && min) || (button == 2 && max)) button = 4;
    return dock_caption_glyph(button, s);
}

struct button_paint {
    HDC dc;
    HWND w;
    uint32_t state;
    POINT cursor;   // window coordinates
};

// Draws a button sunken only while it is held and the cursor is over it, so a repaint with the
// cursor moved off shows it raised. It returns 0 for every button, since any other answer would
// stop the layout and leave the title's room unshrunk.
int paint_button(int button, const RECT* cell, void* data) {
    auto* p = static_cast<button_paint*>(data);
    bool over = p->cursor.x >= cell->left && p->cursor.x < cell->right && p->cursor.y >= cell->top &&
                p->cursor.y < cell->bottom;
    bool pressed = over && dock_caption_pressed(p->w) == button;
    if (buttons_dc)
        BitBlt(p->dc, cell->left, cell->top, CELL_W, CELL_H, buttons_dc, shown_glyph(button, p->state) * CELL_W,
               pressed ? 0 : CELL_H, SRCCOPY);
    return 0;
}

// LineTo leaves out its end point, so callers can pass a rectangle's right or bottom as the end.
// The old pen is put back, as the DC must not keep a shared one.
void line(HDC dc, HGDIOBJ pen, int x0, int y0, int x1, int y1) {
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

// Two etched double lines 5 pixels apart along the grip, centred across the caption.
void paint_grip(HDC dc, RECT g, bool vertical) {
    HGDIOBJ light = gdi_cached_object(GC_PEN_HIGHLIGHT), dark = gdi_cached_object(GC_PEN_SHADOW);
    if (vertical) {
        // For a strip from 0 to 20 across, c is 10: light lines at 7 and 12, each with its dark
        // line just after, at 8 and 13. With 20 pixels or less along the strip nothing is drawn.
        int from = g.top + TEXT_INSET, to = g.bottom - TEXT_INSET, c = (g.left + g.right) / 2;
        if (to <= from) return;
        for (int x : {c - 3, c + 2}) line(dc, light, x, from, x, to), line(dc, dark, x + 1, from, x + 1, to);
    } else {
        int from = g.left + TEXT_INSET, to = g.right - TEXT_INSET, c = (g.top + g.bottom) / 2;
        if (to <= from) return;
        for (int y : {c - 3, c + 2}) line(dc, light, from, y, to, y), line(dc, dark, from, y + 1, to, y + 1);
    }
}

}  // namespace

void dock_caption_bitmap_load() {
    // Frees the former set first, so calling this again after a colour change leaks nothing. If
    // the bitmap cannot be made the handles stay 0, paint_button draws nothing and the next paint
    // tries again.
    free_buttons();
    buttons = make_buttons();
    if (!buttons) return;
    buttons_dc = CreateCompatibleDC(0);
    buttons_dc_old = SelectObject(buttons_dc, buttons);
}

namespace {
// The captions' Arial, scaled by the DPI percentage while the session object measures in scaled pixels.
int caption_font_height() {
    constexpr int HEIGHT = 16;
    // At 150 per cent this gives 16 * 150 / 100 = 24.
    return gui_current_is_scaled_pixel() ? mul_div(HEIGHT, dpi_percent(), 100) : HEIGHT;
}
}  // namespace

// Makes all four fonts anew on each call, so a handle obtained earlier from dock_caption_font must
// not be used afterwards.
void dock_caption_fonts() {
    for (int i = 0; i < 4; i++) {
        if (fonts[i]) DeleteObject(fonts[i]);
        // In tenths of a degree: 900 is a quarter turn anticlockwise, text that reads upwards.
        // Escapement and orientation get the same value, as GDI's default graphics mode expects.
        int turn = i >= 2 ? 900 : 0;
        fonts[i] = CreateFontW(caption_font_height(), 0, turn, turn, (i & 1) ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                               DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
    }
    // Unlike the fonts, the brush does not depend on the scale and is made only once.
    if (!pattern) {
        static const uint8_t rows[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
        std::vector<uint32_t> px(64);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) px[size_t(y * 8 + x)] = (rows[y] >> (7 - x)) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
        HBITMAP b = CreateBitmap(8, 8, 1, 32, px.data());
        pattern = CreatePatternBrush(b);
        DeleteObject(b);
    }
}

void dock_caption_resources_free() {
    free_buttons();
    for (HFONT& f : fonts) {
        if (f) DeleteObject(f);
        f = 0;
    }
    if (pattern) DeleteObject(pattern);
    pattern = 0;
}

// The font is shared by all captions and belongs to this code; callers select it but must not
// delete it.
HFONT dock_caption_font(bool bold, bool rotated) {
    ensure_resources();
    return fonts[(rotated ? 2 : 0) + (bold ? 1 : 0)];
}

// The font must already be selected into dc, since the text is measured with it. The extent is
// taken along the text even with a rotated font, so for a vertical caption sz.cx is compared with
// the room's height. Text beyond 254 units is dropped first.
int dock_caption_fit_text(HDC dc, const char16_t* text, bool vertical, const RECT* room, char16_t* out) {
    out[0] = 0;
    size_t n = 0;
    while (text[n] && n < 254) n++;
    int space = vertical ? room->bottom - room->top : room->right - room->left;
    if (space <= 0 || n == 0) return 0;
    char16_t buf[258];
    memcpy(buf, text, n * sizeof(char16_t));
    size_t len = n;
    SIZE sz{};
    GetTextExtentPoint32W(dc, buf, int(len), &sz);
    if (sz.cx <= space) {
        memcpy(out, buf, len * sizeof(char16_t));
        out[len] = 0;
        return sz.cx;
    }
    // A single character that does not fit has no shorter form to try.
    if (n < 2) return 0;
    // Goes from the longest cut to the shortest, so the first that fits keeps the most text:
    // "Session" is tried as "Sessio...", then "Sessi...", down to "S...". At most 253 + 3 units
    // and a terminator are used, within the 258 of both buffers.
    for (size_t keep = n - 1; keep > 0; keep--) {
        memcpy(buf, text, keep * sizeof(char16_t));
        memcpy(buf + keep, u"...", 3 * sizeof(char16_t));
        len = keep + 3;
        GetTextExtentPoint32W(dc, buf, int(len), &sz);
        if (sz.cx <= space) {
            memcpy(out, buf, len * sizeof(char16_t));
            out[len] = 0;
            return sz.cx;
        }
    }
    return 0;
}

void dock_caption_paint(HWND w) {
    docker* d = docker_of_window(w);
    RECT cap;
    if (!d || !dock_caption_rect(d, w, &cap)) return;
    ensure_resources();
    // The window DC has its origin at the window's top left corner, which is what
    // dock_caption_rect measures from.
    HDC dc = GetWindowDC(w);
    if (!dc) return;
    bool vertical = d->flags & DKF_VERTICAL, own_edge = d->flags & DKF_OWN_EDGE;
    bool coloured = d->flags & DKF_SYSTEM_COLOURS, hidden = d->flags & DKF_CAPTION_HIDDEN;
    bool active = dock_window_active(w, GetFocus());
    // 1. the fill, and with caption colours a face line inside the far side
    if (coloured) {
        HBRUSH b = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FillRect(dc, &cap, b);
        // This brush was made here and is deleted here; objects from gdi_cached_object are shared
        // and are not.
        DeleteObject(b);
        int in = own_edge ? 3 : 1;
        HGDIOBJ face = gdi_cached_object(GC_PEN_FACE);
        if (vertical) line(dc, face, cap.right - in, cap.top, cap.right - in, cap.bottom);
        else line(dc, face, cap.left, cap.bottom - in, cap.right, cap.bottom - in);
    } else {
        FillRect(dc, &cap, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    }
    // 2. the etched separator along the near edge
    if (!coloured && !hidden && !(d->flags & DKF_NO_SEPARATORS)) {
        HGDIOBJ light = gdi_cached_object(GC_PEN_HIGHLIGHT), dark = gdi_cached_object(GC_PEN_SHADOW);
        if (vertical) line(dc, dark, cap.left, cap.top, cap.left, cap.bottom), line(dc, light, cap.left + 1, cap.top, cap.left + 1, cap.bottom);
        else line(dc, dark, cap.left, cap.top, cap.right, cap.top), line(dc, light, cap.left, cap.top + 1, cap.right, cap.top + 1);
    }
    // 3. buttons, title and grip
    if (!hidden) {
        // Refreshes the docker's own copy at every paint, so the glyphs follow the pane's present
        // state.
        d->split_state = split_state_of(w);
        // Room for 254 units and the terminator, the same limit dock_caption_fit_text has.
        char16_t title[255] = {};
        GetWindowTextW(w, title, 255);
        RECT rest = cap;
        dock_caption_button_area(d, &rest);
        button_paint bp{dc, w, d->split_state, {}};
        GetCursorPos(&bp.cursor);
        RECT wr;
        GetWindowRect(w, &wr);
        // From screen to window coordinates, to match the button cells.
        bp.cursor.x -= wr.left, bp.cursor.y -= wr.top;
        // Must come before the title: it draws the buttons and shrinks rest to the part they leave
        // free.
        dock_caption_buttons(paint_button, &bp, &rest, d);
        RECT grip = rest;
        if (title[0]) {
            // The window may supply its own font for the caption; on 0 the shared one is used,
            // bold while active.
            HFONT f = HFONT(SendMessageW(w, MSG_CAPTION_FONT, WPARAM(d->flags), active ? 1 : 0));
            if (!f) f = dock_caption_font(active, vertical);
            // Selected before fitting, which measures with the DC's current font.
            HGDIOBJ old = SelectObject(dc, f);
            RECT room = rest;
            if (vertical) room.top += TEXT_INSET, room.bottom -= TEXT_INSET;
            else room.left += TEXT_INSET, room.right -= TEXT_INSET;
            char16_t fitted[258];
            int drawn = dock_caption_fit_text(dc, title, vertical, &room, fitted);
            // When not even one character and the dots fit, no title is drawn and the grip keeps
            // the whole of rest.
            if (drawn > 0) {
                COLORREF ink = coloured ? GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)
                                        : GetSysColor(COLOR_BTNTEXT);
                SetTextColor(dc, ink);
                SetBkMode(dc, TRANSPARENT);
                TEXTMETRICW tm{};
                GetTextMetricsW(dc, &tm);
                int n = int(std::char_traits<char16_t>::length(fitted));
                if (vertical) {
                    // bottom-up, its top towards the caption's left
                    int x = cap.left + (cap.right - cap.left - tm.tmHeight) / 2;
                    // The rotated text starts at the bottom end and runs upwards.
                    TextOutW(dc, x, rest.bottom - TEXT_INSET, fitted, n);
                    // With rest.bottom at 200 and 60 drawn, the text covers 190 up to 130 and the
                    // grip ends at 126; paint_grip then stays another 10 away, at 116.
                    grip.bottom = rest.bottom - 14 - drawn;
                } else {
                    int y = cap.top + (cap.bottom - cap.top - tm.tmHeight) / 2;
                    TextOutW(dc, rest.left + TEXT_INSET, y, fitted, n);
                    // With rest.left at 0 and 60 drawn, the text covers 10 to 70 and the grip's
                    // lines start at 80, after paint_grip's inset.
                    grip.left = rest.left + TEXT_INSET + drawn;
                }
            }
            // Takes the font out of the DC again before the DC is released.
            SelectObject(dc, old);
        }
        // 4. the grip
        if (!coloured) paint_grip(dc, grip, vertical);
    }
    // 5. an own client edge: a sunken border around the client area and its scroll bars
    if (own_edge) {
        RECT wr2;
        GetWindowRect(w, &wr2);
        RECT inner{0, 0, wr2.right - wr2.left, wr2.bottom - wr2.top};
        // Measured with the caption in place, so inner is the client area as laid out, in window
        // coordinates.
        SendMessageW(w, WM_NCCALCSIZE, 0, LPARAM(&inner));
        uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
        // Scroll bars lie outside the client area; adding them back puts the border around them
        // too, not between them and the client.
        if (style & WS_VSCROLL) inner.right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) inner.bottom += GetSystemMetrics(SM_CYHSCROLL);
        // Grows by the 2 pixels on each side that dock_caption_nccalc reserved for the edge.
        RECT edge{inner.left - 2, inner.top - 2, inner.right + 2, inner.bottom + 2};
        draw_border(dc, edge, EDGE_RECESS, 2, 1);
    }
    ReleaseDC(w, dc);
}
