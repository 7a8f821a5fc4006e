// Where a new object goes when ⎕WC leaves out some of Posn and Size: sizes
// from text and font, centring in the parent, and clamping into it.
#pragma once
#include "coords.h"
#include "pocket.h"

// The object's pixel box in its parent's client area, defaults filled in,
// for a window of this style.
void init_object_geometry(int n, pixel_box* out, uint32_t style = 0);
// The items of a given Posn or Size left open take those of the default
// box r (pixels); with whole, one not given at all is stored as given too
// (an object without a window keeps its place only in its record).
void settle_open_geometry(int n, const RECT& r, bool whole);
// The same from its default box.
void settle_open_geometry(int n, bool whole);
// The cell of the object's font: the extent of "W" (width low, height high 16 bits).
uint32_t object_font_char_size(int n);
// XRange, YRange and IconPosn (by identifier): two plain numbers (IconPosn's
// within ±32767); DOMAIN ERROR for range ends closer than a usable width; 0
// when taken or for another property (coords.cpp).
int coord_range_check(int id, word v);
// Rows and columns of a text value as the text-sized defaults count them.
void value_text_dimensions(word v, int default_rows, int64_t* rows, int64_t* columns);

// Class codes the placement rules name beyond those of the object model.
enum : int {
    CC_LIST = 10, CC_SCROLL = 12, CC_COMBO = 13, CC_MDICLIENT = 35, CC_TOOLBAR = 36, CC_STATUSBAR = 37,
    CC_STATUSFIELD = 38, CC_TABBTN = 40, CC_TABBAR = 41, CC_PROGRESSBAR = 49, CC_UPDOWN = 52, CC_SPLITTER = 65,
    CC_COOLBAR = 66, CC_TOOLCONTROL = 67, CC_TABCONTROL = 70, CC_COLORBUTTON = 73, CC_COOLBAND = 76,
    CC_SM = 14, CC_SESSION = 42, CC_GRID = 43, CC_TRACKBAR = 46, CC_RICHEDIT = 47, CC_DRAGLIST = 48,
    CC_TREEVIEW = 50, CC_LISTVIEW = 51, CC_MMCONTROL = 53, CC_PROPERTYSHEET = 55, CC_SPINNER = 57,
    CC_DATETIMEPICKER = 78, CC_COMBOEX = 79, CC_HOTKEYCONTROL = 81, CC_ANIMATION = 82, CC_NETCONTROL = 88,
    CC_BUTTONEDIT = 89,
};
// The height of a ComboEx's edit field: at least its images' height and a margin.
int comboex_min_height(int n, int height);

// ---- bars and docked objects (bar_geometry.cpp) ----
// ToolBar, StatusBar and TabBar: their children are placed one after another.
bool is_bar_class(int cls);
// ToolBar, StatusBar, TabBar, CoolBar and ToolControl: bars that dock to an edge of their parent.
bool is_docking_bar(int cls);
// The Attach a Scroll or docking bar has when given none, from its edge
// (codes top, left, bottom, right: 255 near, 1 far, 0 none); false for other classes.
bool gui_default_attach_codes(int n, int code[4]);
// Shrinks R (the parent's client area) by the visible docking bars before
// child in the parent's child order: what the parent leaves to the child.
void bar_area_left(int parent, int child, RECT* R);
// The rectangle of a bar, MDIClient, SubForm or the like inside its
// parent's client area R (in place), by its Attach (or Align) and the given box.
void bar_default_rect(int n, const pixel_box& given, uint32_t style, RECT* R);
// Where a new child of the bar goes: after the bar's last child, wrapping
// onto a new row or column when the bar is full.
POINT bar_child_position(int bar, int child, int width, int height);
// A Scroll docks to an edge of its parent: what was not given of its box.
void scroll_default_box(int n, const RECT& P, pixel_box* b);
// The edit field's height of a drop-down combo in the object's font.
int combobox_edit_height(int n);

// ---- a drop-down combo's visible rows (ctl_combo_rows.cpp) ----
// The Rows given to a Combo, -1 when none.
int64_t combo_rows_given(int n);
// The window height of a drop-down combo: its edit field and its dropped list of Rows.
int combo_drop_height(int n);
// A drop-down combo's window made tall enough for its Rows.
void combo_set_rows(int n);
// A drop-down ComboEx given other images takes the height they need.
void combo_fit_images(int n);
// Fits the dropped lists of the Combo and ComboEx objects at or under n.
void combo_dropdown_fit(int n);
