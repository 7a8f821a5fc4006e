// The list view control: items kept whole, states, positions, groups and
// columns (in a header child); clicks, keys and label edits notify the parent.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "custom_draw.h"
#include "imagelist_model.h"
#include "view_controls.h"

// Implements a list view's window procedure: list_proc hands a message to list_messages, then
// shows or hides the header child to suit the view. State is kept per window in the lists map,
// reset at WM_NCCREATE, dropped at WM_NCDESTROY and reached through state_of. Item changes are
// announced to the parent, which may alter the list while it answers, so indices are checked again
// after such calls. Texts and images marked as callbacks are fetched from the parent on demand.
// The value below caps the item count in insert_item, zero meaning no cap.
size_t listview_room = 0;

namespace {

constexpr int DRAG_TEXT_MAX = 260;  // characters of a dragged label

// Kept small: an item whose sub-items all come from the parent owns no
// allocation beyond a long name.
struct list_item {
    std::u16string text;                     // the item's own
    // Sub-item 1 is at index 0. The vector may be shorter than the column count; text_of reads a
    // missing entry as empty, so blank trailing sub-items take no storage.
    std::vector<std::u16string> subs;        // sub-item n's at n - 1, as far as one was given
    uint64_t callbacks = 0;                  // bit n: text n (0 the item's) the parent supplies
    // Bit k here stands for sub-item 64 + k. Read and write both bit sets through is_callback and
    // set_callback, which pick the right one.
    std::vector<bool> more_callbacks;        // the same for sub-items past 63
    int image = 0, indent = 0, group = I_GROUPIDNONE;
    unsigned state = 0;
    LPARAM param = 0;
    // Only when both coordinates are negative does the grid place the item; position_of takes the
    // stored point as soon as one of them is zero or more.
    POINT pos{-1, -1};  // -1: laid out by the grid
};

// Items refer to a group by id, not by index, so groups can be inserted or removed without
// renumbering the items. LVM_INSERTGROUP refuses an id already in use, which lets group_of stop at
// the first match.
struct list_group {
    int id;
    std::u16string header, footer;
    unsigned state = 0, align = LVGA_HEADER_LEFT;
};

struct list_state {
    // a deque: a log that drops its oldest row costs no move of the rest
    std::deque<list_item> items;
    std::vector<list_group> groups;
    bool group_view = false;
    LVGROUPMETRICS metrics{sizeof(LVGROUPMETRICS), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    HWND header = 0;
    uint32_t ex_style = 0;
    // All bits set means no override, and view_of then reads the view from the window style.
    unsigned view_override = ~0u;  // LVM_SETVIEW's tile view; otherwise the style's
    COLORREF back = 0xFFFFFF, text = 0, text_back = 0xFFFFFF;   // the window colours
    // Indexed by the wParam of LVM_SETIMAGELIST, 0 to 2. The handles are only stored and handed
    // back here; dropping the list's state does not destroy them.
    uintptr_t image_lists[3] = {0, 0, 0};
    // Both are item indices, -1 for none. The anchor is the item last picked: Shift ranges start
    // from it and the keyboard moves from it, so inserts and deletes shift it and a sort resets
    // it.
    int editing = -1, anchor = -1;
    HWND editor = 0;
    bool redraw_off = false, dirty = false;   // WM_SETREDRAW: changes are repainted once when it comes back on
    // The last item deleted, emptied: a log that drops a row as it adds one
    // reuses its texts' storage instead of freeing and allocating it again.
    std::vector<list_item> spare;
    // an item pressed that a move past the drag distance starts dragging
    int pressed = -1;
    POINT pressed_at{0, 0};
    bool pressed_right = false;
    // the item the mouse rests on until its info tip is asked for, and the one whose tip shows
    int tip_pending = -1, tip_item = -1, tip_sub = 0;
    std::u16string tip;
    bool leave_tracked = false;   // told when the mouse leaves the window
};
std::map<HWND, list_state> lists;
// The list last asked for: most messages ask for their list several times.
HWND last_list = 0;
// Keeping this pointer works because std::map does not move its nodes when other windows are
// added. It dangles once the window's own entry is erased, which is why WM_NCDESTROY clears it.
list_state* last_state = nullptr;

// Creates an empty state when the window has none. Code that may run after WM_NCDESTROY, or for a
// window that is not a list, uses lists.find instead so that no stray entry appears.
list_state& state_of(HWND w) {
    if (w != last_list || !last_state) {
        last_state = &lists[w];
        last_list = w;
    }
    return *last_state;
}

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
// The numbers of the four older views equal the style's type bits: icon 0, details 1, small icon
// 2, list 3. Tile is 4, which does not fit in that two-bit mask, so it is held in view_override
// and wins over the style.
unsigned view_of(HWND w) {
    unsigned v = state_of(w).view_override;
    return v != ~0u ? v : style_of(w) & LVS_TYPEMASK;
}
void repaint(HWND w) {
    list_state& l = state_of(w);
    // While redrawing is off, many changes fold into one flag, and WM_SETREDRAW turns that into a
    // single repaint when it is switched on again.
    if (l.redraw_off) l.dirty = true;
    else InvalidateRect(w, nullptr, 1);
}
// Takes a signed index so that -1, the usual "no item", is rejected before the cast to size_t
// would turn it into a huge number.
bool valid(const list_state& l, long i) { return i >= 0 && size_t(i) < l.items.size(); }

LRESULT notify(HWND w, NMHDR* h, int code) {
    return comctl_notify(w, unsigned(code), h);
}

LRESULT notify_item(HWND w, int code, int item, int sub, unsigned now, unsigned before, unsigned changed) {
    list_state& l = state_of(w);
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = now;
    nm.uOldState = before;
    nm.uChanged = changed;
    // The item's param goes along so the parent can identify its own data. For a deletion this
    // means the notification has to be sent while the item is still in the list.
    nm.lParam = valid(l, item) ? l.items[size_t(item)].param : 0;
    return notify(w, &nm.hdr, code);
}

// Changes an item's state bits; the parent may refuse. Whether it changed.
bool set_state(HWND w, int i, unsigned state, unsigned mask) {
    list_state& l = state_of(w);
    if (!valid(l, i)) return false;
    // Bits outside the mask are kept. With before 0x1003, state 0 and mask 0x2, the result is
    // 0x1001: the selection goes, while the focus and the check box image stay.
    unsigned before = l.items[size_t(i)].state, after = (before & ~mask) | (state & mask);
    // Counts as success and sends nothing, so repeated calls with the same state do not flood the
    // parent with notifications.
    if (after == before) return true;
    // A nonzero answer is the parent's veto. The state is written only afterwards, so the parent
    // still reads the old bits while it decides, and the index is checked again because it may
    // have deleted items meanwhile.
    if (notify_item(w, LVN_ITEMCHANGING, i, 0, after, before, LVIF_STATE)) return false;
    if (!valid(state_of(w), i)) return false;
    state_of(w).items[size_t(i)].state = after;
    notify_item(w, LVN_ITEMCHANGED, i, 0, after, before, LVIF_STATE);
    repaint(w);
    return true;
}

// One selected item: the others lose the selection (a single-selection list always).
void select_only(HWND w, int i) {
    list_state& l = state_of(w);
    // Items carrying neither bit are skipped, so the parent hears only about items that really
    // change. An index of -1 leaves nothing selected and resets the anchor, which is how a click
    // on empty space clears the list.
    for (size_t k = 0; k < l.items.size(); k++)
        if (int(k) != i && (l.items[k].state & (LVIS_SELECTED | LVIS_FOCUSED)))
            set_state(w, int(k), 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (valid(state_of(w), i)) set_state(w, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    state_of(w).anchor = i;
}

int column_count(HWND w) {
    HWND h = state_of(w).header;
    return h ? int(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

bool is_callback(const list_item& it, size_t sub) {
    // Sub-items 0 to 63 are read from the bit field, later ones from the vector, where an entry
    // that was never stored reads as false.
    if (sub < 64) return (it.callbacks >> sub) & 1;
    return sub - 64 < it.more_callbacks.size() && it.more_callbacks[sub - 64];
}

void set_callback(list_item& it, size_t sub, bool on) {
    if (sub < 64) {
        it.callbacks = (it.callbacks & ~(uint64_t(1) << sub)) | (uint64_t(on) << sub);
        return;
    }
    if (it.more_callbacks.size() <= sub - 64) {
        // Clearing a bit that was never stored needs no storage. Setting one grows the vector just
        // enough: sub-item 70 resizes it to 7 entries and uses index 6.
        if (!on) return;
        it.more_callbacks.resize(sub - 63);
    }
    it.more_callbacks[sub - 64] = on;
}

// The sub-item's column went: those after it move down one.
void erase_sub(list_item& it, size_t sub) {
    // Needs a sub-item of 1 or more, since 0 is the item's own text and is not in this vector. A
    // sub-item past the stored ones has no text to remove, but the callback bits still have to
    // move.
    if (sub - 1 < it.subs.size()) it.subs.erase(it.subs.begin() + long(sub - 1));
    // Each bit takes the value of the one after it. If sub-item 2 goes and 3 was a callback, bit 2
    // becomes set and bit 3 takes what bit 4 held. The last position reads past the end, which
    // gives false.
    for (size_t k = sub; k < 64 + it.more_callbacks.size(); k++) set_callback(it, k, is_callback(it, k + 1));
}

const std::u16string& text_of(const list_item& it, size_t sub) {
    // A shared empty string lets the function return a reference even for a sub-item that was
    // never given a text.
    static const std::u16string none;
    if (!sub) return it.text;
    return sub - 1 < it.subs.size() ? it.subs[sub - 1] : none;
}

void apply_item(list_item& it, const LVITEMW& v, bool text_too) {
    if ((v.mask & LVIF_TEXT) && text_too) {
        size_t sub = size_t(std::max(0, v.iSubItem));
        bool callback = v.pszText == LPSTR_TEXTCALLBACKW;
        // Set on each text write, so an ordinary text ends an earlier callback and a callback
        // marker empties the stored text. A null pointer counts as an empty text.
        set_callback(it, sub, callback);
        const char16_t* t = v.pszText && !callback ? v.pszText : u"";
        if (!sub) it.text = t;
        else if (sub - 1 < it.subs.size()) it.subs[sub - 1] = t;
        else if (*t) {
            // An empty text for a sub-item not yet stored is dropped, as it reads back as empty
            // anyway. A real one for sub-item 3 grows the vector to 3 entries and fills index 2,
            // leaving blanks for those skipped.
            it.subs.resize(sub);
            it.subs[sub - 1] = t;
        }
    }
    // Image, param, indent and group belong to the whole item, so a write aimed at a sub-item
    // stops here. State is not applied in this function: set_item sends it through set_state so
    // that the parent is asked first.
    if (v.iSubItem) return;
    if (v.mask & LVIF_IMAGE) it.image = v.iImage;
    if (v.mask & LVIF_PARAM) it.param = v.lParam;
    if (v.mask & LVIF_INDENT) it.indent = v.iIndent;
    if (v.mask & LVIF_GROUPID) it.group = v.iGroupId;
}

// Items move by index: an insert or delete forgets the tip.
void tip_clear(HWND w, list_state& l) {
    // A wait still running must end with its timer, or tip_due would later act on an index that
    // may name another item.
    if (l.tip_pending >= 0) KillTimer(w, VIEW_INFOTIP_TIMER);
    l.tip_pending = l.tip_item = -1;
    l.tip.clear();
}

LRESULT insert_item(HWND w, const LVITEMW* v) {
    list_state& l = state_of(w);
    tip_clear(w, l);
    // Only a whole item can be inserted; sub-item texts follow through LVM_SETITEMW or
    // LVM_SETITEMTEXTW. An index past the end is accepted and appends.
    if (!v || v->iItem < 0 || v->iSubItem) return -1;
    if (listview_room && l.items.size() >= listview_room) return -1;
    size_t at = std::min(size_t(v->iItem), l.items.size());
    list_item it;
    if (!l.spare.empty()) {
        // Only string storage comes back from the spare: delete_item emptied the texts and left
        // the other fields at their defaults, so nothing of the old item shows in the new one.
        it = std::move(l.spare.back());
        l.spare.pop_back();
    }
    apply_item(it, *v, true);
    if (v->mask & LVIF_STATE) it.state = v->state & v->stateMask;
    // State image 1, stored as 0x1000, is the unchecked box. An item inserted with a state image
    // of its own keeps it.
    if ((l.ex_style & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= 0x1000;
    uint32_t sort = style_of(w) & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
    // A sorted list ignores the index asked for. The scan steps past equal texts, so a new item
    // lands after its equals: "b" put into "a", "b", "c" in ascending order goes to index 2. The
    // comparison is by code unit, and an item whose text the parent supplies has nothing to
    // compare, so it keeps the requested place.
    if (sort && !is_callback(it, 0)) {
        at = 0;
        while (at < l.items.size() && (sort & LVS_SORTASCENDING ? l.items[at].text <= it.text
                                                                : l.items[at].text >= it.text))
            at++;
    }
    l.items.insert(l.items.begin() + long(at), std::move(it));
    // Keeps the anchor on the same item: with the anchor at 4, an insert at 2 moves it to 5. No
    // anchor, -1, is below every position and stays.
    if (l.anchor >= int(at)) l.anchor++;
    notify_item(w, LVN_INSERTITEM, int(at), 0, 0, 0, 0);
    repaint(w);
    return LRESULT(at);
}

LRESULT delete_item(HWND w, int i) {
    list_state& l = state_of(w);
    if (!valid(l, i)) return 0;
    // Sent while the item still exists, so the parent can read it and release what its param
    // refers to. The parent may change the list in reply, hence the second lookup and check below.
    notify_item(w, LVN_DELETEITEM, i, 0, 0, 0, 0);
    list_state& m = state_of(w);
    if (!valid(m, i)) return 0;
    tip_clear(w, m);
    // At most one spare is kept. The strings are moved out and then cleared, which keeps their
    // allocated room for the next insert while dropping the contents.
    if (m.spare.empty()) {
        list_item& old = m.items[size_t(i)];
        list_item keep;
        keep.text = std::move(old.text);
        keep.text.clear();
        keep.subs = std::move(old.subs);
        for (std::u16string& t : keep.subs) t.clear();
        m.spare.push_back(std::move(keep));
    }
    m.items.erase(m.items.begin() + i);
    if (m.anchor == i) m.anchor = -1;
    else if (m.anchor > i) m.anchor--;
    repaint(w);
    return 1;
}

// A text the parent supplies is written straight into the caller's buffer;
// the count of units copied.
int text_into(HWND w, int i, int sub, char16_t* out, int room) {
    // The room counts the terminator, so at most room - 1 units are copied. With a room of 4,
    // "abcdef" gives "abc" and a return of 3.
    if (!out || room <= 0) return 0;
    list_item& it = state_of(w).items[size_t(i)];
    if (!is_callback(it, size_t(sub))) {
        const std::u16string& t = text_of(it, size_t(sub));
        size_t n = std::min(t.size(), size_t(room - 1));
        memcpy(out, t.data(), n * 2);
        out[n] = 0;
        return int(n);
    }
    // The buffer starts as an empty string, so a parent that does not answer yields a length of 0
    // and not leftover text.
    out[0] = 0;
    NMLVDISPINFOW d{};
    d.item.mask = LVIF_TEXT;
    d.item.iItem = i;
    d.item.iSubItem = sub;
    d.item.pszText = out;
    d.item.cchTextMax = room;
    d.item.lParam = it.param;
    notify(w, &d.hdr, LVN_GETDISPINFOW);
    // The parent may write into the buffer it was given or point the structure at its own string.
    // Both are accepted, while a null pointer or the callback marker counts as an empty text.
    const char16_t* got = d.item.pszText && d.item.pszText != LPSTR_TEXTCALLBACKW ? d.item.pszText : u"";
    int n = 0;
    if (got == out) {
        // The parent may have filled the buffer without a terminator; forcing one into the last
        // place bounds the scan that follows.
        out[room - 1] = 0;
        while (out[n]) n++;
        return n;
    }
    // the parent answered with its own buffer
    for (; got[n] && n + 1 < room; n++) out[n] = got[n];
    out[n] = 0;
    return n;
}

std::u16string item_text(HWND w, int i, int sub, int room) {
    std::vector<char16_t> buf(size_t(std::max(room, 1)), 0);
    int n = text_into(w, i, sub, buf.data(), int(buf.size()));
    return std::u16string(buf.data(), size_t(n));
}

// An image the parent supplies is asked for each time.
int item_image(HWND w, int i) {
    list_item& it = state_of(w).items[size_t(i)];
    if (it.image != I_IMAGECALLBACK) return it.image;
    NMLVDISPINFOW d{};
    d.item.mask = LVIF_IMAGE;
    d.item.iItem = i;
    // Preset to the callback marker, so a parent that leaves the field alone returns that marker
    // and not a valid-looking image index.
    d.item.iImage = I_IMAGECALLBACK;
    d.item.lParam = it.param;
    notify(w, &d.hdr, LVN_GETDISPINFOW);
    return d.item.iImage;
}

int copy_out(const std::u16string& t, char16_t* out, int room) {
    if (!out || room <= 0) return 0;
    size_t n = std::min(t.size(), size_t(room - 1));
    memcpy(out, t.data(), n * 2);
    out[n] = 0;
    return int(n);
}

LRESULT get_item(HWND w, LVITEMW* v) {
    if (!v || !valid(state_of(w), v->iItem) || v->iSubItem < 0) return 0;
    // Text and image come first because fetching them can call the parent, which may delete items.
    // The fields after the second check are then read from an item that is known to exist.
    if (v->mask & LVIF_TEXT) text_into(w, v->iItem, v->iSubItem, v->pszText, v->cchTextMax);
    if (v->mask & LVIF_IMAGE) v->iImage = v->iSubItem ? 0 : item_image(w, v->iItem);
    // the parent answered: the item is looked up again
    if (!valid(state_of(w), v->iItem)) return 0;
    list_item& it = state_of(w).items[size_t(v->iItem)];
    if (v->mask & LVIF_PARAM) v->lParam = it.param;
    if (v->mask & LVIF_INDENT) v->iIndent = it.indent;
    if (v->mask & LVIF_GROUPID) v->iGroupId = it.group;
    if (v->mask & LVIF_STATE) v->state = it.state & v->stateMask;
    return 1;
}

LRESULT set_item(HWND w, const LVITEMW* v) {
    list_state& l = state_of(w);
    if (!v || !valid(l, v->iItem) || v->iSubItem < 0) return 0;
    apply_item(l.items[size_t(v->iItem)], *v, true);
    // State goes through set_state, so the parent can refuse it while the other fields are stored
    // regardless. The return value of 1 does not tell whether the state was accepted.
    if ((v->mask & LVIF_STATE) && !v->iSubItem) set_state(w, v->iItem, v->state, v->stateMask);
    repaint(w);
    return 1;
}

// Where an item stands: its own position, or its cell in the grid of the view.
POINT position_of(HWND w, int i) {
    list_state& l = state_of(w);
    const list_item& it = l.items[size_t(i)];
    unsigned v = view_of(w);
    // These views stack full-width rows in index order and ignore a stored position. Only the
    // report view with column headers starts lower, leaving the header's height free.
    if (v == LV_VIEW_DETAILS || v == LV_VIEW_LIST || v == LV_VIEW_SMALLICON) {
        int top = v == LV_VIEW_DETAILS && !(style_of(w) & LVS_NOCOLUMNHEADER) ? HEADER_HEIGHT : 0;
        return POINT{0, top + i * LIST_ROW_HEIGHT};
    }
    if (it.pos.x >= 0 || it.pos.y >= 0) return it.pos;
    RECT r;
    GetClientRect(w, &r);
    // At least one column, so a window narrower than a cell does not cause a division by zero.
    // With 4 cells across, item 9 goes to column 1 of row 2.
    int across = std::max(1, int(r.right) / LIST_ICON_CELL_X);
    return POINT{(i % across) * LIST_ICON_CELL_X, (i / across) * LIST_ICON_CELL_Y};
}

RECT bounds_of(HWND w, int i) {
    POINT p = position_of(w, i);
    unsigned v = view_of(w);
    if (v == LV_VIEW_DETAILS || v == LV_VIEW_LIST || v == LV_VIEW_SMALLICON) {
        RECT r;
        GetClientRect(w, &r);
        // A row spans the client width but is kept at least one pixel wide, so the rectangle is
        // not empty when the window has no width.
        return RECT{p.x, p.y, std::max(int(r.right), p.x + 1), p.y + LIST_ROW_HEIGHT};
    }
    return RECT{p.x, p.y, p.x + LIST_ICON_CELL_X, p.y + LIST_ICON_CELL_Y};
}

int hit_test(HWND w, LVHITTESTINFO* hit) {
    list_state& l = state_of(w);
    // The result fields are reset first, so a miss leaves them saying "nowhere" and no values from
    // an earlier test remain.
    hit->iItem = -1;
    hit->iSubItem = 0;
    hit->flags = LVHT_NOWHERE;
    for (size_t i = 0; i < l.items.size(); i++) {
        RECT r = bounds_of(w, int(i));
        // Right and bottom edges are outside, so a point between two rows belongs to the lower one
        // only. Where freely placed icons overlap, the lowest index wins.
        if (hit->pt.x < r.left || hit->pt.x >= r.right || hit->pt.y < r.top || hit->pt.y >= r.bottom) continue;
        hit->iItem = int(i);
        int x = hit->pt.x - r.left;
        // With check boxes on, the first LIST_CHECKBOX_WIDTH pixels of the item count as the state
        // icon and the rest as the label. mouse_down relies on this to tell a toggle from a
        // selection.
        bool checks = l.ex_style & LVS_EX_CHECKBOXES;
        hit->flags = checks && x < LIST_CHECKBOX_WIDTH ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
        if (view_of(w) == LV_VIEW_DETAILS && l.header) {
            // the column under the point
            int n = column_count(w);
            for (int c = 0; c < n; c++) {
                RECT cr;
                SendMessageW(l.header, HDM_GETITEMRECT, WPARAM(c), LPARAM(&cr));
                if (hit->pt.x >= cr.left && hit->pt.x < cr.right) hit->iSubItem = c;
            }
        }
        return int(i);
    }
    return -1;
}

void toggle_check(HWND w, int i) {
    list_state& l = state_of(w);
    if (!valid(l, i)) return;
    // The state image sits in bits 12 to 15: 1 is unchecked, 2 is checked. A state of 0x2000 gives
    // image 2 and goes to 0x1000; other values go to checked. The change passes through set_state,
    // so the parent can veto it.
    unsigned image = (l.items[size_t(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    set_state(w, i, (image == 2 ? 1u : 2u) << 12, LVIS_STATEIMAGEMASK);
}

HWND begin_edit(HWND w, int i) {
    list_state& l = state_of(w);
    if (!valid(l, i)) return 0;
    NMLVDISPINFOW d{};
    std::u16string text = item_text(w, i, 0, 1024);
    d.item.mask = LVIF_TEXT | LVIF_PARAM;
    d.item.iItem = i;
    d.item.pszText = text.data();
    d.item.lParam = l.items[size_t(i)].param;
    // A nonzero answer forbids the edit, and no editor window has been made by then.
    if (notify(w, &d.hdr, LVN_BEGINLABELEDITW)) return 0;
    list_state& m = state_of(w);
    if (m.editor && IsWindow(m.editor)) DestroyWindow(m.editor);
    RECT r = bounds_of(w, i);
    m.editing = i;
    m.editor = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                               r.top, std::max(60, int(r.right - r.left)), LIST_ROW_HEIGHT, w, 1, 0, nullptr);
    // Focus matters beyond typing: the editor losing it later sends EN_KILLFOCUS, which the
    // WM_COMMAND case uses to commit the edit.
    if (m.editor) SetFocus(m.editor);
    return m.editor;
}

void end_edit(HWND w, bool cancel) {
    list_state& l = state_of(w);
    if (!l.editor) return;
    HWND editor = l.editor;
    int i = l.editing;
    // Cleared before the editor is destroyed. Destroying a focused edit window makes it report the
    // loss of focus, which leads back into this function; finding no editor, that inner call
    // returns at once and the edit ends only once.
    l.editor = 0;
    l.editing = -1;
    std::u16string text;
    if (IsWindow(editor)) {
        int n = GetWindowTextLengthW(editor);
        // One extra unit makes room for the terminator that GetWindowTextW writes; the resize then
        // trims it off.
        text.assign(size_t(n) + 1, 0);
        GetWindowTextW(editor, text.data(), n + 1);
        text.resize(size_t(n));
        DestroyWindow(editor);
    }
    if (!valid(state_of(w), i)) return;
    NMLVDISPINFOW d{};
    d.item.mask = LVIF_TEXT | LVIF_PARAM;
    d.item.iItem = i;
    // A null text tells the parent that the edit was cancelled. The notification is sent in that
    // case too, so the parent can pair it with the beginning of the edit.
    d.item.pszText = cancel ? nullptr : text.data();
    d.item.cchTextMax = int(text.size() + 1);
    d.item.lParam = state_of(w).items[size_t(i)].param;
    // The new label is kept only if the parent answers nonzero. It then becomes the item's own
    // text, and the callback bit is cleared, or the parent would go on being asked for it.
    if (notify(w, &d.hdr, LVN_ENDLABELEDITW) && !cancel && valid(state_of(w), i)) {
        list_item& it = state_of(w).items[size_t(i)];
        it.text = text;
        set_callback(it, 0, false);
    }
    InvalidateRect(w, nullptr, 1);
}

// A move with no button held: resting on another item starts the wait for its tip.
void tip_follow(HWND w, LPARAM lp) {
    list_state& l = state_of(w);
    if (!(l.ex_style & LVS_EX_INFOTIP)) return;
    // The coordinates are signed 16-bit halves: a low word of 0xFFFB means 5 pixels left of the
    // client area, not 65531 to the right.
    LVHITTESTINFO hit{{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)}, 0, -1, 0};
    int i = hit_test(w, &hit);
    // Small moves over the same item neither restart its wait nor hide a tip already shown.
    if (i >= 0 && (i == l.tip_item || i == l.tip_pending)) return;
    tip_clear(w, l);
    if (i < 0) return;
    l.tip_pending = i, l.tip_sub = hit.iSubItem;
    SetTimer(w, VIEW_INFOTIP_TIMER, VIEW_INFOTIP_MS, nullptr);
}

// Whether the item's label is cut where it is shown.
bool folded(HWND w, int i, const std::u16string& text) {
    list_state& l = state_of(w);
    RECT r = bounds_of(w, i);
    int room = int(r.right - r.left);
    // In the report view the label has only column 0 to itself, not the whole row.
    if (view_of(w) == LV_VIEW_DETAILS && l.header) room = int(SendMessageW(w, LVM_GETCOLUMNWIDTH, 0, 0));
    if (l.ex_style & LVS_EX_CHECKBOXES) room -= LIST_CHECKBOX_WIDTH;
    // An estimate from a fixed width per character plus 4 pixels of margin; no font is measured.
    return int(text.size()) * LIST_CHAR_WIDTH + 4 > room;
}

// The mouse rested: the parent fills the tip's buffer, which holds the
// whole label when it is cut.
void tip_due(HWND w) {
    // SetTimer repeats until it is killed, while a tip is wanted once per rest of the mouse.
    KillTimer(w, VIEW_INFOTIP_TIMER);
    list_state& l = state_of(w);
    int i = l.tip_pending, sub = l.tip_sub;
    l.tip_pending = -1;
    if (!valid(l, i)) return;
    std::vector<char16_t> buffer(size_t(INFOTIPSIZE), 0);
    std::u16string label = item_text(w, i, 0, INFOTIPSIZE);
    NMLVGETINFOTIPW nm{};
    nm.dwFlags = folded(w, i, label) ? 0 : LVGIT_UNFOLDED;
    // A cut label is put in as the starting text, which the parent may keep, extend or replace. It
    // fits with its terminator, because item_text returns at most INFOTIPSIZE - 1 units.
    if (!nm.dwFlags) std::copy(label.begin(), label.end(), buffer.begin());
    nm.pszText = buffer.data();
    nm.cchTextMax = INFOTIPSIZE;
    nm.iItem = i, nm.iSubItem = sub;
    // the parent supplying the label may have changed the list
    auto at = lists.find(w);
    if (at == lists.end() || !valid(at->second, i)) return;
    nm.lParam = at->second.items[size_t(i)].param;
    notify(w, &nm.hdr, LVN_GETINFOTIPW);
    auto it = lists.find(w);
    if (it == lists.end() || !valid(it->second, i)) return;
    // Guards the assignment below against a parent that filled the whole buffer without ending the
    // string.
    buffer.back() = 0;
    it->second.tip_item = i;
    it->second.tip.assign(buffer.data());
}

void mouse_down(HWND w, LPARAM lp, bool right, bool twice) {
    tip_clear(w, state_of(w));
    SetFocus(w);
    LVHITTESTINFO hit{{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)}, 0, -1, 0};
    int i = hit_test(w, &hit);
    list_state& l = state_of(w);
    // Remembers a possible drag start. Double clicks and presses on the check box do not count,
    // nor do presses on empty space.
    l.pressed = i >= 0 && !twice && !(hit.flags & LVHT_ONITEMSTATEICON) ? i : -1;
    l.pressed_at = hit.pt, l.pressed_right = right;
    NMITEMACTIVATE nm{};
    nm.iItem = i;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = hit.pt;
    // A left click on the box toggles the check and leaves the selection alone. A right click
    // there is treated like one on the label.
    if (i >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && !right) {
        toggle_check(w, i);
        notify(w, &nm.hdr, twice ? NM_DBLCLK : NM_CLICK);
        return;
    }
    // Read before the selection changes below, since afterwards the clicked item would look
    // selected in any case. It later decides whether this click starts a label edit.
    bool again = i >= 0 && i == l.anchor && (l.items[size_t(i)].state & LVIS_SELECTED);
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    bool single = style_of(w) & LVS_SINGLESEL;
    if (i < 0) {
        if (!ctrl && !shift) select_only(w, -1);
    } else if (!single && ctrl) {
        set_state(w, i, l.items[size_t(i)].state & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        state_of(w).anchor = i;
    } else if (!single && shift && valid(l, l.anchor)) {
        // Everything from the anchor to the clicked item is selected and the rest is cleared. With
        // the anchor at 5, a Shift click on 2 selects 2 to 5; the anchor stays at 5, so a further
        // Shift click measures from the same item.
        int a = std::min(l.anchor, i), b = std::max(l.anchor, i), keep = l.anchor;
        for (size_t k = 0; k < state_of(w).items.size(); k++)
            set_state(w, int(k), int(k) >= a && int(k) <= b ? LVIS_SELECTED : 0, LVIS_SELECTED);
        state_of(w).anchor = keep;
    } else {
        select_only(w, i);
    }
    if (right) {
        notify(w, &nm.hdr, twice ? NM_RDBLCLK : NM_RCLICK);
        return;
    }
    if (twice) {
        notify(w, &nm.hdr, NM_DBLCLK);
        if (i >= 0) {
            NMITEMACTIVATE act = nm;
            notify(w, &act.hdr, LVN_ITEMACTIVATE);
        }
        return;
    }
    // Editing takes a second single click on an item already picked, the LVS_EDITLABELS style and
    // a zero answer to NM_CLICK, so the parent can claim the click for itself.
    if (!notify(w, &nm.hdr, NM_CLICK) && again && (style_of(w) & LVS_EDITLABELS)) begin_edit(w, i);
}

// A move with the pressing button held past the drag distance: the parent
// is told the item begins to be dragged, once a press.
// The mouse left for another window, or none: its tip goes.
void mouse_left(HWND w) {
    auto& s = state_of(w);
    // Tracking by TrackMouseEvent ends once the leave message is delivered, so the flag is reset
    // for the next mouse move to request it again.
    s.leave_tracked = false;
    tip_clear(w, s);
}

void mouse_move(HWND w, WPARAM keys, LPARAM lp) {
    if (!state_of(w).leave_tracked) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, w, 0};
        state_of(w).leave_tracked = TrackMouseEvent(&t) != 0;
    }
    if (!(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) tip_follow(w, lp);
    list_state& l = state_of(w);
    if (l.pressed < 0) return;
    // The button may have been released over another window, where this list got no button-up
    // message. The key state carried by the move shows it, and the press is forgotten.
    if (!(keys & (l.pressed_right ? MK_RBUTTON : MK_LBUTTON))) {
        l.pressed = -1;
        return;
    }
    if (!comctl_beyond_drag(l.pressed_at, lp)) return;
    int i = l.pressed;
    // Cleared before the parent is told, so one press starts at most one drag, even if the parent
    // handles the whole drag inside the notification and more moves arrive meanwhile.
    l.pressed = -1;
    if (!valid(l, i)) return;
    NMLISTVIEW nm{};
    nm.iItem = i;
    // The drag is reported from the point where the button went down, not from the present one,
    // which already lies past the drag distance.
    nm.ptAction = l.pressed_at;
    nm.lParam = l.items[size_t(i)].param;
    notify(w, &nm.hdr, l.pressed_right ? LVN_BEGINRDRAG : LVN_BEGINDRAG);
}

void key_down(HWND w, WPARAM vk) {
    NMLVKEYDOWN k{};
    k.wVKey = uint16_t(vk);
    // The parent hears of the key first. The list's state is read afterwards, so the moves below
    // work on the items as the parent left them.
    notify(w, &k.hdr, LVN_KEYDOWN);
    list_state& l = state_of(w);
    int at = l.anchor, n = int(l.items.size());
    switch (int(vk)) {
        // The anchor serves as the current item, and moves stop at the ends: in a list of 3, Down
        // from 2 gives min(3, 2) = 2. With no anchor, Up and Down both pick item 0.
        case VK_UP: if (n) select_only(w, at <= 0 ? 0 : at - 1); break;
        case VK_DOWN: if (n) select_only(w, at < 0 ? 0 : std::min(at + 1, n - 1)); break;
        case VK_HOME: if (n) select_only(w, 0); break;
        case VK_END: if (n) select_only(w, n - 1); break;
        case VK_SPACE: if ((l.ex_style & LVS_EX_CHECKBOXES) && valid(l, at)) toggle_check(w, at); break;
        case VK_F2: if ((style_of(w) & LVS_EDITLABELS) && valid(l, at)) begin_edit(w, at); break;
        case VK_RETURN: {
            NMITEMACTIVATE nm{};
            nm.iItem = at;
            // Activation is announced only with a current item, whereas NM_RETURN follows in
            // either case.
            if (valid(l, at)) notify(w, &nm.hdr, LVN_ITEMACTIVATE);
            NMHDR r{};
            notify(w, &r, NM_RETURN);
            break;
        }
        default: break;
    }
}

list_group* group_of(list_state& l, int id) {
    for (list_group& g : l.groups)
        if (g.id == id) return &g;
    return nullptr;
}

void group_apply(list_group& g, const LVGROUP& v) {
    // Only fields named by the mask change, so the same function fills a new group and updates an
    // existing one. A null string with its mask bit set empties the text.
    if (v.mask & LVGF_HEADER) g.header = v.pszHeader ? v.pszHeader : u"";
    if (v.mask & LVGF_FOOTER) g.footer = v.pszFooter ? v.pszFooter : u"";
    // the state bits apply where the mask names them
    if (v.mask & LVGF_STATE) g.state = (g.state & ~v.stateMask) | (v.state & v.stateMask);
    if (v.mask & LVGF_ALIGN) g.align = v.uAlign;
}

LRESULT group_get(list_state& l, int id, LVGROUP* v) {
    list_group* g = v ? group_of(l, id) : nullptr;
    if (!g) return -1;
    if (v->mask & LVGF_HEADER) copy_out(g->header, v->pszHeader, v->cchHeader);
    if (v->mask & LVGF_FOOTER) copy_out(g->footer, v->pszFooter, v->cchFooter);
    if (v->mask & LVGF_STATE) v->state = g->state & v->stateMask;
    if (v->mask & LVGF_ALIGN) v->uAlign = g->align;
    if (v->mask & LVGF_GROUPID) v->iGroupId = g->id;
    // Returns the id as asked for, and -1 when the group or the structure is missing.
    return id;
}

LRESULT column_message(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    list_state& l = state_of(w);
    // Without a header child there are no columns: an insert fails with -1, the value that cannot
    // be an index, and the other messages with 0.
    if (!l.header) return msg == LVM_INSERTCOLUMNW ? -1 : 0;
    auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
    HDITEMW h{};
    switch (msg) {
        case LVM_INSERTCOLUMNW:
        case LVM_SETCOLUMNW: {
            if (!c) return msg == LVM_INSERTCOLUMNW ? -1 : 0;
            // The list keeps no column data itself. Each field the caller's mask names is
            // translated into the header's own mask and structure, and unnamed fields are left out
            // so the header does not change them.
            if (c->mask & LVCF_WIDTH) h.mask |= HDI_WIDTH, h.cxy = c->cx;
            if (c->mask & LVCF_TEXT) h.mask |= HDI_TEXT, h.pszText = c->pszText;
            if (c->mask & LVCF_FMT) h.mask |= HDI_FORMAT, h.fmt = c->fmt;
            if (c->mask & LVCF_IMAGE) h.mask |= HDI_IMAGE, h.iImage = c->iImage;
            if (c->mask & LVCF_ORDER) h.mask |= HDI_ORDER, h.iOrder = c->iOrder;
            if (msg == LVM_SETCOLUMNW) return SendMessageW(l.header, HDM_SETITEMW, wp, LPARAM(&h));
            LRESULT at = SendMessageW(l.header, HDM_INSERTITEMW, wp, LPARAM(&h));
            InvalidateRect(w, nullptr, 1);
            return at;
        }
        case LVM_GETCOLUMNW: {
            if (!c) return 0;
            h.mask = HDI_WIDTH | HDI_FORMAT | HDI_IMAGE | HDI_ORDER | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
            h.pszText = c->pszText;
            h.cchTextMax = c->cchTextMax;
            // The header copies the text straight into the caller's buffer. The other fields were
            // asked for regardless, and only those the caller named are passed on below.
            if (!SendMessageW(l.header, HDM_GETITEMW, wp, LPARAM(&h))) return 0;
            if (c->mask & LVCF_WIDTH) c->cx = h.cxy;
            if (c->mask & LVCF_FMT) c->fmt = h.fmt;
            if (c->mask & LVCF_IMAGE) c->iImage = h.iImage;
            if (c->mask & LVCF_ORDER) c->iOrder = h.iOrder;
            if (c->mask & LVCF_SUBITEM) c->iSubItem = int(wp);
            return 1;
        }
        case LVM_DELETECOLUMN: {
            LRESULT done = SendMessageW(l.header, HDM_DELETEITEM, wp, 0);
            // Sub-item texts are tied to columns by number, so they shift only once the header has
            // really removed the column.
            if (done)
                for (list_item& it : state_of(w).items)
                    if (wp) erase_sub(it, size_t(wp));
            return done;
        }
        case LVM_GETCOLUMNWIDTH:
            h.mask = HDI_WIDTH;
            return SendMessageW(l.header, HDM_GETITEMW, wp, LPARAM(&h)) ? h.cxy : 0;
        case LVM_SETCOLUMNWIDTH:
            h.mask = HDI_WIDTH;
            // The width is the signed low word, so an autosizing code of -1 arrives as 0xFFFF,
            // reads as -1 and becomes 100.
            h.cxy = int(int16_t(lp & 0xFFFF));
            if (h.cxy < 0) h.cxy = 100;  // the autosizing codes: a fixed fit here
            return SendMessageW(l.header, HDM_SETITEMW, wp, LPARAM(&h));
        case LVM_GETCOLUMNORDERARRAY: {
            // the columns' indices from left to right
            auto* out = reinterpret_cast<int*>(lp);
            int n = int(SendMessageW(l.header, HDM_GETITEMCOUNT, 0, 0));
            // The caller's array must have exactly one place per column, which is what keeps the
            // writes below inside it.
            if (!out || int(wp) != n) return 0;
            for (int i = 0; i < n; i++) {
                h.mask = HDI_ORDER;
                if (!SendMessageW(l.header, HDM_GETITEMW, WPARAM(i), LPARAM(&h)) || h.iOrder < 0 || h.iOrder >= n) return 0;
                // Inverts the header's answer, which gives each column its place. Columns 0, 1 and
                // 2 at places 2, 0 and 1 give the array 1, 2, 0.
                out[h.iOrder] = i;
            }
            return 1;
        }
        case LVM_SETCOLUMNORDERARRAY: {
            auto* in = reinterpret_cast<const int*>(lp);
            int n = int(SendMessageW(l.header, HDM_GETITEMCOUNT, 0, 0));
            if (!in || int(wp) != n) return 0;
            std::vector<bool> seen(static_cast<size_t>(n), false);
            for (int k = 0; k < n; k++) {
                // The whole array is checked before a column moves, so a bad one changes nothing.
                // For three columns, 0, 0, 1 is refused at the second 0 because a column may
                // appear only once.
                if (in[k] < 0 || in[k] >= n || seen[size_t(in[k])]) return 0;
                seen[size_t(in[k])] = true;
            }
            // each column in turn takes its place, left to right
            for (int k = 0; k < n; k++) {
                h.mask = HDI_ORDER;
                h.iOrder = k;
                SendMessageW(l.header, HDM_SETITEMW, WPARAM(in[k]), LPARAM(&h));
            }
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        default: return 0;
    }
}

LRESULT list_messages(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: list_view_paint(w); return 0;
        // Starts from a clean state, whatever was stored before under the same handle. The break
        // lets the default procedure finish the creation.
        case WM_NCCREATE: state_of(w) = list_state{}; break;
        case WM_CREATE: {
            // the column header, shown in the report view
            RECT r;
            GetClientRect(w, &r);
            // Created without WS_VISIBLE: list_proc shows it after this message if the view calls
            // for it.
            state_of(w).header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD, 0, 0, r.right, HEADER_HEIGHT, w, 0, 0, nullptr);
            break;
        }
        case WM_NCDESTROY:
            lists.erase(w);
            // The cached pointer refers to the entry just erased, so both cache variables go with
            // it; a later state_of must not return freed memory.
            last_list = 0;
            last_state = nullptr;
            break;
        case WM_SETREDRAW: {
            list_state& l = state_of(w);
            l.redraw_off = !wp;
            if (wp && l.dirty) {
                l.dirty = false;
                InvalidateRect(w, nullptr, 1);
            }
            break;
        }
        case WM_DESTROY:
            if (!state_of(w).items.empty()) {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                // A nonzero answer means the parent needs no word about single items. Otherwise it
                // hears of each from the last to the first, with the items still present so their
                // params can be read.
                if (!notify(w, &nm.hdr, LVN_DELETEALLITEMS))
                    for (int i = int(state_of(w).items.size()) - 1; i >= 0; i--) notify_item(w, LVN_DELETEITEM, i, 0, 0, 0, 0);
                state_of(w).items.clear();
            }
            break;
        case WM_NOTIFY: {
            // the header's column clicks reach the parent as the list's own
            // the header's notifications go on to the parent; a click is
            // also the list's own ColumnClick
            auto* h = reinterpret_cast<NMHEADERW*>(lp);
            // Only the list's own header is passed on; notifications from other children, such as
            // the label editor, end here.
            if (!h || h->hdr.hwndFrom != state_of(w).header) return 0;
            HWND parent = GetParent(w);
            // The parent's answer is returned to the header, so the parent can refuse a change the
            // header asks about, just as if it owned the header itself.
            LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, h->hdr.idFrom, lp) : 0;
            if (int(h->hdr.code) == HDN_ITEMCLICKW && !(style_of(w) & LVS_NOSORTHEADER))
                notify_item(w, LVN_COLUMNCLICK, -1, h->iItem, 0, 0, 0);
            return answer;
        }
        case LVM_GETITEMCOUNT: return LRESULT(state_of(w).items.size());
        case LVM_INSERTITEMW: return insert_item(w, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_DELETEITEM: return delete_item(w, int(wp));
        case LVM_DELETEALLITEMS: {
            NMLISTVIEW nm{};
            nm.iItem = -1;
            // The same exchange as at destruction: one question for the whole list, then, unless
            // the parent declines, one notification per item before anything is removed.
            if (!notify(w, &nm.hdr, LVN_DELETEALLITEMS))
                for (int i = int(state_of(w).items.size()) - 1; i >= 0; i--) notify_item(w, LVN_DELETEITEM, i, 0, 0, 0, 0);
            state_of(w).items.clear();
            state_of(w).anchor = -1;
            tip_clear(w, state_of(w));
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case LVM_GETITEMW: return get_item(w, reinterpret_cast<LVITEMW*>(lp));
        case LVM_SETITEMW: return set_item(w, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_GETITEMTEXTW: {
            auto* v = reinterpret_cast<LVITEMW*>(lp);
            if (!v || !valid(state_of(w), long(wp))) return 0;
            return text_into(w, int(wp), v->iSubItem, v->pszText, v->cchTextMax);
        }
        case LVM_SETITEMTEXTW: {
            auto* v = reinterpret_cast<LVITEMW*>(lp);
            if (!v || !valid(state_of(w), long(wp))) return 0;
            // Works on a copy: the index comes from wParam and the mask is forced to text, so the
            // caller need fill in only the sub-item and the text pointer.
            LVITEMW t = *v;
            t.mask = LVIF_TEXT;
            t.iItem = int(wp);
            return set_item(w, &t);
        }
        case LVM_SETITEMSTATE: {
            auto* v = reinterpret_cast<const LVITEMW*>(lp);
            if (!v) return 0;
            // An index of -1 addresses the whole list. The size is read again on each pass because
            // the parent may remove items from within the notifications.
            if (int(wp) == -1) {
                for (size_t i = 0; i < state_of(w).items.size(); i++) set_state(w, int(i), v->state, v->stateMask);
                return 1;
            }
            return set_state(w, int(wp), v->state, v->stateMask) ? 1 : 0;
        }
        case LVM_GETITEMSTATE: {
            list_state& l = state_of(w);
            return valid(l, long(wp)) ? LRESULT(l.items[wp].state & unsigned(lp)) : 0;
        }
        case LVM_GETNEXTITEM: {
            list_state& l = state_of(w);
            unsigned want = unsigned(lp) & (LVNI_FOCUSED | LVNI_SELECTED);
            // The search begins after the given index, so -1 starts it at item 0. With neither
            // flag asked for, the wanted bits are 0 and the next item matches.
            for (size_t i = size_t(int(wp) + 1); i < l.items.size(); i++)
                if ((l.items[i].state & want) == want) return LRESULT(i);
            return -1;
        }
        case LVM_GETSELECTEDCOUNT: {
            LRESULT n = 0;
            for (const list_item& it : state_of(w).items) n += (it.state & LVIS_SELECTED) ? 1 : 0;
            return n;
        }
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || !valid(state_of(w), long(wp))) return 0;
            *r = bounds_of(w, int(wp));
            return 1;
        }
        case LVM_CREATEDRAGIMAGE: {
            // the item's label as it is shown, its corner in the view
            auto* corner = reinterpret_cast<POINT*>(lp);
            if (!corner || !valid(state_of(w), long(wp))) return 0;
            RECT r = bounds_of(w, int(wp));
            char16_t text[DRAG_TEXT_MAX] = {};
            LVITEMW it{};
            it.pszText = text;
            it.cchTextMax = DRAG_TEXT_MAX;
            int n = int(SendMessageW(w, LVM_GETITEMTEXTW, wp, LPARAM(&it)));
            *corner = POINT{r.left, r.top};
            // The image list handle goes back to the caller; the list keeps no copy of it.
            return LRESULT(imagelist_of_label(w, r, text, n));
        }
        case LVM_GETITEMPOSITION: {
            auto* p = reinterpret_cast<POINT*>(lp);
            if (!p || !valid(state_of(w), long(wp))) return 0;
            *p = position_of(w, int(wp));
            return 1;
        }
        case LVM_SETITEMPOSITION:
        case LVM_SETITEMPOSITION32: {
            list_state& l = state_of(w);
            if (!valid(l, long(wp))) return 0;
            // The 32-bit form passes a pointer to the point, the older one packs two signed 16-bit
            // values into lParam.
            POINT p = msg == LVM_SETITEMPOSITION32 ? *reinterpret_cast<const POINT*>(lp)
                                                   : POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            l.items[wp].pos = p;
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case LVM_GETORIGIN: {
            // icon views are never scrolled here: their origin is the client's corner
            auto* p = reinterpret_cast<POINT*>(lp);
            unsigned v = unsigned(view_of(w));
            if (!p || (v != LV_VIEW_ICON && v != LV_VIEW_SMALLICON)) return 0;
            *p = POINT{0, 0};
            return 1;
        }
        case LVM_SORTITEMS: {
            // the items in the order the routine gives their parameters; equal ones keep theirs
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
            if (!compare) return 0;
            list_state& l = state_of(w);
            // an order of indices is sorted by parameters read once, then the items moved once
            std::vector<size_t> order(l.items.size());
            // Reading the params up front lets the sort shuffle plain indices, so no item's
            // strings move until the order is settled.
            std::vector<LPARAM> params(l.items.size());
            for (size_t k = 0; k < order.size(); k++) order[k] = k, params[k] = l.items[k].param;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return compare(params[a], params[b], LPARAM(wp)) < 0;
            });
            std::deque<list_item> sorted;
            for (size_t k : order) sorted.push_back(std::move(l.items[k]));
            l.items.swap(sorted);
            // The anchor is an index, and after the sort it would point at some other item.
            l.anchor = -1;
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case LVM_SETBKCOLOR: state_of(w).back = COLORREF(lp); return 1;
        case LVM_SETTEXTCOLOR: state_of(w).text = COLORREF(lp); return 1;
        case LVM_SETTEXTBKCOLOR: state_of(w).text_back = COLORREF(lp); return 1;
        case LVM_GETBKCOLOR: return LRESULT(state_of(w).back);
        case LVM_GETTEXTCOLOR: return LRESULT(state_of(w).text);
        case LVM_GETTEXTBKCOLOR: return LRESULT(state_of(w).text_back);
        case LVM_ARRANGE:
            // Forgets hand-set positions, so the icon views fall back to the grid of position_of.
            for (list_item& it : state_of(w).items) it.pos = POINT{-1, -1};
            InvalidateRect(w, nullptr, 1);
            return 1;
        case LVM_HITTEST: return hit_test(w, reinterpret_cast<LVHITTESTINFO*>(lp));
        case LVM_ENSUREVISIBLE: return valid(state_of(w), long(wp)) ? 1 : 0;
        case LVM_REDRAWITEMS: case LVM_UPDATE: InvalidateRect(w, nullptr, 1); return 1;
        case LVM_SETITEMCOUNT: return 1;
        case LVM_INSERTCOLUMNW: case LVM_SETCOLUMNW: case LVM_GETCOLUMNW: case LVM_DELETECOLUMN:
        case LVM_GETCOLUMNWIDTH: case LVM_SETCOLUMNWIDTH: case LVM_GETCOLUMNORDERARRAY: case LVM_SETCOLUMNORDERARRAY:
            return column_message(w, msg, wp, lp);
        case LVM_GETHEADER: return LRESULT(state_of(w).header);
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            list_state& l = state_of(w);
            // A zero mask means that all bits are replaced. With old style 0x1, mask 0x20 and new
            // bits 0x20, the result is 0x21, and the caller gets 0x1 back.
            uint32_t old = l.ex_style, mask = wp ? uint32_t(wp) : ~0u;
            l.ex_style = (old & ~mask) | (uint32_t(lp) & mask);
            // check boxes that appear start unchecked
            if ((l.ex_style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
                for (list_item& it : l.items)
                    if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= 0x1000;
            return LRESULT(old);
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(state_of(w).ex_style);
        case LVM_SETIMAGELIST: {
            // wParam indexes the array of three, so larger values are turned away. The previous
            // handle is returned because its owner may still have to destroy it.
            if (wp > 2) return 0;
            uintptr_t old = state_of(w).image_lists[wp];
            state_of(w).image_lists[wp] = uintptr_t(lp);
            return LRESULT(old);
        }
        case LVM_GETIMAGELIST: return wp > 2 ? 0 : LRESULT(state_of(w).image_lists[wp]);
        case LVM_SETVIEW:
            if (wp > LV_VIEW_TILE) return -1;
            if (wp == LV_VIEW_TILE) state_of(w).view_override = LV_VIEW_TILE;
            else {
                // The override is dropped first, or view_of would go on reporting the tile view
                // whatever the style says. The other views are written into the style bits, so
                // code that reads the style sees them too.
                state_of(w).view_override = ~0u;
                SetWindowLongPtrW(w, GWL_STYLE, intptr_t((style_of(w) & ~LVS_TYPEMASK) | uint32_t(wp)));
            }
            InvalidateRect(w, nullptr, 1);
            return 1;
        case LVM_GETVIEW: return view_of(w);
        case LVM_ENABLEGROUPVIEW: {
            list_state& l = state_of(w);
            bool on = wp != 0;
            // Returns 0 when the mode is already as asked and 1 when it changed, and repaints only
            // in the second case.
            if (on == l.group_view) return 0;
            l.group_view = on;
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case LVM_ISGROUPVIEWENABLED: return state_of(w).group_view ? 1 : 0;
        case LVM_INSERTGROUP: {
            list_state& l = state_of(w);
            auto* v = reinterpret_cast<const LVGROUP*>(lp);
            // A group needs an id, and one not yet taken, since items and the other group messages
            // find it by that id alone.
            if (!v || !(v->mask & LVGF_GROUPID) || group_of(l, v->iGroupId)) return -1;
            list_group g{v->iGroupId};
            group_apply(g, *v);
            // A negative position appends, and one past the end is brought back to it.
            size_t at = int(wp) < 0 ? l.groups.size() : std::min(size_t(wp), l.groups.size());
            l.groups.insert(l.groups.begin() + long(at), g);
            return LRESULT(at);
        }
        case LVM_SETGROUPINFO: {
            list_group* g = group_of(state_of(w), int(wp));
            auto* v = reinterpret_cast<const LVGROUP*>(lp);
            if (!g || !v) return -1;
            group_apply(*g, *v);
            return LRESULT(int(wp));
        }
        case LVM_GETGROUPINFO: return group_get(state_of(w), int(wp), reinterpret_cast<LVGROUP*>(lp));
        case LVM_REMOVEGROUP: {
            list_state& l = state_of(w);
            for (size_t k = 0; k < l.groups.size(); k++)
                if (l.groups[k].id == int(wp)) {
                    l.groups.erase(l.groups.begin() + long(k));
                    // Items of the removed group are released to no group, so a later group that
                    // reuses the id does not pick them up.
                    for (list_item& it : l.items)
                        if (it.group == int(wp)) it.group = I_GROUPIDNONE;
                    return LRESULT(k);
                }
            return -1;
        }
        case LVM_REMOVEALLGROUPS:
            state_of(w).groups.clear();
            for (list_item& it : state_of(w).items) it.group = I_GROUPIDNONE;
            return 1;
        case LVM_HASGROUP: return group_of(state_of(w), int(wp)) ? 1 : 0;
        case LVM_GETGROUPCOUNT: return LRESULT(state_of(w).groups.size());
        case LVM_SETGROUPMETRICS: {
            auto* v = reinterpret_cast<const LVGROUPMETRICS*>(lp);
            if (!v) return 0;
            LVGROUPMETRICS& m = state_of(w).metrics;
            if (v->mask & LVGMF_BORDERSIZE) m.Left = v->Left, m.Top = v->Top, m.Right = v->Right, m.Bottom = v->Bottom;
            if (v->mask & LVGMF_BORDERCOLOR)
                m.crLeft = v->crLeft, m.crTop = v->crTop, m.crRight = v->crRight, m.crBottom = v->crBottom;
            if (v->mask & LVGMF_TEXTCOLOR) m.crHeader = v->crHeader, m.crFooter = v->crFooter;
            return 0;
        }
        case LVM_GETGROUPMETRICS: {
            auto* v = reinterpret_cast<LVGROUPMETRICS*>(lp);
            if (!v) return 0;
            const LVGROUPMETRICS& m = state_of(w).metrics;
            if (v->mask & LVGMF_BORDERSIZE) v->Left = m.Left, v->Top = m.Top, v->Right = m.Right, v->Bottom = m.Bottom;
            if (v->mask & LVGMF_BORDERCOLOR)
                v->crLeft = m.crLeft, v->crTop = m.crTop, v->crRight = m.crRight, v->crBottom = m.crBottom;
            if (v->mask & LVGMF_TEXTCOLOR) v->crHeader = m.crHeader, v->crFooter = m.crFooter;
            return 0;
        }
        case LVM_EDITLABELW:
            // An index of -1 cancels the edit in progress; the text typed so far is discarded.
            if (int(wp) == -1) {
                end_edit(w, true);
                return 0;
            }
            return LRESULT(begin_edit(w, int(wp)));
        case LVM_GETEDITCONTROL: return LRESULT(state_of(w).editor);
        case WM_COMMAND:
            // Leaving the editor by a click elsewhere or a change of focus commits the label.
            // Comparing the handle keeps other children's commands out, as well as late ones from
            // an editor that end_edit has already let go.
            if (HWND(lp) == state_of(w).editor && (wp >> 16) == EN_KILLFOCUS) end_edit(w, false);
            return 0;
        case WM_LBUTTONDOWN: mouse_down(w, lp, false, false); return 0;
        case WM_LBUTTONDBLCLK: mouse_down(w, lp, false, true); return 0;
        case WM_RBUTTONDOWN: mouse_down(w, lp, true, false); return 0;
        case WM_MOUSEMOVE: mouse_move(w, wp, lp); return 0;
        case WM_MOUSELEAVE: mouse_left(w); return 0;
        case WM_TIMER:
            // Other timers go on to the default procedure.
            if (wp != VIEW_INFOTIP_TIMER) break;
            tip_due(w);
            return 0;
        case WM_LBUTTONUP: case WM_RBUTTONUP: state_of(w).pressed = -1; return 0;
        case WM_KEYDOWN: key_down(w, wp); return 0;
        // Inside a dialog this sends arrow keys and characters to the list; otherwise the dialog
        // would use the arrows to move between controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: case WM_KILLFOCUS: {
            NMHDR nm{};
            notify(w, &nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// The header shows only in the report view with column headers.
// Item reads and writes change no style: they skip the check, which the
// next other message makes.
bool item_message(unsigned msg) {
    switch (msg) {
        case LVM_GETITEMCOUNT: case LVM_GETITEMW: case LVM_SETITEMW: case LVM_GETITEMTEXTW: case LVM_SETITEMTEXTW:
        case LVM_INSERTITEMW: case LVM_DELETEITEM: case LVM_GETCOLUMNWIDTH: case LVM_GETNEXTITEM:
        case LVM_GETITEMSTATE: case LVM_SETITEMSTATE:
            return true;
        default: return false;
    }
}

LRESULT list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    LRESULT r = list_messages(w, msg, wp, lp);
    if (item_message(msg)) return r;
    // Looked up with find because the message may have been WM_NCDESTROY, after which state_of
    // would create an entry for a window that is gone.
    auto it = lists.find(w);
    if (it != lists.end() && it->second.header && IsWindow(it->second.header)) {
        bool shown = view_of(w) == LV_VIEW_DETAILS && !(style_of(w) & LVS_NOCOLUMNHEADER);
        // ShowWindow is called only on a real difference, which avoids needless work after each
        // message. SW_SHOWNA shows the header without activating it.
        if (bool(GetWindowLongPtrW(it->second.header, GWL_STYLE) & WS_VISIBLE) != shown)
            ShowWindow(it->second.header, shown ? SW_SHOWNA : SW_HIDE);
    }
    return r;
}

}  // namespace

WNDPROC listview_class_proc() { return list_proc; }

const std::u16string& listview_info_tip(HWND w) {
    static const std::u16string none;
    // A window without list state gives the empty string and no entry is made for it. The
    // reference to a real tip holds only until the list changes its tip or is destroyed, so copy
    // it if it must last.
    auto it = lists.find(w);
    return it == lists.end() ? none : it->second.tip;
}
