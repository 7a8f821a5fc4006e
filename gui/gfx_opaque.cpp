// Whether a graphical object covers what lies under it with an interior of
// its own: the Grid keeps its cell texts off such objects when it paints
// straight onto the window.
#include "gfx_objects.h"

#include "gui_model.h"
#include "gui_tables.h"

namespace {

bool is_array(word v, int kind) { return is_pocket_word(v) && int(pocket_kind_of(as_pocket(v))) == kind; }

}  // namespace

bool gfx_fill_value_opaque(word v) {
    if (!v) return false;
    if (gui_is_text(v)) return gui_object_of_value(v) != 0;   // a pattern picture fills
    if (is_array(v, KIND_NESTED_ARRAY)) {
        for (uint64_t i = 0, n = gui_count(v); i < n; i++)
            if (gfx_fill_value_opaque(gui_items(v)[i])) return true;
        return false;
    }
    if (!is_array(v, KIND_SIMPLE_ARRAY)) return gui_object_of_value(v) != 0;   // a reference to a picture
    // style 0 is the solid fill
    for (uint64_t i = 0, n = gui_count(v); i < n; i++)
        if (gui_num_at(v, i) == 0) return true;
    return false;
}

bool gfx_object_is_opaque(int n) {
    int32_t* h = gui_head(n);
    if (!h || !gfx_values_of(n)) return false;
    static const int fstyle = gfx_id(u"FStyle");
    if (gui_matrix_cell(fstyle, h[H_CLASS]) && gfx_fill_value_opaque(gui_other_value(n, fstyle))) return true;
    if (h[H_CLASS] != GC_GTEXT) return false;
    // BCol as it was read: absent, or an empty value, paints no background
    const gfx_list& b = gfx_values_of(n)->bcol;
    return b.kind != 0 && (!b.nums.empty() || !b.items.empty());
}
