// The splitter tree of a host: node rectangles and bar positions, inserting
// and removing panes, moving bars within their limits, collapsing, and the
// layout pass that places panes and bars.
#include "splitter_tree.h"
#include "splitter_bars.h"
#include <cstdlib>
#include "../gui/hwnd_data.h"

namespace {

constexpr uint32_t COLLAPSED = SPF_AT_MINIMUM | SPF_AT_MAXIMUM;

bool vertical(const splitter_node* n) { return n->flags & SPF_VERTICAL; }

int near_of(const RECT& r, bool v) { return v ? r.left : r.top; }
int far_of(const RECT& r, bool v) { return v ? r.right : r.bottom; }

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

splitter_node* root_of(const splitter_node* n) {
    while (n->parent) n = n->parent;
    return const_cast<splitter_node*>(n);
}

// The host client extent along the node's axis, which far-edge positions count from.
int host_extent(const splitter_node* n) {
    RECT c{};
    if (splitter_root_rect_override) c = *splitter_root_rect_override;
    else GetClientRect(root_of(n)->pane, &c);
    return vertical(n) ? c.right - c.left : c.bottom - c.top;
}

int stored_position(const splitter_node* n) {
    return (n->flags & SPF_FROM_FAR) ? host_extent(n) - n->position : n->position;
}

void store_position(splitter_node* n, int p) { n->position = (n->flags & SPF_FROM_FAR) ? host_extent(n) - p : p; }

void place_pane(splitter_node* n) {
    if (!n->parent || !n->pane || !IsWindow(n->pane)) return;
    RECT r;
    splitter_node_rect(n, &r);
    // without the keep-order flag the pane comes to the top of its siblings
    unsigned order = (n->parent->flags & SPF_KEEP_ORDER) ? SWP_NOZORDER : 0;
    SetWindowPos(n->pane, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, order | SWP_NOACTIVATE);
    UpdateWindow(n->pane);
}

void place_bar(splitter_node* n) {
    if (!n->bar || !IsWindow(n->bar)) return;
    RECT r;
    splitter_bar_rect(n, &r);
    MoveWindow(n->bar, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    ShowWindow(n->bar, (n->flags & SPF_HIDDEN) ? SW_HIDE : SW_SHOWNA);
    EnableWindow(n->bar, (n->flags & SPF_DISABLED) ? 0 : 1);
    InvalidateRect(n->bar, nullptr, 1);
    UpdateWindow(n->bar);
}

splitter_node* new_node() {
    auto* n = static_cast<splitter_node*>(calloc(1, sizeof(splitter_node)));
    if (n) n->thickness = -1;
    return n;
}

splitter_node* deepest_at(splitter_node* n, POINT p) {
    while (n->first) {
        RECT a, b;
        splitter_node_rect(n->first, &a);
        splitter_node_rect(n->second, &b);
        if (inside(a, p)) n = n->first;
        else if (inside(b, p)) n = n->second;
        else break;
    }
    return n;
}

// A visible child of the host under the point, unless it is the other pane or inside it.
HWND window_under(HWND host, POINT p, HWND other) {
    HWND w = ChildWindowFromPoint(host, p);
    if (!w || w == host || !IsWindowVisible(w) || splitter_node_of_bar(w)) return 0;
    if (other && other != SPLIT_WINDOW_UNDER_POINT && (w == other || IsChild(other, w))) return 0;
    return w;
}

void notify_orientation(splitter_node* n) {
    if (!n) return;
    if (n->pane && n->parent && IsWindow(n->pane)) SendMessageW(n->pane, SPM_ORIENTATION, 0, 0);
}

void drop_bar(splitter_node* n) {
    if (!n->bar) return;
    HWND b = n->bar;
    n->bar = 0;
    hwnd_slot_remove(b, SPLIT_SLOT_NODE);
    if (IsWindow(b)) DestroyWindow(b);
}


// Whether the two bars face each other across the split axis.
bool overlapping(const splitter_node* a, const splitter_node* b) {
    RECT x, y;
    splitter_bar_rect(a, &x);
    splitter_bar_rect(b, &y);
    return vertical(a) ? x.top < y.bottom && y.top < x.bottom : x.left < y.right && y.left < x.right;
}

int saved_position(const splitter_node* n) {
    return (n->flags & SPF_FROM_FAR) ? host_extent(n) - n->saved : n->saved;
}

// Parallel bars give way to a bar moving from one position to another, and
// those it pushed before come back behind it as far as where they stood.
void push_neighbours(splitter_node* n, int from, int to) {
    if (from == to) return;
    splitter_node* bars[SPLIT_BAR_LIST_MAX];
    int count = splitter_parallel_bars(n, bars);
    int half = splitter_thickness(n) / 2;
    bool toward_near = to < from;
    splitter_node* next = nullptr;
    int next_at = 0;
    for (int i = 0; i < count; i++) {
        splitter_node* q = bars[i];
        if (!overlapping(q, n)) continue;
        int at = splitter_effective_position(q);
        bool ahead = toward_near ? at < from : at > from;
        if (ahead && (!next || (toward_near ? at > next_at : at < next_at))) next = q, next_at = at;
    }
    if (next) {
        int gap = (toward_near ? splitter_minimum(next->second) : splitter_minimum(next->first)) +
                  splitter_thickness(next) / 2 + half;
        bool short_of = toward_near ? to - next_at < gap : next_at - to < gap;
        if (short_of) {
            uint32_t flag = toward_near ? SPF_PUSHED_NEAR : SPF_PUSHED_FAR;
            if (!(next->flags & (SPF_PUSHED_NEAR | SPF_PUSHED_FAR))) next->saved = next->position;
            next->flags |= flag;
            (toward_near ? next->pushed_near : next->pushed_far) = n;
            int place = toward_near ? to - gap : to + gap;
            splitter_move(next, place - splitter_thickness(next) / 2, 2, 0);
            next->flags |= flag;
        }
    }
    // those this bar pushed the other way follow it back
    for (int i = 0; i < count; i++) {
        splitter_node* q = bars[i];
        uint32_t flag = toward_near ? SPF_PUSHED_FAR : SPF_PUSHED_NEAR;
        if (!(q->flags & flag) || (toward_near ? q->pushed_far : q->pushed_near) != n) continue;
        int gap = (toward_near ? splitter_minimum(q->first) : splitter_minimum(q->second)) + splitter_thickness(q) / 2 + half;
        int place = toward_near ? to + gap : to - gap, home = saved_position(q);
        bool home_reached = toward_near ? place <= home : place >= home;
        if (home_reached) place = home;
        splitter_move(q, place - splitter_thickness(q) / 2, 2, 0);
        if (home_reached) q->flags &= ~flag;
        else q->flags |= flag;
    }
}

}  // namespace

HWND (*splitter_dock_create)(HWND host, int64_t key, const RECT* place, int flags) = nullptr;

splitter_host_record* splitter_host_of(HWND host) {
    return host ? reinterpret_cast<splitter_host_record*>(hwnd_data_find(host, SPLIT_SLOT_HOST)) : nullptr;
}

splitter_node* splitter_root(HWND host) {
    splitter_host_record* h = splitter_host_of(host);
    return h ? h->root : nullptr;
}

splitter_node* splitter_node_of_bar(HWND bar) {
    return bar ? reinterpret_cast<splitter_node*>(hwnd_data_find(bar, SPLIT_SLOT_NODE)) : nullptr;
}

HWND splitter_host_of_node(const splitter_node* node) { return root_of(node)->pane; }

int splitter_thickness(const splitter_node* n) {
    if (!n->first) return 0;
    if (n->thickness == -1) return 3;
    if (n->thickness == -2) return GetSystemMetrics(SM_CXSIZEFRAME);
    return n->thickness;
}

int splitter_minimum(const splitter_node* n) { return n && (n->flags & SPF_MINIMUM_SET) ? n->minimum : 0; }
int splitter_maximum(const splitter_node* n) {
    return n && (n->flags & SPF_MAXIMUM_SET) ? n->maximum : SPLIT_NO_MAXIMUM;
}

void splitter_node_rect(const splitter_node* n, RECT* out) {
    if (!n->parent) {
        if (splitter_root_rect_override) *out = *splitter_root_rect_override;
        else GetClientRect(n->pane, out);
        SendMessageW(n->pane, SPM_CLIENT_RECT, 0, LPARAM(out));
        return;
    }
    const splitter_node* p = n->parent;
    splitter_node_rect(p, out);
    int t = splitter_thickness(p), e = splitter_effective_position(p);
    bool v = vertical(p);
    int cut_end = e - t / 2, cut_start = e - t / 2 + t;
    if (n == p->first) (v ? out->right : out->bottom) = cut_end;
    else (v ? out->left : out->top) = cut_start;
}

int splitter_effective_position(const splitter_node* n) {
    if (!(n->flags & COLLAPSED) || !n->first) return stored_position(n);
    RECT r;
    splitter_node_rect(n, &r);
    bool v = vertical(n);
    int near = near_of(r, v), far = far_of(r, v), t = splitter_thickness(n), h = t / 2, odd = t & 1;
    if (n->flags & SPF_AT_MAXIMUM) {
        int p = far - h - splitter_minimum(n->second) - odd;
        if (p - h - near > splitter_maximum(n->first)) p = near + splitter_maximum(n->first) + h;
        return p;
    }
    int p = near + splitter_minimum(n->first) + h + odd;
    if (far - (p - h + t) > splitter_maximum(n->second)) p = far - h - splitter_maximum(n->second);
    return p;
}

void splitter_bar_rect(const splitter_node* n, RECT* out) {
    splitter_node_rect(n, out);
    int t = splitter_thickness(n), e = splitter_effective_position(n);
    if (vertical(n)) out->left = e - t / 2, out->right = out->left + t;
    else out->top = e - t / 2, out->bottom = out->top + t;
}

splitter_node* splitter_leaf_of_pane(splitter_node* n, HWND pane) {
    if (!n || !pane) return nullptr;
    if (!n->first) return n->pane == pane && n->parent ? n : nullptr;
    if (splitter_node* f = splitter_leaf_of_pane(n->first, pane)) return f;
    return splitter_leaf_of_pane(n->second, pane);
}

int splitter_node_count(const splitter_node* n) {
    return n ? 1 + splitter_node_count(n->first) + splitter_node_count(n->second) : 0;
}

int splitter_bar_count(const splitter_node* n) {
    return n ? (n->bar ? 1 : 0) + splitter_bar_count(n->first) + splitter_bar_count(n->second) : 0;
}

void splitter_free_subtree(splitter_node* n) {
    if (!n) return;
    splitter_free_subtree(n->first);
    splitter_free_subtree(n->second);
    n->first = n->second = nullptr;
    drop_bar(n);
    if (n->parent) free(n);
}

void splitter_layout_subtree(splitter_node* n) {
    if (!n) return;
    if (!n->first) {
        place_pane(n);
        return;
    }
    splitter_layout_subtree(n->second);
    splitter_layout_subtree(n->first);
    place_bar(n);
}

void splitter_layout(HWND host) {
    splitter_host_record* h = splitter_host_of(host);
    if (!h) return;
    bool built = !splitter_bar_lists_of(host);
    if (built) splitter_bar_lists_build(host, false);
    splitter_layout_subtree(h->root);
    if (built) splitter_bar_lists_drop(host);
    if (!IsIconic(host)) GetWindowRect(host, &h->window);
}

HWND splitter_insert(HWND host, const splitter_insert_request* q) {
    splitter_node* root = splitter_root(host);
    if (!root || !q) return 0;
    POINT p{q->x, q->y};
    splitter_node* target = deepest_at(root, p);
    if (target->first) return 0;   // the point lies on a bar
    HWND first = q->first, second = q->second;
    if (first == SPLIT_WINDOW_UNDER_POINT) first = window_under(host, p, second);
    if (second == SPLIT_WINDOW_UNDER_POINT) second = window_under(host, p, first);
    splitter_node* a = new_node();
    splitter_node* b = new_node();
    if (!a || !b) {
        free(a);
        free(b);
        return 0;
    }
    a->parent = b->parent = target;
    a->pane = first;
    b->pane = second;
    // the limits stay with the window that was there
    splitter_node* keeper = target->parent && target->pane == first ? a : target->parent && target->pane == second ? b : nullptr;
    if (keeper) {
        keeper->minimum = target->minimum;
        keeper->maximum = target->maximum;
        keeper->flags |= target->flags & (SPF_MINIMUM_SET | SPF_MAXIMUM_SET);
    }
    uint32_t keep = target->flags & (SPF_MINIMUM_SET | SPF_MAXIMUM_SET);
    int32_t old_min = target->minimum, old_max = target->maximum;
    HWND old_pane = target->pane;
    target->first = a;
    target->second = b;
    if (target->parent) target->pane = 0;
    target->flags = q->flags | (target->parent ? keep : 0);
    target->thickness = q->thickness;
    target->id = q->id;
    target->minimum = q->minimum;
    int at = (q->flags & SPF_VERTICAL) ? q->x : q->y;
    store_position(target, at);
    if (!splitter_make_bar(host, target)) {
        target->first = target->second = nullptr;
        target->pane = old_pane;
        target->flags = keep;
        target->minimum = old_min;
        target->maximum = old_max;
        free(a);
        free(b);
        return 0;
    }
    notify_orientation(a);
    notify_orientation(b);
    splitter_layout_subtree(target);
    return target->bar;
}

bool splitter_remove_pane(HWND host, HWND pane) {
    splitter_node* leaf = splitter_leaf_of_pane(splitter_root(host), pane);
    return leaf && splitter_remove_leaf(host, leaf);
}

bool splitter_remove_leaf(HWND host, splitter_node* leaf) {
    if (!leaf || !leaf->parent || leaf->first) return false;
    splitter_node* parent = leaf->parent;
    splitter_node* sibling = parent->first == leaf ? parent->second : parent->first;
    drop_bar(parent);
    parent->first = sibling->first;
    parent->second = sibling->second;
    parent->bar = sibling->bar;
    parent->flags = (sibling->flags & ~(SPF_MINIMUM_SET | SPF_MAXIMUM_SET)) | (parent->flags & (SPF_MINIMUM_SET | SPF_MAXIMUM_SET));
    parent->thickness = sibling->thickness;
    parent->position = sibling->position;
    parent->colour = sibling->colour;
    parent->id = sibling->id;
    parent->saved = sibling->saved;
    parent->collapse_memory = sibling->collapse_memory;
    if (parent->parent) parent->pane = sibling->pane;
    if (parent->first) parent->first->parent = parent;
    if (parent->second) parent->second->parent = parent;
    if (parent->bar) hwnd_slot_set(parent->bar, SPLIT_SLOT_NODE, uintptr_t(parent), nullptr);
    free(leaf);
    free(sibling);
    if (splitter_node* g = parent->parent) {
        for (splitter_node* c : {g->first, g->second})
            if (c && c->pane) PostMessageW(c->pane, SPM_ORIENTATION, 0, 0);
    }
    splitter_layout(host);
    return true;
}

void splitter_move(splitter_node* n, int near_edge, int mode, uint32_t clear) {
    if (!n || !n->first || (n->flags & SPF_MOVING)) return;
    n->flags |= SPF_MOVING;
    uint32_t old = n->flags & ~SPF_MOVING;
    n->flags &= ~(clear | COLLAPSED);
    int t = splitter_thickness(n), h = t / 2, k = h + (t & 1);
    int p = near_edge + h;
    RECT r;
    splitter_node_rect(n, &r);
    bool v = vertical(n);
    int near = near_of(r, v), far = far_of(r, v);
    if (mode != 2) {
        int min1 = splitter_minimum(n->first), max1 = splitter_maximum(n->first);
        int min2 = splitter_minimum(n->second), max2 = splitter_maximum(n->second);
        if (p <= near + min1 + k) p = near + min1 + k, n->flags |= SPF_AT_MINIMUM;
        if (p > near + max1 + k) p = near + max1 + k, n->flags |= SPF_AT_MAXIMUM;
        if (int64_t(p) + min2 + k >= far) p = far - min2 - k, n->flags |= SPF_AT_MAXIMUM;
        if (int64_t(p) + max2 + k < far) p = far - max2 - k, n->flags |= SPF_AT_MINIMUM;
    }
    HWND host = splitter_host_of_node(n);
    splitter_move_record m{n->id, p, mode, n->first->pane, n->second->pane, RECT{}};
    SendMessageW(host, SPM_MOVING, WPARAM(n->id), LPARAM(&m));
    push_neighbours(n, splitter_effective_position(n), p);
    if (!(n->flags & COLLAPSED)) store_position(n, p);
    splitter_layout_subtree(n);
    splitter_bar_rect(n, &m.bar);
    SendMessageW(host, SPM_MOVED, WPARAM(n->id), LPARAM(&m));
    n->flags &= ~SPF_MOVING;
    uint32_t now = n->flags;
    if (now != old)
        for (splitter_node* c : {n->first, n->second})
            if (c && c->pane && IsWindow(c->pane)) SendMessageW(c->pane, SPM_COLLAPSE_CHANGED, old, LPARAM(now));
}

void splitter_set_collapse(HWND bar, int mode) {
    splitter_node* n = splitter_node_of_bar(bar);
    if (!n) return;
    uint32_t current = n->flags & COLLAPSED;
    if (mode == SPF_AT_MINIMUM || mode == SPF_AT_MAXIMUM) {
        if (mode == SPF_AT_MINIMUM) n->collapse_memory = (n->collapse_memory & 0xFFFF0000u) | current;
        else n->collapse_memory = (n->collapse_memory & 0xFFFFu) | (current << 16);
        n->flags = (n->flags & ~COLLAPSED) | uint32_t(mode);
        splitter_layout_subtree(n);
        return;
    }
    if (mode != 0 || !current) return;
    uint32_t back = (current & SPF_AT_MINIMUM) ? n->collapse_memory & 0xFFFFu : n->collapse_memory >> 16;
    back &= COLLAPSED;
    n->flags = (n->flags & ~COLLAPSED) | back;
    if (back) {
        splitter_layout_subtree(n);
        return;
    }
    // the position kept while collapsed, as a near edge so that the bar comes back where it was
    splitter_move(n, stored_position(n) - splitter_thickness(n) / 2, 0, 0);
}

void splitter_set_position(splitter_node* n, int p) {
    if (!n || !n->first || (n->flags & SPF_MOVING)) return;
    HWND host = splitter_host_of_node(n);
    bool built = !splitter_bar_lists_of(host);
    if (built) splitter_bar_lists_build(host, false);
    n->flags |= SPF_MOVING;
    push_neighbours(n, splitter_effective_position(n), p);
    n->flags &= ~(SPF_MOVING | SPF_PUSHED_NEAR | SPF_PUSHED_FAR);
    store_position(n, p);
    splitter_layout_subtree(n);
    if (built) splitter_bar_lists_drop(host);
}

namespace {

void resize_moves(splitter_node* n, int dx, int dy) {
    if (!n || !n->first) return;
    int d = (n->flags & SPF_VERTICAL) ? dx : dy;
    if ((n->flags & SPF_FROM_FAR) && d) {
        // the bar went with the far edge: its neighbours give way or come back
        int now = splitter_effective_position(n);
        n->flags |= SPF_MOVING;
        push_neighbours(n, now - d, now);
        n->flags &= ~SPF_MOVING;
    }
    resize_moves(n->first, dx, dy);
    resize_moves(n->second, dx, dy);
}

}  // namespace

void splitter_resize_pass(HWND host) {
    splitter_host_record* h = splitter_host_of(host);
    if (!h) return;
    RECT now{};
    GetWindowRect(host, &now);
    int dx = (now.right - now.left) - (h->window.right - h->window.left);
    int dy = (now.bottom - now.top) - (h->window.bottom - h->window.top);
    // the bars in the order they stood before the host changed size
    splitter_bar_lists_build(host, true);
    if (h->window.right > h->window.left && (dx || dy)) resize_moves(h->root, dx, dy);
    splitter_layout(host);
    splitter_bar_lists_drop(host);
}
