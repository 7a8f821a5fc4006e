// Namespaces: the root namespace after CLEAR WS, switching the current
// namespace with frames and save records, the nesting limit, and the death of
// namespaces held only by their own content or queued for a destructor.
#include <gtest/gtest.h>
#include <csetjmp>
#include <string>
#include "names.h"
#include "nspath.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "error.h"
#include "test_support.h"

namespace namespace_test {

namespace {

using test_support::fresh_workspace;

using test_support::len16;
using test_support::enter;
using test_support::find;

// A namespace named in the current one, as ⎕NS would make it.
pocket* named_space(const char16_t* name) {
    pocket* ns = new_namespace(enter(name));
    word w = as_word(ns);
    release_slot(&w);   // the name's value holds it
    return as_pocket(sn_value(find(name)));
}

// Expunges a name of the current namespace.
void expunge(const char16_t* name) {
    pocket* n = find(name);
    ASSERT_NE(n, nullptr);
    sn_set_class(n, NC_UNDEFINED);
    release_slot(&sn_value(n));
}

pocket* root_space() { return as_pocket(root_slot(RS_ROOT_SPACE)); }
pocket* own_ref(pocket* ns) { return as_pocket(pword(ns, NS_OWN_REF)); }
using test_support::is_free;

// Runs a statement that must signal; returns the error number.
#define SIGNALLED(stmt) test_support::signalled_dropping_temps([&] { stmt; })

TEST(Namespace, ClearWorkspaceMakesRootCurrent) {
    fresh_workspace();
    pocket* root = root_space();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(is_namespace_pocket(root));
    EXPECT_EQ(current_space(), root);
    EXPECT_TRUE(ns_flags(root) & NSF_ROOT);
    EXPECT_EQ(space_parent(root), nullptr);
    EXPECT_EQ(root_slot(RS_CURRENT_TREE), pword(root, NS_TREE));
    EXPECT_EQ(root_slot(RS_SYSVAR_RECORD), pword(root, NS_SYSVARS));
    pocket* ref = own_ref(root);
    EXPECT_TRUE(is_namespace_ref(ref));
    EXPECT_EQ(pword(ref, REF_TARGET), as_word(root));
    pocket* hash = find(u"#");
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(pword(root, NS_NAME), as_word(hash));
    EXPECT_EQ(node_owner_space(hash), root);
    EXPECT_EQ(pword(as_pocket(pword(root, NS_TREE)), SN_OWNER), as_word(ref));
    EXPECT_TRUE(is_space_value(as_word(root)));
    EXPECT_TRUE(is_space_value(as_word(ref)));
    EXPECT_FALSE(is_space_value(7));
    EXPECT_FALSE(current_space_flag4());
}

TEST(Namespace, NamedChildSharesSystemVariablesAndKnowsItsParent) {
    fresh_workspace();
    pocket* a = named_space(u"a");
    pocket* root = root_space();
    EXPECT_EQ(space_parent(a), root);
    EXPECT_EQ(pword(a, NS_SYSVARS), pword(root, NS_SYSVARS));
    EXPECT_EQ(sn_class(find(u"a")), NC_NAMESPACE);
    EXPECT_EQ(a->ref_count, 2u);   // its reference and the name's value
    pocket* name = as_pocket(pword(a, NS_NAME));
    EXPECT_EQ(std::u16string(sn_name(name)), u"a");
    EXPECT_EQ(node_owner_space(name), a);
    EXPECT_TRUE(is_space_ancestor(a, root));
    EXPECT_FALSE(is_space_ancestor(root, a));
    EXPECT_TRUE(is_on_space_chain(root));
    EXPECT_FALSE(is_on_space_chain(a));
}

TEST(Namespace, SwitchingThroughFramesRecordsAndReferences) {
    fresh_workspace();
    pocket* root = root_space();
    pocket* a = named_space(u"a");
    pocket* instance = scalar_int_array(1000);   // stands for a pending instance
    root_slot(RS_PENDING_INSTANCE) = as_word(instance);

    push_space_frame();
    EXPECT_EQ(frame_tag(si_top()), 0x58A5u);
    set_current_space(as_word(own_ref(a)));   // a reference selects its target
    EXPECT_EQ(current_space(), a);
    EXPECT_EQ(root_slot(RS_CURRENT_TREE), pword(a, NS_TREE));
    EXPECT_EQ(root_slot(RS_PENDING_INSTANCE), 0u);   // emptied on the change
    pocket* inner = named_space(u"b");
    EXPECT_EQ(space_parent(inner), a);
    pop_space_frame();
    EXPECT_EQ(current_space(), root);
    EXPECT_EQ(root_slot(RS_PENDING_INSTANCE), as_word(instance));   // the frame's value
    EXPECT_EQ(frame_tag(si_top()), 0x0005u);

    space_save_record rec;
    temps_node* head = g_temps_head;
    save_current_space(&rec);
    set_space_and_slot47(as_word(a), 0);
    EXPECT_EQ(current_space(), a);
    restore_saved_space(&rec);
    EXPECT_EQ(current_space(), root);
    EXPECT_EQ(root_slot(RS_PENDING_INSTANCE), as_word(instance));
    EXPECT_EQ(g_temps_head, head);

    // values that designate no namespace change nothing
    set_current_space(0);
    set_current_space(as_word(instance));
    EXPECT_EQ(current_space(), root);
    // restoring from a frame that is not a space frame is refused
    push_marker_frame();
    EXPECT_EQ(SIGNALLED(restore_space_frame(si_top())), uint32_t(ERR_NONCE));
    pop_frame();
    release_slot(&root_slot(RS_PENDING_INSTANCE));
}

TEST(Namespace, NestingStopsAt256Levels) {
    fresh_workspace();
    pocket* top = named_space(u"c");
    set_current_space(as_word(top));
    for (int level = 2; level <= MAX_SPACE_ANCESTORS; level++) {
        pocket* next = named_space(u"c");
        set_current_space(as_word(next));
    }
    EXPECT_EQ(space_ancestor_count(current_space()), MAX_SPACE_ANCESTORS);
    pocket* deepest = current_space();
    EXPECT_EQ(SIGNALLED(new_namespace(nullptr)), uint32_t(ERR_LIMIT));
    EXPECT_EQ(current_space(), deepest);
    // the whole chain goes with its one outside name
    set_current_space(root_slot(RS_ROOT_SPACE));
    expunge(u"c");
    EXPECT_TRUE(is_free(top));
    EXPECT_TRUE(is_free(deepest));
}

TEST(Namespace, SelfReferencedNamespaceDiesWithItsLastOutsideName) {
    fresh_workspace();
    pocket* s = named_space(u"s");
    pocket* ref = own_ref(s);
    set_current_space(as_word(s));
    // a variable inside holds the namespace's own reference, and a child
    // namespace holds it as parent
    pocket* me = enter(u"me");
    sn_value(me) = as_word(add_ref(ref));
    sn_set_class(me, NC_VARIABLE);
    pocket* child = named_space(u"kid");
    set_current_space(root_slot(RS_ROOT_SPACE));
    EXPECT_EQ(s->ref_count, 2u);

    expunge(u"s");
    EXPECT_TRUE(is_free(s));
    EXPECT_TRUE(is_free(child));
    EXPECT_TRUE(is_free(ref));
    EXPECT_TRUE(is_free(me));

    // a dead reference (its namespace gone) selects nothing
    word* d = getspace(NS_REF_WORDS);
    d[1] = 1;
    d[2] = NS_DEAD_REF_FLAGS;
    d[3] = d[4] = 0;
    set_current_space(word(d));
    EXPECT_EQ(current_space(), root_space());
    EXPECT_EQ(space_of_ref(word(d)), nullptr);
    word w = word(d);
    release_slot(&w);
    EXPECT_TRUE(is_free(d));
}

TEST(Namespace, OutsideHoldersKeepANamespaceAlive) {
    fresh_workspace();
    // an array held outside that contains the namespace's reference
    pocket* s = named_space(u"s");
    pocket* box = pocket_alloc(ET_NESTED, 0, 1);
    box->w[0] = as_word(add_ref(own_ref(s)));
    set_current_space(as_word(s));
    pocket* v = enter(u"v");
    sn_value(v) = as_word(box);
    sn_set_class(v, NC_VARIABLE);
    add_ref(box);
    held_value = as_word(box);
    set_current_space(root_slot(RS_ROOT_SPACE));
    expunge(u"s");
    EXPECT_FALSE(is_free(s));
    EXPECT_EQ(s->ref_count, 1u);
    release_slot(&held_value);
    // an array's holder going does not touch the namespace; its next count
    // change looks again and finds it held by itself only
    add_ref(s);
    word w = as_word(s);
    release_slot(&w);
    EXPECT_TRUE(is_free(s));

    // the current namespace and its ancestors are never freed by the scan;
    // once neither is current, the ancestor held only by its child goes
    pocket* t = named_space(u"t");
    set_current_space(as_word(t));
    pocket* u = named_space(u"u");
    set_current_space(as_word(u));
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    expunge(u"t");
    pop_space_frame();
    EXPECT_FALSE(is_free(t));
    EXPECT_EQ(t->ref_count, 1u);
    EXPECT_EQ(current_space(), u);
    set_current_space(root_slot(RS_ROOT_SPACE));
    EXPECT_TRUE(is_free(u));
    EXPECT_TRUE(is_free(t));
}

TEST(Namespace, ANameHeldOutsideDoesNotKeepItsNamespace) {
    fresh_workspace();
    // s holds itself through a variable whose node a function elsewhere lists
    pocket* s = named_space(u"s");
    set_current_space(as_word(s));
    pocket* me = enter(u"me");
    sn_value(me) = as_word(add_ref(own_ref(s)));
    sn_set_class(me, NC_VARIABLE);
    add_ref(me);
    set_current_space(root_slot(RS_ROOT_SPACE));
    // the node's holder can no longer reach s once s's tree lets its values
    // go, so s dies now rather than waiting for a look that never comes
    expunge(u"s");
    EXPECT_TRUE(is_free(s));
    ASSERT_FALSE(is_free(me));
    EXPECT_EQ(sn_value(me), 0u);
    EXPECT_EQ(sn_class(me), NC_UNDEFINED);
    EXPECT_EQ(me->ref_count, 1u);
    word w = as_word(me);
    release_slot(&w);
    EXPECT_TRUE(is_free(me));
}

TEST(Namespace, InstanceWithDestructorIsQueuedOnce) {
    fresh_workspace();
    pocket* obj = named_space(u"obj");
    ns_flags(obj) |= NSF_INSTANCE | NSF_NEEDS_DESTRUCTOR;
    expunge(u"obj");
    EXPECT_FALSE(is_free(obj));
    EXPECT_EQ(root_slot(RS_DESTRUCTOR_QUEUE), as_word(obj));
    EXPECT_TRUE(ns_flags(obj) & NSF_DESTRUCTOR_QUEUED);
    EXPECT_EQ(obj->ref_count, 2u);
    // the class code runs the destructor, then lets the queue's count go
    root_slot(RS_DESTRUCTOR_QUEUE) = pword(obj, NS_QUEUE_LINK);
    pword(obj, NS_QUEUE_LINK) = 0;
    word w = as_word(obj);
    release_slot(&w);
    EXPECT_TRUE(is_free(obj));
    EXPECT_EQ(root_slot(RS_DESTRUCTOR_QUEUE), 0u);
}

// Paths in Rarg: the object paths step through all but the last element,
// the window paths through all of it first; the current namespace is as
// before after every walk.
TEST(NamespacePaths, ObjectAndWindowPathsReportWhatTheyReach) {
    fresh_workspace();
    pocket* a = named_space(u"a");
    set_current_space(as_word(a));
    pocket* b = named_space(u"b");
    pocket* v = enter(u"v");
    sn_value(v) = as_word(test_support::int_scalar(3));
    sn_set_class(v, NC_VARIABLE);
    set_current_space(root_slot(RS_ROOT_SPACE));
    pocket* root = root_space();

    struct object_case {
        const char32_t* path;
        int cls;
        pocket* space;
        bool has_node;
    } objects[] = {
        {U"a.v", NC_VARIABLE, a, true},
        {U"a.b", NC_NAMESPACE, a, true},
        {U"a.b.x", NC_UNDEFINED, b, true},
        {U"a.nope.x", 0, nullptr, false},
        {U"a.##", 0, nullptr, false},
        {U"#", 0, nullptr, false},
    };
    for (auto& c : objects) {
        test_support::put(REG_RARG, test_support::chars(c.path));
        pocket *space, *node;
        int cls = resolve_object_path(&space, &node);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(space, c.space);
        EXPECT_EQ(node != nullptr, c.has_node);
        EXPECT_EQ(current_space(), root);
    }
    test_support::put(REG_RARG, test_support::chars(U"a.⎕SE"));
    pocket *space, *node;
    resolve_object_path(&space, &node);
    EXPECT_EQ(space, a);
    EXPECT_EQ(node, system_name_node(SYSVAR_SE));

    struct gui_case {
        const char32_t* path;
        int result;
        pocket* space;
        pocket* parent;
    } windows[] = {
        {U"a.b", 9, b, a},
        {U"a", 9, a, root},
        {U"a.c", 0, a, nullptr},
        {U"nope.c", 255, nullptr, nullptr},
    };
    for (auto& c : windows) {
        test_support::put(REG_RARG, test_support::chars(c.path));
        int result = resolve_gui_path(&space, &node);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(space, c.space);
        EXPECT_EQ(node, c.parent);
        EXPECT_EQ(current_space(), root);
    }
    release_register(Rarg);
}

}  // namespace

}  // namespace namespace_test

#undef SIGNALLED
