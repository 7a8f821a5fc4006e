// Dyadic ↑ and ↓ and the engine behind them: per-axis records of copy,
// skip and fill runs, walked once to build the result with block moves.
#include <cstring>
#include "accessor.h"
#include "axis.h"
#include "error.h"
#include "interrupt_poll.h"
#include "evaluator.h"
#include "structural.h"
#include "take.h"
#include "util.h"

static const char* const SOURCE = "mixed";
constexpr int MSG_REPEATED_AXIS = 39;
constexpr int MSG_RANK_LIMIT = 46;

void take_drop(int op, int mode) {
    word l = Larg.pocket;
    if (is_pocket_word(l) && pocket_is_array(as_pocket(l)) && pocket_rank(as_pocket(l)) > 1)
        signal_error(ERR_RANK, 0, 0, SOURCE, 1699);
    accessor* a = &left_accessor;
    acc_init(a, &Larg.pocket, 0);
    if (a->rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 1699);
    unsigned n = unsigned(a->count > TAKE_MAX_AXES + 1 ? TAKE_MAX_AXES + 1 : a->count);
    unsigned axes[TAKE_MAX_AXES];
    int scalar_extension;
    if (axis_register != 0) {
        unsigned given = axis_to_index_list(axes, TAKE_MAX_AXES);
        if (given != a->count) signal_error(ERR_LENGTH, 0, 0, SOURCE, 1705);
        scalar_extension = 0;
    } else {
        if (a->count > TAKE_MAX_AXES) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, SOURCE, 1712);
        for (unsigned k = 0; k < n; k++) axes[k] = k;
        scalar_extension = 1;
    }
    acc_set_target(a, &Larg.pocket, TARGET_INTEGER, 0);
    uint64_t counts[TAKE_MAX_AXES] = {};
    uint32_t mask = 0, negative = 0;
    for (unsigned i = 0; i < n; i++) {
        if (n > 1) a->routine(a);
        int64_t c = a->value.i64;
        unsigned k = axes[i];
        if (mask & (1u << k)) signal_error(ERR_INDEX, MSG_REPEATED_AXIS, 0, SOURCE, 1724);
        counts[k] = c < 0 ? 0 - uint64_t(c) : uint64_t(c);
        mask |= 1u << k;
        if (c < 0) negative |= 1u << k;
    }
    take_drop_kernel(op, mask, counts, negative, scalar_extension, mode);
}

void dyadic_take() { take_drop(0, PROTO_INSTANTIATE); }
void dyadic_drop() { take_drop(1, PROTO_INSTANTIATE); }

// ---- the engine ----
using take_step = void (*)();
struct take_axis_record {
    take_step first, second;
    uint64_t run_count, run_amount;
};

// Walk state; the steps are never re-entered.
static take_axis_record take_records[TAKE_MAX_AXES];
static int take_record_at;             // record of the axis being walked
static uint64_t take_source_at;        // element of Rarg's ravel the next copy starts at
static uint64_t take_reader_at;        // where the argument reader stands
static accessor* take_reader;          // over Rarg
static acc_move_fn take_copy;          // its run routine
static accessor take_fill_reader;      // over the fill element
static acc_move_fn take_fill_store;

// A simple result takes interrupts between blocks of a long run; the items
// of a nested one must all be in place before it can go.
static bool take_polls;

static void take_walk_axis_runs(uint64_t runs) {
    int caller = take_record_at;
    take_record_at = caller + 1;
    const take_axis_record& rec = take_records[take_record_at];
    take_step first = rec.first, second = rec.second;
    for (uint64_t i = 0; i < runs; i++) {
        if (take_polls && (i & POLL_ITEM_MASK) == POLL_ITEM_MASK) interrupt_poll(SOURCE, __LINE__);
        first();
        second();
    }
    take_record_at = caller;
}

void take_walk_axis() { take_walk_axis_runs(take_records[take_record_at].run_count); }

static uint64_t take_block(uint64_t left) {
    return take_polls && left > POLL_ELEMENTS ? POLL_ELEMENTS : left;
}

void take_step_copy() {
    uint64_t n = take_records[take_record_at].run_count;
    accessor* r = take_reader;
    if (take_source_at != take_reader_at && r->count > 1) acc_seek(r, take_source_at, 1);
    for (uint64_t done = 0, k; done < n; done += k) {
        if (done) interrupt_poll(SOURCE, __LINE__);
        k = take_block(n - done);
        take_copy(&result_accessor, acc_transfer_source(r), k);
    }
    take_source_at += n;
    take_reader_at = take_source_at;
}

void take_step_skip() { take_source_at += take_records[take_record_at].run_amount; }

void take_step_fill() {
    uint64_t n = take_records[take_record_at].run_amount;
    for (uint64_t done = 0, k; done < n; done += k) {
        if (done) interrupt_poll(SOURCE, __LINE__);
        k = take_block(n - done);
        take_fill_store(&result_accessor, &take_fill_reader.value, k);
    }
}

static void move_register(reg_slot& to, reg_slot& from) {
    release_register(to);
    to.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

int take_drop_kernel(int op, uint32_t axis_mask, const uint64_t* counts_in, uint32_t negative_mask,
                     int scalar_extension, int mode) {
    uint64_t counts[TAKE_MAX_AXES];  // the caller's list may lie in a pocket that moves
    for (unsigned k = 0; k < TAKE_MAX_AXES; k++) counts[k] = (axis_mask >> k) & 1 ? counts_in[k] : 0;
    selassi_hook_begin();
    // A namespace (or other non-array) stands as a nested scalar holding it.
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = Rarg.pocket;
        Rarg.pocket = as_word(box);
        Rarg.accessor = 0;
    }
    pocket* arg = as_pocket(Rarg.pocket);
    bool shared_bit = Rarg.pocket == g_root[RW_ZERO] || Rarg.pocket == g_root[RW_ONE];
    unsigned type = shared_bit ? unsigned(ET_BOOLEAN) : pocket_type(arg);
    unsigned e = pocket_rank(arg);
    uint64_t arg_shape[TAKE_MAX_AXES];
    for (unsigned k = 0; k < e; k++) arg_shape[k] = arg->w[k];

    unsigned r = e;
    if (axis_mask >> e) {
        if (e != 0 || !scalar_extension) signal_error(ERR_RANK, 0, 0, SOURCE, 1592);
        r = unsigned(__builtin_ctz(~axis_mask));
    }
    if (op == 1) negative_mask = ~negative_mask;

    // Result extents first: an empty axis anywhere makes the result empty
    // however large the others are.
    uint64_t shape[TAKE_MAX_AXES];
    bool over[TAKE_MAX_AXES];
    bool overtake_any = false, unchanged = true;
    for (unsigned k = 0; k < r; k++) {
        uint64_t m = e == 0 ? 1 : arg_shape[k];
        uint64_t c = counts[k];
        uint64_t l;
        if (!((axis_mask >> k) & 1)) l = m;
        else if (op == 0) l = c;
        else l = c >= m ? 0 : m - c;
        shape[k] = l;
        over[k] = op == 0 && l > m;
        overtake_any |= over[k];
        unchanged &= l == m;
    }
    uint64_t total = shape_product_checked(r, shape);

    // Records from the last axis outwards; H (argument) and R (result) are
    // the products of the extents inside the axis. Only walked when total > 0,
    // so R never exceeds it.
    uint64_t H = 1, R = 1;
    bool flat = true;
    for (int k = int(r) - 1; k >= 0; k--) {
        uint64_t m = e == 0 ? 1 : arg_shape[k];
        uint64_t l = shape[k];
        take_axis_record& rec = take_records[k];
        rec.run_count = (over[k] ? m : l) * (flat ? H : 1);
        rec.run_amount = over[k] ? (l - m) * R : (m - l) * H;
        take_step copy = flat ? take_step_copy : take_walk_axis;
        take_step gap = over[k] ? take_step_fill : take_step_skip;
        if ((negative_mask >> k) & 1) rec.first = gap, rec.second = copy;
        else rec.first = copy, rec.second = gap;
        flat &= l == m;
        H *= m;
        R *= l;
    }

    if (unchanged && r == e) {
        move_register(Rslt, Rarg);
        return 0;
    }
    bool nested = type == ET_NESTED;
    int flag = 0;
    temps_node fill;
    temps_push(&fill, nullptr);
    bool need_fill = overtake_any || (nested && total == 0);
    if (need_fill) {
        // Rarg waits in scratch slot 5 while its prototype is made and enclosed
        release_register(reg(5));
        reg(5).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        flag = fill_element();
        fill.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        move_register(Rarg, reg(5));
    }

    // The result first: readers are set up after it, as their values may
    // hold addresses of items that an allocation would move.
    accessor* w = &result_accessor;
    w->source_type = w->target_type = type;
    w->rank = r;
    memcpy(w->shape, shape, r * sizeof(uint64_t));
    w->count = nested && total == 0 ? 1 : total;
    release_register(Rslt);
    acc_build_result(w, &Rslt.pocket);

    if (need_fill) {
        acc_init(&take_fill_reader, &fill.pocket, 0);
        acc_set_target(&take_fill_reader, &fill.pocket, type, 0);
        take_fill_store = fill_table[type][type];
    }
    if (nested && total == 0) {
        take_fill_store(w, &take_fill_reader.value, 1);
    } else if (total != 0) {
        accessor* rd = &right_accessor;
        acc_init(rd, &Rarg.pocket, 0);
        acc_set_target(rd, &Rarg.pocket, type, 0);
        take_reader = rd;
        take_polls = !nested;
        take_copy = acc_transfer_routine(w, rd);
        take_record_at = -1;
        take_source_at = 0;
        take_reader_at = 0;
        take_walk_axis_runs(1);
    }
    temps_pop(&fill);
    release_slot(&fill.pocket);
    // the empty nested result's prototype keeps any class markers
    if (!(nested && total == 0)) prototype_finish(flag, mode);
    if (nested) nested_content_kind(&Rslt.pocket);
    return flag;
}
