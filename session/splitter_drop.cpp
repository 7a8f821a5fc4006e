// Where a window dragged for docking would land in a splitter host: the pane
// under the cursor and the side of it nearest the cursor, and the names of
// the sides.
#include <cstdlib>
#include "splitter_tree.h"
#include "config.h"

namespace {

// Finds the pane and side where a dragged window would dock. The tree is first changed for the
// moment as if the dragged pane were already gone, then the deepest node under the cursor is found
// and its side chosen by the rectangle's diagonals. The tree is put back before returning, so the
// steps between must not leave early.
constexpr int32_t LANGUAGE_BAR_SPLIT = int32_t(0x80000800u);

// Reads leading digits only: "45px" gives 45, and no digits gives 30. The bound on n ends the loop
// before the number can overflow.
int hit_size() {
    static int size = -1;   // read once
    if (size < 0) {
        const char16_t* v = config_value(u"DockerHitSize");
        int n = 0;
        bool any = false;
        for (; v && *v >= u'0' && *v <= u'9' && n < 100000; v++) n = n * 10 + (*v - u'0'), any = true;
        size = any ? n : 30;
    }
    return size;
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Stops at a split when the cursor is over neither child, as on the bar between them.
splitter_node* deepest(splitter_node* n, POINT p) {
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

// d1 and d2 are the heights of the two diagonals at x. In a 200 by 100 rectangle at 0,0, the point
// 20,50 has d1 10 and d2 90 and lies between them in the left half, so the side is 6; 100,5 is
// above both, giving 3.
int side_of(const RECT& r, POINT p) {
    int w = r.right - r.left, h = r.bottom - r.top, x = p.x - r.left;
    if (w <= 0 || h <= 0) return -1;
    double d1 = r.top + h * (double(x) / w), d2 = r.top + h * (1 - double(x) / w);
    if (x < w / 2) return p.y < d1 ? 3 : p.y > d2 ? 9 : 6;
    return p.y < d2 ? 3 : p.y > d1 ? 9 : 12;
}

// A side the parent split is collapsed towards takes nothing.
bool refused(const splitter_node* n, int side) {
    const splitter_node* p = n->parent;
    if (!p || p->id == LANGUAGE_BAR_SPLIT) return false;
    bool v = p->flags & SPF_VERTICAL;
    if (p->flags & SPF_AT_MINIMUM) return v ? side == 6 : side == 3;
    if (p->flags & SPF_AT_MAXIMUM) return v ? side == 12 : side == 9;
    return false;
}

}  // namespace

const char16_t* dock_side_name(int side) {
    switch (side) {
        case 3: return u"Top";
        case 6: return u"Left";
        case 9: return u"Bottom";
        case 12: return u"Right";
        case -1: return u"None";
        default: return u"";
    }
}

bool splitter_drop_target(HWND host, HWND dragged, splitter_drop_record* record) {
    splitter_node* root = splitter_root(host);
    if (!root || !record) return false;
    POINT p = record->cursor;
    ScreenToClient(host, &p);
    // a pane of this host being dragged is looked past: its split stands as its sibling
    splitter_node* leaf = splitter_leaf_of_pane(root, dragged);
    splitter_node* parent = leaf ? leaf->parent : nullptr;
    splitter_node kept{};
    splitter_node* sibling = nullptr;
    if (parent) {
        // The split takes on its sibling's content, and this copy is what restores it.
        kept = *parent;
        sibling = parent->first == leaf ? parent->second : parent->first;
        parent->first = sibling->first;
        parent->second = sibling->second;
        parent->flags = sibling->flags;
        parent->position = sibling->position;
        parent->thickness = sibling->thickness;
        if (!parent->parent) parent->pane = host;
        else parent->pane = sibling->pane;
        if (parent->first) parent->first->parent = parent, parent->second->parent = parent;
    }
    splitter_node* n = deepest(root, p);
    RECT r;
    splitter_node_rect(n, &r);
    int hit = hit_size(), side = -1;
    bool near_edge = p.x < r.left + hit || p.x >= r.right - hit || p.y < r.top + hit || p.y >= r.bottom - hit;
    bool found = false;
    // A root that is split takes no drop itself, but an unsplit root does.
    if (inside(r, p) && near_edge && (n != root || !root->first)) {
        side = side_of(r, p);
        found = side >= 0 && !refused(n, side);
    }
    if (parent) {
        if (sibling->first) sibling->first->parent = sibling, sibling->second->parent = sibling;
        *parent = kept;
    }
    // Side and rectangle are filled in even when the answer is false; a refused side is still
    // reported.
    record->side = side;
    record->rect = r;
    MapWindowPoints(host, 0, reinterpret_cast<POINT*>(&record->rect), 2);
    return found;
}
