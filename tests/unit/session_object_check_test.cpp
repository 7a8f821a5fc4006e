// The heap check's rule that a Session object belongs to a session: the GUI
// layer tells it whether one exists.
#include <gtest/gtest.h>

#include "../../gui/gui_model.h"
#include "../../gui/session_object.h"
#include "heap.h"
#include "sessfile.h"
#include "startup.h"
#include "test_support.h"

namespace session_object_check_test {

TEST(SessionObjectCheck, ARunTimeProcessWithASessionObjectFailsTheHeapCheck) {
    auto saved_hook = session_object_number_hook;
    uint32_t saved_host = host_flags;
    test_support::fresh_workspace();
    session_holder_reset();   // ⎕SE's namespace
    gui_install();
    gui_table_check();
    host_flags = HOST_RUNTIME;
    EXPECT_EQ(heap_check_guarded(), 0) << "no Session object yet";
    ASSERT_GT(session_object_make(0), 0);
    EXPECT_EQ(heap_check_guarded(), 139);
    host_flags = saved_host;
    EXPECT_EQ(heap_check_guarded(), 0) << "a development session may have one";
    session_object_number_hook = saved_hook;
}

}  // namespace session_object_check_test
