// The pointer's value tip on the session window: armed by every move, shown
// when the pointer has rested on a name for the delay, run modally with the
// host window's procedure replaced until a move, click or key closes it.
#include "value_tip.h"
#include "utf8form.h"
#include <algorithm>
#include <string>
#include <vector>
#include "editor.h"
#include "options.h"
#include "session_fonts.h"
#include "session_log.h"
#include "value_tip_text.h"
#include "../gui/dialog_subclass.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

void (*value_tip_shown_hook)(HWND tip) = nullptr;

namespace {

constexpr unsigned WM_HIDE_COMPLETION = 9219;   // the host's completion list goes
constexpr unsigned WM_SHORTCUT_COMMAND = 2250;
constexpr unsigned WM_XBUTTONDOWN = 0x020B;
constexpr int SESSION_SPACE_CLASS = 15;

HWND armed = 0;
POINT last_pointer{0, 0};
POINT tip_position{-1, -1};   // text column and line of the pointer when the tip opened
HWND tip = 0;
WNDPROC host_proc = nullptr;
HHOOK keyboard_hook = 0;
bool pointer_hidden = false;
std::u32string tip_name;   // kept here: nothing of it lives on a frame a jump could cross
std::vector<std::u32string> tip_lines;

HWND top_level(HWND w) { return w ? GetAncestor(w, GA_ROOT) : 0; }

void show_pointer() {
    if (!pointer_hidden) return;
    ShowCursor(1);
    pointer_hidden = false;
}

// The text column and session line under a client point of the pane.
POINT text_position(int x, int y) {
    int cw = session_cell_width > 0 ? session_cell_width : 1, ch = session_row_height > 0 ? session_row_height : 1;
    long row = y / ch, column = x / cw;
    return POINT{int(column + session.left_column), int(session.rows + session.bottom_line - row - 1)};
}

// The name at a text position, with its class; empty when none.
bool name_at(POINT at, std::u32string* name) {
    size_t count = 0;
    const char32_t* text = session_line_text(at.y, &count);
    name->clear();
    if (!text || at.x < 0 || size_t(at.x) >= count) return false;
    // the cell itself must hold a character of the name, not the one after it
    char32_t c = text[at.x];
    bool in_name = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
                   c == U'∆' || c == U'⍙' || c == U'⎕' || c == U'.' || (c >= 0xC0 && c <= 0x2FF);
    if (!in_name) return false;
    *name = edit_name_at(std::u32string(text, count), at.x);
    return !name->empty();
}

bool open_in_a_window(const std::u32string& name) {
    for (int i = 0; edit_window* w = editor_window_at(i); i++)
        if (!w->record_only && w->name == name) return true;
    return false;
}

void close_tip() {
    if (!tip) return;
    ReleaseCapture();
    HWND gone = tip;
    tip = 0;
    DestroyWindow(gone);
    show_pointer();
}

LRESULT keyboard(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) close_tip();
    return CallNextHookEx(keyboard_hook, code, wp, lp);
}

POINT pointer_client(HWND w) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    return p;
}

bool inside_tip(HWND w) {
    for (; w; w = GetParent(w))
        if (w == tip) return true;
    return false;
}

// Stands in for the host's own procedure while the tip is shown.
LRESULT tip_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            POINT c = pointer_client(w);
            POINT at = text_position(c.x, c.y);
            if (at.x == tip_position.x && at.y == tip_position.y) return 0;
            show_pointer();
            POINT s;
            GetCursorPos(&s);
            if (!inside_tip(WindowFromPoint(s))) close_tip();
            return 0;
        }
        case WM_LBUTTONDOWN: {
            POINT s;
            GetCursorPos(&s);
            HWND under = WindowFromPoint(s);
            LRESULT hit = under ? SendMessageW(under, WM_NCHITTEST, 0, LPARAM(uint16_t(s.x)) | LPARAM(uint16_t(s.y)) << 16)
                                : HTNOWHERE;
            if (inside_tip(under) && (hit == HTHSCROLL || hit == HTVSCROLL)) {
                // the tip's own scroll bar scrolls it and the tip stays
                ReleaseCapture();
                SendMessageW(under, WM_NCLBUTTONDOWN, WPARAM(hit), LPARAM(uint16_t(s.x)) | LPARAM(uint16_t(s.y)) << 16);
                SetCapture(w);
                return 0;
            }
            close_tip();
            return under == w ? CallWindowProcW(host_proc, w, msg, wp, lp) : 0;
        }
        case WM_MOUSEWHEEL: return tip ? SendMessageW(tip, msg, wp, lp) : 0;
        default: break;
    }
    bool closing = msg == WM_KILLFOCUS || msg == WM_SHORTCUT_COMMAND || (msg >= WM_LBUTTONUP && msg <= WM_MBUTTONDBLCLK) ||
                   (msg >= WM_XBUTTONDOWN && msg <= WM_MOUSEHWHEEL);
    if (closing) close_tip();
    return CallWindowProcW(host_proc, w, msg, wp, lp);
}

// The view: a pop-up beside the pointer holding the tip's lines.
HWND open_view(HWND w, POINT client) {
    std::u16string text;
    size_t widest = 0;
    for (size_t i = 0; i < tip_lines.size(); i++) {
        if (i) text += u"\r\n";
        for (char32_t c : tip_lines[i]) utf16_append(text, c);
        widest = std::max(widest, tip_lines[i].size());
    }
    int width = int(std::max<size_t>(widest, 1)) * session_cell_width + 4;
    int height = int(std::max<size_t>(tip_lines.size(), 1)) * session_row_height + 4;
    HWND view = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"STATIC", text.c_str(), WS_POPUP | WS_BORDER, 0, 0,
                                width, height, top_level(w), 0, 0, nullptr);
    if (!view) return 0;
    // at the pointer, kept inside the work area
    POINT p = client;
    ClientToScreen(w, &p);
    RECT r{p.x, p.y, p.x + width + 2, p.y + height + 2};
    clamp_rect_to_monitor(p, &r, 0);
    r.right -= 2;
    r.bottom -= 2;
    if (r.left != int32_t(0x80000000)) MoveWindow(view, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    return view;
}

void show(HWND w, POINT client) {
    tip = open_view(w, client);
    if (!tip) return;
    HWND focus = GetFocus();
    SetCapture(w);
    host_proc = WNDPROC(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(tip_proc));
    ShowWindow(tip, SW_SHOWNA);
    SendMessageW(w, WM_HIDE_COMPLETION, 0, 0);
    if (!pointer_hidden) {
        ShowCursor(0);
        pointer_hidden = true;
    }
    keyboard_hook = SetWindowsHookExW(WH_KEYBOARD, keyboard, 0, 0);
    if (value_tip_shown_hook) value_tip_shown_hook(tip);
    MSG m;
    while (tip) {
        int got = GetMessageW(&m, 0, 0, 0);
        if (got <= 0) {
            // the program is ending: the tip goes and the quit is left for the main loop
            close_tip();
            if (got == 0) PostQuitMessage(int(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    UnhookWindowsHookEx(keyboard_hook);
    keyboard_hook = 0;
    show_pointer();
    if (IsWindow(w)) SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(host_proc));
    if (focus && GetFocus() == focus) SendMessageW(focus, WM_SETFOCUS, 0, 0);
    else if (focus) SetFocus(focus);
}

bool any_key_down() {
    for (int vk = 1; vk < 256; vk++)
        if (GetAsyncKeyState(vk) & 0x8000) return true;
    return false;
}

}  // namespace

void value_tip_arm(HWND w) {
    if (!option_int(u"ValueTips\\Enabled", 1)) return;
    if (armed) {
        KillTimer(armed, VALUE_TIP_TIMER);
        armed = 0;
    }
    if (top_level(GetFocus()) != top_level(w)) return;
    armed = w;
    int delay = option_int(u"ValueTips\\Delay", 500);
    SetTimer(w, VALUE_TIP_TIMER, unsigned(delay < 0 ? 0 : delay), nullptr);
}

void value_tip_timer(HWND w) {
    KillTimer(w, VALUE_TIP_TIMER);
    if (armed == w) armed = 0;
    if (tip || any_key_down()) return;
    if (top_level(GetFocus()) != top_level(w)) return;
    POINT s;
    GetCursorPos(&s);
    if (s.x == last_pointer.x && s.y == last_pointer.y) return;
    last_pointer = s;
    if (WindowFromPoint(s) != w ||
        SendMessageW(w, WM_NCHITTEST, 0, LPARAM(uint16_t(s.x)) | LPARAM(uint16_t(s.y)) << 16) != HTCLIENT)
        return;
    POINT c = s;
    ScreenToClient(w, &c);
    tip_position = text_position(c.x, c.y);
    if (!name_at(tip_position, &tip_name) || tip_name[0] == U'⎕' || open_in_a_window(tip_name)) return;
    // the same lines the client's request is given
    int name_class = value_tip_lines(tip_name.data(), tip_name.size(), -1, -1, &tip_lines);
    // the session namespace's own class shows nothing
    if (!name_class || name_class == SESSION_SPACE_CLASS) return;
    show(w, c);
}

HWND value_tip_window() { return tip; }

void value_tip_reset() {
    last_pointer = POINT{0, 0};
    tip_position = POINT{-1, -1};
    if (armed) KillTimer(armed, VALUE_TIP_TIMER);
    armed = 0;
}
