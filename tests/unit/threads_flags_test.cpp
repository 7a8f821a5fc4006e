// The Threads window's two switches are stored as "Threads\Flags" each
// time one is toggled, and the stored word is what the next session reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/debugger_threads_menu.h"
#include "startup.h"
#include "test_support.h"

namespace threads_flags_test {

namespace {

// Keeps the stored setting in a temporary folder and under a key of its own, so neither the user's
// settings nor other tests can supply a value.
struct ThreadsFlags : ::testing::Test {
    std::string dir;
    uint32_t saved = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        dir = test_support::make_temp_folder("threads_flags_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ThreadsFlagsTest", 1);
        // The root may already have been looked up from another INIFILE, so it is forgotten once
        // the variable is set, and again in TearDown once it is unset.
        settings_root_forget();
        saved = threads_flags;
    }
    void TearDown() override {
        threads_flags = saved;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

TEST_F(ThreadsFlags, EachToggleStoresTheWholeWord) {
    // Set directly, not by a command, so the store stays empty and the read below gives back its
    // default, -1.
    threads_flags = 0;
    EXPECT_EQ(settings_read_int(u"Threads\\Flags", -1), -1) << "nothing stored yet";
    ASSERT_TRUE(threads_command(THREADS_CMD_FLAG0, 0));
    EXPECT_EQ(threads_flags, 1u);
    EXPECT_EQ(settings_read_int(u"Threads\\Flags", -1), 1);
    // Flag 0 is still on, so the stored word must be 1 + 2 = 3; storing just the toggled bit would
    // give 2.
    ASSERT_TRUE(threads_command(THREADS_CMD_FLAG1, 0));
    EXPECT_EQ(settings_read_int(u"Threads\\Flags", -1), 3);
    ASSERT_TRUE(threads_command(THREADS_CMD_FLAG0, 0));
    EXPECT_EQ(settings_read_int(u"Threads\\Flags", -1), 2) << "off again is stored too";
    // other commands leave the setting alone
    ASSERT_TRUE(threads_command(THREADS_CMD_REFRESH, 0));
    EXPECT_EQ(settings_read_int(u"Threads\\Flags", -1), 2);
    EXPECT_EQ(threads_flags, 2u);
}

}  // namespace threads_flags_test
