// Reduction along one axis with a dyadic scalar function's kernel record:
// whole slices are gathered into contiguous buffers and combined by one
// direct-kernel call per slice, from the last slice to the first.
#include <cstring>
#include "arith_direct.h"
#include "heap.h"
#include "reduce.h"
#include "root.h"
#include "structural.h"
#include "tokens.h"

// Folds an array along one axis by handing whole slices to a kernel, with the running result as
// right operand. scalar_reduce_run refuses what it can't handle, then run_with_restart picks a
// record and calls kernel_reduce; an overflow jump comes back to run_with_restart, which tries
// again with a later record. State passes through globals: right_accessor must describe Rarg
// before kernel_reduce starts, and the operand, result and count globals must be filled before a
// direct kernel runs.
uint64_t operator_restart_count;
// returns_twice warns the compiler that control can come back from this call a second time, so it
// must not rely on register values cached across it.
extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

namespace {

// Element i of slice j in outer block o sits at index (o × m + j) × inner + i. Shape 2 3 4 along
// axis 1 gives outer 2, m 3, inner 4, so slice 1 of block 1 starts at (3 + 1) × 4 = 16.
struct axis_layout {
    uint64_t outer, m, inner;
};

axis_layout layout_of(const accessor& a, unsigned axis) {
    axis_layout l{1, a.shape[axis], 1};
    for (unsigned k = 0; k < axis; k++) l.outer *= a.shape[k];
    for (unsigned k = axis + 1; k < a.rank; k++) l.inner *= a.shape[k];
    return l;
}

// The argument's shape without the axis.
unsigned shape_without(const accessor& a, unsigned axis, uint64_t* out) {
    unsigned j = 0;
    for (unsigned k = 0; k < a.rank; k++)
        if (k != axis) out[j++] = a.shape[k];
    return j;
}

void reshape_rarg(const accessor& a, unsigned axis) {
    uint64_t shape[15];
    unsigned r = shape_without(a, axis, shape);
    reshape_array(r, shape, PROTO_KEEP);
}

// Slice j of elements `bytes` wide (0: bits) into dst as outer × inner elements.
void gather_slice(uint8_t* dst, const uint8_t* src, unsigned bytes, uint64_t j, const axis_layout& l) {
    // A slice is not contiguous in the source unless outer is 1, so one run of inner elements is
    // copied per outer block.
    if (bytes) {
        uint64_t run = l.inner * bytes;
        for (uint64_t o = 0; o < l.outer; o++) memcpy(dst + o * run, src + ((o * l.m + j) * l.inner) * bytes, run);
        return;
    }
    uint64_t total = l.outer * l.inner;
    // The bit loop below only sets ones, so the buffer must start as zeros.
    memset(dst, 0, (total + 7) / 8);
    uint64_t out = 0;
    for (uint64_t o = 0; o < l.outer; o++) {
        uint64_t s = (o * l.m + j) * l.inner;
        // Bytes can be copied whole only when source position, target position and run length all
        // fall on byte boundaries; otherwise bits move singly, highest bit of a byte first. With s
        // = 9 the bit is read from byte 1 under mask 0x40.
        if ((s & 7) == 0 && (out & 7) == 0 && (l.inner & 7) == 0) {
            memcpy(dst + out / 8, src + s / 8, l.inner / 8);
            out += l.inner;
            continue;
        }
        for (uint64_t i = 0; i < l.inner; i++, s++, out++)
            if ((src[s >> 3] >> (7 - (s & 7))) & 1) dst[out >> 3] |= uint8_t(0x80 >> (out & 7));
    }
}

unsigned type_bytes(unsigned t) { return t == ET_BOOLEAN ? 0 : element_type_table[t].bytes; }
// Rounds up to whole 8-byte words: 65 bits take 2 words, and five 2-byte elements (10 bytes) also
// take 2.
uint64_t buffer_words(unsigned t, uint64_t n) {
    return t == ET_BOOLEAN ? (n + 63) / 64 : (n * element_type_table[t].bytes + 7) / 8;
}

// Converts n elements of type `from` at src into dst as type `to`.
void convert_buffer(void* dst, const void* src, unsigned from, unsigned to, uint64_t n) {
    // The plain copy moves whole words, so both buffers need room up to the rounded size, not just
    // for n elements.
    if (from == to) {
        memcpy(dst, src, buffer_words(to, n) * 8);
        return;
    }
    accessor c;
    memset(&c, 0, sizeof c);
    c.data = c.cursor = const_cast<uint8_t*>(static_cast<const uint8_t*>(src));
    c.count = n;
    c.source_type = from;
    c.target_type = to;
    c.bit_mask = 0x80;
    if (to == ET_BOOLEAN)
        to_boolean_table[from](dst, &c);
    else
        bulk_convert_table[from][to](dst, &c);
}

void load_tolerances() {
    tolerance_float = comparison_tolerance();
    tolerance_decimal = decimal_comparison_tolerance();
    if (float_representation == 1287) tolerance_float = dq_to_double(tolerance_decimal);
}

// Words of a 16-byte-aligned run, with room to align it.
inline uint64_t aligned_words(uint64_t w) { return w + 2; }
// Moves the address up by at most 15 bytes, which the two extra words of aligned_words cover.
inline uint8_t* align16(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

}  // namespace

// The identity is built before Rarg is released, so a record without one signals its error with
// the argument still in place. The outcome is a scalar; the caller spreads it over the result
// shape.
void reduction_identity(const scalar_kernel_record* record) {
    pocket* z;
    switch (record->identity_code) {
    case 0: z = add_ref(shared_zero()); break;
    case 1: z = add_ref(shared_one()); break;
    case 2: z = float_scalar(1.7976931348623157e308); break;
    case 3: z = float_scalar(-1.7976931348623157e308); break;
    case 4:
    case 5: {
        decQuad v = dq_from_string("9.999999999999999999999999999999999E6144");
        if (record->identity_code == 5) v = dq_minus(v);
        z = decf_scalar(&v);
        break;
    }
    default: signal_error(ERR_DOMAIN, 0, 0, "arith", 1303);
    }
    release_register(Rarg);
    Rarg.pocket = as_word(z);
}

void kernel_reduce(const scalar_kernel_record* record, unsigned axis) {
    const scalar_kernel_record* R = record;
    result_offset = 0;
    left_offset = 0;
    accessor a = right_accessor;  // shape and type of the argument
    axis_layout l = layout_of(a, axis);
    uint64_t count = l.outer * l.inner;
    // An empty axis gives the identity in every result position: shape 2 0 3 along axis 1 becomes
    // 2 3, filled with six identities.
    if (l.m == 0) {
        reduction_identity(R);
        uint64_t shape[15];
        unsigned r = shape_without(a, axis, shape);
        reshape_array(r, shape, PROTO_KEEP);
        return;
    }
    // With one slice the function is never applied and the elements stand as they are; with no
    // result elements there is nothing to compute. Past this point m is at least 2, which the
    // slice indexes m - 2 and m - 1 rely on.
    if (l.m == 1 || count == 0) {
        reshape_rarg(a, axis);
        return;
    }
    scalar_fn_descriptor* desc = &scalar_fn_descriptor_tables.dyadic[R->owner_code];
    if (count == 1 && desc->whole_reduction) {
        // The rank must be set first, because the whole-array routines shape their result from it.
        // An answer of 0 means they declined, and the general path goes on.
        result_accessor.rank = a.rank - 1;
        if (desc->whole_reduction()) return;
    }
    const scalar_kernel_record* records = scalar_fn_descriptor_tables.dyadic_records;
    uint64_t top = desc->top_record;
    // Each result is fed back as the next right operand in the conversion type, so a record whose
    // result outranks that type is passed over for a later one, up to the top record.
    while (element_type_table[R->result_type].promotion_rank > element_type_table[R->conversion_type].promotion_rank &&
           uint64_t(R - records) < top) {
        R++;
        operator_restart_count++;
    }
    unsigned t = a.source_type, c = R->conversion_type, rt = R->result_type;
    if (t == ET_BOOLEAN && desc->boolean_reduction && bool_reduce_layout_ok(R->owner_code, l.outer, l.inner) &&
        (R->owner_code < 17 || R->owner_code == TK_EQUAL || R->owner_code == TK_NOT_EQUAL || l.inner == 1)) {
        // Must be set before the call, since the run-based Boolean reduction reads its function
        // from here.
        boolean_run_code = R->owner_code;
        desc->boolean_reduction(axis, l.m, l.outer, l.inner);
        return;
    }
    if (!R->direct_kernel) signal_error(ERR_DOMAIN, 0, 0, "arith", 1402);
    constexpr uint32_t gatherable = (1u << ET_BOOLEAN) | (1u << ET_INT8) | (1u << ET_INT16) | (1u << ET_INT32) |
                                    (1u << ET_FLOAT64) | (1u << ET_CMPX) | (1u << ET_DECF_DPD);
    if (!((gatherable >> t) & 1)) signal_error(ERR_DOMAIN, 0, 0, "arith", 1402);

    // One block: the result, then the argument converted whole when its type
    // is not the kernel's, then the left and right slice buffers.
    unsigned rank = a.rank - 1;
    uint64_t res_words = buffer_words(rt, count) + (rt == ET_BOOLEAN);
    uint64_t conv_words = t == c ? 0 : aligned_words(buffer_words(c, a.count));
    uint64_t slice_words = buffer_words(c, count);
    // Sized for the larger of the operand and result forms of a slice.
    if (buffer_words(rt, count) > slice_words) slice_words = buffer_words(rt, count);
    uint64_t total = 3 + rank + res_words + conv_words + 2 * aligned_words(slice_words);
    // A sum that wrapped round to less than one of its parts is caught here and ends in a limit
    // error.
    if (total < res_words) signal_error(ERR_LIMIT, 0, 0, "arith", 495);
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    word* b = heap_alloc_aligned(total, rank, element_type_table[rt].align_words);
    pocket* z = reinterpret_cast<pocket*>(b);
    z->ref_count = 1;
    z->flags = pocket_flags_template[rt][rank];
    uint64_t shape[15];
    shape_without(a, axis, shape);
    memcpy(z->w, shape, rank * 8);
    // Rslt owns the block before any kernel runs, so if an overflow jump abandons this attempt,
    // the next one finds the block there and releases it.
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    uint8_t* res = static_cast<uint8_t*>(pocket_data(z));
    b[3 + rank + res_words - 1] = 0;
    // No allocation from here to the end: the addresses stay valid.
    const uint8_t* src = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint8_t* free = res + res_words * 8;
    if (t != c) {
        uint8_t* conv = align16(free);
        convert_buffer(conv, src, t, c, a.count);
        src = conv;
        free += conv_words * 8;
    }
    uint8_t* left = align16(free);
    uint8_t* right = align16(left + slice_words * 8);
    if (R->tolerant) load_tolerances();

    memset(&left_operand, 0, sizeof left_operand);
    memset(&right_operand, 0, sizeof right_operand);
    left_operand.is_array = right_operand.is_array = 1;
    left_operand.data = left;
    right_operand.data = right;
    result_accessor.data = result_accessor.cursor = res;
    result_accessor.count = count;
    result_accessor.rank = rank;
    result_accessor.source_type = result_accessor.target_type = rt;
    memcpy(result_accessor.shape, shape, rank * 8);
    direct_count = count;
    unsigned cb = type_bytes(c);
    int checked = post_check_prologue(R);
    // The first call combines the last two slices, as APL evaluates from the right. For -/ 10 4 3
    // 1 it computes 3-1=2, then the loop does 4-2=2 and 10-2=8.
    gather_slice(left, src, cb, l.m - 2, l);
    gather_slice(right, src, cb, l.m - 1, l);
    R->direct_kernel();
    // Runs j from m - 3 down to 0, and not at all when m is 2. The test comes before the
    // decrement, so the unsigned index never wraps inside the body.
    for (uint64_t j = l.m - 2; j-- > 0;) {
        // The running result must be copied out first, because the next kernel call writes over
        // res.
        convert_buffer(right, res, rt, c, count);
        gather_slice(left, src, cb, j, l);
        R->direct_kernel();
    }
    // Gives back the conversion and slice buffers behind the result; src, left and right must not
    // be used after this.
    pocket_truncate_words(b, 3 + rank + res_words);
    if (checked) R->post_check();
}

// The reduction by a dyadic scalar function through its kernel records, with
// the overflow restart into the next wider record.
namespace {
// Answers null when the function has no records or its pre-check says so. A verdict v above 1
// counts back from the top record: top 12 and v 2 give record 10.
const scalar_kernel_record* select_record(unsigned code, unsigned t, bool short_axis, uint64_t retries) {
    scalar_fn_descriptor* d = &scalar_fn_descriptor_tables.dyadic[code];
    if (d->top_record == 0) return nullptr;
    if (d->operator_pre_check) {
        uint32_t v = d->operator_pre_check(code, t, t);
        if (v == VERDICT_DONE) return nullptr;
        if (v > 1) return &scalar_fn_descriptor_tables.dyadic_records[d->top_record - v];
    }
    const scalar_kernel_record* recs = scalar_fn_descriptor_tables.dyadic_records;
    uint64_t i = d->kernel_index[t];
    // A longer axis accumulates over several steps, so it starts at the highest record marked 2
    // above the type's own one, if there is such a record.
    if (!short_axis)
        for (uint64_t k = d->top_record; k > i; k--)
            if (recs[k].selection_mark == 2) {
                i = k;
                break;
            }
    // Each retry moves on at least one record, skipping those whose result type differs from their
    // operand type, and stops at the top record.
    for (uint64_t r = 0; r < retries && i < d->top_record; r++) {
        do i++;
        while (i < d->top_record && recs[i].conversion_type != recs[i].result_type);
    }
    return &recs[i];
}

// Locals that change after the setjmp and are read after the jump must be volatile, or their
// values would be undefined. On a restart, temporaries made since mark are released and
// right_accessor is set up afresh from Rarg, as the failed attempt may have changed it.
__attribute__((noinline)) void run_with_restart(unsigned code, unsigned axis, bool short_axis) {
    volatile uint64_t retries = 0;
    temps_node* volatile mark = g_temps_head;
    if (fast_setjmp(overflow_restart_point)) {
        retries = retries + 1;
        operator_restart_count++;
        temps_release_above(mark);
        acc_init(&right_accessor, &Rarg.pocket, 0);
    }
    const scalar_kernel_record* r = select_record(code, right_accessor.source_type, short_axis, retries);
    kernel_reduce(r, axis);
}
}  // namespace

int scalar_reduce_run(unsigned code, unsigned axis) {
    if (code < 2 || code >= DYADIC_SCALAR_CODES) return 0;
    acc_init(&right_accessor, &Rarg.pocket, 0);
    unsigned t = right_accessor.source_type;
    if (pocket_kind_of(as_pocket(Rarg.pocket)) != KIND_SIMPLE_ARRAY || t >= ACC_TYPES) return 0;
    if (element_type_table[t].class_bits & ETC_CHAR) return 0;
    if (t == ET_INT64 || t == ET_RATS) return 0;
    // A scalar has no axis to index and counts as length 1.
    uint64_t m = right_accessor.rank ? right_accessor.shape[axis] : 1;
    // A trial selection: kernel_reduce uses its record without a null test, so a function with
    // none must be turned away here, while Rarg is still untouched.
    if (!select_record(code, t, m <= 2, 0)) return 0;
    run_with_restart(code, axis, m <= 2);
    return 1;
}
