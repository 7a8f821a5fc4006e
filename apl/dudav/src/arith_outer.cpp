// The outer product of a dyadic scalar function: one direct-kernel call per
// element of the left argument, each writing one row of the result; records
// without a direct kernel run the ordinary driver on expanded arguments.
#include <cstring>
#include "arith.h"
#include "arith_direct.h"
#include "error.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "products.h"
#include "root.h"

// Builds the result so that element i of the left argument and j of the right meet at i ×
// right_count + j. kernel_outer_product screens the arguments, returning 0 when it declines and 1
// once Rslt holds the answer, and records the joined shape in result_accessor, which both paths
// below it read. The direct path goes through run_outer_record, which sets up the accessors for
// one record, to outer_rows, which runs the kernel. The other path builds two full-size arguments
// with expanded and calls dyadic_scalar_apply. Registers, accessors, operands and offsets are
// globals, so the order of these set-up steps matters.
extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

namespace {

// On equal rank the right type is taken. Both types must already be known to lie inside
// element_type_table.
unsigned promoted(unsigned l, unsigned r) {
    return element_type_table[l].promotion_rank > element_type_table[r].promotion_rank ? l : r;
}

void outer_tolerances() {
    tolerance_float = comparison_tolerance();
    tolerance_decimal = decimal_comparison_tolerance();
    // Under 1287 the float tolerance is derived from the decimal one, so tolerance_decimal has to
    // be set first.
    if (float_representation == 1287) tolerance_float = dq_to_double(tolerance_decimal);
}

bool direct_type(unsigned t) {
    constexpr uint32_t direct_types = (1u << ET_BOOLEAN) | (1u << ET_INT8) | (1u << ET_INT16) | (1u << ET_INT32) |
                                      (1u << ET_FLOAT64) | (1u << ET_WCHAR8) | (1u << ET_WCHAR16) |
                                      (1u << ET_WCHAR32) | (1u << ET_CMPX) | (1u << ET_DECF_DPD);
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return t < 32 && ((direct_types >> t) & 1);
}

// Tuned: result elements between two interrupt checks of a long product.
constexpr uint64_t OUTER_POLL_ELEMENTS = uint64_t(1) << 20;

// Rounds up without adding to bytes first, so a count near the 64-bit limit cannot wrap: 9 bytes
// give 1 + 1 = 2 words, 16 give 2.
inline uint64_t words_of(uint64_t bytes) { return bytes / 8 + (bytes % 8 != 0); }

// One row per left element: the left operand is a single converted element
// (a Boolean one as a full mask), the right operand the whole of B.
void outer_rows(const scalar_kernel_record* r, uint64_t left_count, uint64_t right_count) {
    unsigned rt = r->result_type;
    result_accessor.source_type = result_accessor.target_type = rt;
    operands_prepare();
    // For a Boolean result the inner call turns bits into bytes and the outer one bytes into
    // words: 65 elements take 9 bytes, hence 2 words.
    uint64_t kept = rt == ET_BOOLEAN ? words_of(words_of(result_accessor.count))
                                     : words_of(direct_result_bytes(&result_accessor));
    uint8_t* data = direct_result_and_operands(rt, kept);
    Rslt.accessor = 0;
    // a large result is cleared in blocks with interrupt checks between them
    polled_blocks(kept, "outer", __LINE__, [&](uint64_t b, uint64_t e) { memset(data + b * 8, 0, (e - b) * 8); });
    const uint8_t* left_data = static_cast<const uint8_t*>(left_operand.data);
    // Saved before is_array is overwritten below, where the left operand is redirected to cell for
    // the whole loop.
    const bool left_single = !left_operand.is_array;
    const unsigned target = left_accessor.target_type;
    const unsigned size = element_type_table[target].bytes;
    alignas(16) acc_value cell;
    left_operand.is_array = 0;
    left_operand.data = &cell;
    left_offset = 0;
    result_offset = 0;
    // Each kernel call covers one row, so its element count is the right argument's, not the
    // result's.
    direct_count = right_count;
    int checked = post_check_prologue(r);
    uint64_t since_check = 0;
    for (uint64_t i = 0; i < left_count; i++) {
        // With a right_count of 1000 the check falls due on the 1049th row, when the sum reaches
        // 1049000. A row is not interrupted midway.
        since_check += right_count;
        if (since_check >= OUTER_POLL_ELEMENTS) {
            since_check = 0;
            interrupt_poll("outer", __LINE__);
        }
        memset(&cell, 0, sizeof cell);
        if (left_single) {
            memcpy(&cell, left_data, sizeof cell);
        } else if (target == ET_BOOLEAN) {
            // Bits run from the top of each byte: element 10 is tested in byte 1 with mask 0x20.
            cell.u32 = (left_data[i / 8] & (0x80 >> (i % 8))) ? 0xFFFFFFFFu : 0;
        } else {
            memcpy(&cell, left_data + i * size, size);
        }
        r->direct_kernel();
        // The offset counts elements, not bytes. With a right_count of 3, the second row of a
        // Boolean result starts at bit 3 of byte 0, so neighbouring rows can share a byte.
        result_offset += right_count;
    }
    pocket* p = as_pocket(Rslt.pocket);
    // Three words, one per axis, then the data. A 5 by 13 Boolean result uses 3 + 2 + 2 = 7 words,
    // and a longer block is cut back to that.
    uint64_t used = 3 + result_accessor.rank + kept;
    if (pocket_block_words(p) > used) pocket_truncate_words(pw(p), used);
    if (checked) r->post_check();
}

// Each element of the array in the register repeated repeat_each times, the
// whole repeat_all times, in an array of the result's shape.
pocket* expanded(int which, uint64_t repeat_each, uint64_t repeat_all) {
    unsigned t = pocket_type(as_pocket(reg(which).pocket));
    pocket* e = pocket_alloc_shaped(t, result_accessor.rank, result_accessor.shape);
    pocket* src = as_pocket(reg(which).pocket);  // the allocation may have moved it
    uint64_t n = shape_product_checked(pocket_rank(src), src->w);
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(src));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(e));
    // out runs through the result once across all three loops. For left 1 2 and right 7 8 9, the
    // left expands with repeat_each 3 to 1 1 1 2 2 2, and the right with repeat_all 2 to 7 8 9 7 8
    // 9.
    uint64_t out = 0;
    if (t == ET_BOOLEAN) {
        // The loop below only sets bits, so zeros and the padding after the last element depend on
        // this clearing.
        memset(d, 0, words_of(words_of(result_accessor.count)) * 8);
        for (uint64_t a = 0; a < repeat_all; a++)
            for (uint64_t i = 0; i < n; i++) {
                bool bit = s[i / 8] & (0x80 >> (i % 8));
                for (uint64_t r = 0; r < repeat_each; r++, out++)
                    if (bit) d[out / 8] |= uint8_t(0x80 >> (out % 8));
            }
    } else {
        unsigned size = element_type_table[t].bytes;
        for (uint64_t a = 0; a < repeat_all; a++) {
            interrupt_poll("outer", __LINE__);
            for (uint64_t i = 0; i < n; i++)
                for (uint64_t r = 0; r < repeat_each; r++, out++) memcpy(d + out * size, s + i * size, size);
        }
    }
    return e;
}

__attribute__((noinline)) void run_outer_record(scalar_kernel_record* records, uint64_t index, uint64_t left_count,
                                                uint64_t right_count) {
    // volatile because the value is changed after fast_setjmp and read again after a jump back; a
    // copy held in a machine register could be lost.
    volatile uint64_t current = index;
    // An overflow jumps back here and moves on to the next record. Everything below is then redone
    // for that record, including the accessors and the whole result, so no row of the abandoned
    // attempt survives.
    if (records[index].overflow_retry && fast_setjmp(overflow_restart_point)) current = current + 1;
    const scalar_kernel_record* r = &records[current];
    if (r->tolerant) outer_tolerances();
    acc_init(&left_accessor, &Larg.pocket, 0);
    acc_init(&right_accessor, &Rarg.pocket, 0);
    acc_set_target(&left_accessor, &Larg.pocket, r->conversion_type, 0);
    acc_set_target(&right_accessor, &Rarg.pocket, r->conversion_type, 0);
    outer_rows(r, left_count, right_count);
}

}  // namespace

int kernel_outer_product(unsigned f) {
    if (f < 2 || f > 24) return 0;
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY) return 0;
    unsigned lt = pocket_type(lp), rt = pocket_type(rp);
    if (lt >= ACC_TYPES || rt >= ACC_TYPES) return 0;
    uint32_t fr = float_representation_now();
    // Brought up to date before a record runs, since outer_tolerances chooses its tolerance by
    // this setting.
    if (fr != float_representation && (fr == 645 || fr == 1287)) set_float_representation(fr);
    scalar_fn_descriptor* d = &scalar_fn_descriptor_tables.dyadic[f];
    if (!d->top_record) return 0;
    uint64_t index = d->kernel_index[promoted(lt, rt)];
    scalar_kernel_record* records = scalar_fn_descriptor_tables.dyadic_records;
    if (records[index].conversion_type == ET_NESTED) return 0;

    unsigned lr = pocket_rank(lp), rr = pocket_rank(rp);
    uint64_t left_count = shape_product_checked(lr, lp->w), right_count = shape_product_checked(rr, rp->w);
    // The result's axes are the left ones followed by the right ones: shapes 2 3 and 4 give 2 3 4
    // and a count of 24.
    result_accessor.rank = lr + rr;
    memcpy(result_accessor.shape, lp->w, lr * sizeof(uint64_t));
    memcpy(result_accessor.shape + lr, rp->w, rr * sizeof(uint64_t));
    result_accessor.count = shape_product_checked(lr + rr, result_accessor.shape);
    // No element is computed for an empty result, yet its shape is kept: an empty left vector with
    // a right vector of 5 gives shape 0 5, as Boolean.
    if (result_accessor.count == 0) {
        result_accessor.source_type = result_accessor.target_type = ET_BOOLEAN;
        if (Rslt.pocket) release_slot(&Rslt.pocket);
        acc_build_result(&result_accessor, &Rslt.pocket);
        Rslt.accessor = 0;
        return 1;
    }
    if (records[index].direct_kernel && direct_type(lt) && direct_type(rt)) {
        run_outer_record(records, index, left_count, right_count);
        return 1;
    }
    // The accessor loops: pair the elements up in full and let the driver
    // work. The caller's arguments and function wait in temporaries nodes.
    temps_node keep[5];
    // Both expansions are made while the registers still hold the original arguments, because
    // expanded reads its source from there.
    temps_push(&keep[0], expanded(REG_LARG, right_count, 1));
    temps_push(&keep[1], expanded(REG_RARG, 1, left_count));
    temps_push(&keep[2], as_pocket(Larg.pocket));
    temps_push(&keep[3], as_pocket(Rarg.pocket));
    bool function_pocket = is_pocket_word(PFUNCTION);
    // PFUNCTION may be a pocket or a plain code. Just the pocket form needs a temporaries node; a
    // code is put back from this copy.
    word function_code = PFUNCTION;
    if (function_pocket) temps_push(&keep[4], as_pocket(PFUNCTION));
    Larg.pocket = keep[0].pocket;
    Larg.accessor = 0;
    Rarg.pocket = keep[1].pocket;
    Rarg.accessor = 0;
    keep[0].pocket = keep[1].pocket = 0;  // the registers own the expansions now
    PFUNCTION = f;
    dyadic_scalar_apply();
    // The expansions belong to the registers by now, so they are released here and not through the
    // nodes.
    release_register(Larg);
    release_register(Rarg);
    // Nodes come off in the reverse of the order they went on, and the pockets are then read back
    // from the nodes, not from earlier pointers.
    if (function_pocket) temps_pop(&keep[4]);
    PFUNCTION = function_pocket ? keep[4].pocket : function_code;
    temps_pop(&keep[3]);
    temps_pop(&keep[2]);
    temps_pop(&keep[1]);
    temps_pop(&keep[0]);
    Larg.pocket = keep[2].pocket;
    Rarg.pocket = keep[3].pocket;
    return 1;
}
