// The tuning kernels of the extended I-beams 9001-9503, each entered by the
// extended dispatcher with the flags of its number.
#pragma once
#include <cstdint>

// Kernels of the search subsystem's index-of family (9170-9232) are installed
// by their owner; until then those numbers answer as not supported.
using ibeamx_kernel = void (*)(int32_t number);
extern ibeamx_kernel ibeamx_search_kernel;
// Installs 8⌶ and that family's kernel.
void itix_ibeams_install();

// hashing, counting and sorting
void kx_hash_int32();
void kx_counting_sort();
void kx_counting_grade();
// Their road on the worker threads for long vectors of a narrow range:
// false, having done nothing, where it does not apply.
bool kx_counting_parallel(bool grade);
// The grade's scatter of n indices (from io) of values lo to lo+range-1 to
// the positions pos, through write-combining lines (range×16 int32 from a
// 64-byte boundary, then a fill and a limit byte per value).
void kx_scatter_combined(const int32_t* v, uint64_t n, int32_t lo, uint64_t range, uint32_t* pos, int32_t* out,
                         int32_t io, int32_t* lines, uint8_t* fill, uint8_t* limit);
constexpr uint64_t KX_COMBINE_RANGE = 4096;   // tuned: lines of all values stay in the second-level cache
void kx_histogram();
void kx_equal_positions(int additive);
void kx_type_census();
// reductions, scans and products
void kx_bool_running_sum();
void kx_count_not_less(); 
void kx_count_less(int pairs);
void kx_float_sum(int running);
void kx_float_matrix_product();
void kx_min_max_method();
void kx_max_or();
void kx_min_small(int presence_only);
void kx_int_inner_product(int outer, int inner);
void kx_masked_sum();
void kx_min_max_any();
// arithmetic and Boolean
void kx_narrow_in_place();
void kx_block_sums();
void kx_bool_times_clear();
void kx_raw_match();
void kx_max_pair();
void kx_bool_plus();
void kx_bool_times();
// Boolean bit vectors
void kx_gather_bits(int variant);
void kx_count_selected(int variant);
void kx_set_bits_masks(int formulation, int value);
void kx_set_bits_tested(int value);
void kx_set_bits_presence(int value);
void kx_set_bits_map();
void kx_pack_bool();
// search and set
void kx_member_int16();
void kx_sorted_index_of();
void kx_small_index_of(int method);
void kx_unique_presence();
void kx_partners(int bitmap);
void kx_member_range();
void kx_first_occurrence();
void kx_hash_view();
void kx_histogram_int8();
void kx_unhistogram();
void kx_without_value();
void kx_member_lazy();
void kx_nub_sieve();
// layout and selection
void kx_reverse_bytes();
void kx_first_axis_select();
void kx_transpose();
void kx_double();
void kx_windows();
// structural
void kx_transposed_mix();
void kx_raw_bytes();
void kx_bool_times_scalar();
void kx_mix_test();
void kx_mix_fast();
void kx_fill_bytes();
void kx_reshape_scalar(int byte_fill);
void kx_cell_select(int check);
// and-equal inner products
void kx_and_equal(int identity);
// cells
void kx_major_cells();
void kx_row_select();
void kx_bool_major_cells();
void kx_bool_row_select();
void kx_enclose_cells();
// bits, bit fields and boxed words
void kx_bit_field_copy();
void kx_first_bit(int bytewise);
void kx_box_values();
void kx_unbox_values();
void kx_million_floats();
void kx_bool_not();
void kx_bool_contains();
// embedded dfns
void ibeamx_iota();
void ibeamx_choose_index();
