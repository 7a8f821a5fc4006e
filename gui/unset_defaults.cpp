// The defaults that properties kept as given read before they are given:
// numbers, switches and names, matched by name for the class that has them.
#include "unset_defaults.h"

#include <cwctype>
#include <string>

#include "coords.h"
#include "ctl_lists.h"
#include "gui_model.h"
#include "names.h"
#include "root.h"
#include "../platform/nls/nls.h"

namespace {

bool names(int cls, int id, const char32_t* name) {
    int prop = gui_property_resolve(cls, name, std::char_traits<char32_t>::length(name));
    return prop >= 0 && gui_prop_id(prop) == id;
}

// The style a class takes when none is given, for the classes that keep theirs apart.
const char16_t* default_style(int n, int cls) {
    switch (cls) {
        case 9: {   // Separator: across, or upright in a MenuBar
            int parent = gui_parent_of(n);
            return parent > 0 && parent != n && gui_class_of(parent) == 6 ? u"Vert" : u"Horz";
        }
        case 10: case 17: case 48: case 77: return u"Single";   // List, FileBox, DragList, Calendar
        case 47: case 51: return u"Multi";                                         // RichEdit, ListView
        case 13: case 79: return u"Drop";                                          // Combo, ComboEx
        case 49: return u"Horz";                                                   // ProgressBar
        case 46: return u"Standard";                                               // TrackBar
        default: return nullptr;
    }
}

// The edge a class is made with; a Button or an entry field on a Grid has none.
const char16_t* default_edge(int cls, int parent_cls) {
    switch (cls) {
        case 1: case 32: case 35: case 37: case 40: case 41: case 42: case 43: case 55: case 56: case 66: case 67:
        case 70: case 75: case 76:
            return u"Default";   // Form, Metafile, MDIClient, StatusBar, TabBtn, TabBar, Session, Grid,
                                 // PropertySheet, PropertyPage, CoolBar, ToolControl, TabControl, ActiveXControl, CoolBand
        case 2: return parent_cls == 43 ? u"None" : u"Default";   // Button
        case 4: case 13: case 47: case 57: case 78: case 79: case 89:
            return parent_cls == 43 ? u"None" : u"Recess";   // Edit, Combo, RichEdit, Spinner, DateTimePicker, ComboEx, ButtonEdit
        case 10: case 14: case 38: case 48: return u"Recess";   // List, SM, StatusField, DragList
        case 11: return u"Groove";                               // Group
        case 15: case 17: case 24: case 36: return u"Plinth";    // MsgBox, FileBox, Printer, ToolBar
        default: return u"None";
    }
}

// An Edit is single-line and a RichEdit many-line unless told otherwise.
bool single_line_edit(int n, int cls) {
    int prop = gui_property_resolve(cls, U"Style", 5);
    word v = gui_given(n, PX_STYLE) ? gui_value(n, REC_PROPS + PX_STYLE)
             : prop >= PX_COUNT     ? gui_other_value(n, gui_prop_id(prop))
                                    : word(0);
    if (!v || (gui_is_text(v) && gui_count(v) == 0)) return cls != 47;
    return !gui_text_equals(v, "Multi");
}

// The scroll bars a class is made with when none is given: -1 a bar, -2
// scrolling without one, 0 none.
int default_scroll(int n, int cls, bool vertical) {
    switch (cls) {
        case 4: return vertical ? (single_line_edit(n, cls) ? 0 : -2) : (single_line_edit(n, cls) ? -2 : 0);   // Edit
        case 47: return vertical && single_line_edit(n, cls) ? 0 : -2;                         // RichEdit
        case 13: case 79: return vertical ? -1 : -2;                                           // Combo, ComboEx
        case 10: case 48: case 52: return vertical ? -1 : 0;                                   // List, DragList, UpDown
        case 43: return -1;                                                                    // Grid
        case 46: return vertical || trackbar_vertical(n) ? 0 : -1;                             // TrackBar
        default: return 0;
    }
}

// A record's number or switch as it is made when nothing is given: the
// value for the class, or a value that holds for every other class.
struct number_default {
    const char32_t* name;
    int value;
    int classes[6];     // the classes that take the other value (0 ends the list)
    int other;
};

const number_default numbers[] = {
    {U"Rows", -1, {35, 36, 37, 41, 66, 67}, 0},  // MDIClient and the bars: none
    {U"TickSpacing", 1, {}, 0},
    {U"Interval", 10, {}, 0},                     // a ProgressBar's marquee step
    {U"MaxSelCount", 10, {77}, 7},                // Calendar
    {U"PageWidth", 10080, {}, 0},                 // the page of no printer, in twips
    {U"Rules", 1, {81}, 0},                       // HotKeyControl
    {U"DefaultModifier", 1, {81}, 0},
    {U"Locale", 0, {62}, 2048},                   // OLEClient
    {U"Masked", 1, {}, 0},
    {U"OKButton", 0, {}, 0},
    {U"HasApply", 1, {2}, 0},
    {U"HasHelp", 1, {43, 44}, 0},
    {U"HasTicks", 1, {}, 0},
    {U"ShowThumb", 1, {}, 0},
    {U"WantsReturn", 0, {47}, 1},                 // RichEdit
    {U"HasButtons", 0, {50}, 1},                  // TreeView
    {U"AutoArrange", 1, {51, 44, 43}, 0},         // ListView, SubForm, Grid
    {U"Header", 1, {43, 44}, 0},
    {U"MapCols", 0, {}, 0},
    {U"ShowSession", 1, {61}, 0},                 // OLEServer
    {U"ShowCaptions", 1, {2}, 0},
    {U"ButtonsAcceptFocus", 0, {}, 0},
    {U"DragItems", 1, {10}, 0},                   // List
    {U"HasToday", 0, {78}, 1},                    // DateTimePicker
    {U"CircleToday", 0, {78}, 1},
    {U"WeekNumbers", 0, {}, 0},
    {U"RadiusMode", 0, {}, 0},
};

pocket* int_pair(int64_t a, int64_t b) {
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = int32_t(a);
    static_cast<int32_t*>(pocket_data(p))[1] = int32_t(b);
    return p;
}

// The numbers, switches and pairs of the record, before anything is given.
pocket* record_default(int n, int cls, int id) {
    if (names(cls, id, U"VScroll")) return int_scalar_from_i64(default_scroll(n, cls, true));
    if (names(cls, id, U"HScroll")) return int_scalar_from_i64(default_scroll(n, cls, false));
    if (cls == 30 && names(cls, id, U"LStyle")) return add_ref(shared_zero());   // a Locator's
    if (names(cls, id, U"FirstDay")) return int_scalar_from_i64(cls == 77 || cls == 78 ? gui_locale_first_day() : 1);
    for (const number_default& d : numbers) {
        if (!names(cls, id, d.name)) continue;
        for (int c : d.classes)
            if (c == cls) return int_scalar_from_i64(d.other);
        return int_scalar_from_i64(d.value);
    }
    if (names(cls, id, U"SelRange")) return cls == 46 ? int_pair(-1, -1) : int_pair(0, 0);   // a TrackBar has none
    if (names(cls, id, U"TabSize")) return gui_float_pair(-1.0, -1.0);
    if (names(cls, id, U"RealSize")) return gui_float_pair(0.0, 0.0);
    // the version a server is made with: (major, minor)
    if (names(cls, id, U"ServerVersion")) return cls == 61 ? int_pair(1, 0) : int_pair(10, 1);
    return nullptr;
}

// Whether text v is the name, in any case.
bool same_name(word v, const char16_t* name) {
    char32_t t[16];
    if (gui_count(v) >= 16) return false;
    uint64_t k = gui_text(v, t, 16), i = 0;
    for (; i < k && name[i]; i++)
        if (std::towlower(wint_t(t[i])) != std::towlower(wint_t(name[i]))) return false;
    return i == k && !name[i];
}

// The name an unset Align reads: the edge a bar is made on, or the record's
// alignment index (0 "None") for the others that keep one.
const char16_t* default_align(int n, int cls) {
    switch (cls) {
        case 37: return u"Bottom";                  // StatusBar
        case 41: return u"Top";                     // TabBar
        case 36: case 66: case 67:                  // ToolBar, CoolBar, ToolControl: as the CoolBar they sit in
            for (int p = gui_parent_of(n); p > 0 && p != n; p = gui_parent_of(p)) {
                if (gui_class_of(p) != 66) continue;
                int prop = gui_property_resolve(66, U"Align", 5);
                word v = prop >= PX_COUNT ? gui_other_value(p, gui_prop_id(prop)) : word(0);
                if (!v || !gui_is_text(v)) return default_align(p, 66);
                for (const char16_t* edge : {u"Left", u"Right", u"Bottom"})
                    if (same_name(v, edge)) return edge;
                return u"Top";
            }
            return u"Top";
        case 78: return u"Left";                    // DateTimePicker
        case 38: return u"TopLeft";                 // StatusField
        default: return u"None";
    }
}

pocket* zeros(uint64_t k) {
    pocket* p = pocket_alloc(ET_INT32, 1, k);
    for (uint64_t i = 0; i < k; i++) static_cast<int32_t*>(pocket_data(p))[i] = 0;
    return p;
}

// The values of the other families before they are given: a name from a
// fixed vocabulary, a number the record is made with, or the 0 of a colour or depth.
pocket* named_default(int n, int cls, int id) {
    if (names(cls, id, U"Align")) return gui_text_value(default_align(n, cls));
    if (names(cls, id, U"View")) return gui_text_value(u"Icon");
    if (names(cls, id, U"Range") && cls == 49) return int_scalar_from_i64(100);   // a ProgressBar's window
    if (names(cls, id, U"Step")) {
        if (cls == 49) return int_scalar_from_i64(10);                  // ProgressBar: one step
        if (cls == 46) return int_pair(1, 5);                           // TrackBar: line and page
        if (cls == 52 || cls == 57) return float_scalar(1.0);           // UpDown, Spinner
    }
    if (names(cls, id, U"Limits") && (cls == 52 || cls == 57)) return gui_float_pair(0.0, 2147483647.0);
    if (names(cls, id, U"Limits") && cls == 49) return int_pair(0, 100);   // a ProgressBar's window
    if (names(cls, id, U"PageSize") && cls != 12) return int_pair(0, 0);
    if (names(cls, id, U"CalendarCols")) return zeros(6);
    if (names(cls, id, U"Coord") && cls == 16) return gui_text_value(u"Pixel");   // a Font measures in pixels
    // a graphical object draws in colour 0
    if ((cls >= 18 && cls <= 23) || cls == 28)
        if (names(cls, id, U"FCol") || names(cls, id, U"BCol")) return add_ref(shared_zero());
    if (cls == 30 && names(cls, id, U"LWidth")) return add_ref(shared_one());   // the Locator's band, as a line
    for (const char32_t* name : {U"FillCol", U"Depth", U"ShowInput", U"RowTitleFCol", U"ColTitleFCol", U"RowTitleDepth",
                                 U"ColTitleDepth", U"RowTitleBCol", U"ColTitleBCol", U"RowTreeDepth", U"SelectionColor",
                                 U"RowHiddenDepth"})
        if (names(cls, id, name)) return add_ref(shared_zero());
    return nullptr;
}

}  // namespace

int gui_locale_first_day() {
    char16_t b[8] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, b, 8) && b[0] >= u'0' && b[0] <= u'6' ? b[0] - u'0' : 6;
}

pocket* gui_unset_default(int n, int cls, int id) {
    if (pocket* d = record_default(n, cls, id)) return d;
    if (pocket* d = named_default(n, cls, id)) return d;
    // switches and numbers as the code takes them when they are not given
    // a TreeView is made with lines, from its root too
    if (names(cls, id, U"HasLines")) return int_scalar_from_i64(cls == 50 ? 2 : 0);
    if (names(cls, id, U"Dragable")) return add_ref(shared_zero());
    // made on: an empty field is valid, a bar wraps round, a window has its system menu and buttons
    for (const char32_t* name : {U"ValidIfEmpty", U"Wrap", U"SysMenu", U"MaxButton", U"MinButton"})
        if (names(cls, id, name)) return add_ref(shared_one());
    if (names(cls, id, U"HelpButton")) return add_ref(shared_zero());
    if (names(cls, id, U"TickAlign")) return gui_text_value(u"None");
    if (names(cls, id, U"TrackRect") || names(cls, id, U"ThumbRect")) return zeros(4);   // no window to measure
    if (names(cls, id, U"BtnPix")) {
        // up, down and disabled: no picture for any
        pocket* p = pocket_alloc(ET_NESTED, 1, 3);
        for (int i = 0; i < 3; i++) static_cast<word*>(pocket_data(p))[i] = as_word(add_ref(shared_empty_char()));
        return p;
    }
    if (names(cls, id, U"Decimals")) return int_scalar_from_i64(-1);   // as many as the value has
    if (names(cls, id, U"AutoConf")) return int_scalar_from_i64(3);    // moved and sized with its parent
    if (names(cls, id, U"EdgeStyle")) {
        int parent = gui_parent_of(n);
        return gui_text_value(default_edge(cls, parent > 0 && parent != n ? gui_class_of(parent) : -1));
    }
    // an unset translation follows the parent's
    if (names(cls, id, U"Translate")) return gui_text_value(u"Inherit");
    if (names(cls, id, U"Justify")) return gui_text_value(u"None");
    if (names(cls, id, U"Style"))
        if (const char16_t* style = default_style(n, cls)) return gui_text_value(style);
    if (names(cls, id, U"Accelerator")) {
        pocket* p = pocket_alloc(ET_INT32, 1, 2);
        static_cast<int32_t*>(pocket_data(p))[0] = static_cast<int32_t*>(pocket_data(p))[1] = 0;
        return p;
    }
    return nullptr;
}

pocket* gui_empty_style_default(int n, int cls, int id) {
    if (!names(cls, id, U"Style")) return nullptr;
    const char16_t* style = default_style(n, cls);
    return style ? gui_text_value(style) : nullptr;
}

bool gui_valid_if_empty(int n) {
    static const int id = gui_property_id(u"ValidIfEmpty");
    if (word v = gui_other_value(n, id)) {
        bool ok;
        return gui_int_of(v, &ok) != 0 && ok;
    }
    return names(gui_class_of(n), id, U"ValidIfEmpty");
}
