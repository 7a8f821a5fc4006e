// The clear-time release of the type-library list: held at its head it stays
// whole; otherwise the OLE objects' cached type information goes, other
// classes keep theirs, and every library is unloaded.
#include <gtest/gtest.h>

#include <cstring>

#include "../../com/ole_client.h"
#include "../../com/tlib_records.h"
#include "../../com/tlib_release.h"
#include "../../com/tlib_unload.h"
#include "../../gui/gui_model.h"
#include "test_support.h"

namespace tlib_release_test {

namespace {

constexpr int PID_TYPE_INFO = 0x7A01, GC_INTERFACE = 63;

// A library put at the head of the list with the hold count given.
void push_library(int32_t hold) {
    pocket* lib = tlib_library_new();
    memcpy(tlib_raw(lib) + LR_STATE, &hold, 4);
    tlib_next(lib) = root_slot(RS_TYPE_LIBRARIES);
    root_slot(RS_TYPE_LIBRARIES) = as_word(lib);
}

// Object n keeps the (library interface) pair of the list's head.
void keep_head(int n) {
    temps_node hl;
    temps_push(&hl, add_ref(tlib_first_library()));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&hl);
    gui_items(as_word(pair))[0] = hl.pocket;
    gui_items(as_word(pair))[1] = as_word(add_ref(shared_empty_numeric()));
    gui_other_store(n, PID_TYPE_INFO, pair);
}

bool keeps_library(int n) {
    word v = gui_other_value(n, PID_TYPE_INFO);
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(v)) != 2) return false;
    word l = gui_items(v)[0];
    return is_pocket_word(l) && is_tlib(as_pocket(l), TK_LIBRARY);
}

int list_length() {
    int k = 0;
    for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l))) k++;
    return k;
}

struct TlibRelease : ::testing::Test {
    int client = 0, control = 0, iface = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        root_slot(RS_TYPE_LIBRARIES) = 0;
        gui_table_check();
        client = gui_new_record(GC_OLECLIENT, 1, nullptr);
        control = gui_new_record(GC_OCXCONTROL, 1, nullptr);
        iface = gui_new_record(GC_INTERFACE, 1, nullptr);
    }
    void TearDown() override {
        for (int n : {iface, control, client}) gui_drop_record(n);
        while (tlib_first_library()) tlib_unload(tlib_first_library());
    }
};

}  // namespace

TEST_F(TlibRelease, HeldHeadKeepsAllElseObjectsLetGoAndEveryLibraryGoes) {
    struct row {
        int32_t head_hold, second_hold;
        bool released;
    } rows[] = {
        {0, 0, true},
        {0, 1, true},    // only the head's hold counts
        {1, 0, false},   // as the pseudo library is made
        {2, 0, false},
    };
    for (const row& r : rows) {
        push_library(r.second_hold);
        push_library(r.head_hold);
        for (int n : {client, control, iface}) keep_head(n);
        type_libraries_release();
        EXPECT_EQ(list_length(), r.released ? 0 : 2) << r.head_hold;
        EXPECT_EQ(keeps_library(client), !r.released);
        EXPECT_EQ(keeps_library(control), !r.released);
        EXPECT_EQ(ole_object_library(client) == nullptr, r.released);
        EXPECT_TRUE(keeps_library(iface)) << "an Interface keeps its own";
        while (tlib_first_library()) tlib_unload(tlib_first_library());
    }
}

TEST_F(TlibRelease, EmptyListVisitsNothing) {
    gui_other_store(client, PID_TYPE_INFO, add_ref(shared_zero()));
    type_libraries_release();
    EXPECT_EQ(gui_other_value(client, PID_TYPE_INFO), as_word(shared_zero())) << "left as it was";
}

}  // namespace tlib_release_test
