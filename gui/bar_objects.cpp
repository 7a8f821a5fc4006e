// The object model's side of CoolBar, CoolBand, ToolControl, ToolButton
// and ButtonEdit: their windows' classes and styles, the class rows that
// make bands and buttons, and the property changes that reach them.
#include "bar_objects.h"
#include "image_index.h"

#include <algorithm>
#include <cstdlib>

#include "error.h"
#include "geometry.h"
#include "gui_class_hooks.h"
#include "image_list.h"
#include "picture_draw.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "status.h"
#include "sysvars.h"
#include "../platform/windows/controls.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/bar_controls.h"

// Ties five object classes to the window code. bar_objects_install puts one class row in place for
// all of them and sets a notification handler ahead of the existing one; after that, most calls
// switch on the object's class and go on to that class's own functions. CoolBar, ToolControl and
// ButtonEdit get their window class and style before the window exists and are set up in
// bar_objects_window_made afterwards. Bands and tool buttons have no window, so
// bar_objects_windowless_made enters them in their parent's bar instead. gui_sizing_object is
// shared with other code and names a CoolBar while one of its bands is dragged.
int64_t bar_other_int(int n, int id, int64_t otherwise) {
    word v = gui_other_value(n, id);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : otherwise;
    return v && ok ? x : otherwise;
}

// Only a non-empty simple array of numbers gives an index, so 3 5 yields 3; a value outside a
// pocket, a nested one, text or an empty one yields -1. The pocket test has to stay ahead of
// as_pocket.
int bar_image_index(int n) {
    constexpr int ID_IMAGEINDEX = 95;
    word v = gui_other_value(n, ID_IMAGEINDEX);
    if (!v || !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || !gui_count(v) || gui_is_text(v))
        return -1;
    return int(gui_num_at(v, 0));
}

// The next call overwrites the result, so a caller must use or copy it first. The length is the
// least of the text's own, most and 511: a text of 600 units with most at 1000 is cut to 511 and
// the terminator. A property not given, or a null conversion, gives an empty string.
const char16_t* bar_text_of(int n, int prop, size_t most) {
    static char16_t text[512];
    text[0] = 0;
    if (!gui_given(n, prop)) return text;
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(gui_value(n, REC_PROPS + prop), &len);
    size_t k = t ? std::min<size_t>(size_t(len), std::min(most, sizeof text / sizeof *text - 1)) : 0;
    for (size_t i = 0; i < k; i++) text[i] = t[i];
    text[k] = 0;
    free(t);
    return text;
}

void coolband_sync(int n, int prop);
void coolband_other_sync(int n, int id);
pocket* coolband_value(int n, int prop);
void toolbutton_sync(int n, int prop);
void toolbutton_other_sync(int n, int id);
void toolcontrol_other_sync(int n, int id);
LRESULT toolcontrol_notify(NMHDR* h);
bool menu_toolbar_command(int object, WPARAM wp);
void buttonedit_other_sync(int n, int id);

namespace {

constexpr int ID_ALIGN = 60, ID_IMAGELISTOBJ = 92;

bool text_is(word v, const char* s) { return v && gui_text_equals(v, s); }

// The Align a bar was given, else that of the nearest CoolBar above it.
word align_of(int n) {
    // The walk starts at n itself and passes over parents that are not CoolBars, such as the band
    // between. A CoolBar without an Align does not end it; the search goes on upwards.
    for (int k = n; k > 1; k = gui_parent_of(k)) {
        if (k != n && gui_class_of(k) != BC_COOLBAR) continue;
        if (word v = gui_other_value(k, ID_ALIGN)) return v;
    }
    return 0;
}

void stage(int id, word value) {
    if (id < 0) return;
    coolbar_stage(id, value);
}

void created(int n) { bar_objects_windowless_made(n); }

}  // namespace

bool bar_objects_windowless_made(int n) {
    switch (gui_class_of(n)) {
        case BC_COOLBAND: {
            if (coolband_index_of(n) < 0) coolband_place(n);
            return true;
        }
        // The button's object number is its command identifier on the toolbar, so a negative index
        // means it is not there yet, and a repeated call adds no second one. While the parent has
        // no window nothing is created, but the answer is still true.
        case BC_TOOLBUTTON: {
            HWND bar = HWND(gui_window_handle(gui_parent_of(n)));
            if (bar && SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(n), 0) < 0) toolbutton_create(n);
            return true;
        }
        default: return false;
    }
}

namespace {

pocket* get(int n, int id) { return coolband_get(n, id); }

// Clearing gui_sizing_object here matters when a CoolBar goes in the middle of a drag: the end of
// the drag would otherwise be what resets it, and until then it would name an object that is gone.
void destroyed(int n) {
    if (gui_sizing_object == n) gui_sizing_object = 0;
    switch (gui_class_of(n)) {
        case BC_COOLBAND: coolband_delete(n); break;
        case BC_TOOLBUTTON: toolbutton_delete(n); break;
        default: break;
    }
}

const gui_class_hook bars_row = {stage, nullptr, created, get, nullptr, destroyed, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};

LRESULT (*previous_notify)(int object, HWND w, WPARAM wp, LPARAM lp) = nullptr;

// A result of -1 means not handled. Whatever toolcontrol_notify answers ends the matter, while the
// CoolBar cases below act and fall through, so the previous handler sees those notifications too.
LRESULT bars_notify(int object, HWND w, WPARAM wp, LPARAM lp) {
    if (auto* h = reinterpret_cast<NMHDR*>(lp)) {
        LRESULT r = toolcontrol_notify(h);
        if (r != -1) return r;
        if (h->code == RBN_LAYOUTCHANGED) coolbar_record_order(h->hwndFrom);
        int from = gui_object_of_handle(uintptr_t(h->hwndFrom));
        bool coolbar = from && gui_class_of(from) == BC_COOLBAR;
        // while a band is dragged the CoolBar counts as being sized
        if (coolbar && h->code == RBN_BEGINDRAG) gui_sizing_object = from;
        if (h->code == RBN_ENDDRAG) gui_sizing_object = 0;
        if (coolbar && h->code == RBN_AUTOSIZE) {
            // the lists are fitted after the re-layout, which sets the bands' windows to their bands' sizes
            RECT c;
            GetClientRect(h->hwndFrom, &c);
            // Sent rather than posted, so the control has handled the new size before
            // combo_dropdown_fit runs. The low word is the width and the high word the height.
            SendMessageW(h->hwndFrom, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
            combo_dropdown_fit(from);
            InvalidateRect(h->hwndFrom, nullptr, 1);
        }
        int bar = h->code == RBN_HEIGHTCHANGE ? gui_object_of_handle(uintptr_t(h->hwndFrom)) : 0;
        if (bar && gui_class_of(bar) == BC_COOLBAR) {
            // a CoolBar grew or shrank: it and the bars after it take their places again
            RECT r;
            // The window's rectangle is in screen coordinates, but the bar is placed in its
            // parent's. Only the corner is converted and the size added back: a bar from (110,
            // 220) to (510, 250) in a parent whose client area starts at (100, 200) becomes (10,
            // 20) to (410, 50).
            GetWindowRect(h->hwndFrom, &r);
            POINT p{r.left, r.top};
            ScreenToClient(GetParent(h->hwndFrom), &p);
            bar_place_in_parent(h->hwndFrom, bar, RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top});
            // Comes after the placing because the room for later bars is worked out from the
            // actual rectangles of those before them, as in bar_area_left.
            bar_relayout_siblings(h->hwndFrom);
        }
    }
    return previous_notify ? previous_notify(object, w, wp, lp) : -1;
}

// A toolbar's image: picture index of ImageList object list.
void paint_image(uintptr_t list, int index, HDC dc, int x, int y, bool disabled) {
    (void)disabled;   // the disabled look is the disabled list's, when the bar has one
    HGLOBAL dib = 0, mask = 0;
    // The list arrives as an object number in a pointer-sized value. When that object is not an
    // ImageList, or has no picture at this index, nothing is drawn.
    if (gui_class_of(int(list)) != 54 /* ImageList */ || !imagelist_picture(int(list), index, &dib, &mask)) return;
    int w = 0, h = 0;
    imagelist_size(int(list), &w, &h);
    picture_draw_icon(dc, RECT{x, y, x + w, y + h}, dib, mask, PICTURE_NORMAL, 0);
}

}  // namespace

void bar_objects_install() {
    toolbar_image_painter = paint_image;
    for (int cls : {BC_COOLBAR, BC_COOLBAND, BC_TOOLCONTROL, BC_TOOLBUTTON, BC_BUTTONEDIT}) gui_class_hook_set(cls, &bars_row);
    // chained once: installing again must not make the chain a loop
    static bool chained = false;
    if (!chained) {
        chained = true;
        // Saved before the handler is replaced, as bars_notify passes on to it whatever it does
        // not answer itself.
        previous_notify = gui_notify_handler;
        gui_notify_handler = bars_notify;
    }
}

// Bars need common controls 4.71 or later.
bool bars_supported() {
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    // The minor number counts only for major 4: 4.70 is refused, 4.71 and 5.0 are accepted.
    if (major > 4 || (major == 4 && minor >= 71)) return true;
    status_printf2("Version 4.71 or greater of comctl32.dll is required.");
    return false;
}

// nullptr therefore has two meanings: a class with no window of its own here, or common controls
// too old for a CoolBar or ToolControl, in which case the message has been printed as well.
// ButtonEdit does not depend on that version.
const char16_t* bar_objects_window_class(int cls) {
    if ((cls == BC_COOLBAR || cls == BC_TOOLCONTROL) && !bars_supported()) return nullptr;
    switch (cls) {
        case BC_COOLBAR: return u"ReBarWindow32";
        case BC_TOOLCONTROL: return u"ToolbarWindow32";
        case BC_BUTTONEDIT: return buttonedit_class_name();
        default: return nullptr;
    }
}

uint32_t bar_objects_style(int n, int cls) {
    word a = align_of(n);
    bool left = text_is(a, "Left"), right = text_is(a, "Right");
    switch (cls) {
        case BC_COOLBAR: {
            // CCS_NOPARENTALIGN stops the control from moving itself to an edge of its parent,
            // which would work against the places given by the bar geometry. RBS_VARHEIGHT lets
            // each row be only as high as its bands need.
            uint32_t s = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN;
            return s | (left ? CCS_LEFT : right ? CCS_RIGHT : text_is(a, "Bottom") ? CCS_BOTTOM : CCS_TOP);
        }
        case BC_TOOLCONTROL: {
            uint32_t s = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN |
                         CCS_NORESIZE;
            // The Align may be inherited, so a ToolControl in a band of a CoolBar aligned Left
            // also stands upright.
            return left || right ? s | TBSTYLE_WRAPABLE | CCS_VERT : s;
        }
        case BC_BUTTONEDIT: return WS_CLIPCHILDREN | WS_TABSTOP;
        default: return 0;
    }
}

HWND bar_objects_owner_window(int n) {
    return gui_class_of(n) == BC_COOLBAND ? HWND(gui_window_handle(gui_parent_of(n))) : 0;
}

// The tests on the object and on its parent are independent: a ToolControl inside a CoolBand is
// first set up as a toolbar and then adopted by the band. The object's own setup comes first.
void bar_objects_window_made(int n, HWND w) {
    int cls = gui_class_of(n), parent = gui_parent_of(n);
    if (cls == BC_COOLBAR) coolbar_made(n, w);
    if (cls == BC_TOOLCONTROL) toolcontrol_made(n, w);
    if (cls == BC_BUTTONEDIT) buttonedit_made(n, w);
    if (gui_class_of(parent) == BC_COOLBAND) coolband_adopt_child(parent, w);
    if (gui_class_of(parent) == BC_TOOLCONTROL)
        if (HWND bar = HWND(gui_window_handle(parent))) toolcontrol_add_child(bar, n, w);
}

void bar_objects_sync(int n, int prop) {
    switch (gui_class_of(n)) {
        case BC_COOLBAND: coolband_sync(n, prop); break;
        case BC_TOOLBUTTON: toolbutton_sync(n, prop); break;
        case BC_COOLBAR:
            if (HWND w = HWND(gui_window_handle(n)); w && (prop == PX_FCOL || prop == PX_BCOL)) {
                COLORREF c;
                extern bool gui_object_colour(int n, bool back, COLORREF* out);
                // When no colour can be had for the object, the control keeps the one it has.
                if (gui_object_colour(n, prop == PX_BCOL, &c))
                    SendMessageW(w, prop == PX_BCOL ? RB_SETBKCOLOR : RB_SETTEXTCOLOR, 0, LPARAM(c));
            }
            break;
        default: break;
    }
}

void bar_objects_other_sync(int n, int id) {
    switch (gui_class_of(n)) {
        case BC_COOLBAND: coolband_other_sync(n, id); break;
        case BC_TOOLBUTTON: toolbutton_other_sync(n, id); break;
        case BC_TOOLCONTROL: toolcontrol_other_sync(n, id); break;
        case BC_COOLBAR:
            if (id == ID_IMAGELISTOBJ) coolbar_set_image_list(n);
            break;
        case BC_BUTTONEDIT: buttonedit_other_sync(n, id); break;
        default: break;
    }
}

pocket* bar_objects_value(int n, int prop) {
    switch (gui_class_of(n)) {
        case BC_COOLBAND: return coolband_value(n, prop);
        case BC_TOOLBUTTON: return toolbutton_value(n, prop);
        default: return nullptr;
    }
}

bool bar_objects_command(int object, int cls, WPARAM wp) {
    if (cls != BC_TOOLCONTROL) return false;
    if (menu_toolbar_command(object, wp)) return true;
    // The high word of a WM_COMMAND parameter is not part of the identifier, so 0x10025 names
    // object 37.
    int id = int(wp & 0xFFFF);
    // The identifier must belong to a tool button of this very ToolControl before an event is
    // raised for it. gui_quiet_change holds back only the event; the command still counts as
    // handled.
    if (gui_class_of(id) == BC_TOOLBUTTON && gui_parent_of(id) == object && !gui_quiet_change)
        wndproc_raise(id, BE_SELECT, {});
    return true;
}
