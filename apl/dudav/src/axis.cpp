// The axis-list reader shared by the primitives that take an axis: one
// place for its errors, so every primitive reports a bad axis alike.
#include "axis.h"
#include "error.h"
#include "evaluator.h"
#include "util.h"

constexpr int MSG_INVALID_AXIS = 43;

void axis_list_shape_check(const accessor* a) {
    if (a->rank > 1) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, "op", 1347);
    if (a->count > AXIS_LIST_MAX) signal_error(ERR_LENGTH, MSG_INVALID_AXIS, 0, "op", 1348);
}

void axis_range_check(int64_t d, unsigned limit) {
    if (d < 0 || d >= int64_t(limit)) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, "op", 1356);
}

unsigned axis_to_index_list(uint32_t* out, unsigned limit) {
    // emptied at once so an error below leaves no axis for the next primitive
    temps_node hold;
    temps_push(&hold, as_pocket(axis_register));
    axis_register = 0;
    accessor a{};
    acc_init(&a, &hold.pocket, MSG_INVALID_AXIS);
    axis_list_shape_check(&a);
    acc_set_target(&a, &hold.pocket, ET_INT32, MSG_INVALID_AXIS);
    unsigned n = unsigned(a.count);
    int64_t origin = index_origin();
    for (unsigned i = 0; i < n; i++) {
        if (n > 1) a.routine(&a);
        int64_t d = int64_t(a.value.i32) - origin;
        axis_range_check(d, limit);
        out[i] = uint32_t(d);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return n;
}
