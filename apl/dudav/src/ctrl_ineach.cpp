// :For … :InEach: the check of the arrays walked side by side, and the item
// of one step (the index-th element of every array, as a vector).
#include <cstring>
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "tokens.h"

namespace {

// The arrays are Rarg's items (a simple array's items are its scalars).
// Signals the errors; returns the common number of elements.
uint64_t common_count(pocket* v) {
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY) return 1;
    word* d = static_cast<word*>(pocket_data(v));
    uint64_t m = pocket_element_count(v);
    pocket* first = nullptr;
    for (uint64_t j = 0; j < m; j++) {
        if (!is_pocket_word(d[j]) || !pocket_is_array(as_pocket(d[j])) || is_space_value(d[j]))
            signal_error(ERR_DOMAIN, 0, 0, "ctrl", __LINE__);
        pocket* a = as_pocket(d[j]);
        if (!first) {
            first = a;
            continue;
        }
        if (pocket_rank(a) != pocket_rank(first)) signal_error(ERR_RANK, 0, 0, "ctrl", __LINE__);
        for (unsigned k = 0; k < pocket_rank(a); k++)
            if (pocket_shape(a)[k] != pocket_shape(first)[k]) signal_error(ERR_LENGTH, 0, 0, "ctrl", __LINE__);
    }
    return pocket_element_count(first);
}

}  // namespace

void ctl_in_each(uint64_t position) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    pocket* v = as_pocket(Rarg.pocket);
    if (!pocket_is_array(v) || is_space_value(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "ctrl", __LINE__);
    // a scalar stands for its one-item ravel: the item fetch repeats it
    if (pocket_rank(v) > 1) signal_error(ERR_RANK, 0, 0, "ctrl", __LINE__);
    if (pocket_element_count(v) == 0) signal_error(ERR_LENGTH, 0, 0, "ctrl", __LINE__);
    uint64_t count = common_count(v);
    if (count == 0) {
        release_register(Rarg);
        ctl_jump(kw_link(kw_link(position)), 1);
    }
    pocket* rec = ctl_push_record(kw_depth(position), KW_INEACH, &Rarg.pocket);
    Rarg.accessor = 0;
    frame_payload(rec)[SR_COUNT] = count;
    // the names on the left of :InEach are targets, not values
    assign_target_pending = 1;
}

void ctl_in_each_item(word* out, pocket* values, uint64_t i) {
    uint64_t m = pocket_element_count(values);
    temps_node hold_values, vector;
    temps_push(&hold_values, add_ref(values));
    pocket* r = pocket_alloc(ET_NESTED, 1, m);
    memset(pocket_data(r), 0, size_t(m) * sizeof(word));
    temps_push(&vector, r);
    for (uint64_t j = 0; j < m; j++) {
        temps_node array, element;
        temps_push(&array, nullptr);
        temps_push(&element, nullptr);
        array_item_at(&array.pocket, as_pocket(hold_values.pocket), j);
        array_item_at(&element.pocket, as_pocket(array.pocket), i);
        slot_into_item(&element.pocket, as_pocket(vector.pocket), j);
        temps_pop(&element);
        temps_pop(&array);
        release_word(array.pocket);
    }
    nested_simplify(&vector.pocket);
    temps_pop(&vector);
    temps_pop(&hold_values);
    release_word(hold_values.pocket);
    *out = vector.pocket;
}
