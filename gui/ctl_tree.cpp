// TreeView items from Items, Depth and the image indices; the tree methods
// that keep control and properties in step; folded item states.
#include <algorithm>

#include "ctl_views.h"
#include "ctl_sheet_pages.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "sysvars.h"
#include "wndproc.h"
#include "../platform/comctl/view_controls.h"

namespace {

// Working copies: an APL error may leave any frame that allocates, so the
// containers live here rather than in those frames.
std::vector<std::u16string> texts, new_texts;
// A stored set and an incoming set: read_record fills the first four from the properties,
// add_items fills the new_ ones from the message. Nested calls overwrite them, so a caller must
// finish with a vector before calling something that refills it.
std::vector<int32_t> depths, images, selected, new_depths, new_images, new_selected;
// A snapshot taken by walk. Inserting or deleting items leaves it stale until the next walk, and
// add_items and delete_items rely on that to know the positions from before their change.
std::vector<HTREEITEM> handles;   // depth-first order
std::vector<int> levels;          // of those handles

// The low byte plus bits 12 to 15, which hold the state image number. The overlay bits 8 to 11 are
// left out, so writes under this mask don't disturb them.
constexpr unsigned STATE_MASK = 0xF0FF;   // the state bits exchanged with APL
// In APL's folded state this bit means checked. In the control's own state the same bit is part of
// the state image number, so raw and folded states must not be mixed.
constexpr unsigned CHECKED_BIT = 4096;

// The handles of the tree's items in depth-first order, with their levels.
void walk(HWND w) {
    handles.clear();
    levels.clear();
    // The lambda captures nothing so that it converts to a plain function pointer. It reaches the
    // vectors as file-level variables, which is why the data argument is null.
    tree_items_in_order(w, [](uintptr_t h, int level, void*) {
        handles.push_back(HTREEITEM(h));
        levels.push_back(level);
    }, nullptr);
}

// Counts the items below item i from the last walk. In depth-first order they directly follow it
// with deeper levels: for levels 0 1 2 1 0, item 0 has 3 and item 1 has 1.
int descendants(size_t i) {
    size_t k = i + 1;
    while (k < levels.size() && levels[k] > levels[i]) k++;
    return int(k - i - 1);
}

int32_t at_or(const std::vector<int32_t>& v, size_t i, int32_t otherwise) { return i < v.size() ? v[i] : otherwise; }

// Inserts the items of (ts, ds, is, ss) under parent after `after`; a level
// with no parent before it is taken as the deepest level that has one.
bool insert_items(HWND w, const std::vector<std::u16string>& ts, const std::vector<int32_t>& ds,
                  const std::vector<int32_t>& is, const std::vector<int32_t>& ss, bool sel_given,
                  HTREEITEM parent, HTREEITEM after) {
    // Holds the path to the item inserted last, so last[level - 1] is the parent for an item at
    // that level.
    std::vector<HTREEITEM> last;   // the last handle inserted at each level
    // Items beyond the end of ds take its last depth, and with no depths at all each item is a
    // root. Negative depths count as 0.
    int32_t given_last = ds.empty() ? 0 : ds.back();
    auto level_at = [&](size_t i) { return std::max(0, i < ds.size() ? ds[i] : given_last); };
    HTREEITEM after0 = after;
    for (size_t i = 0; i < ts.size(); i++) {
        // Limiting the level to last.size() means that a parent handle exists whenever level is
        // above 0. Depths 0 2 1 become levels 0 1 1, and the first item is at level 0 whatever its
        // depth says.
        int level = std::min(level_at(i), int(last.size()));
        // The next item's level under the same limit, found before this item is inserted, because
        // the button flag has to be known now.
        int next = i + 1 < ts.size() ? std::min(level_at(i + 1), level + 1) : 0;
        TVINSERTSTRUCTW in{};
        in.hParent = level ? last[size_t(level - 1)] : parent;
        // Nested items go last under a parent inserted in this same run, so `after` matters just
        // for the top level of the run.
        in.hInsertAfter = level ? TVI_LAST : after0;
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        in.item.pszText = const_cast<char16_t*>(ts[i].c_str());
        in.item.iImage = at_or(is, i, 0);
        // An item with no selected image of its own shows its ordinary image when selected.
        in.item.iSelectedImage = sel_given ? at_or(ss, i, in.item.iImage) : in.item.iImage;
        in.item.cChildren = i + 1 < ts.size() && next > level ? 1 : 0;
        HTREEITEM h = HTREEITEM(SendMessageW(w, TVM_INSERTITEMW, 0, LPARAM(&in)));
        if (!h) return false;
        // Dropping the deeper entries closes the earlier branch, so a later item can't be hung
        // below an item of that branch.
        last.resize(size_t(level) + 1);
        last[size_t(level)] = h;
        // a run inserted after a given item keeps its order
        if (!level && after != TVI_LAST) after0 = h;
    }
    return true;
}

// Refills the four stored working vectors from the object's properties, discarding unsaved edits
// in them. Call it before changing them, and follow the change with store_back.
void read_record(int n) {
    const view_ids& ids = view_prop_ids();
    view_item_texts(gui_other_value(n, ids.items), &texts);
    view_ints(gui_other_value(n, ids.depth), &depths);
    view_ints(gui_other_value(n, ids.image_index), &images);
    view_ints(gui_other_value(n, ids.sel_image_index), &selected);
}

// Items are inserted with an explicit children flag, so the flag has to be updated by hand when a
// first child arrives or the last one goes. TVI_ROOT is a marker rather than an item and has no
// flag to set.
void mark_children(HWND w, HTREEITEM h, bool any) {
    if (!h || h == TVI_ROOT) return;
    TVITEMW it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = h;
    it.cChildren = any ? 1 : 0;
    SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
}

// A per-item property as one value per item (a single value spread, 0 when none).
void spread(std::vector<int32_t>* v, size_t count) {
    int32_t fill = v->size() == 1 ? (*v)[0] : 0;
    // With a count of 4, a lone 3 becomes 3 3 3 3 and an empty vector becomes 0 0 0 0. A vector of
    // two or more values stays as it is, even if it is shorter than count.
    if (v->size() <= 1) v->assign(count, fill);
}

// Splices the new values into a stored per-item vector at `at`.
void splice(std::vector<int32_t>* stored, const std::vector<int32_t>& add, size_t at, size_t count, int32_t offset,
            size_t items_before) {
    // A lone value stands for all the existing items, so it is spread over them first; otherwise
    // the inserted values would change its meaning.
    spread(stored, items_before);
    if (at > stored->size()) return;
    // New items without a given value get the bare offset. For depths the offset turns levels
    // relative to the insertion point into tree levels: 0 1 with offset 2 is stored as 2 3.
    std::vector<int32_t> in(count, offset);
    for (size_t i = 0; i < count && i < add.size(); i++) in[i] = add[i] + offset;
    // A single new value applies to the whole run of new items.
    if (add.size() == 1)
        for (size_t i = 0; i < count; i++) in[i] = add[0] + offset;
    stored->insert(stored->begin() + long(at), in.begin(), in.end());
}

// The counterpart of splice for deletions. A range that runs past the end is shortened, and one
// that starts past the end changes nothing.
void cut(std::vector<int32_t>* stored, size_t at, size_t count, size_t items_before) {
    // Erasing from an unspread lone value could lose it for the items that remain. With 3 items, a
    // lone 5 becomes 5 5 5 and removing one leaves 5 5.
    if (stored->size() == 1 && items_before > 1) spread(stored, items_before);
    if (at >= stored->size()) return;
    stored->erase(stored->begin() + long(at), stored->begin() + long(std::min(stored->size(), at + count)));
}

// The stored properties written back after a change.
void store_back(int n, bool with_depth, bool with_images, bool with_selected) {
    // Items is written on each call. The flags let the caller leave a property that was not set as
    // it was, instead of giving it a value.
    const view_ids& ids = view_prop_ids();
    gui_other_store(n, ids.items, view_texts_value(texts));
    if (with_depth) gui_other_store(n, ids.depth, view_ints_value(depths));
    if (with_images) gui_other_store(n, ids.image_index, view_ints_value(images));
    if (with_selected) gui_other_store(n, ids.sel_image_index, view_ints_value(selected));
}

// Adds a run of items beside or below the item at a zero-based position, first in the control and
// then in the properties. Position -1 means the top of the tree, or its end when children is set.
// The result is the zero-based place of the first new item, or -1 when an insertion fails.
int64_t add_items(int n, HWND w, int64_t position, bool children, word message, bool sel_given) {
    const view_ids& ids = view_prop_ids();
    read_record(n);
    bool had_depth = gui_other_value(n, ids.depth) != 0, had_images = gui_other_value(n, ids.image_index) != 0;
    bool had_selected = gui_other_value(n, ids.sel_image_index) != 0;
    word items = view_message_item(message, 3);
    view_item_texts(items, &new_texts);
    // An empty text value still asks for one item, whose label is empty.
    if (is_pocket_word(items) && gui_is_text(items) && new_texts.empty()) new_texts.push_back(u"");
    view_ints(view_message_item(message, 4), &new_depths);
    view_ints(view_message_item(message, 5), &new_images);
    view_ints(view_message_item(message, 6), &new_selected);
    int io = current_io();
    // Image numbers arrive in APL's index origin, and both the control and the stored properties
    // get them counted from 0: with origin 1, image 3 becomes 2.
    for (int32_t& i : new_images) i -= io;
    for (int32_t& i : new_selected) i -= io;
    // Must come before the insertion: the anchor, its level and the item count used by the splices
    // all describe the tree without the new items.
    walk(w);
    size_t count = handles.size();
    HTREEITEM anchor = TVI_ROOT;
    size_t at = 0;
    int offset = 0;
    if (position >= 0 && count) {
        // A position past the end is taken as the last item.
        size_t p = std::min(size_t(position), count - 1);
        anchor = handles[p];
        // The new run starts after the anchor's whole branch, whether it holds siblings or
        // children. With levels 0 1 1 0 and position 0, at is 0 + 1 + 2 = 3.
        at = p + 1 + size_t(descendants(p));
        // Incoming depths start at 0, so as children of an item at level 1 they are stored from
        // level 2.
        offset = levels[p] + (children ? 1 : 0);
    } else if (children) {
        at = count;   // the new roots go last
    }
    HTREEITEM parent, after;
    if (children || anchor == TVI_ROOT) {
        parent = anchor;
        // These must agree with `at`: last under the anchor is after its branch, and first under
        // the root is place 0.
        after = children ? TVI_LAST : TVI_FIRST;
    } else {
        // The control gives no parent for a top-level item, while an insertion needs TVI_ROOT
        // there.
        parent = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(anchor)));
        if (!parent) parent = TVI_ROOT;
        after = anchor;
    }
    // The parent may have been a leaf until now, inserted without a button to open it.
    mark_children(w, parent, true);
    if (!insert_items(w, new_texts, new_depths, new_images, new_selected, sel_given || had_selected, parent, after))
        return -1;
    // The properties are changed after the control has accepted the items, so a failed insertion
    // leaves them untouched.
    if (at <= texts.size()) texts.insert(texts.begin() + long(at), new_texts.begin(), new_texts.end());
    size_t k = new_texts.size();
    // Uses the count from before the insertion, since the stored vector describes the old items.
    splice(&depths, new_depths, at, k, offset, count);
    splice(&images, new_images, at, k, 0, count);
    if (sel_given) splice(&selected, new_selected, at, k, 0, count);
    store_back(n, true, had_images || !new_images.empty(), sel_given);
    (void)had_depth;
    return int64_t(at);
}

// Deletes the branches below the item, or a run of count siblings starting at it, and returns how
// many items went, descendants included. With children set, count is ignored. The caller has
// already refused negative positions.
int64_t delete_items(int n, HWND w, int64_t position, bool children, int64_t count) {
    walk(w);
    if (size_t(position) >= handles.size()) return 0;
    size_t p = size_t(position);
    HTREEITEM anchor = handles[p];
    int removed = 0;
    HTREEITEM emptied;
    if (children) {
        // Counted from the snapshot, because after the deletions the control can no longer tell.
        // Deleting a child takes its own branch with it.
        removed = descendants(p);
        while (HTREEITEM c = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(anchor))))
            SendMessageW(w, TVM_DELETEITEM, 0, LPARAM(c));
        emptied = anchor;
    } else {
        // Asked for before the loop, as the anchor's handle is no longer valid once it is deleted.
        emptied = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(anchor)));
        size_t i = p;
        // count is a number of siblings, not of items. For levels 0 1 0 0, position 0 and count 2,
        // the first pass removes 2 items, i moves to 2, and the second removes 1, giving 3.
        for (int64_t k = 0; k < count && i < handles.size(); k++) {
            int d = descendants(i);
            removed += 1 + d;
            // Read before the deletion makes the handle invalid. Having no next sibling ends the
            // run, so it does not go on into the parent's following items.
            HTREEITEM next = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(handles[i])));
            SendMessageW(w, TVM_DELETEITEM, 0, LPARAM(handles[i]));
            if (!next) break;
            i += size_t(1 + d);
        }
    }
    if (!removed) return 0;
    // A parent left without children loses its button. For top-level items emptied is null and
    // there is nothing to mark.
    if (emptied && !SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(emptied))) mark_children(w, emptied, false);
    const view_ids& ids = view_prop_ids();
    bool had_depth = gui_other_value(n, ids.depth) != 0, had_images = gui_other_value(n, ids.image_index) != 0;
    bool had_selected = gui_other_value(n, ids.sel_image_index) != 0;
    read_record(n);
    // handles still holds the walk from before the deletion, so its size is the old item count.
    // The removed items form one unbroken stretch in depth-first order, so one cut at `from` is
    // enough for each vector.
    size_t before = handles.size(), from = children ? p + 1 : p;
    if (from < texts.size())
        texts.erase(texts.begin() + long(from), texts.begin() + long(std::min(texts.size(), from + size_t(removed))));
    cut(&depths, from, size_t(removed), before);
    cut(&images, from, size_t(removed), before);
    cut(&selected, from, size_t(removed), before);
    // Properties that had no value before the deletion are not given one by it.
    store_back(n, had_depth, had_images, had_selected);
    return removed;
}

// Turns a zero-based depth-first position into a handle, or 0 when there is no such item. It walks
// the whole tree on each call with a position of 0 or more, so it also refreshes handles and
// levels and replaces a snapshot the caller may be using.
HTREEITEM handle_at(HWND w, int64_t position) {
    if (position < 0) return 0;
    walk(w);
    return size_t(position) < handles.size() ? handles[size_t(position)] : 0;
}

int64_t parent_index(HWND w, int64_t position) {
    HTREEITEM h = handle_at(w, position);
    HTREEITEM p = h ? HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(h))) : 0;
    if (!p) return -1;
    // handle_at has just walked the tree, so the parent is looked up in a current snapshot. A
    // top-level item has already given -1.
    auto it = std::find(handles.begin(), handles.end(), p);
    return it == handles.end() ? -1 : int64_t(it - handles.begin());
}

// Replaces the state image number with the single checked bit: image 2 means checked, and others
// do not. Raw 0x2022 folds to 0x1022, and raw 0x1022 folds to 0x0022.
unsigned fold(unsigned state) {
    return (state & 0x0FFF & ~CHECKED_BIT) | (((state >> 12) & 0xF) == 2 ? CHECKED_BIT : 0);
}

// Serves both the tree and the list. An item past the end gives -1; callers must rule out negative
// items, which the list branch does not test.
int64_t state_get(HWND w, bool tree, int64_t item) {
    if (tree) {
        HTREEITEM h = handle_at(w, item);
        if (!h) return -1;
        return fold(unsigned(SendMessageW(w, TVM_GETITEMSTATE, WPARAM(h), STATE_MASK)));
    }
    if (item >= SendMessageW(w, LVM_GETITEMCOUNT, 0, 0)) return -1;
    return fold(unsigned(SendMessageW(w, LVM_GETITEMSTATE, WPARAM(item), STATE_MASK)));
}

int64_t state_set(HWND w, bool tree, int64_t item, int64_t state) {
    // The reverse of fold: 0x1002 becomes 0x2002, state image 2, and 0x0002 becomes 0x1002, state
    // image 1.
    unsigned want = (unsigned(state) & 0x0FFF & ~CHECKED_BIT) | ((state & CHECKED_BIT) ? 0x2000u : 0x1000u);
    if (tree) {
        HTREEITEM h = handle_at(w, item);
        if (!h) return -1;
        unsigned before = unsigned(SendMessageW(w, TVM_GETITEMSTATE, WPARAM(h), STATE_MASK));
        // Opening or closing goes through TVM_EXPAND so that the branch itself follows the bit,
        // and is sent just when the wanted state differs from the present one.
        if ((before ^ want) & TVIS_EXPANDED)
            SendMessageW(w, TVM_EXPAND, (want & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE, LPARAM(h));
        TVITEMW it{};
        it.mask = TVIF_STATE;
        it.hItem = h;
        it.state = want;
        // The full mask means that bits missing from want are cleared, not kept.
        it.stateMask = STATE_MASK;
        SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
        return before;
    }
    if (item >= SendMessageW(w, LVM_GETITEMCOUNT, 0, 0)) return -1;
    unsigned before = unsigned(SendMessageW(w, LVM_GETITEMSTATE, WPARAM(item), STATE_MASK));
    LVITEMW it{};
    it.state = want;
    it.stateMask = STATE_MASK;
    // the change is APL's own: the check handling does not tell it back
    gui_quiet_change++;
    SendMessageW(w, LVM_SETITEMSTATE, WPARAM(item), LPARAM(&it));
    gui_quiet_change--;
    return before;
}

// The enclosing PropertyPage, if any, tells its sheet that it changed.
void page_changed(int n) { page_mark_changed_from_child(n); }

std::u16string label_text;   // an edited label on its way in

// An edited label: into Items (a simple Items is replaced whole, a nested
// one at the item's place) and into the control.
int64_t label_set(int n, HWND w, bool tree, int64_t item) {
    // The caller puts the new text in label_text first. The result is 1 when the label was taken,
    // and 0 when Items has no value or no such place; then neither the control nor the page is
    // touched.
    const view_ids& ids = view_prop_ids();
    word items = gui_other_value(n, ids.items);
    if (!items) return 0;
    if (gui_is_text(items)) {
        gui_other_store(n, ids.items, gui_text_value(label_text.c_str()));
    } else {
        view_item_texts(items, &texts);
        if (size_t(item) >= texts.size()) return 0;
        texts[size_t(item)] = label_text;
        gui_other_store(n, ids.items, view_texts_value(texts));
    }
    if (tree) {
        if (HTREEITEM h = handle_at(w, item)) {
            TVITEMW it{};
            it.mask = TVIF_TEXT;
            it.hItem = h;
            it.pszText = const_cast<char16_t*>(label_text.c_str());
            SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
        }
    } else {
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = int(item);
        it.pszText = const_cast<char16_t*>(label_text.c_str());
        SendMessageW(w, LVM_SETITEMW, 0, LPARAM(&it));
    }
    page_changed(n);
    return 1;
}

// The item's image and selected image; ImageIndex and SelImageIndex take it
// at the item's place when they are long enough.
int64_t set_item_image(int n, HWND w, int64_t item, int32_t image) {
    HTREEITEM h = handle_at(w, item);
    if (!h) return -1;
    TVITEMW it{};
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = h;
    // Both images are set alike, so selecting the item does not change its picture.
    it.iImage = it.iSelectedImage = image;
    SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
    const view_ids& ids = view_prop_ids();
    view_ints(gui_other_value(n, ids.image_index), &images);
    view_ints(gui_other_value(n, ids.sel_image_index), &selected);
    // Tested before the writes so that a property too short to reach the item is not stored again;
    // the control shows the new image all the same.
    bool in_images = size_t(item) < images.size(), in_selected = size_t(item) < selected.size();
    if (in_images) images[size_t(item)] = image;
    if (in_selected) selected[size_t(item)] = image;
    if (in_images) gui_other_store(n, ids.image_index, view_ints_value(images));
    if (in_selected) gui_other_store(n, ids.sel_image_index, view_ints_value(selected));
    return 1;
}

}  // namespace

pocket* label_method(int n, word message) {
    HWND w = HWND(gui_window_handle(n));
    int io = current_io();
    // The default is chosen so that a missing item number comes out as -1 after the origin is
    // subtracted, and is refused below. The other methods here use the same device.
    int64_t item = view_message_int(message, 2, -1 + io) - io;
    word text = view_message_item(message, 3);
    if (!w || item < 0 || !text || !gui_is_text(text)) return nullptr;
    view_item_texts(text, &new_texts);
    // One label is wanted, so the first text is used, and no text at all clears the label.
    label_text = new_texts.empty() ? std::u16string() : new_texts[0];
    label_set(n, w, gui_head(n)[H_CLASS] == VC_TREEVIEW, item);
    return nullptr;
}

// For text that comes from elsewhere than an APL message. It is copied into label_text before
// label_set runs, as label_set requires.
void label_set_text(int n, HWND w, bool tree, int64_t item, const char16_t* text) {
    label_text = text;
    label_set(n, w, tree, item);
}

// The inverse of handle_at: a handle to its zero-based depth-first position, or -1 for a null or
// unknown handle.
int64_t tree_position_of(HWND w, uintptr_t h) {
    if (!h) return -1;
    walk(w);
    auto it = std::find(handles.begin(), handles.end(), h);
    return it == handles.end() ? -1 : int64_t(it - handles.begin());
}

std::u16string view_item_text_now(HWND w, bool tree, int64_t item) {
    // The zero fill makes the result an empty string when the tree item does not exist and no
    // message is sent.
    std::vector<char16_t> buf(4096, 0);   // tuned: a label longer than this is cut for the event
    if (tree) {
        TVITEMW it{};
        it.mask = TVIF_TEXT;
        it.hItem = handle_at(w, item);
        it.pszText = buf.data();
        it.cchTextMax = int(buf.size());
        if (it.hItem) SendMessageW(w, TVM_GETITEMW, 0, LPARAM(&it));
    } else {
        LVITEMW it{};
        it.pszText = buf.data();
        it.cchTextMax = int(buf.size());
        SendMessageW(w, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&it));
    }
    return buf.data();
}

// Accepts no value at all; otherwise refuses depths that could not form a tree. Stricter than
// insert_items, which would adjust such levels instead.
void tree_check_depth(word v) {
    if (!v) return;
    // refused through the class refusal, so that a value an argument list gave is named by its place
    if (!view_whole_numbers(v, INT64_MIN / 2)) gui_class_refuse(ERR_DOMAIN, __LINE__);
    // a level below 0 has no place in the tree
    if (!view_whole_numbers(v, 0)) gui_class_refuse(ERR_DOMAIN, __LINE__);
    // the first item is at the top and each goes at most one level deeper than the one before
    uint64_t count = is_pocket_word(v) ? pocket_element_count(as_pocket(v)) : 0;
    // Starting at -1 stands for the level above the top.
    int64_t before = -1;
    for (uint64_t i = 0; i < count; i++) {
        int64_t d = int16_t(int64_t(gui_num_at(v, i)));
        // 0 1 2 0 1 passes, since going back up by several levels is allowed. 0 2 is refused
        // because 2 is above 0 + 1, and a list starting with 1 is refused at once.
        if (i == 0 ? d != 0 : d > before + 1) gui_class_refuse(ERR_DOMAIN, __LINE__);
        before = d;
    }
}

// Rebuilds the control from the stored properties, dropping the items it holds and with them their
// expansion and checks. Painting is off meanwhile so the items don't show one by one.
void tree_items_write(int n, HWND w) {
    SendMessageW(w, WM_SETREDRAW, 0, 0);
    SendMessageW(w, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
    read_record(n);
    bool sel_given = gui_other_value(n, view_prop_ids().sel_image_index) != 0;
    insert_items(w, texts, depths, images, selected, sel_given, TVI_ROOT, TVI_LAST);
    SendMessageW(w, WM_SETREDRAW, 1, 0);
    // The changes made while painting was off have not been drawn, so the whole control is marked
    // for repainting.
    InvalidateRect(w, nullptr, 1);
}

// Event 306 reads the state and other events set it; the object's class picks the tree or the list
// messages. A missing or negative item or state, or no window, gives -1.
pocket* item_state_method(int n, int event, word message) {
    HWND w = HWND(gui_window_handle(n));
    int io = current_io();
    int64_t item = view_message_int(message, 2, -1 + io) - io;
    bool tree = gui_head(n)[H_CLASS] == VC_TREEVIEW;
    if (event == 306) return int_scalar_from_i64(item < 0 || !w ? -1 : state_get(w, tree, item));
    int64_t state = view_message_int(message, 3, -1);
    return int_scalar_from_i64(item < 0 || state < 0 || !w ? -1 : state_set(w, tree, item, state));
}

// Carries out the tree's methods by event number. handled is set to 1 for the numbers listed and
// left alone otherwise, which lets the caller tell an unknown event from a method with no result.
pocket* tree_method(int n, int event, word message, int* handled) {
    HWND w = HWND(gui_window_handle(n));
    int io = current_io();
    switch (event) {
        case 306: case 307: *handled = 1; return item_state_method(n, event, message);
        case 301: *handled = 1; return label_method(n, message);
        case 300: {
            // BeginEditLabel: the item's label is edited in the control
            *handled = 1;
            HTREEITEM h = w ? handle_at(w, view_message_int(message, 2, 1) - io) : 0;
            if (!w) return nullptr;
            // The control must have the focus before it will start editing a label.
            SetFocus(w);
            gui_quiet_change++;
            LRESULT editor = h ? SendMessageW(w, TVM_EDITLABELW, 0, LPARAM(h)) : 0;
            gui_quiet_change--;
            return int_scalar_from_i64(int64_t(editor));
        }
        case 308: case 310: {
            *handled = 1;
            int64_t position = view_message_int(message, 2, -1 + io) - io;
            word items = view_message_item(message, 3);
            if (position < -1 || !items || !w) return int_scalar_from_i64(-1);
            // Depths and images are checked before add_items runs, so a refused argument leaves
            // the tree and its properties as they were.
            tree_check_depth(view_message_item(message, 4));
            for (uint64_t k = 5; k <= 6; k++) {
                word v = view_message_item(message, k);
                if (v && is_pocket_word(v) && pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
                if (v && !view_whole_numbers(v, INT32_MIN)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
            }
            int64_t r = add_items(n, w, position, event == 310, message, view_message_item(message, 6) != 0);
            // The origin is added to a real position; the failure value -1 is passed on unchanged.
            return int_scalar_from_i64(r < 0 ? r : r + io);
        }
        case 309: case 311: {
            *handled = 1;
            int64_t position = view_message_int(message, 2, -1 + io) - io, count = view_message_int(message, 3, 1);
            if (position < 0 || count < 0 || !w) return int_scalar_from_i64(-1);
            // The result is a number of items rather than a position, so no origin is added.
            return int_scalar_from_i64(delete_items(n, w, position, event == 311, count));
        }
        case 312: {
            *handled = 1;
            int64_t position = view_message_int(message, 2, -1 + io) - io;
            int64_t p = position < 0 || !w ? -1 : parent_index(w, position);
            return int_scalar_from_i64(p < 0 ? -1 : p + io);
        }
        case 313: {
            *handled = 1;
            int64_t position = view_message_int(message, 2, -1 + io) - io;
            return int_scalar_from_i64(w ? int64_t(handle_at(w, position)) : 0);
        }
        case 315: {
            *handled = 1;
            int64_t item = view_message_int(message, 2, -1 + io) - io, image = view_message_int(message, 3, 1) - io;
            if (item < 0 || image < 0 || !w) return int_scalar_from_i64(-1);
            return int_scalar_from_i64(set_item_image(n, w, item, int32_t(image)));
        }
        case 316: {
            *handled = 1;
            HTREEITEM h = w ? handle_at(w, view_message_int(message, 2, -1 + io) - io) : 0;
            // -1 stands for a missing item or window; otherwise the control's own answer is
            // returned.
            return int_scalar_from_i64(h ? SendMessageW(w, TVM_ENSUREVISIBLE, 0, LPARAM(h)) : -1);
        }
        case 302: case 304: {
            *handled = 1;
            int64_t position = view_message_int(message, 2, -1 + io) - io;
            if (HTREEITEM h = w ? handle_at(w, position) : 0)
                SendMessageW(w, TVM_EXPAND, event == 302 ? TVE_EXPAND : TVE_COLLAPSE, LPARAM(h));
            return nullptr;
        }
        default: return nullptr;
    }
}

// Visits items depth first, parents before children, without recursion, giving the level of each.
// The callback runs before the next item is looked up from h, so it must not delete that item.
void tree_items_in_order(HWND w, void (*fn)(uintptr_t item, int level, void* data), void* data) {
    HTREEITEM h = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    int level = 0;
    while (h) {
        fn(h, level, data);
        HTREEITEM next = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(h)));
        if (next) {
            level++;
            h = next;
            continue;
        }
        // Climbs until an ancestor has a next sibling. For A holding B holding C, followed by D,
        // the search goes from C through B to A and finds D, with the level back at 0. At the top
        // with no sibling left, next is null and the walk ends.
        for (;;) {
            next = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(h)));
            if (next || !level) break;
            h = HTREEITEM(SendMessageW(w, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(h)));
            level--;
        }
        h = next;
    }
}
