// SelItems of TreeView and ListView objects: read from the control item by
// item (depth-first for a tree), written into it from the record, and kept
// in the record as the control's selection changes.
#include <unordered_map>

#include "ctl_selection_sync.h"
#include "ctl_views.h"
#include "gui_defer.h"
#include "gui_model.h"
#include "wndproc.h"
#include "../platform/comctl/view_controls.h"

namespace {

constexpr int ID_SELITEMS = 137;
std::unordered_map<int, int32_t> refresh_waiting;   // objects whose refresh is queued, by serial
int writing = 0;                          // our own write: its changes are read once at its end

bool is_view(int n) {
    int cls = gui_class_of(n);
    return cls == VC_TREEVIEW || cls == VC_LISTVIEW;
}

// The tree's items in depth-first order into fn(handle).
template <typename F>
void tree_each(HWND w, F fn) {
    tree_items_in_order(w, [](uintptr_t h, int, void* data) { (*static_cast<F*>(data))(HTREEITEM(h)); }, &fn);
}

void put_bit(pocket* b, uint64_t i, bool on) {
    uint8_t* p = static_cast<uint8_t*>(pocket_data(b)) + (i >> 3);
    uint8_t m = uint8_t(0x80 >> (i & 7));
    *p = on ? uint8_t(*p | m) : uint8_t(*p & ~m);
}

bool tree_selected(HWND w, HTREEITEM h) {
    TVITEMW it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = h;
    it.stateMask = 0xFF;
    SendMessageW(w, TVM_GETITEMW, 0, LPARAM(&it));
    return it.state & TVIS_SELECTED;
}

bool list_selected(HWND w, int i) {
    LVITEMW it{};
    it.mask = LVIF_STATE;
    it.iItem = i;
    it.stateMask = 0xFF;
    SendMessageW(w, LVM_GETITEMW, 0, LPARAM(&it));
    return it.state & LVIS_SELECTED;
}

// Element k of a SelItems value: a scalar stands for every item.
bool wanted(word v, uint64_t k) {
    if (!v || !gui_count(v)) return false;
    if (pocket_rank(as_pocket(v)) == 0) return gui_num_at(v, 0) != 0;
    return k < gui_count(v) && gui_num_at(v, k) != 0;
}

void queued_refresh(int n, int) {
    refresh_waiting.erase(n);
    view_sel_items_refresh(n);
}

}  // namespace

pocket* view_sel_items_read(int n, HWND w) {
    if (!is_view(n)) return nullptr;
    if (!w) w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    bool tree = gui_class_of(n) == VC_TREEVIEW;
    int64_t count = SendMessageW(w, tree ? TVM_GETCOUNT : LVM_GETITEMCOUNT, 0, 0);
    if (count <= 0) return add_ref(shared_empty_numeric());
    pocket* r = pocket_alloc(ET_BOOLEAN, 1, uint64_t(count));
    for (int64_t i = 0; i < count; i++) put_bit(r, uint64_t(i), false);
    if (tree) {
        int64_t k = 0;
        tree_each(w, [&](HTREEITEM h) {
            if (k < count) put_bit(r, uint64_t(k), tree_selected(w, h));
            k++;
        });
    } else {
        for (int64_t i = 0; i < count; i++) put_bit(r, uint64_t(i), list_selected(w, int(i)));
    }
    return r;
}

void view_sel_items_write(int n, HWND w) {
    if (!is_view(n)) return;
    if (!w) w = HWND(gui_window_handle(n));
    word v = w ? gui_other_value(n, ID_SELITEMS) : 0;
    if (!v || !gui_count(v)) return;
    writing++;
    gui_quiet_change++;
    if (gui_class_of(n) == VC_TREEVIEW) {
        uint64_t k = 0;
        tree_each(w, [&](HTREEITEM h) {
            bool on = wanted(v, k++);
            TVITEMW it{};
            it.mask = TVIF_STATE | TVIF_HANDLE;
            it.hItem = h;
            it.stateMask = TVIS_SELECTED;
            it.state = on ? TVIS_SELECTED : 0;
            SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
            // the last selected item in tree order ends as the caret item
            if (on) SendMessageW(w, TVM_SELECTITEM, TVGN_CARET, LPARAM(h));
        });
    } else {
        int count = int(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; i++) {
            LVITEMW it{};
            it.mask = LVIF_STATE;
            it.iItem = i;
            it.stateMask = 0xFF;
            SendMessageW(w, LVM_GETITEMW, 0, LPARAM(&it));
            it.state = wanted(v, uint64_t(i)) ? (it.state | LVIS_SELECTED) : (it.state & ~LVIS_SELECTED);
            it.stateMask = 0xFF;
            SendMessageW(w, LVM_SETITEMW, 0, LPARAM(&it));
        }
    }
    gui_quiet_change--;
    writing--;
}

void view_sel_items_refresh(int n, HWND w) {
    if (!gui_record(n)) return;
    if (pocket* v = view_sel_items_read(n, w)) gui_other_store(n, ID_SELITEMS, v);
}

void view_selection_changed(int n) {
    // told in the middle of someone's change: read at the next safe point
    if (writing || !is_view(n)) return;
    int32_t serial = gui_head(n)[H_SERIAL];
    auto it = refresh_waiting.find(n);
    if (it != refresh_waiting.end() && it->second == serial) return;   // queued already
    refresh_waiting[n] = serial;
    defer_gui_action(n, queued_refresh, 0);
}
