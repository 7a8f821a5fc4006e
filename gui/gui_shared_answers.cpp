// The answers kept in item 1 of the object table, for the reads that may not
// allocate: made afresh for every table, a loaded one too, so no saved copy is trusted.
#include "gui_shared_answers.h"
#include "gui_docking.h"
#include "gui_model.h"
#include "gui_state.h"
#include "style_table.h"

namespace {

word kept_answers() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) <= uint64_t(T_SHARED))
        return 0;
    word v = gui_items(t)[T_SHARED];
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
                   pocket_element_count(as_pocket(v)) == uint64_t(gui_shared_answer_count())
               ? v
               : 0;
}

pocket* no_picture() {
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(pair))[0] = as_word(add_ref(shared_empty_char()));
    gui_items(as_word(pair))[1] = as_word(add_ref(shared_zero()));
    return pair;
}

// An edge code's place among the names: none, near, far.
int attach_digit(int code) { return code == 255 ? 1 : code == 1 ? 2 : 0; }

// Attach k: its edges' digits in base 3, the first edge lowest. Its items are
// the kept names, already in the vector being made (read after the allocation).
pocket* attach_answer(const temps_node* answers, int k) {
    pocket* a = pocket_alloc(ET_NESTED, 1, 4);
    for (int e = 0; e < 4; e++, k /= 3) {
        int d = k % 3;
        // top and bottom edges name Top or Bottom, left and right edges Left or Right
        int name = d == 0 ? 0 : d == 1 ? (e % 2 ? 2 : 1) : (e % 2 ? 4 : 3);
        gui_items(as_word(a))[e] = as_word(add_ref(as_pocket(gui_items(answers->pocket)[GSA_ATTACH_NAMES + name])));
    }
    return a;
}

pocket* made(int k, const temps_node* answers) {
    static const char* const attach_names[] = {"None", "Top", "Left", "Bottom", "Right"};
    if (k == GSA_NO_PICTURE) return no_picture();
    if (k == GSA_NO_ALPHA) return int_scalar_from_i64(GUI_NO_ALPHA);
    if (k < GSA_ATTACH_NAMES) return gui_ascii_text(dockable_name(k - GSA_DOCKABLE));
    if (k < GSA_ATTACH) return gui_ascii_text(attach_names[k - GSA_ATTACH_NAMES]);
    if (k < GSA_EMPTY_MATRIX) return attach_answer(answers, k - GSA_ATTACH);
    if (k == GSA_EMPTY_MATRIX) return pocket_alloc_matrix(ET_BOOLEAN, 0, 0);
    if (k == GSA_EMPTY_TEXT_MATRIX) return pocket_alloc_matrix(pocket_type(shared_empty_char()), 0, 0);
    return gui_text_value(style_table_keyword(k - GSA_STYLE_KEYWORDS));
}

}  // namespace

void gui_shared_answers_keep() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) <= uint64_t(T_SHARED))
        return;
    temps_node v;
    int count = gui_shared_answer_count();
    temps_push(&v, pocket_alloc(ET_NESTED, 1, uint64_t(count)));
    for (int k = 0; k < count; k++) gui_items(v.pocket)[k] = as_word(add_ref(shared_zero()));
    for (int k = 0; k < count; k++) {
        pocket* a = made(k, &v);   // the vector may move meanwhile: its cell is found after
        word* cell = &gui_items(v.pocket)[k];
        release_slot(cell);
        *cell = as_word(a);
    }
    temps_pop(&v);
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_SHARED];
    release_slot(cell);
    *cell = v.pocket;
}

int gui_shared_answer_count() { return GSA_STYLE_KEYWORDS + style_table_keyword_count(); }

pocket* gui_shared_answer(int k) {
    word v = kept_answers();
    if (!v || k < 0 || k >= gui_shared_answer_count() || !is_pocket_word(gui_items(v)[k])) return nullptr;
    return add_ref(as_pocket(gui_items(v)[k]));
}

pocket* gui_shared_attach(const int code[4]) {
    int k = 0;
    for (int e = 3; e >= 0; e--) k = k * 3 + attach_digit(code[e]);
    return gui_shared_answer(GSA_ATTACH + k);
}
