// Name and value descriptions: arrays by shape and type, a locked function
// and the class of its name, every text cut to its buffer.
#include <gtest/gtest.h>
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

namespace {

std::u16string text_of(pocket* a, size_t size = 64) {
    char16_t buf[64] = {};
    size_t n = describe_array(a, buf, size);
    return std::u16string(buf, n);
}

}  // namespace

TEST(Describe, ArraysByShapeAndType) {
    test_support::fresh_workspace();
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
    EXPECT_EQ(describe_array(d, buf, 16), 15u);  // appended to what the buffer holds
    EXPECT_EQ(std::u16string(buf), u"x: Scalar doubl");
    for (pocket* p : {m, d, c, b}) test_support::release(p);
}

TEST(Describe, LockedFunctionAndItsClass) {
    test_support::fresh_workspace();
    pocket* definition = test_support::fix({U"r←F x;t ⍝ note", U"r←x"}, U"F");
    ASSERT_NE(definition, nullptr);
    test_support::release(definition);
    pocket* node = lookup_trimmed_name(u"F", 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::u16string(name_class_text(node)), u"Function");
    pocket* fn = as_pocket(sn_value(node));
    ASSERT_TRUE(is_function_record(fn));
    char16_t buf[32] = {};
    fn->flags |= FR_LOCKED;
    EXPECT_EQ(describe_value_type(node, buf, 32), 6u);
    EXPECT_EQ(std::u16string(buf), u"Locked");
    fn->flags &= ~FR_LOCKED;
}
