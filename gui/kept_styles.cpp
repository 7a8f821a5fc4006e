// The Style of the classes that keep it apart from the window's: each takes
// the empty value or one of its own names; a TreeView has none to take.
#include "kept_styles.h"

#include "gui_model.h"

namespace {

const char* const* kept_style_names(int cls) {
    static const char* const lines[] = {"Multi", "Single", nullptr};
    // a List also takes its columns' name, a ProgressBar its marquee: both long in use
    static const char* const list[] = {"Multi", "Single", "MultiColumn", nullptr};
    static const char* const combo[] = {"DropEdit", "Drop", "Simple", nullptr};
    static const char* const bar[] = {"Vert", "Horz", "Marquee", nullptr};
    static const char* const rule[] = {"Vert", "Horz", nullptr};
    static const char* const track[] = {"Standard", "Selection", nullptr};
    static const char* const none[] = {nullptr};
    switch (cls) {
        case 10: return list;
        case 47: case 48: case 51: case 77: return lines;            // RichEdit, DragList, ListView, Calendar
        case 13: case 79: return combo;                              // Combo, ComboEx
        case 49: return bar;                                         // ProgressBar
        case 9: return rule;                                         // Separator
        case 46: return track;                                       // TrackBar
        case 50: return none;                                        // TreeView
        default: return nullptr;
    }
}

}  // namespace

int gui_kept_style_check(int cls, int id, word v) {
    const char* const* names = kept_style_names(cls);
    if (!names) return 0;
    int prop = gui_property_resolve(cls, U"Style", 5);
    if (prop < 0 || gui_prop_id(prop) != id) return 0;
    if (is_pocket_word(v) && !pocket_element_count(as_pocket(v))) return 0;
    int i;
    return gui_keyword_check(v, names, &i, "Invalid Style Type: ");
}
