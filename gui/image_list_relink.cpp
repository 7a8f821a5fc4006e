// The relinking of image lists once the objects of a workspace that came in
// all exist again: a control made before the ImageList it names gets it now.
#include "image_list.h"

#include "gui_model.h"
#include "gui_tables.h"
#include "image_objects.h"
#include "names.h"

namespace {

constexpr int GC_BITMAP = 25, GC_ICON = 26, GC_CURSOR = 27, GC_IMAGELIST = 54;
constexpr int ID_IMAGELISTOBJ = 92;

bool is_name(word v) { return is_pocket_word(v) && gui_is_text(v) && gui_count(v); }

// A name of an ImageList as a reference to it (counted); nullptr otherwise.
pocket* reference_of(word name) {
    int k = gui_object_of_value(name);
    if (!k || gui_class_of(k) != GC_IMAGELIST) return nullptr;
    pocket* ns = gui_space_of_object(k);
    return ns ? add_ref(ns) : nullptr;
}

// Object n's ImageListObj with every name of an ImageList in it made a reference.
void refresh(int n) {
    word v = gui_other_value(n, ID_IMAGELISTOBJ);
    if (!is_pocket_word(v) || !gui_count(v)) return;
    if (is_name(v)) {
        if (pocket* r = reference_of(v)) gui_other_store(n, ID_IMAGELISTOBJ, r);
        return;
    }
    if (pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return;
    uint64_t count = pocket_element_count(as_pocket(v));
    unsigned rank = pocket_rank(as_pocket(v));
    uint64_t shape[8] = {};
    for (unsigned i = 0; i < rank && i < 8; i++) shape[i] = pocket_shape(as_pocket(v))[i];
    if (rank > 8) return;
    temps_node copy;
    temps_push(&copy, pocket_alloc_shaped(ET_NESTED, rank, shape));
    v = gui_other_value(n, ID_IMAGELISTOBJ);
    for (uint64_t i = 0; i < count; i++) {
        word item = gui_items(v)[i];
        gui_items(copy.pocket)[i] = is_pocket_word(item) ? as_word(add_ref(as_pocket(item))) : item;
    }
    bool changed = false;
    for (uint64_t i = 0; i < count; i++) {
        word item = gui_items(copy.pocket)[i];
        if (!is_name(item)) continue;
        pocket* r = reference_of(item);
        if (!r) continue;
        word* cell = &gui_items(copy.pocket)[i];
        release_word(*cell);
        *cell = as_word(r);
        changed = true;
    }
    temps_pop(&copy);
    if (changed) gui_other_store(n, ID_IMAGELISTOBJ, as_pocket(copy.pocket));
    else release_slot(&copy.pocket);
}

}  // namespace

void image_lists_relink() {
    int limit = gui_object_limit();
    bool any = false;
    for (int k = 2; k < limit; k++)
        if (gui_class_of(k) == GC_IMAGELIST) imagelist_remake(k), any = true;
    if (!any) return;
    // the pictures of the lists' children join again, in object order
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        int cls = h ? h[H_CLASS] : -1;
        if ((cls != GC_BITMAP && cls != GC_ICON && cls != GC_CURSOR) || gui_class_of(h[H_PARENT]) != GC_IMAGELIST) continue;
        if (HGLOBAL dib = image_object_dib(k)) imagelist_add(h[H_PARENT], dib, image_object_mask(k), cls != GC_BITMAP);
    }
    for (int k = 2; k < limit; k++) {
        if (!gui_head(k) || !gui_matrix_cell(ID_IMAGELISTOBJ, gui_class_of(k))) continue;
        refresh(k);
        if (gui_other_value(k, ID_IMAGELISTOBJ)) gui_window_other_sync(k, ID_IMAGELISTOBJ);
    }
}
