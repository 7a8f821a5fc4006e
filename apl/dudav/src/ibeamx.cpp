// The extended I-beams 9000-9999 that the main table passes on: the table of
// the tuning kernels 9001-9503 with the flags each number gives its kernel,
// and the few services answered here.
#include "error.h"
#include "execute.h"
#include "heap.h"
#include "ibeam.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "root.h"
#include "scan_kernels.h"

// Routes an extended I-beam number to the kernel that answers it, turning number variants of one
// kernel into flag arguments. ibeamx_dispatch refuses numbers outside 9001 to 9503, hands the
// index-of family to the function held in this pointer, answers three number ranges, and leaves
// the rest to one switch. The array arguments are not passed along: they stay in the registers,
// where the kernels' helpers find them. The pointer starts null and has to be set before a number
// of that family can do any work.
ibeamx_kernel ibeamx_search_kernel = nullptr;

namespace {

// 9400: only the shared 0 and 1 switch timing; an equal value built some
// other way is refused, so the switch is set by a deliberate literal.
void set_timing_switch() {
    // The test compares the register word with the shared constant's own address, so no element is
    // read and the argument's type or shape needs no check. Rslt is not touched here, whichever
    // way the switch goes.
    if (Rarg.pocket == as_word(shared_zero())) execute_timing_switch = 0;
    else if (Rarg.pocket == as_word(shared_one())) execute_timing_switch = 1;
    else signal_error(ERR_DOMAIN, 0, 0, "ibeamx", __LINE__);
}

// Being noreturn, this can end a branch of the dispatcher without a return after it.
[[noreturn]] void unknown() { signal_error(ERR_DOMAIN, 0, 0, "ibeamx", __LINE__); }

// Decides which numbers go through the installed pointer. In the upper range only last digits 0, 1
// and 2 belong: 9212 gives 9212 % 10 = 2 and is accepted, while 9213 gives 3, is turned down here
// and ends as an unknown number in the dispatcher's switch. 9173 is likewise no member.
bool search_family(int32_t n) {
    switch (n) {
    case 9170: case 9171: case 9172: case 9174:
    case 9180: case 9181: case 9182: case 9183: case 9184: case 9185: case 9186:
        return true;
    default:
        return n >= 9200 && n <= 9232 && n % 10 <= 2;
    }
}

}  // namespace

void ibeamx_dispatch(int32_t n) {
    // One unsigned comparison checks both ends: 9503 gives 502 and passes, 9504 gives 503 and
    // fails, and 9000 gives -1, which becomes the largest uint32 value and fails too.
    if (uint32_t(n - 9001) > 502) unknown();
    if (search_family(n)) {
        // The null test must come before the call. The error carries the code 61 and the number
        // itself, which sets it apart from the plain DOMAIN ERROR of an unknown number.
        if (!ibeamx_search_kernel) signal_error(ERR_DOMAIN, 61, 0, "ibeamx", __LINE__, int(n));
        ibeamx_search_kernel(n);
        return;
    }
    // The six numbers of each of these two ranges share one kernel, which is told only the range
    // through its flag, not the number.
    if (n >= 9120 && n <= 9125) return kx_equal_positions(0);
    if (n >= 9130 && n <= 9135) return kx_equal_positions(1);
    // These numbers are accepted but do nothing: no argument is looked at and no result is set.
    // 9055 below behaves the same way.
    if (n >= 9302 && n <= 9314) return;
    switch (n) {
    case 9001: return kx_and_equal(0);
    case 9002: return kx_and_equal(1);
    case 9003: return kx_major_cells();
    case 9004: return kx_bit_field_copy();
    case 9005: return kx_row_select();
    case 9006: return kx_first_bit(0);
    case 9007: return kx_first_bit(1);
    case 9008: return kx_bool_major_cells();
    case 9009: return kx_bool_row_select();
    case 9010: return kx_box_values();
    case 9011: return kx_unbox_values();
    case 9012: return kx_million_floats();
    case 9013: return kx_bool_not();
    case 9014: return kx_bool_running_sum();
    case 9015: return kx_member_int16();
    case 9016: return kx_reverse_bytes();
    case 9017: return kx_count_not_less();
    case 9018: return kx_sorted_index_of();
    case 9019: return kx_first_axis_select();
    case 9020: return kx_count_less(0);
    case 9021: return kx_count_less(1);
    case 9022: return kx_transposed_mix();
    case 9023: return kx_transpose();
    case 9024: return kx_float_sum(0);
    case 9025: return kx_float_sum(1);
    case 9026: return kx_float_matrix_product();
    case 9027: return kx_bool_contains();
    case 9028: return kx_set_bits_map();
    case 9029: return kx_small_index_of(0);
    // The method flags do not follow the number order: 9029, 9030 and 9031 pass 0, 2 and 1.
    case 9030: return kx_small_index_of(2);
    case 9031: return kx_small_index_of(1);
    case 9032: return kx_histogram();
    case 9033: return kx_pack_bool();
    case 9034: return kx_unique_presence();
    case 9035: return kx_gather_bits(0);
    case 9036: return kx_gather_bits(1);
    case 9037: return kx_gather_bits(2);
    case 9038: return kx_gather_bits(3);
    case 9039: return ibeamx_iota();
    case 9040: return kx_raw_bytes();
    case 9041: return ibeamx_choose_index();
    case 9042: return kx_narrow_in_place();
    case 9043: return kx_bool_times_scalar();
    case 9045: return kx_block_sums();
    case 9048: return kx_double();
    case 9049: return kx_windows();
    case 9052: return kx_type_census();
    case 9053: return kx_partners(0);
    case 9054: return kx_partners(1);
    case 9055: return;
    case 9056: return kx_bool_times_clear();
    case 9057: return kx_min_max_method();
    case 9058: return kx_max_or();
    case 9059: return kx_min_small(0);
    case 9060: return kx_min_small(1);
    case 9061: return kx_mix_test();
    case 9062: return kx_hash_int32();
    case 9063: return kx_mix_fast();
    case 9064: return kx_fill_bytes();
    case 9065: return kx_int_inner_product(2, 21);
    case 9066: return kx_int_inner_product(2, 20);
    case 9067: return kx_int_inner_product(15, 21);
    case 9068: return kx_int_inner_product(15, 20);
    case 9069: return kx_raw_match();
    case 9070: return kx_set_bits_presence(0);
    case 9071: return kx_set_bits_presence(1);
    case 9072: return kx_set_bits_tested(0);
    case 9073: return kx_set_bits_tested(1);
    case 9074: return kx_reshape_scalar(0);
    case 9075: return kx_reshape_scalar(1);
    case 9076: return kx_count_selected(0);
    case 9077: return kx_count_selected(1);
    case 9078: return kx_enclose_cells();
    case 9079: return kx_masked_sum();
    // The six numbers count through two flags: with d = n - 9080, the formulation is d / 2 and the
    // value is d % 2. So 9083 has d = 3 and passes 1 and 1.
    case 9080: return kx_set_bits_masks(0, 0);
    case 9081: return kx_set_bits_masks(0, 1);
    case 9082: return kx_set_bits_masks(1, 0);
    case 9083: return kx_set_bits_masks(1, 1);
    case 9084: return kx_set_bits_masks(2, 0);
    case 9085: return kx_set_bits_masks(2, 1);
    case 9086: return kx_counting_sort();
    case 9087: return kx_counting_grade();
    // The empty vector is a shared constant, so it goes through kx_shared_result, which adds a
    // reference before Rslt takes it over. Setting it directly would let the register later
    // release a reference it never owned.
    case 9088: kx_shared_result(shared_empty_numeric()); return;
    case 9090: return kx_min_max_any();
    case 9100: return kx_cell_select(0);
    case 9101: return kx_cell_select(1);
    case 9102: return kx_cell_select(2);
    case 9104: return kx_member_range();
    case 9110: return kx_first_occurrence();
    case 9111: return kx_hash_view();
    case 9112: return kx_histogram_int8();
    case 9113: return kx_unhistogram();
    case 9114: return kx_without_value();
    case 9115: return kx_member_lazy();
    case 9116: return kx_nub_sieve();
    case 9191: return scan_rewrite_ibeam();
    case 9400: return set_timing_switch();
    case 9401: return time_tokenising();
    case 9501: return kx_max_pair();
    case 9502: return kx_bool_plus();
    case 9503: return kx_bool_times();
    default: unknown();
    }
}
