// The Style of the classes that keep it apart from the window's and have no
// style names of their own: a TreeView takes only the empty value.
#include "kept_styles.h"

#include "gui_model.h"

int gui_kept_style_check(int cls, int id, word v) {
    if (cls != 50) return 0;   // TreeView
    int prop = gui_property_resolve(cls, U"Style", 5);
    if (prop < 0 || gui_prop_id(prop) != id) return 0;
    if (is_pocket_word(v) && !pocket_element_count(as_pocket(v))) return 0;
    static const char* const none[] = {nullptr};
    int i;
    return gui_keyword_check(v, none, &i, "Invalid Style Type: ");
}
