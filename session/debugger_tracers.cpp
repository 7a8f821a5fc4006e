// Tracer frames: a "TavrelTraceForm" child of the Debugger's container for
// every trace window, made as the editor opens it (the Debugger opened
// first when there is none) and gone as it closes; closing the frame closes
// its trace window. In the terminal the trace window stays a view of the ring.
#include "debugger_tracers.h"
#include "debugger_windows.h"
#include "edit_toolbar.h"
#include "editor.h"
#include "editor_status_bars.h"
#include "session_frame.h"
#include "thread.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/dialogs/dialog_box.h"

uint32_t (*tracer_frame_thread)() = current_thread_number;

namespace {

// Window word 0 (the class's four extra bytes) is the thread; the trace
// window's key is the user data.
constexpr int WORD_THREAD = 0;
bool closing_frame = false;   // the frame asked its trace window to go: it leaves the Debugger as it is

LRESULT frame_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: {
            // marked before the container hears of it, which gives the thread its tab
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            SetWindowLongW(w, WORD_THREAD, int32_t(tracer_frame_thread()));
            SetWindowLongPtrW(w, GWLP_USERDATA, cs ? intptr_t(cs->lpCreateParams) : 0);
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_CREATE:
            toolbar_create(w);
            editor_frame_layout(w);
            return 0;
        case WM_SIZE:
            editor_frame_layout(w);
            toolbar_layout_combos(GetDlgItem(w, TOOLBAR_ID));
            return 0;
        case WM_COMMAND:
            // the tool bar's commands first; a menu's go on to the default
            if ((wp & 0xFFFF) < 0xF000 && toolbar_command(w, int(wp & 0xFFFF), int((wp >> 16) & 0xFFFF))) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMTTDISPINFOW*>(lp);
            if (nm && nm->hdr.code == TTN_GETDISPINFOW) {
                nm->lpszText = const_cast<char16_t*>(toolbar_button_tip(w, int(nm->hdr.idFrom)));
                if (!nm->lpszText) nm->szText[0] = 0;
                return 0;
            }
            return DefWindowProcW(w, msg, wp, lp);
        }
        case TOOLBAR_OPTIONS_CHANGED: toolbar_update_checks(w); return 0;
        case FRAME_PANE_CHANGED:
            toolbar_fill(w);
            toolbar_update_checks(w);
            return 0;
        case WM_CLOSE: {
            int key = tracer_frame_key(w);
            edit_window* e = key ? editor_window_by_key(key) : nullptr;
            if (!e) return DestroyWindow(w), 0;
            closing_frame = true;
            tracer_close(key);
            closing_frame = false;
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t frame_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return frame_proc(w, msg, wp, lp); }

void trace_window_changed(int key, bool opened) {
    if (!opened) {
        HWND f = tracer_frame_of_key(key);
        if (!f) return;
        DestroyWindow(f);
        if (!closing_frame) debugger_close_if_empty();
        return;
    }
    if (tracer_frame_of_key(key)) return;
    HWND container = debugger_tracer_container(true);
    if (!container) return;
    RECT c;
    GetClientRect(container, &c);
    CreateWindowExW(0, instance_class_name(u"TavrelTraceForm"), u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                    c.right, c.bottom, container, 0, 0, reinterpret_cast<void*>(intptr_t(key)));
}

}  // namespace

int tracer_frame_key(HWND w) {
    return w && is_trace_form(w) ? int(GetWindowLongPtrW(w, GWLP_USERDATA)) : 0;
}

HWND tracer_frame_of_key(int key) {
    HWND container = key ? debugger_container() : 0;
    for (HWND k = container ? GetWindow(container, GW_CHILD) : 0; k; k = GetWindow(k, GW_HWNDNEXT))
        if (tracer_frame_key(k) == key) return k;
    return 0;
}

void debugger_tracers_install() {
    set_session_class_proc(u"TavrelTraceForm", frame_class_proc);
    editor_trace_window_hook = trace_window_changed;
}
