// The upgrade stages of old class records, on records made by hand in the
// old layouts: every holder comes to the new record, which names its node.
#include <gtest/gtest.h>
#include <vector>
#include "fnattr.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "oo_entries.h"
#include "oo_upgrade.h"
#include "test_support.h"

namespace oo_upgrade_test {

namespace {

using test_support::chars;
using test_support::fresh_workspace;
using test_support::name_holding;
using test_support::pockets_tagged;

// A placeholder of the sub-kind with the counted values in the given words.
pocket* old_placeholder(unsigned sub, unsigned words, std::initializer_list<std::pair<int, pocket*>> values) {
    pocket* p = alloc_ref_pocket(words, sub);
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

// A class made in the current space whose base is the given class (or none).
pocket* class_in_space(const char* name, pocket* base) {
    temps_node hb, hc;
    temps_push(&hb, base ? add_ref(base) : nullptr);
    temps_push(&hc, old_class(CI_ITEMS, nullptr));
    oo_make_own_level(&hc.pocket);
    if (hb.pocket) class_info_store(&hc.pocket, CI_BASE, hb.pocket);
    pocket* n = test_support::node(name);
    store_counted(&sn_value(n), hc.pocket);
    sn_set_class(n, NC_NAMESPACE);
    temps_pop(&hc);
    release_word(hc.pocket);
    temps_pop(&hb);
    release_word(hb.pocket);
    return as_pocket(sn_value(test_support::node(name)));
}

// The function Speak fixed in the class, with the member flags and node flags.
void speak_in(pocket* cls, uint32_t flags, uint64_t node_flags) {
    push_space_frame();
    set_current_space(as_word(cls));
    release_word(as_word(test_support::fix({U"r←Speak", U"r←1"}, U"Speak")));
    pocket* a = alloc_function_attributes();
    pword(a, FS_FLAGS) = flags;
    temps_node ha;
    temps_push(&ha, a);
    function_attributes_set(test_support::node("Speak"), ha.pocket);
    temps_pop(&ha);
    release_word(ha.pocket);
    test_support::node("Speak")->flags |= node_flags;
    pop_space_frame();
}

// The function named fixed in the space, returning 1.
void function_in(pocket* space, const char32_t* header) {
    push_space_frame();
    set_current_space(as_word(space));
    release_word(as_word(test_support::fix({header, U"r←1"}, header + 2)));
    pop_space_frame();
}

// The records of the class's item 9, newest first.
std::vector<pocket*> records_of(pocket* cls) {
    std::vector<pocket*> v;
    for (pocket* r = oo_impl_first(cls); r; r = oo_impl_next(r)) v.push_back(r);
    return v;
}

// A class of the layout that kept its :Implements Method entries in item 5
// and its property list in item 9: the two trade places, once, and the
// entries become records naming the interface's member and the function.
TEST(ClassUpgrade, ImplementationsAndPropertiesTradeItems) {
    fresh_workspace();
    pocket* iface = class_in_space("I", nullptr);
    ns_flags(iface) ^= NSF_CLASS | NSF_INTERFACE;
    function_in(iface, U"r←Area");
    pocket* cls = class_in_space("T", nullptr);
    function_in(cls, U"r←TileArea");
    temps_node hc;
    temps_push(&hc, add_ref(cls));
    pocket* impl = test_support::nest(
        {test_support::nest({add_ref(as_pocket(sn_value(test_support::node("I")))), chars(U"Area"), chars(U"TileArea")})});
    pocket* props = test_support::nest({test_support::nest({chars(U"Size"), test_support::int_scalar(0)})});
    word* it = static_cast<word*>(pocket_data(class_info_of(as_pocket(hc.pocket))));
    it[5] = as_word(impl);
    it[9] = as_word(props);
    pocket* first = nullptr;
    for (int run = 0; run < 2; run++) {
        upgrade_class_levels();
        pocket* c = as_pocket(hc.pocket);
        pocket* i = as_pocket(sn_value(test_support::node("I")));
        EXPECT_EQ(class_info_item(c, CI_PROPERTIES), as_word(props));
        std::vector<pocket*> r = records_of(c);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->flags & 0xFFFF, OO_IMPL_TAG);
        EXPECT_EQ(oo_impl_target(r[0]), i);
        push_space_frame();
        set_current_space(as_word(i));
        EXPECT_EQ(pword(r[0], IM_MEMBER), as_word(test_support::node("Area")));
        set_current_space(as_word(c));
        EXPECT_EQ(pword(r[0], IM_FUNCTION), sn_value(test_support::node("TileArea")));
        pop_space_frame();
        EXPECT_EQ(oo_implementing_member(c, i, test_support::node("Area")) != nullptr, true);
        if (run == 0) first = r[0];
        else EXPECT_EQ(r[0], first);   // the second run changes nothing
    }
    // a class holding only its property list in item 9 is turned round as well
    it = static_cast<word*>(pocket_data(class_info_of(as_pocket(hc.pocket))));
    release_word(it[CI_IMPLEMENTATIONS]);
    it[CI_PROPERTIES] = 0;
    it[CI_IMPLEMENTATIONS] = as_word(props);
    upgrade_class_entries();
    EXPECT_EQ(class_info_item(as_pocket(hc.pocket), CI_PROPERTIES), as_word(props));
    EXPECT_EQ(class_info_item(as_pocket(hc.pocket), CI_IMPLEMENTATIONS), 0u);
    temps_pop(&hc);
    release_word(hc.pocket);
}

// Override functions saved before the entries existed get one entry for each
// base class down the chain whose function is Overridable; one with none is
// passed over from then on.
TEST(ClassUpgrade, OverridesGetTheirEntries) {
    fresh_workspace();
    pocket* a = class_in_space("A", nullptr);
    speak_in(a, MF_PUBLIC | MF_OVERRIDABLE, SN_PUBLIC);
    pocket* b = class_in_space("B", test_support::node("A") ? as_pocket(sn_value(test_support::node("A"))) : nullptr);
    speak_in(b, MF_PUBLIC, SN_PUBLIC);
    pocket* c = class_in_space("C", as_pocket(sn_value(test_support::node("B"))));
    speak_in(c, MF_PUBLIC | MF_OVERRIDE, SN_PUBLIC | SN_OVERRIDE);
    pocket* d = class_in_space("D", as_pocket(sn_value(test_support::node("C"))));
    speak_in(d, MF_PUBLIC | MF_OVERRIDE, SN_PUBLIC | SN_OVERRIDE);
    pocket* lone = class_in_space("L", nullptr);
    speak_in(lone, MF_PUBLIC | MF_OVERRIDE, SN_PUBLIC | SN_OVERRIDE);
    (void)a, (void)b, (void)c, (void)d, (void)lone;
    for (int run = 0; run < 2; run++) {
        upgrade_class_entries();
        pocket* ca = as_pocket(sn_value(test_support::node("A")));
        pocket* cc = as_pocket(sn_value(test_support::node("C")));
        pocket* cd = as_pocket(sn_value(test_support::node("D")));
        pocket* cl = as_pocket(sn_value(test_support::node("L")));
        // C: A's Speak only (B's is not Overridable)
        std::vector<pocket*> rc = records_of(cc);
        ASSERT_EQ(rc.size(), 1u);
        EXPECT_EQ(oo_impl_target(rc[0]), ca);
        EXPECT_TRUE(oo_impl_member_is(rc[0], test_support::node("Speak")));
        EXPECT_NE(oo_override_of(cc, ca, test_support::node("Speak")), nullptr);
        // D: A's as well (C's is an Override, not Overridable)
        std::vector<pocket*> rd = records_of(cd);
        ASSERT_EQ(rd.size(), 1u);
        EXPECT_EQ(oo_impl_target(rd[0]), ca);
        // L: one record replacing nothing
        std::vector<pocket*> rl = records_of(cl);
        ASSERT_EQ(rl.size(), 1u);
        EXPECT_EQ(oo_impl_target(rl[0]), nullptr);
        EXPECT_EQ(class_info_item(ca, CI_IMPLEMENTATIONS), 0u);
    }
}

// Item 9 of this interpreter's earlier layout, a nested vector of (target
// member-name function-name) entries oldest first, becomes records newest
// first; an entry whose function is gone is dropped, one that replaced
// nothing keeps the function's own node. A cast view's (class instance)
// pair becomes a cast record.
TEST(ClassUpgrade, EntryVectorsAndCastPairsBecomeRecords) {
    fresh_workspace();
    pocket* a = class_in_space("A", nullptr);
    speak_in(a, MF_PUBLIC | MF_OVERRIDABLE, SN_PUBLIC);
    pocket* b = class_in_space("B", as_pocket(sn_value(test_support::node("A"))));
    speak_in(b, MF_PUBLIC | MF_OVERRIDE, SN_PUBLIC | SN_OVERRIDE);
    function_in(as_pocket(sn_value(test_support::node("B"))), U"r←Other");
    (void)a, (void)b;
    pocket* ca = as_pocket(sn_value(test_support::node("A")));
    pocket* entries = test_support::nest({
        test_support::nest({add_ref(ca), chars(U"Speak"), chars(U"Speak")}),
        test_support::nest({add_ref(ca), chars(U"Speak"), chars(U"Gone")}),
        test_support::nest({test_support::int_scalar(0), chars(U"Other"), chars(U"Other")}),
    });
    temps_node he, hb;
    temps_push(&he, entries);
    temps_push(&hb, add_ref(as_pocket(sn_value(test_support::node("B")))));
    class_info_store(&hb.pocket, CI_IMPLEMENTATIONS, he.pocket);
    temps_pop(&hb);
    release_word(hb.pocket);
    temps_pop(&he);
    release_word(he.pocket);
    // a cast view of an instance of B as A
    temps_node hi, hv;
    temps_push(&hi, new_namespace(nullptr));
    ns_flags(as_pocket(hi.pocket)) |= NSF_INSTANCE;
    class_info_store(&hi.pocket, CI_CLASS, sn_value(test_support::node("B")));
    temps_push(&hv, new_namespace(nullptr));
    ns_flags(as_pocket(hv.pocket)) |= NSF_INSTANCE | NSF_CAST_VIEW;
    pocket* pair = test_support::nest({add_ref(as_pocket(sn_value(test_support::node("A")))), add_ref(as_pocket(hi.pocket))});
    temps_node hp;
    temps_push(&hp, pair);
    class_info_store(&hv.pocket, CI_CAST, hp.pocket);
    temps_pop(&hp);
    release_word(hp.pocket);
    uint64_t instance_count = as_pocket(hi.pocket)->ref_count;
    pocket* first = nullptr;
    for (int run = 0; run < 2; run++) {
        upgrade_class_entries();
        pocket* cb = as_pocket(sn_value(test_support::node("B")));
        ca = as_pocket(sn_value(test_support::node("A")));
        std::vector<pocket*> r = records_of(cb);
        ASSERT_EQ(r.size(), 2u);
        // newest first: the entry that replaced nothing was the last
        EXPECT_EQ(oo_impl_target(r[0]), nullptr);
        EXPECT_TRUE(oo_impl_function_is(r[0], test_support::node("Other")));
        EXPECT_EQ(oo_impl_target(r[1]), ca);
        push_space_frame();
        set_current_space(as_word(ca));
        EXPECT_EQ(pword(r[1], IM_MEMBER), as_word(test_support::node("Speak")));
        set_current_space(as_word(cb));
        EXPECT_EQ(oo_impl_function_node(cb, r[1]), test_support::node("Speak"));
        pop_space_frame();
        EXPECT_EQ(oo_override_of(cb, ca, test_support::node("Speak")), oo_impl_function_node(cb, r[1]));
        if (run == 0) first = r[1];
        else EXPECT_EQ(r[1], first);
        pocket* view = as_pocket(hv.pocket);
        EXPECT_TRUE(oo_is_cast_record(class_info_item(view, CI_CAST)));
        EXPECT_EQ(oo_cast_class(view), ca);
        EXPECT_EQ(oo_cast_instance(view), as_pocket(hi.pocket));
        // the pair's count of the instance went with it
        EXPECT_EQ(as_pocket(hi.pocket)->ref_count, instance_count);
    }
    temps_pop(&hv);
    release_word(hv.pocket);
    temps_pop(&hi);
    release_word(hi.pocket);
}

}  // namespace

}  // namespace oo_upgrade_test
