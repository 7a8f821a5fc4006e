// Where a DISPID led at its last call is kept only while nothing it was read
// from has changed: any change of the trees, the heap, the object table, the
// kept values, the interface arrays or the namespace's link drops it, and a
// row answers only the dispatch object, object, DISPID and flags it was kept for.
#include <gtest/gtest.h>

#include <functional>

#include "../../com/ole_client.h"
#include "../../com/server_call_cache.h"
#include "../../gui/gui_model.h"
#include "heap.h"
#include "names.h"
#include "treestamp.h"
#include "test_support.h"

namespace com_server_call_row_test {

namespace {

const int iface_mark = 0;   // stands for a dispatch object: only its address is used

struct ServerCallRow : ::testing::Test {
    int n = 0;
    pocket* ns = nullptr;
    pocket* member = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        n = gui_new_record(GC_OLESERVER, 1, nullptr);
        pocket* made = new_namespace(test_support::node("OS"));
        word w = as_word(made);
        release_slot(&w);
        ns = space_of_ref(sn_value(symbol_lookup("OS", 2, ET_CHAR8, lookup_no_insert, 0)));
        gui_link_space(ns, n);
        member = test_support::node("Twice");
    }
    void keep(const char16_t* name = u"Twice") {
        server_call_row r{};
        r.iface = &iface_mark;
        r.id = 7;
        r.flags = DISPATCH_METHOD;
        r.n = n;
        r.space = ns;
        r.node = member;
        r.result_type = VT_VARIANT;
        r.name_length = uint32_t(std::char_traits<char16_t>::length(name));
        for (uint32_t i = 0; i < r.name_length && i < CALL_NAME_UNITS; i++) r.name[i] = name[i];
        server_call_row_keep(r);
    }
    const server_call_row* found() { return server_call_row_of(&iface_mark, n, 7, DISPATCH_METHOD); }
};

TEST_F(ServerCallRow, StandsUntilWhatItWasReadFromChanges) {
    keep();
    const server_call_row* r = found();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->space, ns);
    EXPECT_EQ(r->node, member);
    EXPECT_EQ(found(), r);   // looking does not use it up
    struct change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"a node joined or left a tree", [] { g_tree_stamp++; }},
        {"the heap moved", [] { g_code_epoch++; }},
        {"the object table changed", [] { gui_table_changed(); }},
        {"a kept value was stored", [this] { gui_other_store(n, PID_LASTERROR, add_ref(shared_zero())); }},
        {"an interface array was freed", [] { server_interfaces_epoch++; }},
        {"the namespace was linked to another object",
         [this] { gui_link_space(ns, gui_new_record(GC_OLESERVER, 1, nullptr)); }},
    };
    for (const change& c : changes) {
        keep();
        ASSERT_NE(found(), nullptr) << c.what;
        c.make();
        EXPECT_EQ(found(), nullptr) << c.what;
    }
}

TEST_F(ServerCallRow, AnswersOnlyItsOwnKeyAndKeepsNoLongName) {
    keep();
    EXPECT_NE(found(), nullptr);
    int other = 0;
    EXPECT_EQ(server_call_row_of(&other, n, 7, DISPATCH_METHOD), nullptr);
    EXPECT_EQ(server_call_row_of(&iface_mark, n + 1, 7, DISPATCH_METHOD), nullptr);
    EXPECT_EQ(server_call_row_of(&iface_mark, n, 8, DISPATCH_METHOD), nullptr);
    EXPECT_EQ(server_call_row_of(&iface_mark, n, 7, DISPATCH_PROPERTYGET), nullptr);
    // the namespace of another object is not kept as this one's
    gui_link_space(ns, gui_new_record(GC_OLESERVER, 1, nullptr));
    keep();
    EXPECT_EQ(found(), nullptr);
    gui_link_space(ns, n);
    char16_t long_name[CALL_NAME_UNITS + 1];
    for (uint32_t i = 0; i < CALL_NAME_UNITS; i++) long_name[i] = u'a';
    long_name[CALL_NAME_UNITS] = 0;
    g_tree_stamp++;
    keep(long_name);
    EXPECT_EQ(found(), nullptr);
}

}  // namespace

}  // namespace com_server_call_row_test
