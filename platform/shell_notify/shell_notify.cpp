// The recorded notification area: icons by window and identifier.
#include "shell_notify.h"
#include <cstring>
#include <mutex>

namespace {
std::mutex lock;
std::vector<NOTIFYICONDATAW> icons;
int calls[3];

// The caller must hold the lock. The result points into the vector, so adding or erasing an icon
// can invalidate it.
NOTIFYICONDATAW* find(HWND w, uint32_t id) {
    for (NOTIFYICONDATAW& i : icons)
        if (i.hWnd == w && i.uID == id) return &i;
    return nullptr;
}
}  // namespace

int Shell_NotifyIconW(unsigned message, const NOTIFYICONDATAW* d) {
    if (!d || message > NIM_DELETE) return 0;
    std::lock_guard<std::mutex> hold(lock);
    // Counted before the icon is checked, so refused calls count too.
    calls[message]++;
    NOTIFYICONDATAW* i = find(d->hWnd, d->uID);
    if (message == NIM_DELETE) {
        if (!i) return 0;
        icons.erase(icons.begin() + (i - icons.data()));
        return 1;
    }
    if (message == NIM_ADD) {
        if (i) return 0;
        // The new record starts zeroed and takes its fields through the same code as NIM_MODIFY.
        icons.push_back(NOTIFYICONDATAW{});
        i = &icons.back();
        i->hWnd = d->hWnd;
        i->uID = d->uID;
    }
    if (!i) return 0;
    // Only fields whose flag is set are copied; the others keep their earlier values.
    if (d->uFlags & NIF_MESSAGE) i->uCallbackMessage = d->uCallbackMessage;
    if (d->uFlags & NIF_ICON) i->hIcon = d->hIcon;
    if (d->uFlags & NIF_TIP) memcpy(i->szTip, d->szTip, sizeof i->szTip);
    if (d->uFlags & NIF_INFO) {
        memcpy(i->szInfo, d->szInfo, sizeof i->szInfo);
        memcpy(i->szInfoTitle, d->szInfoTitle, sizeof i->szInfoTitle);
        i->dwInfoFlags = d->dwInfoFlags;
        i->hBalloonIcon = d->hBalloonIcon;
        i->uTimeout = d->uTimeout;
    }
    // Flags accumulate: NIF_ICON followed by NIF_TIP leaves 6.
    i->uFlags |= d->uFlags;
    return 1;
}

// The lock is released on return, so use the pointer only until the next add, delete or reset.
const NOTIFYICONDATAW* notify_icon_find(HWND window, uint32_t id) {
    std::lock_guard<std::mutex> hold(lock);
    return find(window, id);
}

int notify_calls(unsigned message) { return message <= NIM_DELETE ? calls[message] : 0; }

void notify_area_reset() {
    std::lock_guard<std::mutex> hold(lock);
    icons.clear();
    calls[0] = calls[1] = calls[2] = 0;
}
