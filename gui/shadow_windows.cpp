// Drop shadows: two black borderless child windows of a window's parent, two
// pixels wide, along its right and bottom edges. The caller destroys them.
#include <map>
#include <string>

#include "wndproc.h"
#include "window_classes.h"

namespace {

// Keeps a pair of thin black strips for each shadowed window, in a map keyed by that window.
// Creating a pair computes the strips from the window's current rectangle; nothing here tracks
// later changes, so the caller must ask for a move after the window moves or is resized. Strips
// start hidden and appear only through the show call. Calls for a window without a pair do nothing
// or give null handles.
struct shadow_pair {
    HWND parent = 0, right = 0, bottom = 0;
};
std::map<HWND, shadow_pair> shadows;
std::u16string shadow_class;  // the name registered, once

constexpr int SHADOW = 2;  // the shadow's width in pixels

const char16_t* class_name() {
    WNDCLASSW wc{};
    // The remembered name is reused only while the class is still registered; otherwise
    // registration is tried again.
    if (!shadow_class.empty() && GetClassInfoW(program_instance(), shadow_class.c_str(), &wc)) return shadow_class.c_str();
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = u"TavrelShadow";
    if (!register_class_from_record(&wc)) return nullptr;  // a failure leaves no shadows
    shadow_class = wc.lpszClassName;
    return shadow_class.c_str();
}

// The two rectangles (x, y, width, height) in the parent's client area.
void geometry(HWND w, HWND parent, RECT* right, RECT* bottom) {
    // A window covering (10,20) to (110,70) in its parent gets a right strip at (110,22), 2 by 48,
    // and a bottom strip at (12,70), 100 by 2. The bottom strip fills the shared corner, so the
    // two never overlap.
    RECT r;
    GetWindowRect(w, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    if (parent) {
        ScreenToClient(parent, &tl);
        ScreenToClient(parent, &br);
    }
    *right = {br.x, tl.y + SHADOW, SHADOW, br.y - tl.y - SHADOW};
    *bottom = {tl.x + SHADOW, br.y, br.x - tl.x, SHADOW};
}

}  // namespace

void shadow_window(HWND w, HWND parent) {
    const char16_t* cls = class_name();
    if (!cls || !IsWindow(w)) return;
    // An earlier pair goes first, since overwriting its map entry would lose the handles of live
    // windows.
    shadow_window_destroy(w);
    RECT r, b;
    geometry(w, parent, &r, &b);
    uint32_t ex = WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY, style = WS_CHILD | WS_CLIPSIBLINGS;
    shadow_pair p;
    p.parent = parent;
    p.right = CreateWindowExW(ex, cls, nullptr, style, r.left, r.top, r.right, r.bottom, parent, 0, program_instance(), nullptr);
    p.bottom = CreateWindowExW(ex, cls, nullptr, style, b.left, b.top, b.right, b.bottom, parent, 0, program_instance(), nullptr);
    shadows[w] = p;
}

void shadow_window_move(HWND w) {
    auto it = shadows.find(w);
    if (it == shadows.end()) return;
    RECT r, b;
    geometry(w, it->second.parent, &r, &b);
    // Destroying the parent destroys its child strips too, while the map entry stays, so each
    // handle is tested before use.
    if (IsWindow(it->second.right)) MoveWindow(it->second.right, r.left, r.top, r.right, r.bottom, 1);
    if (IsWindow(it->second.bottom)) MoveWindow(it->second.bottom, b.left, b.top, b.right, b.bottom, 1);
}

void shadow_window_show(HWND w) {
    auto it = shadows.find(w);
    if (it == shadows.end()) return;
    for (HWND s : {it->second.right, it->second.bottom})
        if (IsWindow(s)) {
            ShowWindow(s, SW_SHOWNA);
            UpdateWindow(s);
        }
}

void shadow_window_destroy(HWND w) {
    auto it = shadows.find(w);
    if (it == shadows.end()) return;
    for (HWND s : {it->second.right, it->second.bottom})
        if (IsWindow(s)) DestroyWindow(s);
    shadows.erase(it);
}

void shadow_windows_of(HWND w, HWND* right, HWND* bottom) {
    auto it = shadows.find(w);
    *right = it == shadows.end() ? 0 : it->second.right;
    *bottom = it == shadows.end() ? 0 : it->second.bottom;
}
