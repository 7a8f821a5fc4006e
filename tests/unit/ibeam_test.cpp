// The I-beam dispatcher: operand checks, arity, withdrawn and unsupported
// numbers, the inline services and the heap's own services.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <string>
#include "config.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "test_support.h"

namespace ibeam_test {

namespace {

jmp_buf leave_point;
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }
using test_support::no_output;

// The call inside must stay qualified, or this function would call itself. The assignments after
// it put the interpreter globals that steer errors, output and results into one known state, so
// that a row or test does not inherit what the one before it left.
void fresh_workspace() {
    test_support::fresh_workspace();
    running_flag = 0;
    error_services = {};
    one_shot_error_hook = nullptr;
    top_level_entry_flags = 0;
    suppress_error_report = 1;
    session_is_interactive = 0;
    leave_interpreter_hook = leave_for_test;
    output_callback = no_output;
    result_wanted = 1;
}

pocket* int_vector(std::initializer_list<int32_t> v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}
pocket* int_scalar(int32_t v) { return scalar_int_array(v); }

// Sets up the registers and runs the dispatcher with the start-up complete,
// so an error goes the whole way (⎕DMX, cut-back, top level). Returns the
// error number, 0 when it returned normally.
struct outcome {
    // Both members are 0 after a normal return; message is read from the ⎕DMX record only on the
    // error path.
    uint32_t error;
    uint32_t message;
};
// The registers take over the caller's reference to each pocket, and the dispatcher releases them.
// A caller that wants to keep an array therefore passes add_ref of it. A null left makes the call
// monadic. Rslt is not cleared here, so the result of one run is still held when the next begins.
outcome run(pocket* operand, pocket* left, pocket* right) {
    PFUNCTION = as_word(operand);
    Larg.pocket = as_word(left);
    Rarg.pocket = as_word(right);
    startup_finished = 1;
    last_signalled_error = 0;
    // Set before setjmp and changed only after the jump has landed, so its value is well defined
    // in the else branch without being volatile.
    outcome o{0, 0};
    // The first return is 0 and runs the dispatcher; a signalled error jumps back here with a
    // non-zero value and takes the else branch. The jump unwinds no C++ frames, so nothing with a
    // destructor should live between this point and the dispatch.
    if (setjmp(top_level_recovery_point) == 0) {
        ibeam_dispatch();
    } else {
        o.error = last_signalled_error;
        o.message = uint32_t(pword(as_pocket(*dmx_record_slot()), DMX_MESSAGE_ID));
    }
    startup_finished = 0;
    return o;
}

// Takes an integer scalar in whichever integer type it is stored, so the tests need not know how
// narrow the service made its answer.
int32_t result_int() {
    pocket* r = as_pocket(Rslt.pocket);
    EXPECT_EQ(pocket_rank(r), 0u);
    switch (pocket_type(r)) {
    // Booleans are packed with the first element in the top bit, so a true scalar is 0x80 and 0x80
    // >> 7 gives 1. The byte must be read unsigned: as int8_t the same shift would give -1.
    case ET_BOOLEAN: return *static_cast<uint8_t*>(pocket_data(r)) >> 7;
    case ET_INT8: return *static_cast<int8_t*>(pocket_data(r));
    case ET_INT16: return *static_cast<int16_t*>(pocket_data(r));
    case ET_INT32: return *static_cast<int32_t*>(pocket_data(r));
    // The failure is recorded but does not stop the test; -1 is a value no caller here expects.
    default: ADD_FAILURE() << "type " << pocket_type(r); return -1;
    }
}

TEST(IBeam, OperandAndNumberErrors) {
    struct row {
        // Only a label for failure output. The arguments really passed are chosen in the loop:
        // right is the scalar 0 for every number but 2033, and left is the scalar 0 when dyadic is
        // set.
        const char* what;
        int operand;  // 0 primitive token, 1 vector 1 2, 2 char, 3 nested, 4 number
        int32_t number;
        bool dyadic;
        uint32_t error, message;
    } rows[] = {
        {"+⌶", 0, 0, false, ERR_SYNTAX, 5},
        {"1 2⌶", 1, 0, false, ERR_LENGTH, 5},
        {"'a'⌶", 2, 0, false, ERR_DOMAIN, 5},
        {"(⊂1 2)⌶", 3, 0, false, ERR_DOMAIN, 5},
        {"9⌶ unknown", 4, 9, false, ERR_DOMAIN, 5},
        {"¯1⌶ unknown", 4, -1, false, ERR_DOMAIN, 5},
        {"101⌶ withdrawn", 4, 101, false, ERR_DOMAIN, 60},
        {"0(101⌶)0 withdrawn", 4, 101, true, ERR_DOMAIN, 60},
        {"4000⌶ unsupported", 4, 4000, true, ERR_DOMAIN, 61},
        {"0(210⌶)0", 4, 210, true, ERR_SYNTAX, 24},
        {"219⌶'x'", 4, 219, false, ERR_SYNTAX, 23},
        {"9999⌶ outside the extended table", 4, 9999, false, ERR_DOMAIN, 0},
        {"2001⌶ header dump not built", 4, 2001, false, ERR_DOMAIN, 61},
        {"2033⌶'a'", 4, 2033, false, ERR_DOMAIN, 42},
    };
    for (const row& r : rows) {
        fresh_workspace();
        pocket* op = nullptr;
        switch (r.operand) {
        // A small number in place of an address: the register then holds a token and not a pocket,
        // so this value must not be dereferenced or released as one.
        case 0: op = reinterpret_cast<pocket*>(word(40)); break;
        case 1: op = int_vector({1, 2}); break;
        case 2: op = narrow_string_array("a"); op->w[0] = 1; break;
        case 3: {
            // Rank 0 with one item that is itself a pocket. Being a scalar, it gets past the
            // length check that stops 1 2 and fails on its type instead, with DOMAIN and not
            // LENGTH.
            op = pocket_alloc(ET_NESTED, 0, 1);
            static_cast<word*>(pocket_data(op))[0] = as_word(int_vector({1, 2}));
            break;
        }
        default: op = int_scalar(r.number);
        }
        // 2033 is a known number, so its row has to reach the check of the argument itself; the
        // character gives message 42, where an unknown number gives 5.
        pocket* right = r.number == 2033 ? narrow_string_array("a") : int_scalar(0);
        outcome o = run(op, r.dyadic ? int_scalar(0) : nullptr, right);
        EXPECT_EQ(o.error, r.error) << r.what;
        EXPECT_EQ(o.message, r.message) << r.what;
        // Run after each error, so a row whose cut-back damages the heap is caught before the next
        // row starts afresh.
        heap_check_all(0);
    }
}

TEST(IBeam, InlineServices) {
    fresh_workspace();
    pocket* a = int_vector({1, 2, 3});
    Rslt.pocket = 0;
    // identity, not equality
    held_value = as_word(a);
    EXPECT_EQ(run(int_scalar(537413), add_ref(a), add_ref(a)).error, 0u);
    EXPECT_EQ(result_int(), 1);
    EXPECT_EQ(run(int_scalar(537413), add_ref(a), int_vector({1, 2, 3})).error, 0u);
    EXPECT_EQ(result_int(), 0);
    // 7357 monadic gives the argument itself
    EXPECT_EQ(run(int_scalar(7357), nullptr, add_ref(a)).error, 0u);
    // The pocket itself is the result, not a copy. Its references are now held_value and Rslt; the
    // add_ref for the next call makes the third.
    EXPECT_EQ(Rslt.pocket, as_word(a));
    // 102: the count as stored (held_value and Rslt hold it, and Rarg)
    EXPECT_EQ(run(int_scalar(102), nullptr, add_ref(a)).error, 0u);
    // An answer of 3 also means the count is read before the argument and the old result are let
    // go.
    EXPECT_EQ(result_int(), 3);
    EXPECT_EQ(a->ref_count, 1u) << "the dispatcher released the argument and the old result";
    // 2033: out-of-range leaves the mode, still answers the previous one
    visual_style_mode = 1;
    EXPECT_EQ(run(int_scalar(2033), nullptr, int_scalar(3)).error, 0u);
    EXPECT_EQ(result_int(), 1);
    EXPECT_EQ(visual_style_mode, 1u);
    EXPECT_EQ(run(int_scalar(2033), nullptr, int_scalar(2)).error, 0u);
    EXPECT_EQ(visual_style_mode, 2u);
    // 2034: both scale words, and the scaled flag
    EXPECT_EQ(run(int_scalar(2034), nullptr, int_scalar(150)).error, 0u);
    // The answer is the percentage in force before the call, so this relies on the scale starting
    // at 100. The later call with 100 puts it back, which the loop over bad values then checks is
    // left unchanged.
    EXPECT_EQ(result_int(), 100);
    EXPECT_EQ(screen_scale[1], 150u);
    EXPECT_EQ(screen_scaled, 1u);
    run(int_scalar(2034), nullptr, int_scalar(100));
    EXPECT_EQ(screen_scaled, 0u);
    // a percentage below 1 would be divided by on the way back
    for (int bad : {0, -5}) {
        EXPECT_EQ(run(int_scalar(2034), nullptr, int_scalar(bad)).error, uint32_t(ERR_DOMAIN));
        EXPECT_EQ(screen_scale[1], 100u);
    }
    // 900 and 3322
    defined_operator_monadic_call = 1;
    // The answer follows defined_operator_monadic_call and not the valence of this call: it is 1
    // here although a left argument is given, and 0 below where there is none.
    EXPECT_EQ(run(int_scalar(900), int_scalar(0), int_scalar(0)).error, 0u);
    EXPECT_EQ(result_int(), 1);
    defined_operator_monadic_call = 0;
    run(int_scalar(900), nullptr, int_scalar(0));
    EXPECT_EQ(result_int(), 0);
    run(int_scalar(3322), nullptr, int_scalar(0));
    EXPECT_EQ(result_int(), 1);
    // the operand may be a float that is whole
    EXPECT_EQ(run(float_scalar(3322.0), nullptr, int_scalar(0)).error, 0u);
    // A fraction is refused and not cut down to 3322, which would have run the service.
    EXPECT_EQ(run(float_scalar(3322.5), nullptr, int_scalar(0)).error, uint32_t(ERR_DOMAIN));
    // The OR is 0 only if all three registers are. The last run ended in an error, so this covers
    // the clearing on that path too.
    EXPECT_EQ(Larg.pocket | Rarg.pocket | PFUNCTION, 0u);
    // held_value has the last reference to the vector, so both slots are emptied before the heap
    // is checked.
    release_slot(&Rslt.pocket);
    release_slot(&held_value);
    heap_check_all(0);
}

TEST(IBeam, HeapServicesAndInstalledServices) {
    fresh_workspace();
    // 2000 reads the used bytes
    EXPECT_EQ(run(int_scalar(2000), nullptr, int_scalar(1)).error, 0u);
    pocket* r = as_pocket(Rslt.pocket);
    // ASSERT, because the data is read as a double straight after.
    ASSERT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
    EXPECT_GT(*static_cast<double*>(pocket_data(r)), 0.0);
    // 2002 compacts and answers the heap size
    EXPECT_EQ(run(int_scalar(2002), nullptr, int_scalar(0)).error, 0u);
    EXPECT_EQ(pocket_type(as_pocket(Rslt.pocket)), unsigned(ET_FLOAT64));
    EXPECT_EQ(run(int_scalar(2002), int_scalar(0), int_scalar(0)).error, uint32_t(ERR_SYNTAX));
    // a service installed by its subsystem runs; an unknown number is refused
    static int ran;
    ran = 0;  // counted afresh when the test is repeated
    // The counter is static so that the lambda can reach it without a capture. Install answers 1
    // when it accepts a number and 0 when it refuses.
    EXPECT_EQ(ibeam_install(8, [] { ran++; }), 1);
    EXPECT_EQ(ibeam_install(101, [] {}), 0) << "withdrawn numbers stay withdrawn";
    EXPECT_EQ(ibeam_install(12345, [] {}), 0);
    EXPECT_EQ(run(int_scalar(8), int_scalar(1), int_scalar(2)).error, 0u);
    EXPECT_EQ(ran, 1);
    // Takes the counting service out again, since the installed table outlasts this test.
    ibeam_install(8, nullptr);
    release_slot(&Rslt.pocket);
    heap_check_all(0);
}

TEST(IBeam, UnsignedToScalar) {
    fresh_workspace();
    struct {
        uint64_t n;
        bool is_int;
        double value;
    } rows[] = {
        {0, true, 0}, {2147483647u, true, 2147483647.0}, {2147483648u, false, 2147483648.0},
        {~uint64_t(0), false, 18446744073709551615.0},
    };
    for (auto& r : rows) {
        // Kept as a word because release_slot needs the address of a slot. The boundary is the
        // int32 maximum: 2147483647 stays an integer and 2147483648 becomes a float.
        word w = as_word(unsigned_to_scalar(r.n));
        pocket* p = as_pocket(w);
        if (r.is_int) {
            EXPECT_NE(pocket_type(p), unsigned(ET_FLOAT64)) << r.n;
        } else {
            EXPECT_EQ(pocket_type(p), unsigned(ET_FLOAT64)) << r.n;
            // Exact equality holds even for the largest input: 18446744073709551615 has no exact
            // double, and both the literal and the conversion round to 2 to the power 64.
            EXPECT_EQ(*static_cast<double*>(pocket_data(p)), r.value);
            EXPECT_TRUE(p->flags & FLAG_SQUEEZED);
        }
        release_slot(&w);
    }
}

}  // namespace

}  // namespace ibeam_test
