// The TipField's "TavrelTip" window: placing it under the mouse inside the
// screen, painting its text, and hiding it at any key or click (a click goes
// on to the window under it).
#include "tip_window.h"
#include <string>
#include "gui_class_hooks.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "hover.h"
#include "hwnd_data.h"
#include "window_classes.h"

namespace {

constexpr int GC_TIPFIELD = 39, ID_TIPOBJ = 215, ID_FONTOBJ = 152;
constexpr int TIP_FONT_HEIGHT = 14;   // pixels of the default tip font
constexpr uint32_t WS_EX_TOOLWINDOW_ = 0x80;
constexpr int COLOR_INFOTEXT = 23, COLOR_INFOBK = 24;
constexpr int TIP_FIELDS = 32;   // tuned: TipFields alive at once

// the class's name in a buffer of its own: the shared names' buffer is
// overwritten by the next name asked for
char16_t class_name_buffer[128];
const char16_t* class_name = nullptr;
HWND current = 0;     // the tip showing
HWND owner_of_tip = 0;
HFONT default_font = 0;

struct tip_field {
    int n = 0;
    int32_t serial = 0;
    HWND w = 0;
    std::u16string text;
};
tip_field fields[TIP_FIELDS];

tip_field* field_of(int n, bool make) {
    int32_t* h = gui_head(n);
    for (tip_field& f : fields)
        if (f.w && f.n == n && h && f.serial == h[H_SERIAL]) return &f;
    if (!make) return nullptr;
    for (tip_field& f : fields)
        if (!f.w || !IsWindow(f.w)) return &f;
    return nullptr;
}

tip_field* field_of_window(HWND w) {
    for (tip_field& f : fields)
        if (f.w == w) return &f;
    return nullptr;
}

HFONT tip_font(int tipfield) {
    if (gui_other_value(tipfield, ID_FONTOBJ)) return object_font(tipfield);
    if (!default_font)
        default_font = CreateFontW(TIP_FONT_HEIGHT, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
    return default_font;
}

COLORREF colour_of(int n, int prop, int system) {
    word v = gui_given(n, prop) ? gui_value(n, REC_PROPS + prop) : 0;
    if (v && !gui_is_text(v) && gui_count(v) == 3)
        return RGB(int(gui_num_at(v, 0)), int(gui_num_at(v, 1)), int(gui_num_at(v, 2)));
    return GetSysColor(system);
}

void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    tip_field* f = field_of_window(w);
    int n = f ? f->n : 0;
    RECT r;
    GetClientRect(w, &r);
    HBRUSH b = CreateSolidBrush(colour_of(n, PX_BCOL, COLOR_INFOBK));
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (f && !f->text.empty()) {
        HGDIOBJ old = SelectObject(dc, tip_font(n));
        SIZE space{0, 0};
        GetTextExtentPoint32W(dc, u" ", 1, &space);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour_of(n, PX_FCOL, COLOR_INFOTEXT));
        r.left += space.cx;
        DrawTextW(dc, f->text.c_str(), -1, &r, DT_NOCLIP);
        SelectObject(dc, old);
    }
    EndPaint(w, &ps);
}

// A click hides the tip and goes on to the window under it.
void pass_click(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    ShowWindow(w, SW_HIDE);
    POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    ClientToScreen(w, &p);
    HWND to = GetCapture();
    if (!to || to == w) to = WindowFromPoint(p);
    if (!to || to == w) return;
    ScreenToClient(to, &p);
    SendMessageW(to, msg, wp, LPARAM(uint16_t(p.x)) | LPARAM(uint16_t(p.y)) << 16);
}

LRESULT tip_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_DESTROY:
            hwnd_slot_remove(w, HWD_OBJECT);
            if (current == w) current = 0;
            return DefWindowProcW(w, msg, wp, lp);
        case WM_PAINT: paint(w); return 1;
        case WM_ERASEBKGND: return 1;
        case WM_SHOWWINDOW:
            if (wp) current = w;
            else if (current == w) current = 0;
            return 0;
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: ShowWindow(w, SW_HIDE); return 0;
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
            pass_click(w, msg, wp, lp);
            return 0;
        case TIP_SET_OWNER: owner_of_tip = HWND(wp); return 0;
        case TIP_GET_OWNER: return LRESULT(owner_of_tip);
        case GM_MOUSE_LEFT: {
            // leaving the tip for anything but its owner is leaving the owner
            const hover_change* c = reinterpret_cast<const hover_change*>(lp);
            if (c && c->other != w && c->other != owner_of_tip && owner_of_tip) return SendMessageW(owner_of_tip, msg, wp, lp);
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

void tipfield_created(int n) {
    tip_field* f = field_of(n, true);
    if (!f) return;
    // the class is registered again when the layer let it go meanwhile
    WNDCLASSW known{};
    if (class_name && !GetClassInfoW(0, class_name, &known)) class_name = nullptr;
    if (!class_name) {
        WNDCLASSW wc{};
        wc.style = 0x800;   // CS_SAVEBITS
        wc.lpfnWndProc = tip_wndproc;
        wc.lpszClassName = u"TavrelTip";
        if (register_class_from_record(&wc)) {
            instance_class_name_into(u"TavrelTip", class_name_buffer, 128);
            class_name = class_name_buffer;
        }
    }
    HWND w = class_name ? CreateWindowExW(WS_EX_TOOLWINDOW_, class_name, u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, 0,
                                          0, 0, nullptr)
                        : 0;
    if (!w) return;
    hwnd_slot_set_value(w, n);
    f->n = n;
    f->serial = gui_head(n)[H_SERIAL];
    f->w = w;
    f->text.clear();
}

void tipfield_destroyed(int n) {
    tip_field* f = field_of(n, false);
    if (!f) return;
    DestroyWindow(f->w);
    *f = tip_field{};
}

const gui_class_hook tipfield_row = {nullptr, nullptr, tipfield_created, nullptr, nullptr,
                                     tipfield_destroyed, nullptr, nullptr, nullptr};

}  // namespace

void tip_install() { gui_class_hook_set(GC_TIPFIELD, &tipfield_row); }

HWND tip_window_of(int tipfield) {
    tip_field* f = field_of(tipfield, false);
    return f ? f->w : 0;
}

HWND tip_current() { return current && IsWindow(current) ? current : 0; }

bool is_tip_window(HWND w) {
    char16_t name[64] = {};
    GetClassNameW(w, name, 64);
    return class_name && std::u16string(name) == class_name;
}

int tip_find_tipfield(int n) {
    for (int guard = 0; n > 0 && guard < 1 << 16; guard++) {
        int32_t* h = gui_head(n);
        if (!h) return 0;
        if (word v = gui_other_value(n, ID_TIPOBJ)) {
            int k = gui_object_of_value(v);
            int32_t* kh = k ? gui_head(k) : nullptr;
            return kh && kh[H_CLASS] == GC_TIPFIELD ? k : 0;
        }
        if (h[H_CLASS] == GC_ROOT || h[H_PARENT] == n) return 0;
        n = h[H_PARENT];
    }
    return 0;
}

void tip_set_text(int tipfield, const char16_t* text) {
    if (tip_field* f = field_of(tipfield, false)) f->text = text ? text : u"";
}

void tip_show(int tipfield, bool show, HWND owner, POINT mouse) {
    tip_field* f = field_of(tipfield, false);
    if (!f) return;
    if (!show) {
        if (IsWindowVisible(f->w)) ShowWindow(f->w, SW_HIDE);
        return;
    }
    if (f->text.empty()) return;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, tip_font(tipfield));
    RECT t{0, 0, 32767, 32767};
    DrawTextW(dc, f->text.c_str(), -1, &t, DT_CALCRECT);
    SIZE space{0, 0};
    GetTextExtentPoint32W(dc, u" ", 1, &space);
    SelectObject(dc, old);
    DeleteDC(dc);
    int width = t.right - t.left + 2 * space.cx, height = t.bottom - t.top + space.cy / 4;
    int x = mouse.x - space.cx, y = mouse.y + TIP_BELOW_MOUSE;
    // kept on the screen, whose whole area is the work area here
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x + width > sw) x = sw - width;
    if (y + height > sh) y = sh - height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    SendMessageW(f->w, TIP_SET_OWNER, WPARAM(owner), 0);
    SetWindowPos(f->w, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
    ShowWindow(f->w, SW_SHOWNOACTIVATE);
    UpdateWindow(f->w);
}

void tip_hide_for(int n) {
    HWND tip = tip_current();
    HWND w = HWND(gui_window_handle(n));
    if (tip && w && owner_of_tip == w) ShowWindow(tip, SW_HIDE);
}
