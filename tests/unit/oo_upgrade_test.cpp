// The upgrade stages of old class records, on records made by hand in the
// old layouts: every holder comes to the new record, which names its node.
#include <gtest/gtest.h>
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "oo_upgrade.h"
#include "test_support.h"

namespace {

using test_support::chars;
using test_support::fresh_workspace;
using test_support::pockets_tagged;

// A name in the current space holding the value (its count moves in).
pocket* name_holding(const char* name, pocket* value) {
    temps_node hv;
    temps_push(&hv, value);
    pocket* n = test_support::node(name);
    store_counted(&sn_value(n), hv.pocket);
    sn_set_class(n, NC_VARIABLE);
    temps_pop(&hv);
    release_word(hv.pocket);
    return n;
}

// A placeholder of the sub-kind with the counted values in the given words.
pocket* old_placeholder(unsigned sub, unsigned words, std::initializer_list<std::pair<int, pocket*>> values) {
    pocket* p = oo_placeholder_new(sub, words);
    for (auto& [at, v] : values) pword(p, at) = as_word(v);
    return p;
}

TEST(ClassUpgrade, OldFieldPlaceholdersBecomeDefinitionsNamingTheirNode) {
    fresh_workspace();
    pocket* value = test_support::int_scalar(5);
    pocket* type = chars(U"Int32");
    add_ref(value);
    pocket* old = old_placeholder(11, 8, {{3, value}, {4, type}});
    pword(old, 7) = 0x21;
    add_ref(old);
    pocket* node = name_holding("fld", old);
    // a second holder: an array that keeps the old record too
    temps_node other;
    temps_push(&other, test_support::nest({old}));
    EXPECT_EQ(pockets_tagged(0xBA), 1u);
    upgrade_field_placeholders();
    node = test_support::node("fld");
    word v = sn_value(node);
    ASSERT_TRUE(is_pocket_word(v));
    pocket* def = as_pocket(v);
    EXPECT_EQ(def->flags & 0xFFFF, 0x11Au);
    EXPECT_EQ(pocket_block_words(def), 9u);
    EXPECT_EQ(pword(def, 3), as_word(value));
    EXPECT_EQ(pword(def, 4), as_word(type));
    EXPECT_EQ(pword(def, 7), 0x21u);
    EXPECT_EQ(pword(def, 8), as_word(node));
    EXPECT_EQ(test_support::item(as_pocket(other.pocket), 0), def);
    EXPECT_EQ(def->ref_count, 2u);
    EXPECT_EQ(pockets_tagged(0xBA), 0u);   // the old record is gone
    EXPECT_EQ(value->ref_count, 2u);       // the definition's and ours
    temps_pop(&other);
    release_word(other.pocket);
    release_word(as_word(value));
}

TEST(ClassUpgrade, AFieldLinkTakesWordThree) {
    fresh_workspace();
    pocket* three = chars(U"now");
    pocket* five = chars(U"stale");
    add_ref(five);
    pocket* old = old_placeholder(11, 8, {{3, three}, {5, five}});
    name_holding("f", old);
    pocket* lone = old_placeholder(11, 8, {});   // no word 5: untouched
    name_holding("g", lone);
    upgrade_field_links();
    EXPECT_EQ(pword(old, 5), as_word(three));
    EXPECT_EQ(three->ref_count, 2u);
    EXPECT_EQ(five->ref_count, 1u);
    EXPECT_EQ(pword(lone, 5), 0u);
    release_word(as_word(five));
}

TEST(ClassUpgrade, OldPropertyRecordsBecomeDefinitionsNamingTheirNode) {
    fresh_workspace();
    pocket* set = chars(U"set");
    pocket* get = chars(U"get");
    pocket* shape = chars(U"shape");
    pocket* old = old_placeholder(12, 7, {{4, set}, {5, get}, {6, shape}});
    pocket* node = name_holding("P", old);
    upgrade_property_records();
    node = test_support::node("P");
    pocket* def = as_pocket(sn_value(node));
    EXPECT_EQ(def->flags & 0xFFFF, 0xCAu);
    EXPECT_EQ(pocket_block_words(def), 13u);
    EXPECT_EQ(pword(def, 4), as_word(set));
    EXPECT_EQ(pword(def, 5), as_word(get));
    EXPECT_EQ(pword(def, 6), as_word(shape));
    EXPECT_EQ(pword(def, 8), as_word(node));
    EXPECT_EQ(get->ref_count, 1u);   // the old record let its count go
}

// A class of the layout before class levels: item 6 of its information
// vector (of the given length) holds its field list.
pocket* old_class(uint64_t info_items, pocket* field_list) {
    temps_node hc;
    temps_push(&hc, new_namespace(nullptr));
    ns_flags(as_pocket(hc.pocket)) |= NSF_CLASS;
    pocket* ci = pocket_alloc(ET_NESTED, 1, info_items);
    static_cast<word*>(pocket_data(ci))[CI_LEVELS] = as_word(field_list);
    store_counted(&pword(as_pocket(hc.pocket), NS_CLASS), as_word(ci));
    ci->ref_count--;
    temps_pop(&hc);
    return as_pocket(hc.pocket);
}

TEST(ClassUpgrade, ClassesWithoutLevelsGetTheirOwnLevel) {
    for (uint64_t info_items : {uint64_t(CI_ITEMS), uint64_t(CI_LEVELS + 1)}) {
        fresh_workspace();
        pocket* fields = test_support::nest({chars(U"a"), chars(U"b")});
        add_ref(fields);
        temps_node hc, hi;
        temps_push(&hc, old_class(info_items, fields));
        // an instance keeps whatever its item 6 holds
        pocket* ifields = chars(U"x");
        add_ref(ifields);
        temps_push(&hi, old_class(CI_ITEMS, ifields));
        ns_flags(as_pocket(hi.pocket)) ^= NSF_CLASS | NSF_INSTANCE;
        upgrade_class_levels();
        pocket* cls = as_pocket(hc.pocket);
        EXPECT_EQ(pocket_element_count(class_info_of(cls)), uint64_t(CI_ITEMS));
        pocket* level = oo_first_level(cls);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(oo_level_next(level), nullptr);
        EXPECT_EQ(oo_level_class(level), cls);
        EXPECT_EQ(pword(level, LV_TREE), pword(cls, NS_TREE));
        EXPECT_EQ(oo_find_instance_class(cls, cls), level);
        EXPECT_EQ(fields->ref_count, 1u);   // the field list was let go
        EXPECT_EQ(class_info_item(as_pocket(hi.pocket), CI_LEVELS), as_word(ifields));
        // a second run finds nothing to do
        upgrade_class_levels();
        EXPECT_EQ(oo_first_level(as_pocket(hc.pocket)), level);
        temps_pop(&hi);
        temps_pop(&hc);
        release_word(as_word(fields));
    }
}

}  // namespace
