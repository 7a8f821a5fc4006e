// The Token Pool window: a read-only rich text of the pool's token numbers
// joined by commas, or "Not Available" while the pool is empty.
#include "debugger_windows.h"
#include "debugger_tracers.h"
#include "session_frame.h"
#include "thread.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/gdi/gdi.h"
#include <cstdio>
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

// Shows the token pool as text in a read-only rich edit that fills the window. WM_CREATE publishes
// token_pool_window, and token_pool_refresh finds the control through it, so a refresh without a
// window does nothing. The text is rebuilt whole on each refresh. The start-up function at the end
// also installs the other debugger windows.
HWND token_pool_window = 0;

namespace debugger_sistack_detail {
void install();
HWND create(const char16_t* base, const char16_t* title, dock_create_request* p);
}  // namespace debugger_sistack_detail

namespace {

constexpr int TEXT_ID = 1;
constexpr uint32_t TEXT_STYLE = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;

HWND text_of(HWND w) { return w ? GetDlgItem(w, TEXT_ID) : 0; }

LRESULT tpool_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            token_pool_window = w;
            if (HWND t = CreateWindowExW(0, RICHEDIT_CLASSW, u"", TEXT_STYLE, 0, 0, 0, 0, w, uintptr_t(TEXT_ID), 0,
                                         nullptr))
                SendMessageW(t, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
            return 0;
        case WM_SIZE: {
            RECT c;
            GetClientRect(w, &c);
            if (HWND t = text_of(w)) MoveWindow(t, 0, 0, c.right, c.bottom, 1);
            return 0;
        }
        case WM_DESTROY:
            // Clears the handle only while it is still this window's, as a replacement may already
            // be published.
            if (token_pool_window == w) token_pool_window = 0;
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t tpool_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return tpool_proc(w, msg, wp, lp); }

}  // namespace

HWND token_pool_create(uint32_t, dock_create_request* p) {
    HWND w = debugger_sistack_detail::create(u"TavrelTPool", u"Token Pool", p);
    if (w) token_pool_refresh();
    return w;
}

HWND token_pool_text() { return text_of(token_pool_window); }

void token_pool_refresh() {
    HWND t = token_pool_text();
    if (!t) return;
    const int32_t* tokens = nullptr;
    size_t n = token_pool_tokens(&tokens);
    if (n == 0) {
        SetWindowTextW(t, u"Not Available");
        return;
    }
    // a long pool is cut rather than overflow the text
    constexpr size_t UNITS = 4096;   // tuned
    static char16_t text[UNITS];
    size_t at = 0;
    for (size_t i = 0; i < n; i++) {
        char narrow[16];
        // The longest piece, a comma and -2147483648, is 12 characters plus the terminator, so 16
        // are enough.
        int k = snprintf(narrow, sizeof narrow, i ? ",%d" : "%d", tokens[i]);
        // Stops before a token that would not fit whole, keeping a unit for the terminator: at
        // 4091 a piece of 5 would need 4097 units and is left out, while at 4090 it just fits.
        if (at + size_t(k) + 1 > UNITS) break;
        for (int j = 0; j < k; j++) text[at++] = char16_t(narrow[j]);
    }
    text[at] = 0;
    SetWindowTextW(t, text);
}

void token_pool_show() {
    if (!token_pool_window) docker_show(0, DOCK_KEY_TOKEN_POOL, nullptr);
    if (token_pool_window) SetFocus(token_pool_window);
}

void debugger_windows_install() {
    debugger_sistack_detail::install();
    threads_window_install();
    debugger_frame_install();
    debugger_tracers_install();
    // Registered here because tpool_class_proc is local to this file, while the others have
    // install functions of their own.
    set_session_class_proc(u"TavrelTPool", tpool_class_proc);
}
