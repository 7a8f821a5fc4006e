// The object model's tables as arrays for I-beam 2031 (events, property
// names) and the root object's Boolean word of I-beam 2401.
#include <cstring>
#include "gui_model.h"
#include "error.h"
#include "ibeam.h"
#include "names.h"
#include "gui_defer.h"
#include "select_file_ibeam.h"

namespace {

constexpr int32_t OF_ROOT_WORD = 2;   // the root's flags bit that 2401 reads and sets

void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

// A nested vector of n items (zero scalars until filled), held in `hold`.
void nested_open(temps_node* hold, uint64_t n) {
    temps_push(hold, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) gui_items(hold->pocket)[i] = as_word(add_ref(shared_zero()));
}

void nested_put(temps_node* hold, uint64_t i, pocket* v) {
    word* cell = &gui_items(hold->pocket)[i];
    release_slot(cell);
    *cell = as_word(v);
}

pocket* text_or_empty(const char16_t* s) {
    return s && s[0] ? gui_text_value(s) : add_ref(shared_empty_char());
}

void event_table() {
    int n = gui_event_count();
    temps_node r;
    nested_open(&r, uint64_t(n));
    for (int i = 0; i < n; i++) {
        const char16_t* name;
        int number = gui_event_at(i, &name);
        temps_node pair;
        nested_open(&pair, 2);
        nested_put(&pair, 0, int_scalar_from_i64(number));
        nested_put(&pair, 1, text_or_empty(name));
        temps_pop(&pair);
        nested_put(&r, uint64_t(i), as_pocket(pair.pocket));
    }
    temps_pop(&r);
    set_result(as_pocket(r.pocket));
}

// The property names by identifier, the class names, and the
// property-class matrix (446 by 90 small integers).
void property_tables() {
    temps_node r;
    nested_open(&r, 3);
    temps_node names;
    nested_open(&names, GUI_PROPERTY_IDS);
    for (int i = 0; i < GUI_PROPERTY_IDS; i++) nested_put(&names, uint64_t(i), text_or_empty(gui_property_names[i]));
    temps_pop(&names);
    nested_put(&r, 0, as_pocket(names.pocket));
    temps_node classes;
    nested_open(&classes, GUI_CLASS_COUNT);
    for (int i = 0; i < GUI_CLASS_COUNT; i++) nested_put(&classes, uint64_t(i), text_or_empty(gui_class_name(i)));
    temps_pop(&classes);
    nested_put(&r, 1, as_pocket(classes.pocket));
    pocket* m = pocket_alloc_matrix(ET_INT8, GUI_PROPERTY_IDS, GUI_CLASS_COUNT);
    int8_t* cells = static_cast<int8_t*>(pocket_data(m));
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        for (int c = 0; c < GUI_CLASS_COUNT; c++) cells[id * GUI_CLASS_COUNT + c] = int8_t(gui_matrix_cell(id, c));
    nested_put(&r, 2, m);
    temps_pop(&r);
    set_result(as_pocket(r.pocket));
}

void tables(int selector) {
    if (selector == 0) event_table();
    else property_tables();
}

uint32_t root_word_swap(uint32_t value) {
    gui_table_check();
    int32_t* h = gui_head(1);
    if (!h) system_error(123);
    uint32_t previous = (h[H_FLAGS] & OF_ROOT_WORD) ? 1 : 0;
    h[H_FLAGS] = value ? (h[H_FLAGS] | OF_ROOT_WORD) : (h[H_FLAGS] & ~OF_ROOT_WORD);
    return previous;
}

}  // namespace

void gui_focus_order_install();

void gui_tables_install() {
    gui_focus_order_install();
    select_file_ibeam_install();
    gui_tables_ibeam_hook = tables;
    root_object_word_swap_hook = root_word_swap;
}

// I-beam 2030: the objects met stepping from an object through its owner's
// focus order (the children that take the focus, in their order), forwards
// for a direction of 0 or more, backwards otherwise, starting with the
// object and stopping before it comes round again.
namespace {

void focus_order_ibeam() {
    run_deferred_gui_actions();
    word r = Rarg.pocket;
    if (!is_pocket_word(r) || pocket_rank(as_pocket(r)) != 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    if (pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(r)) != 3)
        signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
    word first = gui_items(r)[0];
    pocket* ns = is_pocket_word(first) ? space_of_ref(first) : nullptr;
    int n = ns && is_namespace_pocket(ns) ? gui_object_of_space(ns) : 0;
    if (n < 2) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    bool ok;
    int64_t direction = gui_int_of(gui_items(r)[1], &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    int parent = gui_head(n)[H_PARENT];
    // the siblings in order, then the walk from n
    uint64_t count = 0;
    for (int k = 2; k < gui_object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_PARENT] == parent && h[H_CLASS] != GC_TIMER && gui_space_of_object(k)) count++;
    }
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    int64_t at = gui_child_order_key(n);
    for (uint64_t i = 0; i < count; i++) {
        // the next key after `at` in the direction, wrapping round
        int best = 0, wrap = 0;
        int64_t best_key = 0, wrap_key = 0;
        for (int k = 2; k < gui_object_limit(); k++) {
            int32_t* h = gui_head(k);
            if (!h || h[H_PARENT] != parent || h[H_CLASS] == GC_TIMER || !gui_space_of_object(k)) continue;
            int64_t key = gui_child_order_key(k);
            bool after = direction >= 0 ? key > at : key < at;
            bool better = direction >= 0 ? key < best_key : key > best_key;
            if (after && (!best || better)) best = k, best_key = key;
            bool extreme = direction >= 0 ? key < wrap_key : key > wrap_key;
            if (!wrap || extreme) wrap = k, wrap_key = key;
        }
        int k = i == 0 ? n : best ? best : wrap;
        if (i && k == n) break;
        at = gui_child_order_key(k);
        pocket* s = gui_space_of_object(k);
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(add_ref(s));
    }
    temps_pop(&out);
    set_result(as_pocket(out.pocket));
}

}  // namespace

void gui_focus_order_install() { ibeam_install(2030, focus_order_ibeam); }
