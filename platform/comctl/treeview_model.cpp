// The tree view control: items under never-reused handles, texts kept whole,
// states and expansion; clicks, keys and label edits notify the parent.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "imagelist_model.h"
#include "view_controls.h"

namespace {

// Implements the tree view's window procedure on plain data: each window has a tree_state in
// trees, holding item records by handle and the order of roots and children as handle lists.
// Messages enter at tree_proc, which answers simple queries itself and hands the rest to helpers
// for inserting, selecting, expanding, hit testing and editing. Row positions are not stored; they
// are worked out from the expanded items each time they are needed. Changes and user actions go to
// the parent through notify, and several answers can refuse or steer the step. A handler may alter
// the tree while it is being told, so several helpers look an item up again after notifying. State
// must exist from WM_NCCREATE to WM_NCDESTROY, and the items go earlier, at WM_DESTROY.
struct tree_item {
    // Zero marks a root item, whose handle is then in tree_state::roots instead of a parent's
    // children list.
    HTREEITEM parent = 0;
    std::vector<HTREEITEM> children;
    std::u16string text;
    // Set when the text belongs to the parent window; text is then empty and copy_text asks for it
    // on demand.
    bool text_callback = false;
    // children_flag is the parent's claim about children that may not be inserted yet;
    // has_children and get_item consult it when the children list is empty.
    int image = 0, selected_image = 0, children_flag = 0;
    // Holds the TVIS_ bits, with the state image index in bits 12 to 15.
    unsigned state = 0;
    LPARAM param = 0;
};

struct tree_state {
    std::map<HTREEITEM, tree_item> items;
    std::vector<HTREEITEM> roots;
    // Zero means none for each of these; delete_subtree resets them when their item goes, so they
    // don't keep a dead handle.
    HTREEITEM caret = 0, drop = 0, first_visible = 0;
    // The item whose label is being edited and its edit window; end_edit clears both before it
    // destroys the window.
    HTREEITEM editing = 0;
    HWND editor = 0;
    // Indexed by the TVSIL_ value of TVM_SETIMAGELIST, from 0 to 2. Just the handles are kept
    // here; nothing in the control destroys a list.
    uintptr_t image_lists[3] = {0, 0, 0};
    int indent = TREE_INDENT;
    LRESULT back = -1, text = -1;   // -1: the system's colours
    // an item pressed that a move past the drag distance starts dragging
    HTREEITEM pressed = 0;
    // The press point in client coordinates, measured against later moves and passed on as ptDrag;
    // pressed_right tells which button must stay down.
    POINT pressed_at{0, 0};
    bool pressed_right = false;
    // the item the mouse rests on until its info tip is asked for, and the one whose tip shows
    HTREEITEM tip_pending = 0, tip_item = 0;
    std::u16string tip;
    bool leave_tracked = false;   // told when the mouse leaves the window
};
// A std::map leaves its elements in place when others are added, so a tree_state reference held
// across a notification survives the creation of another tree. Indexing with an unknown window
// adds an entry, which is why some lookups use find.
std::map<HWND, tree_state> trees;
// Since no number returns, a handle kept after its item was deleted finds nothing instead of a
// newer item. Zero is left free to mean no item.
HTREEITEM next_handle = 0x1000;  // process-wide: a handle is never given twice

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }

tree_item* item_of(tree_state& t, HTREEITEM h) {
    auto it = t.items.find(h);
    return it == t.items.end() ? nullptr : &it->second;
}

// Gives the list that holds h, so callers can search or edit it in place. An unknown handle yields
// the root list, so callers check the item first.
std::vector<HTREEITEM>& siblings_of(tree_state& t, HTREEITEM h) {
    tree_item* i = item_of(t, h);
    return i && i->parent ? t.items[i->parent].children : t.roots;
}

LRESULT notify(HWND w, NMHDR* h, int code) {
    return comctl_notify(w, unsigned(code), h);
}

// Clears the whole record first, so handle 0 or an unknown one leaves an all-zero item, as for the
// unused side of a two-item notification. The mask is merely recorded: the numeric fields are
// filled whatever it says, and the text pointer is left null for the caller to set.
void fill_item(HWND w, tree_state& t, HTREEITEM h, TVITEMW* out, unsigned mask) {
    tree_item* i = item_of(t, h);
    *out = TVITEMW{};
    if (!i) return;
    out->mask = mask;
    out->hItem = h;
    out->state = i->state;
    out->stateMask = 0xFFFF;
    out->iImage = i->image;
    out->iSelectedImage = i->selected_image;
    out->cChildren = i->children_flag;
    out->lParam = i->param;
    (void)w;
}

// A tree notification about one or two items.
LRESULT notify_items(HWND w, int code, unsigned action, HTREEITEM old_item, HTREEITEM new_item) {
    tree_state& t = trees[w];
    NMTREEVIEWW nm{};
    nm.action = action;
    fill_item(w, t, old_item, &nm.itemOld, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    fill_item(w, t, new_item, &nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    return notify(w, &nm.hdr, code);
}

// A positive children_flag counts as having children, so an item can show a button and be expanded
// while still empty. That lets the parent insert the children when TVN_ITEMEXPANDINGW arrives.
bool has_children(const tree_item& i) { return !i.children.empty() || i.children_flag > 0; }

// The items shown, top to bottom: the roots and the children of expanded items.
void visible_walk(tree_state& t, const std::vector<HTREEITEM>& level, int depth,
                  std::vector<std::pair<HTREEITEM, int>>& out) {
    for (HTREEITEM h : level) {
        out.push_back({h, depth});
        tree_item& i = t.items[h];
        // The expanded bit alone decides the descent; a closed item hides its whole branch, even
        // where items deeper down are still marked expanded.
        if (i.state & TVIS_EXPANDED) visible_walk(t, i.children, depth + 1, out);
    }
}

// Pairs each shown item with its depth. With roots A and D, where A is open and holds B and C, the
// result is (A,0), (B,1), (C,1), (D,0). The index in this list is the row number used by hit
// testing, rectangles and the arrow keys.
std::vector<std::pair<HTREEITEM, int>> visible_rows(tree_state& t) {
    std::vector<std::pair<HTREEITEM, int>> rows;
    visible_walk(t, t.roots, 0, rows);
    return rows;
}

// Removes h and everything below it, children first, but doesn't take h out of its parent's list;
// delete_item does that beforehand.
void delete_subtree(HWND w, tree_state& t, HTREEITEM h) {
    tree_item* i = item_of(t, h);
    if (!i) return;
    // The loop runs over a copy because each deletion notifies the parent, whose handler could
    // change the list being walked.
    std::vector<HTREEITEM> kids = i->children;
    for (HTREEITEM k : kids) delete_subtree(w, t, k);
    // Sent while the record still exists, so the notification can carry the item's lParam and the
    // parent can release what it attached to it.
    notify_items(w, TVN_DELETEITEMW, 0, h, 0);
    if (t.caret == h) t.caret = 0;
    if (t.drop == h) t.drop = 0;
    if (t.first_visible == h) t.first_visible = 0;
    if (t.tip_item == h || t.tip_pending == h) t.tip_item = t.tip_pending = 0, t.tip.clear();
    t.items.erase(h);
}

LRESULT delete_item(HWND w, HTREEITEM h) {
    tree_state& t = trees[w];
    if (h == TVI_ROOT || h == 0) {
        // Copied because the parent is notified during the loop; the lists are emptied afterwards.
        std::vector<HTREEITEM> roots = t.roots;
        for (HTREEITEM r : roots) delete_subtree(w, t, r);
        t.roots.clear();
        t.items.clear();
        t.caret = t.drop = t.first_visible = 0;
        InvalidateRect(w, nullptr, 1);
        return 1;
    }
    tree_item* i = item_of(t, h);
    if (!i) return 0;
    // Taken now because the record behind i is gone once delete_subtree returns, and the parent is
    // still needed below.
    HTREEITEM parent = i->parent;
    std::vector<HTREEITEM>& sib = siblings_of(t, h);
    // The handle leaves the sibling list before its record is erased, so walks over the list made
    // during the notifications don't meet it.
    sib.erase(std::find(sib.begin(), sib.end(), h));
    delete_subtree(w, t, h);
    // An item that lost its last child is closed again. If it stayed marked as expanded, expand
    // would refuse to open it after new children were inserted.
    if (tree_item* p = item_of(t, parent); p && p->children.empty()) p->state &= ~TVIS_EXPANDED;
    InvalidateRect(w, nullptr, 1);
    return 1;
}

void set_text_from(tree_item& i, const char16_t* s) {
    // LPSTR_TEXTCALLBACKW is a marker value, not a string, so the pointer itself is compared and
    // never read through. A null pointer gives an empty text that is not a callback.
    i.text_callback = s == LPSTR_TEXTCALLBACKW;
    i.text = s && !i.text_callback ? s : u"";
}

// Applies the fields of an item record the mask names.
void apply_item(tree_state& t, HTREEITEM h, const TVITEMW& v) {
    tree_item& i = t.items[h];
    if (v.mask & TVIF_TEXT) set_text_from(i, v.pszText);
    if (v.mask & TVIF_IMAGE) i.image = v.iImage;
    if (v.mask & TVIF_SELECTEDIMAGE) i.selected_image = v.iSelectedImage;
    if (v.mask & TVIF_CHILDREN) i.children_flag = v.cChildren;
    if (v.mask & TVIF_PARAM) i.param = v.lParam;
    // Bits outside stateMask keep their value. With state 0x1002, mask 0xF000 and new state
    // 0x2000, the result is 0x2002: the state image changes and the low bits stay.
    if (v.mask & TVIF_STATE) i.state = (i.state & ~v.stateMask) | (v.state & v.stateMask);
}

// Returns the new handle, or 0 for a null record or a parent that isn't in this tree.
LRESULT insert_item(HWND w, const TVINSERTSTRUCTW* in) {
    if (!in) return 0;
    tree_state& t = trees[w];
    HTREEITEM parent = in->hParent == TVI_ROOT ? 0 : in->hParent;
    if (parent && !item_of(t, parent)) return 0;
    // This reference stays good when the new item is added to t.items below, because map elements
    // don't move.
    std::vector<HTREEITEM>& level = parent ? t.items[parent].children : t.roots;
    size_t at = level.size();
    HTREEITEM after = in->hInsertAfter;
    if (after == TVI_FIRST) at = 0;
    else if (after == TVI_SORT) {
        // A callback text counts as empty here, since the marker can't be compared as a string.
        // The scan passes equal texts, so a new "b" among "a", "b", "c" gets index 2, after the
        // existing "b". It relies on the level already being in order, as it stops at the first
        // greater text.
        std::u16string text = in->item.pszText && in->item.pszText != LPSTR_TEXTCALLBACKW ? in->item.pszText : u"";
        at = 0;
        while (at < level.size() && t.items[level[at]].text <= text) at++;
    } else if (after != TVI_LAST && after) {
        auto it = std::find(level.begin(), level.end(), after);
        // an item of another parent puts it last
        at = it == level.end() ? level.size() : size_t(it - level.begin()) + 1;
    }
    HTREEITEM h = next_handle++;
    tree_item& i = t.items[h];
    i.parent = parent;
    level.insert(level.begin() + long(at), h);
    TVITEMW v = in->item;
    v.state &= ~TVIS_EXPANDED;  // nothing is open before it has children
    apply_item(t, h, v);
    if (!(v.mask & TVIF_TEXT)) i.text.clear();
    // With check boxes an item needs a state image, so one that brought none starts at index 1
    // (0x1000). This comes after apply_item so that an index given by the caller wins.
    if ((style_of(w) & TVS_CHECKBOXES) && !(i.state & TVIS_STATEIMAGEMASK)) i.state |= 0x1000;
    InvalidateRect(w, nullptr, 1);
    return LRESULT(h);
}

// Copies the item's text (asking the parent for a callback text) into the record.
void copy_text(HWND w, tree_state& t, HTREEITEM h, TVITEMW* v) {
    tree_item& i = t.items[h];
    // Without a buffer there is nowhere to write, and a size of 0 would leave no room even for the
    // terminator.
    if (!v->pszText || v->cchTextMax <= 0) return;
    std::u16string text = i.text;
    if (i.text_callback) {
        NMTVDISPINFOW d{};
        // Zero-filled, so a parent that doesn't answer yields an empty text.
        std::vector<char16_t> buf(size_t(v->cchTextMax), 0);
        d.item.mask = TVIF_TEXT;
        d.item.hItem = h;
        d.item.pszText = buf.data();
        d.item.cchTextMax = v->cchTextMax;
        d.item.lParam = i.param;
        notify(w, &d.hdr, TVN_GETDISPINFOW);
        // The parent may fill the buffer or point pszText at a string of its own, so the pointer
        // is read back. The text is copied here because the buffer ends with this block.
        text = d.item.pszText && d.item.pszText != LPSTR_TEXTCALLBACKW ? d.item.pszText : u"";
    }
    // One place is kept for the terminator: with cchTextMax 5, a text of seven characters is cut
    // to four.
    size_t n = std::min(text.size(), size_t(v->cchTextMax - 1));
    memcpy(v->pszText, text.data(), n * 2);
    v->pszText[n] = 0;
}

LRESULT get_item(HWND w, TVITEMW* v) {
    tree_state& t = trees[w];
    tree_item* i = v ? item_of(t, v->hItem) : nullptr;
    if (!i) return 0;
    if (v->mask & TVIF_TEXT) copy_text(w, t, v->hItem, v);
    if (v->mask & TVIF_IMAGE) v->iImage = i->image;
    if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = i->selected_image;
    // Real children report 1 whatever the flag says; an empty item reports the parent's flag
    // unchanged.
    if (v->mask & TVIF_CHILDREN) v->cChildren = !i->children.empty() ? 1 : i->children_flag;
    if (v->mask & TVIF_PARAM) v->lParam = i->param;
    if (v->mask & TVIF_STATE) v->state = i->state & v->stateMask;
    return 1;
}

// Opens or closes an item; by the user, the parent hears of it first and
// may refuse.
bool expand(HWND w, HTREEITEM h, unsigned how, bool by_user) {
    tree_state& t = trees[w];
    tree_item* i = item_of(t, h);
    if (!i) return false;
    bool open = i->state & TVIS_EXPANDED;
    // Keeps the two bits that tell collapse, expand and toggle apart and drops additional flags,
    // so the comparisons below match.
    how &= 3;
    if (how == TVE_TOGGLE) how = open ? TVE_COLLAPSE : TVE_EXPAND;
    // Asking for the state the item already has, or opening one without children, fails before the
    // parent hears anything.
    if (how == TVE_EXPAND && (open || !has_children(*i))) return false;
    if (how == TVE_COLLAPSE && !open) return false;
    if (by_user && notify_items(w, TVN_ITEMEXPANDINGW, how, 0, h)) return false;
    // Looked up again because the parent may have deleted the item while handling the
    // notification; the old pointer would then dangle.
    i = item_of(t, h);
    if (!i) return false;
    if (how == TVE_EXPAND) i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else i->state &= ~TVIS_EXPANDED;
    // a caret hidden in a closed branch moves up to it
    if (how == TVE_COLLAPSE && t.caret != h) {
        tree_item* c = item_of(t, t.caret);
        // Climbs from the caret towards the root and stops at h or at 0. If the caret is C under B
        // under A, closing A passes B and reaches A, which takes the selection. If the climb ends
        // at 0, the caret lies outside the branch and stays. The move sends no selection
        // notifications.
        HTREEITEM p = c ? c->parent : 0;
        while (p && p != h) p = t.items[p].parent;
        if (p == h) {
            c->state &= ~TVIS_SELECTED;
            t.items[h].state |= TVIS_SELECTED;
            t.caret = h;
        }
    }
    if (by_user) notify_items(w, TVN_ITEMEXPANDEDW, how, 0, h);
    InvalidateRect(w, nullptr, 1);
    return true;
}

// Makes h the caret item; the parent may refuse a change by the user.
bool select_item(HWND w, HTREEITEM h, unsigned action) {
    tree_state& t = trees[w];
    if (h && !item_of(t, h)) return false;
    if (h == t.caret) return true;
    HTREEITEM old = t.caret;
    if (notify_items(w, TVN_SELCHANGINGW, action, old, h)) return false;
    if (tree_item* o = item_of(t, old)) o->state &= ~TVIS_SELECTED;
    t.caret = h;
    if (tree_item* n = item_of(t, h)) {
        // The selected bit is cleared on the old item before it is set here, so the state bits and
        // t.caret name the same item.
        n->state |= TVIS_SELECTED;
        // the item is shown: its ancestors open
        for (HTREEITEM p = n->parent; p; p = t.items[p].parent) t.items[p].state |= TVIS_EXPANDED;
    }
    notify_items(w, TVN_SELCHANGEDW, action, old, h);
    InvalidateRect(w, nullptr, 1);
    return true;
}

HTREEITEM next_item(HWND w, unsigned how, HTREEITEM h) {
    tree_state& t = trees[w];
    switch (how) {
        case TVGN_ROOT: return t.roots.empty() ? 0 : t.roots.front();
        case TVGN_CARET: return t.caret;
        case TVGN_DROPHILITE: return t.drop;
        case TVGN_FIRSTVISIBLE: return t.first_visible ? t.first_visible : t.roots.empty() ? 0 : t.roots.front();
        default: break;
    }
    tree_item* i = item_of(t, h);
    // Past this point i is null in just one case, a TVGN_CHILD request for the root, which is why
    // that branch alone checks it.
    if (!i && !(how == TVGN_CHILD && (h == TVI_ROOT || h == 0))) return 0;
    switch (how) {
        case TVGN_CHILD: {
            const std::vector<HTREEITEM>& c = i ? i->children : t.roots;
            return c.empty() ? 0 : c.front();
        }
        case TVGN_PARENT: return i->parent;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            std::vector<HTREEITEM>& s = siblings_of(t, h);
            auto it = std::find(s.begin(), s.end(), h);
            // The search finds h because a live item is in its sibling list, so stepping by one
            // needs no more than these checks at the ends.
            if (how == TVGN_NEXT) return it + 1 == s.end() ? 0 : *(it + 1);
            return it == s.begin() ? 0 : *(it - 1);
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE:
        case TVGN_LASTVISIBLE: {
            auto rows = visible_rows(t);
            if (how == TVGN_LASTVISIBLE) return rows.empty() ? 0 : rows.back().first;
            for (size_t k = 0; k < rows.size(); k++)
                if (rows[k].first == h) {
                    if (how == TVGN_NEXTVISIBLE) return k + 1 < rows.size() ? rows[k + 1].first : 0;
                    // The first row has nothing above it, so index 0 answers 0 instead of wrapping
                    // below zero.
                    return k ? rows[k - 1].first : 0;
                }
            return 0;
        }
        default: return 0;
    }
}

// Where the parts of a row lie: x of the state icon, the icon and the label.
struct row_parts {
    int button, state_icon, icon, label;
};

// Each part ends where the next begins, so a missing part gets no width. At depth 1 with an indent
// of 16, lines at root, check boxes and an image list: x is 32, the button starts at 16, the state
// icon at 32, the icon at 48 and the label at 66. Without lines at root, a root's button lies at a
// negative x, out of reach of the mouse.
row_parts parts_of(HWND w, tree_state& t, int depth) {
    bool at_root = style_of(w) & TVS_LINESATROOT;
    int x = (depth + (at_root ? 1 : 0)) * t.indent;
    row_parts p{x - t.indent, x, x, x};
    if (style_of(w) & TVS_CHECKBOXES) p.icon += 16, p.label += 16;
    if (t.image_lists[TVSIL_NORMAL]) p.label += 16 + 2;
    return p;
}

HTREEITEM hit_test(HWND w, TVHITTESTINFO* hit) {
    tree_state& t = trees[w];
    auto rows = visible_rows(t);
    // Stays 0 when no first visible item is set or when it lies in a closed branch, so rows then
    // count from the top.
    int first = 0;
    for (size_t k = 0; k < rows.size(); k++)
        if (rows[k].first == t.first_visible) first = int(k);
    hit->hItem = 0;
    // The sign is tested before dividing because integer division rounds towards zero, which would
    // put a point just above the window into the first row.
    int row = hit->pt.y >= 0 ? hit->pt.y / TREE_ROW_HEIGHT + first : -1;
    if (row < 0 || row >= int(rows.size())) {
        hit->flags = row < 0 ? TVHT_NOWHERE : TVHT_BELOW | TVHT_NOWHERE;
        return 0;
    }
    HTREEITEM h = rows[size_t(row)].first;
    row_parts p = parts_of(w, t, rows[size_t(row)].second);
    tree_item& i = t.items[h];
    // Labels are measured at 8 pixels a character plus 4, so "abc" is 28 wide; item_rect uses the
    // same measure.
    int x = hit->pt.x, label_width = int(i.text.size()) * 8 + 4;
    hit->hItem = h;
    // The tests run from left to right, so each needs just the right edge of its part. A point
    // left of the state icon is on the button only if the style asks for buttons and the item has
    // children; otherwise it is indent.
    if (x < p.state_icon)
        hit->flags = (style_of(w) & TVS_HASBUTTONS) && has_children(i) && x >= p.button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (x < p.icon) hit->flags = TVHT_ONITEMSTATEICON;
    else if (x < p.label) hit->flags = TVHT_ONITEMICON;
    else if (x < p.label + label_width) hit->flags = TVHT_ONITEMLABEL;
    else hit->flags = TVHT_ONITEMRIGHT;
    return h;
}

LRESULT item_rect(HWND w, RECT* r, bool text_only) {
    tree_state& t = trees[w];
    // The caller passes the handle in the first bytes of the rectangle, so it must be read before
    // the result overwrites it. An item hidden in a closed branch has no row and gives 0.
    HTREEITEM h = *reinterpret_cast<HTREEITEM*>(r);
    auto rows = visible_rows(t);
    for (size_t k = 0; k < rows.size(); k++) {
        if (rows[k].first != h) continue;
        RECT client;
        GetClientRect(w, &client);
        row_parts p = parts_of(w, t, rows[k].second);
        int top = int(k) * TREE_ROW_HEIGHT;
        *r = text_only ? RECT{p.label, top, p.label + int(t.items[h].text.size()) * 8 + 4, top + TREE_ROW_HEIGHT}
                       : RECT{0, top, client.right, top + TREE_ROW_HEIGHT};
        return 1;
    }
    return 0;
}

void toggle_check(HWND w, HTREEITEM h) {
    tree_item* i = item_of(trees[w], h);
    if (!i) return;
    unsigned image = (i->state & TVIS_STATEIMAGEMASK) >> 12;
    // Index 2 becomes 1, and any other value becomes 2, including 0 on an item that never got a
    // state image. The other state bits are kept.
    i->state = (i->state & ~TVIS_STATEIMAGEMASK) | ((image == 2 ? 1u : 2u) << 12);
    InvalidateRect(w, nullptr, 1);
}

// The label editor: an edit child over the item. Ending it tells the parent,
// whose non-zero answer takes the new text.
HWND begin_edit(HWND w, HTREEITEM h) {
    tree_state& t = trees[w];
    tree_item* i = item_of(t, h);
    if (!i) return 0;
    NMTVDISPINFOW d{};
    fill_item(w, t, h, &d.item, TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT | TVIF_STATE);
    // The parent gets a copy, so writing into it during the notification doesn't change the item.
    // A non-zero answer refuses the edit.
    std::u16string text = i->text;
    d.item.pszText = text.data();
    if (notify(w, &d.hdr, TVN_BEGINLABELEDITW)) return 0;
    if (t.editor && IsWindow(t.editor)) DestroyWindow(t.editor);
    RECT r;
    *reinterpret_cast<HTREEITEM*>(&r) = h;
    // The handle goes in through r, as item_rect expects; an item without a row gets a default
    // place at the top left.
    if (!item_rect(w, &r, true)) r = RECT{0, 0, 100, TREE_ROW_HEIGHT};
    t.editing = h;
    t.editor = CreateWindowExW(0, u"Edit", t.items[h].text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                               r.left, r.top, std::max(60, int(r.right - r.left)), r.bottom - r.top, w, 1, 0, nullptr);
    if (t.editor) SetFocus(t.editor);
    return t.editor;
}

LRESULT end_edit(HWND w, bool cancel) {
    tree_state& t = trees[w];
    if (!t.editor) return 0;
    HWND editor = t.editor;
    HTREEITEM h = t.editing;
    // Cleared before DestroyWindow, since destroying a focused edit sends EN_KILLFOCUS back to
    // this window. tree_proc compares the sender with t.editor, so the nested message doesn't end
    // the edit a second time.
    t.editor = 0;
    t.editing = 0;
    std::u16string text;
    if (IsWindow(editor)) {
        int n = GetWindowTextLengthW(editor);
        // Makes room for the terminator that GetWindowTextW writes: for "ab", n is 2, three
        // characters are reserved, and the resize below drops the third.
        text.assign(size_t(n) + 1, 0);
        GetWindowTextW(editor, text.data(), n + 1);
        text.resize(size_t(n));
        DestroyWindow(editor);
    }
    if (!item_of(t, h)) return 0;
    NMTVDISPINFOW d{};
    fill_item(w, t, h, &d.item, TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT | TVIF_STATE);
    // A null text tells the parent that the edit was cancelled.
    d.item.pszText = cancel ? nullptr : text.data();
    d.item.cchTextMax = int(text.size() + 1);
    LRESULT take = notify(w, &d.hdr, TVN_ENDLABELEDITW);
    if (!cancel && take)
        if (tree_item* i = item_of(t, h)) set_text_from(*i, text.c_str());
    InvalidateRect(w, nullptr, 1);
    return 1;
}

void tip_clear(HWND w, tree_state& t) {
    // The timer runs just while a tip is pending, so there is nothing to stop otherwise.
    if (t.tip_pending) KillTimer(w, VIEW_INFOTIP_TIMER);
    t.tip_pending = t.tip_item = 0;
    t.tip.clear();
}

// A move with no button held: resting on another item starts the wait for its tip.
void tip_follow(HWND w, LPARAM lp) {
    if (!(style_of(w) & TVS_INFOTIP)) return;
    tree_state& t = trees[w];
    // The halves of lp are signed: 0xFFFF means -1, as can occur on a window left of or above the
    // main monitor's origin or during capture.
    TVHITTESTINFO hit{{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)}, 0, 0};
    HTREEITEM h = hit_test(w, &hit);
    if (!(hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) h = 0;
    // Moving within the same item neither restarts the wait nor drops the tip that is showing.
    if (h && (h == t.tip_item || h == t.tip_pending)) return;
    tip_clear(w, t);
    if (!h) return;
    t.tip_pending = h;
    SetTimer(w, VIEW_INFOTIP_TIMER, VIEW_INFOTIP_MS, nullptr);
}

// The mouse rested: the parent fills the tip's buffer.
void tip_due(HWND w) {
    // Window timers repeat until killed, and the tip is wanted once.
    KillTimer(w, VIEW_INFOTIP_TIMER);
    tree_state& t = trees[w];
    HTREEITEM h = t.tip_pending;
    t.tip_pending = 0;
    tree_item* i = item_of(t, h);
    if (!i) return;
    std::vector<char16_t> buffer(size_t(INFOTIPSIZE), 0);
    NMTVGETINFOTIPW nm{};
    nm.pszText = buffer.data();
    nm.cchTextMax = INFOTIPSIZE;
    nm.hItem = h;
    nm.lParam = i->param;
    notify(w, &nm.hdr, TVN_GETINFOTIPW);
    // The parent may have destroyed the window or the item meanwhile. Using find avoids creating a
    // fresh state for a dead window, which trees[w] would do.
    auto it = trees.find(w);
    if (it == trees.end() || !item_of(it->second, h)) return;
    // Guarantees a terminator even if the parent filled the whole buffer.
    buffer.back() = 0;
    // Recorded even when the tip came back empty, so tip_follow doesn't ask again while the mouse
    // stays on this item.
    it->second.tip_item = h;
    it->second.tip.assign(buffer.data());
}

void mouse_down(HWND w, LPARAM lp, bool right, bool twice) {
    tip_clear(w, trees[w]);
    SetFocus(w);
    TVHITTESTINFO hit{{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)}, 0, 0};
    HTREEITEM h = hit_test(w, &hit);
    NMHDR nm{};
    bool on_item = h && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL));
    // A press on the icon or label arms a drag for mouse_move; a double click doesn't, so its
    // second press can't start one.
    trees[w].pressed = on_item && !twice ? h : 0;
    trees[w].pressed_at = hit.pt, trees[w].pressed_right = right;
    if (right) {
        notify(w, &nm, twice ? NM_RDBLCLK : NM_RCLICK);
        return;
    }
    if (h && (hit.flags & TVHT_ONITEMBUTTON)) {
        expand(w, h, TVE_TOGGLE, true);
        return;
    }
    if (h && (hit.flags & TVHT_ONITEMSTATEICON) && (style_of(w) & TVS_CHECKBOXES)) {
        toggle_check(w, h);
        notify(w, &nm, NM_CLICK);
        return;
    }
    if (h && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
        // Read before select_item changes the caret: a click that first selects the item must not
        // open the editor, while one on the item already selected may.
        bool again = trees[w].caret == h;
        select_item(w, h, TVC_BYMOUSE);
        if (twice) {
            // A non-zero answer to the double click means the parent handled it, and the item is
            // then not toggled.
            if (!notify(w, &nm, NM_DBLCLK)) expand(w, h, TVE_TOGGLE, true);
            return;
        }
        if (!notify(w, &nm, NM_CLICK) && again && (style_of(w) & TVS_EDITLABELS)) begin_edit(w, h);
        return;
    }
    notify(w, &nm, twice ? NM_DBLCLK : NM_CLICK);
}

// A move with the pressing button held past the drag distance: the parent
// is told the item begins to be dragged, once a press.
// The mouse left for another window, or none: its tip goes.
void mouse_left(HWND w) {
    auto& s = trees[w];
    // TrackMouseEvent reports one leave per request, so the flag drops here and the next move asks
    // again.
    s.leave_tracked = false;
    tip_clear(w, s);
}

void mouse_move(HWND w, WPARAM keys, LPARAM lp) {
    if (!trees[w].leave_tracked) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, w, 0};
        trees[w].leave_tracked = TrackMouseEvent(&t) != 0;
    }
    if (!(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) tip_follow(w, lp);
    tree_state& t = trees[w];
    if (!t.pressed) return;
    // The button may have been released where this window didn't see it; the key state then
    // disarms the press instead of starting a drag.
    if (!(keys & (t.pressed_right ? MK_RBUTTON : MK_LBUTTON))) {
        t.pressed = 0;
        return;
    }
    if (!comctl_beyond_drag(t.pressed_at, lp)) return;
    HTREEITEM h = t.pressed;
    // Cleared before the parent is told, so further moves during the same press don't begin
    // another drag.
    t.pressed = 0;
    tree_item* i = item_of(t, h);
    if (!i || (style_of(w) & TVS_DISABLEDRAGDROP)) return;
    NMTREEVIEWW nm{};
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.hItem = h;
    nm.itemNew.state = i->state;
    nm.itemNew.lParam = i->param;
    // The drag starts from where the button went down, not from the point where the distance was
    // exceeded.
    nm.ptDrag = t.pressed_at;
    notify(w, &nm.hdr, t.pressed_right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW);
}

void key_down(HWND w, WPARAM vk) {
    tree_state& t = trees[w];
    NMTVKEYDOWN k{};
    k.wVKey = uint16_t(vk);
    notify(w, &k.hdr, TVN_KEYDOWN);
    // Read after the notification, because the parent may have moved the caret or deleted items in
    // it.
    HTREEITEM c = t.caret;
    tree_item* i = item_of(t, c);
    switch (int(vk)) {
        case VK_UP: case VK_DOWN: {
            // With no caret yet, either arrow key goes to the first root.
            HTREEITEM to = c ? next_item(w, vk == VK_UP ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE, c)
                             : next_item(w, TVGN_ROOT, 0);
            if (to) select_item(w, to, TVC_BYKEYBOARD);
            break;
        }
        case VK_RIGHT:
            if (!i) break;
            // The first press opens a closed item and the next one steps to its first child; the
            // left key mirrors this by closing first and then going to the parent.
            if (!(i->state & TVIS_EXPANDED)) expand(w, c, TVE_EXPAND, true);
            else if (!i->children.empty()) select_item(w, i->children.front(), TVC_BYKEYBOARD);
            break;
        case VK_LEFT:
            if (!i) break;
            if (i->state & TVIS_EXPANDED) expand(w, c, TVE_COLLAPSE, true);
            else if (i->parent) select_item(w, i->parent, TVC_BYKEYBOARD);
            break;
        case VK_SPACE:
            if (i && (style_of(w) & TVS_CHECKBOXES)) toggle_check(w, c);
            break;
        case VK_F2:
            if (i && (style_of(w) & TVS_EDITLABELS)) begin_edit(w, c);
            break;
        case VK_RETURN: {
            NMHDR nm{};
            notify(w, &nm, NM_RETURN);
            break;
        }
        default: break;
    }
}

LRESULT tree_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: trees[w] = tree_state{}; break;
        case WM_NCDESTROY: trees.erase(w); break;
        // Deletes the items while the state still exists, so the parent gets a TVN_DELETEITEMW for
        // each; the state itself goes at WM_NCDESTROY.
        case WM_DESTROY: delete_item(w, TVI_ROOT); break;
        case TVM_INSERTITEMW: return insert_item(w, reinterpret_cast<const TVINSERTSTRUCTW*>(lp));
        case TVM_DELETEITEM: return delete_item(w, HTREEITEM(lp));
        case TVM_GETCOUNT: return LRESULT(trees[w].items.size());
        case TVM_GETITEMW: return get_item(w, reinterpret_cast<TVITEMW*>(lp));
        case TVM_SETITEMW: {
            auto* v = reinterpret_cast<const TVITEMW*>(lp);
            tree_state& t = trees[w];
            if (!v || !item_of(t, v->hItem)) return 0;
            apply_item(t, v->hItem, *v);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case TVM_GETITEMSTATE: {
            tree_item* i = item_of(trees[w], HTREEITEM(wp));
            return i ? LRESULT(i->state & unsigned(lp)) : 0;
        }
        // Passing false for by_user leaves out both expansion notifications, so a program's
        // request can't be refused by the parent.
        case TVM_EXPAND: return expand(w, HTREEITEM(lp), unsigned(wp), false) ? 1 : 0;
        case TVM_GETNEXTITEM: return LRESULT(next_item(w, unsigned(wp), HTREEITEM(lp)));
        case TVM_SELECTITEM: {
            tree_state& t = trees[w];
            HTREEITEM h = HTREEITEM(lp);
            if (h && !item_of(t, h)) return 0;
            if (wp == TVGN_CARET) return select_item(w, h, TVC_UNKNOWN) ? 1 : 0;
            if (wp == TVGN_DROPHILITE) {
                // The old mark is removed before the new one is set, which also works when both
                // are the same item. A zero handle just removes the mark.
                if (tree_item* o = item_of(t, t.drop)) o->state &= ~TVIS_DROPHILITED;
                t.drop = h;
                if (tree_item* n = item_of(t, h)) n->state |= TVIS_DROPHILITED;
                return 1;
            }
            if (wp == TVGN_FIRSTVISIBLE) return t.first_visible = h, 1;
            return 0;
        }
        case TVM_HITTEST: return LRESULT(hit_test(w, reinterpret_cast<TVHITTESTINFO*>(lp)));
        case TVM_GETITEMRECT: return item_rect(w, reinterpret_cast<RECT*>(lp), wp != 0);
        case TVM_ENSUREVISIBLE: {
            tree_state& t = trees[w];
            tree_item* i = item_of(t, HTREEITEM(lp));
            if (!i) return 0;
            bool changed = false;
            // Opens each closed ancestor; the answer is 1 only if at least one had to be opened.
            for (HTREEITEM p = i->parent; p; p = t.items[p].parent)
                if (!(t.items[p].state & TVIS_EXPANDED)) t.items[p].state |= TVIS_EXPANDED, changed = true;
            return changed ? 1 : 0;
        }
        case TVM_GETVISIBLECOUNT: {
            RECT r;
            GetClientRect(w, &r);
            // The division drops a partly shown last row, so whole rows are counted.
            return r.bottom / TREE_ROW_HEIGHT;
        }
        case TVM_GETINDENT: return trees[w].indent;
        case TVM_SETINDENT: trees[w].indent = std::max(int(wp), 4); return 0;
        case TVM_SETBKCOLOR: case TVM_SETTEXTCOLOR: {
            LRESULT& c = msg == TVM_SETBKCOLOR ? trees[w].back : trees[w].text;
            LRESULT old = c;
            // The value -1 is kept as it is to mean the system's colour; others are cut to 32
            // bits. The previous setting is returned, so the first call gives -1.
            c = lp == -1 ? -1 : LRESULT(uint32_t(lp));
            InvalidateRect(w, nullptr, 1);
            return old;
        }
        case TVM_GETBKCOLOR: return trees[w].back;
        case TVM_GETTEXTCOLOR: return trees[w].text;
        case TVM_SETIMAGELIST: {
            // Guards the three-element array; wp is unsigned, so one comparison covers every bad
            // index.
            if (wp > 2) return 0;
            uintptr_t old = trees[w].image_lists[wp];
            trees[w].image_lists[wp] = uintptr_t(lp);
            return LRESULT(old);
        }
        case TVM_GETIMAGELIST: return wp > 2 ? 0 : LRESULT(trees[w].image_lists[wp]);
        case TVM_SORTCHILDREN: {
            tree_state& t = trees[w];
            HTREEITEM h = HTREEITEM(lp);
            std::vector<HTREEITEM>& level = h == TVI_ROOT || !h ? t.roots : t.items[h].children;
            // Sorts one level, not the branches below it. Texts compare by code unit, so "Z" comes
            // before "a", and the stable sort keeps equal texts in their present order.
            std::stable_sort(level.begin(), level.end(),
                             [&](HTREEITEM a, HTREEITEM b) { return t.items[a].text < t.items[b].text; });
            return 1;
        }
        case TVM_EDITLABELW: return LRESULT(begin_edit(w, HTREEITEM(lp)));
        case TVM_GETEDITCONTROL: return LRESULT(trees[w].editor);
        case TVM_ENDEDITLABELNOW: return end_edit(w, wp != 0);
        case TVM_CREATEDRAGIMAGE: {
            tree_item* i = item_of(trees[w], HTREEITEM(lp));
            if (!i) return 0;
            RECT r{};
            *reinterpret_cast<HTREEITEM*>(&r) = HTREEITEM(lp);
            // An item hidden in a closed branch has no row, so the image is sized from the text
            // alone.
            if (!item_rect(w, &r, true)) r = RECT{0, 0, int(i->text.size()) * 8 + 4, TREE_ROW_HEIGHT};
            return LRESULT(imagelist_of_label(w, r, i->text.c_str(), int(i->text.size())));
        }
        case WM_LBUTTONDOWN: mouse_down(w, lp, false, false); return 0;
        case WM_LBUTTONDBLCLK: mouse_down(w, lp, false, true); return 0;
        case WM_RBUTTONDOWN: mouse_down(w, lp, true, false); return 0;
        case WM_MOUSEMOVE: mouse_move(w, wp, lp); return 0;
        case WM_MOUSELEAVE: mouse_left(w); return 0;
        case WM_TIMER:
            // Other timers go on to the default handling.
            if (wp != VIEW_INFOTIP_TIMER) break;
            tip_due(w);
            return 0;
        case WM_LBUTTONUP: case WM_RBUTTONUP: trees[w].pressed = 0; return 0;
        case WM_KEYDOWN: key_down(w, wp); return 0;
        // Keeps the arrow keys and typed characters coming to the tree when it sits in a dialog,
        // which would otherwise use the arrows to move the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_COMMAND:
            // the label editor lost the focus or took Return: the edit ends
            if (HWND(lp) == trees[w].editor && (wp >> 16) == EN_KILLFOCUS) end_edit(w, false);
            return 0;
        case WM_SETFOCUS: case WM_KILLFOCUS: {
            NMHDR nm{};
            notify(w, &nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC treeview_class_proc() { return tree_proc; }

// Returns a reference into the window's state, valid until that window is destroyed; its contents
// change with the next tip. Looking up with find keeps a query about an unknown window from adding
// a state, and such a window gets the shared empty string.
const std::u16string& treeview_info_tip(HWND w) {
    static const std::u16string none;
    auto it = trees.find(w);
    return it == trees.end() ? none : it->second.tip;
}
