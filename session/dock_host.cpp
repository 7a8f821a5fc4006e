// Dock hosts: windows that tool windows dock into. The host record, the
// host's procedure (layout kept and restored, the client window sized while
// nothing is docked, the drop-target answers) and the docked strip a drop or
// a default placement gets.
#include <cstdlib>
#include <vector>
#include "dock.h"
#include "splitter_tree.h"
#include "../gui/hwnd_data.h"
#include "../platform/windows/controls.h"

bool (*dock_host_accepts_hook)(HWND host, HWND dragged) = nullptr;
void (*dock_host_move_hook)(HWND host, HWND dragged, splitter_drop_record* target) = nullptr;

namespace {

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

LRESULT previous(HWND w, dock_host_record* h, unsigned msg, WPARAM wp, LPARAM lp) {
    return h && h->previous ? CallWindowProcW(h->previous, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

bool nothing_docked(HWND w) {
    splitter_node* root = splitter_root(w);
    return !root || !root->first;
}

void fit_client(HWND w, dock_host_record* h) {
    if (!h->client || !IsWindow(h->client) || !nothing_docked(w)) return;
    RECT r;
    GetClientRect(w, &r);
    SendMessageW(w, SPM_CLIENT_RECT, 0, LPARAM(&r));
    MoveWindow(h->client, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
}

void save_layout(HWND w, dock_host_record* h) {
    uint64_t n = splitter_layout_save(w, nullptr, 0);
    if (n == 0) {
        dock_store_layout(h->layout_key, nullptr, 0);
        return;
    }
    std::vector<uint8_t> block(n);
    splitter_layout_save(w, block.data(), n);
    dock_store_layout(h->layout_key, block.data(), n);
}

void restore_layout(HWND w, dock_host_record* h) {
    uint64_t n = 0;
    const uint8_t* stored = dock_stored_layout(h->layout_key, &n);
    if (!stored) return;
    // the restore may store a new layout while it runs
    std::vector<uint8_t> block(stored, stored + n);
    splitter_layout_restore(w, block.data(), n);
}

bool accepts(const dock_host_record* h, uint32_t key) {
    // MDI children go only where the host takes them, whatever their key
    docker* d = docker_find_by_key(key);
    if (d && (d->flags & DKF_MDI_CHILD)) return h->flags & DHF_MDI;
    return (key & h->mask) == key;
}

// Which pane and side a dragged window would dock to, and the strip it gets.
LRESULT drop_target(HWND w, HWND dragged, splitter_drop_record* target) {
    if (!SendMessageW(w, SPM_DROP_TARGET, WPARAM(dragged), LPARAM(target)) || target->side == -1) return -1;
    docker* d = docker_of_window(dragged);
    if (d && (d->flags & DKF_MDI_CHILD)) {
        RECT own;
        GetWindowRect(dragged, &own);
        target->rect = RECT{target->cursor.x, target->cursor.y, target->cursor.x + own.right - own.left,
                            target->cursor.y + own.bottom - own.top};
        return 1;
    }
    dock_strip(&target->rect, uint32_t(target->side), 0);
    SendMessageW(dragged, DKM_SIDE_RECT, WPARAM(target->side), LPARAM(&target->rect));
    return 1;
}

void remove_record(HWND w, dock_host_record* h) {
    if (GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<intptr_t>(host_proc))
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(h->previous));
    hwnd_slot_remove(w, DOCK_SLOT_HOST);
}

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    dock_host_record* h = dock_host_of(w);
    if (!h) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_DESTROY: {
            WNDPROC old = h->previous;
            remove_record(w, h);
            return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
        case WM_SIZE: {
            LRESULT r = previous(w, h, msg, wp, lp);
            fit_client(w, h);
            return r;
        }
        case DKM_FIT_CLIENT: fit_client(w, h); return 0;
        case WM_COMMAND:
            if (!is_child_window(w) && (wp & 0xFFFF) >= 0x8000) {
                docker* d = docker_at_index(int(wp & 0x7FFF));
                if (HWND t = docker_window(d)) SendMessageW(t, DKM_ACTIVATE, 0, 0);
                return 0;
            }
            return previous(w, h, msg, wp, lp);
        case DKM_HOST_MENU:
            if (lp) h->menu = *reinterpret_cast<HMENU*>(lp);
            dock_refresh_focus(GetFocus());
            return 0;
        case SPM_HOST_CLOSING:
        case DKM_SAVE_STATE:
            if (!previous(w, h, msg, wp, lp)) save_layout(w, h);
            return 0;
        case DKM_ACCEPTS: return accepts(h, uint32_t(wp)) ? 1 : -1;
        case DKM_DROP_TARGET: {
            if (LRESULT r = previous(w, h, msg, wp, lp)) return r;
            auto* target = reinterpret_cast<splitter_drop_record*>(lp);
            if (dock_host_accepts_hook && !dock_host_accepts_hook(w, HWND(wp))) return -1;
            LRESULT r = drop_target(w, HWND(wp), target);
            if (r == 1 && dock_host_move_hook) {
                dock_host_move_hook(w, HWND(wp), target);
                if (target->side == -1) return -1;
            }
            return r;
        }
        case DKM_RESTORE_LAYOUT: restore_layout(w, h); return 0;
        case DKM_CLIENT:
        case 5160: return LRESULT(h->client);
        case DKM_FLAGS_ANSWER: return (h->flags & DHF_ANSWERED) ? 1 : 0;
        case DKM_SET_CLIENT:
            h->client = HWND(wp);
            if (lp) fit_client(w, h);
            return 0;
        default: return previous(w, h, msg, wp, lp);
    }
}

}  // namespace

dock_host_record* dock_host_of(HWND w) {
    return w ? reinterpret_cast<dock_host_record*>(hwnd_data_find(w, DOCK_SLOT_HOST)) : nullptr;
}

bool dock_attach_record(HWND w, uint32_t key, uint32_t mask, HWND client, HMENU menu, uint32_t host_flags) {
    if (!w || !IsWindow(w)) return false;
    if (dock_host_of(w)) return true;
    auto* h = static_cast<dock_host_record*>(calloc(1, sizeof(dock_host_record)));
    if (!h) return false;
    h->mask = mask;
    h->client = client;
    h->menu = menu;
    h->layout_key = key == DOCK_KEY_SESSION ? 0 : key;
    h->flags = host_flags;
    h->previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    hwnd_slot_set(w, DOCK_SLOT_HOST, uintptr_t(h), [](uintptr_t v) { free(reinterpret_cast<void*>(v)); });
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(host_proc));
    attach_window_data(w);
    SendMessageW(w, DKM_RESTORE_LAYOUT, 0, 0);
    return true;
}

void dock_strip(RECT* r, uint32_t side, int size) {
    int w = r->right - r->left, h = r->bottom - r->top;
    if (side & DOCK_SIDE_HORIZONTAL) {
        int n = size > 0 ? size : w / 4 + 3;
        if (side & DOCK_SIDE_FAR) r->left = r->right - n;
        else r->right = r->left + n;
    } else {
        int n = size > 0 ? size : h / 4 + 3;
        if (side & DOCK_SIDE_FAR) r->top = r->bottom - n;
        else r->bottom = r->top + n;
    }
}
