// The answers kept in item 1 of the object table, for the reads that may not
// allocate: a table made before they were kept has none until one is made.
#include "gui_shared_answers.h"
#include "gui_docking.h"
#include "gui_model.h"
#include "gui_state.h"

namespace {

word kept_answers() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) <= uint64_t(T_SHARED))
        return 0;
    word v = gui_items(t)[T_SHARED];
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
                   pocket_element_count(as_pocket(v)) == uint64_t(GSA_COUNT)
               ? v
               : 0;
}

pocket* no_picture() {
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(pair))[0] = as_word(add_ref(shared_empty_char()));
    gui_items(as_word(pair))[1] = as_word(add_ref(shared_zero()));
    return pair;
}

pocket* made(int k) {
    if (k == GSA_NO_PICTURE) return no_picture();
    if (k == GSA_NO_ALPHA) return int_scalar_from_i64(GUI_NO_ALPHA);
    return gui_ascii_text(dockable_name(k - GSA_DOCKABLE));
}

}  // namespace

void gui_shared_answers_keep() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (kept_answers() || !is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) <= uint64_t(T_SHARED))
        return;
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, GSA_COUNT));
    for (int k = 0; k < GSA_COUNT; k++) gui_items(v.pocket)[k] = as_word(add_ref(shared_zero()));
    for (int k = 0; k < GSA_COUNT; k++) {
        pocket* a = made(k);   // the vector may move meanwhile: its cell is found after
        word* cell = &gui_items(v.pocket)[k];
        release_slot(cell);
        *cell = as_word(a);
    }
    temps_pop(&v);
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_SHARED];
    release_slot(cell);
    *cell = v.pocket;
}

pocket* gui_shared_answer(int k) {
    word v = kept_answers();
    if (!v || k < 0 || k >= GSA_COUNT || !is_pocket_word(gui_items(v)[k])) return nullptr;
    return add_ref(as_pocket(gui_items(v)[k]));
}
