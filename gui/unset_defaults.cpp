// The defaults that properties kept as given read before they are given:
// numbers, switches and names, matched by name for the class that has them.
#include "unset_defaults.h"

#include <string>

#include "gui_model.h"
#include "names.h"
#include "root.h"

namespace {

bool names(int cls, int id, const char32_t* name) {
    int prop = gui_property_resolve(cls, name, std::char_traits<char32_t>::length(name));
    return prop >= 0 && gui_prop_id(prop) == id;
}

// The style a class takes when none is given, for the classes that keep theirs apart.
const char16_t* default_style(int cls) {
    switch (cls) {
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

}  // namespace

pocket* gui_unset_default(int n, int cls, int id) {
    // switches and numbers as the code takes them when they are not given
    for (const char32_t* name : {U"ValidIfEmpty", U"Dragable", U"HasLines", U"Wrap"})
        if (names(cls, id, name)) return add_ref(shared_zero());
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
        if (const char16_t* style = default_style(cls)) return gui_text_value(style);
    if (names(cls, id, U"Accelerator")) {
        pocket* p = pocket_alloc(ET_INT32, 1, 2);
        static_cast<int32_t*>(pocket_data(p))[0] = static_cast<int32_t*>(pocket_data(p))[1] = 0;
        return p;
    }
    return nullptr;
}
