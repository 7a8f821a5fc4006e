// Name classes: the special-name codes over every character width, the
// decimal class of values, expunging a node, and the hashed name index that
// ⎕NC uses for long lists.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "nameclass.h"
#include "names.h"
#include "heap.h"
#include "root.h"
#include "test_support.h"

namespace nameclass_test {

namespace {

using test_support::fresh_workspace;

using test_support::empty_current_space;

pocket* enter(const std::u16string& name) {
    return symbol_lookup(name.data(), name.size(), ET_WCHAR16, new_symbol_node, 0);
}

pocket* define(const std::u16string& name) {
    temps_node hold;
    temps_push(&hold, add_ref(enter(name)));
    pocket* val = scalar_int_array(1);
    pocket* n = as_pocket(hold.pocket);
    temps_pop(&hold);
    release_slot(&sn_value(n));
    sn_value(n) = as_word(val);
    sn_set_class(n, NC_VARIABLE);
    n->ref_count--;
    return n;
}

pocket* index_find(const std::u32string& t) {
    return name_index_find(name_hash_units(t.data(), t.size()), t.data(), t.size());
}

std::u32string wide(const std::u16string& s) { return std::u32string(s.begin(), s.end()); }

TEST(NameClasses, SpecialNameCodesInEveryWidth) {
    struct row {
        std::u32string text;
        int code, well_formed;
    } rows[] = {
        {U"⍺", 1, 0},  {U"⍵", 2, 0},   {U"∇", 3, 0},   {U"#", 4, 0},   {U".", 5, 0},  {U"⍺⍺", 6, 0},
        {U"⍵⍵", 7, 0}, {U"∇∇", 8, 0}, {U"##", 9, 0},  {U"..", 10, 0}, {U"⍺⍵", 0, 0}, {U"⍺⍺⍺", 0, 0},
        {U"a", 0, 1},  {U"ns.a", 0, 1}, {U"#.a", 0, 1}, {U"1a", 0, 0},  {U"a b", 0, 0}, {U"", 0, 1},
        {U"_x9", 0, 1}, {U"∆x", 0, 1},
    };
    for (const row& r : rows) {
        int wf = -1;
        EXPECT_EQ(special_name_code(r.text.data(), ET_WCHAR32, r.text.size(), &wf, 0), r.code);
        EXPECT_EQ(wf, r.well_formed);
        std::u16string w16(r.text.begin(), r.text.end());
        EXPECT_EQ(special_name_code(w16.data(), ET_WCHAR16, w16.size(), &wf, 0), r.code);
        EXPECT_EQ(wf, r.well_formed);
    }
    // one-byte text, and blanks trimmed only when asked
    int wf = -1;
    EXPECT_EQ(special_name_code("..", ET_CHAR8, 2, &wf, 0), 10);
    EXPECT_EQ(special_name_code(" abc ", ET_CHAR8, 5, &wf, 0), 0);
    EXPECT_EQ(wf, 0);
    EXPECT_EQ(special_name_code(" abc ", ET_CHAR8, 5, &wf, 1), 0);
    EXPECT_EQ(wf, 1);
    std::u32string padded = U"  ⍵⍵ ";
    EXPECT_EQ(special_name_code(padded.data(), ET_WCHAR32, padded.size(), nullptr, 1), 7);
    EXPECT_EQ(special_name_length(padded.data() + 2, ET_WCHAR32, 3), 2);
    EXPECT_EQ(special_name_length(padded.data() + 2, ET_WCHAR32, 1), 1);
}

TEST(NameClasses, ValuesByWholeClass) {
    fresh_workspace();
    pocket* a = scalar_int_array(3);
    EXPECT_EQ(name_class_of(as_word(a), 20, 1, 0), 21);
    EXPECT_EQ(name_class_of(2, 30, 1, 0), 33);           // a primitive's token code
    EXPECT_EQ(name_class_of(as_word(a), 30, 1, 0), 36);  // anything else held as a function
    EXPECT_EQ(name_class_of(as_word(a), 40, 1, 0), 46);
    EXPECT_EQ(name_class_of(0, 70, 1, 0), 0);
    EXPECT_EQ(name_class_of(0, 70, 0, 0), 36);
    EXPECT_EQ(name_class_of(0, 100, 0, 0), 91);
    EXPECT_EQ(name_class_of(0, 150, 0, 0), 150);
    EXPECT_EQ(name_class_of(0, 10, 0, 0), 10);
    word w = as_word(a);
    release_slot(&w);
}

TEST(NameClasses, ExpungeFreesANodeNobodyHoldsAndKeepsAHeldOne) {
    fresh_workspace();
    empty_current_space();
    define(u"loose");
    pocket* held = add_ref(define(u"held"));
    EXPECT_EQ(symtree_node_count(nullptr), 2u);
    symbol_expunge(symbol_lookup(u"loose", 5, ET_WCHAR16, lookup_no_insert, 0));
    EXPECT_EQ(symtree_node_count(nullptr), 1u);
    symbol_expunge(held);
    EXPECT_EQ(sn_class(held), NC_UNDEFINED);
    EXPECT_EQ(sn_value(held), 0u);
    EXPECT_EQ(symbol_lookup(u"held", 4, ET_WCHAR16, lookup_no_insert, 0), held);
    word w = as_word(held);
    release_slot(&w);
}

// A function's value holds a count of its own node: expunging must not let
// that count's release free the node before the expunge is done with it.
TEST(NameClasses, ExpungingAFunctionFreesItsNodeOnce) {
    fresh_workspace();
    empty_current_space();
    define(u"kept");
    pocket* d = test_support::fix({U"r←fn", U"r←1"}, U"fn");
    ASSERT_NE(d, nullptr);
    test_support::release(d);
    symbol_expunge(symbol_lookup(u"fn", 2, ET_WCHAR16, lookup_no_insert, 0));
    // the header's r went with the function that held it
    EXPECT_EQ(symtree_node_count(nullptr), 1u);
    EXPECT_EQ(symbol_lookup(u"fn", 2, ET_WCHAR16, lookup_no_insert, 0), nullptr);
    EXPECT_NE(symbol_lookup(u"kept", 4, ET_WCHAR16, lookup_no_insert, 0), nullptr);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NameIndex, FindsEveryDefinedNameAndNoOther) {
    fresh_workspace(64 << 20);
    empty_current_space();
    // names that differ in one digit, which a weak hash piles into few slots
    std::vector<std::u16string> names;
    for (int i = 0; i < 3000; i++) {
        std::u16string s = u"n";
        for (int d = 1000; d; d /= 10) s += char16_t(u'0' + (i / d) % 10);
        names.push_back(s);
    }
    for (size_t i = 0; i < names.size(); i += 2) define(names[i]);
    enter(u"bare");   // a node without class or value
    EXPECT_FALSE(name_index_open(100));   // the tree is too large for so few names
    EXPECT_FALSE(name_index_active());
    ASSERT_TRUE(name_index_open(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        pocket* n = index_find(wide(names[i]));
        if (i % 2) {
            EXPECT_EQ(n, nullptr) << i;
        } else {
            ASSERT_NE(n, nullptr) << i;
            EXPECT_EQ(std::u16string(sn_name(n)), names[i]);
        }
    }
    EXPECT_EQ(index_find(U"bare"), nullptr);
    EXPECT_EQ(index_find(U"n000"), nullptr);     // a prefix of a name
    EXPECT_EQ(index_find(U"n00000"), nullptr);   // a name and more
    name_index_close();
    EXPECT_FALSE(name_index_active());
    EXPECT_FALSE(name_index_open(10));   // a short list searches the tree
}

// The quick path of a long ⎕NC list reads the name in its own width and
// trusts the node its hash's first slot holds only after comparing names.
TEST(NameIndex, ConfirmingAPeekedNodeGivesWhatAFindGives) {
    fresh_workspace(64 << 20);
    empty_current_space();
    std::vector<std::u16string> names;
    for (int i = 0; i < 600; i++) names.push_back(u"v" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                                  std::u16string(1, char16_t(u'0' + i / 26 % 10)) +
                                                  std::u16string(1, char16_t(u'0' + i / 260)));
    for (size_t i = 0; i < names.size(); i += 2) define(names[i]);
    pocket* stranger = define(u"stranger");
    ASSERT_TRUE(name_index_open(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        std::u16string w16 = names[i];
        std::u32string w32 = wide(w16);
        std::string w8(w16.begin(), w16.end());
        pocket* want = index_find(w32);
        EXPECT_EQ(want != nullptr, i % 2 == 0) << i;
        const uint8_t* narrow = reinterpret_cast<const uint8_t*>(w8.data());
        struct { const void* text; unsigned type; uint64_t hash; } widths[] = {
            {narrow, ET_CHAR8, name_hash_units(narrow, w8.size())},
            {w16.data(), ET_WCHAR16, name_hash_units(w16.data(), w16.size())},
            {w32.data(), ET_WCHAR32, name_hash_units(w32.data(), w32.size())}};
        for (auto& t : widths) {
            uint64_t h = t.hash;
            EXPECT_EQ(h, widths[2].hash) << "every width hashes alike";
            EXPECT_EQ(name_index_confirm(name_index_peek(h), h, t.text, t.type, w16.size()), want) << i;
            // a wrong likely node (a hash shared by two names) falls back to the search
            EXPECT_EQ(name_index_confirm(stranger, h, t.text, t.type, w16.size()), want) << i;
        }
    }
    name_index_close();
}

}  // namespace

}  // namespace nameclass_test
