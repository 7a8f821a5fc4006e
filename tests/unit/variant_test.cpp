// The option walk of the variant operator: which frames it reads, the order
// it hands options over, the name lookup and the errors of malformed options.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dmx.h"
#include "error.h"
#include "names.h"
#include "op.h"
#include "si.h"
#include "test_support.h"
#include "tokens.h"
#include "variant.h"

namespace variant_test {

using namespace test_support;

namespace {

constexpr char32_t WHITESPACE[] = U"Whitespace", MARKUP[] = U"Markup", STRIP[] = U"Strip",
                   PRESERVE[] = U"Preserve";
// The walk gets the table as a bare pointer with no count, so the closing entry with the null name
// marks its end. The middle number is the length of the name: 10 for Whitespace, 6 for Markup.
const variant_option_entry OPTIONS[] = {
    {1, 10, WHITESPACE}, {2, 6, MARKUP}, {0, 0, nullptr}};
// Same layout as the option table, but for words allowed as a value: Strip gives 1 and Preserve
// gives 2.
const variant_option_entry WORDS[] = {
    {1, 5, STRIP}, {2, 8, PRESERVE}, {0, 0, nullptr}};

// One call of the callback, copied out so that it can be checked after the walk has ended. Text
// and numbers both become doubles, so one comparison serves either kind.
struct handed {
    int32_t id;
    std::vector<double> value;
};
// The callback given to the walk. The context must point to a vector of handed records, because it
// is cast back without a check. Wide text is read here one code point at a time; other types go
// through values().
void record(int32_t id, word* value, void* context) {
    pocket* p = as_pocket(*value);
    std::vector<double> v;
    if (pocket_type(p) == ET_WCHAR32)
        for (uint64_t i = 0; i < count(p); i++) v.push_back(static_cast<const uint32_t*>(pocket_data(p))[i]);
    else
        v = values(p);
    static_cast<std::vector<handed>*>(context)->push_back({id, v});
}

// A frame of the variant operator whose derived function carries options
// (taken over), above whatever is on the state indicator.
void push_variant(pocket* options, unsigned kind = TK_VARIANT_OP) {
    // The function is built in PFUNCTION and then moved into slot 1 of the new frame. The derived
    // function has TK_PLUS on its left and the options on its right.
    PFUNCTION = as_word(token_pocket_new(kind));
    tp_word(PFUNCTION, TP_LEFT) = TK_PLUS;
    tp_word(PFUNCTION, TP_RIGHT) = as_word(options);
    pocket* f = operator_frame_push(kind, 1, 0);
    of_ref(f, 1) = PFUNCTION;
    // Cleared without a release, because the frame now holds the reference.
    PFUNCTION = 0;
}
// Pops the operator frames the test pushed.
void pop_all() {
    while (si_top() && frame_class_of(si_top()) == FC_MISC) operator_frame_pop();
}
pocket* pair(const std::u32string& name, pocket* value) { return nest({chars(name), value}); }
// Starts at the top of the state indicator, so a test must push its frames first. By default the
// function has no principal option.
std::vector<handed> walk(int has_principal = 0) {
    std::vector<handed> got;
    variant_apply_options(si_top(), OPTIONS, has_principal, record, &got);
    return got;
}
std::vector<double> text(const std::u32string& s) { return std::vector<double>(s.begin(), s.end()); }
// Reads up to the terminating zero, so it may only be called when an error has left a message.
std::u16string dmx_message() {
    return static_cast<const char16_t*>(pocket_data(as_pocket(pword(dmx(), DMX_MESSAGE))));
}

class OptionWalk : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
    // Also runs when an ASSERT leaves a test early, so its operator frames do not stay behind for
    // the next one.
    void TearDown() override { pop_all(); }
};

TEST_F(OptionWalk, PairsAreHandedInOrderInnermostFrameFirst) {
    // one pair; then a list of pairs in an outer layer
    push_variant(nest({pair(U"Markup", chars(U"Preserve")), pair(U"Whitespace", int_scalar(3))}));
    // Pushed last, so it is the innermost frame and its Whitespace comes first. The older frame
    // follows with its two pairs in list order, which gives the identifiers 1, 2, 1.
    push_variant(pair(U"Whitespace", chars(U"Strip")));
    std::vector<handed> got = walk();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 1);
    EXPECT_EQ(got[0].value, text(U"Strip"));
    EXPECT_EQ(got[1].id, 2);
    EXPECT_EQ(got[1].value, text(U"Preserve"));
    EXPECT_EQ(got[2].id, 1);
    EXPECT_EQ(got[2].value, V({3}));
}

TEST_F(OptionWalk, NamespaceFramesArePassedAndAnyOtherFrameEndsTheWalk) {
    push_variant(pair(U"Markup", int_scalar(7)));
    operator_frame_push(TK_JOT, 1, 0);  // not directly above: never seen
    push_variant(pair(U"Markup", int_scalar(8)), 251);
    // From the top the walk reads 9, passes this frame, reads 8 from the frame of kind 251 and
    // stops at the jot. The 7 below the jot is never reached.
    operator_frame_push(69, 1, 0);
    push_variant(pair(U"Whitespace", int_scalar(9)));
    std::vector<handed> got = walk();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 1);
    EXPECT_EQ(got[0].value, V({9}));
    EXPECT_EQ(got[1].id, 2);
    EXPECT_EQ(got[1].value, V({8}));
    // with no variant frame on top the function sees no options
    operator_frame_push(TK_JOT, 1, 0);
    EXPECT_TRUE(walk(1).empty());
}

TEST_F(OptionWalk, APrincipalValueGoesToIdentifierZero) {
    // A lone scalar is not a name and value pair, so it counts as the principal value. Identifier
    // 0 has no named entry in the table.
    push_variant(int_scalar(5));
    std::vector<handed> got = walk(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0);
    EXPECT_EQ(got[0].value, V({5}));
}

TEST_F(OptionWalk, MalformedOptionsFailWithTheirLineAndMessage) {
    // An empty message means that the error is expected to carry no text of its own.
    struct bad_case {
        const char* what;
        pocket* (*options)();
        int has_principal;
        uint32_t line;
        std::u16string message;
    };
    const bad_case cases[] = {
        {"principal value without a principal option", [] { return int_scalar(1); }, 0, 176,
         u"Invalid use of variant: no principal option defined for this function"},
        {"simple vector", [] { return vec(ET_INT32, {0, 1}); }, 1, 185, u""},
        {"matrix of pairs", [] {
             // Rank 2 with shape 1 by 2: the two items would make a valid pair as a vector, so
             // only the shape can cause the failure.
             pocket* p = pocket_alloc(ET_NESTED, 2, 2);
             p->w[0] = 1; p->w[1] = 2;
             static_cast<word*>(pocket_data(p))[0] = as_word(chars(U"Markup"));
             static_cast<word*>(pocket_data(p))[1] = as_word(int_scalar(1));
             return p;
         }, 1, 185, u""},
        {"item not a pair", [] { return nest({pair(U"Markup", int_scalar(1)), int_scalar(2)}); }, 1, 226, u""},
        {"pair of three", [] { return nest({nest({chars(U"Markup"), int_scalar(1), int_scalar(2)}), pair(U"Markup", int_scalar(1))}); }, 1, 226, u""},
        {"name not text", [] { return nest({nest({int_scalar(1), int_scalar(2)}), pair(U"Markup", int_scalar(1))}); }, 1, 226, u""},
        {"names are case-sensitive", [] { return pair(U"whitespace", chars(U"strip")); }, 1, 334,
         u"Invalid use of variant: 'whitespace': invalid option"},
        {"a prefix is no name", [] { return pair(U"White", int_scalar(1)); }, 1, 334,
         u"Invalid use of variant: 'White': invalid option"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_workspace();
        push_variant(c.options());
        int has_principal = c.has_principal;
        // The walk holds the options on this list while it runs. The error skips its normal exit,
        // so the head must be back where it was.
        temps_node* temps_before = g_temps_head;
        // the error jumps over the walk: the record it fills lives out here
        std::vector<handed> got;
        failure f = fails([&] { variant_apply_options(si_top(), OPTIONS, has_principal, record, &got); });
        EXPECT_EQ(g_temps_head, temps_before);  // the held options were let go
        EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
        EXPECT_EQ(f.line, c.line);
        EXPECT_STREQ(f.source, "variant");
        // The stored message is read only if the failure has one; otherwise the text compared is
        // empty.
        EXPECT_EQ(f.message != 0 ? dmx_message() : u"", c.message);
        // The error left the pushed frame on the state indicator, so it goes before the next case.
        pop_all();
    }
}

TEST_F(OptionWalk, ValueWordsAreLookedUpWithTheirOwnMessage) {
    struct word_case {
        pocket* value;
        int32_t id;       // 0: an error
        uint32_t line;
        std::u16string message;
    };
    word_case cases[] = {
        {chars(U"Preserve"), 2, 0, u""},
        {vec(ET_CHAR8, {'S', 't', 'r', 'i', 'p'}), 1, 0, u""},  // any character width
        {chars(U"strip"), 0, 334, u"Invalid use of variant: 'strip': invalid value"},
        {int_scalar(1), 0, 356, u"Invalid use of variant: bad option value"},
        {nest({chars(U"Strip")}), 0, 356, u"Invalid use of variant: bad option value"},
    };
    for (word_case& c : cases) {
        put(REG_RARG, c.value);
        if (c.id) {
            EXPECT_EQ(variant_value_lookup(WORDS, Rarg.pocket), c.id);
            continue;
        }
        // The lambda captures nothing: the table and the register are both reachable from
        // namespace scope.
        failure f = fails([] { variant_value_lookup(WORDS, Rarg.pocket); });
        EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(dmx_message(), c.message);
    }
    release_register(Rarg);
    // a one-character name is a scalar or a vector alike
    const variant_option_entry single[] = {{4, 1, U"X"}, {0, 0, nullptr}};
    // Rank 0 makes this a scalar, while chars() below gives a vector of length 1. Both must find
    // identifier 4.
    pocket* scalar = pocket_alloc(ET_CHAR8, 0, 1);
    *static_cast<char*>(pocket_data(scalar)) = 'X';
    put(REG_RARG, scalar);
    EXPECT_EQ(variant_option_lookup(single, Rarg.pocket, 0), 4);
    put(REG_RARG, chars(U"X"));
    EXPECT_EQ(variant_option_lookup(single, Rarg.pocket, 0), 4);
    release_register(Rarg);
}

}  // namespace

}  // namespace variant_test
