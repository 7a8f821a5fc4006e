// The build mark of a workspace: root slot 56 after a clear and after a
// load holds one fresh "BuildID=" vector, and other events leave it be.
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include "build_id.h"
#include "event.h"
#include "test_support.h"
#include "ws.h"
#include "ws_load.h"

namespace build_id_test {

namespace {

// Every int8 vector of the heap whose bytes begin "BuildID=".
std::vector<pocket*> build_marks() {
    std::vector<pocket*> found;
    for (word* p = g_heap.start; *p;) {
        int64_t s = int64_t(*p);
        auto* q = reinterpret_cast<pocket*>(p);
        if (s < 0 && pocket_kind_of(q) == KIND_SIMPLE_ARRAY && pocket_type(q) == ET_INT8 && pocket_rank(q) == 1 &&
            q->w[0] == 24 && memcmp(pocket_data(q), "BuildID=", 8) == 0)
            found.push_back(q);
        p += s < 0 ? -s : s;
    }
    return found;
}

std::string expected_text() {
    char t[20];
    snprintf(t, sizeof t, "BuildID=%08x", interpreter_build_id());
    return t;
}

void expect_mark(const char* when) {
    word w = root_slot(56);
    ASSERT_TRUE(is_pocket_word(w)) << when;
    pocket* p = as_pocket(w);
    ASSERT_EQ(pocket_type(p), unsigned(ET_INT8)) << when;
    ASSERT_EQ(pocket_rank(p), 1u) << when;
    ASSERT_EQ(p->w[0], 24u) << when;
    const char* d = static_cast<const char*>(pocket_data(p));
    EXPECT_EQ(std::string(d, 16), expected_text()) << when;
    EXPECT_EQ(std::string(d + 16, 8), std::string(8, '\0')) << when;
    // the one the workspace held before was let go
    EXPECT_EQ(build_marks().size(), 1u) << when;
}

struct hook_kept {
    event_hook_fn saved = event_hook_table[EH_DOTNET];
    decltype(run_event_hooks_hook) saved_runner = run_event_hooks_hook;
    hook_kept() {
        run_event_hooks_hook = [](int code) { run_event_hooks(uint32_t(code)); };
        build_id_install();
    }
    ~hook_kept() {
        event_hook_table[EH_DOTNET] = saved;
        run_event_hooks_hook = saved_runner;
    }
};

TEST(BuildId, ClearAndLoadEachLeaveOneFreshMark) {
    test_support::fresh_workspace();
    test_support::in_temp_folder t;
    hook_kept h;
    clear_workspace();
    expect_mark("after a clear");
    // a mark saved with the image is replaced on load, not kept beside it
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    release_slot(&root_slot(56));
    root_slot(56) = 7;  // a small constant is only overwritten
    build_id_store();
    expect_mark("over a small constant");
    int fd = open("a.tws", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(workspace_load_descriptor(fd, 0, 0), 0);
    close(fd);
    expect_mark("after a load");
}

TEST(BuildId, OtherEventsLeaveTheSlot) {
    test_support::fresh_workspace();
    hook_kept h;
    build_id_store();
    word before = root_slot(56);
    for (uint32_t e : {EVENT_STARTUP, EVENT_DISCARD_WORKSPACE, EVENT_WORKSPACE_READ, EVENT_NEXT_LINE})
        build_id_event_hook(e);
    EXPECT_EQ(root_slot(56), before);
    // a reference kept elsewhere shows the slot let go of its own
    pocket* old = add_ref(as_pocket(before));
    build_id_event_hook(EVENT_NEW_WORKSPACE);
    EXPECT_NE(root_slot(56), before);
    EXPECT_EQ(old->ref_count, 1u);
    test_support::release(old);
    EXPECT_EQ(build_marks().size(), 1u);
}

}  // namespace

}  // namespace build_id_test
