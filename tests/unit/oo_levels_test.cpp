// Class levels: an instance's list follows its hierarchy, and a class
// replacement gives the old class's own levels their tag back even when it
// fails midway.
#include <gtest/gtest.h>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "test_support.h"

namespace oo_levels_test {

namespace {

using test_support::fresh_workspace;

// A class or interface named name in the current space (held by the name).
pocket* new_class(const char* name, uint64_t kind, pocket* base = nullptr,
                  std::initializer_list<pocket*> interfaces = {}) {
    temps_node hc;
    temps_push(&hc, new_namespace(nullptr));
    ns_flags(as_pocket(hc.pocket)) |= kind;
    if (base) class_info_store(&hc.pocket, CI_BASE, as_word(base));
    if (interfaces.size()) {
        temps_node hl;
        temps_push(&hl, test_support::nest(interfaces));
        for (pocket* i : interfaces) add_ref(i);
        class_info_store(&hc.pocket, CI_INTERFACES, hl.pocket);
        temps_pop(&hl);
        release_word(hl.pocket);
    }
    oo_make_own_level(&hc.pocket);
    pocket* n = test_support::node(name);
    store_counted(&sn_value(n), hc.pocket);
    sn_set_class(n, NC_NAMESPACE);
    temps_pop(&hc);
    release_word(hc.pocket);
    return as_pocket(sn_value(test_support::node(name)));
}

pocket* new_instance(const char* name, pocket* cls) {
    temps_node hi;
    temps_push(&hi, new_namespace(nullptr));
    ns_flags(as_pocket(hi.pocket)) |= NSF_INSTANCE;
    class_info_store(&hi.pocket, CI_CLASS, as_word(cls));
    oo_build_instance_levels(&hi.pocket);
    pocket* n = test_support::node(name);
    store_counted(&sn_value(n), hi.pocket);
    sn_set_class(n, NC_NAMESPACE);
    temps_pop(&hi);
    release_word(hi.pocket);
    return as_pocket(sn_value(test_support::node(name)));
}

pocket* named(const char* name) { return as_pocket(sn_value(test_support::node(name))); }

std::vector<pocket*> level_classes(pocket* space) {
    std::vector<pocket*> v;
    for (pocket* l = oo_first_level(space); l; l = oo_level_next(l)) v.push_back(oo_level_class(l));
    return v;
}

TEST(ClassLevels, AnInstanceHasInterfacesBeforeTheirClassAndDerivedBeforeBase) {
    fresh_workspace();
    test_support::empty_current_space();
    new_class("I1", NSF_INTERFACE);
    new_class("I2", NSF_INTERFACE);
    new_class("B", NSF_CLASS);
    new_class("C", NSF_CLASS, named("B"), {named("I1"), named("I2")});
    pocket* i = new_instance("i", named("C"));
    EXPECT_EQ(level_classes(i), (std::vector<pocket*>{named("I1"), named("I2"), named("C"), named("B")}));
    for (pocket* l = oo_first_level(i); l; l = oo_level_next(l)) {
        EXPECT_EQ(l->flags & 0xFFFF, OO_LEVEL_TAG);
        EXPECT_EQ(pword(l, 4), 4u);
        // the base class keeps its names in a tree of its own, whose owner
        // is the instance; the instance's class and interfaces use its tree
        if (oo_level_class(l) == named("B")) {
            EXPECT_NE(pword(l, LV_TREE), pword(i, NS_TREE));
            EXPECT_EQ(pword(as_pocket(pword(l, LV_TREE)), SN_OWNER), pword(i, NS_OWN_REF));
        } else {
            EXPECT_EQ(pword(l, LV_TREE), pword(i, NS_TREE));
        }
    }
    // the walk along classes passes over the interfaces
    pocket* first = oo_next_class_level(oo_first_level(i));
    EXPECT_EQ(oo_level_class(first), named("C"));
    EXPECT_EQ(oo_level_class(oo_next_class_level(oo_level_next(first))), named("B"));
    EXPECT_EQ(oo_find_instance_class(i, named("B")), oo_level_next(first));
    // a class keeps one level, its own
    EXPECT_EQ(level_classes(named("C")), (std::vector<pocket*>{named("C")}));
    EXPECT_EQ(pword(oo_first_level(named("C")), LV_TREE), pword(named("C"), NS_TREE));
}

TEST(ClassLevels, AReplacementMovesInstancesAndGivesTheOldLevelsTheirTag) {
    fresh_workspace();
    test_support::empty_current_space();
    new_class("Old", NSF_CLASS);
    new_class("New", NSF_CLASS);
    new_instance("i", named("Old"));
    // the replacement moves the name Old too: hold both records here
    pocket* old_class = named("Old");
    pocket* new_cls = named("New");
    temps_node ho, hn;
    temps_push(&ho, add_ref(old_class));
    temps_push(&hn, add_ref(new_cls));
    oo_replace_class(old_class, new_cls);
    EXPECT_EQ(named("Old"), as_pocket(hn.pocket));
    EXPECT_EQ(level_classes(named("i")), (std::vector<pocket*>{as_pocket(hn.pocket)}));
    pocket* own = oo_first_level(as_pocket(ho.pocket));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(oo_level_class(own), as_pocket(ho.pocket));
    EXPECT_EQ(own->flags & 0xFFFF, OO_LEVEL_TAG);
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
}

uint64_t records_tagged(uint64_t tag) {
    std::pair<uint64_t, uint64_t> s{tag, 0};
    heap_for_each_pocket(
        [](pocket* p, void* a) {
            auto* t = static_cast<std::pair<uint64_t, uint64_t>*>(a);
            if (pocket_kind_of(p) == KIND_INTERP_RECORD && (p->flags & 0xFFFF) == t->first) t->second++;
        },
        &s);
    return s.second;
}

TEST(ClassLevels, AReplacementThatFailsMidwayRestoresTheOldLevelsTag) {
    fresh_workspace();
    test_support::empty_current_space();
    new_class("Old", NSF_CLASS);
    new_class("New", NSF_CLASS);
    new_instance("i", named("Old"));
    new_instance("j", named("Old"));
    // a count of our own keeps the old class's own level alive whatever
    // the error path releases
    add_ref(oo_first_level(named("Old")));
    EXPECT_EQ(records_tagged(OO_SET_ASIDE_TAG), 0u);
    static int steps;
    static uint64_t aside_midway;
    steps = 0;
    aside_midway = 0;
    oo_replace_step_hook = [] {
        if (++steps == 2) {
            aside_midway = records_tagged(OO_SET_ASIDE_TAG);
            signal_error(ERR_WS_FULL, 0, 0, "test", 1);
        }
    };
    test_support::dispatched([] { oo_replace_class(named("Old"), named("New")); });
    oo_replace_step_hook = nullptr;
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(aside_midway, 1u);   // the old class's own level, set aside
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_WS_FULL));
    EXPECT_EQ(records_tagged(OO_SET_ASIDE_TAG), 0u);
    EXPECT_GE(records_tagged(OO_LEVEL_TAG), 1u);
    EXPECT_EQ(one_shot_error_hook, nullptr);
}

}  // namespace

}  // namespace oo_levels_test
