// The clipboard viewer: a window of its own thread in the viewer chain that
// posts each change of the clipboard to the root object's window, where the
// interpreter's thread raises ClipChange for every Clipboard object.
#include "clipboard_viewer.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "exec.h"
#include "gui_model.h"
#include "window_classes.h"
#include "wndproc.h"
#include "../platform/clipboard/clipboard_viewer.h"

namespace {

constexpr int GC_CLIPBOARD = 29, EV_CLIPCHANGE = 120;
constexpr int PRIORITY_DROP = 2;   // tuned: the viewer yields to the interpreter

// Written by the viewer's thread only, once it runs; the interpreter's
// thread reads the viewer window.
std::atomic<HWND> viewer{0};
HWND next_viewer = 0;
bool suppress = false;
// Written before the thread starts.
HWND root = 0;
bool started = false;
pthread_t thread;

std::mutex ready_lock;
std::condition_variable ready;
bool is_ready = false;

LRESULT clipboard_viewer_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            // joining the chain is no change of the clipboard
            suppress = true;
            next_viewer = SetClipboardViewer(w);
            suppress = false;
            viewer = w;
            return 0;
        case WM_DRAWCLIPBOARD:
            if (next_viewer) SendMessageW(next_viewer, msg, wp, lp);
            if (!suppress) PostMessageW(root, GM_CLIP_CHANGE, wp, lp);
            return 0;
        case WM_CHANGECBCHAIN:
            if (HWND(wp) == next_viewer) next_viewer = HWND(lp);
            else if (next_viewer) SendMessageW(next_viewer, msg, wp, lp);
            return 0;
        case CLIPBOARD_VIEWER_LEAVE:
            ChangeClipboardChain(w, next_viewer);
            DestroyWindow(w);
            return 0;
        case WM_DESTROY:
            // the thread's loop ends with its window
            viewer = 0;
            PostQuitMessage(0);
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

void say_ready() {
    std::lock_guard<std::mutex> g(ready_lock);
    is_ready = true;
    ready.notify_all();
}

void* clipboard_viewer_thread(void*) {
    // kept in a buffer of its own: the shared names' buffer changes with the next name
    static char16_t kept[128];
    static const char16_t* name = nullptr;
    if (!name) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = clipboard_viewer_wndproc;
        wc.lpszClassName = u"TavrelClipboardViewer";
        if (register_class_from_record(&wc)) {
            instance_class_name_into(u"TavrelClipboardViewer", kept, 128);
            name = kept;
        }
    }
    HWND w = name ? CreateWindowExW(0, name, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr) : 0;
    pid_t tid = pid_t(syscall(SYS_gettid));
    errno = 0;
    int nice_now = getpriority(PRIO_PROCESS, id_t(tid));
    if (errno == 0) setpriority(PRIO_PROCESS, id_t(tid), nice_now + PRIORITY_DROP);
    say_ready();
    if (!w) return nullptr;
    MSG m;
    while (GetMessageW(&m, 0, 0, 0) > 0 && m.message != WM_QUIT) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (IsWindow(w)) DestroyWindow(w);
    return nullptr;
}

// The viewer leaves the chain and its thread ends before the window layer goes.
void stop_at_exit() {
    if (HWND w = viewer) PostMessageW(w, CLIPBOARD_VIEWER_LEAVE, 0, 0);
    pthread_join(thread, nullptr);
}

}  // namespace

void start_clipboard_viewer() {
    if (started || hosted_without_session) return;
    started = true;
    // the root window belongs to the interpreter's thread: made here
    root = gui_root_window();
    if (pthread_create(&thread, nullptr, clipboard_viewer_thread, nullptr) != 0) return;
    std::unique_lock<std::mutex> g(ready_lock);
    ready.wait(g, [] { return is_ready; });
    g.unlock();
    atexit(stop_at_exit);
}

bool clipboard_viewer_keeps_waiting() {
    if (!viewer) return false;
    word entry;
    for (int n = 2; n < gui_object_limit(); n++)
        if (gui_class_of(n) == GC_CLIPBOARD && gui_handler(n, EV_CLIPCHANGE, &entry)) return true;
    return false;
}

void clipboard_changed_message() {
    for (int n = 2; n < gui_object_limit(); n++)
        if (gui_class_of(n) == GC_CLIPBOARD) gui_raise_event(gui_raised_event{n, EV_CLIPCHANGE, 0, {}, 0});
}
