// The line pop-up window: placement, the keyboard swallowed while it is up,
// and the release that closes it.
#include "line_popup.h"

#include <string>

#include "../gui/dialog_subclass.h"
#include "../gui/window_classes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

// Opens a top-most window sized for one line's text and closes it when the left button goes up.
// line_popup_create hands its parameters to the window procedure, which on WM_CREATE places and
// shows the window without activating it, then takes the mouse capture and a keyboard hook. The
// button release gives the capture back and destroys the window, and WM_DESTROY removes the hook.
// Capture and hook are kept in file-wide variables, so they describe one pop-up at a time.
HWND previous_capture = 0;
HHOOK key_hook = 0;
constexpr int WRAP_INDENT = 12;   // left margin when the text does not fit one row

// A nonzero result keeps the key message from its target window; the next hook is not called.
LRESULT swallow_keys(int, WPARAM, LPARAM) { return 1; }

const char16_t* class_name() {
    static std::u16string name;
    WNDCLASSW have;
    if (name.empty() || !GetClassInfoW(program_instance(), name.c_str(), &have)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = line_popup_proc;
        // Room for two 8-byte values: WM_CREATE stores the source window at offset 0 and the line
        // number at 8.
        wc.cbWndExtra = 16;
        wc.lpszClassName = u"TavrelLine";
        register_class_from_record(&wc);
        name = instance_class_name(u"TavrelLine");
    }
    return name.c_str();
}

}  // namespace

line_popup_place line_popup_geometry(int n, const RECT& source, const RECT& work, int w, int h, int row) {
    if (w < 1) w = 1;
    int left;
    // The comparison is strict: in a work area from 0 to 1920 with 8-pixel cells, 239 cells stay
    // on one row, while 240 wrap from left 12 at (1920 − 12) / 8 = 238 cells a row, giving two
    // rows.
    bool one_row = n < (work.right - work.left) / w;
    if (one_row) {
        // A text reaching past the right edge slides left until it fits: 20 cells of 8 wanted at
        // 1800 start at 1760.
        left = source.left < work.right - w * n ? source.left : work.right - w * n;
        if (left < work.left) left = work.left;
    } else {
        left = work.left + WRAP_INDENT;
    }
    int k = (work.right - left) / w;
    if (k < 1) k = 1;
    int rows = (n + k - 1) / k;
    line_popup_place p;
    p.x = left - 3;
    p.y = row * h + source.top - 1;
    p.width = (one_row ? w * n : w * k) + 2;
    p.height = h * rows + 2;
    p.per_row = k;
    p.rows = rows;
    return p;
}

std::u32string line_popup_text(int gutter_cells, long line, const std::u32string& text, size_t max_cells) {
    std::u32string out(size_t(gutter_cells > 0 ? gutter_cells : 0), U' ');
    if (gutter_cells > 0) {
        std::string number = "[" + std::to_string(line) + "]";
        for (size_t i = 0; i < number.size() && i < out.size(); i++) out[i] = char32_t(number[i]);
    }
    out += text;
    if (out.size() > max_cells) out.resize(max_cells);
    return out;
}

LRESULT line_popup_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            auto* p = static_cast<const line_popup_params*>(cs->lpCreateParams);
            if (!p) break;
            SetWindowLongPtrW(w, 0, intptr_t(p->source));
            SetWindowLongPtrW(w, 8, intptr_t(p->line));
            RECT source{0, 0, 0, 0};
            GetClientRect(p->source, &source);
            MapWindowPoints(p->source, 0, reinterpret_cast<POINT*>(&source), 2);
            POINT cursor;
            GetCursorPos(&cursor);
            RECT work;
            monitor_work_area_at(cursor, &work);
            line_popup_place at =
                line_popup_geometry(int(p->text.size()) + 2, source, work, p->cell_width, p->cell_height, p->row);
            SetWindowPos(w, HWND_TOPMOST, at.x, at.y, at.width, at.height, SWP_NOACTIVATE);
            ShowWindow(w, SW_SHOWNOACTIVATE);
            // With the capture, the button release arrives here even when the pointer is outside
            // the pop-up.
            previous_capture = SetCapture(w);
            key_hook = SetWindowsHookExW(WH_KEYBOARD, swallow_keys, 0, GetCurrentThreadId());
            return 0;
        }
        case WM_LBUTTONUP:
            if (previous_capture) SetCapture(previous_capture);
            else ReleaseCapture();
            previous_capture = 0;
            DestroyWindow(w);
            return 0;
        case WM_DESTROY:
            if (key_hook) UnhookWindowsHookEx(key_hook);
            key_hook = 0;
            break;
        default:
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND line_popup_create(const line_popup_params* params) {
    // WM_CREATE runs inside this call and is the one reader of params, so they need not outlive
    // it.
    return CreateWindowExW(WS_EX_TOPMOST, class_name(), u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, params->source, 0,
                           program_instance(), const_cast<line_popup_params*>(params));
}
