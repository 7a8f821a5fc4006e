// Records of NetType objects saved by older interpreters: one item past the
// properties held the object's .NET event data. The upgrade of a loaded
// image takes it out (the record comes to the current length) and makes
// event members of it.
#include "gui_model.h"
#include "heap.h"
#include "names.h"
#include "oo_upgrade.h"

namespace {

constexpr uint64_t RECORD_ITEMS = REC_PROPS + PX_COUNT;

int take_net_event_data(int from, temps_node* space, temps_node* data) {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY) return 0;
    for (int n = from < 1 ? 1 : from; n < gui_object_limit(); n++) {
        pocket* r = gui_record(n);
        if (!r || pocket_element_count(r) <= RECORD_ITEMS) continue;
        int32_t* h = gui_head(n);
        if (!h || h[H_CLASS] != GC_NETTYPE) continue;
        // the record of the current length, the data taken out
        temps_node hr;
        temps_push(&hr, pocket_alloc(ET_NESTED, 1, RECORD_ITEMS));
        r = gui_record(n);
        for (uint64_t i = 0; i < RECORD_ITEMS; i++)
            gui_items(hr.pocket)[i] = as_word(add_ref(as_pocket(gui_items(as_word(r))[i])));
        word d = gui_items(as_word(r))[RECORD_ITEMS];
        data->pocket = is_pocket_word(d) ? as_word(add_ref(as_pocket(d))) : 0;
        temps_pop(&hr);
        word* cell = &gui_items(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS])[n - 1];
        word old = *cell;
        *cell = hr.pocket;
        gui_table_changed();
        release_word(old);
        pocket* ns = gui_space_of_object(n);
        space->pocket = ns ? as_word(add_ref(ns)) : 0;
        return n;
    }
    return 0;
}

}  // namespace

void gui_net_upgrade_install() { gui_take_net_event_data_hook = take_net_event_data; }
