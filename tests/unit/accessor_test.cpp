// Element accessors: conversions over type pairs with their errors, boxing
// and nested items, prototypes of empty arrays, single elements, Boolean bit
// order, positioning, result building and runs of elements.
#include <gtest/gtest.h>
#include <cmath>
#include <csetjmp>
#include <string>
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "test_support.h"

namespace accessor_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;

// Gives the address of the register's pocket word, not the word itself: the accessor routines take
// the place that holds the array, and acc_build_result stores its new array there and notes the
// accessor in the same register.
word* slot(int r) { return &reg(r).pocket; }

// Makes p the register's array and takes over the caller's count on it. The argument is built
// before the old array is released, and the accessor field is cleared so that the register no
// longer points at an accessor local to a test or loop body. A null p empties the register, which
// is how the tests clean up.
void put(int r, pocket* p) {
    if (reg(r).pocket) release_slot(slot(r));
    reg(r).pocket = as_word(p);
    reg(r).accessor = 0;
}

// Bytes of an acc_value that matter for type t. Codes from ACC_TYPES up are not looked up in the
// table and count as eight bytes. The 1 for Boolean is the byte holding a fetched value, not
// packed storage, so code that sizes array data must treat Boolean separately.
unsigned width(unsigned t) { return t >= ACC_TYPES ? 8 : t == ET_BOOLEAN ? 1 : element_type_table[t].bytes; }

// Sets all 64 bits, so one helper serves every integer width: with the low byte stored first, the
// first byte of I(-2) is int8 -2 and its first four bytes are int32 -2. It relies on little-endian
// order and on the members of acc_value starting at the same address.
acc_value I(int64_t v) { acc_value a{}; a.i64 = v; return a; }
acc_value U(uint64_t v) { acc_value a{}; a.u64 = v; return a; }
acc_value F(double v) { acc_value a{}; a.f64 = v; return a; }
acc_value Z(double re, double im) { acc_value a{}; a.c = {re, im}; return a; }
acc_value Dq(const char* s) { acc_value a{}; a.dec = dq_from_string(s); return a; }

// A vector of n copies of one element (Boolean: the element's bit).
pocket* filled(unsigned type, uint64_t n, const acc_value& e, unsigned rank = 1) {
    pocket* p = pocket_alloc(type, rank, n);
    // The first axis gets n and the others 1, so the shape always multiplies out to n: n 1 with
    // rank 3 gives 1 1 1. Rank 0 writes no shape and needs n to be 1.
    for (unsigned k = 0; k < rank; k++) p->w[k] = k == 0 ? n : 1;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) {
        if (type == ET_BOOLEAN) {
            // The first element is the top bit of its byte: element 9 is mask 0x40 in byte 1.
            // Zeros are cleared explicitly, so the result does not depend on what the new storage
            // held; unused bits in the last byte are left alone.
            if (e.u8 & 1) d[i / 8] |= uint8_t(0x80 >> (i % 8)); else d[i / 8] &= uint8_t(~(0x80 >> (i % 8)));
        } else {
            memcpy(d + i * width(type), &e, width(type));
        }
    }
    return p;
}

pocket* vector_of(unsigned type, const void* elements, uint64_t n) {
    pocket* p = pocket_alloc(type, 1, n);
    // Boolean elements come already packed, so 10 of them copy 2 bytes. The shape is left as
    // pocket_alloc made it.
    memcpy(pocket_data(p), elements, type == ET_BOOLEAN ? (n + 7) / 8 : n * width(type));
    return p;
}

// A record built by hand: count 1, the given flags, payload words zero.
pocket* record(uint64_t flags, uint64_t words) {
    // The size counts the whole block, three header words included, so the payload starts at index
    // 3 and a record of 4 words has one payload word. Word 0 is not written here.
    word* b = getspace(words);
    for (uint64_t i = 3; i < words; i++) b[i] = 0;
    b[1] = 1;
    b[2] = flags;
    return reinterpret_cast<pocket*>(b);
}

bool same_value(unsigned target, const acc_value& got, const acc_value& want) {
    // Decimals are compared by value because equal numbers can have different encodings, such as
    // 700 and 7E2.
    if (target == ET_DECF_DPD) return dq_compare(got.dec, want.dec) == 0;
    // All other types are compared byte for byte over the target's width, so 0.0 and -0.0 would
    // count as different, while bytes of the value beyond that width are ignored.
    return memcmp(&got, &want, width(target)) == 0;
}

class Accessor : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
};

// One row of the conversion table. The element is given in the layout of the source type, and the
// target is either an element type or one of the TARGET_ codes. When error is not 0, want is left
// empty and is not looked at.
struct fetch_case {
    const char* what;
    unsigned source;
    acc_value element;
    unsigned target;
    uint32_t error;  // 0: the value below
    acc_value want;
};

// Each case is read twice: as a running accessor over two equal elements, and
// as a scalar settled at set-up; both must agree.
TEST_F(Accessor, FetchConvertsOrFailsByTypePair) {
    // The rows pin down three rules. Nearly whole numbers are accepted: 0.999999999999995 is 5e-15
    // away from 1 and converts, and an imaginary part of 1e-15 is dropped while 1e-13 is refused.
    // A negative number is an INDEX ERROR as an index but a DOMAIN ERROR as a natural number.
    // Pairs with no conversion give ERR_NONCE, but mixing characters and numbers gives ERR_DOMAIN.
    const fetch_case cases[] = {
        {"near-whole float to int32", ET_FLOAT64, F(3.0000000000000004), ET_INT32, 0, I(3)},
        {"fractional float to int32", ET_FLOAT64, F(3.5), ET_INT32, ERR_DOMAIN, {}},
        {"tiny negative float to int32", ET_FLOAT64, F(-1e-15), ET_INT32, 0, I(0)},
        {"largest int32", ET_FLOAT64, F(2147483647.0), ET_INT32, 0, I(2147483647)},
        {"beyond int32", ET_FLOAT64, F(2147483648.0), ET_INT32, ERR_DOMAIN, {}},
        {"smallest int32", ET_FLOAT64, F(-2147483648.0), ET_INT32, 0, I(INT32_MIN)},
        {"float to int8 out of range", ET_FLOAT64, F(200.0), ET_INT8, ERR_DOMAIN, {}},
        {"NaN to int32", ET_FLOAT64, F(NAN), ET_INT32, ERR_DOMAIN, {}},
        {"tiny float to boolean", ET_FLOAT64, F(1e-15), ET_BOOLEAN, 0, I(0)},
        {"near one to boolean", ET_FLOAT64, F(0.999999999999995), ET_BOOLEAN, 0, I(1)},
        {"half to boolean", ET_FLOAT64, F(0.5), ET_BOOLEAN, ERR_DOMAIN, {}},
        {"negative zero as index", ET_FLOAT64, F(-0.0), TARGET_INDEX, 0, U(0)},
        {"negative float as index", ET_FLOAT64, F(-1.0), TARGET_INDEX, ERR_INDEX, {}},
        {"negative float as natural", ET_FLOAT64, F(-1.0), TARGET_NATURAL, ERR_DOMAIN, {}},
        {"fractional float as index", ET_FLOAT64, F(2.5), TARGET_INDEX, ERR_DOMAIN, {}},
        {"huge float as index", ET_FLOAT64, F(1e20), TARGET_INDEX, ERR_INDEX, {}},
        {"2^63 as natural", ET_FLOAT64, F(9223372036854775808.0), TARGET_NATURAL, 0, U(1ull << 63)},
        {"negative float as integer", ET_FLOAT64, F(-5.0), TARGET_INTEGER, 0, I(-5)},
        {"float beyond int64 as integer", ET_FLOAT64, F(1e19), TARGET_INTEGER, ERR_DOMAIN, {}},
        {"near-whole negative to int64", ET_FLOAT64, F(-3.0000000000000004), ET_INT64, 0, I(-3)},
        {"float to complex", ET_FLOAT64, F(2.5), ET_CMPX, 0, Z(2.5, 0)},
        {"float to decimal, shortest digits", ET_FLOAT64, F(0.1), ET_DECF_DPD, 0, Dq("0.1")},
        {"boolean to int32", ET_BOOLEAN, I(1), ET_INT32, 0, I(1)},
        {"boolean to index", ET_BOOLEAN, I(1), TARGET_INDEX, 0, U(1)},
        {"int8 to int32 sign-extends", ET_INT8, I(-2), ET_INT32, 0, I(-2)},
        {"int8 to boolean", ET_INT8, I(1), ET_BOOLEAN, 0, I(1)},
        {"int32 two to boolean", ET_INT32, I(2), ET_BOOLEAN, ERR_DOMAIN, {}},
        {"int16 to int8 at the limit", ET_INT16, I(-128), ET_INT8, 0, I(-128)},
        {"int32 to int8 out of range", ET_INT32, I(300), ET_INT8, ERR_DOMAIN, {}},
        {"int32 to int16 out of range", ET_INT32, I(40000), ET_INT16, ERR_DOMAIN, {}},
        {"negative int8 as natural", ET_INT8, I(-1), TARGET_NATURAL, ERR_DOMAIN, {}},
        {"negative int8 as index", ET_INT8, I(-1), TARGET_INDEX, ERR_INDEX, {}},
        {"negative int32 as integer", ET_INT32, I(-7), TARGET_INTEGER, 0, I(-7)},
        {"int32 to decimal", ET_INT32, I(-123456), ET_DECF_DPD, 0, Dq("-123456")},
        {"int32 to float", ET_INT32, I(-9), ET_FLOAT64, 0, F(-9.0)},
        {"complex with negligible imaginary part", ET_CMPX, Z(3, 1e-15), ET_INT32, 0, I(3)},
        {"complex with imaginary part", ET_CMPX, Z(3, 1e-13), ET_INT32, ERR_DOMAIN, {}},
        {"complex to float keeps both parts", ET_CMPX, Z(2, 1e-16), ET_FLOAT64, 0, Z(2, 1e-16)},
        {"complex as index", ET_CMPX, Z(-1, 0), TARGET_INDEX, ERR_INDEX, {}},
        {"decimal beyond doubles", ET_DECF_DPD, Dq("1E400"), ET_FLOAT64, ERR_DOMAIN, {}},
        {"decimal to float", ET_DECF_DPD, Dq("0.1"), ET_FLOAT64, 0, F(0.1)},
        {"decimal to complex", ET_DECF_DPD, Dq("-2.5"), ET_CMPX, 0, Z(-2.5, 0)},
        {"decimal half to int64", ET_DECF_DPD, Dq("2.5"), ET_INT64, ERR_DOMAIN, {}},
        {"decimal near-whole to int64", ET_DECF_DPD, Dq("3.000000000000001"), ET_INT64, 0, I(3)},
        {"decimal largest int64", ET_DECF_DPD, Dq("9223372036854775807"), TARGET_INTEGER, 0, I(INT64_MAX)},
        {"decimal beyond int64", ET_DECF_DPD, Dq("9223372036854775808"), ET_INT64, ERR_DOMAIN, {}},
        {"decimal to int32", ET_DECF_DPD, Dq("-42"), ET_INT32, 0, I(-42)},
        {"negative decimal as index", ET_DECF_DPD, Dq("-7"), TARGET_INDEX, ERR_INDEX, {}},
        {"negative decimal as natural", ET_DECF_DPD, Dq("-7"), TARGET_NATURAL, ERR_DOMAIN, {}},
        {"decimal as index", ET_DECF_DPD, Dq("7E2"), TARGET_INDEX, 0, U(700)},
        {"int64 to int32 is not supported", ET_INT64, I(5), ET_INT32, ERR_NONCE, {}},
        {"int64 as integer is not supported", ET_INT64, I(5), TARGET_INTEGER, ERR_NONCE, {}},
        {"int64 as index", ET_INT64, I(1ll << 40), TARGET_INDEX, 0, U(1ull << 40)},
        {"negative int64 as index", ET_INT64, I(-5), TARGET_INDEX, ERR_INDEX, {}},
        {"char8 to wchar32 is not supported", ET_CHAR8, I('a'), ET_WCHAR32, ERR_NONCE, {}},
        {"wchar8 to char8 is not supported", ET_WCHAR8, I('a'), ET_CHAR8, ERR_NONCE, {}},
        {"wchar8 widens", ET_WCHAR8, I(0xE9), ET_WCHAR32, 0, U(0xE9)},
        {"wchar16 to wchar8 beyond a byte", ET_WCHAR16, I(0x100), ET_WCHAR8, ERR_DOMAIN, {}},
        {"wchar32 to wchar16 within range", ET_WCHAR32, I(0xFFFF), ET_WCHAR16, 0, U(0xFFFF)},
        {"character to number", ET_WCHAR16, I('1'), ET_INT32, ERR_DOMAIN, {}},
        {"number to character", ET_INT8, I(65), ET_WCHAR8, ERR_DOMAIN, {}},
        {"rationals are not supported", ET_RATS, I(0), ET_FLOAT64, ERR_NONCE, {}},
    };
    for (const fetch_case& c : cases) {
        // Two elements make the accessor walk through the data; one element makes acc_init_target
        // convert at once, so an expected error then comes from set-up and not from the routine.
        for (uint64_t n : {2, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (n == 1 ? " (single element)" : " (running)"));
            put(5, filled(c.source, n, c.element));
            accessor a;
            acc_value got[2] = {};
            // signalled returns the number of the error raised in the body, or 0. The rest of the
            // body is skipped after an error, so got keeps its zeros from there on.
            uint32_t e = signalled([&] {
                acc_init_target(&a, slot(5), c.target);
                a.routine(&a);
                got[0] = a.value;
                // The second call moves on to the second element when running, and must leave the
                // settled value alone when there is one element. Either way the value has to match
                // again.
                a.routine(&a);
                got[1] = a.value;
            });
            EXPECT_EQ(e, c.error);
            // Values are compared when the fetch succeeded and was meant to; otherwise the
            // mismatch in the error number is the whole report.
            if (e == 0 && c.error == 0) {
                EXPECT_TRUE(same_value(c.target, got[0], c.want));
                EXPECT_TRUE(same_value(c.target, got[1], c.want));
            }
        }
    }
    put(5, nullptr);
}

TEST_F(Accessor, ReadingAsNestedBoxesElementsWithoutCountingTheHold) {
    // a simple scalar is its own item
    pocket* s = filled(ET_FLOAT64, 1, F(2.5), 0);
    put(5, s);
    accessor a;
    acc_init_target(&a, slot(5), ET_NESTED);
    EXPECT_EQ(a.value.item, as_word(s));
    // The 1 is the register's own count. An item read through an accessor is borrowed, so code
    // that keeps it must add a reference itself.
    EXPECT_EQ(s->ref_count, 1u);

    // a one-element vector gives the shared small integer, its count unchanged
    put(5, filled(ET_INT8, 1, I(1)));
    pocket* one = scalar_int_array(1);
    // Gives back the count taken by asking for the scalar, so that before reflects other holders
    // and a change can come from the accessor alone.
    one->ref_count--;
    uint64_t before = one->ref_count;
    acc_init_target(&a, slot(5), ET_NESTED);
    EXPECT_EQ(a.value.item, as_word(one));
    EXPECT_EQ(one->ref_count, before);

    // whole floats become integer scalars, others new float scalars of count 0
    double fl[] = {2.0, 2.5};
    put(5, vector_of(ET_FLOAT64, fl, 2));
    acc_init_target(&a, slot(5), ET_NESTED);
    // With two elements nothing is fetched at set-up, so the routine must run before value means
    // anything. The one-element case above reads value straight after acc_init_target.
    a.routine(&a);
    pocket* q = as_pocket(a.value.item);
    EXPECT_EQ(pocket_type(q), unsigned(ET_INT8));
    EXPECT_EQ(*static_cast<int8_t*>(pocket_data(q)), 2);
    a.routine(&a);
    q = as_pocket(a.value.item);
    EXPECT_EQ(pocket_type(q), unsigned(ET_FLOAT64));
    EXPECT_EQ(*static_cast<double*>(pocket_data(q)), 2.5);
    // No one owns the new scalar yet. It gets its first count when it is stored or otherwise held.
    EXPECT_EQ(q->ref_count, 0u);

    // int64 elements: small ones as integer scalars, large ones as squeezed int64 scalars
    int64_t big[] = {5, int64_t(1) << 40};
    put(5, vector_of(ET_INT64, big, 2));
    acc_init_target(&a, slot(5), ET_NESTED);
    a.routine(&a);
    EXPECT_EQ(pocket_type(as_pocket(a.value.item)), unsigned(ET_INT8));
    a.routine(&a);
    q = as_pocket(a.value.item);
    EXPECT_EQ(pocket_type(q), unsigned(ET_INT64));
    EXPECT_TRUE(q->flags & FLAG_SQUEEZED);
    EXPECT_EQ(*static_cast<int64_t*>(pocket_data(q)), int64_t(1) << 40);

    // decimals that are whole 32-bit numbers become integer scalars too
    put(5, filled(ET_DECF_DPD, 2, Dq("-300")));
    acc_init_target(&a, slot(5), ET_NESTED);
    a.routine(&a);
    q = as_pocket(a.value.item);
    // The narrowest integer type that fits is chosen: -300 is outside -128 to 127, so it becomes
    // int16 and not int8.
    EXPECT_EQ(pocket_type(q), unsigned(ET_INT16));
    EXPECT_EQ(*static_cast<int16_t*>(pocket_data(q)), -300);
    put(5, nullptr);
}

// A nested vector whose items are the given pockets (counts taken over).
pocket* nested_of(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    word* d = static_cast<word*>(pocket_data(p));
    // The items are stored without adding references. An empty list writes nothing, not even the
    // prototype that an empty nested array keeps in its first data word.
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}

TEST_F(Accessor, NestedItemsReadAsSimpleScalarsOnly) {
    put(5, nested_of({filled(ET_FLOAT64, 1, F(4.0), 0), filled(ET_BOOLEAN, 1, I(1), 0),
                      filled(ET_DECF_DPD, 1, Dq("9"), 0)}));
    accessor a;
    acc_init_target(&a, slot(5), ET_INT32);
    int32_t got[3];
    // Each item is converted from its own type, here float, Boolean and decimal in turn, so the
    // source type can change with every call.
    for (int32_t& g : got) { a.routine(&a); g = a.value.i32; }
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[2], 9);

    // an item's own conversion rules apply
    put(5, nested_of({filled(ET_FLOAT64, 1, F(4.5), 0), filled(ET_INT8, 1, I(1), 0)}));
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); a.routine(&a); }), ERR_DOMAIN);

    // a vector item or an enclosed scalar is not a simple scalar
    put(5, nested_of({filled(ET_INT8, 2, I(1)), filled(ET_INT8, 1, I(1), 0)}));
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); a.routine(&a); }), ERR_DOMAIN);
    pocket* enclosed = pocket_alloc(ET_NESTED, 0, 1);
    // A rank 0 array has no shape words, so w[0] is already its first data word.
    enclosed->w[0] = as_word(filled(ET_INT8, 1, I(3), 0));
    put(5, nested_of({enclosed, filled(ET_INT8, 1, I(1), 0)}));
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_FLOAT64); a.routine(&a); }), ERR_DOMAIN);
    // a scalar of references has no row in the tables
    put(5, nested_of({record(KIND_SIMPLE_ARRAY | ET_REFERENCE << 8, 4), filled(ET_INT8, 1, I(1), 0)}));
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); a.routine(&a); }), ERR_DOMAIN);
    put(5, nullptr);
}

// With no elements to read, acc_init_target puts the fill value into value and sets the routine to
// acc_keep_value, so callers can run the accessor as usual and get that value each time: a blank
// for characters, zero for numbers, the stored prototype for nested arrays.
TEST_F(Accessor, EmptyArraysYieldTheirPrototype) {
    accessor a;
    put(5, pocket_alloc(ET_CHAR8, 1, 0));
    for (unsigned t : {ET_CHAR8, ET_WCHAR8}) {
        acc_init_target(&a, slot(5), t);
        EXPECT_EQ(a.value.u8, ' ');
        EXPECT_EQ(a.routine, &acc_keep_value);
    }
    // no routine runs, so an unsupported pair raises nothing
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_WCHAR32); }), 0u);
    EXPECT_EQ(a.value.u32, uint32_t(' '));
    acc_init_target(&a, slot(5), ET_NESTED);
    pocket* blank = as_pocket(a.value.item);
    EXPECT_EQ(pocket_rank(blank), 0u);
    EXPECT_TRUE(element_type_table[pocket_type(blank)].class_bits & ETC_CHAR);
    EXPECT_EQ(*static_cast<uint8_t*>(pocket_data(blank)), ' ');
    acc_init_target(&a, slot(5), ET_NESTED);
    EXPECT_EQ(a.value.item, as_word(blank));  // the workspace's shared blank, not a new one

    put(5, pocket_alloc(ET_FLOAT64, 1, 0));
    // Dirties the value first, so the zeros checked below must have been written by
    // acc_init_target, over every byte and not just the first part of the complex number.
    memset(&a.value, 0xAB, sizeof a.value);
    acc_init_target(&a, slot(5), ET_CMPX);
    for (uint8_t b : a.value.bytes) EXPECT_EQ(b, 0);
    acc_init_target(&a, slot(5), ET_NESTED);
    EXPECT_EQ(a.value.item, as_word(shared_zero()));

    pocket* e = pocket_alloc(ET_NESTED, 1, 0);
    // The prototype is stored in the first data word although the array has no elements. It has
    // three elements itself, which shows that it is handed out as it stands and not reduced to a
    // scalar.
    pocket* proto = filled(ET_INT8, 3, I(0));
    *static_cast<word*>(pocket_data(e)) = as_word(proto);
    put(5, e);
    acc_init_target(&a, slot(5), ET_NESTED);
    EXPECT_EQ(a.value.item, as_word(proto));
    put(5, nullptr);
}

TEST_F(Accessor, SingleElementSettlesAtSetUp) {
    accessor a;
    put(5, filled(ET_FLOAT64, 1, F(7.0), 3));  // shape 1 1 1
    acc_init_target(&a, slot(5), ET_INT32);
    // The settled accessor must not step: its cursor stays here however often the routine runs, so
    // a single element can be paired with an array of any length.
    uint8_t* cursor = a.cursor;
    for (int i = 0; i < 3; i++) {
        a.routine(&a);
        EXPECT_EQ(a.value.i32, 7);
        EXPECT_EQ(a.cursor, cursor);
    }
    // a failing element fails at set-up, before the first call
    put(5, filled(ET_FLOAT64, 1, F(2.5), 2));
    bool called = false;
    // called is set after acc_init_target returns, so it stays false when the error comes from
    // set-up itself.
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); called = true; }), ERR_DOMAIN);
    EXPECT_FALSE(called);
    // a small constant is no array
    put(5, nullptr);
    // The word is written directly and cleared directly below, because put would hand any nonzero
    // word to release_slot, and 7 is not a pocket.
    reg(5).pocket = 7;
    EXPECT_EQ(signalled([&] { acc_init(&a, slot(5), 0); }), ERR_DOMAIN);
    reg(5).pocket = 0;
}

TEST_F(Accessor, ArgumentsThatAreNoArraysAreRefused) {
    accessor a;
    // a placeholder that yields no value: a property one is DOMAIN ERROR, any
    // other INTERNAL ERROR; the slot keeps the placeholder with its count
    const struct { unsigned subtype; uint32_t error; } placeholders[] = {{0x120, ERR_DOMAIN}, {13, ERR_INTERNAL}};
    for (const auto& c : placeholders) {
        pocket* ph = record(KIND_PLACEHOLDER | c.subtype << 4, 8);
        put(5, ph);
        EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); }), c.error) << c.subtype;
        // Refusing the argument must leave no trace: the register holds the same pocket, its count
        // is unchanged, and the list of temporaries is empty.
        EXPECT_EQ(reg(5).pocket, as_word(ph));
        EXPECT_EQ(ph->ref_count, 1u);
        EXPECT_EQ(g_temps_head, nullptr);
    }
    // a namespace under a function that takes no namespaces (the function
    // register holds a token code whose attribute is 0)
    pocket* ns = new_namespace(nullptr);
    put(5, ns);
    PFUNCTION = 0;
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); }), ERR_DOMAIN);
    // an array of references has no row in the tables
    put(5, record(KIND_SIMPLE_ARRAY | ET_REFERENCE << 8, 4));
    EXPECT_EQ(signalled([&] { acc_init_target(&a, slot(5), ET_INT32); }), ERR_DOMAIN);
    put(5, nullptr);
}

TEST_F(Accessor, BooleanBitOrderAndPositioning) {
    uint8_t bits[] = {0xA5, 0x3C};  // 1010 0101 0011 1100
    put(5, vector_of(ET_BOOLEAN, bits, 16));
    accessor a;
    acc_init_target(&a, slot(5), ET_INT8);
    int want[16] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 16; i++) {
        a.routine(&a);
        EXPECT_EQ(a.value.i8, want[i]) << "element " << i;
    }
    // A last argument of 1 positions without fetching. Element 13 is bit 5 of byte 1, so the mask
    // is 0x80 shifted right by 5, which is 0x04.
    acc_seek(&a, 13, 1);
    EXPECT_EQ(a.cursor, a.data + 1);
    EXPECT_EQ(a.bit_mask, 0x04);
    acc_seek(&a, 10, 0);  // fetches element 10; the cursor passes it
    EXPECT_EQ(a.value.i8, 1);
    // The third argument is the direction, 1 forward and 0 backward; the fourth suppresses the
    // fetch. When fetching, the distance counts from the element last fetched and not from the
    // cursor beyond it: 10 plus 4 is 14, and then 14 less 7 is 7.
    acc_skip(&a, 4, 1, 0);  // element 14
    EXPECT_EQ(a.value.i8, 0);
    acc_skip(&a, 7, 0, 0);  // element 7
    EXPECT_EQ(a.value.i8, 1);
    // Without a fetch the distance counts from the cursor. Fetching element 7 left it on 8, so 2
    // forward gives 10, and value still holds element 7 until the routine runs.
    acc_skip(&a, 2, 1, 1);  // cursor on element 10 without fetching
    EXPECT_EQ(a.value.i8, 1);
    a.routine(&a);
    EXPECT_EQ(a.value.i8, want[10]);

    // row-major index positions over a 3 4 matrix of int16
    pocket* m = pocket_alloc(ET_INT16, 2, 12);
    // The shape words are filled in by hand and must multiply out to the 12 elements allocated.
    m->w[0] = 3;
    m->w[1] = 4;
    for (int i = 0; i < 12; i++) static_cast<int16_t*>(pocket_data(m))[i] = int16_t(100 + i);
    put(5, m);
    acc_init_target(&a, slot(5), ET_FLOAT64);
    uint64_t idx[] = {2, 1};
    // Indices count from 0 and the last axis varies fastest: 2 times 4 plus 1 is 9. The call
    // returns that position and also fetches the element.
    EXPECT_EQ(acc_seek_index(&a, idx), 9u);
    EXPECT_EQ(a.value.f64, 109.0);
    acc_skip(&a, 3, 0, 0);
    EXPECT_EQ(a.value.f64, 106.0);

    put(5, filled(ET_INT32, 1, I(-4), 0));
    acc_init_target(&a, slot(5), ET_INT32);
    // A scalar has no axes, so no index is read and the null pointer is acceptable; the position
    // is 0.
    EXPECT_EQ(acc_seek_index(&a, nullptr), 0u);
    EXPECT_EQ(a.value.i32, -4);
    put(5, nullptr);
}

// Builds a vector result of the given type fed with values of another.
// The accessor is tied to register 6, so it must stay where it is.
void start_result(accessor& r, unsigned result_type, unsigned value_type, uint64_t n) {
    // For a result the fields swap their usual sense: source_type is the type stored in the array
    // and target_type the type of the values handed in. Type, rank, count and shape must all be
    // set before acc_build_result uses them to make the array.
    r.source_type = result_type;
    r.target_type = value_type;
    r.rank = 1;
    r.count = n;
    r.shape[0] = n;
    acc_build_result(&r, slot(6));
}

TEST_F(Accessor, StoringConvertsIntoTheResultType) {
    // unchecked narrowing keeps low-order bits; floats truncate toward zero
    accessor r;
    start_result(r, ET_INT8, ET_INT32, 2);
    // The low byte of 0x1FF is 0xFF, which is -1 as int8. The low byte of -129 is 0x7F, which is
    // 127.
    r.value.i32 = 0x1FF;
    r.routine(&r);
    r.value.i32 = -129;
    r.routine(&r);
    int8_t* d8 = static_cast<int8_t*>(pocket_data(as_pocket(reg(6).pocket)));
    EXPECT_EQ(d8[0], -1);
    EXPECT_EQ(d8[1], 127);
    EXPECT_EQ(reg(6).accessor, reinterpret_cast<word>(&r));

    start_result(r, ET_INT16, ET_FLOAT64, 2);
    r.value.f64 = -2.9;
    r.routine(&r);
    r.value.f64 = 70000.0;  // int32 70000, low 16 bits
    r.routine(&r);
    int16_t* d16 = static_cast<int16_t*>(pocket_data(as_pocket(reg(6).pocket)));
    EXPECT_EQ(d16[0], -2);
    EXPECT_EQ(d16[1], int16_t(70000));

    // an integer as a character code: int8 sign-extended
    start_result(r, ET_WCHAR16, ET_INT8, 1);
    r.value.i8 = -1;
    // Sign extension turns the byte 0xFF into 0xFFFF; widening without it would give 0x00FF.
    r.routine(&r);
    EXPECT_EQ(*static_cast<uint16_t*>(pocket_data(as_pocket(reg(6).pocket))), 0xFFFF);

    // a float into a decimal result: shortest digits
    start_result(r, ET_DECF_DPD, ET_FLOAT64, 1);
    r.value.f64 = 0.1;
    r.routine(&r);
    EXPECT_EQ(dq_compare(*static_cast<decQuad*>(pocket_data(as_pocket(reg(6).pocket))), dq_from_string("0.1")), 0);

    // nested values into a Boolean result; each store touches only its own bit
    start_result(r, ET_BOOLEAN, ET_NESTED, 10);
    *static_cast<uint8_t*>(r.data) = 0xFF;
    word items[] = {as_word(shared_zero()), as_word(shared_one()), as_word(filled(ET_BOOLEAN, 1, I(1), 0)),
                    as_word(filled(ET_FLOAT64, 1, F(4.0), 0))};
    for (word w : items) { r.value.item = w; r.routine(&r); }
    EXPECT_EQ(*static_cast<uint8_t*>(r.data), 0x6F);  // 0 1 1 0 (4 keeps bit 0), then the old bits
    // Four bits have been stored, so the mask stands on bit 4 of the first byte.
    EXPECT_EQ(r.bit_mask, 0x08);
    // The two scalars made above were only read by the stores, so their counts still belong to the
    // test. Passing them through register 7 releases the first on the second put and the other at
    // the end.
    put(7, as_pocket(items[2]));
    put(7, as_pocket(items[3]));

    // the Boolean 1 into a nested result makes a scalar that reads back as 1
    start_result(r, ET_NESTED, ET_BOOLEAN, 1);
    r.value.u8 = 1;
    r.routine(&r);
    // The nested result owns one count on the new scalar. Register 5 needs its own, hence add_ref
    // and the count of 2.
    put(5, add_ref(as_pocket(*reinterpret_cast<word*>(r.data))));
    EXPECT_EQ(as_pocket(reg(5).pocket)->ref_count, 2u);
    accessor a;
    acc_init_target(&a, slot(5), ET_INT32);
    EXPECT_EQ(a.value.i32, 1);

    // pairs that never make sense fail when a value is stored
    start_result(r, ET_CHAR8, ET_INT32, 1);
    // Building the result for such a pair succeeds; the error waits in the routine, so a result
    // that never receives a value raises nothing.
    EXPECT_EQ(signalled([&] { r.routine(&r); }), ERR_DOMAIN);
    start_result(r, ET_INT64, ET_INT32, 1);
    EXPECT_EQ(signalled([&] { r.routine(&r); }), ERR_NONCE);
    put(5, nullptr);
    put(6, nullptr);
    put(7, nullptr);
}

// Reference bit-by-bit copy for checking the run routines.
bool bit_at(const uint8_t* d, uint64_t i) { return d[i / 8] & (0x80 >> (i % 8)); }

TEST_F(Accessor, RunsOfBitsMoveBetweenArbitraryOffsets) {
    uint8_t src_bits[8];
    // An irregular pattern, so that a run shifted by a bit or a byte is unlikely to look right by
    // chance.
    for (int i = 0; i < 8; i++) src_bits[i] = uint8_t(0x9D * (i + 1) ^ 0x5A);
    // The offsets cover a byte boundary, the middle of a byte and the start of a later byte; the
    // lengths cover runs shorter than a byte and one across several. From 3 to 5 with n 30, source
    // bits 3 to 32 must land on result bits 5 to 34.
    for (uint64_t from : {0, 3, 8}) {
        for (uint64_t to : {0, 5}) {
            for (uint64_t n : {1, 7, 30}) {
                SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << " n " << n);
                put(5, vector_of(ET_BOOLEAN, src_bits, 64));
                accessor s, r;
                start_result(r, ET_BOOLEAN, ET_BOOLEAN, 64);
                // Starts with all ones, so that a bit cleared outside the run shows up. The fill
                // below writes ones and therefore starts from zeros.
                memset(r.data, 0xFF, 8);
                acc_init_target(&s, slot(5), ET_BOOLEAN);
                acc_seek(&s, from, 1);
                acc_skip(&r, to, 1, 1);
                // The routine and its second argument must be chosen together: copy routines take
                // the source accessor, while fill routines take a pointer to the value.
                acc_transfer_routine(&r, &s)(&r, acc_transfer_source(&s), n);
                const uint8_t* d = r.data;
                for (uint64_t i = 0; i < 64; i++) {
                    bool want = (i >= to && i < to + n) ? bit_at(src_bits, from + i - to) : true;
                    EXPECT_EQ(bit_at(d, i), want) << "bit " << i;
                }
                // Turns cursor and mask back into a bit number. The mask is counted in 32 bits, so
                // 0x80 has 24 leading zeros and stands for bit 0. A run of 30 from bit 5 ends at
                // 35: byte 4 and mask 0x10, giving 32 plus 27 less 24.
                EXPECT_EQ(uint64_t(r.cursor - r.data) * 8 + __builtin_clz(unsigned(r.bit_mask)) - 24, to + n);

                // the same run expanded into bytes
                accessor e;
                // All three results are built in register 6, so each must be checked before the
                // next one is started.
                start_result(e, ET_INT8, ET_BOOLEAN, 64);
                // The first run moved the source cursor, so it has to be put back before the same
                // bits are read again.
                acc_seek(&s, from, 1);
                acc_transfer_routine(&e, &s)(&e, acc_transfer_source(&s), n);
                for (uint64_t i = 0; i < n; i++) EXPECT_EQ(e.data[i], bit_at(src_bits, from + i)) << i;
                EXPECT_EQ(e.cursor, e.data + n);

                // and filled
                accessor f;
                start_result(f, ET_BOOLEAN, ET_BOOLEAN, 64);
                memset(f.data, 0x00, 8);
                acc_skip(&f, to, 1, 1);
                uint8_t one = 1;
                fill_table[ET_BOOLEAN][ET_BOOLEAN](&f, &one, n);
                for (uint64_t i = 0; i < 64; i++) EXPECT_EQ(bit_at(f.data, i), i >= to && i < to + n) << i;
            }
        }
    }
    put(5, nullptr);
    put(6, nullptr);
}

TEST_F(Accessor, CopiesAndFillsConvertRuns) {
    // integers into a Boolean result: the bit is set when the low byte is 1
    int32_t ints[] = {1, 0, 257, 2, 1};
    put(5, vector_of(ET_INT32, ints, 5));
    accessor s, r;
    start_result(r, ET_BOOLEAN, ET_INT32, 5);
    acc_init_target(&s, slot(5), ET_INT32);
    // The first table index is the type of the values and the second the type of the result. 257
    // has low byte 1 and gives a one, 2 gives a zero, so the five bits are 1 0 1 0 1. The mask in
    // the check leaves out the three unused bits.
    copy_table[ET_INT32][ET_BOOLEAN](&r, &s, 5);
    EXPECT_EQ(*r.data & 0xF8, 0xA8);  // 1 0 1 0 1
    EXPECT_EQ(s.cursor, s.data + 20);

    // floats truncate into integers; a nested source gives its items' elements
    double fl[] = {-1.9, 2.9, 1e10};
    put(5, vector_of(ET_FLOAT64, fl, 3));
    start_result(r, ET_INT32, ET_FLOAT64, 3);
    acc_init_target(&s, slot(5), ET_FLOAT64);
    copy_table[ET_FLOAT64][ET_INT32](&r, &s, 3);
    const int32_t* d32 = reinterpret_cast<const int32_t*>(r.data);
    EXPECT_EQ(d32[0], -1);
    EXPECT_EQ(d32[1], 2);
    // 1e10 does not fit in 32 bits. The copy raises no error and stores INT32_MIN.
    EXPECT_EQ(d32[2], INT32_MIN);

    put(5, nested_of({filled(ET_INT8, 1, I(5), 0), filled(ET_DECF_DPD, 1, Dq("2.5"), 0)}));
    start_result(r, ET_FLOAT64, ET_NESTED, 2);
    acc_init_target(&s, slot(5), ET_NESTED);
    acc_transfer_routine(&r, &s)(&r, acc_transfer_source(&s), 2);
    EXPECT_EQ(reinterpret_cast<const double*>(r.data)[0], 5.0);
    EXPECT_EQ(reinterpret_cast<const double*>(r.data)[1], 2.5);

    // nested to nested adds one reference per item
    pocket* item = as_pocket(static_cast<word*>(pocket_data(as_pocket(reg(5).pocket)))[0]);
    uint64_t count = item->ref_count;
    start_result(r, ET_NESTED, ET_NESTED, 2);
    // The previous transfer used up the source, so the cursor goes back to the first item without
    // fetching it.
    acc_seek(&s, 0, 1);
    copy_table[ET_NESTED][ET_NESTED](&r, &s, 2);
    EXPECT_EQ(item->ref_count, count + 1);

    // simple elements copied into a nested result are counted scalars
    int16_t small[] = {3, 1000};
    put(5, vector_of(ET_INT16, small, 2));
    start_result(r, ET_NESTED, ET_INT16, 2);
    acc_init_target(&s, slot(5), ET_INT16);
    copy_table[ET_INT16][ET_NESTED](&r, &s, 2);
    pocket* second = as_pocket(reinterpret_cast<const word*>(r.data)[1]);
    // The result holds the new scalar, so its count is 1, unlike the count of 0 for a scalar
    // merely read through an accessor.
    EXPECT_EQ(second->ref_count, 1u);
    EXPECT_EQ(*static_cast<int16_t*>(pocket_data(second)), 1000);

    // unsupported pairs fail only when elements move
    put(5, filled(ET_CHAR8, 3, I('x')));
    start_result(r, ET_INT32, ET_CHAR8, 3);
    acc_init_target(&s, slot(5), ET_CHAR8);
    // A run of length 0 touches no element and so must not raise the error that the next call,
    // with one element, does.
    EXPECT_EQ(signalled([&] { copy_table[ET_CHAR8][ET_INT32](&r, &s, 0); }), 0u);
    EXPECT_EQ(signalled([&] { copy_table[ET_CHAR8][ET_INT32](&r, &s, 1); }), ERR_DOMAIN);
    EXPECT_EQ(signalled([&] { copy_table[ET_INT64][ET_INT8](&r, &s, 1); }), ERR_NONCE);

    // a one-element source of any rank fills: here into float64 and nested results
    put(5, filled(ET_INT16, 1, I(-3), 2));
    start_result(r, ET_FLOAT64, ET_INT16, 4);
    acc_init_target(&s, slot(5), ET_INT16);
    // The source has one element, so its settled value is repeated for all 4 result elements
    // instead of reading past its data.
    acc_transfer_routine(&r, &s)(&r, acc_transfer_source(&s), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(reinterpret_cast<const double*>(r.data)[i], -3.0);
    EXPECT_EQ(r.cursor, r.data + 32);

    pocket* shared = filled(ET_FLOAT64, 1, F(1.5), 0);
    put(5, nested_of({shared}));
    start_result(r, ET_NESTED, ET_NESTED, 3);
    acc_init_target(&s, slot(5), ET_NESTED);
    acc_transfer_routine(&r, &s)(&r, acc_transfer_source(&s), 3);
    // One count for the source vector and one for each of the three result items.
    EXPECT_EQ(shared->ref_count, 4u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(reinterpret_cast<const word*>(r.data)[i], as_word(shared));

    // long fills of every element width, from an odd start, end exactly at the run
    const struct { unsigned type; acc_value v; } wide[] = {
        {ET_INT16, I(-2)}, {ET_INT32, I(70000)}, {ET_FLOAT64, F(-0.5)}, {ET_CMPX, Z(1, -2)}, {ET_DECF_DPD, Dq("1.5")}};
    for (const auto& c : wide) {
        for (uint64_t n : {7, 8, 9, 1000, 5000}) {
            SCOPED_TRACE(testing::Message() << element_type_name[c.type] << " n " << n);
            unsigned size = width(c.type);
            // Two extra elements serve as guards, one before the run and one after it. They keep
            // the 0xEE bytes written below unless the fill strays outside its range.
            start_result(r, c.type, c.type, n + 2);
            memset(r.data, 0xEE, (n + 2) * size);
            acc_skip(&r, 1, 1, 1);
            fill_table[c.type][c.type](&r, const_cast<acc_value*>(&c.v), n);
            EXPECT_EQ(r.cursor, r.data + (n + 1) * size);
            // An assertion, so that a bad fill stops at the first wrong element instead of
            // reporting up to 5000 of them.
            for (uint64_t i = 1; i <= n; i++) ASSERT_EQ(memcmp(r.data + i * size, &c.v, size), 0) << i;
            for (uint64_t k = 0; k < size; k++) {
                EXPECT_EQ(r.data[k], 0xEE);
                EXPECT_EQ(r.data[(n + 1) * size + k], 0xEE);
            }
        }
    }

    // a simple value cannot fill a nested result; an index value fills like int64
    EXPECT_EQ(signalled([&] { fill_table[ET_INT8][ET_NESTED](&r, &s.value, 1); }), ERR_NONCE);
    put(5, filled(ET_INT8, 1, I(9), 0));
    acc_init_target(&s, slot(5), TARGET_INDEX);
    start_result(r, ET_INT64, ET_INT64, 2);
    acc_transfer_routine(&r, &s)(&r, acc_transfer_source(&s), 2);
    EXPECT_EQ(reinterpret_cast<const int64_t*>(r.data)[1], 9);
    put(5, nullptr);
    put(6, nullptr);
}

TEST(DecimalLayer, IntegersDoublesAndRounding) {
    // The values lie around powers of ten, such as 999 and 1000 or 999999999 and 1000000000, and
    // at both ends of int64, where digit counts change or the range runs out.
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(999), int64_t(1000), int64_t(999999999), int64_t(1000000000),
                      int64_t(-123456789012345678), int64_t(999999999999999999), int64_t(-1000000000000000000),
                      INT64_MIN, INT64_MAX}) {
        int64_t back;
        // Asserted because back is not set by the test and would mean nothing after a failed
        // conversion.
        ASSERT_TRUE(dq_integral_to_int64(dq_from_int64(v), &back));
        EXPECT_EQ(back, v);
        char text[64];
        // Compares with the decimal parsed from text, which catches an error that the two
        // conversions above would cancel out between them.
        EXPECT_EQ(dq_compare(dq_from_int64(v), dq_from_string(std::to_string(v).c_str())), 0) << dq_to_string(dq_from_int64(v), text);
    }
    uint64_t u;
    EXPECT_TRUE(dq_integral_to_uint64(dq_from_uint64(UINT64_MAX), &u));
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_TRUE(dq_is_zero(dq_zero()));
    EXPECT_TRUE(dq_is_zero(dq_from_string("-0E+5")));
    EXPECT_FALSE(dq_is_zero(dq_from_string("9E-6000")));
    EXPECT_EQ(dq_to_double(dq_from_double(0.1)), 0.1);
    EXPECT_EQ(dq_to_int32_round_down(dq_from_string("-2.7")), -2);
    // Out of the int32 range the conversion gives 0 instead of an error, so callers cannot tell
    // 3E9 from a true zero by the result.
    EXPECT_EQ(dq_to_int32_round_down(dq_from_string("3E9")), 0);
    int32_t w;
    // Being whole depends on the value and not on how it is written: the trailing zeros and the
    // exponent do not matter. 2147483648 is whole too but one above the largest int32, so it is
    // refused.
    EXPECT_TRUE(dq_is_whole32(dq_from_string("1.000E3"), &w));
    EXPECT_EQ(w, 1000);
    EXPECT_FALSE(dq_is_whole32(dq_from_string("2147483648"), &w));
    decQuad ct = dq_from_string("1E-14");
    // The tolerance scales with the numbers: 3 differs by 1E-15, well within 3 times 1E-14. The
    // pair below is closer still in absolute terms, but the signs differ and the numbers are tiny,
    // so they are not equal.
    EXPECT_TRUE(dq_tolerant_equal(dq_from_string("3.000000000000001"), dq_from_string("3"), ct));
    EXPECT_FALSE(dq_tolerant_equal(dq_from_string("-1E-20"), dq_from_string("1E-20"), ct));
}

}  // namespace

// A failed conversion leaves the decimal status set; later conversions must
// give their own results regardless.
TEST(DecimalLayer, StaleStatusDoesNotChangeLaterConversions) {
    // Sets the flag by hand, as a failed conversion would. The status stays in the shared context
    // until it is cleared, so a conversion that judged its success by the flag alone would take
    // the old failure for its own.
    decContextSetStatus(dq_context(), DEC_Invalid_operation);
    EXPECT_EQ(dq_to_int32_round_down(dq_from_string("-2.7")), -2);
    EXPECT_EQ(dq_to_int32_round_down(dq_from_string("5.9")), 5);
    // Clears the flag again so that it does not carry over into tests that run later in the same
    // process.
    decContextZeroStatus(dq_context());
}

}  // namespace accessor_test
