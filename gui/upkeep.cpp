// Geometry upkeep of object windows: the client area a Form's geometry
// describes and the window around it, children placed again when their
// parent is resized, and User children following XRange and YRange.
#include "upkeep.h"
#include "geometry.h"
#include "gfx_resize.h"
#include "child_anchor.h"
#include <cstdlib>
#include <vector>
#include "gui_model.h"
#include "hwnd_data.h"
#include "win_wrappers.h"
#include "window_classes.h"
#include "wndproc.h"
#include "../platform/windows/window_extras.h"
#include "overflow_arrows.h"

namespace {

// Keeps a record of the client rectangle and the ranges that a window's children were last placed
// with, and moves the children when the present values differ. upkeep_window_placed writes both
// records. A resize reads the old rectangle, stores the new one and works out new places through
// place_child_on_resize, while a range change either scrolls the window or moves the User children
// in one batch. In both cases the old record has to be read before the new one replaces it. For a
// SubForm the rectangles worked out here are client areas, widened to window rectangles just
// before the move.
constexpr float NOT_GIVEN = 32765.0f;
constexpr int DEFER_BATCH = 32;   // tuned: the moves a range change gathers at first

bool framed(int cls) { return cls == GC_FORM || cls == GC_SUBFORM; }

// The ranges a container's children were last placed with.
struct placed_ranges {
    // Ties the entry to one object: when an object number is used again the serials differ, and
    // the ranges of the earlier object are ignored.
    int32_t serial;
    double x0, x1, y0, y1;
};
std::vector<placed_ranges> ranges;

// Entries are indexed by object number. Without create, an object whose ranges were never stored
// gives nullptr; with create, it gets a fresh entry of 0 to 100 on both axes. The pointer holds
// only until the vector grows, so do not keep it across a call that may create another entry.
placed_ranges* ranges_of(int n, bool create) {
    int32_t* h = gui_head(n);
    if (!h || n < 1) return nullptr;
    if (ranges.size() <= size_t(n)) {
        if (!create) return nullptr;
        // The 16 spare entries save a resize for each new object number that follows.
        ranges.resize(size_t(n) + 16, placed_ranges{0, 0, 0, 0, 0});
    }
    placed_ranges* r = &ranges[size_t(n)];
    if (r->serial != h[H_SERIAL]) {
        if (!create) return nullptr;
        *r = placed_ranges{h[H_SERIAL], 0, 100, 0, 100};
    }
    return r;
}

void remember_ranges(int n) {
    coord_frame f;
    gui_coord_frame(n, &f);
    if (placed_ranges* r = ranges_of(n, true)) r->x0 = f.x0, r->x1 = f.x1, r->y0 = f.y0, r->y1 = f.y1;
}

// Stored after each placement and each resize of a window that is not
// minimised, so a resize finds the rectangle its children were placed in;
// nothing needs it stored again before a move.
void remember_client(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    hwnd_slot_set(w, HWD_PARENT_CLIENT_LEFT, uintptr_t(intptr_t(c.left)), nullptr);
    hwnd_slot_set(w, HWD_PARENT_CLIENT_RIGHT, uintptr_t(intptr_t(c.right)), nullptr);
    hwnd_slot_set(w, HWD_PARENT_CLIENT_TOP, uintptr_t(intptr_t(c.top)), nullptr);
    hwnd_slot_set(w, HWD_PARENT_CLIENT_BOTTOM, uintptr_t(intptr_t(c.bottom)), nullptr);
}

// The client rectangle the children were last placed in: the remembered one,
// else the object's stored geometry.
RECT previous_client(int n, HWND w) {
    RECT o{int32_t(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_LEFT))),
           int32_t(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_TOP))),
           int32_t(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_RIGHT))),
           int32_t(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_BOTTOM)))};
    // Four zeros mean nothing was stored yet. A client area remembered with no width and no height
    // looks the same and also falls back to the stored geometry.
    if (o.left || o.top || o.right || o.bottom) return o;
    RECT s = gui_object_pixels(n);
    return RECT{0, 0, s.right - s.left, s.bottom - s.top};
}

const geometry_block* prop_geometry(HWND w) {
    return reinterpret_cast<const geometry_block*>(hwnd_data_find(w, HWD_PROP_GEOMETRY));
}

void normalise(RECT* r) {
    if (r->right < r->left) std::swap(r->left, r->right);
    if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

// An edge's Attach: 255 kept from the near side, 1 from the far side, 0 none.
void attach_codes(int n, int code[4]) {
    // The order is top, left, bottom, right, and place_child_on_resize reads the codes by these
    // positions.
    code[0] = code[1] = code[2] = code[3] = 0;
    if (!gui_given(n, PX_ATTACH)) {
        gui_default_attach_codes(n, code);   // a bar keeps to its edge
        return;
    }
    word v = gui_value(n, REC_PROPS + PX_ATTACH);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || gui_count(v) != 4) return;
    for (int k = 0; k < 4; k++) {
        word e = gui_items(v)[k];
        // The word alone decides, not its position: "Top" or "Left" gives 255 and "Bottom" or
        // "Right" gives 1 in any of the four places. Other text gives 0, so that edge follows the
        // geometry.
        code[k] = gui_text_equals(e, "Top") || gui_text_equals(e, "Left")       ? 255
                  : gui_text_equals(e, "Bottom") || gui_text_equals(e, "Right") ? 1
                                                                                 : 0;
    }
}

// Expects r as place_child_on_resize gives it, which for a SubForm is the client area, so the
// frame is added before comparing with where the window stands.
void move_child(int n, HWND w, RECT r) {
    int32_t* h = gui_head(n);
    if (h && h[H_CLASS] == GC_SUBFORM)
        client_to_window_rect(n, uint32_t(GetWindowLongPtrW(w, GWL_STYLE)), uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)), &r);
    RECT now;
    window_rect_in_parent(w, &now);
    if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom) return;
    // A counter rather than a flag, so that nested changes balance. It is raised around the call
    // because MoveWindow sends its messages to the window before it returns.
    gui_quiet_change++;
    MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
    gui_quiet_change--;
}

// The children of n that have windows of their own inside n's.
std::vector<int> window_children(int n) {
    std::vector<int> out;
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_PARENT] == n && h[H_CLASS] != GC_FORM && gui_window_handle(k)) out.push_back(k);
    }
    return out;
}

// A child's geometry in its own User units: what was given, and where its
// window stands (read with the old ranges) for the rest.
geometry_block user_geometry(int k, HWND w, const coord_frame& old) {
    // All of the window's present place is converted first, then used only for the fields the
    // program left out, those at or above NOT_GIVEN.
    geometry_block g, at{0, 0, 0, 0};
    gui_geometry_of(k, &g);
    RECT a;
    object_actual_rect(k, w, &a);
    pixels_to_coords_in(a, old, CM_USER, &at);
    if (g.x >= NOT_GIVEN) g.x = at.x;
    if (g.y >= NOT_GIVEN) g.y = at.y;
    if (g.width >= NOT_GIVEN) g.width = at.width;
    if (g.height >= NOT_GIVEN) g.height = at.height;
    return g;
}

}  // namespace

void object_actual_rect(int n, HWND w, RECT* out) {
    if (!framed(gui_class_of(n))) {
        window_rect_in_parent(w, out);
        return;
    }
    GetClientRect(w, out);
    HWND p = parent_if_child(w);
    // Maps the two corners as a pair of points. Handle 0 stands for the screen, which is what a
    // top-level window is measured in.
    MapWindowPoints(w, p == GetDesktopWindow() ? 0 : p, reinterpret_cast<POINT*>(out), 2);
}

void client_to_window_rect(int n, uint32_t style, uint32_t ex_style, RECT* r) {
    if (!framed(gui_class_of(n))) return;
    // Measured before the frame is added, since the menu's height depends on the client width.
    // AdjustWindowRectEx is told there is no menu, because it would allow for a single row only;
    // the real height is taken off the top afterwards.
    int menu = window_menu_height(n, *r);
    AdjustWindowRectEx(r, style, 0, ex_style);
    r->top -= menu;
    normalise(r);
}

void client_insets(uint32_t style, uint32_t ex_style, RECT* r) {
    // Adjusting an empty rectangle yields the frame's thickness, negative at the left and top.
    // With z at -8, -31, 8, 8, a rectangle 0, 0, 200, 100 shrinks to 8, 31, 192, 92.
    RECT z{0, 0, 0, 0};
    AdjustWindowRectEx(&z, style, 0, ex_style);
    r->left -= z.left, r->top -= z.top, r->right -= z.right, r->bottom -= z.bottom;
}

int object_auto_conf(int n) {
    static const int id = gui_property_id(u"AutoConf");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    // Text, an empty value or more than one item counts as not given and reads as 3. Of a number
    // only the low two bits are used, so 6 reads as 2.
    if (!v || !is_pocket_word(v) || gui_count(v) != 1 || gui_is_text(v)) return 3;
    bool ok;
    int64_t a = gui_int_of(v, &ok);
    return ok ? int(a & 3) : 3;
}

void upkeep_window_placed(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    // the Prop geometry of where it stands: pixel children scale with it
    RECT a;
    object_actual_rect(n, w, &a);
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    geometry_block g{0, 0, 0, 0};
    pixels_to_coords_in(a, f, CM_PROP, &g);
    auto* block = static_cast<geometry_block*>(malloc(sizeof(geometry_block)));
    if (block) {
        *block = g;
        // The window's slot takes over the block, so it is not freed here. If the allocation
        // failed, the slot is left as it was.
        hwnd_slot_set_owned(w, HWD_PROP_GEOMETRY, block);
    }
    if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_MINIMIZE)) remember_client(w);
    remember_ranges(n);
}

void proportional_scale(const RECT& O, RECT* R, const RECT& N) {
    double ow = O.right - O.left, oh = O.bottom - O.top;
    if (ow != 0) {
        double s = double(N.right - N.left) / ow;
        R->left = round_pixel(R->left * s), R->right = round_pixel(R->right * s);
    }
    if (oh != 0) {
        double s = double(N.bottom - N.top) / oh;
        R->top = round_pixel(R->top * s), R->bottom = round_pixel(R->bottom * s);
    }
}

// Builds R in layers: where the child stands, then its saved Prop geometry in the new extent, then
// the fields given by the program, and last the attached edges, which override the rest. A pixel
// child with saved Prop geometry skips the third layer, as the Prop conversion has already scaled
// it.
void place_child_on_resize(int child, const RECT& O, const RECT& N, RECT* R) {
    HWND w = HWND(gui_window_handle(child));
    RECT A;
    if (w) object_actual_rect(child, w, &A);
    else A = gui_object_pixels(child);
    int mode = gui_effective_coord(child);
    bool pixel = mode == CM_SCALED || mode == CM_REAL;
    coord_frame f;
    gui_coord_frame(gui_coord_reference(child), &f);
    f.extent = RECT{0, 0, N.right - N.left, N.bottom - N.top};
    const geometry_block* saved = w ? prop_geometry(w) : nullptr;
    *R = A;
    if (saved) coords_to_pixels_in(*saved, f, CM_PROP, R);
    geometry_block g;
    gui_geometry_of(child, &g);
    if (!pixel || !saved) {
        // the child's own geometry where it was given
        RECT own = *R;
        coords_to_pixels_in(g, f, mode, &own);
        // The right edge shifts by the same amount before left is overwritten, so the width
        // survives a change of position. Width and height are applied after the position because
        // they are measured from the new left and top.
        if (g.x < NOT_GIVEN) R->right += own.left - R->left, R->left = own.left;
        if (g.y < NOT_GIVEN) R->bottom += own.top - R->top, R->top = own.top;
        if (g.width < NOT_GIVEN) R->right = R->left + (own.right - own.left);
        if (g.height < NOT_GIVEN) R->bottom = R->top + (own.bottom - own.top);
        // Reached only by a pixel child without saved Prop geometry: its rectangle still fits the
        // old client area and is scaled from O to N here.
        if (pixel) proportional_scale(O, R, N);
    }
    int code[4];
    attach_codes(child, code);
    // With the width going from 200 to 260, dW is 60: an edge with code 1 at 190 moves to 250,
    // while one with code 255 stays. A child with left 255 and right 1 therefore stretches.
    int dW = (N.right - N.left) - (O.right - O.left), dH = (N.bottom - N.top) - (O.bottom - O.top);
    if (code[0]) R->top = A.top + (code[0] == 1 ? dH : 0);
    if (code[1]) R->left = A.left + (code[1] == 1 ? dW : 0);
    if (code[2]) R->bottom = A.bottom + (code[2] == 1 ? dH : 0);
    if (code[3]) R->right = A.right + (code[3] == 1 ? dW : 0);
    normalise(R);
}

void upkeep_window_resized(HWND w) {
    int n = int(hwnd_data_find(w, HWD_OBJECT));
    if (n < 1 || HWND(gui_window_handle(n)) != w) return;
    overflow_arrows_update(n);   // a bar's children may fit now, or no longer
    // a minimised window's children keep their places in its stored size
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_MINIMIZE) return;
    // Has to come before remember_client, which overwrites the rectangle read here.
    RECT O = previous_client(n, w), N;
    GetClientRect(w, &N);
    remember_client(w);
    if (O.right - O.left == N.right - N.left && O.bottom - O.top == N.bottom - N.top) return;
    gfx_container_resized(n, O, N);
    // Both sides must agree: bit 1 of the container's AutoConf and bit 2 of the child's.
    if (!(object_auto_conf(n) & 1)) return;
    for (int k : window_children(n)) {
        // Looked up again for each child, since moving an earlier one runs window procedures that
        // may have changed things.
        HWND c = HWND(gui_window_handle(k));
        if (!c || !(object_auto_conf(k) & 2)) continue;
        RECT R;
        place_child_on_resize(k, O, N, &R);
        apply_child_anchors(c, &R, SIZE{N.right - N.left, N.bottom - N.top});
        move_child(k, c, R);
    }
}

void upkeep_ranges_changed(int n) {
    HWND w = HWND(gui_window_handle(n));
    placed_ranges* was = ranges_of(n, false);
    // No entry means the window was never placed with known ranges, so there is nothing to compare
    // with.
    if (!w || !was) return;
    coord_frame now;
    gui_coord_frame(n, &now);
    coord_frame old = now;
    // Copied out because remember_ranges writes the new ranges into the same entry that was points
    // to.
    old.x0 = was->x0, old.x1 = was->x1, old.y0 = was->y0, old.y1 = was->y1;
    if (old.x0 == now.x0 && old.x1 == now.x1 && old.y0 == now.y0 && old.y1 == now.y1) return;
    remember_ranges(n);
    std::vector<int> kids = window_children(n);
    bool all_user = true;
    for (int k : kids) all_user = all_user && gui_effective_coord(k) == CM_USER;
    if (all_user && now.x1 - now.x0 == old.x1 - old.x0 && now.y1 - now.y0 == old.y1 - old.y0) {
        // only the ranges' origins moved: the window's content scrolls
        RECT c;
        GetClientRect(w, &c);
        // With XRange going from 0 to 100 to 10 to 110 in a client area 500 wide, dx is -10 × 500
        // / 100 = -50, so the content moves 50 pixels left.
        int dx = round_pixel((old.x0 - now.x0) * (c.right - c.left) / (now.x1 - now.x0));
        int dy = round_pixel((old.y0 - now.y0) * (c.bottom - c.top) / (now.y1 - now.y0));
        gui_quiet_change++;
        // Given no rectangle, ScrollWindow carries the child windows along, so none of them is
        // placed one by one.
        ScrollWindow(w, dx, dy, nullptr, nullptr);
        gui_quiet_change--;
        UpdateWindow(w);
        return;
    }
    HDWP batch = BeginDeferWindowPos(DEFER_BATCH);
    gui_quiet_change++;
    for (int k : kids) {
        HWND c = HWND(gui_window_handle(k));
        if (!c || gui_effective_coord(k) != CM_USER) continue;
        geometry_block g = user_geometry(k, c, old);
        RECT r{0, 0, 0, 0};
        coords_to_pixels_in(g, now, CM_USER, &r);
        normalise(&r);
        if (gui_class_of(k) == GC_SUBFORM)
            client_to_window_rect(k, uint32_t(GetWindowLongPtrW(c, GWL_STYLE)), uint32_t(GetWindowLongPtrW(c, GWL_EXSTYLE)), &r);
        // The handle can change as the batch grows, so the returned one replaces it for the next
        // call.
        if (batch) batch = DeferWindowPos(batch, c, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                          SWP_NOACTIVATE | SWP_NOZORDER);
        else MoveWindow(c, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    }
    if (batch) {
        // the children are drawn once, where they end up
        bool clipped = window_add_style(w, WS_CLIPCHILDREN);
        EndDeferWindowPos(batch);
        // Taken off only when it was added above, so a window that had the style keeps it.
        if (!clipped) window_remove_style(w, WS_CLIPCHILDREN);
    }
    gui_quiet_change--;
}

// After this a range change does nothing for a window until it is placed again.
void upkeep_reset() { ranges.clear(); }
