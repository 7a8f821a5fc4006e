// The scalar-function descriptor tables of both ⎕FR settings, their start-up
// fill and the ⎕FR switch.
#include <cstring>
#include <initializer_list>
#include "heap.h"
#include "arith.h"
#include "arith_direct.h"
#include "reduce.h"
#include "root.h"
#include "tokens.h"
#include "util.h"

namespace {

// Short names for the conversion and result type columns of the record tables. NS as a conversion
// type marks a fill record, which fill_descriptor_table skips when it assigns element types to
// records.
constexpr unsigned B = ET_BOOLEAN, I8 = ET_INT8, I16 = ET_INT16, I32 = ET_INT32, I64 = ET_INT64, F = ET_FLOAT64,
                   Z = ET_CMPX, Q = ET_DECF_DPD, NS = ET_NESTED, W8 = ET_WCHAR8, W16 = ET_WCHAR16, W32 = ET_WCHAR32;

// Marks of a record: overflow retry, tolerant, preferred by reductions, ends type assignment.
constexpr unsigned RT = 1, TL = 2, PR = 4, S0 = 8;

// Post-check kinds by letter.
constexpr post_check_fn A = post_check_float_domain, PB = post_check_float_restart,
                        C = post_check_float_finite, D = post_check_decimal_domain,
                        E = post_check_decimal_restart, PF = post_check_scan_finite,
                        G = post_check_decimal_finite, H = post_check_float_squeeze,
                        I = post_check_decimal_squeeze;

// Unpacks the marks into the record's byte fields. S0 wins over PR for the selection mark, so RT |
// S0 gives selection 0 with retry 1, and RT | PR gives selection 2 with retry 1. The owner code is
// only a group boundary at this stage, 0 for the first record and 1 for the rest, until the fill
// replaces it with the scalar code. The direct kernel starts out null.
constexpr scalar_kernel_record rec(bool first, scalar_kernel_fn k, unsigned conv, unsigned res, unsigned marks,
                                   post_check_fn pc, unsigned identity) {
    return scalar_kernel_record{k,
                                nullptr,
                                pc,
                                uint8_t(conv),
                                uint8_t(res),
                                uint8_t(identity),
                                0,
                                uint8_t((marks & S0) ? 0 : (marks & PR) ? 2 : 1),
                                uint8_t((marks & TL) ? 1 : 0),
                                uint8_t((marks & RT) ? 1 : 0),
                                uint8_t(first ? 0 : 1)};
}
// First record of a group, and the records after it.
#define GR(k, c, r, m, pc, id) rec(true, loop_##k, c, r, m, pc, id)
// A group must open with GR and go on with NR. The fill walks backwards and stops at an owner code
// of 0, so a group opened with NR would run on into the group before it.
#define NR(k, c, r, m, pc, id) rec(false, loop_##k, c, r, m, pc, id)
#define NONE nullptr

// Groups that both sets share.
#define FILL_GROUP GR(fill_zeros, NS, B, S0, NONE, 0)
// A group of one record: every element type gets its index, through the default that the fill sets
// before it looks at conversion types.
#define BOOL_GROUP(k, id) GR(k, B, B, S0, NONE, id)
// Records run from the narrowest type to the widest, an order the fill relies on. Only the last
// one compares with tolerance; Booleans and integers compare exactly. The argument wide completes
// the loop name and wt is its element type, so (less, 0, dec, Q) ends the group with less_dec on
// decimals.
#define ORDER_GROUP(f, id, wide, wt)                                                           \
    GR(f##_bool, B, B, S0, NONE, id), NR(f##_i8, I8, B, 0, NONE, id), NR(f##_i16, I16, B, 0, NONE, id), \
        NR(f##_i32, I32, B, 0, NONE, id), NR(f##_##wide, wt, B, TL, NONE, id)
// Character records come first, then the fill record, then the numeric ones. The fill holds the
// constant answer, zeros for = and ones for ≠, and takes no element type because its conversion
// type is NS. A pre-check verdict can name a record by its distance from the top, so positions
// matter: of these ten records the fill is six below the last.
#define EQUAL_GROUP(f, fill, id, wide, wt)                                                      \
    GR(f##_i8, W8, B, S0, NONE, id), NR(f##_i16, W16, B, 0, NONE, id), NR(f##_i32, W32, B, 0, NONE, id), \
        NR(fill, NS, B, 0, NONE, 0), NR(f##_bool, B, B, 0, NONE, id), NR(f##_i8, I8, B, 0, NONE, id),      \
        NR(f##_i16, I16, B, 0, NONE, id), NR(f##_i32, I32, B, 0, NONE, id), NR(f##_##wide, wt, B, TL, NONE, id), \
        NR(f##_cmpx, Z, B, TL, NONE, id)
// On Booleans maximum is or and minimum is and, so b names a Boolean loop. The identity is the
// value that any other replaces: minus the largest number for maximum, plus the largest for
// minimum, in float or decimal to suit the set.
#define MAXMIN_GROUP(f, b, id, wide, wt)                                                         \
    GR(b, B, B, S0, NONE, id), NR(f##_i8, I8, I8, 0, NONE, id), NR(f##_i16, I16, I16, 0, NONE, id), \
        NR(f##_i32, I32, I32, 0, NONE, id), NR(f##_##wide, wt, wt, 0, NONE, id)

// Groups stand in ascending scalar code, with none for a code that has no kernels. Narrow integers
// widen so that they cannot overflow: -128 + -128 = -256 needs int16. plus_i32 stays in int32 and
// can overflow, so it is marked for retry and followed by a record that reads the same int32
// values and gives float64. Some Boolean records borrow a logical loop: residue uses less, since
// 0|1 is 1 and the other three cases are 0.
scalar_kernel_record dyadic_records_645[DYADIC_RECORDS_645] = {
    FILL_GROUP,
    // + and −
    GR(plus_i8, I8, I16, S0, NONE, 0), NR(plus_i16, I16, I32, 0, NONE, 0), NR(plus_i32, I32, I32, RT | PR, NONE, 0),
    NR(plus_i32_f64, I32, F, 0, NONE, 0), NR(plus_f64, F, F, 0, A, 0), NR(plus_cmpx, Z, Z, 0, A, 0),
    GR(minus_i8, I8, I16, S0, NONE, 0), NR(minus_i16, I16, I32, 0, NONE, 0),
    NR(minus_i32, I32, I32, RT | PR, NONE, 0), NR(minus_i32_f64, I32, F, 0, NONE, 0), NR(minus_f64, F, F, 0, A, 0),
    NR(minus_cmpx, Z, Z, 0, A, 0),
    // ×
    GR(and_bool, B, B, S0, NONE, 1), NR(times_i8, I8, I16, 0, NONE, 1), NR(times_i16, I16, I32, 0, NONE, 1),
    NR(times_i32, I32, I32, RT, NONE, 1), NR(times_i32_f64, I32, F, PR, NONE, 1), NR(times_f64, F, F, 0, A, 1),
    NR(times_cmpx, Z, Z, 0, A, 1),
    // ÷
    GR(divide_i32, I32, I32, RT | S0, NONE, 1), NR(divide_f64_fast, F, F, RT | PR, PB, 1),
    NR(divide_f64, F, F, PR, C, 1), NR(divide_cmpx, Z, Z, 0, C, 1),
    // ⌈ ⌊
    MAXMIN_GROUP(max, or_bool, 3, f64, F), MAXMIN_GROUP(min, and_bool, 2, f64, F),
    // * ⍟
    GR(power_f64_int, F, F, RT | S0, H, 2), NR(power_f64, F, F, RT | S0, H, 2), NR(power_cmpx, Z, Z, 0, A, 2),
    GR(log_f64, F, F, RT | S0, NONE, 2), NR(log_cmpx, Z, Z, 0, NONE, 2),
    // |
    GR(less_bool, B, B, S0, NONE, 0), NR(residue_i8, I8, I8, 0, NONE, 0), NR(residue_i16, I16, I16, 0, NONE, 0),
    NR(residue_i32, I32, I32, 0, NONE, 0), NR(residue_f64, F, F, TL, A, 0), NR(residue_cmpx, Z, Z, TL, A, 0),
    // ! ○ and *○
    GR(binomial_f64, F, F, S0, A, 2), NR(binomial_cmpx, Z, Z, 0, A, 2),
    GR(circle_f64, F, F, RT | S0, C, 2), NR(circle_cmpx, Z, Z, 0, H, 2),
    GR(pi_power_cmpx, Z, Z, S0, H, 0),
    // ∨ ∧ ⍱ ⍲
    GR(or_bool, B, B, S0, NONE, 0), NR(gcd_i32, I32, I32, RT, NONE, 0), NR(gcd_f64, F, F, TL, NONE, 0),
    NR(gcd_cmpx, Z, Z, TL, NONE, 0),
    GR(and_bool, B, B, S0, NONE, 1), NR(lcm_i32, I32, I32, RT, NONE, 1), NR(lcm_i32_f64, I32, F, 0, NONE, 1),
    NR(lcm_f64, F, F, TL, A, 1), NR(lcm_cmpx, Z, Z, TL, A, 1),
    BOOL_GROUP(nor_bool, 255), BOOL_GROUP(nand_bool, 255),
    // < ≤ = ≥ > ≠
    ORDER_GROUP(less, 0, f64, F), ORDER_GROUP(le, 1, f64, F), EQUAL_GROUP(eq, fill_zeros, 1, f64, F),
    ORDER_GROUP(ge, 1, f64, F), ORDER_GROUP(gt, 0, f64, F), EQUAL_GROUP(ne, fill_ones, 0, f64, F),
};

// The same groups in the same order, with decimal loops in place of the float64 ones. Complex
// records keep their binary result checks. The separate int32 to float64 records of +, − and × are
// absent, as the decimal record comes next after int32, while *○ gains a decimal record: 101 - 3 +
// 1 = 99.
scalar_kernel_record dyadic_records_1287[DYADIC_RECORDS_1287] = {
    FILL_GROUP,
    GR(plus_i8, I8, I16, S0, NONE, 0), NR(plus_i16, I16, I32, 0, NONE, 0), NR(plus_i32, I32, I32, RT | PR, NONE, 0),
    NR(plus_dec, Q, Q, 0, D, 0), NR(plus_cmpx, Z, Z, 0, A, 0),
    GR(minus_i8, I8, I16, S0, NONE, 0), NR(minus_i16, I16, I32, 0, NONE, 0),
    NR(minus_i32, I32, I32, RT | PR, NONE, 0), NR(minus_dec, Q, Q, 0, D, 0), NR(minus_cmpx, Z, Z, 0, A, 0),
    GR(and_bool, B, B, S0, NONE, 1), NR(times_i8, I8, I16, 0, NONE, 1), NR(times_i16, I16, I32, 0, NONE, 1),
    NR(times_i32, I32, I32, RT, NONE, 1), NR(times_dec, Q, Q, 0, D, 1), NR(times_cmpx, Z, Z, 0, A, 1),
    GR(divide_i32, I32, I32, RT | S0, NONE, 1), NR(divide_dec_fast, Q, Q, RT | PR, E, 1),
    NR(divide_dec, Q, Q, PR, G, 1), NR(divide_cmpx, Z, Z, 0, C, 1),
    MAXMIN_GROUP(max, or_bool, 5, dec, Q), MAXMIN_GROUP(min, and_bool, 4, dec, Q),
    GR(power_dec_int, Q, Q, RT | S0, I, 2), NR(power_dec, Q, Q, RT | S0, I, 2), NR(power_cmpx, Z, Z, 0, A, 2),
    GR(log_dec, Q, Q, RT | S0, NONE, 2), NR(log_cmpx, Z, Z, 0, NONE, 2),
    GR(less_bool, B, B, S0, NONE, 0), NR(residue_i8, I8, I8, 0, NONE, 0), NR(residue_i16, I16, I16, 0, NONE, 0),
    NR(residue_i32, I32, I32, 0, NONE, 0), NR(residue_dec, Q, Q, TL, D, 0), NR(residue_cmpx, Z, Z, TL, A, 0),
    GR(binomial_dec, Q, Q, S0, D, 2), NR(binomial_cmpx, Z, Z, 0, A, 2),
    GR(circle_dec, Q, Q, RT | S0, PF, 2), NR(circle_cmpx, Z, Z, 0, H, 2),
    GR(pi_power_dec, Q, Q, RT | S0, G, 0), NR(pi_power_cmpx, Z, Z, 0, H, 0),
    GR(or_bool, B, B, S0, NONE, 0), NR(gcd_i32, I32, I32, RT, NONE, 0), NR(gcd_dec, Q, Q, TL, NONE, 0),
    NR(gcd_cmpx, Z, Z, TL, NONE, 0),
    GR(and_bool, B, B, S0, NONE, 1), NR(lcm_i32, I32, I32, RT, NONE, 1), NR(lcm_i32_dec, I32, Q, 0, NONE, 1),
    NR(lcm_dec, Q, Q, TL, D, 1), NR(lcm_cmpx, Z, Z, TL, A, 1),
    BOOL_GROUP(nor_bool, 255), BOOL_GROUP(nand_bool, 255),
    ORDER_GROUP(less, 0, dec, Q), ORDER_GROUP(le, 1, dec, Q), EQUAL_GROUP(eq, fill_zeros, 1, dec, Q),
    ORDER_GROUP(ge, 1, dec, Q), ORDER_GROUP(gt, 0, dec, Q), EQUAL_GROUP(ne, fill_ones, 0, dec, Q),
};

#undef BOOL_GROUP
// Each monadic record has identity code 0, so this form takes no identity.
#define BOOL_GROUP(k) GR(k, B, B, S0, NONE, 0)

// Every monadic code has a group here. Negation and magnitude keep the argument's integer type and
// are marked for retry because of one value per type: the negative of -128 is 128, which does not
// fit int8. The rounding groups first aim at int32 and keep a float64 record for results that are
// too large. In the roll group the S0 on the int8 record keeps the first record out of type
// assignment.
scalar_kernel_record monadic_records_645[MONADIC_RECORDS_645] = {
    GR(monadic_fill, NS, B, S0, NONE, 0),
    rec(true, roll_kernel, I64, F, S0, NONE, 0), rec(false, roll_kernel, I8, I8, S0, NONE, 0),
    rec(false, roll_kernel, I16, I16, 0, NONE, 0), rec(false, roll_kernel, I32, I32, 0, NONE, 0),
    rec(false, roll_kernel, I64, F, 0, NONE, 0),
    GR(conjugate_cmpx, Z, Z, S0, NONE, 0),
    GR(negate_i8, I8, I8, RT | S0, NONE, 0), NR(negate_i16, I16, I16, RT, NONE, 0),
    NR(negate_i32, I32, I32, RT, NONE, 0), NR(negate_f64, F, F, 0, NONE, 0), NR(negate_cmpx, Z, Z, 0, NONE, 0),
    GR(direction_i32, I32, I8, S0, NONE, 0), NR(direction_f64, F, I8, 0, NONE, 0),
    NR(direction_cmpx, Z, Z, 0, NONE, 0),
    GR(reciprocal_f64, F, F, S0, NONE, 0), NR(reciprocal_cmpx, Z, Z, 0, A, 0),
    GR(ceiling_f64_i32, F, I32, RT | S0, NONE, 0), NR(ceiling_f64, F, F, 0, NONE, 0),
    NR(ceiling_cmpx, Z, Z, 0, NONE, 0),
    GR(floor_f64_i32, F, I32, RT | S0, NONE, 0), NR(floor_f64, F, F, 0, NONE, 0), NR(floor_cmpx, Z, Z, 0, NONE, 0),
    GR(exp_f64, F, F, S0, NONE, 0), NR(exp_cmpx, Z, Z, 0, A, 0),
    GR(ln_f64, F, F, RT | S0, NONE, 0), NR(ln_cmpx, Z, Z, 0, A, 0),
    GR(magnitude_i8, I8, I8, RT | S0, NONE, 0), NR(magnitude_i16, I16, I16, RT, NONE, 0),
    NR(magnitude_i32, I32, I32, RT, NONE, 0), NR(magnitude_f64, F, F, 0, NONE, 0),
    NR(magnitude_cmpx, Z, F, 0, NONE, 0),
    GR(factorial_f64, F, F, S0, A, 0), NR(factorial_cmpx, Z, Z, 0, A, 0),
    GR(pi_times_f64, F, F, S0, A, 0), NR(pi_times_cmpx, Z, Z, 0, A, 0),
    GR(pi_exp_cmpx, Z, Z, S0, H, 0),
    BOOL_GROUP(not_bool),
    GR(round_f64_i32, F, I32, RT | S0, NONE, 0), NR(round_f64, F, F, 0, NONE, 0), NR(round_cmpx, Z, Z, 0, NONE, 0),
};

// Ceiling, floor and round have no int32 record here, so decimal arguments give decimal results.
// That removes three records and the decimal *○ adds one: 41 - 3 + 1 = 39. The counts in the
// header must follow any such change, or the fill stops with a system error.
scalar_kernel_record monadic_records_1287[MONADIC_RECORDS_1287] = {
    GR(monadic_fill, NS, B, S0, NONE, 0),
    rec(true, roll_kernel, I64, Q, S0, NONE, 0), rec(false, roll_kernel, I8, I8, S0, NONE, 0),
    rec(false, roll_kernel, I16, I16, 0, NONE, 0), rec(false, roll_kernel, I32, I32, 0, NONE, 0),
    rec(false, roll_kernel, I64, Q, 0, NONE, 0),
    GR(conjugate_cmpx, Z, Z, S0, NONE, 0),
    GR(negate_i8, I8, I8, RT | S0, NONE, 0), NR(negate_i16, I16, I16, RT, NONE, 0),
    NR(negate_i32, I32, I32, RT, NONE, 0), NR(negate_dec, Q, Q, 0, NONE, 0), NR(negate_cmpx, Z, Z, 0, NONE, 0),
    GR(direction_i32, I32, I8, S0, NONE, 0), NR(direction_dec, Q, I8, 0, NONE, 0),
    NR(direction_cmpx, Z, Z, 0, NONE, 0),
    GR(reciprocal_dec, Q, Q, S0, NONE, 0), NR(reciprocal_cmpx, Z, Z, 0, A, 0),
    GR(ceiling_dec, Q, Q, S0, NONE, 0), NR(ceiling_cmpx, Z, Z, 0, NONE, 0),
    GR(floor_dec, Q, Q, S0, NONE, 0), NR(floor_cmpx, Z, Z, 0, NONE, 0),
    GR(exp_dec, Q, Q, S0, D, 0), NR(exp_cmpx, Z, Z, 0, A, 0),
    GR(ln_dec, Q, Q, RT | S0, NONE, 0), NR(ln_cmpx, Z, Z, 0, A, 0),
    GR(magnitude_i8, I8, I8, RT | S0, NONE, 0), NR(magnitude_i16, I16, I16, RT, NONE, 0),
    NR(magnitude_i32, I32, I32, RT, NONE, 0), NR(magnitude_dec, Q, Q, 0, NONE, 0),
    NR(magnitude_cmpx, Z, F, 0, NONE, 0),
    GR(factorial_dec, Q, Q, S0, A, 0), NR(factorial_cmpx, Z, Z, 0, A, 0),
    GR(pi_times_dec, Q, Q, S0, D, 0), NR(pi_times_cmpx, Z, Z, 0, A, 0),
    GR(pi_exp_dec, Q, Q, S0, G, 0), NR(pi_exp_cmpx, Z, Z, 0, H, 0),
    BOOL_GROUP(not_bool),
    GR(round_dec, Q, Q, S0, NONE, 0), NR(round_cmpx, Z, Z, 0, NONE, 0),
};

#undef GR
#undef NR

// The 1 only says that the code has a record group; the fill turns it into an index. Both
// reduction entries start out null.
constexpr scalar_fn_descriptor desc(pre_check_fn pc, operator_pre_check_fn opc = nullptr, uint16_t mode = 0) {
    return scalar_fn_descriptor{1, pc, opc, nullptr, nullptr, mode, {}};
}
// The 0 makes the fill pass over the code without consuming records, so a code described this way
// must have no group in the record tables.
constexpr scalar_fn_descriptor no_kernels(operator_pre_check_fn opc = nullptr) {
    return scalar_fn_descriptor{0, nullptr, opc, nullptr, nullptr, 0, {}};
}

// The position in the list is the scalar code, and the codes that have kernels must match the
// record groups one for one and in order. Codes 1 and 14 have none. The two sets differ only in
// the pre-check of power, code 8.
#define DYADIC_DESCRIPTORS(power_check)                                                                 \
    {                                                                                                    \
        desc(nullptr), no_kernels(), desc(additive_pre_check), desc(additive_pre_check),                 \
            desc(multiplicative_pre_check), desc(nullptr), desc(max_min_pre_check),                      \
            desc(max_min_pre_check), desc(power_check, operators_no_kernels),                            \
            desc(nullptr, operators_no_kernels), desc(nullptr), desc(nullptr, operators_no_kernels),     \
            desc(nullptr, operators_no_kernels), desc(nullptr), no_kernels(operators_no_kernels),        \
            desc(or_pre_check), desc(and_pre_check), desc(nullptr), desc(nullptr),                       \
            desc(comparison_pre_check), desc(comparison_pre_check),                                      \
            desc(equality_pre_check, mixed_type_check), desc(comparison_pre_check),                      \
            desc(comparison_pre_check), desc(equality_pre_check, mixed_type_check)                       \
    }
// The identity checks stand where a function leaves some types unchanged: direction and magnitude
// on Booleans, and ceiling, floor and round on integers.
#define MONADIC_DESCRIPTORS                                                                              \
    {                                                                                                    \
        desc(nullptr), desc(roll_pre_check, nullptr, 0x11), desc(conjugate_pre_check), desc(nullptr),    \
            desc(boolean_identity_check), desc(nullptr), desc(integer_identity_check),                   \
            desc(integer_identity_check), desc(nullptr), desc(nullptr), desc(boolean_identity_check),    \
            desc(nullptr), desc(nullptr), desc(nullptr), desc(not_pre_check), desc(integer_identity_check) \
    }

// Each set needs its own descriptors because the fill writes record indices into them, and those
// differ: the top record of ≠ is 100 here and 98 in the decimal set.
scalar_fn_descriptor dyadic_descriptors_645[DYADIC_SCALAR_CODES] = DYADIC_DESCRIPTORS(power_pre_check);
scalar_fn_descriptor dyadic_descriptors_1287[DYADIC_SCALAR_CODES] = DYADIC_DESCRIPTORS(dec_power_pre_check);
scalar_fn_descriptor monadic_descriptors_645[MONADIC_SCALAR_CODES] = MONADIC_DESCRIPTORS;
scalar_fn_descriptor monadic_descriptors_1287[MONADIC_SCALAR_CODES] = MONADIC_DESCRIPTORS;

}  // namespace

// Only the four pointers are const; the tables behind them are written by the fill.
const scalar_fn_table_set scalar_tables_645 = {dyadic_descriptors_645, monadic_descriptors_645,
                                               dyadic_records_645, monadic_records_645};
const scalar_fn_table_set scalar_tables_1287 = {dyadic_descriptors_1287, monadic_descriptors_1287,
                                                dyadic_records_1287, monadic_records_1287};
// Copies the pointers, not the tables, so whatever is filled in or installed later shows through
// it. The ⎕FR 645 set is in force until set_float_representation is called.
scalar_fn_table_set scalar_fn_descriptor_tables = scalar_tables_645;

// Pairs descriptors with record groups by walking both tables from the end. With 101 dyadic
// records, ≠ (code 24) takes records 100 down to 91, where the owner code is 0, and > (code 23)
// goes on from record 90. Nothing but this order ties a group to its code. It works once per
// table, because it overwrites the marks it reads.
void fill_descriptor_table(scalar_fn_descriptor* descriptors, unsigned descriptor_count,
                           scalar_kernel_record* records, unsigned record_count) {
    unsigned r = record_count;
    for (unsigned c = descriptor_count; c-- > 0;) {
        scalar_fn_descriptor& d = descriptors[c];
        if (d.top_record == 0) continue;
        if (r == 0) system_error(401);  // the tables disagree with their counts
        // Code 0 ends up with top record 0 when its group is the single record 0, so after the
        // fill a 0 no longer means only that there are no kernels.
        d.top_record = r - 1;
        // Types that no record below accepts, such as characters in a purely numeric group, keep
        // the widest record.
        for (unsigned t = 0; t < ACC_TYPES; t++) d.kernel_index[t] = uint8_t(r - 1);
        bool assigning = true;
        for (;;) {
            if (r == 0) system_error(401);
            scalar_kernel_record& k = records[--r];
            unsigned conv = k.conversion_type;
            // Later, narrower records overwrite earlier ones, so a type ends with the lowest
            // record that accepts it. In the 645 set + owns records 1 to 6, and int32 is given 6,
            // 5, 4 and finally 3, which is plus_i32; record 4, the float64 result for int32, is
            // not chosen by type.
            if (conv != ET_NESTED && assigning) {
                const element_type_row& cr = element_type_table[conv];
                for (unsigned t = 0; t < ACC_TYPES; t++) {
                    const element_type_row& tr = element_type_table[t];
                    // A record accepts a type that ranks no higher than its conversion type and is
                    // of the same kind, so characters and numbers never share one this way.
                    if (tr.promotion_rank <= cr.promotion_rank &&
                        (tr.class_bits & ETC_CHAR) == (cr.class_bits & ETC_CHAR))
                        d.kernel_index[t] = uint8_t(r);
                }
            }
            // Tested after the assignment, so the marked record still receives its types and only
            // those below it do not. power_f64_int is such a record: power_f64 above it carries
            // the mark.
            if (k.selection_mark == 0) assigning = false;
            // The boundary mark has to be read before the scalar code replaces it.
            uint8_t owner = k.owner_code;
            k.owner_code = uint8_t(c);
            if (owner == 0) break;
        }
    }
    // Records left over mean that a group has no descriptor or that a count is wrong.
    if (r != 0) system_error(401);
}

// The guard is essential: a second fill would find scalar codes where the boundary marks were, run
// through the groups and end in a system error. Both sets are prepared here, so a later ⎕FR switch
// only has to copy pointers.
void scalar_tables_init() {
    static bool done = false;
    if (done) return;
    done = true;
    fill_descriptor_table(dyadic_descriptors_645, DYADIC_SCALAR_CODES, dyadic_records_645, DYADIC_RECORDS_645);
    fill_descriptor_table(monadic_descriptors_645, MONADIC_SCALAR_CODES, monadic_records_645, MONADIC_RECORDS_645);
    fill_descriptor_table(dyadic_descriptors_1287, DYADIC_SCALAR_CODES, dyadic_records_1287, DYADIC_RECORDS_1287);
    fill_descriptor_table(monadic_descriptors_1287, MONADIC_SCALAR_CODES, monadic_records_1287,
                          MONADIC_RECORDS_1287);
    direct_kernels_install();
    reduction_entries_install();
    // Called for its side effect: it clears the sticky flags, so that nothing raised during
    // start-up reaches the first result check.
    fp_flags_take();
    dq_status_take();
}

// The tables are complete before any code runs: they are plain data.
static const bool tables_filled_at_load = (scalar_tables_init(), true);

// Switches the whole set at once, so descriptors and records always belong together. A value other
// than 645 or 1287 is stored but leaves the current tables in force. The comparison tolerances are
// not touched here.
void set_float_representation(uint32_t value) {
    float_representation = value;
    if (value == 645)
        scalar_fn_descriptor_tables = scalar_tables_645;
    else if (value == 1287)
        scalar_fn_descriptor_tables = scalar_tables_1287;
}
