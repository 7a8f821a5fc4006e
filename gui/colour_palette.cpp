// The colour palette: a pop-up grid of colour cells chosen with the mouse or
// the keys, with an "&Other..." button that opens the system colour dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour_button.h"
#include "coords.h"
#include "dialog_subclass.h"
#include "hwnd_data.h"
#include "window_classes.h"
#include "../platform/dialogs/colour_dialog.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"

void (*palette_shown_hook)(HWND palette) = nullptr;

namespace {

// Per-window data keys of the palette.
constexpr int32_t K_COLOURS = 22, K_CUSTOM = 23, K_CELL_W = 74, K_CELL_H = 75, K_COLUMNS = 76, K_ROWS = 77,
                  K_GAP = 78, K_CURRENT = 79, K_COUNT = 80;
constexpr int OTHER_ID = 1;

struct {
    uint32_t colour;
    bool chosen;
} result;

int get(HWND w, int32_t k) { return int(intptr_t(hwnd_data_find(w, k))); }
void put(HWND w, int32_t k, int v) { hwnd_slot_set(w, k, uintptr_t(intptr_t(v)), nullptr); }
const uint32_t* colours(HWND w) { return reinterpret_cast<const uint32_t*>(hwnd_data_find(w, K_COLOURS)); }

int grid_rows(HWND w) {
    int columns = get(w, K_COLUMNS), count = get(w, K_COUNT);
    int used = columns > 0 ? (count + columns - 1) / columns : 0;
    // a longer list than the grid gives shows (and hits) its extra rows
    return used > get(w, K_ROWS) ? used : get(w, K_ROWS);
}

RECT cell_rect(HWND w, int i) {
    int columns = get(w, K_COLUMNS), gap = get(w, K_GAP), cw = get(w, K_CELL_W), ch = get(w, K_CELL_H);
    int c = columns > 0 ? i % columns : 0, r = columns > 0 ? i / columns : 0;
    int left = gap + c * (cw + gap), top = gap + r * (ch + gap);
    return RECT{left, top, left + cw, top + ch};
}

void invalidate_cell(HWND w, int i) {
    RECT r = cell_rect(w, i);
    r.left--, r.top--, r.right++, r.bottom++;
    InvalidateRect(w, &r, 0);
}

// The caption a form view shows: the current cell, its place and colour.
void describe_current(HWND w) {
    int i = get(w, K_CURRENT), n = get(w, K_COUNT), columns = get(w, K_COLUMNS);
    const uint32_t* c = colours(w);
    char b[96] = "Colour";
    if (c && i >= 0 && i < n && columns > 0) {
        uint32_t v = c[i];
        snprintf(b, sizeof b, "Colour %d of %d (row %d, column %d): %d:%d:%d", i + 1, n, i / columns + 1,
                 i % columns + 1, int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    char16_t t[96];
    size_t k = 0;
    for (; b[k]; k++) t[k] = char16_t(b[k]);
    t[k] = 0;
    SetWindowTextW(w, t);
}

void set_current(HWND w, int i) {
    if (i < 0 || i >= get(w, K_COUNT)) return;
    int old = get(w, K_CURRENT);
    put(w, K_CURRENT, i);
    if (old >= 0) invalidate_cell(w, old);
    invalidate_cell(w, i);
    describe_current(w);
}

// A key of a form view's reader as the palette's own key: Shift held
// around it when the reader gives it, "o" the Other command, and keys it
// does not know close it as Escape.
void form_key_to_palette(HWND w, const form_key& k) {
    int vk = k.vk;
    if (!vk && (k.ch == u'o' || k.ch == u'O')) {
        PostMessageW(w, WM_SYSKEYDOWN, 'O', 0);
        return;
    }
    if (vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN)
        vk = k.ch ? 0 : VK_ESCAPE;
    if (!vk) return;
    if (k.shift) platform_inject_key(VK_SHIFT, true, 0);
    platform_inject_key(vk, true, 0);
    platform_inject_key(vk, false, 0);
    if (k.shift) platform_inject_key(VK_SHIFT, false, 0);
}

bool same_name(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// A form view shows a palette's cells in their colours.
bool swatches_of(HWND w, form_swatches* out) {
    char16_t cls[128] = {};
    if (!GetClassNameW(w, cls, 128) || !same_name(cls, instance_class_name(u"TavrelPalette"))) return false;
    const uint32_t* c = colours(w);
    int n = get(w, K_COUNT);
    out->columns = get(w, K_COLUMNS) > 0 ? get(w, K_COLUMNS) : 4;
    out->colours.assign(c, c + (c && n > 0 ? n : 0));
    out->current = get(w, K_CURRENT);
    return true;
}

void choose(HWND w, uint32_t colour) {
    result.colour = colour;
    result.chosen = true;
    DestroyWindow(w);
}

// A palette with no cell to take a colour from closes without a choice.
void choose_current(HWND w) {
    int i = get(w, K_CURRENT);
    const uint32_t* c = colours(w);
    if (c && i >= 0 && i < get(w, K_COUNT)) choose(w, c[i]);
    else DestroyWindow(w);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void frame(HDC dc, RECT r, COLORREF tl, COLORREF br) {
    line(dc, r.left, r.bottom - 1, r.left, r.top, tl);
    line(dc, r.left, r.top, r.right - 1, r.top, tl);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
    line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, br);
}

constexpr COLORREF FRAME = RGB(0, 0, 0), HIGHLIGHT = RGB(255, 255, 255), SHADOW = RGB(128, 128, 128),
                   FACE = RGB(192, 192, 192);

void paint(HWND w, HDC dc) {
    RECT c;
    GetClientRect(w, &c);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &c, face);
    DeleteObject(face);
    frame(dc, c, HIGHLIGHT, FRAME);
    frame(dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, HIGHLIGHT, SHADOW);
    const uint32_t* cs = colours(w);
    int count = get(w, K_COUNT), current = get(w, K_CURRENT);
    for (int i = 0; cs && i < count; i++) {
        RECT r = cell_rect(w, i);
        frame(dc, RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, i == current ? FRAME : FACE,
              i == current ? FRAME : FACE);
        if (i == current) {
            frame(dc, r, HIGHLIGHT, HIGHLIGHT);
            frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, FRAME, FRAME);
        } else {
            frame(dc, r, SHADOW, HIGHLIGHT);
            frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, FRAME, FACE);
        }
        RECT in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        HBRUSH b = CreateSolidBrush(cs[i]);
        FillRect(dc, &in, b);
        DeleteObject(b);
    }
    if (GetDlgItem(w, OTHER_ID)) {
        int gap = get(w, K_GAP);
        line(dc, gap, c.bottom - dpi_scale_int(32), c.right - gap, c.bottom - dpi_scale_int(32), SHADOW);
        line(dc, gap, c.bottom - dpi_scale_int(31), c.right - gap, c.bottom - dpi_scale_int(31), HIGHLIGHT);
    }
}

void other_colour(HWND w) {
    ReleaseCapture();
    HWND owner = GetParent(w);
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : 0;
    if (top) EnableWindow(top, 0);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = w;
    cc.Flags = CC_SOLIDCOLOR | CC_RGBINIT;
    int i = get(w, K_CURRENT);
    const uint32_t* cs = colours(w);
    cc.rgbResult = cs && i >= 0 && i < get(w, K_COUNT) ? cs[i] : 0;
    cc.lpCustColors = reinterpret_cast<uint32_t*>(hwnd_data_find(w, K_CUSTOM));
    bool ok = ChooseColorW(&cc) != 0;
    if (top) EnableWindow(top, 1);
    if (ok) SendMessageW(w, PM_CHOOSE, 0, LPARAM(cc.rgbResult));
    else if (IsWindow(w)) SetCapture(w);
}

LRESULT palette_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            put(w, K_CELL_W, 16), put(w, K_CELL_H, 16), put(w, K_GAP, 2), put(w, K_CURRENT, -1);
            result.chosen = false;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint(w, dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_KEYDOWN: {
            int columns = get(w, K_COLUMNS), step = 0;
            bool back = GetKeyState(VK_SHIFT) < 0;
            switch (int(wp)) {
                case VK_RETURN: choose_current(w); return 0;
                case VK_ESCAPE: DestroyWindow(w); return 0;
                case VK_LEFT: step = -1; break;
                case VK_RIGHT: step = 1; break;
                case VK_UP: step = -columns; break;
                case VK_DOWN: step = columns; break;
                default: return 0;
            }
            set_current(w, get(w, K_CURRENT) + (back ? -step : step));
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wp == VK_UP) choose_current(w);
            else if (wp == 'O') PostMessageW(w, WM_COMMAND, OTHER_ID, LPARAM(GetDlgItem(w, OTHER_ID)));
            return 0;
        case WM_MOUSEMOVE: {
            int i = palette_hit(w, int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF));
            if (i >= 0 && i != get(w, K_CURRENT)) set_current(w, i);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            RECT c;
            GetClientRect(w, &c);
            if (p.x < c.left || p.y < c.top || p.x >= c.right || p.y >= c.bottom) {
                DestroyWindow(w);  // outside: no choice
                return 0;
            }
            HWND child = ChildWindowFromPoint(w, p);
            if (child && child != w) {
                SendMessageW(w, WM_COMMAND, WPARAM(GetWindowLongPtrW(child, GWLP_ID)), LPARAM(child));
                return 0;
            }
            int i = palette_hit(w, p.x, p.y);
            if (i >= 0) set_current(w, i);
            choose_current(w);
            return 0;
        }
        case WM_COMMAND:
            if ((wp & 0xFFFF) == OTHER_ID) other_colour(w);
            return 0;
        case PM_COLOURS: {
            uint32_t n = uint32_t(wp);
            auto* c = static_cast<uint32_t*>(malloc(n ? n * sizeof(uint32_t) : 1));
            if (!c) n = 0;
            else if (n) memcpy(c, reinterpret_cast<const uint32_t*>(lp), n * sizeof(uint32_t));
            free(reinterpret_cast<void*>(hwnd_slot_remove(w, K_COLOURS)));
            hwnd_slot_set(w, K_COLOURS, uintptr_t(c), nullptr);
            put(w, K_COUNT, int(n));
            return 0;
        }
        case PM_GAP: put(w, K_GAP, int(lp)); return 0;
        case PM_CELL: put(w, K_CELL_W, int(wp)), put(w, K_CELL_H, int(lp)); return 0;
        case PM_GRID: put(w, K_COLUMNS, int(wp)), put(w, K_ROWS, int(lp)); return 0;
        case PM_PRESELECT: {
            const uint32_t* cs = colours(w);
            for (int i = 0; cs && i < get(w, K_COUNT); i++)
                if ((cs[i] & 0xFFFFFF) == (uint32_t(lp) & 0xFFFFFF)) {
                    put(w, K_CURRENT, i);
                    break;
                }
            describe_current(w);
            return 0;
        }
        case PM_CUSTOM: hwnd_slot_set(w, K_CUSTOM, uintptr_t(lp), nullptr); return 0;
        case PM_CHOOSE: choose(w, uint32_t(lp)); return 0;
        case WM_DESTROY:
            free(reinterpret_cast<void*>(hwnd_slot_remove(w, K_COLOURS)));
            hwnd_record_remove(w);
            if (GetCapture() == w) ReleaseCapture();
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

}  // namespace

const char16_t* palette_class_name() {
    WNDCLASSW wc{};
    if (GetClassInfoW(program_instance(), instance_class_name(u"TavrelPalette"), &wc)) {
        if (wc.lpfnWndProc == palette_proc) return instance_class_name(u"TavrelPalette");
        // registered at start-up with the default procedure: registered
        // again with the palette's, keeping its style and room
        if (!UnregisterClassW(instance_class_name(u"TavrelPalette"), program_instance()))
            return instance_class_name(u"TavrelPalette");
    }
    wc.lpfnWndProc = palette_proc;
    wc.lpszClassName = u"TavrelPalette";
    register_class_from_record(&wc);
    return instance_class_name(u"TavrelPalette");
}

int palette_hit(HWND w, int x, int y) {
    int columns = get(w, K_COLUMNS), rows = grid_rows(w);
    int gw = (get(w, K_CELL_W) + get(w, K_GAP)) * columns, gh = (get(w, K_CELL_H) + get(w, K_GAP)) * rows;
    if (x < 0 || y < 0 || x >= gw || y >= gh || gw <= 0 || gh <= 0) return -1;
    int i = columns * x / gw + columns * (rows * y / gh);
    return i < get(w, K_COUNT) ? i : -1;
}

RECT palette_rect(const palette_request* q) {
    int columns = q->columns > 0 ? q->columns : 4;
    int rows = int((q->count + uint32_t(columns) - 1) / uint32_t(columns));
    RECT r{q->x, q->y, q->x + (q->cell_width + q->gap) * columns, q->y + (q->cell_height + q->gap) * rows};
    if (q->style & PALETTE_OTHER) r.bottom += dpi_scale_int(32);
    AdjustWindowRectEx(&r, q->style & ~PALETTE_OTHER, 0, 0);
    r.right += 3;
    r.bottom += 3;
    clamp_rect_to_monitor(POINT{q->x, q->y}, &r, 0);
    return r;
}

int palette_run(palette_request* q) {
    RECT r = palette_rect(q);
    HWND w = CreateWindowExW(0, palette_class_name(), u"", (q->style & ~PALETTE_OTHER) | WS_CLIPCHILDREN, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, q->owner, 0, program_instance(), nullptr);
    if (!w) return 0;
    LRESULT font = q->owner ? SendMessageW(q->owner, WM_GETFONT, 0, 0) : 0;
    SendMessageW(w, WM_SETFONT, WPARAM(font), 0);
    if (q->style & PALETTE_OTHER) {
        RECT c;
        GetClientRect(w, &c);
        HWND b = CreateWindowExW(0, u"Button", u"&Other...", WS_CHILD | WS_VISIBLE, q->gap,
                                 c.bottom - dpi_scale_int(25), dpi_scale_int(50), dpi_scale_int(20), w,
                                 uintptr_t(OTHER_ID), 0, nullptr);
        if (b) SendMessageW(b, WM_SETFONT, WPARAM(font), 0);
    }
    SendMessageW(w, PM_COLOURS, WPARAM(q->count), LPARAM(q->colours));
    SendMessageW(w, PM_GAP, 0, LPARAM(q->gap));
    SendMessageW(w, PM_CELL, WPARAM(q->cell_width), LPARAM(q->cell_height));
    SendMessageW(w, PM_GRID, WPARAM(q->columns), LPARAM(q->rows));
    SendMessageW(w, PM_PRESELECT, 0, LPARAM(q->colour));
    SendMessageW(w, PM_CUSTOM, 0, LPARAM(q->custom));
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    SetCapture(w);
    form_view_set_swatch_source(swatches_of);
    if (palette_shown_hook) palette_shown_hook(w);
    // modal through its own loop; with no input to come the palette closes
    // without a choice
    while (IsWindow(w)) {
        MSG m;
        if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        } else {
            // with nothing queued a terminal answers it as a form view, one
            // key at a time (a test's keys come the same way)
            form_key k{0, 0, false};
            if (!form_view_read_key(w, &k)) DestroyWindow(w);
            else form_key_to_palette(w, k);
        }
    }
    if (result.chosen) q->colour = result.colour;
    return result.chosen ? 1 : 0;
}
