// The session's stored docking records, one per docker key: the floating
// rectangle and show state, the flag word, and a host's splitter layout.
#include <cstring>
#include <vector>
#include "dock.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr uint32_t RECT_VALID = 1u << 28, SHOW_VALID = 1u << 29;

struct entry {
    uint32_t key;
    bool has_placement;
    RECT rect;
    uint32_t flags;
    uint32_t state;   // bit 0 maximised, bit 1 minimised
    std::vector<uint8_t> layout;
    bool has_flags;   // a placement alone stores no flag word
};
std::vector<entry> entries;

entry* find(uint32_t key) {
    for (entry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

entry* get(uint32_t key) {
    if (entry* e = find(key)) return e;
    entries.push_back(entry{key, false, {}, 0, 0, {}});
    return &entries.back();
}

}  // namespace

int32_t dock_stored_flags(uint32_t key) {
    entry* e = find(key);
    return e && e->has_flags ? int32_t(e->flags) : -1;
}

void dock_store_flags(uint32_t key, uint32_t flags) {
    entry* e = get(key);
    uint32_t keep = e->has_placement ? e->flags & (RECT_VALID | SHOW_VALID) : 0;
    e->flags = (flags & ~(RECT_VALID | SHOW_VALID)) | keep;
    e->has_placement = true;
    e->has_flags = true;
}

bool dock_default_rect(uint32_t key, RECT* r, uint32_t* show_style) {
    *r = RECT{100, 100, 800, 500};
    entry* e = find(key);
    if (!e || !e->has_placement) return false;
    if (e->flags & RECT_VALID) *r = e->rect;
    if ((e->flags & SHOW_VALID) && show_style)
        *show_style = ((e->state & 1) ? WS_MAXIMIZE : 0) | ((e->state & 2) ? WS_MINIMIZE : 0);
    return true;
}

void dock_store_placement(uint32_t key, HWND w) {
    if (!w || is_child_window(w)) return;
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (!GetWindowPlacement(w, &p)) return;
    entry* e = get(key);
    if (!e->has_placement) e->flags = 0;
    e->has_placement = true;
    e->rect = p.rcNormalPosition;
    e->flags |= RECT_VALID | SHOW_VALID;
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    e->state = ((style & WS_MAXIMIZE) ? 1 : 0) | ((style & WS_MINIMIZE) ? 2 : 0);
}

void dock_store_layout(uint32_t key, const uint8_t* block, uint64_t length) {
    entry* e = get(key);
    e->layout.assign(block, block + (block ? length : 0));
}

const uint8_t* dock_stored_layout(uint32_t key, uint64_t* length) {
    entry* e = find(key);
    *length = e ? e->layout.size() : 0;
    return e && !e->layout.empty() ? e->layout.data() : nullptr;
}

void dock_state_clear() { entries.clear(); }
