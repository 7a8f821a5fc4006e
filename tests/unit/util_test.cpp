// Process utilities, console mode, session output rendering and the number
// display of the least session.
#include <gtest/gtest.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "config.h"
#include "disp1.h"
#include "host.h"
#include "pocket.h"
#include "util.h"
#include "../../platform/console/console_mode.h"

// Decimals are stored densely packed, as the workspace keeps them.
extern "C" void* __dpd128FromString(void* d, const char* s, void* ctx);
// decNumber.h sizes its number type from this macro, so it has to be defined before the include;
// 34 digits is the precision of decimal128.
#define DECNUMDIGITS 34
#include <decNumber.h>
#include "test_support.h"

// Against a nonzero value the tolerance scales with magnitude: 1e20 and 1e20 * (1 + 5e-15) differ
// by about 5e5, within 1e-14 * 1e20 = 1e6. Against zero it is an absolute bound. NaN equals
// nothing, itself included, while infinity equals itself although the difference of two infinities
// is NaN.
TEST(TolerantEqual, FloatTable) {
    const double ct = 1e-14;
    struct { double a, b, ct; int want; } rows[] = {
        {1e-15, 0, ct, 1},          // absolute rule near zero
        {0, 1e-15, ct, 1},          // the same with the zero on the left
        {1e-13, 0, ct, 0},
        {0, 1e-13, ct, 0},
        {0, 0, 0, 1},               // exact zeros agree even with no tolerance
        {1e-300, 0, 0, 0},
        {0, 1e-300, 0, 0},
        {1, 1 + 1e-15, ct, 1},      // relative rule
        {1 + 1e-15, 1, ct, 1},
        {1, 1 + 1e-13, ct, 0},
        {1e20, 1e20 * (1 + 5e-15), ct, 1},
        {-1, 1, ct, 0},
        {2, 2, 0, 1},
        {2, std::nextafter(2.0, 3.0), 0, 0},
        {NAN, NAN, ct, 0},
        {NAN, 0, ct, 0},
        {INFINITY, INFINITY, ct, 1},
    };
    for (auto& r : rows) {
        EXPECT_EQ(float_tolerant_equal(r.a, r.b, r.ct), r.want) << r.a << " = " << r.b << " ct " << r.ct;
        // Swapping the operands must not change the answer, so the tolerance cannot depend on
        // which side is larger.
        EXPECT_EQ(float_tolerant_equal(r.a, r.b, r.ct), float_tolerant_equal(r.b, r.a, r.ct));
    }
}

struct d128 { uint8_t b[16]; };
// The context set to decimal128 keeps 34 digits, so the long literals below differ from 1 or 2 in
// their last digit instead of being rounded to them.
static d128 dec(const char* s) {
    d128 d;
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECIMAL128);
    __dpd128FromString(&d, s, &ctx);
    return d;
}

// The columns are tolerant equality, tolerant less-or-equal, and equality with the zero rule.
// Less-or-equal also holds when the values are tolerantly equal, so a slightly larger left side
// still gives 1. Plain equality is purely relative, so 1E-40 does not equal 0; only the zero rule
// accepts it. A NaN makes all three 0.
TEST(TolerantEqual, Decimal) {
    d128 ct = dec("1E-28"), zero_ct = dec("0");
    struct { const char *a, *b; const d128* ct; int eq, le, zr; } rows[] = {
        {"1", "1", &ct, 1, 1, 1},
        {"1", "1.00000000000000000000000000001", &ct, 1, 1, 1},
        {"1.00000000000000000000000000001", "1", &ct, 1, 1, 1},
        {"1", "1.0000000000000000000000001", &ct, 0, 1, 0},
        {"1.0000000000000000000000001", "1", &ct, 0, 0, 0},
        {"-1", "1", &ct, 0, 1, 0},            // different signs are never equal
        {"1E-40", "-1E-40", &ct, 0, 0, 0},    // b is not zero: the zero rule does not apply
        {"1E-40", "0", &ct, 0, 0, 1},         // zero rule: |a| < ct
        {"0", "0", &zero_ct, 1, 1, 1},        // equal values are equal under every rule
        {"2", "2.0000000000000000000000000000001", &zero_ct, 0, 1, 0},
        {"NaN", "NaN", &ct, 0, 0, 0},
    };
    for (auto& r : rows) {
        d128 a = dec(r.a), b = dec(r.b);
        EXPECT_EQ(dec128_tolerant_equal(&a, &b, r.ct), r.eq) << r.a << " = " << r.b;
        EXPECT_EQ(dec128_tolerant_compare(&a, &b, r.ct), r.le) << r.a << " ≤ " << r.b;
        EXPECT_EQ(dec128_tolerant_equal_zero_rule(&a, &b, r.ct), r.zr) << r.a << " =0 " << r.b;
    }
}

TEST(Bits, Popcount) {
    struct { uint64_t v; int n; } rows[] = {
        {0, 0}, {1, 1}, {~0ull, 64}, {0x8000000000000000ull, 1}, {0xF0F0F0F0F0F0F0F0ull, 32}, {0x123456789ABCDEFull, 32},
    };
    for (auto& r : rows) EXPECT_EQ(popcount64(r.v), r.n);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    // The multiply-and-add wraps modulo 2^64 and yields the same 100 mixed bit patterns on every
    // run, each compared with the compiler's own count.
    for (int i = 0; i < 100; i++, x = x * 6364136223846793005ull + 1) EXPECT_EQ(popcount64(x), __builtin_popcountll(x));
}

static const char16_t* fake_value = nullptr;
// The name asked for is ignored: whatever the current row put in fake_value is the answer, and
// null stands for a parameter that is not set.
static const char16_t* fake_lookup(const char16_t*) { return fake_value; }

// The default is 7 and the bounds 0 to 100 are both inclusive. Blanks around the number are
// accepted, but an empty text, trailing letters or a number too large gives the default. The hook
// is global, so it is put back at the end for the other tests.
TEST(Parameters, IntValueWithinBounds) {
    config_value_fn saved = config_value_hook;
    config_value_hook = fake_lookup;
    struct { const char16_t* text; int want; } rows[] = {
        {nullptr, 7}, {u"5", 5}, {u" 12 ", 12}, {u"0", 0}, {u"100", 100},
        {u"101", 7},   // out of bounds: the default, not the nearest bound
        {u"-1", 7}, {u"12x", 7}, {u"", 7}, {u"99999999999999", 7},
    };
    for (auto& r : rows) {
        fake_value = r.text;
        EXPECT_EQ(config_int_value(u"X", 7, 0, 100), r.want);
    }
    config_value_hook = saved;
}

// The capacity of 8 includes the terminating zero, so 7 characters fit. The result is the length
// of the whole text, not the number added: the second call adds nothing and still returns 7.
TEST(Text, WideAppendStopsAtCapacity) {
    char16_t buf[8] = u"ab";
    EXPECT_EQ(wide_append(buf, u"cdefghijk", 8), 7u);
    EXPECT_EQ(std::u16string(buf), u"abcdefg");
    EXPECT_EQ(wide_append(buf, u"z", 8), 7u);
    EXPECT_EQ(std::u16string(buf), u"abcdefg");
}

// ---- channel ----
static int temp_file() {
    // mkstemp writes the chosen name over the X's, so it needs a modifiable buffer. Unlinking at
    // once leaves the file reachable only through its descriptor, and it vanishes on close even
    // when a test stops early.
    std::string name_path = test_support::temp_root() + "/utiltestXXXXXX";
    char* name = name_path.data();
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

// Every seventh piece, starting with the first, carries 5000 extra bytes among pieces of a few
// bytes. A large piece written ahead of small ones still in the buffer would break the order.
TEST(Channel, WritesLargeAndSmallPiecesInOrder) {
    int fd = temp_file();
    ASSERT_GE(fd, 0);
    std::string want;
    for (int i = 0; i < 3000; i++) {
        std::string piece = std::to_string(i) + (i % 7 ? "," : std::string(5000, 'x'));
        ASSERT_EQ(channel_write(fd, piece.data(), piece.size()), long(piece.size()));
        want += piece;
    }
    // pread sees only what has reached the descriptor, so the buffer must be flushed first.
    ASSERT_EQ(output_buffer_flush(), 0);
    // The ten spare bytes let pread return more than expected if anything was written twice or in
    // excess.
    std::string got(want.size() + 10, '\0');
    ASSERT_EQ(pread(fd, got.data(), got.size(), 0), ssize_t(want.size()));
    got.resize(want.size());
    EXPECT_TRUE(got == want);
    close(fd);
    // The system reuses closed descriptor numbers, so the shared channel must not go on holding
    // this one when a later test opens a file.
    g_channel.fd = -1;
}

// The reads deliver 10 + 5 + 4500 + 3 = 4518 bytes, so XYZ must land at offset 4518. Reading six
// bytes from 4515 shows the last three delivered followed by the three written. The repeating
// alphabet makes a small shift visible.
TEST(Channel, ReadAheadThenWriteKeepsThePosition) {
    int fd = temp_file();
    std::string data(10000, 'a');
    for (size_t i = 0; i < data.size(); i++) data[i] = char('a' + i % 26);
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    // The write left the file offset at the end, where the first read would find nothing.
    lseek(fd, 0, SEEK_SET);
    char buf[5000];
    ASSERT_EQ(channel_read(fd, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
    ASSERT_EQ(channel_read(fd, buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), data.substr(10, 5));
    ASSERT_EQ(channel_read(fd, buf, 4500), 4500);   // straight through
    EXPECT_EQ(std::string(buf, 4500), data.substr(15, 4500));
    ASSERT_EQ(channel_read(fd, buf, 3), 3);
    // the write lands right after the last byte delivered, not after the read-ahead
    ASSERT_EQ(channel_write(fd, "XYZ", 3), 3);
    ASSERT_EQ(output_buffer_flush(), 0);
    char back[6];
    ASSERT_EQ(pread(fd, back, 6, 4515), 6);
    EXPECT_EQ(std::string(back, 6), data.substr(4515, 3) + "XYZ");
    close(fd);
    g_channel.fd = -1;
    g_channel.mode = 0;
}

// With SIGPIPE ignored, writing to a pipe that has no reader fails with EPIPE instead of killing
// the process. The five bytes are only buffered, so channel_write still reports success and the
// error first appears at the flush.
TEST(Channel, FailedFlushIsReportedNotSilent) {
    signal(SIGPIPE, SIG_IGN);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    ASSERT_EQ(channel_write(p[1], "hello", 5), 5);
    EXPECT_EQ(output_buffer_flush(), -1);
    EXPECT_EQ(errno, EPIPE);
    close(p[1]);
    g_channel.fd = -1;
    g_channel.mode = 0;
}

// ---- signals ----
static int weak_calls = 0, strong_calls = 0;
static void count_weak() { weak_calls++; }
static void count_strong() { strong_calls++; }

// The body runs in a child process, so the handlers, counters and exit do not touch the test
// runner. An entry is marked installed only if its signal was not ignored at the start, hence
// false for SIGINT, and a null handler ends the table. The strong action runs once per reset:
// three SIGILLs with one reset before the last give a count of 2.
TEST(Signals, TableAndInterruptActions) {
    EXPECT_EXIT({
        signal(SIGINT, SIG_IGN);   // ignored at start: stays ignored, also after a reset
        install_signal_handlers();
        weak_interrupt_action = count_weak;
        strong_interrupt_action = count_strong;
        bool ok = signal_table[0].signal_number == SIGILL && signal_table[1].signal_number == SIGINT &&
                  signal_table[2].signal_number == SIGTERM && signal_table[3].handler == nullptr &&
                  signal_table[0].installed && !signal_table[1].installed && signal_table[2].installed;
        reset_interrupt_state();
        struct sigaction sa;
        sigaction(SIGINT, nullptr, &sa);
        ok = ok && sa.sa_handler == SIG_IGN;
        raise(SIGILL);    // sent, not raised by a fault: a strong interrupt
        ok = ok && strong_calls == 1 && strong_interrupt_pending && weak_calls == 0;
        raise(SIGILL);    // not the first since the reset: no second action
        ok = ok && strong_calls == 1;
        reset_interrupt_state();
        raise(SIGILL);
        ok = ok && strong_calls == 2;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// With SIGINT at its default on entry the handler is installed, and one signal runs the weak
// action alone, leaving no strong interrupt pending.
TEST(Signals, WeakInterruptFromSigint) {
    EXPECT_EXIT({
        signal(SIGINT, SIG_DFL);
        install_signal_handlers();
        weak_interrupt_action = count_weak;
        strong_interrupt_action = count_strong;
        raise(SIGINT);
        _exit(weak_calls == 1 && strong_calls == 0 && !strong_interrupt_pending ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// Unlike raise(SIGILL) above, the trap is a real fault, which must exit with code 3 and a message
// on standard error.
TEST(Signals, IllegalInstructionEndsTheProcess) {
    // A fault must not come back as an interrupt at the same instruction forever.
    EXPECT_EXIT({
        install_signal_handlers();
        __builtin_trap();
    }, ::testing::ExitedWithCode(3), "illegal instruction");
}

// The exit with 0 is reached only if the signal let the process go on, and then the test fails,
// since it demands death by SIGTERM itself.
TEST(Signals, TerminationRequestEndsTheProcess) {
    // SIGTERM is counted as a strong interrupt and then ends the process by
    // its own action, even while the interpreter waits for input.
    EXPECT_EXIT({
        install_signal_handlers();
        strong_interrupt_action = count_strong;
        raise(SIGTERM);
        _exit(0);
    }, ::testing::KilledBySignal(SIGTERM), "");
}

TEST(FloatingPoint, EnvironmentCheckPasses) {
    // Either state is accepted here because the check may already have run in this process; after
    // the call only 1 will do.
    EXPECT_EQ(fp_check_state == 2 || fp_check_state == 1, true);
    fp_environment_check();
    EXPECT_EQ(fp_check_state, 1);
}

// ---- console mode ----
TEST(ConsoleMode, NoConsoleWhenAllRedirected) {
    // One plain file takes the place of all three standard descriptors, so no terminal is left to
    // find. This happens in a child because the runner needs its own descriptors.
    EXPECT_EXIT({
        int f = temp_file();
        dup2(f, 0); dup2(f, 1); dup2(f, 2);
        console_setup();
        _exit(console_fd == -1 && no_console == 1 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// The slave side of a pseudo-terminal stands in for the console on descriptor 2, and O_NOCTTY
// keeps it from becoming the controlling terminal. Exit code 2 marks a failed set-up and 1 a
// failed check. ICANON still set after console_set_raw_mode shows that the terminal was left
// alone.
TEST(ConsoleMode, TerminalOnStandardErrorOnly) {
    EXPECT_EXIT({
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0 || grantpt(m) || unlockpt(m)) _exit(2);
        int s = open(ptsname(m), O_RDWR | O_NOCTTY);
        if (s < 0) _exit(2);
        int f = temp_file();
        dup2(f, 0); dup2(f, 1); dup2(s, 2);
        console_io_enabled = 1;
        console_setup();
        bool ok = console_fd == 2 && no_console == 0 && is_console_device(2) && !is_console_device(0);
        // the setters for descriptor 0 do nothing (0 is a file, not the console)
        console_set_raw_mode();
        struct termios t;
        ok = ok && tcgetattr(2, &t) == 0 && (t.c_lflag & ICANON);
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// ---- output rendering and number display ----
static std::u32string captured;
// Collects the output one character per call, so its length equals the number of characters sent.
static void capture(uint32_t c) { captured += char32_t(c); }

TEST(HostOutput, LongLinesAreNotCutAndZerosBecome127) {
    output_callback_fn saved = output_callback;
    output_callback = capture;
    captured.clear();
    std::u32string line(5000, U'⍳');
    line[4999] = 0;  // the counted form carries a 0 character
    host_output_counted(line.data(), ET_WCHAR32, line.size());
    ASSERT_EQ(captured.size(), 5000u);
    EXPECT_EQ(captured[4998], U'⍳');
    EXPECT_EQ(captured[4999], char32_t(127));
    captured.clear();
    std::string narrow(3000, 'x');
    narrow += "\nab\tc\n";
    // The result counts characters after tabs are expanded: 3000 x's, a line end, "ab" filled to
    // column 8 plus "c" makes 9, and another line end, 3011 in all.
    EXPECT_EQ(host_output_narrow(narrow.c_str()), 3000u + 1 + 9 + 1);
    EXPECT_EQ(captured.substr(3000), U"\nab      c\n");
    output_callback = saved;
}

// Backspace and return only move the position; a later character replaces what is there unless it
// is a blank, and text not overwritten stays. Backspace stops at column 0. A tab goes to the next
// multiple of 8, so from column 8 it adds eight blanks.
TEST(HostOutput, OverstrikeAndTabs) {
    struct { const char* in; const char32_t* out; } rows[] = {
        {"abc", U"abc"},
        {"a\tb", U"a       b"},
        {"12345678\tx", U"12345678        x"},
        {"ab\bX", U"aX"},
        {"ab\b\b  ", U"ab"},            // blanks do not erase
        {"abc\rX", U"Xbc"},
        {"a\r\nb", U"a\nb"},
        {"\b\bq", U"q"},
    };
    for (auto& r : rows) {
        char32_t out[64];
        size_t n = render_overstrike_line(out, r.in, ET_WCHAR8, strlen(r.in), 64);
        EXPECT_EQ(std::u32string(out, n), std::u32string(r.out)) << r.in;
    }
    char32_t small[4];
    // The last argument is the room in the output: eight characters come in, four are stored and
    // the result is 4.
    EXPECT_EQ(render_overstrike_line(small, "abcdefgh", ET_WCHAR8, 8, 4), 4u);
}

