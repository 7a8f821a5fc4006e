// Explorer drops: the names travel in a block of global memory behind a
// handle, made for one message and freed after the host has answered.
#include "explorer_drop.h"
#include <cstdlib>
#include <cstring>
#include "explorer_list.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/imagelist_model.h"
#include "../platform/dialogs/dialog_box.h"

// Moves a set of object names from a source list to the window that takes them, and carries out
// drops on the tree and on an object list. explorer_drag_end settles the action and calls
// explorer_drop_send, which finds the host, packs the names into a block and sends it. The
// receivers open that block through mapped, which unlocks it on every return. The sender frees the
// block once the message returns, so a receiver must finish with the header and names inside its
// handler.
intptr_t (*explorer_gui_drop_hook)(HWND under, const char16_t* names, POINT point, uint32_t shift) = nullptr;

namespace {

// Counts the terminators too: "a" and "bc" give 2 + 3 units and 1 for the closing empty name, 6 in
// all. An empty list gives 1.
size_t names_units(const char16_t* names) {
    size_t n = 0;
    while (names[n]) {
        while (names[n]) n++;
        n++;
    }
    return n + 1;   // the empty name that ends them
}

struct mapped {
    HGLOBAL h;
    explorer_drop_header* header;
    explicit mapped(HGLOBAL block) : h(block), header(static_cast<explorer_drop_header*>(GlobalLock(block))) {}
    ~mapped() {
        if (header) GlobalUnlock(h);
    }
    const char16_t* names() const {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint16_t*>(header) + header->names_offset);
    }
    bool whole() const {
        // a block must hold its header and end with an empty name
        size_t size = GlobalSize(h);
        // The order matters: the size is checked before names_offset is read. An offset of 20
        // units is byte 40, where the header ends.
        if (!header || size < sizeof(explorer_drop_header) + 2 || header->names_offset != 20) return false;
        const char16_t* s = names();
        size_t units = (size - sizeof(explorer_drop_header)) / 2;
        // The search stays within the block's size, so once it succeeds the names can be walked
        // without a length. An empty name in first place also counts as the end.
        for (size_t i = 0; i < units; i++)
            if (!s[i] && (i == 0 || !s[i - 1])) return true;
        return false;
    }
};

bool busy_refusal() { return !explorer_check_idle(u"drop objects", 0); }

}  // namespace

HGLOBAL explorer_drop_block(const char16_t* names, uint32_t keys, uint32_t scope, POINT point) {
    size_t units = names_units(names);
    HGLOBAL h = GlobalAlloc(GHND, sizeof(explorer_drop_header) + units * 2);
    if (!h) return 0;
    auto* header = static_cast<explorer_drop_header*>(GlobalLock(h));
    if (!header) {
        GlobalFree(h);
        return 0;
    }
    header->names_offset = 20;
    header->keys = keys;
    header->scope = scope;
    header->x = point.x;
    header->y = point.y;
    memcpy(reinterpret_cast<uint8_t*>(header) + sizeof(explorer_drop_header), names, units * 2);
    GlobalUnlock(h);
    return h;
}

// A host returned here may still have declined: the walk ends at a top-level window whatever it
// answers. Callers that need a willing host ask again.
HWND explorer_drop_host(HWND under) {
    if (!under || !IsWindow(under) || !is_own_instance_window(under)) return 0;
    HWND w = under;
    while (true) {
        if (SendMessageW(w, EXPLORER_DROP_ASK, 0, 0)) return w;
        HWND parent = parent_if_child(w);
        if (!parent) return w;   // the top-level window takes it all the same
        w = parent;
    }
}

intptr_t explorer_drop_send(HWND under, HWND source_list, uint32_t keys, POINT point, int scope) {
    HWND host = explorer_drop_host(under);
    if (!host) return 0;
    char16_t* names = object_list_selected_names(source_list);
    if (!names) return 0;
    intptr_t answer = 0;
    // Asked a second time to tell a willing host from a top-level window where the walk merely
    // ended.
    if (!SendMessageW(host, EXPLORER_DROP_ASK, 0, 0)) {
        // a session or GUI object's window raises its DropObjects event
        if (explorer_gui_drop_hook) {
            // The hook numbers the keys differently: shift 4 becomes 1 and copy 8 becomes 2, so
            // both together, 12, arrive as 3.
            uint32_t shift = (keys & DRAG_KEY_SHIFT ? 1 : 0) | (keys & DRAG_KEY_COPY ? 2 : 0);
            answer = explorer_gui_drop_hook(under, names, point, shift);
        }
        free(names);
        return answer;
    }
    HGLOBAL block = explorer_drop_block(names, keys, uint32_t(scope), point);
    // The block holds its own copy, so the list's names are released before the send, whether or
    // not the block could be made.
    free(names);
    if (!block) return 0;
    answer = SendMessageW(host, EXPLORER_DROP, WPARAM(under), LPARAM(block));
    GlobalFree(block);
    return answer;
}

intptr_t explorer_tree_drop(HWND host, HWND under, HGLOBAL block) {
    if (busy_refusal()) return 0;
    wstree_data* d = wstree_of(host);
    mapped m(block);
    if (!d || !m.whole() || under != d->tree) return 0;
    POINT p{m.header->x, m.header->y};
    ScreenToClient(d->tree, &p);
    TVHITTESTINFO hit{};
    hit.pt = p;
    HTREEITEM item = HTREEITEM(SendMessageW(d->tree, TVM_HITTEST, 0, LPARAM(&hit)));
    intptr_t answer = 0;
    if (item) {
        // the path is copied: the copies refresh the tree
        const char16_t* path = tree_item_path(d->tree, item);
        size_t n = 0;
        while (path[n]) n++;
        auto* target = static_cast<char16_t*>(malloc((n + 1) * 2));
        memcpy(target, path, (n + 1) * 2);
        // The third argument is true when the copy key is absent, so a plain drop moves.
        answer = explorer_copy_names(m.names(), target, !(m.header->keys & DRAG_KEY_COPY), int(m.header->scope));
        free(target);
    }
    SendMessageW(d->tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    return answer;
}

intptr_t explorer_tree_drag_over(HWND host, HWND under, HGLOBAL block) {
    wstree_data* d = wstree_of(host);
    mapped m(block);
    // Just the header is required here, not whole(): the block explorer_drag_over sends has no
    // names and an offset of 0, which whole() would reject.
    if (!d || !m.header) return 0;
    HTREEITEM item = 0;
    if (under == d->tree) {
        POINT p{m.header->x, m.header->y};
        ScreenToClient(d->tree, &p);
        TVHITTESTINFO hit{};
        hit.pt = p;
        item = HTREEITEM(SendMessageW(d->tree, TVM_HITTEST, 0, LPARAM(&hit)));
    }
    // the picture is hidden while the tree repaints its highlight
    bool shown = imagelist_drag_state().shown;
    if (shown) ImageList_DragShowNolock(0);
    // With no item under the mouse this passes 0, which clears the previous highlight.
    SendMessageW(d->tree, TVM_SELECTITEM, TVGN_DROPHILITE, LPARAM(item));
    if (shown) {
        UpdateWindow(d->tree);
        ImageList_DragShowNolock(1);
    }
    return item ? 1 : 0;
}

intptr_t explorer_list_drop(HWND container, HWND under, HGLOBAL block) {
    if (busy_refusal()) return 0;
    mapped m(block);
    HWND list = GetDlgItem(container, OBJECT_LIST_ID);
    if (!m.whole() || !list || under != list) return 0;
    int copied = explorer_copy_as(list, m.names());
    if (copied && explorer_refresh_hook) explorer_refresh_hook(true);
    return copied;
}

int explorer_drag_end(HWND list, HWND under, POINT point, bool right_button, int menu_choice, int scope) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // After a right drag the menu's number is itself the action, and 0, a menu left without a
    // choice, cancels. The keys decide for a left drag.
    int action = right_button ? (menu_choice > 0 ? menu_choice : DRAG_CANCEL) : ctrl ? DRAG_COPY : DRAG_MOVE;
    if (action == DRAG_CANCEL) return action;
    if (under != list || action == DRAG_COPY) {
        uint32_t keys = (action == DRAG_COPY || ctrl ? DRAG_KEY_COPY : 0) | (shift ? DRAG_KEY_SHIFT : 0);
        explorer_drop_send(under, list, keys, point, scope);
        return action;
    }
    // a move onto its own list only moves the icon
    int item = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    // Of several selected items, the first one found is moved.
    if (item >= 0) {
        POINT p = point;
        ScreenToClient(list, &p);
        SendMessageW(list, LVM_SETITEMPOSITION32, WPARAM(item), LPARAM(&p));
    }
    return action;
}
