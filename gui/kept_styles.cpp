// The Style of the classes that keep it apart from the window's: each takes
// the empty value or one of its own names in any case; a TreeView has none to take.
#include "kept_styles.h"

#include "gui_model.h"

namespace {

const char* const* kept_style_names(int cls) {
    static const char* const lines[] = {"Multi", "Single", nullptr};
    static const char* const combo[] = {"DropEdit", "Drop", "Simple", nullptr};
    static const char* const rule[] = {"Vert", "Horz", nullptr};
    static const char* const track[] = {"Standard", "Selection", nullptr};
    static const char* const none[] = {nullptr};
    switch (cls) {
        case 10: case 47: case 48: case 51: case 77: return lines;   // List, RichEdit, DragList, ListView, Calendar
        case 13: case 79: return combo;                              // Combo, ComboEx
        case 9: case 49: return rule;                                // Separator, ProgressBar
        case 46: return track;                                       // TrackBar
        case 50: return none;                                        // TreeView
        default: return nullptr;
    }
}

}  // namespace

namespace {

const char* const* kept_names_for(int cls, int id) {
    const char* const* names = kept_style_names(cls);
    if (!names) return nullptr;
    int prop = gui_property_resolve(cls, U"Style", 5);
    return prop >= 0 && gui_prop_id(prop) == id ? names : nullptr;
}

// An array with no elements; a namespace is one element.
bool empty_value(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v)); }

}  // namespace

int gui_kept_style_check(int cls, int id, word v) {
    const char* const* names = kept_names_for(cls, id);
    if (!names || empty_value(v)) return 0;
    int i;
    return gui_style_name_check(v, names, &i);
}

pocket* gui_kept_style_spelt(int cls, int id, word v) {
    const char* const* names = kept_names_for(cls, id);
    int i;
    if (!names || empty_value(v) || gui_style_name_check(v, names, &i)) return nullptr;
    char16_t t[16];
    uint64_t k = 0;
    for (; names[i][k] && k < 15; k++) t[k] = char16_t(names[i][k]);
    t[k] = 0;
    return gui_text_value(t);
}
