// A ListView's ItemGroups item numbers and a CoolBand's Index kept from
// origin 0, and older workspaces' records, which kept them as given, brought
// to that form.
#include "kept_indices.h"

#include <algorithm>
#include <cstdint>

#include "bar_objects.h"
#include "ctl_views.h"
#include "gui_model.h"
#include "heap.h"
#include "image_index.h"

namespace {

constexpr int ID_INDEX = 174;
constexpr uint64_t GROUP_ITEMS = 1;   // a group's item numbers: (header items align state footer)

bool is_item_groups(int cls, int id) { return cls == VC_LISTVIEW && id == view_prop_ids().item_groups; }
bool is_band_index(int cls, int id) { return cls == BC_COOLBAND && id == ID_INDEX; }

bool nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }

// Whether every item of a group's numbers is a real number: the class's own
// check, which comes later, refuses the others where it knows the place.
bool real_numbers(word v) {
    double x;
    for (uint64_t i = 0, n = gui_count(v); i < n; i++)
        if (!gui_real_at(v, i, &x)) return false;
    return true;
}

// Numbers (of a checked group) with d added, as 32-bit integers of their
// rank; kept ones below 0 name no item and stay at ¯1 (counted).
pocket* moved_numbers(temps_node* numbers, int d) {
    pocket* p = as_pocket(numbers->pocket);
    uint64_t n = pocket_element_count(p);
    pocket* out = pocket_alloc_unsqueezable(ET_INT32, pocket_rank(p) == 0 ? 0 : 1, n);
    int32_t* o = static_cast<int32_t*>(pocket_data(out));
    for (uint64_t i = 0; i < n; i++) {
        int64_t x = int64_t(gui_num_at(numbers->pocket, i)) + d;
        o[i] = int32_t(std::clamp<int64_t>(x, d < 0 ? -1 : INT32_MIN, INT32_MAX - 1));
    }
    return out;
}

// A copy of the groups v with every group's item numbers moved by d (counted).
pocket* moved_groups(word v, int d) {
    temps_node from, out;
    temps_push(&from, add_ref(as_pocket(v)));
    uint64_t count = pocket_element_count(as_pocket(v));
    temps_push(&out, pocket_alloc(ET_NESTED, pocket_rank(as_pocket(v)), count));
    for (uint64_t g = 0; g < count; g++) gui_items(out.pocket)[g] = as_word(add_ref(shared_zero()));
    for (uint64_t g = 0; g < count; g++) {
        temps_node group, copy;
        temps_push(&group, add_ref(as_pocket(gui_items(from.pocket)[g])));
        uint64_t k = pocket_element_count(as_pocket(group.pocket));
        temps_push(&copy, pocket_alloc(ET_NESTED, pocket_rank(as_pocket(group.pocket)), k));
        for (uint64_t i = 0; i < k; i++) gui_items(copy.pocket)[i] = as_word(add_ref(as_pocket(gui_items(group.pocket)[i])));
        word numbers = k > GROUP_ITEMS ? gui_items(group.pocket)[GROUP_ITEMS] : 0;
        // nothing here may signal: the temporaries above stand in this frame
        if (numbers && pocket_element_count(as_pocket(numbers)) && real_numbers(numbers)) {
            temps_node held;
            temps_push(&held, add_ref(as_pocket(numbers)));
            pocket* moved = moved_numbers(&held, d);
            temps_pop(&held);
            release_slot(&held.pocket);
            word* cell = &gui_items(copy.pocket)[GROUP_ITEMS];
            release_slot(cell);
            *cell = as_word(moved);
        }
        temps_pop(&copy);
        temps_pop(&group);
        release_slot(&group.pocket);
        word* cell = &gui_items(out.pocket)[g];
        release_slot(cell);
        *cell = copy.pocket;
    }
    temps_pop(&out);
    temps_pop(&from);
    release_slot(&from.pocket);
    return as_pocket(out.pocket);
}

// Groups whose item numbers can be moved; any other value is kept as given,
// for the ListView's own check to refuse.
bool groups_form(word v) {
    if (!nested(v) || pocket_rank(as_pocket(v)) > 1) return false;
    for (uint64_t g = 0; g < pocket_element_count(as_pocket(v)); g++) {
        word group = gui_items(v)[g];
        if (!nested(group) || pocket_rank(as_pocket(group)) > 1) return false;
        word numbers = pocket_element_count(as_pocket(group)) > GROUP_ITEMS ? gui_items(group)[GROUP_ITEMS] : 0;
        if (numbers && pocket_element_count(as_pocket(numbers)) && !view_whole_numbers(numbers, INT32_MIN)) return false;
    }
    return true;
}

pocket* moved(int cls, int id, word v, int d) {
    if (!v || !d) return nullptr;
    if (is_band_index(cls, id)) {
        bool ok;
        int64_t x = gui_int_of(v, &ok);
        if (!ok) return nullptr;
        // every negative place is the end: the lowest moved below 32 bits stays the lowest
        int64_t k = x + d;
        return int_scalar_from_i64(x >= INT32_MIN && k < INT32_MIN ? INT32_MIN : k);
    }
    return is_item_groups(cls, id) && groups_form(v) ? moved_groups(v, d) : nullptr;
}

}  // namespace

pocket* gui_kept_index_value(int cls, int id, word v, int io) { return moved(cls, id, v, -io); }

pocket* gui_kept_index_shown(int n, int id, word v) {
    int cls = gui_class_of(n);
    if (!is_band_index(cls, id) && !is_item_groups(cls, id)) return nullptr;
    return moved(cls, id, v, gui_index_origin() - gui_kept_index_origin(n));
}

int gui_kept_index_origin(int n) {
    int32_t* h = gui_head(n);
    return h && !(h[H_FLAGS] & OF_INDICES_FROM_ZERO) ? gui_index_origin() : 0;
}

void gui_kept_indices_upgrade(int n, int io) {
    int32_t* h = gui_head(n);
    if (!h || (h[H_FLAGS] & OF_INDICES_FROM_ZERO)) return;
    h[H_FLAGS] |= OF_INDICES_FROM_ZERO;
    int cls = h[H_CLASS];
    int id = cls == BC_COOLBAND ? ID_INDEX : cls == VC_LISTVIEW ? view_prop_ids().item_groups : -1;
    if (id < 0) return;
    if (pocket* kept = moved(cls, id, gui_other_value(n, id), -io)) gui_other_store(n, id, kept);
}

void gui_kept_indices_after_load() {
    int io = gui_index_origin();
    for (int k = 1; k < gui_object_limit(); k++) gui_kept_indices_upgrade(k, io);
}
