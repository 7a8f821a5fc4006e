// The scalar functions: descriptor tables with their kernel records, the ⎕FR
// switch, the monadic and dyadic drivers with their shared loop context, the
// element loops, the result checks and the handler entries of the primitives.
#pragma once
#include <cstdint>
#include "accessor.h"
#include "decquad.h"
#include "error.h"
#include "pocket.h"

// ---- descriptor tables ----
using scalar_kernel_fn = void (*)(uint64_t count);  // accessor loop over count elements
using direct_kernel_fn = void (*)();                 // typed loop over the direct-loop registers
using post_check_fn = void (*)();
using pre_check_fn = uint32_t (*)(unsigned code);
using operator_pre_check_fn = uint32_t (*)(unsigned code, unsigned left_type, unsigned right_type);
using whole_reduction_fn = int (*)();  // 1: the result is in Rslt; 0: declined
using boolean_reduction_fn = void (*)(uint64_t axis, uint64_t length, uint64_t before, uint64_t after);

struct scalar_kernel_record {
    scalar_kernel_fn kernel;
    direct_kernel_fn direct_kernel;
    post_check_fn post_check;
    uint8_t conversion_type;
    uint8_t result_type;
    uint8_t identity_code;   // 0 zero, 1 one, 2/3 ± largest float, 4/5 ± largest decimal, 255 none
    uint8_t reserved;
    uint8_t selection_mark;  // 0 ends type assignment below, 1 ordinary, 2 preferred by reductions
    uint8_t tolerant;
    uint8_t overflow_retry;
    uint8_t owner_code;      // static: 0 on a group's first record; filled: the scalar code
};
static_assert(sizeof(scalar_kernel_record) == 32);

struct scalar_fn_descriptor {
    uint64_t top_record;  // static: 1 with kernels, 0 without; filled: index of the widest record
    pre_check_fn pre_check;
    operator_pre_check_fn operator_pre_check;
    whole_reduction_fn whole_reduction;
    boolean_reduction_fn boolean_reduction;
    uint16_t conversion_mode;
    uint8_t kernel_index[16];
};

// Pre-check verdicts: choose by type, the result is in Rslt, or top_record − k.
constexpr uint32_t VERDICT_BY_TYPE = 0, VERDICT_DONE = 1;

constexpr unsigned DYADIC_SCALAR_CODES = 25, MONADIC_SCALAR_CODES = 16;
constexpr unsigned DYADIC_RECORDS_645 = 101, MONADIC_RECORDS_645 = 41;
constexpr unsigned DYADIC_RECORDS_1287 = 99, MONADIC_RECORDS_1287 = 39;

// The four tables of the ⎕FR in force.
struct scalar_fn_table_set {
    scalar_fn_descriptor* dyadic;
    scalar_fn_descriptor* monadic;
    scalar_kernel_record* dyadic_records;
    scalar_kernel_record* monadic_records;
};
extern scalar_fn_table_set scalar_fn_descriptor_tables;
extern const scalar_fn_table_set scalar_tables_645, scalar_tables_1287;

// Internal scalar codes besides the token codes 2-24.
constexpr unsigned SC_FILL = 0, SC_ROLL = 1, SC_PI_EXP = 13, SC_ROUND = 15;

void set_float_representation(uint32_t value);
void fill_descriptor_table(scalar_fn_descriptor* descriptors, unsigned descriptor_count,
                           scalar_kernel_record* records, unsigned record_count);
void scalar_tables_init();

// Monadic pre-checks of the tables.
uint32_t integer_identity_check(unsigned code);
uint32_t boolean_identity_check(unsigned code);
uint32_t not_pre_check(unsigned code);
void not_in_place();
int complex_demote_in_place(pocket* p);
uint32_t conjugate_pre_check(unsigned code);
uint32_t roll_pre_check(unsigned code);
// Dyadic pre-checks, called after the driver has set up both accessors and
// the result's shape.
uint32_t additive_pre_check(unsigned code);
uint32_t multiplicative_pre_check(unsigned code);
uint32_t max_min_pre_check(unsigned code);
uint32_t and_pre_check(unsigned code);
uint32_t or_pre_check(unsigned code);
uint32_t comparison_pre_check(unsigned code);
// A Boolean result of the driver's shape, every byte 0 or 255; verdict 1.
uint32_t boolean_fill(uint8_t byte);
uint32_t equality_pre_check(unsigned code);
uint32_t power_pre_check(unsigned code);
uint32_t dec_power_pre_check(unsigned code);
uint32_t operators_no_kernels(unsigned code, unsigned left_type, unsigned right_type);
uint32_t mixed_type_check(unsigned code, unsigned left_type, unsigned right_type);

// ---- loop context (interpreter thread only) ----
extern double tolerance_float;        // ⎕CT, or ⎕DCT as float64 under ⎕FR 1287
extern decQuad tolerance_decimal;     // ⎕DCT
extern uint32_t float_representation; // ⎕FR in force
extern fast_jmp_buf overflow_restart_point;

// System variables as the scalar functions read them.
double comparison_tolerance();        // ⎕CT
decQuad decimal_comparison_tolerance();  // ⎕DCT
uint32_t float_representation_now();  // ⎕FR of the current namespace

// ---- drivers ----
void dyadic_scalar_apply();   // PFUNCTION code, Larg, Rarg -> Rslt
void monadic_scalar_apply();  // PFUNCTION code, Rarg -> Rslt
void scalar_args_conform();   // after acc_init of both argument accessors
[[noreturn]] void scalar_overflow_restart();
int post_check_prologue(const scalar_kernel_record* record);
int register_reference_count(pocket* p);

// Handler entries for the handler tables: M monadic, D dyadic, S the
// single-element entry (falls back to D), and roll (scalar code 1).
void scalar_monadic_handler();
void scalar_dyadic_handler();
void scalarscalar_entry();
void scalarscalar_monadic_entry();
void roll_handler();

// Encode (A⊤B) and decode (A⊥B): Larg, Rarg -> Rslt.
void encode();
void decode();

// ---- numeric helpers of the loops ----
uint32_t fp_flags_take();  // sticky invalid, divide-by-zero and overflow flags, cleared
int32_t int32_checked_add(int32_t a, int32_t b);
int32_t int32_checked_subtract(int32_t a, int32_t b);
int32_t int32_checked_multiply(int32_t a, int32_t b);

// ---- result checks ----
void post_check_float_restart();
void post_check_float_domain();
void post_check_float_finite();
void post_check_decimal_restart();
void post_check_decimal_domain();
void post_check_decimal_finite();
void post_check_scan_finite();
void post_check_float_squeeze();
void post_check_decimal_squeeze();
void double_check_finite(const double* elements, uint64_t count);
void dec_check_finite(const decQuad* elements, uint64_t count);

// ---- services of other subsystems the drivers call ----
// Applies a dyadic function to a .NET object reference; 0 when neither argument is one.
int refarith_dyadic(unsigned code);
// The same for a monadic function; DOMAIN ERROR when Rarg is no such object.
void refarith_monadic(unsigned code);
// The kernel of the roll records (reads the right accessor, writes the result).
void roll_kernel(uint64_t count);

// ---- the accessor loops named by the records ----
#define SCALAR_LOOPS(X)                                                                               \
    X(fill_zeros) X(fill_ones)                                                                         \
    X(plus_i8) X(plus_i16) X(plus_i32) X(plus_i32_f64) X(plus_f64) X(plus_cmpx) X(plus_dec)            \
    X(minus_i8) X(minus_i16) X(minus_i32) X(minus_i32_f64) X(minus_f64) X(minus_cmpx) X(minus_dec)     \
    X(times_i8) X(times_i16) X(times_i32) X(times_i32_f64) X(times_f64) X(times_cmpx) X(times_dec)     \
    X(and_bool) X(or_bool) X(nand_bool) X(nor_bool)                                                    \
    X(max_i8) X(max_i16) X(max_i32) X(max_f64) X(max_dec)                                              \
    X(min_i8) X(min_i16) X(min_i32) X(min_f64) X(min_dec)                                              \
    X(divide_i32) X(divide_f64_fast) X(divide_f64) X(divide_cmpx) X(divide_dec_fast) X(divide_dec)     \
    X(power_f64_int) X(power_f64) X(power_cmpx) X(power_dec_int) X(power_dec)                          \
    X(log_f64) X(log_cmpx) X(log_dec)                                                                  \
    X(residue_i8) X(residue_i16) X(residue_i32) X(residue_f64) X(residue_cmpx) X(residue_dec)          \
    X(binomial_f64) X(binomial_cmpx) X(binomial_dec)                                                   \
    X(circle_f64) X(circle_cmpx) X(circle_dec)                                                         \
    X(pi_power_cmpx) X(pi_power_dec)                                                                   \
    X(gcd_i32) X(gcd_f64) X(gcd_cmpx) X(gcd_dec)                                                       \
    X(lcm_i32) X(lcm_i32_f64) X(lcm_i32_dec) X(lcm_f64) X(lcm_cmpx) X(lcm_dec)                                  \
    X(less_bool) X(less_i8) X(less_i16) X(less_i32) X(less_f64) X(less_dec)                            \
    X(le_bool) X(le_i8) X(le_i16) X(le_i32) X(le_f64) X(le_dec)                                        \
    X(ge_bool) X(ge_i8) X(ge_i16) X(ge_i32) X(ge_f64) X(ge_dec)                                        \
    X(gt_bool) X(gt_i8) X(gt_i16) X(gt_i32) X(gt_f64) X(gt_dec)                                        \
    X(eq_bool) X(eq_i8) X(eq_i16) X(eq_i32) X(eq_f64) X(eq_dec) X(eq_cmpx)                             \
    X(ne_bool) X(ne_i8) X(ne_i16) X(ne_i32) X(ne_f64) X(ne_dec) X(ne_cmpx)                             \
    X(conjugate_cmpx)                                                                                  \
    X(negate_i8) X(negate_i16) X(negate_i32) X(negate_f64) X(negate_cmpx) X(negate_dec)                \
    X(direction_i32) X(direction_f64) X(direction_dec) X(direction_cmpx)                               \
    X(reciprocal_f64) X(reciprocal_cmpx) X(reciprocal_dec)                                             \
    X(ceiling_f64_i32) X(ceiling_f64) X(ceiling_cmpx) X(ceiling_dec)                                   \
    X(floor_f64_i32) X(floor_f64) X(floor_cmpx) X(floor_dec)                                           \
    X(round_f64_i32) X(round_f64) X(round_cmpx) X(round_dec)                                           \
    X(exp_f64) X(exp_cmpx) X(exp_dec) X(ln_f64) X(ln_cmpx) X(ln_dec)                                   \
    X(magnitude_i8) X(magnitude_i16) X(magnitude_i32) X(magnitude_f64) X(magnitude_cmpx)               \
    X(magnitude_dec)                                                                                   \
    X(factorial_f64) X(factorial_cmpx) X(factorial_dec)                                                \
    X(pi_times_f64) X(pi_times_cmpx) X(pi_times_dec)                                                   \
    X(pi_exp_cmpx) X(pi_exp_dec) X(not_bool) X(monadic_fill)
#define SCALAR_LOOP_DECLARE(name) void loop_##name(uint64_t count);
SCALAR_LOOPS(SCALAR_LOOP_DECLARE)
#undef SCALAR_LOOP_DECLARE

// Tolerant rounding shared by the monadic loops and the single-element path.
double float_tolerant_floor(double x, double t);
double float_tolerant_ceiling(double x, double t);
decQuad dec_tolerant_floor(const decQuad& x, const decQuad& t);
decQuad dec_tolerant_ceiling(const decQuad& x, const decQuad& t);
// Tolerant comparisons shared by the loops and the single-element path.
bool float_tolerant_ge(double l, double r, double t);
bool float_tolerant_eq(double l, double r, double t);
bool dec_tolerant_ge(const decQuad& l, const decQuad& r, const decQuad& t);
bool complex_tolerant_eq(const acc_complex& l, const acc_complex& r, double t);
