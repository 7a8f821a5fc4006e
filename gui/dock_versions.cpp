// The versions an object keeps of itself, one a class, while docking changes
// its class: what it had as one class and the next lacks waits in its
// property storage until it is that class again.
#include "dock_versions.h"
#include "gui_model.h"
#include "heap.h"

namespace {

constexpr int DOCK_VERSIONS_ID = 1003;   // a kept value no property name reaches
enum { V_CLASS, V_IDS, V_VALUES, V_ITEMS };

// Type, Event, Coord, Posn and Size follow the move itself.
bool travels(int id) {
    return id > 0 && id < GUI_PROPERTY_IDS && id != 75 && id != 76 && id != 57 && id != 162 && id != 4 && id != 16 &&
           id != 5 && id != 19 && id != 56 && id != 277;
}

struct leaving {
    int n, to;
    const int* reset;   // left behind whatever the new class has
    int reset_count;
    int ids[GUI_PROPERTY_IDS];
    int count;
};

bool is_reset(const leaving& l, int id) {
    for (int i = 0; i < l.reset_count; i++)
        if (l.reset[i] == id) return true;
    return false;
}

void note(leaving& l, int id) {
    if (!travels(id) || (gui_matrix_cell(id, l.to) && !is_reset(l, id)) || l.count >= GUI_PROPERTY_IDS) return;
    for (int i = 0; i < l.count; i++)
        if (l.ids[i] == id) return;
    l.ids[l.count++] = id;
}

// The value the object holds for the property (not counted), 0 when none.
word held(int n, int id) {
    int p = gui_property_of_id(id);
    if (p >= 0) return gui_given(n, p) ? gui_value(n, REC_PROPS + p) : 0;
    return gui_other_value(n, id);
}

void forget(int n, int id) {
    int p = gui_property_of_id(id);
    if (p < 0) {
        gui_other_drop(n, id);
        return;
    }
    gui_set_given(n, p, false);
    gui_store(n, REC_PROPS + p, add_ref(shared_zero()));
}

// Back where the object holds nothing for it: what was set since counts.
void restore(int n, int id, word value) {
    int p = gui_property_of_id(id);
    if (held(n, id)) return;
    if (p < 0) {
        gui_other_store(n, id, add_ref(as_pocket(value)));
        return;
    }
    gui_store(n, REC_PROPS + p, add_ref(as_pocket(value)));
    gui_set_given(n, p, true);
}

word versions_of(int n) {
    word v = gui_other_value(n, DOCK_VERSIONS_ID);
    return v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY ? v : 0;
}

bool version_well_formed(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(v)) != V_ITEMS)
        return false;
    word ids = gui_items(v)[V_IDS], values = gui_items(v)[V_VALUES];
    return is_pocket_word(ids) && pocket_kind_of(as_pocket(ids)) == KIND_SIMPLE_ARRAY && !gui_is_text(ids) &&
           is_pocket_word(values) &&
           pocket_kind_of(as_pocket(values)) == KIND_NESTED_ARRAY &&
           pocket_element_count(as_pocket(ids)) == pocket_element_count(as_pocket(values));
}

int version_class(word v) {
    bool ok;
    return version_well_formed(v) ? int(gui_int_of(gui_items(v)[V_CLASS], &ok)) : -1;
}

}  // namespace

void dock_versions_swap(int n, int from, int to, const int* reset, int reset_count) {
    if (from == to || !gui_head(n)) return;
    static leaving l;
    l.n = n, l.to = to, l.reset = reset, l.reset_count = reset_count, l.count = 0;
    for (int p = 0; p < PX_COUNT; p++)
        if (gui_given(n, p)) note(l, gui_prop_id(p));
    gui_other_each(n, [](int id, void*) { note(l, id); }, nullptr);
    // the version of the class it leaves, when it leaves anything
    temps_node version;
    temps_push(&version, nullptr);
    if (l.count) {
        temps_node cls, ids, values;
        temps_push(&cls, int_scalar_from_i64(from));
        temps_push(&ids, pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(l.count)));
        for (int i = 0; i < l.count; i++) static_cast<int32_t*>(pocket_data(as_pocket(ids.pocket)))[i] = l.ids[i];
        temps_push(&values, pocket_alloc(ET_NESTED, 1, uint64_t(l.count)));
        for (int i = 0; i < l.count; i++) gui_items(values.pocket)[i] = as_word(add_ref(as_pocket(held(n, l.ids[i]))));
        pocket* v = pocket_alloc(ET_NESTED, 1, V_ITEMS);
        gui_items(as_word(v))[V_CLASS] = cls.pocket;
        gui_items(as_word(v))[V_IDS] = ids.pocket;
        gui_items(as_word(v))[V_VALUES] = values.pocket;
        temps_pop(&values);
        temps_pop(&ids);
        temps_pop(&cls);
        version.pocket = as_word(v);
        for (int i = 0; i < l.count; i++) forget(n, l.ids[i]);
    }
    // the list without the two classes' versions, then the new one; the one it takes is held
    temps_node back;
    temps_push(&back, nullptr);
    word old = versions_of(n);
    uint64_t m = old ? pocket_element_count(as_pocket(old)) : 0, keep = 0;
    for (uint64_t i = 0; i < m; i++) {
        int c = version_class(gui_items(old)[i]);
        if (c == to && !back.pocket) back.pocket = as_word(add_ref(as_pocket(gui_items(old)[i])));
        keep += c >= 0 && c != to && c != from;
    }
    uint64_t total = keep + (version.pocket ? 1 : 0);
    if (total) {
        pocket* list = pocket_alloc(ET_NESTED, 1, total);
        old = versions_of(n);
        uint64_t k = 0;
        for (uint64_t i = 0; i < m && k < keep; i++) {
            int c = version_class(gui_items(old)[i]);
            if (c >= 0 && c != to && c != from) gui_items(as_word(list))[k++] = as_word(add_ref(as_pocket(gui_items(old)[i])));
        }
        if (version.pocket) gui_items(as_word(list))[k] = as_word(add_ref(as_pocket(version.pocket)));
        gui_other_store(n, DOCK_VERSIONS_ID, list);
    } else if (m) {
        gui_other_drop(n, DOCK_VERSIONS_ID);
    }
    if (back.pocket) {
        uint64_t count = pocket_element_count(as_pocket(gui_items(back.pocket)[V_IDS]));
        for (uint64_t i = 0; i < count; i++) {
            word b = back.pocket;
            int id = int(gui_num_at(gui_items(b)[V_IDS], i));
            if (travels(id) && gui_matrix_cell(id, to)) restore(n, id, gui_items(gui_items(b)[V_VALUES])[i]);
        }
    }
    temps_pop(&back);
    temps_pop(&version);
    if (back.pocket) release_slot(&back.pocket);
    if (version.pocket) release_slot(&version.pocket);
}
