// The values of properties kept as given (those without a value rule of
// their own): one list in the object table of (object, serial, id) heads and
// values. An entry whose object has gone is dropped at the next store.
#include "gui_model.h"
#include "heap.h"
#include "names.h"
#include "accel_table.h"
#include "error.h"

namespace {

enum { E_NUMBER, E_SERIAL, E_ID, E_WORDS };
constexpr int ACCELERATOR_ID = 278;

word other_list(word table) {
    if (!is_pocket_word(table) || pocket_kind_of(as_pocket(table)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(table)) <= uint64_t(T_OTHER))
        return 0;
    word l = gui_items(table)[T_OTHER];
    return is_pocket_word(l) && pocket_kind_of(as_pocket(l)) == KIND_NESTED_ARRAY ? l : 0;
}

const int32_t* entry_head(word e) { return static_cast<const int32_t*>(pocket_data(as_pocket(gui_items(e)[0]))); }

// An older synonym keeps its value under the name that is listed.
int canonical(int id) {
    switch (id) {
        case 91: case 151: case 165: case 169: case 171: case 186: case 192: return id + 1;
        case 184: return 188;
        default: return id;
    }
}

bool live(word e) {
    const int32_t* h = entry_head(e);
    int32_t* o = gui_head(h[E_NUMBER]);
    return o && o[H_SERIAL] == h[E_SERIAL];
}

bool entry_of(word e, int n, int id) {
    const int32_t* h = entry_head(e);
    int32_t* o = gui_head(n);
    return h[E_NUMBER] == n && h[E_ID] == id && o && o[H_SERIAL] == h[E_SERIAL];
}

}  // namespace

uint64_t gui_other_stores = 0;

word gui_other_value(int n, int id) {
    id = canonical(id);
    word l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0;
    // where the last few lookups found their entries: a hint, checked before use
    constexpr int HINTS = 64;   // tuned: painting reads a handful of values over and over
    static uint64_t hint[HINTS];
    uint64_t& h = hint[(unsigned(n) * 31u + unsigned(id)) % HINTS];
    if (h < m && entry_of(gui_items(l)[h], n, id)) return gui_items(gui_items(l)[h])[1];
    for (uint64_t i = 0; i < m; i++)
        if (entry_of(gui_items(l)[i], n, id)) {
            h = i;
            return gui_items(gui_items(l)[i])[1];
        }
    return 0;
}

void gui_other_store(int n, int id, pocket* counted) {
    id = canonical(id);
    gui_other_stores++;
    temps_node value;
    temps_push(&value, counted);
    temps_node head;
    temps_push(&head, pocket_alloc_unsqueezable(ET_INT32, 1, E_WORDS));
    int32_t* h = static_cast<int32_t*>(pocket_data(as_pocket(head.pocket)));
    h[E_NUMBER] = n;
    h[E_SERIAL] = gui_head(n)[H_SERIAL];
    h[E_ID] = id;
    temps_node entry;
    temps_push(&entry, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(entry.pocket)[0] = as_word(add_ref(as_pocket(head.pocket)));
    gui_items(entry.pocket)[1] = as_word(add_ref(as_pocket(value.pocket)));
    // the new list: the live entries but this one's, then this one
    word l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0, keep = 0;
    for (uint64_t i = 0; i < m; i++) keep += live(gui_items(l)[i]) && !entry_of(gui_items(l)[i], n, id);
    pocket* list = pocket_alloc(ET_NESTED, 1, keep + 1);
    l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t k = 0;
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(l)[i];
        if (live(e) && !entry_of(e, n, id)) gui_items(as_word(list))[k++] = as_word(add_ref(as_pocket(e)));
    }
    gui_items(as_word(list))[k] = as_word(add_ref(as_pocket(entry.pocket)));
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_OTHER];
    word old = *cell;
    *cell = as_word(list);
    release_word(old);
    temps_pop(&entry);
    temps_pop(&head);
    temps_pop(&value);
    release_slot(&entry.pocket);
    release_slot(&head.pocket);
    release_slot(&value.pocket);
    if (id == ACCELERATOR_ID && !accelerator_property_changed(n)) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
}

// A copied object takes the kept values of the object it was in its table.
void gui_other_copy(word table, int old, int32_t old_serial, int n) {
    temps_node t;
    temps_push(&t, add_ref(as_pocket(table)));
    for (uint64_t i = 0;; i++) {
        word l = other_list(t.pocket);
        if (!l || i >= pocket_element_count(as_pocket(l))) break;
        const int32_t* h = entry_head(gui_items(l)[i]);
        if (h[E_NUMBER] != old || h[E_SERIAL] != old_serial) continue;
        gui_other_store(n, h[E_ID], add_ref(as_pocket(gui_items(gui_items(l)[i])[1])));
    }
    temps_pop(&t);
    release_slot(&t.pocket);
}

void gui_other_each(int n, void (*fn)(int id, void* context), void* context) {
    // the ids first: fn may store, which makes a new list
    static int ids[GUI_PROPERTY_IDS + 64];
    int k = 0;
    word l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0;
    for (uint64_t i = 0; i < m && k < int(sizeof ids / sizeof ids[0]); i++) {
        word e = gui_items(l)[i];
        const int32_t* h = entry_head(e);
        if (h[E_NUMBER] == n && live(e)) ids[k++] = h[E_ID];
    }
    for (int i = 0; i < k; i++) fn(ids[i], context);
}

void gui_other_drop(int n, int id) {
    id = canonical(id);
    word l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0, keep = 0;
    bool found = false;
    for (uint64_t i = 0; i < m; i++) {
        bool mine = entry_of(gui_items(l)[i], n, id);
        found |= mine;
        keep += live(gui_items(l)[i]) && !mine;
    }
    if (!found) return;
    // none left: a scalar stands for the empty list
    pocket* list = keep ? pocket_alloc(ET_NESTED, 1, keep) : add_ref(shared_zero());
    l = other_list(root_slot(RS_GUI_OBJECTS));
    uint64_t k = 0;
    for (uint64_t i = 0; i < m && keep; i++) {
        word e = gui_items(l)[i];
        if (live(e) && !entry_of(e, n, id)) gui_items(as_word(list))[k++] = as_word(add_ref(as_pocket(e)));
    }
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_OTHER];
    word old = *cell;
    *cell = as_word(list);
    release_word(old);
}
