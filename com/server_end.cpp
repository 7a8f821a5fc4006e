// The end of a process COM started only to serve: posted rather than done
// at once, since the last Release may come from inside any call, and run
// when the interpreter next pumps its messages.
#include "server_end.h"
#include "ole_server.h"
#include "server_objects.h"
#include "syscmd.h"
#include "../gui/pending_input.h"
#include "../platform/windows/winapi.h"
#include "../session/key_queue.h"

namespace {

void off() { off_command(nullptr); }

// Started only to serve, nobody has typed in, and no client holds an object.
bool serving_nobody() {
    return ole_server_started_by_com() && !session_keys_queued && server_live_count >= 0 &&
           (server_live_count == 0 || server_live_count <= server_class_objects);
}

// The end waits for the next pump, which may come after a new client made
// an object (a display lets messages run between its lines): it ends then
// only if nobody is served still.
LRESULT end_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == SERVER_END_MESSAGE) {
        if (server_end_action && serving_nobody()) server_end_action();
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND end_window = 0;

// Called when the live objects are down to the registered class objects.
void last_release() {
    if (!serving_nobody()) return;
    if (HWND w = HWND(server_end_window())) PostMessageW(w, SERVER_END_MESSAGE, 0, 0);
}

}  // namespace

void (*server_end_action)() = off;

uintptr_t server_end_window() {
    if (end_window) return end_window;
    static const char16_t name[] = u"TavrelServerEnd";
    WNDCLASSW wc{};
    wc.lpfnWndProc = end_proc;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
    end_window = CreateWindowExW(0, name, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    return end_window;
}

void server_end_install() {
    server_last_release_hook = last_release;
    // )OFF starts from a safe point: never from a display's pump
    pending_input_keep(SERVER_END_MESSAGE);
}
