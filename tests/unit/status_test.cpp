// The Status channels: the mask, the write family and the destinations.
#include <gtest/gtest.h>
#include <string>
#include "../../apl/dudav/src/config.h"
#include "../../apl/dudav/src/status.h"

namespace status_test {

namespace {

// What lookup answers for StatusFlags. Null stands for a setting that is absent, and use_flags
// replaces the value before each case.
const char16_t* flags_value = nullptr;
const char16_t* lookup(const char16_t* name) {
    return std::u16string(name) == u"StatusFlags" ? flags_value : nullptr;
}
std::u16string shown, remote, host, host_module;
void window(const char16_t* t, uint32_t) { shown += t; }
void to_host(const char16_t* module, const char16_t* t, uint32_t channel) {
    host_module = module;
    // The host's record ends with the last decimal digit of the channel: 34 is recorded as 4, and
    // 0x12, which is 18, as 8.
    host += t + std::u16string(u"/") + char16_t(u'0' + channel % 10);
}
void to_remote(const char16_t* t, uint32_t) { remote += t; }

struct status_fixture : ::testing::Test {
    // Taken when the fixture is constructed, before use_flags can replace the hook, so TearDown
    // can put the same function back.
    config_value_fn saved = config_value_hook;
    void use_flags(const char16_t* v) {
        flags_value = v;
        config_value_hook = lookup;
        // Must follow the change of hook and value, so that the next write works from the new
        // setting and not from a mask formed earlier.
        status_mask_forget();
        shown.clear();
        remote.clear();
        status_window_hook = window;
        status_remote_hook = to_remote;
        host.clear();
        Tavrel_InstallOutputTextFn(to_host);
    }
    void TearDown() override {
        config_value_hook = saved;
        status_window_hook = nullptr;
        status_remote_hook = nullptr;
        Tavrel_InstallOutputTextFn(nullptr);
        status_mask_forget();
    }
};

}  // namespace

TEST_F(status_fixture, MaskDecidesEveryDestination) {
    // The channel is tested as bits against the mask. 34 is 0x22, so flags of 2 let it through
    // while channel 1 stays silent. With no setting, channels 1, 2 and 4 are written and 8 is not.
    struct { const char16_t* flags; uint32_t channel; bool written; } rows[] = {
        {nullptr, 1, true}, {nullptr, 2, true}, {nullptr, 4, true}, {nullptr, 8, false},
        {u"", 8, false},     {u"0", 1, false},   {u"0", 34, false},  {u"8", 8, true},
        {u"2", 34, true},    {u"2", 1, false},
    };
    for (auto& r : rows) {
        use_flags(r.flags);
        status_write(u"line", r.channel);
        EXPECT_EQ(shown, r.written ? u"line\r\n" : u"") << r.channel;
        EXPECT_EQ(remote, r.written ? u"line\r\n" : u"") << r.channel;
        // the host's callback: the line and its channel, only when enabled
        EXPECT_EQ(host, r.written ? u"line\r\n/" + std::u16string(1, char16_t(u'0' + r.channel % 10)) : u"")
            << r.channel;
    }
    // the callback is told the program's file name
    ASSERT_FALSE(host_module.empty());
    EXPECT_EQ(host_module[0], u'/');
    EXPECT_LE(host_module.size(), 255u);
}

TEST_F(status_fixture, WriteFamily) {
    use_flags(nullptr);
    status_write(u"", 1);
    EXPECT_EQ(shown, u"\r\n");
    shown.clear();
    status_write_indented(3, u"x", 2);
    EXPECT_EQ(shown, u"\t\t\tx\r\n");
    shown.clear();
    // The two bytes C3 A9 are the UTF-8 form of one character, so the window must receive the
    // single unit U+00E9.
    status_printf4("%s %d", "n\xc3\xa9", 42);
    EXPECT_EQ(shown, u"n\u00e9 42\r\n");
    shown.clear();
    remote.clear();
    host.clear();
    status_write(u"kept", 2 | 0x10);
    EXPECT_EQ(shown, u"kept\r\n");
    EXPECT_EQ(remote, u"");
    EXPECT_EQ(host, u"kept\r\n/8");   // 0x12: kept from the remote client only
    // use_flags also empties shown, so the empty result below comes from channel 2 being outside a
    // mask of 1.
    use_flags(u"1");
    status_write_indented(2, u"x", 2);
    EXPECT_EQ(shown, u"");
}

TEST_F(status_fixture, StandardErrorOnlyWithoutAWindow) {
    use_flags(nullptr);
    testing::internal::CaptureStderr();
    status_printf2("shown in the window");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // With the window hook gone the same call goes to standard error, where the line ends in a
    // bare line feed instead of CR LF.
    status_window_hook = nullptr;
    testing::internal::CaptureStderr();
    status_printf2("A %s cannot own a %s", "Timer", "Button");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A Timer cannot own a Button\n");
}

}  // namespace status_test
