// Where bars and what they hold go: a ToolBar, StatusBar or TabBar docks to
// an edge of its parent by its Attach (or Align) and places its children one
// after another, wrapping when it is full; a Scroll docks to an edge.
#include <algorithm>
#include <climits>
#include "geometry.h"
#include "gui_model.h"
#include "upkeep.h"
#include "ctl_lists.h"
#include "win_wrappers.h"

namespace {

constexpr int32_t NOT_GIVEN = 32765;
constexpr int32_t OPEN = INT32_MIN;   // left for the Scroll rules' last step
constexpr int BAR_THICKNESS = 30;     // a ToolBar's height (or width standing)
constexpr int STATUS_BAR_THICKNESS = 24;
constexpr int TAB_BAR_THICKNESS = 25;
constexpr int TOOL_CONTROL_HEIGHT = 30;
constexpr int TAB_DEPTH = 22;         // a TabBtn's depth across its bar
constexpr int COMBO_EDIT_FRAME = 8;   // a combo's edit field around its text
enum { ATTACH_NONE = 0, ATTACH_FAR = 1, ATTACH_NEAR = 255 };
constexpr int ID_ALIGN = 60, ID_BAR_ALIGN = 350;

enum bar_align { ALIGN_NONE, ALIGN_TOP, ALIGN_LEFT, ALIGN_RIGHT, ALIGN_BOTTOM };

bool text_is(word v, const char* name) { return v && gui_text_equals(v, name); }

// The object's Align; a bar that was given none takes its class's edge.
bar_align align_of(int n) {
    // a ToolBar's Align has an identifier of its own
    word v = gui_other_value(n, ID_ALIGN);
    if (!v) v = gui_other_value(n, ID_BAR_ALIGN);
    if (text_is(v, "Top")) return ALIGN_TOP;
    if (text_is(v, "Left")) return ALIGN_LEFT;
    if (text_is(v, "Right")) return ALIGN_RIGHT;
    if (text_is(v, "Bottom")) return ALIGN_BOTTOM;
    if (v) return ALIGN_NONE;
    switch (gui_class_of(n)) {
        case CC_STATUSBAR: return ALIGN_BOTTOM;
        case CC_TOOLBAR: case CC_TABBAR: case CC_COOLBAR: case CC_TOOLCONTROL: return ALIGN_TOP;
        default: return ALIGN_NONE;
    }
}

// Attach bytes (top, left, bottom, right): given, else what the Align means.
void attach_of(int n, int code[4]) {
    code[0] = code[1] = code[2] = code[3] = ATTACH_NONE;
    if (gui_given(n, PX_ATTACH)) {
        word v = gui_value(n, REC_PROPS + PX_ATTACH);
        for (int k = 0; k < 4 && k < int(gui_count(v)); k++) {
            word e = gui_items(v)[k];
            code[k] = text_is(e, "Top") || text_is(e, "Left") ? ATTACH_NEAR
                      : text_is(e, "Bottom") || text_is(e, "Right") ? ATTACH_FAR : ATTACH_NONE;
        }
        return;
    }
    static const int by_align[5][4] = {
        {ATTACH_NONE, ATTACH_NONE, ATTACH_NONE, ATTACH_NONE},
        {ATTACH_NEAR, ATTACH_NEAR, ATTACH_NEAR, ATTACH_FAR},    // Top
        {ATTACH_NEAR, ATTACH_NEAR, ATTACH_FAR, ATTACH_NEAR},    // Left
        {ATTACH_NEAR, ATTACH_FAR, ATTACH_FAR, ATTACH_FAR},      // Right
        {ATTACH_FAR, ATTACH_NEAR, ATTACH_FAR, ATTACH_FAR},      // Bottom
    };
    for (int k = 0; k < 4; k++) code[k] = by_align[align_of(n)][k];
}

bool positioned(int cls) { return cls >= 0 && gui_class_has_property(cls, PX_POSN) && cls != GC_FORM; }

// A child's rectangle in its bar: its window's, else where it was placed.
RECT child_rect(int k) {
    HWND w = HWND(gui_window_handle(k));
    RECT r;
    if (w) {
        object_actual_rect(k, w, &r);
        return r;
    }
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(k, &b);
    return RECT{b.x, b.y, b.x + b.width, b.y + b.height};
}

bool plain_push_button(int k) {
    if (gui_class_of(k) != GC_BUTTON) return false;
    static const int picture = gui_property_id(u"Picture");
    if (picture >= 0 && gui_other_value(k, picture)) return false;
    return !gui_given(k, PX_STYLE) || gui_push_style(gui_value(k, REC_PROPS + PX_STYLE));
}

bool has_border(int k) {
    if (!gui_given(k, PX_BORDER)) return false;
    bool ok;
    return gui_int_of(gui_value(k, REC_PROPS + PX_BORDER), &ok) != 0;
}

// The far edge of the bar's row (or column) that holds the point a along it.
int bar_row_extent(int bar, int child, bar_align align, int a) {
    bool tab = gui_class_of(bar) == CC_TABBAR;
    bool smallest = tab && (align == ALIGN_TOP || align == ALIGN_LEFT);
    int best = smallest ? 32767 : 0;
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (!h || k == child || h[H_PARENT] != bar || !positioned(h[H_CLASS])) continue;
        RECT r = child_rect(k);
        bool across = align == ALIGN_TOP || align == ALIGN_BOTTOM || align == ALIGN_NONE;
        if (across ? (a < r.left || a >= r.right) : (a < r.top || a >= r.bottom)) continue;
        int v = across ? (smallest ? r.top : r.bottom) : (smallest ? r.left : r.right);
        if (smallest ? v < best : v > best) best = v;
    }
    return best;
}

}  // namespace

bool is_bar_class(int cls) { return cls == CC_TOOLBAR || cls == CC_STATUSBAR || cls == CC_TABBAR; }

bool gui_default_attach_codes(int n, int code[4]) {
    int cls = gui_class_of(n);
    code[0] = code[1] = code[2] = code[3] = ATTACH_NONE;
    if (cls == CC_SCROLL) {
        // a scroll bar keeps its thickness at its edge and stretches in proportion along it
        switch (scroll_align(n)) {
            case 1: code[0] = code[2] = ATTACH_NEAR; break;
            case 2: code[1] = code[3] = ATTACH_NEAR; break;
            case 3: code[1] = code[3] = ATTACH_FAR; break;
            case 4: code[0] = code[2] = ATTACH_FAR; break;
            // a corner: held there whole
            case 7: code[0] = code[1] = code[2] = code[3] = ATTACH_NEAR; break;
            case 8: code[0] = code[2] = ATTACH_NEAR, code[1] = code[3] = ATTACH_FAR; break;
            case 9: code[0] = code[2] = ATTACH_FAR, code[1] = code[3] = ATTACH_NEAR; break;
            case 10: code[0] = code[1] = code[2] = code[3] = ATTACH_FAR; break;
            default: break;
        }
        return true;
    }
    if (!is_docking_bar(cls)) return false;
    attach_of(n, code);
    return true;
}

bool is_docking_bar(int cls) { return is_bar_class(cls) || cls == CC_COOLBAR || cls == CC_TOOLCONTROL; }

void bar_area_left(int parent, int child, RECT* R) {
    int64_t key = gui_child_order_key(child);
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (!h || k == child || h[H_PARENT] != parent || !is_docking_bar(h[H_CLASS]) || gui_child_order_key(k) >= key)
            continue;
        HWND w = HWND(gui_window_handle(k));
        if (!w || !(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT b = child_rect(k);
        int code[4];
        attach_of(k, code);
        if (code[1] == ATTACH_FAR) R->right = std::min(R->right, b.left);    // docked at the right
        if (code[0] == ATTACH_FAR) R->bottom = std::min(R->bottom, b.top);   // at the bottom
        if (code[3] == ATTACH_NEAR) R->left = std::max(R->left, b.right);    // at the left
        if (code[2] == ATTACH_NEAR) R->top = std::max(R->top, b.bottom);     // at the top
    }
}

void bar_default_rect(int n, const pixel_box& given, uint32_t style, RECT* R) {
    int cls = gui_class_of(n);
    // the bars before it in its parent took their edges
    if (is_docking_bar(cls)) bar_area_left(gui_parent_of(n), n, R);
    int thick = 0;
    switch (cls) {
        case CC_TOOLBAR: case CC_COOLBAR: case CC_TOOLCONTROL: thick = BAR_THICKNESS; break;
        case CC_STATUSBAR: thick = STATUS_BAR_THICKNESS; break;
        case CC_TABBAR: thick = TAB_BAR_THICKNESS; break;
        case GC_SUBFORM:
            // the SubForm's window fills R: its geometry is the client area inside
            client_insets(style, 0, R);
            return;
        default: return;
    }
    int hgt = given.height != NOT_GIVEN ? given.height : thick;
    int wid = given.width != NOT_GIVEN ? given.width : thick;
    int code[4];
    attach_of(n, code);
    if (code[2] == ATTACH_NEAR) R->bottom = R->top + hgt;
    if (code[0] == ATTACH_FAR) R->top = R->bottom - hgt;
    if (code[3] == ATTACH_NEAR) R->right = R->left + wid;
    if (code[1] == ATTACH_FAR) R->left = R->right - wid;
    bar_align a = align_of(n);
    if (cls == CC_TOOLCONTROL && a != ALIGN_LEFT && a != ALIGN_RIGHT) R->bottom = R->top + TOOL_CONTROL_HEIGHT;
}

POINT bar_child_position(int bar, int child, int width, int height) {
    int cls = gui_class_of(bar);
    bar_align align = align_of(bar);
    bool across = align == ALIGN_TOP || align == ALIGN_BOTTOM;
    coord_frame f;
    gui_coord_frame(bar, &f);
    int bar_w = f.extent.right - f.extent.left, bar_h = f.extent.bottom - f.extent.top;
    int x0 = 0, y0 = 0, hgap = 0, vgap = 0;
    switch (cls) {
        case CC_TOOLBAR: x0 = 2, y0 = 2, hgap = across ? 0 : 7, vgap = across ? 3 : 0; break;
        case CC_STATUSBAR: x0 = 3, y0 = 3, hgap = 7, vgap = 6; break;
        case CC_TABBAR:
            if (align == ALIGN_TOP) y0 = bar_h - TAB_DEPTH, vgap = -TAB_DEPTH;
            else if (align == ALIGN_LEFT) x0 = bar_w - TAB_DEPTH, hgap = -TAB_DEPTH;
            else if (align != ALIGN_BOTTOM) hgap = TAB_DEPTH;
            break;
        default: break;
    }
    // the bar's last child before this one
    int last = 0;
    int64_t key = gui_child_order_key(child), best = INT64_MIN;
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (!h || k == child || h[H_PARENT] != bar || !positioned(h[H_CLASS])) continue;
        int64_t kk = gui_child_order_key(k);
        if (kk < key && kk > best) best = kk, last = k;
    }
    if (!last) return POINT{x0, y0};
    RECT r = child_rect(last);
    int x = across ? r.right : r.left, y = across ? r.top : r.bottom;
    int m = 0;
    // adjacent plain buttons of a ToolBar share their touching pixel
    if (cls == CC_TOOLBAR && plain_push_button(child) && (has_border(last) || plain_push_button(last))) m = -1;
    if (across) {
        if (bar_w >= hgap + x + width) return POINT{hgap + x + m, y};
        return POINT{x0, vgap + bar_row_extent(bar, child, align, x0)};
    }
    if (bar_h >= vgap + y + height) return POINT{x, vgap + y + m};
    return POINT{hgap + bar_row_extent(bar, child, align, y0), y0};
}

void scroll_default_box(int n, const RECT& P, pixel_box* b) {
    // the bar's own orientation and edge: vertical at the right by default
    bool vertical = scroll_is_vertical(n);
    int code = scroll_align(n);
    bar_align a = code == 1 ? ALIGN_TOP : code == 2 ? ALIGN_LEFT : code == 3 ? ALIGN_RIGHT : code == 4 ? ALIGN_BOTTOM
                                                                                                   : ALIGN_NONE;
    if (vertical) {
        if (b->width == NOT_GIVEN) b->width = OPEN;
        if (b->x == NOT_GIVEN) b->x = a == ALIGN_RIGHT ? OPEN : 0;
        if (b->y == NOT_GIVEN) b->y = 0;
        if (b->height == NOT_GIVEN) b->height = P.bottom;
    } else {
        if (b->height == NOT_GIVEN) b->height = OPEN;
        if (a == ALIGN_TOP) {
            if (b->x == NOT_GIVEN) b->x = 0;
            if (b->y == NOT_GIVEN) b->y = 0;
        } else {
            if (b->y == NOT_GIVEN) b->y = OPEN;
            if (b->x == NOT_GIVEN) b->x = 0;
        }
        if (b->width == NOT_GIVEN) b->width = P.right;
    }
    if (b->x == OPEN) b->x = P.right - GetSystemMetrics(SM_CXVSCROLL);
    if (b->y == OPEN) b->y = P.bottom - GetSystemMetrics(SM_CYHSCROLL);
    if (b->width == OPEN) b->width = GetSystemMetrics(SM_CXVSCROLL);
    if (b->height == OPEN) b->height = GetSystemMetrics(SM_CYHSCROLL);
}

int combobox_edit_height(int n) {
    // no combo box to measure here: the font's height in the edit's frame
    return int(object_font_char_size(n) >> 16) + COMBO_EDIT_FRAME;
}
