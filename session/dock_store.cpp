// The session's stored docking records, one per docker key: the floating
// rectangle and show state, the flag word, and a host's splitter layout.
// While ⎕SE stands they are its dock states, saved with it; before that they
// are held here.
#include <cstring>
#include <vector>
#include "dock.h"
#include "splitter_tree.h"
#include "../gui/dock_state.h"
#include "../gui/session_object.h"
#include "../platform/windows/window_extras.h"

namespace {

// These two bits share an entry's flag word with the docker's own flags, so code that replaces the
// flags must carry them over.
constexpr uint32_t RECT_VALID = 1u << 28, SHOW_VALID = 1u << 29;

struct entry {
    uint32_t key;
    // Set by a stored flag word as well as by a placement, so rect and state count only with
    // RECT_VALID and SHOW_VALID in flags.
    bool has_placement;
    RECT rect;
    uint32_t flags;
    uint32_t state;   // bit 0 maximised, bit 1 minimised
    std::vector<uint8_t> layout;
    bool has_flags;   // a placement alone stores no flag word
};
// A pointer from find or get holds until the next entry is added or the list is cleared, because
// the vector may move its elements.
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

// Marks a flag word the engine stored, as a placement alone stores none.
constexpr int32_t FLAGS_GIVEN = 1 << 30;

int session_store() { return session_object_number(); }

// A GUI object's host layout is its own (the key carries its number).
int object_of_key(uint32_t key) {
    return (key & 0xC0000000u) == DOCK_OBJECT_HOST_KEYS ? int(key & ~DOCK_OBJECT_HOST_KEYS) : 0;
}

bool docker_flags(int32_t key, uint32_t flags, uint32_t mask) {
    docker* d = docker_find_by_key(uint32_t(key));
    if (!d) return false;
    // Bits outside mask survive: 0x7E with flags 0x01 and mask 0x03 becomes 0x7D.
    d->flags = (d->flags & ~mask) | (flags & mask);
    // Windows keeps the old non-client area until SWP_FRAMECHANGED makes it send WM_NCCALCSIZE,
    // which is where the caption gets its room.
    if (HWND w = docker_window(d))
        SetWindowPos(w, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace

void dock_store_engine_install() {
    dock_engine.layout_capture = splitter_layout_save;
    dock_engine.layout_restore = splitter_layout_restore;
    dock_engine.layout_rename = [](HWND host, uint8_t* block, uint64_t length, int64_t old_number,
                                   int64_t new_number) {
        // The block is renumbered in place, and the host is laid out again only when that reports
        // success.
        if (splitter_layout_rekey(block, length, old_number, new_number) && host)
            splitter_layout_restore(host, block, length);
    };
    dock_engine.docker_flags = docker_flags;
}

int32_t dock_stored_flags(uint32_t key) {
    if (int se = session_store()) {
        int32_t f = dock_get_flags(se, int32_t(key));
        // -1 has each bit set, FLAGS_GIVEN too, so it must be ruled out before the bit test.
        return f != -1 && (f & FLAGS_GIVEN) ? f & ~FLAGS_GIVEN & ~(DOCK_RECT_VALID | DOCK_SHOW_VALID) : -1;
    }
    entry* e = find(key);
    return e && e->has_flags ? int32_t(e->flags) : -1;
}

void dock_store_flags(uint32_t key, uint32_t flags) {
    if (int se = session_store()) {
        dock_placement_record p;
        if (!dock_placement(se, int32_t(key), &p)) return;
        // The validity bits come from the stored record and not from the caller, so storing flags
        // can't make a missing rectangle count.
        p.flags = int32_t(flags & ~uint32_t(DOCK_RECT_VALID | DOCK_SHOW_VALID | FLAGS_GIVEN)) | FLAGS_GIVEN |
                  (p.flags & (DOCK_RECT_VALID | DOCK_SHOW_VALID));
        dock_placement_store(se, int32_t(key), p);
        return;
    }
    entry* e = get(key);
    uint32_t keep = e->has_placement ? e->flags & (RECT_VALID | SHOW_VALID) : 0;
    e->flags = (flags & ~(RECT_VALID | SHOW_VALID)) | keep;
    e->has_placement = true;
    e->has_flags = true;
}

// While no session object stands, r gets 100,100,800,500, a window of 700 by 400, even when the
// answer is false. show_style may be null and is left alone without a stored show state.
bool dock_default_rect(uint32_t key, RECT* r, uint32_t* show_style) {
    if (int se = session_store()) return dock_object_default_rect(se, int32_t(key), r, show_style);
    *r = RECT{100, 100, 800, 500};
    entry* e = find(key);
    if (!e || !e->has_placement) return false;
    if (e->flags & RECT_VALID) *r = e->rect;
    if ((e->flags & SHOW_VALID) && show_style)
        *show_style = ((e->state & 1) ? WS_MAXIMIZE : 0) | ((e->state & 2) ? WS_MINIMIZE : 0);
    return true;
}

void dock_store_placement(uint32_t key, HWND w) {
    // A docked window's position belongs to its host and must not replace the floating rectangle.
    if (!w || is_child_window(w)) return;
    if (int se = session_store()) {
        dock_save_placement(se, w, int32_t(key));
        return;
    }
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (!GetWindowPlacement(w, &p)) return;
    entry* e = get(key);
    if (!e->has_placement) e->flags = 0;
    e->has_placement = true;
    // rcNormalPosition is the restored rectangle even while the window is maximised or minimised;
    // the show state is kept apart in state.
    e->rect = p.rcNormalPosition;
    e->flags |= RECT_VALID | SHOW_VALID;
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    e->state = ((style & WS_MAXIMIZE) ? 1 : 0) | ((style & WS_MINIMIZE) ? 2 : 0);
}

void dock_store_layout(uint32_t key, const uint8_t* block, uint64_t length) {
    if (int n = object_of_key(key)) {
        dock_layout_store(n, DOCK_HOST_LAYOUT_KEY, block, length);
        return;
    }
    if (int se = session_store()) {
        dock_layout_store(se, int32_t(key), block, length);
        return;
    }
    entry* e = get(key);
    // A null block stores an empty layout, whatever length says.
    e->layout.assign(block, block + (block ? length : 0));
}

const uint8_t* dock_stored_layout(uint32_t key, uint64_t* length) {
    int object = object_of_key(key);
    if (int se = object ? object : session_store()) {
        // the workspace copy moves with the heap: the caller gets a copy held here
        static std::vector<uint8_t> held;
        uint8_t* copy = dock_layout_copy(se, object ? DOCK_HOST_LAYOUT_KEY : int32_t(key), length);
        // held is overwritten by the next call that takes this branch, so the caller must use the
        // bytes before then.
        held.assign(copy, copy + *length);
        delete[] copy;
        return *length ? held.data() : nullptr;
    }
    entry* e = find(key);
    *length = e ? e->layout.size() : 0;
    return e && !e->layout.empty() ? e->layout.data() : nullptr;
}

void dock_state_clear() {
    entries.clear();
    dock_object_state_clear(session_store());
}
