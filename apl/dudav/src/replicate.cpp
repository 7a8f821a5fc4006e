// Replicate and expand along one axis: the set-up that sums the left argument
// and shapes the result, the run copier for Boolean selections and the
// general copier; Boolean compress goes to the kernels first.
#include <cstring>
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "replicate.h"
#include "root.h"
#include "structural.h"

// Copies cells of Rarg along one axis as often as Larg says, putting fill cells where it holds a
// negative count or, in expand, a zero. Set-up checks the arguments, leaves the totals in
// replicate_state and the result's shape in result_accessor, and may finish early. The routine
// then allocates Rslt, aims the readers again, works out F, A and C, and offers a replicate to the
// compress kernels before running one of two copiers. The copiers rely on all of this having been
// done in that order. A fill, when needed, stays in scratch register 5 until the routine ends.
static const char* const SOURCE = "mixed";

replicate_counts replicate_state;
accessor fill_accessor;

#define fill_register (reg(5))

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static bool numeric_class(unsigned type) { return element_type_table[type].class_bits & ETC_NUMERIC; }

// Hands the reference over instead of adding one; the source slot is emptied so that a later
// release of it cannot drop the pocket Rslt now owns.
static void move_to_result(reg_slot& from) {
    release_register(Rslt);
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

static void shared_empty_result(unsigned type) {
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(numeric_class(type) ? shared_empty_numeric() : shared_empty_char()));
}

// The 1 bits of a Boolean Larg (vector: over its elements; shared int8 0/1:
// the data byte; Boolean scalar: the top bit of its data byte).
static uint64_t left_bit_count() {
    accessor* l = &left_accessor;
    if (l->source_type != ET_BOOLEAN) return l->data[0] != 0;
    if (l->rank == 0) return (l->data[0] & 0x80) != 0;
    return bits_count_prefix(l->data, l->count);
}

// The right reader, with Rarg's own type as target.
static void right_reader_init() {
    acc_init(&right_accessor, &Rarg.pocket, 0);
    acc_set_target(&right_accessor, &Rarg.pocket, right_accessor.source_type, 0);
}

// The fill of Rarg into scratch register 5 (Rarg is kept); returns the
// class-marker flag.
static int prepare_fill() {
    // Rarg and register 5 share one pocket while the fill is made, hence the added reference.
    // Afterwards register 5's reference goes back to Rarg, and the pocket found in Rslt moves to
    // register 5, which leaves Rslt empty for the real result. Both readers are then set up again
    // because their slots were rewritten.
    pocket* r = as_pocket(Rarg.pocket);
    add_ref(r);
    release_register(fill_register);
    fill_register.pocket = as_word(r);
    int flag = fill_element();
    release_register(Rarg);
    Rarg.pocket = fill_register.pocket;
    fill_register.pocket = 0;
    fill_register.accessor = 0;
    fill_register.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.cursor = 0;
    Rslt.accessor = 0;
    right_reader_init();
    acc_init(&fill_accessor, &fill_register.pocket, 0);
    acc_set_target(&fill_accessor, &fill_register.pocket, right_accessor.source_type, 0);
    return flag;
}

// Needs s.L set and, unless Larg is Boolean, an integer target on the left reader. For 2 0 ¯1 3 it
// gives T = 6, Z = 1, N = 1 and P = 2.
void replicate_left_sums() {
    replicate_counts& s = replicate_state;
    accessor* l = &left_accessor;
    s.T = s.Z = s.N = 0;
    if (l->source_type == ET_BOOLEAN && l->count > 1) {
        s.T = s.P = left_bit_count();
        s.Z = s.L - s.T;
        return;
    }
    uint64_t n = l->count, t = 0, z = 0, neg = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (n > 1) l->routine(l);
        int64_t v = l->value.i64;
        uint64_t m = uint64_t(v);
        if (v < 0) {
            neg++;
            // Negating as unsigned keeps the magnitude right even for the smallest int64, whose
            // negation does not fit the signed type.
            m = uint64_t(0) - m;
        } else if (v == 0) {
            z++;
        }
        uint64_t before = t;
        // An unsigned sum that wrapped is smaller than it was before the addition.
        t += m;
        if (t < before) signal_error(ERR_LIMIT, 0, 0, SOURCE, 1493);
    }
    if (s.L != l->count) {
        // a one-item left argument extended to the axis
        z *= s.L;
        // L differs from the count for a single element alone, so z and neg are 0 or 1 here and
        // cannot overflow, while t needs the checked product: ¯2 over an axis of 5 gives N = 5 and
        // T = 10.
        neg *= s.L;
        t = checked_multiply(t, s.L);
    }
    s.T = t;
    s.Z = z;
    s.N = neg;
    s.P = s.L - neg - z;
}

int replicate_expand_setup(int axis, int default_last, int expand, int* flag) {
    replicate_counts& s = replicate_state;
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    acc_init(l, &Larg.pocket, 0);
    acc_init(r, &Rarg.pocket, 0);
    if (axis < 0) axis = int(single_axis_index(default_last));
    if (l->rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 1177);
    uint64_t extent = r->rank ? r->shape[axis] : 1;
    s.L = l->count;
    s.N = 0;
    if (!expand && l->count == 1) s.L = extent;
    bool shared01 = Larg.pocket == g_root[RW_ZERO] || Larg.pocket == g_root[RW_ONE];
    bool boolean_left = l->source_type == ET_BOOLEAN || (!expand && shared01);
    // The run copier pairs bit i with cell i, so the lengths must agree unless Rarg is a single
    // element to repeat. An expand such as 1 0 1\A with two cells has L = 3 against an extent of 2
    // and takes the general way.
    s.boolean_path = boolean_left && r->source_type != ET_BOOLEAN && (r->count == 1 || s.L == extent);
    if (s.boolean_path) {
        s.T = s.P = left_bit_count();
        s.Z = l->count - s.T;
        if (l->count == 1 && (!expand || r->count == 1)) {
            // The rank test keeps a scalar Rarg out, because 1/5 has to become a one-item vector.
            if (s.T == 1 && r->rank >= 1) {
                move_to_result(Rarg);  // 1/A is A itself
                return -1;
            }
            if (s.T == 0 && !expand && r->rank <= 1 && is_array_word(Rarg.pocket) &&
                pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_SIMPLE_ARRAY) {
                shared_empty_result(r->source_type);
                return -1;
            }
            // extended over the axis: every cell taken, or none
            s.P = s.T * s.L;
            s.Z = s.L - s.P;
            s.T = s.P;
        }
    } else {
        acc_set_target(l, &Larg.pocket, TARGET_INTEGER, 0);
        replicate_left_sums();
    }
    // An extent of 1 stretches to fit. Otherwise replicate uses up one cell per left element, but
    // expand one per positive element, as its zeros and negatives produce fill.
    if (r->rank > 0 && extent != 1 && extent != (expand ? s.P : s.L))
        signal_error(ERR_LENGTH, 0, 0, SOURCE, 1240);
    // With no positive element the result is either all fill or empty, and an empty nested result
    // still needs a prototype.
    if (s.N > 0 || expand || s.P == 0) {
        *flag = prepare_fill();
        r = &right_accessor;
    }
    acc_set_target(r, &Rarg.pocket, r->source_type, 0);
    accessor* w = &result_accessor;
    w->source_type = r->source_type;
    w->target_type = r->source_type;
    if (r->rank == 0) {
        w->rank = 1;
    } else {
        w->rank = r->rank;
        memcpy(w->shape, r->shape, r->rank * sizeof(uint64_t));
    }
    // the shared scalars 0 and 1 are int8: 3/1 is still a Boolean vector
    if (Rarg.pocket == g_root[RW_ZERO] || Rarg.pocket == g_root[RW_ONE]) w->source_type = ET_BOOLEAN;
    // Zeros add nothing to a replicate but one fill cell each to an expand: 2 0 ¯1 3 makes 6 cells
    // along the axis in the first case and 7 in the second.
    uint64_t along = s.T;
    if (expand) {
        along = s.T + s.Z;
        if (along < s.T) signal_error(ERR_LIMIT, 0, 0, SOURCE, 1264);
    }
    w->shape[r->rank == 0 ? 0 : axis] = along;
    w->count = shape_product_checked(w->rank, w->shape);
    return axis;
}

// ---- copiers ----
// Store n copies of the reader's current value (a single-element source or the fill).
static inline void store_repeat(accessor* w, accessor* from, uint64_t n) {
    if (n == 0) return;
    unsigned value_type = from->target_type < ACC_TYPES ? from->target_type : unsigned(ET_INT64);
    fill_table[value_type][w->source_type](w, &from->value, n);
}

// Walks Larg once per frame. The reader is moved lazily: next says where the coming cell starts,
// src where the reader stands, and a seek happens when they differ, so neighbouring cells taken
// once are read straight on.
void replicate_copy_general(int expand) {
    replicate_counts& s = replicate_state;
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    accessor* w = &result_accessor;
    const uint64_t C = s.C, A = s.A;
    const bool single = r->count <= 1;
    acc_move_fn copy = single ? nullptr : copy_table[r->source_type][w->source_type];
    uint64_t src = 0, next = 0;  // the reader's position and the next cell's, in elements
    const uint64_t left_count = l->count;
    for (uint64_t f = 0; f < s.F; f++) {
        if (left_count > 1) acc_seek(l, 0, 1);
        for (uint64_t i = 0; i < s.L; i++) {
            if (left_count > 1) l->routine(l);
            int64_t n = l->value.i64;
            if (n > 0) {
                if (single) {
                    store_repeat(w, r, uint64_t(n) * C);
                } else {
                    if (src != next) {
                        acc_seek(r, next, 1);
                        src = next;
                    }
                    if (n > 1 && C == 1) {
                        acc_seek(r, src, 0);  // fetch the one element, store it n times
                        store_repeat(w, r, uint64_t(n));
                        acc_seek(r, src + 1, 1);
                    } else {
                        copy(w, r, C);
                        // Each further copy of a cell wider than one element has to go back to the
                        // cell's start, as copying moved the reader past it.
                        for (int64_t k = 1; k < n; k++) {
                            acc_seek(r, src, 1);
                            copy(w, r, C);
                        }
                    }
                    src += C;
                }
                // With an axis extent of 1 all left elements of a frame share the same cell, so
                // next stays put until the frame ends.
                if (A != 1) next += C;
            } else {
                // A count of ¯2 gives k = 2 fill cells; a zero gives none, or one in expand.
                uint64_t k = uint64_t(0) - uint64_t(n);
                if (k == 0 && expand) k = 1;
                if (k) store_repeat(w, &fill_accessor, k * C);
                // In replicate a zero or negative element still uses up its right cell; in expand
                // it does not.
                if (!expand && A != 1) next += C;
            }
        }
        if (A == 1) next += C;
    }
}

// The bit of Larg at position i (the shared int8 scalars hold 0 or 1 in their byte).
static inline unsigned left_bit(const accessor* l, uint64_t i) {
    if (l->source_type != ET_BOOLEAN) return l->data[0] != 0;
    return (l->data[i >> 3] >> (7 - (i & 7))) & 1;
}

// Handles runs of equal bits with one copy, fill or skip. ones and zeros hold what is left of the
// frame, and the frame ends when both reach 0.
void replicate_copy_runs(int expand) {
    replicate_counts& s = replicate_state;
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    accessor* w = &result_accessor;
    const uint64_t C = s.C;
    const bool single = r->count <= 1;
    acc_move_fn copy = single ? nullptr : copy_table[r->source_type][w->source_type];
    uint64_t src = 0;
    const bool one_left = l->count == 1;
    for (uint64_t f = 0; f < s.F; f++) {
        uint64_t ones, zeros;
        if (one_left) {
            ones = left_bit(l, 0) ? s.L : 0;
            zeros = s.L - ones;
        } else {
            ones = s.P;
            zeros = s.Z;
        }
        uint64_t i = 0;
        while (ones | zeros) {
            unsigned kind = one_left ? (ones != 0) : left_bit(l, i);
            uint64_t k = 1;
            // While both kinds remain, a differing bit must lie ahead, so the scan needs no bound
            // check. For 1 1 0 1 0 0 it finds runs of 2, 1 and 1, and then the last two zeros are
            // taken without scanning.
            if (!ones || !zeros) {
                k = ones + zeros;  // the rest is one run
            } else {
                while (left_bit(l, i + k) == kind) k++;
            }
            i += k;
            if (kind) {
                ones -= k;
                if (single) {
                    store_repeat(w, r, k * C);
                } else {
                    copy(w, r, k * C);
                    src += k * C;
                }
            } else {
                zeros -= k;
                if (expand) {
                    store_repeat(w, &fill_accessor, k * C);
                } else if (!single) {
                    // Skipped cells move the reader explicitly, since no copy does it for them.
                    src += k * C;
                    acc_seek(r, src, 1);
                }
            }
        }
    }
}

// ---- the routine ----
void replicate_expand_axis(int axis, int default_last, int expand, int mode) {
    selassi_hook_begin();
    if (!is_array_word(Rarg.pocket)) {
        // a namespace is read as the one item of a scalar
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = Rarg.pocket;
        Rarg.pocket = as_word(box);
        Rarg.accessor = 0;
    }
    int flag = 0;
    // A negative k means Rslt is already complete, leaving just register 5 to release.
    int k = replicate_expand_setup(axis, default_last, expand, &flag);
    if (k >= 0) {
        replicate_counts& s = replicate_state;
        accessor* r = &right_accessor;
        accessor* w = &result_accessor;
        if (w->count > 0) {
            acc_build_result(w, &Rslt.pocket);
            // the allocation may have moved the arrays whose items the readers hold
            r = &right_accessor;
            acc_set_target(r, &Rarg.pocket, r->source_type, 0);
            if (fill_register.pocket) acc_set_target(&fill_accessor, &fill_register.pocket, r->source_type, 0);
            if (left_accessor.count > 1) acc_seek(&left_accessor, 0, 1);
            // For shape 2 3 4 and k = 1 this gives F = 2, A = 3 and C = 4.
            s.F = s.C = 1;
            s.A = r->rank ? r->shape[k] : 1;
            for (int j = 0; j < k; j++) s.F *= r->shape[j];
            for (unsigned j = unsigned(k) + 1; j < r->rank; j++) s.C *= r->shape[j];
            // The kernels write into Rslt directly, so they can be tried only now that it is
            // allocated; when they decline, they have written nothing.
            if (!(!expand && compress_kernels(k))) {
                if (s.boolean_path)
                    replicate_copy_runs(expand);
                else
                    replicate_copy_general(expand);
            }
            prototype_finish(flag, mode);
        } else if (w->rank == 1 && w->source_type != ET_NESTED) {
            shared_empty_result(w->source_type);
        } else if (w->source_type == ET_NESTED) {
            // Set-up skips the fill when Larg has positive elements and no negatives, yet the
            // result can still be empty through another axis of length 0. The result's accessor is
            // saved so that its shape survives making the fill.
            if (!fill_register.pocket) {
                accessor saved = *w;
                prepare_fill();
                *w = saved;
            }
            w->count = 1;  // the prototype item every empty nested array keeps
            acc_build_result(w, &Rslt.pocket);
            acc_set_target(&fill_accessor, &fill_register.pocket, ET_NESTED, 0);
            store_repeat(w, &fill_accessor, 1);
        } else {
            acc_build_result(w, &Rslt.pocket);
        }
        if (w->source_type == ET_NESTED) nested_content_kind(&Rslt.pocket);
    }
    release_register(fill_register);
}

void replicate_last_handler() { replicate_expand_axis(-1, 1, 0, PROTO_INSTANTIATE); }
void replicate_first_handler() { replicate_expand_axis(-1, 0, 0, PROTO_INSTANTIATE); }
void expand_last_handler() { replicate_expand_axis(-1, 1, 1, PROTO_INSTANTIATE); }
void expand_first_handler() { replicate_expand_axis(-1, 0, 1, PROTO_INSTANTIATE); }
