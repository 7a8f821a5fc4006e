// The service tables plug-in libraries receive: every entry is reached the
// way a library reaches it, through the directory and by its position, after
// checking the table's size word covers it.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "../../interop/plugin_entries.h"
#include "../../interop/plugin_services.h"
#include "arith.h"
#include "match.h"
#include "quadavu.h"
#include "test_support.h"
#include "../../interop/plugin_dmx.h"

namespace plugin_services_test {

using namespace test_support;

namespace {

// The directory keeps each table's address as a plain number. Its word 0 is its own size, so
// tables are numbered from 1.
const uint64_t* table(int t) { return reinterpret_cast<const uint64_t*>(interpreter_service_table[t]); }

// The entry at position i of table t, as a library finds it; a table too
// short for it fails the test instead of reading past its end.
template <class F> F entry(int t, unsigned i) {
    // The size word counts bytes and includes itself: 184 / 8 - 1 = 22 entries, at positions 0 to
    // 21.
    uint64_t entries = table(t)[0] / 8 - 1;
    if (i >= entries) {
        ADD_FAILURE() << "table " << t << " has no entry " << i;
        return nullptr;
    }
    return reinterpret_cast<F>(table(t)[1 + i]);
}
// The named function gives only the pointer type; the address called comes from the table. An
// entry at the wrong position is therefore called with this signature, and the test sees the wrong
// behaviour.
#define ENTRY(t, i, name) entry<decltype(&name)>(t, i)

constexpr int A = PLUGIN_ARRAY_SERVICES, D = PLUGIN_DECIMAL_SERVICES, X = PLUGIN_EXECUTION_SERVICES,
              C = PLUGIN_CLIPBOARD_SERVICES, E = PLUGIN_ENVIRONMENT_SERVICES;

// Reads a character array element by element through an accessor, keeping the low 16 bits of each.
// It takes its own reference, held by an entry on the temporaries stack, and gives it back at the
// end, so the caller's reference stays as it was.
std::u16string text16(pocket* p) {
    std::u16string s;
    temps_node h;
    temps_push(&h, add_ref(p));
    accessor a;
    acc_init_target(&a, &h.pocket, ET_WCHAR32);
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(h.pocket)); i++) {
        a.routine(&a);
        s += char16_t(a.value.u32);
    }
    temps_pop(&h);
    release_slot(&h.pocket);
    return s;
}

// Each test starts from a fresh workspace. Afterwards the registers are emptied first and the heap
// is checked last, so damage done by any step of the test shows up in that test.
struct PluginServices : ::testing::Test {
    void SetUp() override { fresh_workspace(); }
    void TearDown() override {
        registers_reset();
        EXPECT_EQ(heap_check_guarded(), 0);
    }
};

TEST(PluginDirectory, SizesOfTheDirectoryAndItsFiveTables) {
    EXPECT_EQ(interpreter_service_table[0], 48u);
    // Bytes, with index 0 unused. Less the size word, the tables hold 22, 6, 8, 3 and 2 entries;
    // the directory's 48 bytes are its own size word and five addresses.
    const uint64_t sizes[] = {0, 184, 56, 72, 32, 24};
    for (int t = 1; t <= 5; t++) {
        SCOPED_TRACE(t);
        ASSERT_NE(interpreter_service_table[t], 0u);
        EXPECT_EQ(table(t)[0], sizes[t]);
        for (uint64_t i = 1; i < sizes[t] / 8; i++) EXPECT_NE(table(t)[i], 0u);
    }
}

TEST_F(PluginServices, ArraysAreMadeHeldOnTheTemporariesStackAndReleased) {
    auto make = ENTRY(A, 0, plugin_make_array);
    auto push = ENTRY(A, 1, plugin_push_temp);
    auto pop = ENTRY(A, 2, plugin_pop_temps);
    auto release_slot_entry = ENTRY(A, 3, plugin_release_slot);
    auto release_temps = ENTRY(A, 4, plugin_release_temps);
    auto release_entry = ENTRY(A, 13, plugin_release);

    // Kept so the test can show that each entry of its own comes off again and the stack returns
    // to where it was.
    temps_node* head = g_temps_head;
    temps_node node;
    EXPECT_EQ(push(&node), 0u);
    EXPECT_EQ(g_temps_head, &node);
    EXPECT_EQ(node.link, head);
    const int64_t shape[2] = {2, 3};
    // The new pocket is returned and stored in the slot as well, but it carries one reference
    // only: the pointer and the slot share it.
    pocket* m = make(ET_INT32, 2, shape, &node.pocket);
    EXPECT_EQ(node.pocket, as_word(m));
    EXPECT_EQ(pocket_rank(m), 2u);
    EXPECT_EQ(pocket_type(m), unsigned(ET_INT32));
    EXPECT_EQ(m->w[0], 2u);
    EXPECT_EQ(m->w[1], 3u);
    EXPECT_EQ(m->ref_count, 1u);
    // popping leaves the pocket to the library; releasing the node frees it
    EXPECT_EQ(pop(&node), head);
    EXPECT_EQ(m->ref_count, 1u);
    push(&node);
    node.pocket = as_word(m);
    // The node will give up one reference, so a second is added first; without it release_temps
    // would free m, which is still used below.
    add_ref(m);
    release_temps(&node);
    EXPECT_EQ(g_temps_head, head);
    EXPECT_EQ(m->ref_count, 1u);

    word zero[3] = {0, 0, 0};
    release_slot_entry(zero);
    EXPECT_EQ(zero[0], 0u);
    // A slot is three words. Releasing it clears the first and the third, which the 77 makes
    // visible.
    word slot[3] = {as_word(m), 0, 77};
    add_ref(m);
    release_slot_entry(slot);
    EXPECT_EQ(slot[0], 0u);
    EXPECT_EQ(slot[2], 0u);
    EXPECT_EQ(m->ref_count, 1u);
    // This hands over the last reference, so m must not be touched after the call.
    word last[3] = {as_word(m), 0, 0};
    release_entry(last);
    EXPECT_EQ(last[0], 0u);

    // a negative length, an unknown type and a product past 64 bits
    const int64_t negative[1] = {-1};
    // The product is 2 to the 80th, too large for a 64-bit count; it must be refused rather than
    // wrap round to a small allocation.
    const int64_t huge[2] = {int64_t(1) << 40, int64_t(1) << 40};
    EXPECT_EQ(signalled([&] { make(ET_INT8, 1, negative, nullptr); }), ERR_DOMAIN);
    EXPECT_EQ(signalled([&] { make(99, 1, shape, nullptr); }), ERR_DOMAIN);
    EXPECT_EQ(signalled([&] { make(ET_INT8, 2, huge, nullptr); }), ERR_LIMIT);
    // The stack is put back by hand after the signalled errors, whatever they left on it.
    g_temps_head = head;
}

TEST_F(PluginServices, BuiltinConstantsScalarsAndSqueezing) {
    auto constant = ENTRY(A, 20, plugin_constant);
    auto int_scalar = ENTRY(A, 12, plugin_int_scalar);
    auto squeeze = ENTRY(A, 14, plugin_squeeze);
    auto debug_flags = ENTRY(A, 15, plugin_swap_debug_flags);
    auto hook_address = ENTRY(A, 7, plugin_error_hook_address);

    pocket* name = constant(12);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text16(name), u"Tavrel");
    // Each call gives out the same shared pocket with one more reference, so two calls need two
    // releases.
    uint64_t refs = name->ref_count;
    EXPECT_EQ(constant(12), name);
    EXPECT_EQ(name->ref_count, refs + 1);
    release(name);
    release(name);
    struct expected { uint32_t index; std::u16string text; };
    for (const expected& e : {expected{3, u""}, {13, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {14, u"0123456789"}, {7, u" "}}) {
        pocket* p = constant(e.index);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(text16(p), e.text) << e.index;
        release(p);
    }
    pocket* minus = constant(11);
    EXPECT_EQ(values(minus), V({-1}));
    release(minus);
    // Index 14 is the last one served; past it the answer is null and no error is signalled, so a
    // library has to test for it.
    EXPECT_EQ(constant(15), nullptr);
    EXPECT_EQ(constant(0xFFFFFFFFu), nullptr);

    pocket* s = int_scalar(-70000);
    EXPECT_EQ(pocket_rank(s), 0u);
    EXPECT_EQ(values(s), V({-70000}));
    release(s);
    pocket* v = vec(ET_INT32, {1, 0, 1});
    // The answer is 1 when the array was stored in a smaller type, here 0 and 1 as bits, and 0
    // when there was nothing left to gain.
    EXPECT_EQ(squeeze(v), 1);
    EXPECT_EQ(pocket_type(v), unsigned(ET_BOOLEAN));
    EXPECT_EQ(squeeze(v), 0);
    release(v);

    uint32_t before = g_debug_flags;
    // The call sets new flags and answers the old ones, so passing the old value back restores
    // them.
    EXPECT_EQ(debug_flags(0x40), int32_t(before));
    EXPECT_EQ(debug_flags(int32_t(before)), 0x40);
    // The entry gives the address of the interpreter's own hook variable, so what a library stores
    // there takes effect directly.
    EXPECT_EQ(hook_address(), &one_shot_error_hook);
}

TEST_F(PluginServices, ArraysAreReadAndBuiltThroughAccessors) {
    auto read = ENTRY(A, 8, plugin_read_array);
    auto build = ENTRY(A, 9, plugin_build_array);
    auto unshare = ENTRY(A, 11, plugin_unshare);
    auto simplify = ENTRY(A, 16, plugin_simplify);

    temps_node in;
    temps_push(&in, vec(ET_INT8, {1, 2, 3}));
    accessor a;
    // Attaches the accessor to the slot as well: the node's accessor field points at it until the
    // read with a null accessor below clears it.
    read(&a, &in.pocket, ET_FLOAT64);
    EXPECT_EQ(in.accessor, reinterpret_cast<word>(&a));
    double sum = 0;
    for (int i = 0; i < 3; i++) {
        // Each call moves on to the next element and leaves it converted in value, here from 8-bit
        // integers to doubles.
        a.routine(&a);
        sum += a.value.f64;
    }
    EXPECT_EQ(sum, 6.0);
    // The accessor is a local variable, so the link to it has to be cut before the node is done
    // with.
    read(nullptr, &in.pocket, ET_FLOAT64);
    EXPECT_EQ(in.accessor, 0u);

    temps_node out;
    temps_push(&out, nullptr);
    accessor b;
    // Building needs the types, the rank and the shape filled in beforehand; the call works out
    // the count, 2 * 2 = 4, and puts the new array in the slot.
    b.source_type = ET_INT32;
    b.target_type = ET_INT32;
    b.rank = 2;
    b.shape[0] = 2;
    b.shape[1] = 2;
    build(&b, &out.pocket);
    EXPECT_EQ(b.count, 4u);
    for (int i = 0; i < 4; i++) {
        // When building, the value is set first and the routine then stores it, the reverse of the
        // order used for reading.
        b.value.i32 = 10 * i;
        b.routine(&b);
    }
    EXPECT_EQ(values(as_pocket(out.pocket)), V({0, 10, 20, 30}));
    EXPECT_EQ(shape(as_pocket(out.pocket)), (std::vector<uint64_t>{2, 2}));

    // a shared array becomes the library's own copy
    word shared = out.pocket;
    // The second reference makes the array shared. Unsharing gives the slot a copy and leaves the
    // old array to the remaining reference, which is released afterwards.
    add_ref(as_pocket(shared));
    unshare(&out.pocket);
    EXPECT_NE(out.pocket, shared);
    EXPECT_EQ(values(as_pocket(out.pocket)), V({0, 10, 20, 30}));
    release(as_pocket(shared));

    // a nested vector of simple scalars becomes simple
    release_slot(&out.pocket);
    out.pocket = as_word(nest({int_scalar(4), int_scalar(5)}));
    simplify(&out.pocket);
    EXPECT_EQ(pocket_kind_of(as_pocket(out.pocket)), unsigned(KIND_SIMPLE_ARRAY));
    EXPECT_EQ(values(as_pocket(out.pocket)), V({4, 5}));
    // Entries come off in the reverse order of pushing, and only then are their slots released.
    temps_pop(&out);
    temps_pop(&in);
    release_slot(&out.pocket);
    release_slot(&in.pocket);
}

TEST_F(PluginServices, ShorteningGivesTheTailBackToTheHeap) {
    auto shorten_vector = ENTRY(A, 18, plugin_shorten_vector);
    auto shorten_matrix = ENTRY(A, 19, plugin_shorten_matrix);
    auto free_space = ENTRY(A, 5, plugin_free_space);

    pocket* v = pocket_alloc(ET_INT32, 1, 1000);
    // The allocation was given only the element count, so the vector's length is written by hand.
    v->w[0] = 1000;
    for (int i = 0; i < 1000; i++) static_cast<int32_t*>(pocket_data(v))[i] = i;
    uint64_t free_before = free_space(0);
    shorten_vector(v, 3);
    EXPECT_EQ(values(v), V({0, 1, 2}));
    EXPECT_EQ(pocket_block_words(v), pocket_size_words(ET_INT32, 1, 3));
    // The 4000 bytes of data shrink to 12, and the freed tail is counted as free space at once.
    // Block sizes are in 8-byte words and free space is in bytes, hence the factor 8.
    EXPECT_EQ(free_space(0), free_before + 8 * (pocket_size_words(ET_INT32, 1, 1000) - pocket_size_words(ET_INT32, 1, 3)));
    // Shortening never lengthens: the vector has 3 elements left, so 4 is refused.
    EXPECT_EQ(signalled([&] { shorten_vector(v, 4); }), ERR_LENGTH);
    release(v);

    pocket* m = pocket_alloc_matrix(ET_INT8, 10, 4);
    for (int i = 0; i < 40; i++) static_cast<int8_t*>(pocket_data(m))[i] = int8_t(i);
    // Whole rows are kept from the top: two rows of four leave the values 0 to 7.
    shorten_matrix(m, 2);
    EXPECT_EQ(shape(m), (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(values(m), V({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(signalled([&] { shorten_vector(m, 1); }), ERR_RANK);
    release(m);

    // the items a nested vector drops are released, not left counted
    pocket* item = vec(ET_INT32, {7, 8});
    // The count is 1 for the variable and 3 for the nested vector's items. Keeping one item drops
    // two references, leaving 2, and releasing the nested vector leaves the variable's own.
    pocket* n = nest({add_ref(item), add_ref(item), add_ref(item)});
    EXPECT_EQ(item->ref_count, 4u);
    shorten_vector(n, 1);
    EXPECT_EQ(item->ref_count, 2u);
    release(n);
    release(item);

    // compaction first: the free space is one block at the heap's end
    uint64_t plain = free_space(0);
    uint64_t compacted = free_space(1);
    EXPECT_GT(compacted, 0u);
    EXPECT_LE(compacted, plain);
    // The compacting call answers 8 bytes less than the plain count finds directly afterwards.
    EXPECT_EQ(compacted + 8, free_space(0));
}

TEST_F(PluginServices, HeapChecksAndErrorsReachTheInterpreter) {
    auto check = ENTRY(A, 10, plugin_check_heaps);
    auto signal = ENTRY(A, 6, plugin_signal_error);
    EXPECT_EQ(check(0), 0);
    EXPECT_EQ(check(1), 0);
    // The error arrives through the interpreter's own signalling, so a library that calls this
    // entry does not go on as after an ordinary call.
    EXPECT_EQ(signalled([&] { signal(ERR_LENGTH); }), ERR_LENGTH);
}

TEST(PluginDecimal, TextParsingIntegersNaNAndStatus) {
    auto format = ENTRY(D, 0, plugin_decimal_format);
    auto parse = ENTRY(D, 1, plugin_decimal_parse);
    auto to_int = ENTRY(D, 2, plugin_decimal_to_int);
    auto from_int = ENTRY(D, 3, plugin_decimal_from_int);
    auto is_nan = ENTRY(D, 4, plugin_decimal_is_nan);
    auto take_status = ENTRY(D, 5, plugin_take_status);

    // The buffer field is the size that the formatter is told, which may be less than the 64 bytes
    // really there.
    struct text_case { const char* in; uint64_t buffer; const char* out; };
    const text_case texts[] = {
        {"1", 64, "+1.000000000000000000000000000000000E0"},
        {"-0.5", 64, "-5.000000000000000000000000000000000E-1"},
        {"1", 5, "+1.0"},
        {"12345E20", 64, "+1.234500000000000000000000000000000E24"},
        {"0", 64, "+0.000000000000000000000000000000000E0"},
    };
    for (const text_case& t : texts) {
        SCOPED_TRACE(t.in);
        uint8_t value[16];
        EXPECT_EQ(parse(value, t.in), value);
        char buffer[64];
        // Filled with x so that the check of the last byte proves the formatter wrote it: the text
        // is followed by zeros up to the stated size. With size 5, "+1.0" and its terminator just
        // fit.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(format(value, buffer, t.buffer), buffer);
        EXPECT_STREQ(buffer, t.out);
        EXPECT_EQ(buffer[t.buffer - 1], 0);
    }

    struct int_case { const char* in; int32_t out; };
    // Fractions are cut towards zero, so -7.9 gives -7, and a value too large for 32 bits gives 0.
    for (const int_case& c : {int_case{"7.9", 7}, {"-7.9", -7}, {"2147483647", 2147483647}, {"1E10", 0}}) {
        uint8_t value[16];
        parse(value, c.in);
        EXPECT_EQ(to_int(value), c.out) << c.in;
    }
    // Status collects until it is taken, so what the conversions above left has to be cleared
    // before the exact comparison at the end.
    take_status();
    uint8_t value[16];
    EXPECT_EQ(from_int(value, -42), value);
    EXPECT_EQ(to_int(value), -42);
    EXPECT_EQ(is_nan(value), 0);
    parse(value, "NaN");
    EXPECT_EQ(is_nan(value), 1);
    parse(value, "sNaN");
    EXPECT_EQ(is_nan(value), 1);

    // both kinds of status, then nothing
    volatile double zero = 0.0;
    volatile double q = 1.0 / zero;
    (void)q;
    parse(value, "1E10");
    to_int(value);
    // One part comes from the division by zero and one from the decimal number that does not fit
    // 32 bits. Taking the status clears it, so the second call finds 0.
    EXPECT_EQ(take_status(), 0x101u);
    EXPECT_EQ(take_status(), 0u);
}

// Arrays as a library's slots hold them.
struct slot3 {
    // Only the first word holds the pocket. There is no destructor, so whoever fills a slot3 must
    // call release_slot or the reference stays counted.
    word w[3] = {0, 0, 0};
    explicit slot3(pocket* p = nullptr) { w[0] = as_word(p); }
};

// Counts the frames from the top of the state indicator down. A call that leaves a frame behind,
// or takes away one too many, changes the number.
unsigned si_depth() {
    unsigned n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}

TEST_F(PluginServices, PrimitivesAppliedByTokenCodeAndMigrationLevel) {
    auto apply = ENTRY(X, 0, plugin_apply_primitive);
    // Set only around the applied primitives and cleared again at the end of the test.
    startup_finished = 1;
    // Builds a new (1 2)(3 4) on each call, so no case can spoil the argument of another. The plus
    // sign in the table turns the lambda into a plain function pointer.
    auto nested = [] { return nest({vec(ET_INT32, {1, 2}), vec(ET_INT32, {3, 4})}); };
    // One call and what its result must look like. A null left means that the primitive is applied
    // to the right argument alone.
    struct apply_case {
        const char* what;
        unsigned code;
        int level;
        pocket* (*left)();
        pocket* (*right)();
        std::vector<uint64_t> shape;  // of the result
        uint64_t first_item_count;    // of a nested result's first item; 0 for a simple one
    };
    // The level decides what a code means. Code 50 with 1 0 1 on 1 2 3 partitions at level 3,
    // where the 0 drops the 2 and gives (1)(3); at level 2 each 1 starts a group, giving (1 2)(3).
    // Both have shape 2, so only the first item's count, 1 or 2, tells them apart.
    const apply_case cases[] = {
        {"partition", 50, 3, [] { return vec(ET_INT32, {1, 0, 1}); }, [] { return vec(ET_INT32, {1, 2, 3}); }, {2}, 1},
        {"partitioned enclose", 50, 2, [] { return vec(ET_BOOLEAN, {1, 0, 1}); }, [] { return vec(ET_INT32, {1, 2, 3}); }, {2}, 2},
        {"enclose", 50, 3, nullptr, [] { return vec(ET_INT32, {1, 2, 3}); }, {}, 3},
        {"mix by ↑", 36, 1, nullptr, +nested, {2, 2}, 0},
        {"first by ↑", 36, 2, nullptr, +nested, {2}, 0},
        {"first by ⊃", 51, 1, nullptr, +nested, {2}, 0},
        {"mix by ⊃", 51, 3, nullptr, +nested, {2, 2}, 0},
        {"type by ∊", 44, 0, nullptr, [] { return vec(ET_INT32, {5, 6, 7}); }, {3}, 0},
        {"enlist by ∊", 44, 1, nullptr, +nested, {4}, 0},
        {"iota", 35, -1, nullptr, [] { return int_scalar(4); }, {4}, 0},
        {"catenate", 33, -1, [] { return vec(ET_INT32, {1}); }, [] { return vec(ET_INT32, {2, 3}); }, {3}, 0},
        {"rotate", 42, -1, nullptr, [] { return vec(ET_INT32, {1, 2, 3}); }, {3}, 0},
        {"format", 48, -1, nullptr, [] { return vec(ET_INT32, {1, 2}); }, {3}, 0},
    };
    for (const apply_case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned depth = si_depth();
        slot3 left(c.left ? c.left() : nullptr), right(c.right()), result;
        // Each case runs untrapped and then trapped with the same arguments, which works only
        // because the call does not use up its arguments.
        for (int trapped = 0; trapped < 2; trapped++) {
            EXPECT_EQ(apply(c.code, c.level, c.left ? left.w : nullptr, right.w, nullptr, result.w, uint8_t(trapped)), 0);
            ASSERT_TRUE(is_pocket_word(result.w[0]));
            pocket* r = as_pocket(result.w[0]);
            EXPECT_EQ(shape(r), c.shape);
            if (c.first_item_count) {
                EXPECT_EQ(pocket_element_count(item(r, 0)), c.first_item_count);
            }
            // The result is the library's to release, and the slot must be empty again before the
            // second round writes to it.
            release_slot(result.w);
            EXPECT_EQ(si_depth(), depth);
        }
        // the arguments stay the library's
        EXPECT_EQ(as_pocket(right.w[0])->ref_count, 1u);
        release_slot(right.w);
        release_slot(left.w);
    }
    // the values: type of numbers is zeros, a rotation reverses
    slot3 right(vec(ET_INT32, {5, 6, 7})), result;
    // At level 0 this code gives the type of its argument, where level 1 gave the enlisted items.
    apply(44, 0, nullptr, right.w, nullptr, result.w, 1);
    EXPECT_EQ(values(as_pocket(result.w[0])), V({0, 0, 0}));
    release_slot(result.w);
    apply(42, -1, nullptr, right.w, nullptr, result.w, 1);
    EXPECT_EQ(values(as_pocket(result.w[0])), V({7, 6, 5}));
    release_slot(result.w);
    release_slot(right.w);
    startup_finished = 0;
}

TEST_F(PluginServices, ATrappedFailureLeavesTheResultAndTheStateIndicatorAlone) {
    auto apply = ENTRY(X, 0, plugin_apply_primitive);
    startup_finished = 1;
    // One call that must fail and the error number the trapped call has to return.
    struct failing { const char* what; unsigned code; pocket* (*left)(); pocket* (*right)(); int32_t error; };
    const failing cases[] = {
        {"⍪ is not served", 34, nullptr, [] { return vec(ET_INT32, {1}); }, int32_t(ERR_NONCE)},
        {"an unknown code", 200, nullptr, [] { return vec(ET_INT32, {1}); }, int32_t(ERR_NONCE)},
        {"⍳ of text", 35, nullptr, [] { return vec(ET_CHAR8, {'a'}); }, int32_t(ERR_DOMAIN)},
        {"catenate of unequal rows", 33, [] { return pocket_alloc_matrix(ET_INT32, 2, 2); },
         [] { return pocket_alloc_matrix(ET_INT32, 3, 3); }, int32_t(ERR_LENGTH)},
    };
    for (const failing& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned depth = si_depth();
        temps_node* head = g_temps_head;
        error_hook_fn hook = one_shot_error_hook;
        // Gives the register a value of the interpreter's own, since applying a primitive has to
        // use the registers and must put their contents back.
        put(REG_LARG, vec(ET_INT32, {42}));
        slot3 left(c.left ? c.left() : nullptr), right(c.right()), result;
        // A marker, not a pocket. A failed call must leave the slot unwritten, and as it is only a
        // number it is not released below.
        result.w[0] = 12345;
        EXPECT_EQ(apply(c.code, -1, c.left ? left.w : nullptr, right.w, nullptr, result.w, 1), c.error);
        EXPECT_EQ(result.w[0], 12345u);
        EXPECT_EQ(si_depth(), depth);
        EXPECT_EQ(g_temps_head, head);
        // Trapping an error has to replace the hook for the duration of the call; the earlier one
        // must be back whatever the outcome.
        EXPECT_EQ(one_shot_error_hook, hook);
        // the interpreter's own registers are as they were
        ASSERT_TRUE(is_pocket_word(Larg.pocket));
        EXPECT_EQ(values(as_pocket(Larg.pocket)), V({42}));
        EXPECT_EQ(as_pocket(right.w[0])->ref_count, 1u);
        release_slot(right.w);
        release_slot(left.w);
        // The value put in at the top of the loop is given up here, so the next case starts with
        // an empty register.
        release_register(Larg);
    }
    startup_finished = 0;
}

TEST_F(PluginServices, IndexOriginPrintPrecisionErrorTextsAndInterrupts) {
    auto io_pp = ENTRY(X, 1, plugin_io_and_pp);
    auto error_text = ENTRY(X, 2, plugin_error_text);
    auto interrupt = ENTRY(X, 3, plugin_interrupt_pending);
    auto no_op_4 = ENTRY(X, 4, plugin_no_op);
    auto no_op_5 = ENTRY(X, 5, plugin_no_op);

    int32_t io = -1, pp = -1;
    EXPECT_EQ(io_pp(&io, &pp), 0);
    EXPECT_EQ(io, index_origin());
    EXPECT_EQ(pp, current_pp());
    // Either pointer may be null, for a caller that does not want the value.
    EXPECT_EQ(io_pp(nullptr, nullptr), 0);

    // With no buffer the call just answers the length, 12 characters for DOMAIN ERROR, so a
    // library can ask for the size first.
    EXPECT_EQ(error_text(ERR_DOMAIN, nullptr, 0), 12u);
    char16_t buffer[16];
    for (char16_t& c : buffer) c = u'x';
    EXPECT_EQ(error_text(ERR_DOMAIN, buffer, 16), 12u);
    // The text takes 12 units and the remaining 4 are filled with zeros.
    EXPECT_EQ(std::u16string(buffer, 16), std::u16string(u"DOMAIN ERROR\0\0\0\0", 16));
    for (char16_t& c : buffer) c = u'x';
    EXPECT_EQ(error_text(ERR_DOMAIN, buffer, 6), 12u);
    // Cut to 6 units, with no terminator, and the seventh is untouched. The answer is still the
    // full 12, which is how a caller notices that the text was cut.
    EXPECT_EQ(std::u16string(buffer, 7), u"DOMAINx");

    struct flags { int strong, allowed, pending; };
    // An interrupt is reported only when one is pending and interrupts are allowed.
    for (const flags& f : {flags{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}) {
        strong_interrupt_pending = f.strong;
        interrupts_allowed = f.allowed;
        EXPECT_EQ(interrupt(), f.pending);
        // Asking does not use the interrupt up; it stays for the interpreter to act on.
        EXPECT_EQ(strong_interrupt_pending, f.strong);
    }
    strong_interrupt_pending = 0;
    no_op_4();
    no_op_5();
}

TEST_F(PluginServices, AtomicVectorPositionsAndWideCharacters) {
    auto to_wide = ENTRY(X, 6, plugin_av_to_wide);
    auto to_av = ENTRY(X, 7, plugin_wide_to_av);
    // Compared at the end, to show that the conversions leave the stack of translation tables as
    // they found it.
    avu_table_record* stack_before = avu_table_stack(5);

    uint8_t positions[256];
    for (int i = 0; i < 256; i++) positions[i] = uint8_t(i);
    char16_t wide[256];
    EXPECT_EQ(to_wide(wide, positions, 256), 256u);
    // Each position gives the low 16 bits of its entry in the default table.
    for (int i = 0; i < 256; i++) EXPECT_EQ(wide[i], char16_t(avu_default_table[i] & 0xFFFF)) << i;
    uint8_t back[256];
    EXPECT_EQ(to_av(back, wide, 256), 256u);
    // The round trip works only if no two positions share a character, as the way back could then
    // find just one of them.
    EXPECT_EQ(memcmp(back, positions, 256), 0);

    // a character without a position ends the conversion there
    const char16_t three[3] = {wide[65], u'\x2C6F', wide[66]};
    memset(back, 0xEE, sizeof back);
    // The answer counts the characters converted before the stop. The third has a position, but it
    // comes after the one without and is not reached, so byte 1 keeps its marker.
    EXPECT_EQ(to_av(back, three, 3), 1u);
    EXPECT_EQ(back[0], 65);
    EXPECT_EQ(back[1], 0xEE);
    EXPECT_EQ(avu_table_stack(5), stack_before);
}

TEST(PluginEnvironment, VersionRecordAndConfigurationValues) {
    auto config = ENTRY(E, 0, plugin_config_value);
    auto version = ENTRY(E, 1, plugin_version_info);

    // The size word takes 8 bytes and each field 4, and only fields that fit whole are written:
    // (31 - 8) / 4 gives 5, while 64 still gives the 6 there are.
    struct version_case { uint64_t size; int written; };
    for (const version_case& c : {version_case{8, 0}, {12, 1}, {20, 3}, {31, 5}, {32, 6}, {64, 6}}) {
        SCOPED_TRACE(c.size);
        plugin_version_record r;
        // All bits set make every field read as -1, so a field that was not written can be told
        // from one written as 0.
        memset(&r, 0xFF, sizeof r);
        r.size = c.size;
        // The stated size comes back unchanged, even where it is too small for any field or larger
        // than the record.
        EXPECT_EQ(version(&r), c.size);
        const int32_t expected[6] = {15, 0, 32236, 0, 64, 1};
        const int32_t* got = &r.major;
        for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], i < c.written ? expected[i] : -1) << i;
    }

    // Stands in for the source of configuration values: it knows one name and answers null for the
    // rest, which sends the entry to the caller's fallback.
    config_value_hook = [](const char16_t* name) -> const char16_t* {
        return std::u16string(name) == u"KNOWN" ? u"value" : nullptr;
    };
    struct config_case { const char16_t* name; const char16_t* fallback; int32_t length; int32_t result; std::u16string buffer; };
    // The length is the buffer's size. Shorter text is followed by zeros, longer text is cut
    // without a terminator, and the result counts the characters copied: "value" in 3 units gives
    // "val" and 3. With neither value nor fallback the buffer is cleared and the result is 0.
    const config_case cases[] = {
        {u"KNOWN", u"other", 8, 5, std::u16string(u"value\0\0\0", 8)},
        {u"MISSING", u"other", 8, 5, std::u16string(u"other\0\0\0", 8)},
        {u"MISSING", nullptr, 3, 0, std::u16string(u"\0\0\0x", 4)},
        {u"KNOWN", nullptr, 3, 3, u"valx"},
    };
    for (const config_case& c : cases) {
        char16_t buffer[8];
        for (char16_t& ch : buffer) ch = u'x';
        EXPECT_EQ(config(c.name, c.fallback, buffer, c.length), c.result);
        EXPECT_EQ(std::u16string(buffer, c.buffer.size()), c.buffer);
    }
}

TEST_F(PluginServices, ClipboardGoesThroughItsOwnersHooksAndOtherwiseOffersNothing) {
    auto put_entry = ENTRY(C, 0, plugin_clipboard_put);
    auto get_entry = ENTRY(C, 1, plugin_clipboard_get);
    auto has_format = ENTRY(C, 2, plugin_clipboard_has_format);
    // The hooks are shared by the whole process, so they are put back at the end of the test.
    plugin_clipboard_services saved = plugin_clipboard;

    slot3 value(vec(ET_INT32, {1, 2}));
    word got = 99;
    // Without hooks, putting and getting answer a NONCE error. The output word must still be set
    // to 0, or the caller could take the 99 for a pocket.
    plugin_clipboard = {};
    EXPECT_EQ(put_entry(value.w), int32_t(ERR_NONCE));
    EXPECT_EQ(get_entry(&got), int32_t(ERR_NONCE));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(has_format(), 0);

    // Static, because the hooks are plain function pointers and their lambdas can capture nothing.
    // It stands for the clipboard and holds a reference of its own.
    static word held = 0;
    plugin_clipboard.offer_value = [](word v) {
        release_slot(&held);
        held = as_word(add_ref(as_pocket(v)));
        return 0;
    };
    plugin_clipboard.read_trapped = [](word* out) {
        if (!held) {
            *out = 0;
            return 16;
        }
        *out = as_word(add_ref(as_pocket(held)));
        return 0;
    };
    plugin_clipboard.has_known_format = [] { return held ? 1 : 0; };
    EXPECT_EQ(has_format(), 0);
    // The hook's own error number, 16 for an empty clipboard here, reaches the library unchanged.
    EXPECT_EQ(get_entry(&got), 16);
    EXPECT_EQ(put_entry(value.w), 0);
    EXPECT_EQ(has_format(), 1);
    EXPECT_EQ(get_entry(&got), 0);
    EXPECT_EQ(got, value.w[0]);
    // One reference each for the test's slot, the clipboard and the word just read; all three are
    // released below.
    EXPECT_EQ(as_pocket(got)->ref_count, 3u);
    release_slot(&got);
    release_slot(&held);
    release_slot(value.w);
    plugin_clipboard = saved;
}

// ---- signalling with details, from a running line ----

int details_report_fd = -1;
std::string details_report;
// Counts the lines handed out so far. It is kept outside the function because the session asks for
// one line per call.
int details_step = 0;
std::u32string details_line;

// The library's entry, reached from APL through an I-beam of the child.
void signal_with_details_service() {
    auto signal = ENTRY(A, 17, plugin_signal_with_details);
    int32_t flags = ibeam_first_int(0);
    // Released before signalling, because the error leaves this function and nothing after the
    // signal can be relied on to run.
    release_register(Rarg);
    plugin_error_details d{flags, 517, 23, 0, u"Vendor one", u"Something broke", u"Lib"};
    // Bit 8 tries a null message pointer, which the record must cope with.
    if (flags & 8) d.message = nullptr;
    signal(&d);
}

std::string text_of(const char* name) {
    word v = sn_value(node(name));
    // A name that never received a value reads as "none", so a failed line shows in the report
    // instead of stopping it.
    if (!is_pocket_word(v)) return "none";
    std::string s;
    for (char16_t c : text16(as_pocket(v))) s += char(c);
    return s;
}

// Feeds the child session. The first line defines F, whose guard catches the error and returns
// what the diagnostic record holds; the next three call it with different flags. On the fifth call
// the results are sent back and the child ends.
long details_lines(int) {
    static const char32_t* const lines[] = {
        U"F←{0::(⍕⎕EN ⎕DMX.ENX),'|',⎕DMX.Message,'|',⎕DMX.Vendor,'|',⎕DMX.Category ⋄ 2001⌶⍵}",
        U"A←F 7", U"B←F 0", U"C←F 10",
    };
    if (details_step < 4) {
        details_line = lines[details_step++];
    } else {
        details_report = text_of("A") + "\n" + text_of("B") + "\n" + text_of("C");
        end_child_session(details_report_fd, details_report);
    }
    // The session gets a pointer into the string, so the string has to outlive this call; a local
    // variable would not do.
    input_line_text = details_line.c_str();
    return long(details_line.size());
}

TEST(PluginSignal, DetailsReachTheDiagnosticRecordAsTheFlagsSay) {
    // Runs in a child session because the errors must be raised from a running line. F passes its
    // argument to I-beam 2001, which is installed here. Flags 7 bring all three texts; 0, and 10
    // with its null message, bring none, though the numbers 517 and 23 arrive each time.
    std::string got = run_child_session(&details_report_fd, details_lines, [] { ibeam_install(2001, signal_with_details_service); });
    EXPECT_EQ(got,
              "517 23|Something broke|Vendor one|Lib\n"
              "517 23|||\n"
              "517 23|||");
}

TEST_F(PluginServices, DiagnosticNamespaceNumbersTextsDefaultsAndReset) {
    // a ⎕DMX-like namespace made current, with its EN
    temps_node space;
    temps_push(&space, new_namespace(nullptr));
    // This flag is what marks the namespace for the reset further down; one without it is left as
    // it is.
    ns_flags(as_pocket(space.pocket)) |= NSF_DMX;
    // The frame lets the namespace be made current for a while; popping it brings the earlier one
    // back.
    push_space_frame();
    set_current_space(space.pocket);

    int32_t os = -1;
    // With no EN in the namespace the answer is 0, and the second number is set to 0 rather than
    // left at -1.
    EXPECT_EQ(dmx_error_number(&os), 0);
    EXPECT_EQ(os, 0);
    name_holding("EN", int_scalar(42));
    os = -1;
    EXPECT_EQ(dmx_error_number(&os), 42);
    EXPECT_EQ(os, 0);
    name_holding("EN", vec(ET_FLOAT64, {7, 8}));
    // A vector gives its first element, converted to an integer; text gives 0 instead of an error.
    EXPECT_EQ(dmx_error_number(&os), 7);
    name_holding("EN", vec(ET_CHAR8, {'x'}));
    EXPECT_EQ(dmx_error_number(&os), 0);

    name_holding("V", vec(ET_INT32, {1, 22, 3}));
    // Formatting works through the right-argument register, so it is filled first to show below
    // that its value is restored.
    put(REG_RARG, vec(ET_INT32, {5}));
    pocket* t = format_named_value(u"V");
    EXPECT_EQ(text16(t), u"1 22 3");
    release(t);
    t = format_named_value(u"NOTHING");
    // A name without a value gives the shared empty text with a reference added, so it is released
    // like any other result.
    EXPECT_EQ(t, shared_empty_char());
    release(t);
    // the caller's right argument is back
    EXPECT_EQ(values(as_pocket(Rarg.pocket)), V({5}));

    struct default_case { pocket* (*f)(); pocket* shared; };
    for (const default_case& d : {default_case{dmx_default_zero, shared_zero()},
                                  {dmx_default_empty_text, shared_empty_char()},
                                  {dmx_default_empty_numeric, shared_empty_numeric()}}) {
        // The defaults are shared pockets: each call must add a reference, or the caller's release
        // would take away one that belongs to somebody else.
        uint64_t refs = d.shared->ref_count;
        EXPECT_EQ(d.f(), d.shared);
        EXPECT_EQ(d.shared->ref_count, refs + 1);
        release(d.shared);
    }

    // the reset empties a ⎕DMX namespace and leaves anything else alone
    pop_space_frame();
    pocket* other = vec(ET_INT32, {1});
    EXPECT_EQ(dmx_namespace_reset(other), other);
    release(other);
    pocket* plain = new_namespace(nullptr);
    // The word for the tree of names is compared, so even an emptied and rebuilt tree would be
    // noticed.
    word plain_tree = pword(plain, NS_TREE);
    EXPECT_EQ(dmx_namespace_reset(plain), plain);
    EXPECT_EQ(pword(plain, NS_TREE), plain_tree);
    release(plain);
    EXPECT_EQ(dmx_namespace_reset(as_pocket(space.pocket)), as_pocket(space.pocket));
    push_space_frame();
    set_current_space(space.pocket);
    // Looked up without inserting, as a lookup that creates missing names would hide whether the
    // reset removed them.
    EXPECT_EQ(symbol_lookup(u"EN", 2, ET_WCHAR16, lookup_no_insert, 0), nullptr);
    EXPECT_EQ(symbol_lookup(u"V", 1, ET_WCHAR16, lookup_no_insert, 0), nullptr);
    // The emptied namespace must still take new names, not just look empty.
    name_holding("EN", int_scalar(3));
    EXPECT_EQ(dmx_error_number(&os), 3);
    pop_space_frame();
    temps_pop(&space);
    release_slot(&space.pocket);
}

}  // namespace

}  // namespace plugin_services_test

#undef ENTRY
