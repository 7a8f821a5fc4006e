// The Style names of the classes that keep their Style apart from the
// window's: each takes its own names, a TreeView none but the empty value.
#include "kept_styles.h"

#include "gui_model.h"

namespace {

// The names class cls takes; nullptr when its Style is checked elsewhere.
const char* const* names_of(int cls) {
    static const char* const selection[] = {"Multi", "Single", nullptr};
    static const char* const combo[] = {"DropEdit", "Drop", "Simple", nullptr};
    static const char* const bar[] = {"Vert", "Horz", nullptr};
    static const char* const track[] = {"Standard", "Selection", nullptr};
    static const char* const none[] = {nullptr};
    switch (cls) {
        case 10: case 47: case 48: case 51: case 77: return selection;   // List, RichEdit, DragList, ListView, Calendar
        case 13: case 79: return combo;                                   // Combo, ComboEx
        case 49: return bar;                                              // ProgressBar
        case 46: return track;                                            // TrackBar
        case 50: return none;                                             // TreeView
        default: return nullptr;
    }
}

}  // namespace

int gui_kept_style_check(int cls, int id, word v) {
    const char* const* names = names_of(cls);
    if (!names) return 0;
    int prop = gui_property_resolve(cls, U"Style", 5);
    if (prop < 0 || gui_prop_id(prop) != id) return 0;
    if (is_pocket_word(v) && !pocket_element_count(as_pocket(v))) return 0;   // empty: the class's default
    int i;
    return gui_keyword_check(v, names, &i, "Invalid Style Type: ");
}
