// Default geometry of new objects: what a Posn or Size left out becomes,
// from the parent's extent, the object's text and its font's cell, then kept
// inside the parent.
#include "geometry.h"
#include <cstdio>
#include <cstdlib>
#include "ctl_lists.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "gui_fonts.h"
#include "upkeep.h"
#include "child_edges.h"
#include "owner_draw.h"
#include "session_object.h"
#include "image_list.h"
#include "item_image_lists.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int NOT_GIVEN = 32765;
constexpr int TEXT_PAD = 10;          // around a caption's extent
constexpr int CHECK_BOX_ROOM = 13;    // a Check or Radio button's box
constexpr int SPLIT_ROOM = 20;        // a Split button's arrow
constexpr int LINK_WIDTH_ROOM = 50, LINK_HEIGHT_ROOM = 20;   // a CommandLink's arrow and margins
constexpr int STATUS_FIELD_WIDTH = 100, STATUS_FIELD_HEIGHT = 18;
constexpr int TAB_LENGTH = 80, TAB_DEPTH = 22;
constexpr int64_t COMBO_ROWS_MAX = 10;   // rows a drop-down list shows unless told
constexpr int OCX_BAR_HEIGHT = 90;       // a control site's height on a bar
constexpr int DATE_COLUMNS = 15, HOTKEY_COLUMNS = 25;
constexpr int RECESS_ROOM = 4;           // a Recess edge around both sides
constexpr int COMBOEX_IMAGE_PAD = 6;
constexpr int ID_STYLE = 20, ID_BAR_ALIGN = 350, ID_NOTE = 437;

bool is_not_given(float v) { return v >= float(NOT_GIVEN); }

HFONT font_of(int n) { return object_font(n); }

SIZE text_extent_in_font(int n, const char16_t* text, int length) {
    // a memory context measures as the screen does: no window needed yet
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font_of(n));
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, text, length, &s);
    if (!s.cy) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        s.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

// The caption's extent; "Default" stands in for an empty one.
SIZE caption_extent(int n) {
    uint64_t len = 0;
    char16_t* text = gui_given(n, PX_CAPTION) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_CAPTION), &len) : nullptr;
    SIZE s = len ? text_extent_in_font(n, text, int(len < 0x7FFFFFFF ? len : 0x7FFFFFFF))
                 : text_extent_in_font(n, u"Default", 7);
    free(text);
    return s;
}

// A CommandLink's Note; an empty one still takes a line.
SIZE note_extent(int n) {
    word v = gui_other_value(n, ID_NOTE);
    uint64_t len = 0;
    char16_t* text = v && gui_is_text(v) ? gui_text16_alloc(v, &len) : nullptr;
    SIZE s = text_extent_in_font(n, text ? text : u"", int(len < 0x7FFFFFFF ? len : 0x7FFFFFFF));
    free(text);
    return s;
}

// Style lives in the record for most classes and among the other
// properties for the list classes.
bool style_is(int n, const char* name) {
    if (gui_given(n, PX_STYLE)) return gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), name);
    word v = gui_other_value(n, ID_STYLE);
    return v && gui_text_equals(v, name);
}

// A Combo or ComboEx whose list drops down: its height includes the list.
bool drop_down_combo(int n) {
    int cls = gui_class_of(n);
    return (cls == CC_COMBO || cls == CC_COMBOEX) && !style_is(n, "Simple");
}

// An edit-like control of one line: an Edit unless Multi, the others when Single.
bool single_line(int n, int cls) {
    if (cls == GC_EDIT) return !style_is(n, "Multi");
    return style_is(n, "Single");
}

bool within_coolband(int k) {
    for (int depth = 0; k > 1 && gui_head(k) && depth < 256; depth++, k = gui_parent_of(k))
        if (gui_class_of(k) == CC_COOLBAND) return true;
    return false;
}

// A ComboEx's rows are at least as high as its images. The list is read
// from the record: at creation the window does not exist yet.
int comboex_image_height(int n) {
    if (gui_class_of(n) != CC_COMBOEX) return 0;
    int list = gui_image_list_object(n, 0);
    if (!list) return 0;
    int cx = 0, cy = 0;
    imagelist_size(list, &cx, &cy);
    return cy + COMBOEX_IMAGE_PAD;
}

bool windowless(int cls) {
    return cls == CC_STATUSFIELD || cls == CC_TABBTN || cls == GC_OCXCONTROL || cls == CC_NETCONTROL;
}

int combo_item_room(int n, int cy) {
    int m = comboex_image_height(n);
    return m > cy ? m : cy;
}

bool align_is(int n, const char* name) {
    static const int id = gui_property_id(u"Align");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    return v && gui_text_equals(v, name);
}

// A bar's Align has an identifier of its own.
bool bar_align_is(int bar, const char* name) {
    word v = gui_other_value(bar, ID_BAR_ALIGN);
    return v ? gui_text_equals(v, name) : align_is(bar, name);
}

// Whether a scroll bar of the object is always shown (its property is -1).
bool scroll_bar_shown(int n, const char16_t* name) {
    int id = gui_property_id(name);
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (!v || gui_is_text(v) || gui_count(v) != 1) return false;
    bool ok;
    return gui_int_of(v, &ok) == -1 && ok;
}

// The Items' rows and columns; without Items, the default rows and none wide.
void items_dimensions(int n, int default_rows, int64_t* rows, int64_t* columns) {
    static const int id = gui_property_id(u"Items");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (!v) {
        *rows = default_rows, *columns = 0;
        return;
    }
    value_text_dimensions(v, default_rows, rows, columns);
}

bool border_on(int n, int cls) {
    if (!gui_given(n, PX_BORDER)) return gui_default_border(n, cls) != 0;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_BORDER), &ok) != 0;
}

// A float of the geometry as the double it was meant to be (33.33, not 33.33000183).
double tidy(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", double(f));
    return strtod(buf, nullptr);
}

}  // namespace

void settle_open_geometry(int n, const RECT& r, bool whole) {
    if (!gui_head(n) || !gui_class_has_property(gui_class_of(n), PX_POSN)) return;
    geometry_block g;
    gui_geometry_of(n, &g);
    bool posn = gui_given(n, PX_POSN), size = gui_given(n, PX_SIZE);
    bool open_posn = (posn || whole) && (is_not_given(g.y) || is_not_given(g.x));
    bool open_size = (size || whole) && (is_not_given(g.height) || is_not_given(g.width));
    // a drop-down combo's given height is not its own: the record reads the computed one
    bool own_height = size && drop_down_combo(n) && !is_not_given(g.height);
    if (own_height) g.height = float(NOT_GIVEN), open_size = true;
    if (!open_posn && !open_size) return;
    geometry_block d = g;
    gui_pixels_to_object(n, r, &d);
    auto pick = [](float given, float fill) { return is_not_given(given) ? tidy(fill) : double(given); };
    if (open_posn) {
        gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(pick(g.y, d.y), pick(g.x, d.x)));
        gui_set_given(n, PX_POSN, true);
    }
    if (open_size) {
        gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(pick(g.height, d.height), pick(g.width, d.width)));
        gui_set_given(n, PX_SIZE, true);
    }
}

void settle_open_geometry(int n, bool whole) {
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    settle_open_geometry(n, RECT{b.x, b.y, b.x + b.width, b.y + b.height}, whole);
}

uint32_t object_font_char_size(int n) {
    SIZE s = text_extent_in_font(n, u"W", 1);
    return uint32_t(s.cy & 0xFFFF) << 16 | uint32_t(s.cx & 0xFFFF);
}

void value_text_dimensions(word v, int default_rows, int64_t* rows, int64_t* columns) {
    *rows = 1, *columns = 1;
    if (!v || !is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    int rank = pocket_rank(p);
    if (rank == 0) return;
    if (rank == 1) {
        uint64_t n = pocket_element_count(p);
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) {
            *columns = int64_t(n), *rows = default_rows;
            return;
        }
        int64_t longest = 0;
        for (uint64_t i = 0; i < n; i++) {
            word item = gui_items(v)[i];
            int64_t len = is_pocket_word(item) && pocket_is_array(as_pocket(item)) && pocket_rank(as_pocket(item)) > 0
                              ? int64_t(pocket_element_count(as_pocket(item)))
                              : 1;
            if (len > longest) longest = len;
        }
        *columns = longest, *rows = int64_t(n);
        return;
    }
    const uint64_t* shape = pocket_shape(p);
    *rows = int64_t(shape[0]), *columns = int64_t(shape[1]);
    if (!*rows) *rows = default_rows;
}

int comboex_min_height(int n, int height) {
    int m = comboex_image_height(n);
    return m > height ? m : height;
}

void init_object_geometry(int n, pixel_box* out, uint32_t style) {
    int32_t* h = gui_head(n);
    if (!h) return;
    int cls = h[H_CLASS], parent = h[H_PARENT];
    geometry_block g;
    gui_geometry_of(n, &g);
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    int mode = gui_effective_coord(n);
    bool gx = !is_not_given(g.x), gy = !is_not_given(g.y), gw = !is_not_given(g.width), gh = !is_not_given(g.height);
    pixel_box b{0, 0, 0, 0};
    coords_to_pixel_box_in(g, f, mode, &b);
    if (!gx) b.x = NOT_GIVEN;
    if (!gy) b.y = NOT_GIVEN;
    if (!gw) b.width = NOT_GIVEN;
    if (!gh) b.height = NOT_GIVEN;
    if (b.width < 0) b.width = -b.width;
    if (b.height < 0) b.height = -b.height;
    const RECT& P = f.extent;
    uint32_t cell = object_font_char_size(n);
    int cx = int(cell & 0xFFFF), cy = int(cell >> 16);
    int parent_cls = gui_head(parent) ? gui_head(parent)[H_CLASS] : -1;
    bool in_bar = is_bar_class(parent_cls);
    bool drop_combo = false;   // a drop-down combo's list is part of its height
    int64_t combo_rows = 0;

    // in an MDIClient, containers are placed as forms are on the screen
    int rule = parent_cls == CC_MDICLIENT && (cls == GC_SUBFORM || is_bar_class(cls)) ? GC_FORM : cls;
    switch (rule) {
        case GC_BUTTON: case GC_LABEL: case CC_UPDOWN: case CC_COLORBUTTON: {
            SIZE t = caption_extent(n);
            int tw = t.cx + TEXT_PAD, th = t.cy + TEXT_PAD;
            if (cls == GC_BUTTON && (style_is(n, "Check") || style_is(n, "Radio"))) tw += CHECK_BOX_ROOM;
            if (cls == GC_BUTTON && style_is(n, "Split")) tw += SPLIT_ROOM;
            if (cls == GC_BUTTON && style_is(n, "CommandLink")) {
                // the note goes under the caption
                SIZE note = note_extent(n);
                tw = (t.cx > note.cx ? t.cx : note.cx) + TEXT_PAD + LINK_WIDTH_ROOM;
                th += note.cy + LINK_HEIGHT_ROOM;
            }
            if (!gw) b.width = tw;
            if (!gh) b.height = th;
            if (!gx) b.x = int32_t((P.right - b.width) * 0.5);
            if (!gy) b.y = int32_t((P.bottom - b.height) * 0.5);
            break;
        }
        case GC_SUBFORM: case CC_MDICLIENT: case CC_TOOLBAR: case CC_STATUSBAR: case CC_TABBAR: case CC_COOLBAR:
        case CC_TOOLCONTROL: case CC_TABCONTROL: {
            RECT R = P;
            bar_default_rect(n, b, style, &R);
            if (!gx) b.x = R.left;
            if (!gy) b.y = R.top;
            if (!gw) b.width = R.right - R.left;
            if (!gh) b.height = R.bottom - R.top;
            break;
        }
        case CC_STATUSFIELD:
            if (!gw) b.width = STATUS_FIELD_WIDTH;
            if (!gh) b.height = STATUS_FIELD_HEIGHT;
            break;
        case CC_TABBTN: {
            // a tab stands along its bar's edge
            int bar = gui_parent_of(n);
            bool side = align_is(n, "Left") || align_is(n, "Right") || bar_align_is(bar, "Left") || bar_align_is(bar, "Right");
            if (!gw) b.width = side ? TAB_DEPTH : TAB_LENGTH;
            if (!gh) b.height = side ? TAB_LENGTH : TAB_DEPTH;
            break;
        }
        case CC_SCROLL: scroll_default_box(n, P, &b); break;
        case CC_PROGRESSBAR:
            if (!gw) b.width = (P.right - P.left) / 2;
            if (!gh) b.height = GetSystemMetrics(SM_CYHSCROLL);
            if (!gx) b.x = P.left + (P.right - P.left - b.width) / 2;
            if (!gy) b.y = P.top + (P.bottom - P.top - b.height) / 2;
            break;
        case GC_OCXCONTROL: case CC_NETCONTROL: {
            if (!gw) b.width = P.right / 2;
            if (!gh) b.height = parent_cls == CC_TOOLBAR || within_coolband(parent) ? OCX_BAR_HEIGHT : P.bottom / 2;
            if (!gx) b.x = (P.right - b.width) / 2;
            if (!gy) b.y = (P.bottom - b.height) / 2;
            break;
        }
        case CC_SESSION: {
            HWND w = HWND(gui_window_handle(n));
            RECT c{0, 0, 0, 0};
            if (w) {
                GetClientRect(w, &c);
                MapWindowPoints(w, 0, reinterpret_cast<POINT*>(&c), 2);
            }
            if (!gw) b.width = c.right - c.left;
            if (!gh) b.height = c.bottom - c.top;
            if (!gx) b.x = c.left;
            if (!gy) b.y = c.top;
            break;
        }
        case GC_FORM: case GC_STATIC: case GC_EDIT: case GC_GROUP: case CC_LIST: case CC_COMBO: case CC_SM:
        case CC_GRID: case CC_TRACKBAR: case CC_RICHEDIT: case CC_DRAGLIST: case CC_TREEVIEW: case CC_LISTVIEW:
        case CC_MMCONTROL: case CC_PROPERTYSHEET: case CC_SPINNER: case GC_ACTIVEXCONTROL: case CC_DATETIMEPICKER:
        case CC_COMBOEX: case CC_HOTKEYCONTROL: case CC_ANIMATION: case CC_BUTTONEDIT: {
            int64_t r = 0, c = 0;
            bool combo = cls == CC_COMBO || cls == CC_COMBOEX;
            bool simple = combo && style_is(n, "Simple");
            bool edit_like = cls == GC_EDIT || cls == CC_RICHEDIT || cls == CC_SPINNER || cls == CC_BUTTONEDIT;
            bool single = edit_like && single_line(n, cls);
            if (edit_like) {
                word text = gui_given(n, PX_TEXT) ? gui_value(n, REC_PROPS + PX_TEXT)
                            : gui_given(n, PX_VALUE) ? gui_value(n, REC_PROPS + PX_VALUE) : 0;
                if (text) value_text_dimensions(text, single ? 1 : 0, &r, &c);
                else r = single ? 1 : 0, c = 0;
            } else if (cls == CC_LIST || cls == CC_DRAGLIST) {
                items_dimensions(n, 0, &r, &c);
            } else if (combo) {
                items_dimensions(n, simple ? 0 : 10, &r, &c);
                word text = gui_given(n, PX_TEXT) ? gui_value(n, REC_PROPS + PX_TEXT) : 0;
                int64_t tr, tc;
                if (text) value_text_dimensions(text, 1, &tr, &tc), c = tc > c ? tc : c;
                if (!simple) r = combo_rows_given(n) >= 0 ? combo_rows_given(n) : r < COMBO_ROWS_MAX ? r : COMBO_ROWS_MAX;
            } else if (cls == CC_TRACKBAR) {
                // the box follows the way the bar is drawn
                if (trackbar_vertical(n)) r = 0, c = 1;
                else r = 1, c = 0;
            } else if (cls == CC_DATETIMEPICKER) {
                c = DATE_COLUMNS;
            } else if (cls == CC_HOTKEYCONTROL) {
                c = HOTKEY_COLUMNS;
            }
            int64_t hh;
            if (cls == CC_TRACKBAR) hh = 2 * cy;
            else if (combo) hh = comboex_min_height(n, combobox_edit_height(n));
            else hh = 0;
            if (simple) hh += r;
            if (!combo || simple) hh += r * cy;
            if (combo && !simple) {
                drop_combo = true;
                combo_rows = r;
                gh = false;   // a drop-down combo's height is always its own
            }
            if (edit_like) hh = !single ? int64_t(double(hh) * 1.2)
                                : parent_cls == CC_TOOLBAR ? combobox_edit_height(n)
                                                           : int64_t(double(hh) * 1.6);
            if (cls == CC_DATETIMEPICKER || cls == CC_HOTKEYCONTROL) hh = combobox_edit_height(n);
            int64_t w = c * cx;
            if (cls != GC_EDIT) w += 2 * cx;
            else if (border_on(n, cls)) w += cx;
            if (scroll_bar_shown(n, u"VScroll")) w += GetSystemMetrics(SM_CXVSCROLL);
            if (scroll_bar_shown(n, u"HScroll") && (cls == GC_FORM || (cls == GC_EDIT && style_is(n, "Multi"))))
                hh += GetSystemMetrics(SM_CYHSCROLL);
            if (!gw) b.width = c > 0 ? int32_t(w < P.right ? w : P.right) : P.right / 2;
            if (!gh) {
                if (parent_cls == CC_TOOLBAR || within_coolband(parent)) b.height = int32_t(hh);
                else if (r > 0) b.height = drop_combo ? int32_t(hh) : int32_t(hh < P.bottom / 2 ? hh : P.bottom / 2);
                else b.height = (P.bottom - P.top) / 2;
            }
            if (!gx) b.x = (P.right - b.width) / 2;
            if (!gy) b.y = (P.bottom - b.height) / 2;
            break;
        }
        default:
            if (!gx) b.x = 0;
            if (!gy) b.y = 0;
            if (!gw) b.width = 0;
            if (!gh) b.height = 0;
            break;
    }
    if (in_bar && (!gx || !gy)) {
        // a bar's children go one after another
        POINT at = bar_child_position(parent, n, b.width, b.height);
        if (!gx) b.x = at.x;
        if (!gy) b.y = at.y;
    } else {
        // kept inside the parent (a Form's parent is the screen)
        int W = P.right, H = P.bottom;
        if (parent_cls != CC_MDICLIENT) {
            if (int64_t(b.x) + b.width > W && !gx && W) b.x = W - b.width;
            if (int64_t(b.x) + b.width > W && !gw && b.x < W) b.width = W - b.x;
        }
        if (int64_t(b.y) + b.height > H && !gy && H) b.y = H - b.height;
        bool keep_height = drop_combo && combo_rows_given(n) >= 0;
        if (int64_t(b.y) + b.height > H && !gh && b.y < H && !keep_height) b.height = H - b.y;
    }
    if (cls != CC_MDICLIENT && !windowless(cls) && object_edge_style(n) == EDGE_RECESS) {
        // room for the edge drawn just outside the window
        if (parent_cls != CC_TOOLBAR) {
            if (!gx) b.x -= RECESS_ROOM / 2;
            if (!gy) b.y -= RECESS_ROOM / 2;
        }
        if (!gw) b.width += RECESS_ROOM;
        if (!gh) b.height += RECESS_ROOM;
    }
    if (drop_combo) b.height += combo_item_room(n, cy) * int32_t(combo_rows + 1) + 2;
    *out = b;
}
