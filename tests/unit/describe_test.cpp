// Name and value descriptions: arrays by shape and type, a locked function
// and the class of its name, every text cut to its buffer.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "describe.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "test_support.h"
#include "cfile.h"
#include "xvar.h"
#include "ap.h"
#include "../../interop/native_calls.h"
#include "native_hooks.h"

namespace describe_test {

namespace {

// The buffer starts zeroed because describe_array appends after the text already there. size may
// be smaller than the buffer, to test cutting, but must not exceed its 64 cells.
std::u16string text_of(pocket* a, size_t size = 64) {
    char16_t buf[64] = {};
    size_t n = describe_array(a, buf, size);
    return std::u16string(buf, n);
}

}  // namespace

TEST(Describe, ArraysByShapeAndType) {
    test_support::fresh_workspace();
    // The arguments are element type, rank and element count; for higher ranks the test fills in
    // the dimensions itself, and their product must match the count: 2 × 3 = 6 here, 1 × 0 × 4 = 0
    // below.
    pocket* m = pocket_alloc(ET_INT32, 2, 6);
    m->w[0] = 2, m->w[1] = 3;
    pocket* d = float_scalar(2.5);
    pocket* c = pocket_alloc(ET_WCHAR8, 1, 5);
    pocket* b = pocket_alloc(ET_BOOLEAN, 3, 0);
    b->w[0] = 1, b->w[1] = 0, b->w[2] = 4;
    struct { pocket* a; const char16_t* want; } rows[] = {
        {m, u"2x3 int"}, {d, u"Scalar double"}, {c, u"5 char"}, {b, u"1x0x4 bool"},
    };
    for (auto& r : rows) EXPECT_EQ(text_of(r.a), r.want);
    EXPECT_EQ(text_of(m, 4), u"2x3");   // cut, the last cell kept for the terminator
    char16_t buf[16] = u"x: ";
    // The prefix takes 3 cells and "Scalar double" 13, so with the terminator one character too
    // many: the final e is cut. The returned length includes the prefix.
    EXPECT_EQ(describe_array(d, buf, 16), 15u);  // appended to what the buffer holds
    EXPECT_EQ(std::u16string(buf), u"x: Scalar doubl");
    for (pocket* p : {m, d, c, b}) test_support::release(p);
}

TEST(Describe, LockedFunctionAndItsClass) {
    test_support::fresh_workspace();
    pocket* definition = test_support::fix({U"r←F x;t ⍝ note", U"r←x"}, U"F");
    ASSERT_NE(definition, nullptr);
    // The array handed back is the caller's to release; the function itself stays reachable
    // through its name, as the lookup below shows.
    test_support::release(definition);
    pocket* node = lookup_trimmed_name(u"F", 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::u16string(name_class_text(node)), u"Function");
    pocket* fn = as_pocket(sn_value(node));
    ASSERT_TRUE(is_function_record(fn));
    char16_t buf[32] = {};
    // The flag is set directly on the record, so the description changes to "Locked" without
    // redefining the function. It is cleared again at the end.
    fn->flags |= FR_LOCKED;
    EXPECT_EQ(describe_value_type(node, buf, 32), 6u);
    EXPECT_EQ(std::u16string(buf), u"Locked");
    fn->flags &= ~FR_LOCKED;
}

TEST(Describe, HeadersObjectRepsStampsAndSizes) {
    test_support::fresh_workspace();
    // Expected headers lose locals and comments, and blanks are normalised: outer ones go, as does
    // the one between ")" and "y" in the last row.
    struct { std::initializer_list<std::u32string> lines; const char32_t* name; const char16_t* header; } rows[] = {
        {{U"r←F x;t;u ⍝ note", U"r←x"}, U"F", u"r←F x"},
        {{U"G⍝ only a comment", U"⎕←1"}, U"G", u"G"},
        {{U"  {r}←{a}H b   ", U"r←b"}, U"H", u"{r}←{a}H b"},
        {{U"(a b)←(f K) y;⎕IO", U"a b←y"}, U"K", u"(a b)←(f K)y"},
    };
    for (auto& r : rows) {
        pocket* d = test_support::fix(r.lines, r.name);
        ASSERT_NE(d, nullptr);
        test_support::release(d);
        // Works because each name in the table is a single character: one cell for it and one for
        // the terminator.
        char16_t n16[2] = {char16_t(r.name[0]), 0};
        pocket* node = lookup_trimmed_name(n16, 1);
        ASSERT_NE(node, nullptr);
        char16_t buf[64] = {};
        describe_value_type(node, buf, 64);
        EXPECT_EQ(std::u16string(buf), r.header);
        // cut to the buffer, the terminator kept
        char16_t small[4] = {};
        // Three characters fit beside the terminator in four cells. The header "G" is shorter, so
        // substr returns it whole and nothing is cut.
        std::u16string cut = std::u16string(r.header).substr(0, 3);
        EXPECT_EQ(function_header_text(as_pocket(sn_value(node)), small, 4), cut.size());
        EXPECT_EQ(std::u16string(small), cut);
    }
    pocket* f = lookup_trimmed_name(u"F", 1);
    pocket* fn = as_pocket(sn_value(f));
    // a stamp only for a function that keeps one
    int64_t stamped = function_fix_time(fn);
    // Whether a stamp is present may vary, so the time is checked against the flag; clearing the
    // flag must then make it 0.
    EXPECT_EQ(stamped != 0, (fn->flags & FR_HAS_STAMP) != 0);
    fn->flags &= ~FR_HAS_STAMP;
    EXPECT_EQ(function_fix_time(fn), 0);
    // Filled beforehand so that the check on who[0] proves the buffer was emptied, not merely left
    // alone.
    char16_t who[16] = u"x";
    EXPECT_EQ(function_author_text(who, 16, fn), 0u);
    EXPECT_EQ(who[0], 0);
    EXPECT_EQ(function_fix_time(nullptr), 0);

    // the function as a value in a variable: its object representation
    pocket* rep = test_support::name_holding("rep", add_ref(fn));
    char16_t buf[64] = {};
    describe_value_type(rep, buf, 64);
    EXPECT_EQ(std::u16string(buf), u"Object rep of F");

    // sizes: a simple array at its narrowest type, a nested one by walking,
    // nothing for a name without a value
    pocket* m = pocket_alloc(ET_INT32, 2, 6);
    m->w[0] = 2, m->w[1] = 3;
    // Six zeros can be stored as booleans, which lets the size call narrow the int32 array.
    memset(pocket_data(m), 0, 6 * sizeof(int32_t));
    pocket* v = test_support::name_holding("m", m);
    // Must come before the type check: the call leaves the variable's value in its narrowed form,
    // and the value is therefore read again through the name.
    int64_t simple = object_size_guarded(v);
    EXPECT_EQ(pocket_type(as_pocket(sn_value(v))), unsigned(ET_BOOLEAN));
    // The size in bytes counts the value's block and the name's own block, at 8 bytes a word.
    EXPECT_EQ(simple, (int64_t(pocket_block_words(as_pocket(sn_value(v)))) + int64_t(pocket_block_words(v))) * 8);
    pocket* nested = test_support::name_holding("n", test_support::nest({test_support::int_scalar(1), test_support::int_scalar(2)}));
    EXPECT_GT(object_size_guarded(nested), 0);
    EXPECT_EQ(object_size_guarded(test_support::node("nothing")), 0);
    EXPECT_EQ(object_size_guarded(nullptr), 0);
    EXPECT_FALSE(is_shared_variable(v));
}

// An external variable shows the name of its file.
TEST(Describe, AnExternalVariableShowsItsFile) {
    test_support::fresh_workspace();
    cfile_install();
    std::string dir = test_support::make_temp_folder("describe"), file = dir + "/ext";
    ASSERT_FALSE(dir.empty());
    // The left argument is the file's path and the right one the variable's name; both go in
    // through registers before the call is dispatched, and 0 means it raised no error.
    test_support::put(REG_LARG, test_support::chars(std::u32string(file.begin(), file.end())));
    test_support::put(REG_RARG, test_support::chars(U"XV"));
    ASSERT_EQ(test_support::dispatched([] { quad_xt_dyadic(); }), 0);
    pocket* v = test_support::node("XV");
    char16_t buf[128] = {};
    size_t n = describe_value_type(v, buf, 128);
    std::u16string got(buf, n);
    EXPECT_NE(got.find(u"/ext"), std::u16string::npos) << std::string(got.begin(), got.end());
    // rfind with position 0 matches at the start only, so the description has to begin with the
    // folder's path.
    EXPECT_EQ(got.rfind(std::u16string(dir.begin(), dir.end()), 0), 0u);
    // cut to a small buffer, the terminator kept
    char16_t small[6] = {};
    EXPECT_EQ(describe_value_type(v, small, 6), 5u);
    EXPECT_EQ(small[5], 0);
    // Replaces the workspace, and with it the external variable, before the folder holding its
    // file is removed.
    test_support::fresh_workspace();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
}

// An external function tells its call kind: an auxiliary processor's names
// its kind, a native one the declaration it was made from.
TEST(Describe, ExternalFunctionsByTheirCallKind) {
    test_support::fresh_workspace();
    native_calls_install();
    const std::string lib = TAVREL_TEST_NATIVE;
    // The declaration holds the result type, the library's path, the function after the bar and
    // the argument types. The description must give it back character for character.
    const std::u32string declaration = U"I4 " + std::u32string(lib.begin(), lib.end()) + U"|pair_sum <{I4 I4}";
    test_support::put(REG_LARG, test_support::chars(U"ps"));
    test_support::put(REG_RARG, test_support::chars(declaration));
    ASSERT_EQ(test_support::dispatched([] { quad_na(); }), 0);
    // Larger than the other buffers because the text contains the library's full path, whose
    // length depends on the build.
    char16_t buf[512] = {};
    size_t n = describe_value_type(test_support::node("ps"), buf, 512);
    EXPECT_EQ(std::u16string(buf, n), std::u16string(declaration.begin(), declaration.end()));

    pocket* owner = test_support::chars(U"processor");
    pocket* name = test_support::chars(U"ap");
    pocket* f = external_function_new(as_word(owner), as_word(name), 1, APF_RIGHT | APF_RESULT, ECK_AUX_PROCESSOR);
    // Both texts are released while the external function is still in use, so its description
    // below cannot depend on the test's references.
    test_support::release(owner);
    test_support::release(name);
    char16_t ap[32] = {};
    n = describe_value_type(test_support::name_holding("ap", f, NC_FUNCTION), ap, 32);
    EXPECT_EQ(std::u16string(ap, n), u"External: AP");
}

}  // namespace describe_test
