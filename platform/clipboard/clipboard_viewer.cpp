// The clipboard-viewer chain. Viewers may live on any thread: the first
// viewer is kept under a lock and every message goes out with it released.
#include "clipboard_viewer.h"

#include <mutex>

namespace {

std::mutex chain_lock;
HWND first = 0;

HWND first_viewer() {
    std::lock_guard<std::mutex> g(chain_lock);
    // a viewer that went without leaving the chain ends it
    if (first && !IsWindow(first)) first = 0;
    return first;
}

}  // namespace

HWND SetClipboardViewer(HWND w) {
    if (!IsWindow(w)) return 0;
    HWND before;
    {
        std::lock_guard<std::mutex> g(chain_lock);
        before = first && IsWindow(first) ? first : 0;
        first = w;
    }
    SendMessageW(w, WM_DRAWCLIPBOARD, 0, 0);
    return before;
}

int ChangeClipboardChain(HWND remove, HWND next) {
    HWND head;
    {
        std::lock_guard<std::mutex> g(chain_lock);
        if (remove && remove == first) {
            first = next && IsWindow(next) ? next : 0;
            return 1;
        }
        head = first && IsWindow(first) ? first : 0;
    }
    if (!head) return 0;
    return int(SendMessageW(head, WM_CHANGECBCHAIN, WPARAM(remove), LPARAM(next)));
}

HWND GetClipboardViewer() { return first_viewer(); }

void clipboard_viewers_draw() {
    if (HWND h = first_viewer()) SendMessageW(h, WM_DRAWCLIPBOARD, 0, 0);
}

void clipboard_viewers_reset() {
    std::lock_guard<std::mutex> g(chain_lock);
    first = 0;
}
