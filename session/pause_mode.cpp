// The Pause key of the session pane: the pause, its blinking fields, and the
// terminal's Pause handed to the pane outside the key decoder.
#include "pause_mode.h"

#include "../platform/windows/winapi.h"
#include "../apl/dudav/src/idlewait.h"
#include "../apl/dudav/src/util.h"
#include "../gui/status_bar.h"
#include "../gui/window_classes.h"
#include "../platform/windows/window_extras.h"
#include "line_edit.h"
#include "session_fonts.h"
#include "session_view.h"

bool pause_blink = false;

namespace {

bool terminal_pause_waiting = false;
constexpr int DISPATCH_ROUND = 64;   // tuned: messages dispatched between two looks at the terminal

void blink(HWND, unsigned, uintptr_t, uint32_t) {
    pause_blink = !pause_blink;
    pause_status_fields(pause_blink ? u"" : u"PAUSE", false);
}

// One waiting message dispatched; false when none waits.
bool dispatch_one() {
    MSG m;
    if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) return false;
    if (m.message == WM_QUIT) {
        // the session's own wait ends the interpreter
        PostQuitMessage(int(m.wParam));
        session_pause_mode = 0;
        return false;
    }
    if (message_pretranslate && message_pretranslate(&m)) return true;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    return true;
}

void layer_step() {
    if (dispatch_one()) return;
    if (!session_pause_mode) return;
    // an interrupt ends this wait too (and the pause with it)
    int sem = message_queue_semaphore();
    if (idle_wait(&sem, 1, message_next_timer_due()) == 0) wait_semaphore_take(sem);
}

// The pane's caret again, at the session's caret cell.
void caret_back(HWND pane) {
    if (!IsWindow(pane)) return;
    int cw = session_cell_width > 0 ? session_cell_width : 1, rh = session_row_height > 0 ? session_row_height : 1;
    CreateCaret(pane, 0, edit_insert_mode ? 2 : cw, rh);
    SetCaretPos(int(session_caret_pane_column()) * cw, int(session_caret_row()) * rh);
    ShowCaret(pane);
}

void pause_over(HWND pane) {
    if (IsWindow(pane)) KillTimer(pane, PAUSE_BLINK_TIMER);
    pause_blink = false;
    pause_status_fields(u"", false);
}

}  // namespace

void (*pause_wait_step)() = layer_step;

void toggle_pause(HWND pane) {
    if (session_pause_mode) {
        // the loop below, or one an error left, sees it and ends
        session_pause_mode = 0;
        pause_over(pane);
        return;
    }
    session_pause_mode = 1;
    DestroyCaret();
    pause_blink = false;
    pause_status_fields(u"PAUSE", true);
    SetTimer(pane, PAUSE_BLINK_TIMER, PAUSE_BLINK_MS, blink);
    while (session_pause_mode) pause_wait_step();
    pause_over(pane);
    caret_back(pane);
}

bool pause_drops_key(unsigned msg, uintptr_t wp) {
    if (!session_pause_mode) return false;
    switch (msg) {
        case WM_KEYDOWN:
        case WM_KEYUP: return (wp & 0xFF) != VK_PAUSE;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR: return true;
        default: return false;
    }
}

bool (*pause_pane_has_keys)() = nullptr;

bool pause_key_from_terminal() {
    if (!session_pause_mode && !terminal_pause_waiting && pause_pane_has_keys && !pause_pane_has_keys())
        return false;
    // two in one read undo each other
    terminal_pause_waiting = !terminal_pause_waiting;
    return true;
}

bool pause_key_waiting() { return terminal_pause_waiting; }

long pause_layer_wait_ms() {
    uint64_t due = message_next_timer_due();
    if (!due) return -1;
    uint64_t now = platform_clock_now();
    return due <= now ? 0 : long(due - now);
}

void pause_layer_dispatch() {
    // what a message's dispatch posts waits for the next round, so that a
    // window that keeps posting cannot keep the terminal unread
    for (int i = 0; i < DISPATCH_ROUND && dispatch_one(); i++) {
    }
}

void pause_key_run() {
    if (!terminal_pause_waiting) return;
    terminal_pause_waiting = false;
    HWND pane = session_pane_window;
    if (!pane) return;
    SendMessageW(pane, WM_KEYDOWN, VK_PAUSE, 1);
    SendMessageW(pane, WM_KEYUP, VK_PAUSE, LPARAM(0xC0000001u));
}
