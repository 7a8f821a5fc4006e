// CoolBar and CoolBand objects: the bar is a rebar window, each band one of
// its bands found by the band object's number as identifier; bands take
// captions, colours, images, a child window and their places by Index.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bar_objects.h"
#include "image_index.h"
#include "kept_indices.h"
#include "coords.h"
#include "geometry.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "style_table.h"
#include "wndproc.h"
#include "error.h"
#include "sysvars.h"
#include "../platform/comctl/bar_controls.h"

namespace {

// Keeps rebar bands in step with the objects they stand for and docks bars along their parent's
// edges. A band is found by searching for its object number, since moves change positions. After
// coolband_insert, property changes arrive through coolband_sync and coolband_other_sync, while
// coolband_get and coolband_value read the bar's live state; a move ends by writing the new places
// back to Index. Docking works in child order: bar_place_in_parent fits a bar into the room that
// earlier ones leave, then has bar_relayout_siblings place the later ones, and a static depth
// counter stops the two from recursing.
constexpr int ID_IMAGELISTOBJ = 92, ID_IMAGEINDEX = 95, ID_PICTURE = 166, ID_INDEX = 174, ID_ALIGN = 60;
constexpr unsigned DEFAULT_BAND_STYLE = RBBS_BREAK | RBBS_FIXEDBMP | RBBS_VARIABLEHEIGHT | RBBS_GRIPPERALWAYS;
constexpr int BAND_MIN_CHILD = 40;   // a band's height when its Size gives none

HWND rebar_of(int band) {
    int32_t* h = gui_head(band);
    return h ? HWND(gui_window_handle(h[H_PARENT])) : 0;
}

// cbSize tells the control which layout of the structure it is given, and the mask limits a later
// get or set to the named fields. The rest stays zero.
REBARBANDINFOW band_record(unsigned mask) {
    REBARBANDINFOW b{};
    b.cbSize = REBARBANDINFOW_V6_SIZE;
    b.fMask = mask;
    return b;
}

// The band style the object's style properties give over the default.
unsigned band_style_of(int n) {
    style_record rec;
    for (int id : {365, 358, 367})
        if (word v = gui_other_value(n, id)) style_table_set_value(BC_COOLBAND, id, v, &rec);
    // Bits in the mask come from the object, the others from the default: a style the object turns
    // off has its mask bit set and its value bit clear, so the default's bit is removed.
    return (DEFAULT_BAND_STYLE & ~rec.mask[0]) | (rec.value[0] & rec.mask[0]);
}

void colours_into(int band, REBARBANDINFOW* b) {
    COLORREF c;
    b->clrFore = gui_object_colour(band, false, &c) ? c : 0xFFFFFFFFu;   // none: the bar's
    b->clrBack = gui_object_colour(band, true, &c) ? c : 0xFFFFFFFFu;
}

}  // namespace

// Asks the bar afresh at each call, because a position kept from earlier may be stale after a
// move, insertion or deletion. The answer is -1 when there is no bar or no such band.
int coolband_index_of(int band) {
    HWND w = rebar_of(band);
    if (!w) return -1;
    int count = int(SendMessageW(w, RB_GETBANDCOUNT, 0, 0));
    for (int i = count - 1; i >= 0; i--) {
        REBARBANDINFOW b = band_record(RBBIM_ID);
        if (SendMessageW(w, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b)) && int(b.wID) == band) return i;
    }
    return -1;
}

int coolband_object_at(HWND rebar, int index) {
    REBARBANDINFOW b = band_record(RBBIM_ID);
    return SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(index), LPARAM(&b)) ? int(b.wID) : 0;
}

int coolband_order_place(int k) {
    if (gui_class_of(k) != BC_COOLBAND) return -1;
    // The offset of 1048576 keeps the bands' keys in a range of their own: band 3 gets 1048579.
    // Objects that are no band, or have no place in a bar, give -1.
    int i = coolband_index_of(k);
    // after the bar's ImageLists, in band order
    return i < 0 ? -1 : (1 << 20) + i;
}

void coolband_insert(int band, int position) {
    HWND w = rebar_of(band);
    if (!w) return;
    // The background field is named but left null, so the band starts without a background bitmap.
    REBARBANDINFOW b = band_record(RBBIM_STYLE | RBBIM_COLORS | RBBIM_TEXT | RBBIM_IMAGE | RBBIM_CHILDSIZE |
                                   RBBIM_BACKGROUND | RBBIM_ID);
    b.fStyle = band_style_of(band);
    colours_into(band, &b);
    b.wID = unsigned(band);
    b.iImage = int(bar_image_index(band));
    b.lpText = const_cast<char16_t*>(bar_text_of(band, PX_CAPTION, 256));
    b.cxMinChild = 0;
    if (gui_given(band, PX_SIZE)) {
        RECT r = gui_object_pixels(band);
        b.cx = unsigned(std::max(0, int(r.right - r.left)));
        b.fMask |= RBBIM_SIZE;
        // Equal minimum, initial and maximum heights pin the child area to the given Size: a
        // height of 30 pixels sets all three to 30. A negative extent counts as 0.
        b.cyMinChild = b.cyChild = b.cyMaxChild = unsigned(std::max(0, int(r.bottom - r.top)));
    } else {
        b.cyMinChild = BAND_MIN_CHILD;
    }
    int count = int(SendMessageW(w, RB_GETBANDCOUNT, 0, 0));
    // A negative position appends and one past the end is cut back: with 3 bands, both -1 and 7
    // insert at 3.
    int at = position < 0 ? count : std::min(count, position);
    SendMessageW(w, RB_INSERTBANDW, WPARAM(at), LPARAM(&b));
}

void coolband_delete(int band) {
    HWND w = rebar_of(band);
    int i = coolband_index_of(band);
    if (w && i >= 0) SendMessageW(w, RB_DELETEBAND, WPARAM(i), 0);
}

void coolband_set_caption(int band) {
    REBARBANDINFOW b = band_record(RBBIM_TEXT);
    b.lpText = const_cast<char16_t*>(bar_text_of(band, PX_CAPTION, 255));
    SendMessageW(rebar_of(band), RB_SETBANDINFOW, WPARAM(coolband_index_of(band)), LPARAM(&b));
}

void coolband_set_colours(int band) {
    REBARBANDINFOW b = band_record(RBBIM_COLORS);
    colours_into(band, &b);
    SendMessageW(rebar_of(band), RB_SETBANDINFOW, WPARAM(coolband_index_of(band)), LPARAM(&b));
}

void coolband_set_image(int band) {
    REBARBANDINFOW b = band_record(RBBIM_IMAGE);
    b.iImage = int(bar_image_index(band));
    SendMessageW(rebar_of(band), RB_SETBANDINFOW, WPARAM(coolband_index_of(band)), LPARAM(&b));
}

// Shows or hides the band and, if the bar accepts, records the same state in the child object's
// Visible.
int coolband_show(int band, bool show) {
    HWND w = rebar_of(band);
    int i = coolband_index_of(band);
    LRESULT r = SendMessageW(w, RB_SHOWBAND, WPARAM(i), show ? 1 : 0);
    if (!r || i < 0) return int(r);
    // the band's child object is seen as the band is
    REBARBANDINFOW b = band_record(RBBIM_CHILD);
    // The record starts with a null hwndChild, so a band without a child leaves the store below
    // untouched.
    SendMessageW(w, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b));
    if (int child = b.hwndChild ? gui_object_of_handle(uintptr_t(b.hwndChild)) : 0) {
        gui_store(child, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(show ? 1 : 0));
        gui_set_given(child, PX_VISIBLE, true);
    }
    return int(r);
}

// Answers 1 if the band moved and 0 if nothing was done: no bar, no such band, or a target equal
// to its present place. In the last case a hidden band stays hidden.
int coolband_move(int band, int index) {
    HWND w = rebar_of(band);
    int count = w ? int(SendMessageW(w, RB_GETBANDCOUNT, 0, 0)) : 0;
    int from = coolband_index_of(band);
    if (!count || from < 0) return 0;
    // With 3 bands an index of 9 becomes 2, the last place.
    int to = std::clamp(index, 0, count - 1);
    if (to == from) return 0;
    // Hidden for the move and shown again afterwards. coolband_show searches for the band by its
    // number, so the outdated position in from does no harm.
    SendMessageW(w, RB_SHOWBAND, WPARAM(from), 0);
    SendMessageW(w, RB_MOVEBAND, WPARAM(from), LPARAM(to));
    coolband_show(band, true);   // a moved band is always shown
    gui_store(band, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(1));
    gui_set_given(band, PX_VISIBLE, true);
    // One move shifts the bands between the old and new place too, so the whole bar is recorded
    // and not just this band.
    coolbar_record_order(w);
    return 1;
}

void coolbar_record_order(HWND rebar) {
    int count = rebar ? int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; i++)
        if (int band = coolband_object_at(rebar, i); gui_class_of(band) == BC_COOLBAND) {
            // Index is the position plus the band's own kept index origin: the first band is
            // stored as 1 under origin 1 and as 0 under origin 0.
            gui_other_store(band, ID_INDEX, int_scalar_from_i64(i + gui_kept_index_origin(band)));
            gui_head(band)[H_FLAGS] |= OF_BAND_PLACE_KEPT;
        }
}

bool coolband_rect(int band, RECT* r) {
    return SendMessageW(rebar_of(band), RB_GETRECT, WPARAM(coolband_index_of(band)), LPARAM(r)) != 0;
}

void coolbar_set_image_list(int coolbar) {
    HWND w = HWND(gui_window_handle(coolbar));
    if (!w) return;
    int lists[4];
    bar_image_lists(coolbar, lists);
    // The ImageList's number itself goes where the control expects a handle; 0 leaves the bar
    // without images.
    REBARINFO info{sizeof(REBARINFO), RBIM_IMAGELIST, uintptr_t(lists[0])};
    SendMessageW(w, RB_SETBARINFO, 0, LPARAM(&info));
}

void coolband_adopt_child(int band, HWND child) {
    HWND w = rebar_of(band);
    int count = w ? int(SendMessageW(w, RB_GETBANDCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; i++) {
        REBARBANDINFOW b = band_record(RBBIM_CHILD);
        SendMessageW(w, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b));
        // A child that already belongs to a band is left alone, so repeated calls do not reset its
        // height.
        if (b.hwndChild == child) return;   // already a band's child
    }
    int i = coolband_index_of(band);
    if (i < 0) return;
    REBARBANDINFOW b = band_record(RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE);
    // The present values are read first because the write below sends back the whole of the named
    // groups; the style and the minimum width must survive it.
    SendMessageW(w, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b));
    RECT r;
    GetWindowRect(child, &r);
    b.hwndChild = child;
    b.cyMinChild = b.cyMaxChild = unsigned(std::max(0, int(r.bottom - r.top)));
    SendMessageW(w, RB_SETBANDINFOW, WPARAM(i), LPARAM(&b));
    // The child was attached to a hidden band, so it is hidden along with it and its Visible is
    // recorded as 0.
    if (b.fStyle & RBBS_HIDDEN) coolband_show(band, false);
}

// Adjusts a band to its child's present size. True means the child was found in a band, even if
// that band's height may not vary and nothing was changed.
bool coolband_fit_child(HWND child) {
    static bool fitting = false;   // fitting makes the bar resize, which may come back here
    if (fitting || !child) return false;
    HWND w = GetParent(child);
    char16_t name[32] = {0};
    if (!w || !GetClassNameW(w, name, 32) || std::u16string(name) != u"ReBarWindow32") return false;
    int count = int(SendMessageW(w, RB_GETBANDCOUNT, 0, 0)), at = -1;
    for (int i = 0; i < count && at < 0; i++) {
        REBARBANDINFOW b = band_record(RBBIM_CHILD);
        SendMessageW(w, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b));
        if (b.hwndChild == child) at = i;
    }
    if (at < 0) return false;
    fitting = true;
    static char16_t text[512];
    REBARBANDINFOW b = band_record(RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILDSIZE);
    b.lpText = text;
    b.cch = 512;
    SendMessageW(w, RB_GETBANDINFOW, WPARAM(at), LPARAM(&b));
    if (b.fStyle & RBBS_VARIABLEHEIGHT) {
        RECT r;
        GetWindowRect(child, &r);
        int extent;
        // In a vertical bar the band's height fields measure across the bar, so the child's width
        // is what counts. A child 30 wide with a caption 44 wide gives 46.
        if (GetWindowLongPtrW(w, GWL_STYLE) & CCS_VERT) {
            // a standing band is at least as wide as its caption
            HDC dc = GetDC(w);
            HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(w, WM_GETFONT, 0, 0)));
            SIZE s{0, 0};
            GetTextExtentPoint32W(dc, text, int(std::u16string(text).size()), &s);
            if (old) SelectObject(dc, old);
            ReleaseDC(w, dc);
            extent = std::max(int(r.right - r.left), int(s.cx) + 2);
        } else {
            int obj = gui_object_of_handle(uintptr_t(child));
            // A ToolControl with no width takes up no height either, so the band does not keep
            // room for an empty bar.
            extent = obj && gui_class_of(obj) == BC_TOOLCONTROL && r.right == r.left ? 0 : int(r.bottom - r.top);
        }
        b.cyMinChild = b.cyMaxChild = unsigned(extent);
        // Narrowed to the sizes, so that the style and caption just read are not written back.
        b.fMask = RBBIM_CHILDSIZE;
        SendMessageW(w, RB_SETBANDINFOW, WPARAM(at), LPARAM(&b));
    }
    fitting = false;
    return true;
}

bool object_in_coolband(int n) {
    // Starts at the parent, so a CoolBand is not counted as being inside itself; the climb stops
    // at object 1.
    for (int k = gui_parent_of(n); k > 1; k = gui_parent_of(k))
        if (gui_class_of(k) == BC_COOLBAND) return true;
    return false;
}

namespace {

enum edge { EDGE_TOP, EDGE_LEFT, EDGE_RIGHT, EDGE_BOTTOM, EDGE_NONE };

// The edge a bar keeps to: its Align (a CoolBar's or ToolControl's default is the top).
edge edge_of(int n) {
    word a = gui_other_value(n, ID_ALIGN);
    if (!a) return gui_class_of(n) == 37 /* StatusBar */ ? EDGE_BOTTOM : EDGE_TOP;
    if (gui_text_equals(a, "Top")) return EDGE_TOP;
    if (gui_text_equals(a, "Left")) return EDGE_LEFT;
    if (gui_text_equals(a, "Right")) return EDGE_RIGHT;
    if (gui_text_equals(a, "Bottom")) return EDGE_BOTTOM;
    // An Align that is none of the four edges gives no docking, and bar_place_in_parent then uses
    // the rectangle as it was passed.
    return EDGE_NONE;
}

// Bars of these classes take room from the parent. The list is wider than that of
// bar_relayout_siblings, which moves only CoolBars and ToolControls.
bool is_placed_bar(int cls) { return cls == 36 || cls == 37 || cls == 41 || cls == BC_COOLBAR || cls == BC_TOOLCONTROL; }

RECT rect_in_parent(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    POINT p{r.left, r.top};
    if (parent) ScreenToClient(parent, &p);
    // Just the corner is converted and the size added again: a window at screen 110,220 in a
    // parent whose client area starts at 100,200 lands at 10,20 with its width and height
    // unchanged.
    return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
}

}  // namespace

// Moves a child bar to its docked place, or to r when it has no edge or sits inside a CoolBand. A
// docked bar takes only its thickness from r.
void bar_place_in_parent(HWND bar, int n, RECT r) {
    HWND parent = GetParent(bar);
    if (!parent || !(GetWindowLongPtrW(bar, GWL_STYLE) & WS_CHILD)) return;
    int owner = gui_parent_of(n);
    edge e = edge_of(n);
    RECT was = rect_in_parent(bar);
    if (e != EDGE_NONE && !object_in_coolband(n)) {
        // the room the bars before this one leave
        RECT free;
        GetClientRect(parent, &free);
        int64_t key = gui_child_order_key(n);
        for (int k = 2; k < gui_object_limit(); k++) {
            // Later siblings are passed over, so a bar depends only on those at or before its own
            // place in child order and the layout can settle in one pass.
            if (k == n || gui_parent_of(k) != owner || !is_placed_bar(gui_class_of(k)) || gui_child_order_key(k) > key)
                continue;
            HWND kw = HWND(gui_window_handle(k));
            // A hidden bar takes no room, and those after it close the gap.
            if (!kw || !IsWindowVisible(kw)) continue;
            RECT kr = rect_in_parent(kw);
            switch (edge_of(k)) {
                case EDGE_TOP: free.top = std::max(free.top, kr.bottom); break;
                case EDGE_BOTTOM: free.bottom = std::min(free.bottom, kr.top); break;
                case EDGE_LEFT: free.left = std::max(free.left, kr.right); break;
                case EDGE_RIGHT: free.right = std::min(free.right, kr.left); break;
                default: break;
            }
        }
        int h = r.bottom - r.top, w = r.right - r.left;
        // In a 400 by 300 parent with an earlier top bar 30 high, a left bar 50 wide gets 0,30 to
        // 50,300: its length comes from the free room.
        switch (e) {
            case EDGE_TOP: r = RECT{free.left, free.top, free.right, free.top + h}; break;
            case EDGE_BOTTOM: r = RECT{free.left, free.bottom - h, free.right, free.bottom}; break;
            case EDGE_LEFT: r = RECT{free.left, free.top, free.left + w, free.bottom}; break;
            case EDGE_RIGHT: r = RECT{free.right - w, free.top, free.right, free.bottom}; break;
            default: break;
        }
    }
    // Stopping when nothing changes avoids a needless move and a needless pass over the later
    // siblings.
    if (r.left == was.left && r.top == was.top && r.right == was.right && r.bottom == was.bottom) return;
    gui_quiet_change++;
    MoveWindow(bar, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
    gui_quiet_change--;
    bar_relayout_siblings(bar);
}

// Places the CoolBars and ToolControls that follow this bar. The calls that bar_place_in_parent
// makes back to here return at once while depth is raised, because this loop already visits each
// later bar.
void bar_relayout_siblings(HWND bar) {
    static int depth = 0;   // placing one bar moves the later ones, each once
    HWND parent = GetParent(bar);
    int n = gui_object_of_handle(uintptr_t(bar));
    // A minimised parent has no useful client area, and fitting bars to it would spoil their
    // places.
    if (!parent || !n || IsIconic(parent) || depth > 0) return;
    depth++;
    int owner = gui_parent_of(n);
    int64_t key = gui_child_order_key(n);
    // the later bars in child order, each placed in what the earlier leave
    for (int round = 0; round < gui_object_limit(); round++) {
        int next = 0;
        int64_t best = 0;
        for (int k = 2; k < gui_object_limit(); k++) {
            int c = gui_class_of(k);
            if (gui_parent_of(k) != owner || (c != BC_COOLBAR && c != BC_TOOLCONTROL) || !gui_window_handle(k)) continue;
            int64_t kk = gui_child_order_key(k);
            // Picks the smallest key above the last one placed, so keys 10, 30 and 20 are taken as
            // 20 and then 30 when the starting bar has 10.
            if (kk > key && (!next || kk < best)) next = k, best = kk;
        }
        if (!next) break;
        key = best;
        HWND kw = HWND(gui_window_handle(next));
        bar_place_in_parent(kw, next, rect_in_parent(kw));
    }
    depth--;
}

void coolbar_made(int n, HWND w) {
    coolbar_set_image_list(n);
    COLORREF c;
    // A colour is sent only when the object has one; otherwise the bar keeps its own.
    if (gui_object_colour(n, false, &c)) SendMessageW(w, RB_SETTEXTCOLOR, 0, LPARAM(c));
    if (gui_object_colour(n, true, &c)) SendMessageW(w, RB_SETBKCOLOR, 0, LPARAM(c));
}

void coolbar_stage(int id, word value) {
    bool ok = true;
    // ImageIndex is checked as every class's is: a vector, of which the first is shown
    if (id == ID_INDEX) {
        // a place the bar can hold
        int64_t x = gui_int_of(value, &ok);
        // The limits are those of a 32-bit integer, the width in which band positions are passed
        // on.
        if (!ok || x < INT32_MIN || x > INT32_MAX) signal_error(ERR_DOMAIN, 0, 0, "coolbar", __LINE__);
    }
}

pocket* coolband_get(int n, int id) {
    int cls = gui_class_of(n);
    if ((cls == BC_COOLBAND || cls == BC_TOOLBUTTON) && style_table_has(cls, id)) {
        // a band's or button's style word is its bar's record of it
        const char16_t* keyword = nullptr;
        int number = 0;
        // Style values are answered as a keyword where the table gives one, and as a number
        // otherwise.
        if (!style_table_get(n, cls, id, &keyword, &number)) return nullptr;
        return keyword ? gui_text_value(keyword) : int_scalar_from_i64(number);
    }
    if (cls == BC_TOOLCONTROL && id == 368 && !gui_other_value(n, id)) return int_scalar_from_i64(1);   // ShowCaptions
    if (cls != BC_COOLBAND || id != ID_INDEX) return nullptr;
    int i = coolband_index_of(n);
    // Uses the index origin now in force, whereas coolbar_record_order stores with the band's kept
    // one: position 2 reads as 3 under origin 1.
    return i < 0 ? nullptr : int_scalar_from_i64(i + gui_index_origin());
}

// The built properties of a band: its caption, colours and visibility go to
// the bar; its place and size read back its rectangle.
void coolband_sync(int n, int prop) {
    switch (prop) {
        case PX_CAPTION: coolband_set_caption(n); break;
        case PX_FCOL: case PX_BCOL: coolband_set_colours(n); break;
        case PX_VISIBLE: {
            bool ok;
            // A band whose Visible was not given counts as visible.
            coolband_show(n, !gui_given(n, PX_VISIBLE) || gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) != 0);
            break;
        }
        default: break;
    }
}

// Reads a band's place or size from the bar, converts the pixels to the object's coordinates, and
// returns the vertical number before the horizontal one.
pocket* coolband_value(int n, int prop) {
    if (prop != PX_POSN && prop != PX_SIZE) return nullptr;
    RECT r;
    if (!coolband_rect(n, &r)) return nullptr;
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    // Rounding to six decimals removes the noise of widening a float: 12.3 held as a float widens
    // to about 12.30000019 and comes back as 12.3.
    auto tidy = [](float f) { return std::round(double(f) * 1e6) / 1e6; };
    return prop == PX_POSN ? gui_float_pair(tidy(g.y), tidy(g.x)) : gui_float_pair(tidy(g.height), tidy(g.width));
}

void coolband_other_sync(int n, int id) {
    switch (id) {
        case ID_IMAGEINDEX: coolband_set_image(n); break;
        case ID_INDEX: {
            bool ok;
            int64_t i = gui_int_of(gui_other_value(n, id), &ok);
            // Clamped before narrowing to int: Index 0 under origin 1 gives -1 and so place 0. The
            // upper end is cut to the last band by coolband_move.
            if (ok) coolband_move(n, int(std::clamp<int64_t>(i - gui_kept_index_origin(n), 0, INT32_MAX)));
            break;
        }
        default:
            if (word v = gui_other_value(n, id); v && style_table_has(BC_COOLBAND, id))
                gui_style_apply_value(n, BC_COOLBAND, id, v);
            break;
    }
}
