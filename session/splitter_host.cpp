// Splitter hosts as windows: making a window a host (its procedure
// subclassed), the host's and the bars' messages, and dragging a bar.
#include <cstdlib>
#include "splitter_tree.h"
#include "error.h"
#include "../gui/hwnd_data.h"
#include "../gui/window_classes.h"
#include "../platform/gdi/gdi.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"

namespace {

// Gives splitter hosts and their bars their window behaviour. A host is an ordinary window with a
// subclassed procedure and a record holding its tree of nodes; a split's bar is a child window
// that finds its node through a data slot. host_proc answers messages about panes and the whole
// tree, bar_proc those about one split, and both change the nodes and then have them laid out. A
// drag runs from begin_drag through drag_to to end_drag over one shared state. The record's slot
// owns the tree, so detaching a host frees it.
const char16_t BAR_CLASS[] = u"TavrelSplitter";
constexpr unsigned WM_WININICHANGE = 0x001A;

// One drag at a time in the process.
struct drag_state {
    // Null while nothing is dragged; the mouse messages test it to see whether a drag is theirs.
    splitter_node* node;
    POINT start;         // host client coordinates
    RECT outline;        // the bar where the drag has it
    // In the node's own stored form, not the outline's coordinates.
    int position_before;
    HWND host;
    HDC dc;              // the host's, while the outline shows
    RECT drawn;          // the outline as inverted on the host
    bool shown;
} drag;

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT bar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

bool vertical(const splitter_node* n) { return n->flags & SPF_VERTICAL; }

// Registered when first needed (and again after the window layer was reset).
const char16_t* bar_class() {
    // Asking the system whether the class exists, rather than keeping a flag, is what lets it be
    // registered again after a reset.
    WNDCLASSW wc{};
    if (GetClassInfoW(program_instance(), instance_class_name(BAR_CLASS), &wc)) return instance_class_name(BAR_CLASS);
    wc.lpfnWndProc = bar_proc;
    wc.lpszClassName = BAR_CLASS;
    if (!register_class_from_record(&wc)) return nullptr;
    return instance_class_name(BAR_CLASS);
}

// The procedure the host had before subclassing, or the default one when none is stored.
LRESULT pass_on(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SPLIT_SLOT_OLD_PROC));
    return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// Shared by the SPM_GET messages: the value goes through lp, and the answer says whether there was
// somewhere to put it and the bar still has its node.
bool write_int(HWND bar, LPARAM lp, int32_t value) {
    if (!lp) return false;
    *reinterpret_cast<int32_t*>(lp) = value;
    return splitter_node_of_bar(bar) != nullptr;
}

// The outline is the bar's rectangle inverted, one pixel shorter at both
// ends; drawing it again takes it away.
void outline_invert(const RECT& r) { BitBlt(drag.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, DSTINVERT); }

// Inverting twice restores the pixels, so a second show must do nothing. What was drawn is kept
// apart from drag.outline, which moves on before the old drawing is taken away.
void outline_show(const splitter_node* n) {
    if (!drag.dc || drag.shown) return;
    drag.drawn = drag.outline;
    if (vertical(n)) drag.drawn.top++, drag.drawn.bottom--;
    else drag.drawn.left++, drag.drawn.right--;
    outline_invert(drag.drawn);
    drag.shown = true;
}

void outline_hide() {
    if (drag.dc && drag.shown) outline_invert(drag.drawn);
    drag.shown = false;
}

// The drag is over or its host goes: the outline and the DC with it.
void drag_release() {
    // Has to come first, as erasing needs the DC. drag.outline is left standing, and end_drag
    // still reads it afterwards.
    outline_hide();
    if (drag.dc && IsWindow(drag.host)) ReleaseDC(drag.host, drag.dc);
    drag.dc = 0;
    drag.host = 0;
    drag.node = nullptr;
}

// The host gets a pointer to the live outline, not a copy, so what its handler leaves there is
// where the bar goes next.
void outline_moved(splitter_node* n) {
    SendMessageW(splitter_host_of_node(n), SPM_DRAGGING, WPARAM(n->id), LPARAM(&drag.outline));
}

void begin_drag(HWND bar, splitter_node* n) {
    HWND host = splitter_host_of_node(n);
    drag.node = n;
    drag.position_before = n->position;
    splitter_bar_rect(n, &drag.outline);
    POINT p{};
    GetCursorPos(&p);
    RECT inside{};
    GetClientRect(bar, &inside);
    POINT local = p;
    ScreenToClient(bar, &local);
    // the cursor starts on the bar
    if (local.x < inside.left || local.x >= inside.right || local.y < inside.top || local.y >= inside.bottom) {
        // A drag can also be started by message with the cursor elsewhere. The cursor is then set
        // on the bar's middle, so that later movement is counted from the bar.
        local.x = (inside.left + inside.right) / 2, local.y = (inside.top + inside.bottom) / 2;
        p = local;
        ClientToScreen(bar, &p);
        SetCursorPos(p.x, p.y);
    }
    ScreenToClient(host, &p);
    // Kept in host coordinates, because the bar's own move along with it.
    drag.start = p;
    // With the capture the bar goes on getting mouse messages when the cursor leaves it.
    SetCapture(bar);
    drag.host = host;
    drag.dc = GetDC(host);
    drag.shown = false;
    outline_moved(n);
    outline_show(n);
}

// Works by differences: with the start at 200 and the cursor now at 212, an outline from 198 to
// 202 goes to 210 to 214, and 212 becomes the new start.
void drag_to(POINT screen) {
    splitter_node* n = drag.node;
    HWND host = splitter_host_of_node(n);
    RECT limit{};
    GetClientRect(host, &limit);
    // The host may change the rectangle the cursor is held to; without an answer it stays the
    // client area.
    SendMessageW(host, SPM_CLIENT_RECT, 0, LPARAM(&limit));
    POINT p = screen;
    ScreenToClient(host, &p);
    if (p.x < limit.left) p.x = limit.left;
    // The right and bottom edges lie outside the rectangle, hence the 1.
    if (p.x >= limit.right) p.x = limit.right - 1;
    if (p.y < limit.top) p.y = limit.top;
    if (p.y >= limit.bottom) p.y = limit.bottom - 1;
    int moved = vertical(n) ? p.x - drag.start.x : p.y - drag.start.y;
    // the old outline goes before anything under it is painted again
    outline_hide();
    if (vertical(n)) drag.outline.left += moved, drag.outline.right += moved;
    else drag.outline.top += moved, drag.outline.bottom += moved;
    drag.start = p;
    outline_moved(n);
    // this window layer drags full windows: the bar follows live
    splitter_move(n, vertical(n) ? drag.outline.left : drag.outline.top, 1, SPF_PUSHED_NEAR | SPF_PUSHED_FAR);
    // Asked again because the drag may have ended during the move.
    if (drag.node == n) outline_show(n);
}

void end_drag(HWND bar) {
    splitter_node* n = drag.node;
    // Ignores a bar that is not the one being dragged, and a second end of the same drag.
    if (!n || n->bar != bar) return;
    // The state is cleared before the capture is let go: ReleaseCapture sends WM_CAPTURECHANGED to
    // the bar, which would otherwise end the drag again from inside this call.
    drag_release();
    if (GetCapture() == bar) ReleaseCapture();
    splitter_move(n, vertical(n) ? drag.outline.left : drag.outline.top, 0, SPF_PUSHED_NEAR | SPF_PUSHED_FAR);
    // A bar that ended at a limit keeps its position from before the drag; the flags alone record
    // that it is at the limit.
    if (n->flags & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM)) n->position = drag.position_before;
}

void paint_bar(HWND bar, HDC dc) {
    splitter_node* n = splitter_node_of_bar(bar);
    if (!n || !splitter_thickness(n)) return;
    RECT r;
    GetClientRect(bar, &r);
    HBRUSH b = CreateSolidBrush((n->flags & SPF_COLOURED) ? n->colour : GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

LRESULT bar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    splitter_node* n = splitter_node_of_bar(w);
    // Messages arrive without a node while the window is being created, since splitter_make_bar
    // sets the slot afterwards, and again once SPM_FREE has removed it. The splitter's own
    // messages then answer 0 and the rest get the default.
    if (!n) {
        if (msg == SPM_GET_ID && lp) *reinterpret_cast<int32_t*>(lp) = -1;
        return msg >= SPM_INSERT && msg <= SPM_PREVIOUS_PANE ? 0 : DefWindowProcW(w, msg, wp, lp);
    }
    HWND host = splitter_host_of_node(n);
    switch (msg) {
        case WM_ERASEBKGND: paint_bar(w, HDC(wp)); return 1;
        case WM_SETCURSOR:
            // A nonzero answer means the host has set a cursor of its own.
            if (SendMessageW(host, SPM_CURSOR, WPARAM(n->id), LPARAM(n))) return 1;
            SetCursor(LoadCursorW(0, vertical(n) ? MAKEINTRESOURCEW(IDC_SIZEWE) : MAKEINTRESOURCEW(IDC_SIZENS)));
            return 1;
        case WM_LBUTTONDOWN:
            // The host can take the press for itself by answering nonzero; otherwise the drag
            // starts.
            if (!SendMessageW(host, SPM_BAR_DOWN, WPARAM(n->id), LPARAM(n))) SendMessageW(w, SPM_BEGIN_DRAG, 0, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (drag.node == n) {
                // The casts keep the sign: with the mouse captured, a cursor left of the bar gives
                // negative values, such as 0xFFF6 for -10.
                POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
                ClientToScreen(w, &p);
                drag_to(p);
            }
            return 0;
        // Losing the capture ends the drag just as releasing the button does, and the bar stays
        // where it was dragged.
        case WM_LBUTTONUP: case WM_CAPTURECHANGED:
            if (drag.node == n) SendMessageW(w, SPM_END_DRAG, 0, 0);
            return 0;
        // Both subtrees go first, then the node is cut off from its window. The slot is removed
        // before DestroyWindow, so messages sent during destruction find no node. The node itself
        // is not freed here.
        case SPM_FREE:
            splitter_free_subtree(n->first);
            splitter_free_subtree(n->second);
            n->first = n->second = nullptr;
            n->bar = 0;
            hwnd_slot_remove(w, SPLIT_SLOT_NODE);
            if (drag.node == n) drag_release();
            DestroyWindow(w);
            return 1;
        case SPM_SET_POSITION:
            // A nonzero wp also takes the bar out of its state at a limit.
            if (wp) n->flags &= ~(SPF_AT_MINIMUM | SPF_AT_MAXIMUM);
            splitter_set_position(n, int(lp));
            return 1;
        case SPM_GET_POSITION: return write_int(w, lp, splitter_effective_position(n));
        case SPM_SET_THICKNESS: n->thickness = int32_t(lp); splitter_layout_subtree(n); return 1;
        case SPM_GET_THICKNESS: return write_int(w, lp, splitter_thickness(n));
        case SPM_END_DRAG: end_drag(w); return 1;
        case SPM_GET_ID: return write_int(w, lp, n->id);
        case SPM_BEGIN_DRAG: begin_drag(w, n); return 1;
        // In the host's client coordinates, like the rectangle the bar is created with.
        case SPM_GET_CENTRE: {
            if (!lp) return 0;
            RECT r;
            splitter_bar_rect(n, &r);
            *reinterpret_cast<POINT*>(lp) = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            return 1;
        }
        case SPM_GET_FLAGS: return write_int(w, lp, int32_t(n->flags));
        case SPM_SET_FLAGS:
            // Replaces the whole flags word, so a caller changing one bit has to read the flags
            // first. A nonzero wp leaves out the layout.
            n->flags = uint32_t(lp);
            if (!wp) splitter_layout_subtree(n);
            return 1;
        case SPM_GET_COLOUR: return write_int(w, lp, (n->flags & SPF_COLOURED) ? int32_t(n->colour) : 0);
        case SPM_SET_COLOUR:
            // lp is the address of the colour, not the colour itself; null goes back to the
            // system's button face.
            if (lp) n->colour = *reinterpret_cast<const uint32_t*>(lp), n->flags |= SPF_COLOURED;
            else n->flags &= ~SPF_COLOURED;
            InvalidateRect(w, nullptr, 1);
            return 1;
        case SPM_SET_PANES: {
            if (!lp) return 0;
            // Two handles, the first child's pane and then the second's.
            const HWND* two = reinterpret_cast<const HWND*>(lp);
            if (n->first) n->first->pane = two[0];
            if (n->second) n->second->pane = two[1];
            splitter_layout_subtree(n);
            return 1;
        }
        case SPM_GET_PANES: {
            if (!lp) return 0;
            HWND* two = reinterpret_cast<HWND*>(lp);
            two[0] = n->first ? n->first->pane : 0;
            two[1] = n->second ? n->second->pane : 0;
            return 1;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// The split that holds the pane: its bar window.
HWND bar_of_pane(HWND host, HWND pane) {
    splitter_node* leaf = splitter_leaf_of_pane(splitter_root(host), pane);
    // Relies on a found leaf having a parent, as set_limit, set_pane_size and SPM_PANE_STATE do.
    return leaf ? leaf->parent->bar : 0;
}

// Leaves in tree order: the one before pane.
HWND pane_before(splitter_node* n, HWND pane, HWND* last, bool* found) {
    // last carries the most recent leaf through the recursion: with panes A, B and C, asking for C
    // returns B. The first pane and an unknown one both give 0. The root is left out by the parent
    // test, since its pane is the host itself.
    if (!n || *found) return 0;
    if (!n->first) {
        if (n->pane == pane && n->parent) {
            *found = true;
            return *last;
        }
        if (n->parent) *last = n->pane;
        return 0;
    }
    HWND a = pane_before(n->first, pane, last, found);
    if (*found) return a;
    return pane_before(n->second, pane, last, found);
}

// A negative value removes the limit.
void set_limit(HWND host, HWND pane, int value, bool maximum) {
    splitter_node* leaf = splitter_leaf_of_pane(splitter_root(host), pane);
    if (!leaf) return;
    uint32_t bit = maximum ? SPF_MAXIMUM_SET : SPF_MINIMUM_SET;
    if (value < 0) leaf->flags &= ~bit;
    else (maximum ? leaf->maximum : leaf->minimum) = value, leaf->flags |= bit;
    splitter_node* p = leaf->parent;
    // the split applies its stored position again, within the new limit
    int t = splitter_thickness(p);
    RECT c{};
    GetClientRect(host, &c);
    // Positions counted from the far edge are turned round first: 200 in a client width of 800 is
    // 600. The stored value is the bar's middle while splitter_move gets its near edge, so a
    // thickness of 5 gives 598.
    int stored = (p->flags & SPF_FROM_FAR) ? ((p->flags & SPF_VERTICAL) ? c.right : c.bottom) - p->position : p->position;
    splitter_move(p, stored - t / 2, 0, 0);
}

// A pane's size along its split: the bar moves so that the pane gets it.
bool set_pane_size(HWND host, HWND pane, const POINT* size) {
    splitter_node* leaf = splitter_leaf_of_pane(splitter_root(host), pane);
    if (!leaf || !size) return false;
    splitter_node* p = leaf->parent;
    bool v = p->flags & SPF_VERTICAL;
    int s = v ? size->x : size->y, t = splitter_thickness(p);
    RECT r;
    splitter_node_rect(p, &r);
    // The position is the bar's middle, hence the halves. For size 100 and thickness 5, a first
    // pane starting at 0 gives 102, so the bar starts at 100. A second pane ending at 800 gives
    // 697, so the bar covers 695 to 700 and leaves 100.
    int position = leaf == p->first ? (v ? r.left : r.top) + s + t / 2 : (v ? r.right : r.bottom) - s - (t - t / 2);
    p->flags &= ~(SPF_AT_MINIMUM | SPF_AT_MAXIMUM);
    splitter_set_position(p, position);
    return true;
}

// Each bar's position taken from where its window stands.
void positions_from_bars(HWND host, splitter_node* n) {
    if (!n || !n->first) return;
    if (n->bar && IsWindow(n->bar)) {
        RECT r;
        GetWindowRect(n->bar, &r);
        MapWindowPoints(0, host, reinterpret_cast<POINT*>(&r), 2);
        // The reverse of placing a bar: its near edge plus half the thickness is the middle,
        // counted from the far edge when the split is kept that way.
        int at = ((n->flags & SPF_VERTICAL) ? r.left : r.top) + splitter_thickness(n) / 2;
        RECT c{};
        GetClientRect(host, &c);
        n->position = (n->flags & SPF_FROM_FAR) ? ((n->flags & SPF_VERTICAL) ? c.right : c.bottom) - at : at;
    }
    positions_from_bars(host, n->first);
    positions_from_bars(host, n->second);
}

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // while a system error is reported nothing but the default runs
    if (system_error_in_progress()) return DefWindowProcW(w, msg, wp, lp);
    splitter_host_record* h = splitter_host_of(w);
    // Without a record, as after a detach, the window behaves as it did before it became a host.
    if (!h) return pass_on(w, msg, wp, lp);
    switch (msg) {
        case WM_PARENTNOTIFY: {
            LRESULT r = pass_on(w, msg, wp, lp);
            // a child made in the host: bar positions are read back once things settle
            if ((wp & 0xFFFF) == WM_CREATE) PostMessageW(w, SPM_POSITIONS_FROM_BARS, 0, 0);
            return r;
        }
        case SPM_INSERT: return LRESULT(splitter_insert(w, reinterpret_cast<const splitter_insert_request*>(lp)));
        case SPM_PANE_BAR: return LRESULT(bar_of_pane(w, HWND(lp)));
        case SPM_REMOVE_PANE: return splitter_remove_pane(w, HWND(lp)) ? 1 : 0;
        case SPM_DROP_TARGET:
            return splitter_drop_target(w, HWND(wp), reinterpret_cast<splitter_drop_record*>(lp)) ? 1 : 0;
        case SPM_LAYOUT: splitter_layout(w); return 1;
        case SPM_SET_PANE_SIZE: return set_pane_size(w, HWND(wp), reinterpret_cast<const POINT*>(lp)) ? 1 : 0;
        case SPM_POSITIONS_FROM_BARS: positions_from_bars(w, h->root); return 1;
        case SPM_NODE_COUNT: return splitter_node_count(h->root);
        case SPM_BAR_COUNT: return splitter_bar_count(h->root);
        case SPM_SET_MINIMUM: case SPM_SET_MAXIMUM:
            set_limit(w, HWND(wp), int(lp), msg == SPM_SET_MAXIMUM);
            return 0;
        case SPM_PANE_STATE: {
            splitter_node* leaf = splitter_leaf_of_pane(h->root, HWND(wp));
            // 0x20000 is added to the split's flags when the pane is its second child. A pane that
            // is not found stores 0.
            if (lp) *reinterpret_cast<int32_t*>(lp) = leaf ? int32_t(leaf->parent->flags | (leaf == leaf->parent->second ? 0x20000 : 0)) : 0;
            return leaf ? 1 : 0;
        }
        case SPM_REPLACE_PANE: {
            splitter_node* leaf = splitter_leaf_of_pane(h->root, HWND(wp));
            if (!leaf) return 0;
            // Only the handle in the tree changes; the old window is neither hidden nor destroyed
            // here.
            leaf->pane = HWND(lp);
            splitter_layout(w);
            return 1;
        }
        case SPM_PREVIOUS_PANE: {
            HWND last = 0;
            bool found = false;
            return LRESULT(pane_before(h->root, HWND(lp), &last, &found));
        }
        case WM_DESTROY: {
            // Sent while the tree still stands, so a handler can still ask about panes and bars.
            SendMessageW(w, SPM_HOST_CLOSING, 0, 0);
            // Fetched before the detach, which undoes the subclassing and frees the record; the
            // old procedure must still see WM_DESTROY.
            auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SPLIT_SLOT_OLD_PROC));
            splitter_host_detach(w);
            return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
        case WM_SIZE: {
            LRESULT r = pass_on(w, msg, wp, lp);
            // A minimised host keeps its layout. During the pass h->minimised still holds the
            // state from before this message, as it is updated only afterwards.
            if (!IsIconic(w)) splitter_resize_pass(w);
            h->minimised = IsIconic(w);
            return r;
        }
        case WM_WININICHANGE: {
            LRESULT r = pass_on(w, msg, wp, lp);
            // System settings may have changed, so the tree is laid out again after the old
            // procedure has had the message.
            splitter_layout(w);
            return r;
        }
        default: return pass_on(w, msg, wp, lp);
    }
}

}  // namespace

// On failure the node keeps whatever bar it had and 0 is returned. The node's id doubles as the
// child window's identifier.
HWND splitter_make_bar(HWND host, splitter_node* n) {
    const char16_t* cls = bar_class();
    if (!cls) return 0;
    RECT r;
    splitter_bar_rect(n, &r);
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS | ((n->flags & SPF_HIDDEN) ? 0 : WS_VISIBLE) |
                     ((n->flags & SPF_DISABLED) ? WS_DISABLED : 0);
    HWND b = CreateWindowExW(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, host,
                             uintptr_t(uint32_t(n->id)), program_instance(), nullptr);
    if (!b) return 0;
    n->bar = b;
    // No release function: the tree owns the node, and the window merely points to it.
    hwnd_slot_set(b, SPLIT_SLOT_NODE, uintptr_t(n), nullptr);
    return b;
}

namespace {
// The host record goes with its slot, whether the window is destroyed or its
// data is dropped at the end.
void host_record_free(uintptr_t value) {
    auto* h = reinterpret_cast<splitter_host_record*>(value);
    splitter_free_subtree(h->root);
    free(h->root);
    free(h);
}
}  // namespace

// True only when the window was a host already; a window made a host by this call gives false.
bool attach_window_data(HWND host) {
    if (splitter_host_of(host)) return true;
    auto* h = static_cast<splitter_host_record*>(calloc(1, sizeof(splitter_host_record)));
    auto* root = static_cast<splitter_node*>(calloc(1, sizeof(splitter_node)));
    if (!h || !root) {
        // Either allocation may have succeeded alone; free takes the null of the other.
        free(h);
        free(root);
        return false;
    }
    root->thickness = -1;
    // An unsplit root stands for the host's own area, so its pane is the host.
    root->pane = host;
    h->root = root;
    // The starting size, against which bar positions from before a resize can be measured.
    GetWindowRect(host, &h->window);
    // The record is in place before the procedure is changed, so host_proc finds it from its first
    // message.
    hwnd_slot_set(host, SPLIT_SLOT_HOST, uintptr_t(h), host_record_free);
    window_subclass(host, SPLIT_SLOT_OLD_PROC, host_proc);
    return false;
}

void splitter_host_detach(HWND host) {
    splitter_host_record* h = splitter_host_of(host);
    if (!h) return;
    // The drag points at a node of this tree and holds a DC of this host, so it has to end before
    // the tree is freed.
    if (drag.node && splitter_host_of_node(drag.node) == host) drag_release();
    hwnd_slot_remove(host, SPLIT_SLOT_HOST);  // frees the tree
    window_unsubclass(host, SPLIT_SLOT_OLD_PROC);
}

namespace {
bool service_bar_rect(HWND bar, RECT* out) {
    splitter_node* n = splitter_node_of_bar(bar);
    if (!n) return false;
    splitter_bar_rect(n, out);
    return true;
}
}  // namespace

void splitter_install() {
    // Code that goes through gui_splitter_ops reaches the splitter by these two entries.
    gui_splitter_ops.attach = attach_window_data;
    gui_splitter_ops.bar_rect = service_bar_rect;
}
