// Crash report lines (long texts written in pieces, UTF-8, label layout, the
// address space and native stack) and the event log's level and kinds.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include "crashinfo.h"
#include "eventlog.h"

namespace crashinfo_test {

namespace {

// Everything written to a pipe while f runs.
template <class F> std::string captured(F f) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // All output is written before the first read, so it has to fit in the pipe's buffer; beyond
    // that the write would block with nobody reading.
    f(fds[1]);
    // The read loop ends only when no write end is open, so this close must come before it.
    close(fds[1]);
    std::string out;
    char b[4096];
    for (ssize_t k; (k = read(fds[0], b, sizeof b)) > 0;) out.append(b, size_t(k));
    close(fds[0]);
    return out;
}

// The two last characters take 2 and 3 bytes in UTF-8, so 5000 + 2 + 3 = 5005 bytes are expected,
// with none lost or split where one piece ends and the next begins.
TEST(CrashReport, TextLongerThanTheBufferIsWrittenWhole) {
    std::u16string text(5000, u'x');
    text += u"é⍳";
    std::string out = captured([&](int fd) { report_append(fd, text.c_str()); });
    ASSERT_EQ(out.size(), 5000u + 2 + 3);
    EXPECT_EQ(out.substr(0, 5000), std::string(5000, 'x'));
    EXPECT_EQ(out.substr(5000), "\xC3\xA9\xE2\x8D\xB3");
}

// Each half of the pair becomes three bytes of its own, 0xD83D giving ED A0 BD and 0xDE00 giving
// ED B8 80. Joining them first would give four bytes instead of six.
TEST(CrashReport, SurrogatePairsAreEncodedUnitByUnit) {
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    std::string out = captured([&](int fd) { report_append(fd, pair); });
    EXPECT_EQ(out, "\xED\xA0\xBD\xED\xB8\x80");
}

TEST(CrashReport, LabelLinesAreMarkedAndAligned) {
    std::string out = captured([](int fd) {
        report_label_number(fd, u"Count", 42);
        report_label_pointer_long(fd, u"Address", reinterpret_cast<void*>(0x1234));
        report_new_line(fd);
        report_text(fd, u"plain");
    });
    // "!", the label in 32 columns, a blank, the value (numbers in 10)
    auto padded = [](std::string l) { return "!" + l + std::string(32 - l.size(), ' ') + " "; };
    // "Count" has 5 letters, so 27 blanks follow it, then the separating blank and 42
    // right-aligned in 10 columns. The last text has no newline, as report_text adds none. Labels
    // given to padded must not exceed 32 characters, or the unsigned subtraction wraps.
    EXPECT_EQ(out, padded("Count") + "        42\n" + padded("Address") + "0x0000000000001234\n" + "!\n" + "!plain");
}

TEST(CrashReport, AddressSpaceAndNativeStackGiveMarkedLines) {
    std::string maps = captured([](int fd) { report_address_space(fd); });
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps[0], '!');
    EXPECT_NE(maps.find("\n!"), std::string::npos);
    std::string stack = captured([](int fd) { report_native_stack(fd); });
    EXPECT_EQ(stack.rfind("!Native stack", 0), 0u);
}

std::string logged;
int logged_priority = -1;
// Text is appended rather than replaced, so a message written twice would show as "saidsaid" and
// fail the comparison.
void capture_sink(int priority, const char*, const char* text) {
    logged_priority = priority;
    logged += text;
}

TEST(EventLog, NothingIsWrittenUnlessALevelIsSet) {
    auto keep = event_log_sink;
    event_log_sink = capture_sink;
    logged.clear();
    // The level is changed between writes without reopening the log, so each new setting has to
    // take effect at the next write. Unset and "0" both mean silence.
    unsetenv("TAVREL_EVENTLOGGINGLEVEL");
    event_log_write(EV_ERROR, "quiet");
    EXPECT_EQ(logged, "");
    setenv("TAVREL_EVENTLOGGINGLEVEL", "0", 1);
    event_log_write(EV_ERROR, "quiet");
    EXPECT_EQ(logged, "");
    setenv("TAVREL_EVENTLOGGINGLEVEL", "1", 1);
    // A kind given as the plain number 9 is still logged, as LOG_NOTICE, rather than dropped.
    struct { int kind, priority; } table[] = {
        {EV_INFORMATION, LOG_INFO}, {EV_ASSERTION, LOG_INFO}, {EV_WARNING, LOG_WARNING},
        {EV_ERROR, LOG_ERR}, {EV_SYSERROR, LOG_ERR}, {9, LOG_NOTICE},
    };
    for (auto& row : table) {
        logged.clear();
        event_log_write(row.kind, "said");
        EXPECT_EQ(logged, "said");
        EXPECT_EQ(logged_priority, row.priority) << row.kind;
    }
    unsetenv("TAVREL_EVENTLOGGINGLEVEL");
    event_log_close();
    // The sink is a global pointer, so other tests would go on writing into logged if it were not
    // restored.
    event_log_sink = keep;
}

}  // namespace

}  // namespace crashinfo_test
