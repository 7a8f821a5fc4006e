// The registry stand-in: value types through the file, names, enumeration,
// roots and rights, deletes, other processes, a killed write, a damaged file,
// and the settings store's registry form.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "startup.h"
#include "temp_root.h"

namespace registry_test {

namespace {

// Gives each test its own temporary folder and points the registry at it, so the .reg files of one
// test cannot be seen by the next. Read-only mode is process-wide state, so it is reset here in
// case a test stopped while it was on.
struct RegistryTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("registry_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
    }
    // The registry lets go of the folder before the folder is deleted; in the other order it would
    // still be pointed at files that no longer exist.
    void TearDown() override {
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Returns the raw text of a root's file, bypassing the registry and its cache. A file that
    // does not exist yields an empty string, not a failure.
    std::string file(const char* root) {
        std::ifstream in(dir + "/" + root + ".reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void forget() { registry_set_folder(dir.c_str()); }  // drop what is cached
};

// Opens the key if it is already there, keeping its values, and creates the missing keys on the
// path otherwise. A failure is recorded but does not stop the test, and the handle is then 0. The
// caller closes the handle.
HKEY create(HKEY root, const char16_t* path) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    return k;
}

std::string query(HKEY key, const char16_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<none>";
    std::string out(size, '\0');
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<uint8_t*>(out.data()), &size),
              ERROR_SUCCESS);
    return out;
}

// The raw bytes of the UTF-16 units, two per unit. No terminator is added, so callers that want
// one stored append it themselves.
std::string bytes(const std::u16string& u) { return std::string(reinterpret_cast<const char*>(u.data()), u.size() * 2); }

}  // namespace

TEST_F(RegistryTest, EveryTypeReadsBackExactlyFromTheFile) {
    uint32_t d = 0xDEADBEEF;
    uint64_t q = 0x0123456789ABCDEFull;
    // The data is held as exact bytes, so embedded zeros count. The "multi" text has 9 units, 3 +
    // 1 + 3 + 1 and the closing 1, which makes 18 bytes; a constructor without the length would
    // stop at the first zero.
    struct row {
        const char16_t* name;
        DWORD type;
        std::string data;
    } rows[] = {
        {u"text", REG_SZ, bytes(std::u16string(u"a \"q\" \\ line\nnext \u2375 \U0001D400") + char16_t(0))},
        {u"", REG_SZ, bytes(std::u16string(1, 0))},  // the default value, empty text
        {u"expand", REG_EXPAND_SZ, bytes(std::u16string(u"%HOME%/x") + char16_t(0))},
        {u"multi", REG_MULTI_SZ, bytes(std::u16string(u"one\0two\0\0", 9))},
        {u"multi empty", REG_MULTI_SZ, bytes(std::u16string(1, 0))},
        {u"dword", REG_DWORD, std::string(reinterpret_cast<char*>(&d), 4)},
        {u"qword", REG_QWORD, std::string(reinterpret_cast<char*>(&q), 8)},
        {u"binary", REG_BINARY, std::string("\x00\xff\x10", 3)},
        {u"no terminator", REG_SZ, bytes(u"abc")},                         // kept as hex
        {u"lone surrogate", REG_SZ, bytes(std::u16string(u"\xD800x\0", 3))},  // escaped
        {u"odd type", 1234, "xyz"},
        {u"empty binary", REG_BINARY, ""},
    };
    HKEY k = create(HKEY_CURRENT_USER, u"Software\\Test");
    for (auto& r : rows)
        ASSERT_EQ(RegSetValueExW(k, r.name, 0, r.type, reinterpret_cast<const uint8_t*>(r.data.data()),
                                 DWORD(r.data.size())),
                  ERROR_SUCCESS);
    RegCloseKey(k);
    std::string first = file("HKEY_CURRENT_USER");
    // Without this the reads below could be answered from memory and would prove nothing about the
    // file. The text was captured first, for the comparison at the end.
    forget();
    // The path differs in case from the one that was created, so this also checks that lookup
    // ignores case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\TEST", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (auto& r : rows) {
        DWORD type = 0;
        EXPECT_EQ(query(k, r.name, &type), r.data) << std::string(r.name, r.name + 3);
        EXPECT_EQ(type, r.type);
    }
    RegCloseKey(k);
    // These pin the text form: a dword as eight hex digits, and data that does not fit its type's
    // own form as hex with the decimal type number. Unterminated "abc" is six bytes, low byte
    // first: 61,00,62,00,63,00.
    EXPECT_NE(first.find("\"dword\"=dword:deadbeef\n"), std::string::npos);
    EXPECT_NE(first.find("\"multi\"=multi:\"one\",\"two\"\n"), std::string::npos);
    EXPECT_NE(first.find("\"no terminator\"=hex(1):61,00,62,00,63,00\n"), std::string::npos);
    EXPECT_NE(first.find("\"odd type\"=hex(1234):78,79,7a\n"), std::string::npos);
    // Writing what was read gives the same text.
    k = create(HKEY_CURRENT_USER, u"Software\\Test");
    // The other values now come from the parsed file, not from the calls that first set them, so
    // equal text shows that parsing loses nothing and that the order of values is stable.
    RegSetValueExW(k, u"dword", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&d), 4);
    RegCloseKey(k);
    EXPECT_EQ(file("HKEY_CURRENT_USER"), first);
}

TEST_F(RegistryTest, NamesFoldCaseAndEnumerateInOrder) {
    HKEY k = create(HKEY_CURRENT_USER, u"Root");
    for (const char16_t* n : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(create(k, n));
    for (const char16_t* n : {u"Zed", u"apple", u"Mid"}) RegSetValueExW(k, n, 0, REG_BINARY, nullptr, 0);
    // Matches "apple" by folded name, so the type and data are replaced while the stored spelling
    // and the number of values stay the same. The enumeration below therefore lists three values,
    // not four.
    RegSetValueExW(k, u"APPLE", 0, REG_DWORD, reinterpret_cast<const uint8_t*>("\1\0\0\0"), 4);  // same value
    char16_t name[16];
    std::string keys, values;
    DWORD i = 0, len;
    LONG rc;
    // len is both input and output: the call replaces the capacity with the name's length, so it
    // must go back to 16 before each call or a short name would leave too little room for the
    // next. The loop stops at the first code other than success, which is kept in rc for the check
    // after it.
    for (; len = 16, (rc = RegEnumKeyExW(k, i, name, &len)) == ERROR_SUCCESS; i++) keys += std::string(name, name + len) + " ";
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    for (i = 0; len = 16, (rc = RegEnumValueW(k, i, name, &len, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; i++)
        values += std::string(name, name + len) + " ";
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(keys, "Alpha beta gamma ");
    EXPECT_EQ(values, "apple Mid Zed ");  // the first spelling stays
    // Three units cannot hold "Alpha". The call fails but reports the length, 5, without counting
    // a terminator.
    len = 3;
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &len), ERROR_MORE_DATA);
    EXPECT_EQ(len, 5u);
    // A two-byte buffer for a four-byte dword: the call still fills in the type and the size
    // needed, so a caller can allocate and try again.
    DWORD type, size = 2;
    uint8_t small[2];
    EXPECT_EQ(RegQueryValueExW(k, u"aPPle", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(RegQueryValueExW(k, u"missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    // Closing twice is reported as an error, so a closed handle is recognised as such.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RootsRightsAndReadOnlyMode) {
    HKEY k = create(HKEY_CLASSES_ROOT, u".apl");
    // A null name means the default value, which is read back below with an empty name. The size
    // of 4 bytes covers "x" and its terminator.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const uint8_t*>(u"x"), 4);
    RegCloseKey(k);
    // The key made under the classes root is found under Software\Classes of the user root, so the
    // two paths lead to the same stored key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.APL", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(query(k, u""), bytes(std::u16string(u"x") + char16_t(0)));
    RegCloseKey(k);

    // The machine root is read-only; what a file holds there reads.
    std::ofstream(dir + "/HKEY_LOCAL_MACHINE.reg") << "[SOFTWARE\\X]\n\"v\"=dword:00000007\n";
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_ACCESS_DENIED);
    // The key exists, but full access includes write rights, which this root refuses. The same key
    // opens when only querying is asked for.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\x", 0, KEY_ALL_ACCESS, &k), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\x", 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
    EXPECT_EQ(query(k, u"V"), std::string("\7\0\0\0", 4));
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);  // opened for reading
    RegCloseKey(k);

    k = create(HKEY_CURRENT_USER, u"A");
    // The handle was opened with full rights before the mode changed, so the mode must be checked
    // at the write itself and not only at opening. The same handle can write again once the mode
    // is off.
    registry_set_read_only(true);
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
    registry_set_read_only(false);
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteLeafOnlyOrTheWholeTree) {
    RegCloseKey(create(HKEY_CURRENT_USER, u"T\\a\\b"));
    // A second handle to the same key, kept open across the deletion below to see what becomes of
    // it.
    HKEY held = create(HKEY_CURRENT_USER, u"T\\a\\b");
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"T\\a"), ERROR_ACCESS_DENIED);  // has a sub-key
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"T\\nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"T\\A\\B"), ERROR_SUCCESS);
    // The handle outlives its key: writing through it reports the deletion instead of bringing the
    // key back, and it still has to be closed.
    EXPECT_EQ(RegSetValueExW(held, u"v", 0, REG_BINARY, nullptr, 0), ERROR_KEY_DELETED);
    RegCloseKey(held);
    // Puts b back with a child of its own, so that the tree delete has more than one level to
    // remove below a.
    RegCloseKey(create(HKEY_CURRENT_USER, u"T\\a\\b\\c"));
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"t\\a"), ERROR_SUCCESS);
    // The named key goes together with its contents, but its parent T remains.
    HKEY k;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"T\\a", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"T", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    HKEY t = create(HKEY_CURRENT_USER, u"T");
    EXPECT_EQ(RegDeleteValueW(t, u"none"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(t);
}

TEST_F(RegistryTest, AnotherProcessSeesWritesAndAKilledWriteLeavesTheOldFile) {
    HKEY k = create(HKEY_CURRENT_USER, u"Shared");
    RegSetValueExW(k, u"v", 0, REG_BINARY, reinterpret_cast<const uint8_t*>("old"), 3);
    EXPECT_EQ(query(k, u"v"), "old");  // cached now
    // The child inherits the folder setting and a copy of the cache, but from here on its memory
    // is separate, so the parent can learn of the write only through the file.
    pid_t child = fork();
    if (child == 0) {
        HKEY c;
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c, nullptr);
        // Expectations failing in the child would not reach the parent, so the outcome travels in
        // the exit code. _exit skips the exit handlers and the rest of the test, including the
        // fixture's removal of the shared folder.
        _exit(RegSetValueExW(c, u"v", 0, REG_BINARY, reinterpret_cast<const uint8_t*>("new"), 3) == ERROR_SUCCESS ? 0 : 1);
    }
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(query(k, u"v"), "new");  // the changed file is read again

    child = fork();
    if (child == 0) {
        // Set in the child only; the parent's own writes are unaffected.
        registry_test_cut_write(5);
        HKEY c;
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c, nullptr);
        RegSetValueExW(c, u"v", 0, REG_BINARY, reinterpret_cast<const uint8_t*>("lost"), 4);
        // Reached only if the write was not cut short. The parent expects status 9, so a 0 from
        // here would fail the test.
        _exit(0);
    }
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);  // stopped in the middle
    // Drops the cached copy, so the value checked next has to come from the file the interrupted
    // child left behind. "lost" must not appear in it.
    forget();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(query(k, u"v"), "new");
    RegCloseKey(k);
}

TEST_F(RegistryTest, ADamagedFileKeepsWhatReads) {
    std::ofstream(dir + "/HKEY_CURRENT_USER.reg")
        << "garbage\n[Good]\n\"a\"=dword:00000001\n\"b\"=dword:zz\n\"c\"=sz:\"unterminated\n"
           "[Bad\\\\Path]\n\"d\"=hex:0\n\"e\"=hex:0a,0b\n[\n]\n\x80\xff\n";
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Good", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(query(k, u"a"), std::string("\1\0\0\0", 4));
    // A value whose data does not parse is dropped alone; it does not end the reading of its key
    // or file.
    EXPECT_EQ(query(k, u"b"), "<none>");
    EXPECT_EQ(query(k, u"c"), "<none>");
    EXPECT_EQ(query(k, u"e"), "<none>");  // under a header that did not read
    RegCloseKey(k);
    // The canonical text lists everything that was kept: the root's own line, the one good key and
    // its one good value. The broken header left no key behind.
    EXPECT_EQ(registry_canonical_text(HKEY_CURRENT_USER), "[]\n[Good]\n\"a\"=dword:00000001\n");
}

namespace {

// Adds the settings layer to the registry fixture. The choice between file form and registry form
// is remembered, so it is forgotten on both sides of each test; otherwise one test's INIFILE would
// decide the form for another.
struct SettingsRegistryTest : RegistryTest {
    void SetUp() override {
        RegistryTest::SetUp();
        install_process_services();
        command_line_copy = nullptr;
        settings_root_forget();
    }
    // Undoes the settings state before the base class removes the folder. The environment belongs
    // to the whole process, so INIFILE must be unset for later tests.
    void TearDown() override {
        unsetenv("INIFILE");
        settings_root_forget();
        RegistryTest::TearDown();
    }
};

// Turns UTF-16 into UTF-8 so that results compare with plain literals and print readably. A
// negative answer from the conversion becomes "<long>".
std::string N(const char16_t* s) {
    char buf[4096];
    return utf16_to_utf8_lossless(s, buf, sizeof buf) < 0 ? "<long>" : buf;
}

}  // namespace

TEST_F(SettingsRegistryTest, InifileNamingARootSelectsTheRegistry) {
    setenv("INIFILE", "hkey_local_machine\\Software\\Site", 1);
    HKEY root;
    // The root's name is recognised in any letter case, and the rest of the path comes back in
    // upper case.
    EXPECT_TRUE(registry_form_active());
    EXPECT_EQ(N(registry_form_base(&root)), "SOFTWARE\\SITE");
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);

    // Needed before the next query, since the form and base found for the first INIFILE are
    // remembered. The second spelling has two leading backslashes, which are accepted.
    settings_root_forget();
    setenv("INIFILE", "\\\\HKEY_CURRENT_USER\\Software\\Me", 1);
    EXPECT_TRUE(registry_form_active());
    EXPECT_EQ(N(registry_form_base(&root)), "SOFTWARE\\ME");
    EXPECT_EQ(root, HKEY_CURRENT_USER);

    EXPECT_EQ(settings_write_string(u"WSPATH", u"/ws"), 1);
    // The part before the backslash names a sub-key below the base and the last part names the
    // value.
    EXPECT_EQ(settings_write_int(u"Threads\\Flags", -12), 1);
    settings_rect r{1, 2, 300, 400};
    EXPECT_EQ(window_rect_save(&r, u"Session"), 1);
    char16_t buf[64];
    EXPECT_EQ(N(settings_read(u"wspath", buf, 64)), "/ws");
    EXPECT_EQ(settings_read_int(u"threads\\flags", 0), -12);
    EXPECT_EQ(N(settings_read(u"WindowRects\\Session", buf, 64)), "1,2,300,400");
    // Opening the key directly shows that WindowRects became a real sub-key and not part of a
    // value name.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Me\\WindowRects", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    settings_rect got{};
    // The answer is the length of the stored text: "1,2,300,400" has 11 characters. Text with only
    // three numbers is answered with 0.
    EXPECT_EQ(window_rect_load(u"Session", &got, false), 11u);
    EXPECT_EQ(got.right, 300);
    settings_write_string(u"WindowRects\\Three", u"1,2,3");
    EXPECT_EQ(window_rect_load(u"Three", &got, false), 0u);
    settings_write_string(u"WindowRects\\Far", u"5000,10,5100,60");
    // With the last argument true the rectangle is moved into view. It is 100 wide and its right
    // edge moves from 5100 to 1024, a shift of 4076, so the left edge goes from 5000 to 924.
    EXPECT_GT(window_rect_load(u"Far", &got, true), 0u);
    EXPECT_EQ(got.left, 924);  // back on the screen, size kept
    EXPECT_EQ(got.right, 1024);

    int answer = 0;
    // 0 means no answer is stored; once one has been saved the call returns 1 and fills in the
    // answer.
    EXPECT_EQ(confirmation_load(u"SaveWS", &answer), 0);
    confirmation_save(u"SaveWS", 6);
    EXPECT_EQ(confirmation_load(u"SaveWS", &answer), 1);
    EXPECT_EQ(answer, 6);
    EXPECT_EQ(recent_file_stack_size(), 10);
    uint32_t cols[3] = {1, 2, 3}, back[3] = {};
    EXPECT_EQ(settings_write_binary(u"List\\ColumnsOrder", cols, sizeof cols), 1);
    // Returns the number of bytes read, 12 here, and 0 once the value is gone.
    EXPECT_EQ(settings_read_binary(u"List\\ColumnsOrder", back, sizeof back), sizeof back);
    EXPECT_EQ(back[2], 3u);
    EXPECT_EQ(settings_delete_value(u"List\\ColumnsOrder"), 1);
    EXPECT_EQ(settings_delete_value(u"List\\ColumnsOrder"), 1);  // already gone counts as done
    EXPECT_EQ(settings_read_binary(u"List\\ColumnsOrder", back, sizeof back), 0u);

    // A failed write reports and answers 0.
    registry_set_read_only(true);
    EXPECT_EQ(settings_write_string(u"X", u"y"), 0);
    registry_set_read_only(false);

    // A plain file name keeps the file form.
    settings_root_forget();
    setenv("INIFILE", "/nonexistent/tavrel.ini", 1);
    EXPECT_FALSE(registry_form_active());
}

TEST_F(SettingsRegistryTest, RunTimeModeWritesNothing) {
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\RT", 1);
    // host_flags is global, so it is put back before the checks that follow. Nothing between the
    // two assignments may leave the test early.
    uint32_t saved = host_flags;
    host_flags |= HOST_RUNTIME;
    EXPECT_NE(settings_write_string(u"A", u"b"), 0);  // reports success
    EXPECT_EQ(registry_write_binary(u"B", "x", 1, HKEY_CURRENT_USER, u"SOFTWARE\\RT"), 0);
    host_flags = saved;
    char16_t buf[8];
    EXPECT_EQ(N(settings_read(u"A", buf, 8)), "");
    // Not even the key Software\RT was created, since a key shows up as a header line of its own.
    EXPECT_EQ(registry_canonical_text(HKEY_CURRENT_USER), "[]\n");  // nothing stored
}

}  // namespace registry_test
