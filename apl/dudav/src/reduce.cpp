// The reduction operator f/ and f⌿: typed fast kernels, the scalar-kernel
// path, and a general loop that applies the operand once per step from a
// resumable frame, so that defined operands never deepen the machine stack.
#include <cstring>
#include <initializer_list>
#include "arrutil.h"
#include "catenate.h"
#include "cpufeatures.h"
#include "evaluator.h"
#include "match.h"
#include "names.h"
#include "nwise.h"
#include "op.h"
#include "interrupt_poll.h"
#include "reduce.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

namespace {

// Plain words of the general loop's frame (after its three reference slots).
enum { LW_K, LW_OFFSET, LW_BASE, LW_OUT, LW_COUNT, LW_INNER, LW_M, LW_KERNEL, LW_WANTED, LW_WORDS };
constexpr unsigned LOOP_REFS = 3;
// Stands in LW_OFFSET while the current cell has no running value yet. 0 cannot serve for this,
// because offset 0 means that the first item has been taken in and the cell is complete.
constexpr uint64_t NO_OFFSET = ~uint64_t(0);

// An array seen as outer blocks of m slices of inner items: item i of slice j in block o lies at
// (o × m + j) × inner + i. Shape 2 3 4 along axis 1 gives outer 2, m 3, inner 4, and its last item
// is at (1 × 3 + 2) × 4 + 3 = 23.
struct layout {
    uint64_t outer, m, inner;
};
// Reads w[axis] unconditionally, so the array needs rank 1 or more; the callers turn scalars away
// first. An axis with nothing before or after it leaves that product at 1.
layout layout_of(pocket* a, unsigned axis) {
    layout l{1, a->w[axis], 1};
    for (unsigned k = 0; k < axis; k++) l.outer *= a->w[k];
    for (unsigned k = axis + 1; k < pocket_rank(a); k++) l.inner *= a->w[k];
    return l;
}

// Leaves the result's shape, rank and count in the shared result_accessor. A vector gives rank 0
// and count 1, the empty product, so that its reduction is a scalar of one item.
void result_shape_without(pocket* a, unsigned axis) {
    unsigned r = pocket_rank(a), j = 0;
    uint64_t n = 1;
    for (unsigned k = 0; k < r; k++)
        if (k != axis) n *= (result_accessor.shape[j++] = a->w[k]);
    result_accessor.rank = r ? r - 1 : 0;
    result_accessor.count = n;
}

// The shape is copied from result_accessor and not from a, since the allocation may move a. For
// the same reason a caller must fetch its argument pointer from Rarg again afterwards.
pocket* alloc_result(unsigned type, pocket* a, unsigned axis) {
    result_shape_without(a, axis);
    pocket* z = pocket_alloc(type, result_accessor.rank, result_accessor.count);
    memcpy(z->w, result_accessor.shape, result_accessor.rank * 8);
    return z;
}

// Hands z over to Rslt, so the caller must neither release it nor hold it in a temporaries node
// any longer.
void finish_with(pocket* z) {
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    operator_finish(1);
}

// ---- + on integer rows along the last axis: exact sums ----
// Rows from `first` on into z: int32 sums while they fit (answers the row that
// does not, its exact sum as float64 in *wide), or float64 sums (answers outer).
template <class T>
uint64_t int_row_sums(pocket* a, pocket* z, const layout& l, unsigned ztype, uint64_t first, double* wide) {
    const T* d = static_cast<const T*>(pocket_data(a));
    for (uint64_t r = first; r < l.outer; r++) {
        alignas(16) uint8_t cell[16];
        unsigned t = vector_sum(sizeof(T) == 1 ? ET_INT8 : sizeof(T) == 2 ? ET_INT16 : ET_INT32, l.m, d + r * l.m, cell);
        double x;
        // The type answered by vector_sum tells how to read the cell: four bytes of int32, or else
        // eight bytes of float64.
        if (t == ET_INT32) {
            int32_t v;
            memcpy(&v, cell, 4);
            if (ztype == ET_INT32) {
                static_cast<int32_t*>(pocket_data(z))[r] = v;
                continue;
            }
            x = v;
        } else {
            memcpy(&x, cell, 8);
            // Nothing is stored for this row: its index and its sum go back to the caller, which
            // places the sum in a wider result.
            if (ztype == ET_INT32) {
                *wide = x;
                return r;
            }
        }
        static_cast<double*>(pocket_data(z))[r] = x;
    }
    return l.outer;
}

uint64_t int_rows_of(unsigned t, pocket* a, pocket* z, const layout& l, unsigned ztype, uint64_t first, double* wide) {
    return t == ET_INT8 ? int_row_sums<int8_t>(a, z, l, ztype, first, wide)
           : t == ET_INT16 ? int_row_sums<int16_t>(a, z, l, ztype, first, wide)
                           : int_row_sums<int32_t>(a, z, l, ztype, first, wide);
}

// Row sums 5, 3000000000 and 7 show the two passes: the int32 pass stores 5 and stops with r = 1
// and wide = 3000000000; the float64 result then receives 5 by widening, wide at index 1, and the
// second pass sums from row 2 on. An answer of 0 leaves Rarg as it was, for a slower path to use.
int plus_int_rows(unsigned t, unsigned axis) {
    pocket* a = as_pocket(Rarg.pocket);
    layout l = layout_of(a, axis);
    // Rows short enough never leave int32 whatever their values; longer ones
    // are summed exactly, and from the first sum that does not fit the result
    // is float64: the rows summed so far are widened, none is summed again.
    temps_node held;
    // The node keeps the int32 result reachable while the float64 one is allocated. Its address
    // may change meanwhile, so it is read from held.pocket each time.
    temps_push(&held, alloc_result(ET_INT32, as_pocket(Rarg.pocket), axis));
    double wide = 0;
    uint64_t r = int_rows_of(t, as_pocket(Rarg.pocket), as_pocket(held.pocket), l, ET_INT32, 0, &wide);
    if (r < l.outer) {
        if (float_representation_now() != 645) {
            temps_pop(&held);
            release_slot(&held.pocket);
            return 0;
        }
        pocket* f = alloc_result(ET_FLOAT64, as_pocket(Rarg.pocket), axis);
        const int32_t* done = static_cast<const int32_t*>(pocket_data(as_pocket(held.pocket)));
        double* fd = static_cast<double*>(pocket_data(f));
        for (uint64_t k = 0; k < r; k++) fd[k] = done[k];
        fd[r] = wide;
        release_slot(&held.pocket);
        held.pocket = as_word(f);
        // Starts after the row whose sum is already in wide; when that was the last row, the loop
        // has nothing to do.
        int_rows_of(t, as_pocket(Rarg.pocket), f, l, ET_FLOAT64, r + 1, &wide);
    }
    temps_pop(&held);
    pocket* z = as_pocket(held.pocket);
    squeeze_array(z);
    finish_with(z);
    return 1;
}

// ---- + × ⌈ ⌊ slice by slice from the last item towards the first ----
struct op_plus { template <class T> T operator()(T a, T b) const { return a + b; } };
struct op_times { template <class T> T operator()(T a, T b) const { return a * b; } };
struct op_max { template <class T> T operator()(T a, T b) const { return a > b ? a : b; } };
struct op_min { template <class T> T operator()(T a, T b) const { return a < b ? a : b; } };

// Needs m of at least 1, since the last slice seeds the result. The item is the left argument and
// the running value the right one, which keeps APL's right to left order: 1 2 3 is added as 1 + (2
// + 3). That order matters for the rounding of float64 results.
template <class T, class Op> void fold_axis(const T* d, T* z, const layout& l) {
    Op op;
    for (uint64_t o = 0; o < l.outer; o++) {
        const T* cell = d + o * l.m * l.inner;
        T* out = z + o * l.inner;
        if (l.inner == 1) {
            T s = cell[l.m - 1];
            // The test comes before the decrement, so the unsigned j runs from m - 2 down to 0,
            // and not at all when m is 1.
            for (uint64_t j = l.m - 1; j-- > 0;) s = op(cell[j], s);
            *out = s;
            continue;
        }
        // Whole slices are combined at a time, so memory is read in runs instead of in strides of
        // inner. For the rows 1 2 3 and 4 5 6 along axis 0, out starts as 4 5 6 and becomes 5 7 9
        // under +.
        const T* last = cell + (l.m - 1) * l.inner;
        for (uint64_t i = 0; i < l.inner; i++) out[i] = last[i];
        for (uint64_t j = l.m - 1; j-- > 0;) {
            const T* s = cell + j * l.inner;
            for (uint64_t i = 0; i < l.inner; i++) out[i] = op(s[i], out[i]);
        }
    }
}

// Rows along the last axis by the vector kernels where they pay.
template <class T> T row_extreme(const T* d, uint64_t n, bool is_max) {
    const uint64_t* th = vector_kernel_thresholds;
    if constexpr (sizeof(T) == 8) {
        if (n > th[VK_FLOAT64_MINMAX]) return is_max ? max_float_vec(d, n) : min_float_vec(d, n);
    } else if constexpr (sizeof(T) == 4) {
        if (n > th[VK_INT32_MINMAX]) return is_max ? max_int32_vec(d, n) : min_int32_vec(d, n);
    } else if constexpr (sizeof(T) == 2) {
        if (n > th[VK_INT16_MINMAX]) return is_max ? max_int16_vec(d, n) : min_int16_vec(d, n);
    } else {
        // Two kernels serve int8, each with its own threshold; a row long enough for both takes
        // the direct one.
        if (n > th[VK_INT8_DIRECT]) return is_max ? max_int8_vec(d, n) : min_int8_vec(d, n);
        if (n > th[VK_INT8_BIASED]) return is_max ? max_int8_vec_biased(d, n) : min_int8_vec_biased(d, n);
    }
    // The first item is the seed, so n must not be 0; reduce_fast_kernels declines an empty axis
    // before coming here.
    T s = d[0];
    for (uint64_t i = 1; i < n; i++) s = is_max ? (d[i] > s ? d[i] : s) : (d[i] < s ? d[i] : s);
    return s;
}

// The result has the argument's own type, because a largest or smallest value is one of the items
// and needs no widening. Only with inner equal to 1 do the items of a cell lie side by side, as
// the row kernels require.
template <class T> void extremes(unsigned code, pocket* a, pocket* z, const layout& l) {
    const T* d = static_cast<const T*>(pocket_data(a));
    T* out = static_cast<T*>(pocket_data(z));
    bool is_max = code == TK_UPSTILE;
    if (l.inner == 1) {
        for (uint64_t o = 0; o < l.outer; o++) out[o] = row_extreme(d + o * l.m, l.m, is_max);
    } else if (is_max) {
        fold_axis<T, op_max>(d, out, l);
    } else {
        fold_axis<T, op_min>(d, out, l);
    }
}

}  // namespace

// Answers 1 with the result finished, or 0 with Rarg untouched, so that reduce_apply can try its
// next way.
int reduce_fast_kernels(word operand, unsigned axis) {
    if (operand != TK_PLUS && operand != TK_TIMES && operand != TK_UPSTILE && operand != TK_DOWNSTILE) return 0;
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return 0;
    unsigned t = pocket_type(a), r = pocket_rank(a);
    if (r == 0) return 0;
    layout l = layout_of(a, axis);
    bool fr645 = float_representation_now() == 645;
    // Only the last axis will do, because the row sums step through the data by m and take each
    // row as contiguous. Vectors are served here too, as one row.
    if (operand == TK_PLUS && (t == ET_INT8 || t == ET_INT16 || t == ET_INT32) && axis == r - 1 && l.m > 0)
        return plus_int_rows(t, axis);
    bool not_vector = l.outer > 1 || l.inner > 1;
    // An empty axis needs identity elements, which these kernels do not supply. A single row, such
    // as shape 1 5 along its last axis, is also left to the later paths.
    if (r < 2 || l.m == 0 || !not_vector) return 0;
    if (operand == TK_PLUS || operand == TK_TIMES) {
        if (t != ET_FLOAT64 || !fr645) return 0;
        pocket* z = alloc_result(ET_FLOAT64, a, axis);
        a = as_pocket(Rarg.pocket);
        // Drops the flags left by earlier arithmetic, so that the test after the fold sees only
        // what the fold raised.
        fp_flags_take();
        if (operand == TK_PLUS)
            fold_axis<double, op_plus>(static_cast<double*>(pocket_data(a)), static_cast<double*>(pocket_data(z)), l);
        else
            fold_axis<double, op_times>(static_cast<double*>(pocket_data(a)), static_cast<double*>(pocket_data(z)), l);
        if (fp_flags_take()) {
            // No register or node holds z yet, so it must be released here before the error leaves
            // the function.
            word w = as_word(z);
            release_slot(&w);
            signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
        }
        finish_with(z);
        return 1;
    }
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && !(t == ET_FLOAT64 && fr645)) return 0;
    pocket* z = alloc_result(t, a, axis);
    a = as_pocket(Rarg.pocket);
    unsigned code = unsigned(operand);
    switch (t) {
    case ET_INT8: extremes<int8_t>(code, a, z, l); break;
    case ET_INT16: extremes<int16_t>(code, a, z, l); break;
    case ET_INT32: extremes<int32_t>(code, a, z, l); break;
    default: extremes<double>(code, a, z, l); break;
    }
    finish_with(z);
    return 1;
}

// 2 f/ V: V[i] f V[i+1] for a simple vector and a scalar primitive.
int reduce_pairs(word operand) {
    if (operand < TK_PLUS || operand > TK_NOT_EQUAL || operand == 14) return 0;
    pocket* v = as_pocket(Rarg.pocket);
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_rank(v) != 1) return 0;
    unsigned t = pocket_type(v);
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64) return 0;
    uint64_t n = v->w[0];
    // Must come before the allocations, as n - 1 would wrap around. One item is accepted and gives
    // two empty arguments.
    if (n == 0) signal_error(ERR_LENGTH, 0, 0, "op", 6261);
    // The two shifted copies are the arguments of the ordinary dyadic driver.
    pocket* left = pocket_alloc(t, 1, n - 1);
    left->w[0] = n - 1;
    // The left copy goes into its register before the next allocation, which could otherwise
    // neither see it nor update its address.
    release_register(Larg);
    Larg.pocket = as_word(left);
    // held so that an interrupt between the copy's blocks releases it
    temps_node hold_right;
    temps_push(&hold_right, pocket_alloc(t, 1, n - 1));
    pocket* right = as_pocket(hold_right.pocket);
    right->w[0] = n - 1;
    left = as_pocket(Larg.pocket);
    v = as_pocket(Rarg.pocket);
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(v));
    uint8_t* l = static_cast<uint8_t*>(pocket_data(left));
    uint8_t* r = static_cast<uint8_t*>(pocket_data(right));
    if (t == ET_BOOLEAN) {
        // bytes of the first n-1 bits, and of the last n-1 (shifted up one)
        uint64_t m = n - 1, bytes = (m + 7) / 8, source_bytes = (n + 7) / 8;
        polled_blocks(bytes, "op", __LINE__, [&](uint64_t b, uint64_t e) {
            // The bits 1 0 1 1 0 give 1 0 1 1 on the left and, shifted up by one, 0 1 1 0 on the
            // right. Each right byte borrows its lowest bit from the next source byte; the bound
            // keeps the last one from reading past the data.
            for (uint64_t k = b; k < e; k++) {
                l[k] = s[k];
                r[k] = uint8_t(s[k] << 1 | (k + 1 < source_bytes ? s[k + 1] >> 7 : 0));
            }
        });
        if (m & 7) {
            // Clears the bits beyond the last item: with m = 4, 0xFF00 >> 4 is 0x0FF0, whose low
            // byte 0xF0 keeps the four leading bits.
            uint8_t keep = uint8_t(0xFF00 >> (m & 7));
            l[bytes - 1] &= keep;
            r[bytes - 1] &= keep;
        }
    } else {
        unsigned b = element_type_table[t].bytes;
        polled_blocks(n - 1, "op", __LINE__, [&](uint64_t from, uint64_t to) {
            memcpy(l + from * b, s + from * b, (to - from) * b);
            memcpy(r + from * b, s + (from + 1) * b, (to - from) * b);
        });
    }
    temps_pop(&hold_right);
    // The source may go only now, since s pointed into it during the copying.
    release_register(Rarg);
    Rarg.pocket = as_word(right);
    // the derived function waits in a temporaries node: the driver allocates
    temps_node keep;
    temps_push(&keep, as_pocket(PFUNCTION));
    PFUNCTION = operand;
    dyadic_scalar_apply();
    temps_pop(&keep);
    // Restored from the node and not from an earlier copy, as the pocket may have moved while the
    // driver allocated.
    PFUNCTION = keep.pocket;
    operator_finish(1);
    return 1;
}

namespace {

// The general loop, entered at its start or at the step after a call; the
// synchronous return of a call takes the same way as a resumption.
void general_loop(unsigned code, bool resumed) {
    // All progress lives in the frame, and f is fetched again after anything that may allocate.
    // For shape 2 3 2 along axis 1, e is 2 and m is 3: the first cell takes items 4, 2, 0, the
    // second 5, 3, 1, and then the base moves on by 6 to the next block.
    for (;;) {
        pocket* f = si_top();
        uint64_t b = of_plain(f, LW_BASE), k = of_plain(f, LW_K), e = of_plain(f, LW_INNER), m = of_plain(f, LW_M);
        if (resumed) {
            resumed = false;
            release_register(Larg);
            release_register(Rarg);
            // The value of the finished call becomes the right argument of the next one; it is
            // moved, so its reference count stays as it is.
            Rarg.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
        } else {
            if (b >= of_plain(f, LW_COUNT)) break;
            if (of_plain(f, LW_OFFSET) == NO_OFFSET) {
                release_register(Rarg);
                array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), b + k + (m - 1) * e);
                f = si_top();
                // With m equal to 1 this is 0, so the item is stored as the cell's value without
                // any call of the operand.
                of_plain(f, LW_OFFSET) = (m - 1) * e;
            }
        }
        f = si_top();
        uint64_t offset = of_plain(f, LW_OFFSET);
        if (offset != 0 && offset >= e) {
            uint64_t o = offset - e;
            release_register(Larg);
            array_item_at(&Larg.pocket, as_pocket(of_ref(f, 3)), b + k + o);
            f = si_top();
            // Recorded before the call, because a resumption knows the position only from the
            // frame.
            of_plain(f, LW_OFFSET) = o;
            // Only the very last call may go without a value, and only when
            // the caller does not want one.
            if (o == 0 && k + 1 == e && b + e * m >= of_plain(f, LW_COUNT)) result_expected = uint8_t(of_plain(f, LW_WANTED));
            apply_frame_operand(f);
            resumed = true;
            continue;
        }
        // the cell's value goes to the next result slot
        word* items = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
        items[of_plain(f, LW_OUT)++] = Rarg.pocket;
        // The result slot now owns the value, so Rarg is cleared without a release.
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        of_plain(f, LW_OFFSET) = NO_OFFSET;
        if (++of_plain(f, LW_K) >= e) {
            of_plain(f, LW_K) = 0;
            of_plain(f, LW_BASE) += e * m;
        }
    }
    pocket* f = si_top();
    // The loop may have changed this flag for its calls, so the caller's own wish is put back
    // before finishing.
    result_expected = uint8_t(of_plain(f, LW_WANTED));
    operator_finish(0);
}

// A negative axis means that the caller named none; the index is then worked out by
// single_axis_index, which is told whether the function is / or not.
unsigned take_axis(unsigned code, int axis) {
    if (axis >= 0) return unsigned(axis);
    return single_axis_index(code == TK_SLASH);
}

}  // namespace

// The ways are tried from the cheapest to the most general: typed kernels, a scalar returned
// unchanged, the scalar kernels, the identity for empty arguments, and last the loop. A left
// argument turns the call into an n-wise reduction before any of them.
void reduce_apply(int resuming, unsigned code, int axis_in) {
    if (resuming) {
        pocket* f = si_top();
        // the count word includes the slot keeping the walk's next token
        if (is_nwise_frame(f)) return nwise_reduce(1, code, 0);
        general_loop(code, true);
        return;
    }
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, "op", 1552);
    word operand = tp_word(PFUNCTION, TP_LEFT);
    bool array = is_pocket_word(Rarg.pocket) && pocket_is_array(as_pocket(Rarg.pocket));
    unsigned rank = array ? pocket_rank(as_pocket(Rarg.pocket)) : 0;
    unsigned axis = take_axis(code, axis_in);
    if (Larg.pocket) return nwise_reduce(0, code, axis);
    if (!array) {
        if (is_space_value(Rarg.pocket)) {
            Rslt.pocket = Rarg.pocket;
            Rarg.pocket = 0;
            Rarg.accessor = 0;
            operator_finish(1);
            return;
        }
        signal_error(ERR_DOMAIN, 0, 0, "op", 1567);
    }
    if (reduce_fast_kernels(operand, axis)) return;
    if (rank == 0) {
        if (Rslt.pocket) release_slot(&Rslt.pocket);
        Rslt.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        operator_finish(1);
        return;
    }
    if (operand < SMALL_VALUE_LIMIT && scalar_reduce_run(unsigned(operand), axis)) {
        operator_finish(1);
        return;
    }
    // Fetched anew, since the attempts above may have allocated before declining.
    pocket* a = as_pocket(Rarg.pocket);
    layout l = layout_of(a, axis);
    result_shape_without(a, axis);
    uint64_t count = 1;
    for (unsigned k = 0; k < rank; k++) count *= a->w[k];
    // An argument without items can still have a non-empty result: shape 0 3 along axis 0 gives
    // three identity elements. Past this point m and inner are at least 1, which the loop's m - 1
    // relies on.
    if (count == 0) {
        result_accessor.target_type = ET_NESTED;
        reduction_identity_result(operand);
        return;
    }
    // Saved before the frame is begun and kept in it, as the flag is overwritten for the operand's
    // calls.
    uint8_t wanted = result_expected;
    operator_result_begin(code, LOOP_REFS + LW_WORDS, LOOP_REFS);
    pocket* f = si_top();
    of_plain(f, LW_K) = 0;
    of_plain(f, LW_OFFSET) = NO_OFFSET;
    of_plain(f, LW_BASE) = 0;
    of_plain(f, LW_OUT) = 0;
    of_plain(f, LW_COUNT) = count;
    of_plain(f, LW_INNER) = l.inner;
    of_plain(f, LW_M) = l.m;
    of_plain(f, LW_KERNEL) = 0;
    of_plain(f, LW_WANTED) = wanted;
    // With more than two items in a cell, the first call's value is the right argument of the
    // second, so it must be returned.
    if (l.m > 2) result_expected = 1;
    general_loop(code, false);
}
