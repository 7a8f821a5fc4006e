// Start-up: size values, parameter lookup order, command-line splitting and
// matching, argument words, the reason list of a failed start and the ini store.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "config.h"
#include "cpufeatures.h"
#include "heap.h"
#include "startup.h"
#include "../../appmain/leave.h"
#include "../../appmain/app_main.h"
#include "../../platform/settings/ini_store.h"
#include "../../session/config_lookup.h"
#include "test_support.h"

namespace startup_test {

namespace {

// The text must fit 4096 UTF-16 units. The returned string is built from a pointer, so it ends at
// the first zero unit in the buffer.
std::u16string U(const char* s) {
    char16_t buf[4096];
    utf8_to_utf16_lossless(s, strlen(s), buf, 4096);
    return buf;
}

// Absent and overlong results become the marks "<null>" and "<long>", so a comparison tells a
// missing value from an empty one and prints readably on failure.
std::string N(const char16_t* s) {
    if (!s) return "<null>";
    char buf[8192];
    return utf16_to_utf8_lossless(s, buf, sizeof buf) < 0 ? "<long>" : buf;
}

// Backing store for command_line_copy, which keeps pointing here after set_command_line returns.
// Each new line overwrites the one before it.
char16_t line_store[4096];

void set_command_line(const char* text) {
    std::u16string u = U(text);
    // The extra unit carries the terminating zero. Without it a short line would run on into the
    // tail of a longer earlier one.
    memcpy(line_store, u.c_str(), (u.size() + 1) * sizeof(char16_t));
    command_line_copy = line_store;
}

// Lookups read process-wide state: the command line, the environment and the settings store. Each
// test therefore starts with an empty line and no INIFILE. Other environment variables are left as
// they are, so a test that sets one has to unset it.
struct StartupTest : ::testing::Test {
    void SetUp() override {
        install_process_services();
        set_command_line("");
        settings_root_forget();
        unsetenv("INIFILE");
    }
    // line_store is static, so the pointer is only cleared, not freed.
    void TearDown() override { command_line_copy = nullptr; }
};

}  // namespace

// The number is multiplied by its unit, and the product must fit 64 bits: "2e" is 2 × 2^60 = 2^61
// and passes, while "16E" would be 2^64. A unit with no digits, as in "Mb", is accepted and gives
// 0.
TEST(StartupSize, ValuesAndUnits) {
    struct row { const char* text; int ok; uint64_t value; } rows[] = {
        {"16Mb", 0, 16ull << 20},
        {"16M", 0, 16ull << 20},
        {"16384", 0, 16ull << 20},       // a plain number means kibibytes
        {"1", 0, 1024},
        {"64G # the big one", 0, 64ull << 30},
        {"6 4\tM", 0, 64ull << 20},     // blanks and tabs are dropped
        {"Mb", 0, 0},
        {"2e", 0, 2ull << 60},
        {"16B", -1, 0},                  // a digit before the B
        {"16X", -1, 0},
        {"B", -1, 0},
        {"#only a comment", -1, 0},
        {"99999999999999999999", -1, 0}, // 20 digits: above 64 bits
        {"16E", -1, 0},                  // 16 × 2^60 overflows
        {"00000000000000000016", 0, 16384},  // 20 kept characters are accepted
        {"000000000000000000016", -1, 0},    // 21 are not
        {"17179869183T", -1, 0},
        {"x1", -1, 0},                   // only digits before the unit
        {"1x2", -1, 0},
        {"1.5M", -1, 0},
        {"-4K", -1, 0},
    };
    for (auto& r : rows) {
        uint64_t v = 0;
        int got = parse_size_value(U(r.text).c_str(), &v);
        EXPECT_EQ(got, r.ok) << r.text;
        // The value is compared only after a success, so what a refused text leaves in v is not
        // fixed by this test.
        if (r.ok == 0 && got == 0) { EXPECT_EQ(v, r.value) << r.text; }
    }
}

// Both unit changes come just above a round size. 1048576 bytes still print as 1024 KB and one
// byte more as 1 MB; 10 × 2^30 bytes print as 10240 MB and one byte more as 10 GB. The extra byte
// never shows in the number.
TEST(StartupSize, FormatAndUnitLetters) {
    struct row { uint64_t size; const char* text; } rows[] = {
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {10ull << 30, "10240 MB"},
        {(10ull << 30) + 1, "10 GB"},
        {0, "0 KB"},
    };
    for (auto& r : rows) {
        char16_t out[64];
        size_t n = format_memory_size(out, r.size);
        EXPECT_EQ(N(out), r.text);
        EXPECT_EQ(n, strlen(r.text));
    }
    for (char16_t c : std::u16string(u"EGKMPTegkmpt")) EXPECT_TRUE(is_size_unit_letter(c));
    // B is no unit by itself. It may only follow a unit letter, which is why "16Mb" parses and
    // "16B" does not.
    for (char16_t c : std::u16string(u"BbX0")) EXPECT_FALSE(is_size_unit_letter(c));
}

TEST_F(StartupTest, SizeSettingMinimumDefaultAndBadValue) {
    set_command_line(" MAXWS=1");
    // A plain 1 is 1 KiB, or 1024 bytes. That lies below 4194304, so the result is raised to that
    // number.
    EXPECT_EQ(read_size_setting(4194304, 4194304, u"MAXWS"), 4194304u);
    set_command_line(" APL_WS_BASEADDR=2G");
    EXPECT_EQ(read_size_setting(0, 0, u"APL_WS_BASEADDR"), 2ull << 30);
    set_command_line("");
    EXPECT_EQ(read_size_setting(0, 0, u"APL_WS_BASEADDR"), 0u);  // absent: the default
    // The built-in text goes through the same parsing as a typed one: 16 × 2^20 bytes. This check
    // and the one above it rely on neither name being set in the environment.
    EXPECT_EQ(read_size_setting(0, 0, u"MAXWS"), 16ull << 20);   // built-in "16Mb"
    set_command_line(" MAXWS=16B");
    // The bad value ends the process, so the call runs in a child. The pattern is matched against
    // the child's standard error.
    EXPECT_EXIT(read_size_setting(0, 0, u"MAXWS"), ::testing::ExitedWithCode(1),
                "Tavrel APL could not initialise because of a bad startup value for MAXWS\\.");
}

TEST_F(StartupTest, CommandLineMatching) {
    char16_t buf[64];
    set_command_line(" maxws=2G WSPATH=. /log=a -Trace=1 XMAXWS=9 ws/MAXWS=7");
    // The result is the length of the value without its terminating zero. XMAXWS and ws/MAXWS
    // stand on the same line as decoys.
    EXPECT_EQ(command_line_value(u"MAXWS", buf, 64), 2u);
    EXPECT_EQ(N(buf), "2G");
    EXPECT_EQ(command_line_value(u"LOG", buf, 64), 1u);   // a leading "/" is skipped
    EXPECT_EQ(command_line_value(u"trace", buf, 64), 1u); // so is a "-"; case does not matter
    EXPECT_EQ(command_line_value(u"WSPATH", buf, 64), 1u);
    EXPECT_EQ(N(buf), ".");
    // Names are whole words: neither a longer name nor a path ending in the name matches.
    set_command_line(" XMAXWS=9 ws/MAXWS=7");
    EXPECT_EQ(command_line_value(u"MAXWS", buf, 64), 0u);

    set_command_line(" LOG_FILE=\"/tmp/a b.log\" B=2");
    // The quotes are removed and the blank between them kept, which leaves 12 characters.
    EXPECT_EQ(command_line_value(u"LOG_FILE", buf, 64), 12u);
    EXPECT_EQ(N(buf), "/tmp/a b.log");
    // A value with no closing quote runs to the end of the line here. parse_command_line is
    // stricter and ends the process on an open quote.
    set_command_line(" X=\"open to the end");
    command_line_value(u"X", buf, 64);
    EXPECT_EQ(N(buf), "open to the end");
    set_command_line(" LONG=abcdefgh");
    // Capacity counts the terminating zero, so 4 leaves room for "abc". The result is the length
    // stored, 3, not the full length of 8.
    EXPECT_EQ(command_line_value(u"LONG", buf, 4), 3u);  // cut at capacity - 1
    EXPECT_EQ(N(buf), "abc");
}

// The quote may enclose the name alone, or the name with its value. An expected "" stands for no
// match.
TEST_F(StartupTest, ANameHoldingBlanksRunsFromItsQuoteToTheEquals) {
    char16_t buf[64];
    struct { const char* line; const char16_t* name; const char* value; } cases[] = {
        {" \"Event Viewer\\maxentries=2\" X=1", u"Event Viewer\\maxentries", "2"},
        {" X=1 \"Event Viewer\\maxentries\"=3 Y=2", u"event viewer\\MAXENTRIES", "3"},
        {" \"Log Size=a b\"", u"Log Size", "a b"},
        {" \"Log Size\"=\"c d\"", u"Log Size", "c d"},
        {" \"-Dash Name=5\"", u"Dash Name", "5"},
        {" \"Open Name=to the end", u"Open Name", "to the end"},
        {" \"WSPATH=/a b\"", u"WSPATH", "/a b"},
        // a quote inside a value begins no name
        {" X=\"a Big Name=1\"", u"a Big Name", ""},
        // nor does a blank inside a quoted value or a quoted word
        {" X=\"a B=1 c\"", u"B", ""},
        {" \"Log Size=a b=c\"", u"b", ""},
        {" \"Log Size=a b=c\"", u"Size", ""},
        {" \"Event Viewer\\maxentries=2\"", u"Viewer\\maxentries", ""},
        {" \"Event Viewer\\maxentries=2\"", u"maxentries", ""},
        {" \"Event Viewer\\maxentries=2\"", u"Event", ""},
    };
    for (auto& c : cases) {
        set_command_line(c.line);
        size_t n = command_line_value(c.name, buf, 64);
        // The buffer is read even when nothing matched, so a failed lookup must still leave an
        // empty string in it.
        EXPECT_EQ(N(buf), c.value) << c.line;
        EXPECT_EQ(n, strlen(c.value)) << c.line;
    }
}

TEST_F(StartupTest, LookupOrderCommandLineEnvironmentStoreDefault) {
    // mkstemp writes the final name over the X characters, so it needs the string's own writable
    // storage, and ini then points at the real path.
    std::string ini_path = test_support::temp_root() + "/startup_iniXXXXXX";
    char* ini = ini_path.data();
    int fd = mkstemp(ini);
    ASSERT_GE(fd, 0);
    // The last group repeats WSPATH with a wrong value, so a search for a top-level name that ran
    // on into the groups would be caught. "Flags = 12" also has blanks around its equals sign.
    const char* text =
        "; settings\nTOP=1\nWSPATH=/from/store\n[Threads]\nFlags = 12\n[Editor\\Deep]\nName=x\n"
        "[Other]\nWSPATH=/wrong\n";
    ASSERT_EQ(write(fd, text, strlen(text)), ssize_t(strlen(text)));
    close(fd);

    setenv("INIFILE", ini, 1);
    unsetenv("WSPATH");
    EXPECT_EQ(N(config_value(u"WSPATH")), "/from/store");
    EXPECT_EQ(N(config_value(u"threads\\flags")), "12");
    // The last backslash splits group from key: group "Editor\Deep", key "Name".
    EXPECT_EQ(N(config_value(u"Editor\\Deep\\Name")), "x");
    EXPECT_EQ(N(config_value(u"Top")), "1");
    EXPECT_EQ(N(config_value(u"Flags")), "<null>");  // not in the top group

    // From here on each stage is added while the lower ones stay in place, so every result shows
    // which stage wins and not just which one is present.
    setenv("WSPATH", "/from/env", 1);
    EXPECT_EQ(N(config_value(u"WSPATH")), "/from/env");
    EXPECT_EQ(N(config_value(u"wspath")), "/from/env");  // environment names fold case

    set_command_line(" WSPATH=/from/line");
    EXPECT_EQ(N(config_value(u"WSPATH")), "/from/line");

    // An empty value at any stage counts as absent.
    set_command_line(" WSPATH= next");
    setenv("WSPATH", "", 1);
    EXPECT_EQ(N(config_value(u"WSPATH")), "/from/store");
    // A stored value too long for the caller's buffer reads as empty.
    char16_t small[4];
    // Four units hold three characters and the zero, and "/from/store" has 11. Unlike a
    // command-line value, it is not cut to fit.
    EXPECT_EQ(N(settings_read(u"WSPATH", small, 4)), "");
    unsetenv("INIFILE");
    settings_root_forget();
    // The line and the environment still hold empty values for WSPATH, so this result has passed
    // both of them and the store before reaching the default.
    EXPECT_EQ(N(config_value(u"WSPATH")), ".");        // the built-in default
    EXPECT_EQ(N(config_value(u"NO_SUCH_NAME")), "<null>");
    unsetenv("WSPATH");
    unlink(ini);
}

TEST_F(StartupTest, DefaultsAndNarrowLookup) {
    EXPECT_EQ(N(config_default_lookup(u"MAXWS")), "16Mb");
    EXPECT_EQ(config_default_lookup(u"maxws"), nullptr);  // exact names only
    ASSERT_NE(config_default_lookup(u"TMP"), nullptr);
    // TMP has an entry whose text is empty. That differs from a name without an entry, for which
    // the lookup gives null.
    EXPECT_EQ(config_default_lookup(u"TMP")[0], 0);
    // The narrow lookup also falls back to the built-in defaults, so LOG_FILE must be unset in the
    // environment for this to hold.
    EXPECT_STREQ(getenv_shadow("LOG_FILE"), "nul");
    EXPECT_EQ(getenv_shadow("NO_SUCH_NAME_AT_ALL"), nullptr);

    // A value longer than the narrow buffer is refused, never copied past it.
    std::string big(40000, 'v');
    setenv("BIG_VALUE", big.c_str(), 1);
    EXPECT_EQ(getenv_shadow("BIG_VALUE"), nullptr);
    EXPECT_EQ(u16_length(config_value(u"BIG_VALUE")), 32767u);  // environment values are cut
    setenv("BIG_VALUE", "\xce\xbb-value", 1);  // non-Latin text survives
    EXPECT_STREQ(getenv_shadow("BIG_VALUE"), "\xce\xbb-value");
    unsetenv("BIG_VALUE");

    // A backslash is not usual in a variable name, so the path form maps to an underscore and
    // capitals.
    EXPECT_EQ(N(env_name_of_path(u"NIVO\\Init")), "NIVO_INIT");
    // TAVREL falls back to the folder of the program file.
    unsetenv("TAVREL");
    std::string folder = N(config_value(u"tavrel"));
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
}

TEST_F(StartupTest, LogFileNameLimit) {
    // Plain ASCII gives one wide character per byte, so the two lengths compare directly. A name
    // of 1023 characters must arrive whole.
    std::string name(1023, 'f');
    setenv("LOG_FILE", name.c_str(), 1);
    const char32_t* got = log_file_name();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::char_traits<char32_t>::length(got), 1023u);
    unsetenv("LOG_FILE");
}

// The readers differ on values out of range: read_bounded_int_setting reports an error,
// read_int_setting_or_default takes its default, and read_positive_int_setting moves the value to
// the nearest limit.
TEST_F(StartupTest, IntegerSettings) {
    set_command_line(" A=01 B=1x C=-3 D=3 E=0 F=99999");
    int64_t v = 7;
    EXPECT_EQ(read_bounded_int_setting(u"A", &v, 2), 0);
    EXPECT_EQ(v, 1);
    EXPECT_NE(read_bounded_int_setting(u"B", &v, 2), 0);
    EXPECT_NE(read_bounded_int_setting(u"C", &v, 2), 0);
    EXPECT_NE(read_bounded_int_setting(u"D", &v, 2), 0);
    // v is set again because the refused reads above may have changed it. An absent name then
    // counts as success and leaves the 7 alone, so a caller can store its default there first.
    v = 7;
    EXPECT_EQ(read_bounded_int_setting(u"ABSENT", &v, 2), 0);
    EXPECT_EQ(v, 7);
    // D is 3, above the limit of 2, so the default 1 comes back. The next line passes 0 as the
    // default, so its 1 can only come from the text "01".
    EXPECT_EQ(read_int_setting_or_default(u"D", 2, 1), 1);
    EXPECT_EQ(read_int_setting_or_default(u"A", 2, 0), 1);
    // E=0 is raised to 1 and F=99999 lowered to 16, while an absent name gives the middle
    // argument, 5.
    EXPECT_EQ(read_positive_int_setting(u"E", 5, 16), 1);
    EXPECT_EQ(read_positive_int_setting(u"F", 5, 16), 16);
    EXPECT_EQ(read_positive_int_setting(u"ABSENT", 5, 16), 5);
}

// Each bit of the mask adds one reason. Two are joined by "and"; with three, a comma parts the
// first two and "and" comes before the last.
TEST(StartupReasons, JoinedWithCommasAndAnd) {
    char out[2048];
    startup_reasons_text(0x1, out, sizeof out);
    EXPECT_STREQ(out, "the environment variable APL_FCREATE_PROPS_C contains an illegal value");
    startup_reasons_text(0x1 | 0x10, out, sizeof out);
    EXPECT_STREQ(out,
                 "the environment variable APL_FCREATE_PROPS_C contains an illegal value and the values "
                 "in the environment variable APL_FLOCK_YIELD and/or APL_FLOCK_PAUSE contain an illegal value");
    startup_reasons_text(0x1 | 0x2 | 0x100, out, sizeof out);
    EXPECT_STREQ(out,
                 "the environment variable APL_FCREATE_PROPS_C contains an illegal value, the environment "
                 "variable APL_FCREATE_PROPS_J contains an illegal value and there is an unspecified error");
    EXPECT_EQ(startup_reasons_text(0, out, sizeof out), 0u);
}

// Decodes a word list from a known state. The globals outlive a decode, so each run first puts
// back the values that the words may change.
struct ArgumentWords : StartupTest {
    void decode(std::initializer_list<const char16_t*> words) {
        argument_words_reset();
        argument_word_add(u"apl");
        // This leading word does not stop the decoding, as the words added after it still take
        // effect.
        argument_word_add(u"-C");
        for (auto w : words) argument_word_add(w);
        session_mode = 2;
        quiet_mode = 2;
        no_latent_expression = 0;
        g_debug_flags = 0;
        // Ten characters and the terminating zero make 11 units. The name stays as the result when
        // no plain word replaces it.
        memcpy(startup_workspace_name, u"./CONTINUE", 11 * sizeof(char16_t));
        decode_argument_words();
    }
    std::string ws() { return N(startup_workspace_name); }
};

TEST_F(ArgumentWords, SwitchesAndWorkspaceName) {
    decode({u"+q", u"myws"});
    EXPECT_EQ(session_mode, 0);
    EXPECT_EQ(quiet_mode, 1);
    EXPECT_EQ(ws(), "myws");
    decode({u"-DS", u"-x", u"a", u"b"});
    EXPECT_EQ(g_debug_flags, 0x20u);
    EXPECT_EQ(no_latent_expression, 1);
    EXPECT_EQ(ws(), "b");  // the last plain word wins
    decode({u"-DSWx1"});
    EXPECT_EQ(g_debug_flags, 0u);  // a letter that is not diagnostic clears them all
    // -c ends the decoding, so neither the -x nor the plain word after it has any effect.
    decode({u"-c", u"-x", u"later"});
    EXPECT_EQ(no_latent_expression, 0);
    EXPECT_EQ(ws(), "./CONTINUE");
    decode({u"-Navigate", u"w.QA"});
    EXPECT_EQ(no_latent_expression, 1);
    EXPECT_EQ(ws(), "w.QA");
    // Switches are whole words: a path that holds one is a workspace name.
    decode({u"/data/-script/ws-x"});
    EXPECT_EQ(ws(), "/data/-script/ws-x");
    EXPECT_FALSE(in_script_mode());
    EXPECT_EQ(no_latent_expression, 0);
    // Lower-case letters count too, and their bits are combined: 0x180 is 0x100 with 0x80.
    decode({u"-Dwh"});
    EXPECT_EQ(g_debug_flags, 0x180u);
    // The flags are global and the fixture's SetUp does not reset them, so they are cleared for
    // the tests that follow.
    g_debug_flags = 0;
}

TEST_F(StartupTest, ScriptPathKeepsEveryCharacter) {
    std::string dir_path = test_support::make_temp_folder("startup_script");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    // a name whose characters lie above U+00FF and a byte that is not UTF-8
    std::string path = std::string(dir) + "/\xe2\x8d\xb3 s\xff.apl";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("#!/usr/bin/tavrel -script\n1+1\n", f);
    fclose(f);
    // The path goes from bytes to UTF-16 here and must come back as the same bytes to name the
    // file. A replacement character for the 0xFF byte would make the open fail.
    std::u16string wide = U(path.c_str());
    // Opening the script puts it on standard input, so this happens in a child. The "#!" line must
    // already be consumed and nothing beyond it, as the direct read has to return exactly the 4
    // bytes "1+1\n". Exit code 3 means the open failed, 4 that the text differed.
    EXPECT_EXIT(
        {
            if (script_file_open(wide.c_str()) != 0) _exit(3);
            char rest[16] = {};
            ssize_t k = read(0, rest, sizeof rest - 1);
            _exit(k == 4 && strcmp(rest, "1+1\n") == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(StartupTest, CommandLineSplitting) {
    // Words of the form name=value are settings and do not become argument words, even when the
    // name is a digit. An empty pair of quotes does give a word, an empty one.
    struct row { const char* line; std::vector<std::string> words; } rows[] = {
        {" ws1 -x", {"ws1", "-x"}},
        {" \"a b\" c", {"a b", "c"}},
        {" \"\" c", {"", "c"}},
        {" \"ab\" c", {"ab", "c"}},
        {" MAXWS=2G LOG=\"x y\" plain", {"plain"}},
        {" 5 7=1", {"5"}},
    };
    for (auto& r : rows) {
        // The word list is global, so it is emptied before each line.
        argument_words_reset();
        std::u16string u = U(r.line);
        parse_command_line(u.c_str());
        std::vector<std::string> got;
        for (int i = 0; i < argument_word_count; i++) got.push_back(N(argument_words[i]));
        EXPECT_EQ(got, r.words) << r.line;
    }
    // Syntax errors end the process with exit code 1.
    for (const char* bad : {" \"open", " a\"=b\"", " >>>log.txt", " <>x", " >", " 2>&x"}) {
        std::u16string u = U(bad);
        EXPECT_EXIT(parse_command_line(u.c_str()), ::testing::ExitedWithCode(1), "") << bad;
    }
}

TEST_F(StartupTest, Redirections) {
    std::string path_path = test_support::temp_root() + "/startup_redirXXXXXX";
    char* path = path_path.data();
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string p = path;
    // A stream numbered by a digit, a lone operator taking the next word, and append.
    EXPECT_EXIT(
        {
            std::u16string a = U((" 7> " + p).c_str());
            parse_command_line(a.c_str());
            if (write(7, "one\n", 4) != 4) _exit(3);
            std::u16string b = U((" 7>>" + p + " 8>&7").c_str());
            parse_command_line(b.c_str());
            if (write(8, "two\n", 4) != 4) _exit(4);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The file was filled by the child. "one" survives only if ">>" appends to it, and "two"
    // arrives only if 8>&7 makes stream 8 a copy of stream 7.
    FILE* f = fopen(path, "r");
    char text[32] = {};
    ASSERT_NE(f, nullptr);
    fread(text, 1, sizeof text - 1, f);
    fclose(f);
    EXPECT_STREQ(text, "one\ntwo\n");
    EXPECT_EXIT(
        {
            std::u16string a = U(" 7>&-");
            parse_command_line(a.c_str());
            _exit(write(7, "x", 1) < 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
    // The child has no exit of its own: parse_command_line must end the process when the file
    // cannot be opened, and a plain return would fail the test.
    EXPECT_EXIT(
        {
            std::u16string a = U(" 7</no/such/dir/file");
            parse_command_line(a.c_str());
        },
        ::testing::ExitedWithCode(1), "Tavrel APL redirection failure");
    unlink(path);
}

TEST(StartupText, LosslessRoundTrip) {
    // The samples cover three-byte characters, one that needs a surrogate pair, bytes that are not
    // valid UTF-8, and an encoded lone surrogate. "end" is a separate literal because its e would
    // otherwise be read as another digit of the \x80 escape.
    const char* samples[] = {"plain", "\xe2\x8d\xb3\xe2\x8d\xb4", "\xf0\x9f\x98\x80", "bad\xff\xc0\x80" "end",
                             "\xed\xa0\x80"};
    for (const char* s : samples) {
        char16_t wide[64];
        utf8_to_utf16_lossless(s, strlen(s), wide, 64);
        char back[64];
        ASSERT_GE(utf16_to_utf8_lossless(wide, back, sizeof back), 0);
        EXPECT_STREQ(back, s);
    }
    char16_t wide[64];
    utf8_to_utf16_lossless("\xe2\x8d\xb3", 3, wide, 64);
    // The bits of the three bytes join as 0x2000 + 0x340 + 0x33 = 0x2373.
    EXPECT_EQ(wide[0], 0x2373);
}

TEST(StartupBraces, FieldsFallbackAndCapacity) {
    static const braced_field fields[] = {{u"TITLE", u"Tavrel APL-64"}, {nullptr, nullptr}};
    // Writers stop at end and return the number of units written. They add no terminating zero.
    auto copy = [](char16_t* out, char16_t* end, const void* v, const braced_field_table*) -> size_t {
        const char16_t* s = static_cast<const char16_t*>(v);
        size_t n = 0;
        while (s[n] && out + n < end) { out[n] = s[n]; n++; }
        return n;
    };
    auto fallback = [](char16_t* out, char16_t* end, const char16_t*, size_t len,
                       const braced_field_table*) -> size_t {
        size_t n = 0;
        while (n < len && out + n < end) out[n++] = u'?';
        return n;
    };
    braced_field_table second = {nullptr, copy, fallback, nullptr};
    // The first table has no fallback, so a name it lacks passes on to the second table, whose
    // fallback answers.
    braced_field_table first = {fields, copy, nullptr, &second};
    char16_t out[64];
    // {title} finds TITLE, so case does not matter. A doubled brace and a brace that is never
    // closed are copied unchanged.
    expand_braced_fields(u"[{title}] {ab} {{x} {open", out, 64, &first);
    EXPECT_EQ(N(out), "[Tavrel APL-64] ?? {{x} {open");
    braced_field_table only = {fields, copy, nullptr, nullptr};
    // With no match, no fallback and no further table, the field vanishes and the result is empty.
    EXPECT_EQ(expand_braced_fields(u"{other}", out, 64, &only), 0u);
    EXPECT_EQ(expand_braced_fields(u"{TITLE}", out, 64, nullptr), 0u);
    // Six units hold five characters and the zero, so the value is cut in the middle and the "!"
    // is dropped.
    EXPECT_EQ(expand_braced_fields(u"{TITLE}!", out, 6, &only), 5u);
    EXPECT_EQ(N(out), "Tavre");
}

TEST(StartupArgs, CommandLineFromArgs) {
    const char* argv[] = {"tavrel", "ws", "LOG=/a b/c", "/x y", "", "MAXWS=1G"};
    char16_t* line = command_line_from_args(6, const_cast<char**>(argv));
    ASSERT_NE(line, nullptr);
    // The program name is left out and each argument gets a blank before it. For name=value only
    // the value is quoted, so the name can still be found on the line; an empty argument becomes a
    // pair of quotes.
    EXPECT_EQ(N(line), " ws LOG=\"/a b/c\" \"/x y\" \"\" MAXWS=1G");
    command_line_copy = line;
    char16_t buf[64];
    command_line_value(u"LOG", buf, 64);
    EXPECT_EQ(N(buf), "/a b/c");
    // The line belongs to the caller. The global pointer is cleared before the memory is released,
    // and by hand, since this test has no fixture.
    command_line_copy = nullptr;
    free(line);
}

TEST_F(StartupTest, ClosedPipeEndsQuietly) {
    // A reader that went away ends the process with code 0 and nothing on
    // standard error; other stream failures are not treated so.
    EXPECT_EXIT(
        {
            errno = EPIPE;
            stream_error_check();
            _exit(7);
        },
        ::testing::ExitedWithCode(0), "^$");
    // This call runs in the test process itself, so an exit here would end the whole run.
    errno = EINTR;
    stream_error_check();  // an interrupted call is no failure: it returns
    SUCCEED();
}

TEST(StartupProcessor, FeaturesAndKernelThresholds) {
    vector_kernel_thresholds_set();
#if defined(__x86_64__)
    // The words read by the start-up agree with the compiler's own detection.
    __builtin_cpu_init();
    // The compiler's check returns an int that may be any nonzero value, so it is made a bool
    // before comparing.
    EXPECT_EQ(cpu_has_popcount(), bool(__builtin_cpu_supports("popcnt")));
    EXPECT_EQ(cpu_has_sse41(), bool(__builtin_cpu_supports("sse4.1")));
    EXPECT_EQ(cpu_has_bmi2(), bool(__builtin_cpu_supports("bmi2")));
#endif
    // The four numbers are one less than the count of such values in 16 bytes: 2 doubles give 1, 4
    // int32 give 3, 8 int16 give 7 and 16 int8 give 15.
    EXPECT_EQ(vector_kernel_thresholds[VK_FLOAT64_MINMAX], 1u);
    EXPECT_EQ(vector_kernel_thresholds[VK_INT32_SUM], 3u);
    EXPECT_EQ(vector_kernel_thresholds[VK_INT16_MINMAX], 7u);
    EXPECT_EQ(vector_kernel_thresholds[VK_INT8_BIASED], 15u);
    // Without SSE4.1 these kernels are never used: their thresholds stay at the top.
    uint64_t never = UINT64_MAX;
    // The signed 32-bit and 8-bit minimum and maximum instructions came with SSE4.1, while the
    // 16-bit ones are in SSE2, so only these two thresholds depend on the processor.
    EXPECT_EQ(vector_kernel_thresholds[VK_INT32_MINMAX], cpu_has_sse41() ? 3u : never);
    EXPECT_EQ(vector_kernel_thresholds[VK_INT8_DIRECT], cpu_has_sse41() ? 15u : never);
}

}  // namespace startup_test
