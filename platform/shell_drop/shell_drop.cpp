// The drop handles of WM_DROPFILES: names and point kept until DragFinish.
#include "shell_drop.h"
#include <map>
#include <mutex>
#include "../windows/controls.h"

namespace {

struct drop {
    POINT point;
    bool client;
    std::vector<std::u16string> files;
};
std::mutex lock;
std::map<HDROP, drop> drops;
// Incremented before use, so the first handle handed out is 0x7001.
HDROP next_drop = 0x7000;

}  // namespace

unsigned DragQueryFileW(HDROP h, unsigned index, char16_t* buf, unsigned cap) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = drops.find(h);
    if (it == drops.end()) return 0;
    const auto& files = it->second.files;
    if (index == 0xFFFFFFFFu) return unsigned(files.size());
    if (index >= files.size()) return 0;
    const std::u16string& f = files[index];
    if (!buf) return unsigned(f.size());
    if (!cap) return 0;
    // One unit is kept for the terminator, which copy() does not write. A name of 10 units with
    // cap 4 copies 3 and returns 3.
    unsigned n = unsigned(std::min<size_t>(f.size(), cap - 1));
    f.copy(buf, n);
    buf[n] = 0;
    return n;
}

int DragQueryPoint(HDROP h, POINT* p) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = drops.find(h);
    if (it == drops.end() || !p) return 0;
    *p = it->second.point;
    // The point has been filled in even when this returns 0 for a drop outside the client area.
    return it->second.client ? 1 : 0;
}

void DragFinish(HDROP h) {
    std::lock_guard<std::mutex> hold(lock);
    drops.erase(h);
}

HDROP platform_drop_files(HWND w, POINT client, const std::vector<std::u16string>& files) {
    RECT r{0, 0, 0, 0};
    GetClientRect(w, &r);
    HDROP h;
    {
        std::lock_guard<std::mutex> hold(lock);
        h = ++next_drop;
        // The right and bottom edges lie outside, as usual for a RECT.
        bool inside = client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
        drops[h] = drop{client, inside, files};
    }
    // Posted after the drop is stored and the lock released, so a receiver can query the handle at
    // once.
    PostMessageW(w, WM_DROPFILES, WPARAM(h), 0);
    return h;
}

int platform_drops_alive() {
    std::lock_guard<std::mutex> hold(lock);
    // Counts handles that have not yet been passed to DragFinish.
    return int(drops.size());
}
