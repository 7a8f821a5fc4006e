// The host flags accessors: each answers its bit, ⎕OFF is allowed unless
// hosted without its bit.
#include <gtest/gtest.h>
#include "../../gui/dialog_subclass.h"
#include "../../session/host_flags_access.h"
#include "startup.h"

namespace host_flags_access_test {

TEST(HostFlagsAccess, EachAccessorAnswersItsBit) {
    // Flags and ui_suppressed are process-wide, so both are kept here and put back after the loop.
    // The checks are all EXPECT, which carry on after a failure, so the restore is still reached.
    uint32_t saved = host_flags_get();
    bool hosted = ui_suppressed;
    struct row {
        uint32_t flags;
        bool hosted;
        bool run_time, console, dotnet, shows, quits, off;
    } rows[] = {
        {0, false, false, false, false, false, false, true},
        {0x8 | 0x2, false, true, true, false, false, false, true},
        {0x100000 | 0x10000 | 0x40000, true, false, false, true, true, true, false},
        {0x80000, true, false, false, false, false, false, true},
    };
    // The two hosted rows settle the ⎕OFF rule: without 0x80000 host_off_allowed is false, with
    // 0x80000 alone it is true, while rows that are not hosted allow it even with flags 0. A
    // failure prints the flags in decimal, so 0x8 | 0x2 shows as 10.
    for (const row& r : rows) {
        host_flags_set(r.flags);
        ui_suppressed = r.hosted;
        EXPECT_EQ(host_flags_get(), r.flags);
        EXPECT_EQ(host_run_time(), r.run_time) << r.flags;
        EXPECT_EQ(host_console_io(), r.console) << r.flags;
        EXPECT_EQ(host_gui_io(), !r.console) << r.flags;
        EXPECT_EQ(host_dotnet(), r.dotnet) << r.flags;
        EXPECT_EQ(host_show_results(), r.shows) << r.flags;
        EXPECT_EQ(host_flag_40000(), r.quits) << r.flags;
        EXPECT_EQ(host_off_allowed(), r.off) << r.flags;
    }
    host_flags_set(saved);
    ui_suppressed = hosted;
}

}  // namespace host_flags_access_test
