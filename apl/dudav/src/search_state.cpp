// The search record and its set-up: the common type of the two sides, the
// comparison tolerance and the gates of the ways of searching.
#include <cstdlib>
#include "search_state.h"
#include "arith.h"
#include "sysvars.h"

search_state_record search_state;

static bool takes_nested_route(unsigned t) {
    // int64 and rational data have no hash or equality of their own here:
    // they compare as items, as match does
    return t == ET_NESTED || t == ET_INT64 || t == ET_RATS || t == ET_REFERENCE || t == ET_QUAD_OR;
}

unsigned search_common_type(unsigned r, unsigned l) {
    if (takes_nested_route(r) || takes_nested_route(l)) return ET_NESTED;
    bool cr = element_type_table[r].class_bits & ETC_CHAR, cl = element_type_table[l].class_bits & ETC_CHAR;
    if (cr != cl) return ET_NESTED;
    unsigned orr = element_type_table[r].promotion_rank, ol = element_type_table[l].promotion_rank;
    unsigned top = orr >= ol ? r : l;
    // float64 and decimals share a rank: ⎕FR picks between them
    if ((orr >= ol ? orr : ol) == element_type_table[ET_FLOAT64].promotion_rank)
        top = current_fr() == 1287 ? ET_DECF_DPD : ET_FLOAT64;
    return top;
}

unsigned search_type_of(pocket* p) {
    return pocket_kind_of(p) == KIND_NESTED_ARRAY ? ET_NESTED : pocket_type(p);
}

void load_comparison_tolerance(unsigned type) {
    search_state_record& s = search_state;
    int fr = current_fr();
    if (fr == 1287) {
        s.decimal_tolerance = decimal_comparison_tolerance();
        s.exact = dq_is_zero(s.decimal_tolerance);
        if (s.exact) {
            s.tolerance = 0;
        } else {
            char text[64];
            s.tolerance = strtod(dq_to_string(s.decimal_tolerance, text), nullptr);
        }
    } else {
        s.tolerance = comparison_tolerance();
        s.exact = s.tolerance == 0;
        if (type == ET_NESTED || type == ET_DECF_DPD)
            s.decimal_tolerance = s.exact ? dq_zero() : dq_from_double(s.tolerance);
    }
}

void search_setup(unsigned left, unsigned right, uint64_t cell_length) {
    search_state_record& s = search_state;
    s.cell_length = cell_length;
    s.cell_search = cell_length != 1;
    s.common_type = search_common_type(right, left);
    s.other_type = s.common_type == right ? left : right;
    s.exact = 1;
    s.tolerant = 0;
    s.direct_table_active = 0;
    if (search_floating_type(s.common_type) || search_floating_type(s.other_type)) {
        load_comparison_tolerance(s.common_type);
        s.tolerant = !s.exact;
    }
    unsigned c = s.common_type;
    // pairs of int8, int16, int32 and float64, or of characters
    auto served = [](unsigned t) {
        return t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64 || t == ET_CHAR8 ||
               t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
    };
    s.loop_path_allowed = !s.cell_search && served(left) && served(right) && c != ET_NESTED && c != ET_DECF_DPD;
    s.direct_table_allowed = !s.cell_search && !search_floating_type(left) && !takes_nested_route(left) &&
                             c != ET_NESTED && !search_floating_type(c);
}

void search_setup_arrays(pocket* left, pocket* right, uint64_t cell_length) {
    for (;;) {
        unsigned l = search_type_of(left), r = search_type_of(right);
        unsigned c = search_common_type(r, l), o = c == r ? l : r;
        if (search_floating_type(c) || search_floating_type(o)) {
            if (search_floating_type(r) && squeeze_array(right)) continue;
            if (search_floating_type(l) && left != right && squeeze_array(left)) continue;
        }
        return search_setup(l, r, cell_length);
    }
}
