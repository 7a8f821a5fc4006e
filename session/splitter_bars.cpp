// A splitter host's bars sorted by position, kept for a layout pass.
#include "splitter_bars.h"
#include <cstdlib>
#include "../gui/hwnd_data.h"

// Keeps a host's bars in two arrays, horizontal and vertical, in ascending position. A build walks
// the node tree and inserts the split bars one by one, and the finished block is owned by a slot
// of the host's window data. While a build measures the size before a resize, this pointer stands
// in for the root's rectangle; it is null otherwise.
const RECT* splitter_root_rect_override = nullptr;

namespace {

// Insertion from the top: adding 20 to 10, 30 moves 30 up and puts 20 between. Equal positions
// keep their order of arrival.
void add_sorted(splitter_bar_lists* l, splitter_node* n) {
    int v = (n->flags & SPF_VERTICAL) ? 1 : 0;
    int32_t p = splitter_effective_position(n);
    int& count = l->count[v];
    int at = count;
    while (at > 0 && l->at[v][at - 1] > p) at--;
    if (at == SPLIT_BAR_LIST_MAX) return;   // above every bar of a full list
    if (count == SPLIT_BAR_LIST_MAX) count--;   // the highest drops out
    for (int i = count; i > at; i--) l->bars[v][i] = l->bars[v][i - 1], l->at[v][i] = l->at[v][i - 1];
    l->bars[v][at] = n;
    l->at[v][at] = p;
    count++;
}

// A node without a first child is a pane and ends the descent.
void collect(splitter_bar_lists* l, splitter_node* n) {
    if (!n || !n->first) return;
    if (n->bar) add_sorted(l, n);
    collect(l, n->first);
    collect(l, n->second);
}

void fill(splitter_bar_lists* l, HWND host, bool before_resize) {
    l->count[0] = l->count[1] = 0;
    splitter_host_record* h = splitter_host_of(host);
    if (!h) return;
    RECT previous{};
    if (before_resize && h->window.right > h->window.left) {
        // the client area the host had before its size changed, at 0,0
        previous = RECT{0, 0, h->window.right - h->window.left, h->window.bottom - h->window.top};
        // With a zero wParam the message turns a window rectangle into its client rectangle in
        // place.
        SendMessageW(host, WM_NCCALCSIZE, 0, LPARAM(&previous));
        previous = RECT{0, 0, previous.right - previous.left, previous.bottom - previous.top};
        splitter_root_rect_override = &previous;
    }
    collect(l, h->root);
    // Must be cleared before returning, since it points at a local.
    splitter_root_rect_override = nullptr;
}

}  // namespace

void splitter_bar_lists_build(HWND host, bool before_resize) {
    splitter_bar_lists_drop(host);
    auto* l = static_cast<splitter_bar_lists*>(malloc(sizeof(splitter_bar_lists)));
    if (!l) return;
    fill(l, host, before_resize);
    hwnd_slot_set_owned(host, SPLIT_SLOT_BAR_LISTS, l);
}

// the slot's release frees the block
void splitter_bar_lists_drop(HWND host) { hwnd_slot_remove(host, SPLIT_SLOT_BAR_LISTS); }

const splitter_bar_lists* splitter_bar_lists_of(HWND host) {
    return reinterpret_cast<const splitter_bar_lists*>(hwnd_data_find(host, SPLIT_SLOT_BAR_LISTS));
}

// The caller's array needs room for SPLIT_BAR_LIST_MAX entries.
int splitter_parallel_bars(const splitter_node* n, splitter_node** out) {
    HWND host = splitter_host_of_node(n);
    const splitter_bar_lists* kept = splitter_bar_lists_of(host);
    splitter_bar_lists* own = nullptr;
    if (!kept) {
        own = static_cast<splitter_bar_lists*>(malloc(sizeof(splitter_bar_lists)));
        if (!own) return 0;
        fill(own, host, false);
        kept = own;
    }
    int v = (n->flags & SPF_VERTICAL) ? 1 : 0, count = 0;
    for (int i = 0; i < kept->count[v]; i++) {
        splitter_node* q = kept->bars[v][i];
        if (q != n && q->bar && !(q->flags & SPF_MOVING)) out[count++] = q;
    }
    // Null when the host's lists were used, which free accepts.
    free(own);
    return count;
}
