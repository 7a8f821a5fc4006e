// The system-error report (core-file names, choices, the exit), file
// checksums, and the array utilities that convert between nested and simple.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "accessor.h"
#include "arrutil.h"
#include "build_id.h"
#include "config.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "startup.h"
#include "test_support.h"

namespace syserr_test {

namespace {

// ---- a parameter table in place of the lookup ----
struct setting { const char16_t* name; std::u16string value; };
setting settings[8];
int setting_count = 0;
const char16_t* fake_lookup(const char16_t* name) {
    for (int i = 0; i < setting_count; i++)
        if (std::u16string(settings[i].name) == name) return settings[i].value.c_str();
    return nullptr;
}
void set_settings(std::initializer_list<setting> rows) {
    setting_count = 0;
    for (const setting& r : rows) settings[setting_count++] = r;
    config_value_hook = fake_lookup;
}
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrow(const char16_t* s) { std::string r; while (*s) r += char(*s++); return r; }

std::string temp_dir() {
    std::string t = test_support::make_temp_folder("syserr_test");
    EXPECT_FALSE(t.empty());
    return t;
}
void touch(const std::string& path, long seconds) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}
bool exists(const std::string& path) { struct stat st; return stat(path.c_str(), &st) == 0; }
void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

using test_support::fresh_workspace;

// ---- the report ----
jmp_buf leave_point;
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }

struct written_core { std::string name; int code = 0, detail = 0, calls = 0, in_progress = 0; };
written_core core;
int nested_code = 0;
int fake_writer(const char16_t* name, int code, int detail, int) {
    core.name = narrow(name);
    core.code = code;
    core.detail = detail;
    core.calls++;
    core.in_progress = system_error_in_progress();
    if (nested_code) system_error(nested_code);
    return 1;
}

// Runs f, which must end in a system error; returns the error signalled (or
// 1000 + exit code when the process would have ended at once) and the text
// written to standard error.
template <class F> uint32_t run_system_error(F f, std::string* err) {
    leave_interpreter_hook = leave_for_test;
    startup_finished = 0;
    last_signalled_error = 0;
    pending_exit_code = 0;
    uint32_t result = 0;
    testing::internal::CaptureStderr();
    if (int v = setjmp(leave_point)) {
        result = 1000 + uint32_t(v - 1);
    } else if (setjmp(startup_recovery_point) == 0) {
        f();
    } else {
        result = last_signalled_error;
    }
    *err = testing::internal::GetCapturedStderr();
    // The report counts once per process; turning it into an APL error clears it.
    if (system_error_in_progress() && setjmp(startup_recovery_point) == 0) raise_external_exception();
    return result;
}

class SystemError : public testing::Test {
protected:
    void SetUp() override {
        saved_writer = core_file_write_hook;
        core_file_write_hook = fake_writer;
        core = {};
        nested_code = 0;
        dir = temp_dir();
        getcwd(saved_cwd, sizeof saved_cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        core_file_write_hook = saved_writer;
        config_value_hook = nullptr;
        leave_interpreter_hook = nullptr;
        chdir(saved_cwd);
        (void)test_support::remove_temp_folder(dir);
    }
    int (*saved_writer)(const char16_t*, int, int, int);
    std::string dir;
    char saved_cwd[1024];
};

TEST_F(SystemError, ReportsWritesTheCoreInTheCurrentFolderAndExitsWith3) {
    set_settings({});
    std::string err;
    uint32_t e = run_system_error([] { system_error_detail(123, 77); }, &err);
    EXPECT_EQ(e, uint32_t(error_code_exit));
    EXPECT_EQ(pending_exit_code, 3u);
    EXPECT_EQ(core.calls, 1);
    EXPECT_EQ(core.code, 123);
    EXPECT_EQ(core.detail, 77);
    EXPECT_EQ(core.in_progress, 1);
    EXPECT_EQ(core.name, dir + "/rirorez");
    EXPECT_NE(err.find("Syserror: 123 code: 77\nAn rirorez file \"" + dir + "/rirorez\" has been created."),
              std::string::npos) << err;
    EXPECT_FALSE(system_error_in_progress()) << "cleared by the external-exception path";

    // Without a detail the C error number is the detail; MaxRirorezs 0 writes nothing.
    set_settings({{u"MaxRirorezs", u"0"}});
    e = run_system_error([] { errno = 5; system_error(44); }, &err);
    EXPECT_EQ(e, uint32_t(error_code_exit));
    EXPECT_EQ(core.calls, 1) << "no second core";
    EXPECT_NE(err.find("Syserror: 44 code: 5\n  Rirorez was not created."), std::string::npos) << err;
}

TEST_F(SystemError, SecondFailureDuringTheReportEndsAtOnceAnd995CanBecomeError91) {
    set_settings({});
    nested_code = 7;
    std::string err;
    EXPECT_EQ(run_system_error([] { system_error(6); }, &err), 1003u) << "exit code 3 at once";
    EXPECT_EQ(err.find("Syserror: 7"), std::string::npos) << "the nested failure is not reported";
    nested_code = 0;

    set_settings({{u"ErrorOnExternalException", u"1"}});
    EXPECT_EQ(run_system_error([] { system_error(995); }, &err), 91u);
    EXPECT_EQ(core.calls, 1) << "only the first case wrote";
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_FALSE(system_error_in_progress());

    set_settings({{u"ErrorOnExternalException", u"0"}});
    EXPECT_EQ(run_system_error([] { system_error(995); }, &err), uint32_t(error_code_exit));
}

TEST_F(SystemError, CoreFileNameSeries) {
    touch(dir + "/core1.bin", 1000);
    touch(dir + "/core7.bin", 2000);
    touch(dir + "/other.bin", 3000);
    char16_t name[CORE_NAME_UNITS];
    auto expand = [&](const std::string& pattern) {
        std::u16string w = wide(pattern);
        memcpy(name, w.c_str(), (w.size() + 1) * sizeof(char16_t));
        core_file_name(name);
        return narrow(name);
    };
    set_settings({});
    EXPECT_EQ(expand(dir + "/core*.bin"), dir + "/core8.bin") << "the newest's number plus 1";
    EXPECT_TRUE(exists(dir + "/core1.bin"));
    EXPECT_EQ(expand(dir + "/none*"), dir + "/none1");
    EXPECT_EQ(expand(dir + "/plain"), dir + "/plain");
    EXPECT_EQ(expand(dir + "*/core.bin"), "rirorez") << "a star in the folder part";
    EXPECT_EQ(expand(dir + "/c*re*.bin"), "rirorez") << "two stars";

    set_settings({{u"MAXRIROREZS", u"2"}});
    EXPECT_EQ(expand(dir + "/core*.bin"), dir + "/core8.bin");
    EXPECT_FALSE(exists(dir + "/core1.bin")) << "the oldest goes when the limit is reached";
    EXPECT_TRUE(exists(dir + "/core7.bin"));

    // The whole report uses the series, relative names in the current folder.
    set_settings({{u"RIROREZNAME", u"crash*.dmp"}});
    touch(dir + "/crash41.dmp", 1000);
    std::string err;
    run_system_error([] { system_error(12); }, &err);
    EXPECT_EQ(core.name, dir + "/crash42.dmp");
}

// The report and the crash record name the build by one identifier: the
// checksum of the program file, the same on every call.
TEST_F(SystemError, ReportAndCrashRecordCarryTheBuildIdentifier) {
    uint32_t id = interpreter_build_id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, file_checksum(nullptr));
    EXPECT_EQ(interpreter_build_id(), id);
    char line[64];
    snprintf(line, sizeof line, "\nInterpreter BuildID: 0x%x\n", id);
    for (int written = 1; written >= 0; written--) {
        if (written) set_settings({});
        else set_settings({{u"MaxRirorezs", u"0"}});
        std::string err;
        run_system_error([] { system_error_detail(12, 3); }, &err);
        EXPECT_NE(err.find(line), std::string::npos) << err;
    }
    fresh_workspace();
    std::u16string path = wide(dir + "/image");
    ASSERT_EQ(saved_writer(path.c_str(), 9, 8, 0), 1);
    FILE* f = fopen((dir + "/image").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char head[64] = {};
    fread(head, 1, sizeof head - 1, f);
    fclose(f);
    char want[32];
    snprintf(want, sizeof want, "BuildID=%08x\n", id);
    EXPECT_NE(std::string(head).find(want), std::string::npos) << head;
}

TEST_F(SystemError, LeastCoreWriterStoresHeaderAndHeap) {
    fresh_workspace();
    std::u16string path = wide(dir + "/image");
    ASSERT_EQ(saved_writer(path.c_str(), 9, 8, 0), 1);
    FILE* f = fopen((dir + "/image").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char head[64] = {};
    fread(head, 1, sizeof head - 1, f);
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    EXPECT_EQ(std::string(head).rfind("rirorez\nSyserror: 9 code: 8\nBuildID=", 0), 0u) << head;
    long heap_bytes = long(g_heap.end - g_heap.start + 1) * 8;
    EXPECT_GT(size, heap_bytes);
    EXPECT_LT(size, heap_bytes + 256);
    // A link planted under the name is not followed.
    symlink((dir + "/image").c_str(), (dir + "/link").c_str());
    std::u16string link = wide(dir + "/link");
    EXPECT_EQ(saved_writer(link.c_str(), 9, 8, 0), 0);
}

// ---- checksums ----
TEST(FileChecksum, WordsXoredLittleEndianWithZeroPadding) {
    std::string dir = temp_dir();
    struct row { const char* what; std::string bytes; uint32_t sum; } rows[] = {
        {"five bytes", std::string("\x01\x02\x03\x04\x05", 5), 0x04030204u},
        {"empty", "", 0},
        {"two full blocks", std::string(8192, '\0').replace(4100, 4, "\x11\x22\x33\x44", 4), 0x44332211u},
        {"a block that ends in a partial word", std::string(4094, '\0') + "\x01\x02\x03\x04", 0x02010000u ^ 0x0403u},
    };
    for (const row& r : rows) {
        std::string p = dir + "/f";
        write_file(p, r.bytes);
        std::u16string w = wide(p);
        EXPECT_EQ(file_checksum(w.c_str()), r.sum) << r.what;
    }
    EXPECT_EQ(file_checksum(wide(dir + "/missing").c_str()), 0u);
    EXPECT_EQ(file_checksum(wide(dir).c_str()), 0u) << "a folder is not read";
    uint32_t own = file_checksum(nullptr);
    EXPECT_NE(own, 0u);
    EXPECT_EQ(file_checksum(nullptr), own);
    std::string cmd = "rm -rf " + dir;
    system(cmd.c_str());
}

// ---- nested and simple ----
TEST(ArrayUtilities, CommonElementType) {
    auto b = [](std::initializer_list<unsigned> ts) { uint32_t r = 0; for (unsigned t : ts) r |= 1u << t; return r; };
    struct row { uint32_t bits; unsigned type; } rows[] = {
        {b({ET_INT8, ET_FLOAT64}), ET_FLOAT64},
        {b({ET_INT32, ET_WCHAR8}), ET_NESTED},
        {b({ET_CMPX, ET_DECF_DPD}), ET_CMPX},
        {b({ET_DECF_DPD, ET_FLOAT64, ET_BOOLEAN}), ET_DECF_DPD},
        {b({ET_CHAR8, ET_WCHAR16, ET_WCHAR8}), ET_WCHAR16},
        {b({ET_INT64}), ET_INT64},
        {b({ET_INT64, ET_INT8}), ET_NESTED},
        {b({ET_REFERENCE, ET_CHAR8}), ET_NESTED},
        {b({ET_INT8, ET_NESTED}), ET_NESTED},
        {0, 0},
    };
    for (const row& r : rows) EXPECT_EQ(element_type_of_flags(r.bits), r.type) << std::hex << r.bits;
}

pocket* nested_of(std::initializer_list<pocket*> items) {
    pocket* v = pocket_alloc(ET_NESTED, 1, items.size());
    word* d = static_cast<word*>(pocket_data(v));
    for (pocket* p : items) *d++ = as_word(p);
    return v;
}

// Runs a conversion with every allocation moving the pockets, so a pointer
// kept across one shows.
template <class F> void relocating(F f) {
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    f();
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
}

pocket* char_scalar(unsigned type, char c) {
    pocket* p = pocket_alloc(type, 0, 1);
    *static_cast<char*>(pocket_data(p)) = c;
    return p;
}
pocket* char8_scalar(char c) { return char_scalar(ET_CHAR8, c); }
pocket* wchar8_scalar(char c) { return char_scalar(ET_WCHAR8, c); }

TEST(ArrayUtilities, NestedSimplifyAndBackUnderRelocation) {
    fresh_workspace();
    temps_node n{};
    temps_push(&n, nullptr);

    n.pocket = as_word(nested_of({add_ref(shared_one()), float_scalar(2.5)}));
    relocating([&] { nested_simplify(&n.pocket); });
    pocket* r = as_pocket(n.pocket);
    ASSERT_EQ(pocket_kind_of(r), unsigned(KIND_SIMPLE_ARRAY));
    EXPECT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
    EXPECT_EQ(static_cast<double*>(pocket_data(r))[0], 1.0);
    EXPECT_EQ(static_cast<double*>(pocket_data(r))[1], 2.5);

    // Back to nested: each element its own scalar.
    relocating([&] { array_to_pointer_type(&n.pocket); });
    r = as_pocket(n.pocket);
    ASSERT_EQ(pocket_type(r), unsigned(ET_NESTED));
    word second = static_cast<word*>(pocket_data(r))[1];
    EXPECT_EQ(*static_cast<double*>(pocket_data(as_pocket(second))), 2.5);

    release_slot(&n.pocket);
    n.pocket = as_word(nested_of({add_ref(shared_one())}));
    relocating([&] { nested_simplify(&n.pocket); });
    EXPECT_EQ(pocket_type(as_pocket(n.pocket)), unsigned(ET_INT8)) << "one Boolean item becomes int8";

    release_slot(&n.pocket);
    n.pocket = as_word(nested_of({scalar_int_array(3), pocket_alloc(ET_INT32, 1, 0)}));
    word before = n.pocket;
    nested_simplify(&n.pocket);
    EXPECT_EQ(n.pocket, before) << "a vector item: nothing changes";

    release_slot(&n.pocket);
    n.pocket = as_word(nested_of({char8_scalar('a'), wchar32_scalar(0x3B1)}));
    before = n.pocket;
    nested_simplify(&n.pocket);
    EXPECT_EQ(n.pocket, before) << "char8 does not widen";

    release_slot(&n.pocket);
    n.pocket = as_word(nested_of({wchar8_scalar('a'), wchar32_scalar(0x3B1)}));
    relocating([&] { nested_simplify(&n.pocket); });
    r = as_pocket(n.pocket);
    ASSERT_EQ(pocket_type(r), unsigned(ET_WCHAR32));
    EXPECT_EQ(static_cast<uint32_t*>(pocket_data(r))[0], uint32_t('a'));
    EXPECT_EQ(static_cast<uint32_t*>(pocket_data(r))[1], 0x3B1u);

    // A nested scalar of a simple scalar is that scalar.
    release_slot(&n.pocket);
    pocket* s = pocket_alloc(ET_NESTED, 0, 1);
    static_cast<word*>(pocket_data(s))[0] = as_word(float_scalar(4.5));
    n.pocket = as_word(s);
    nested_simplify(&n.pocket);
    r = as_pocket(n.pocket);
    EXPECT_EQ(pocket_kind_of(r), unsigned(KIND_SIMPLE_ARRAY));
    EXPECT_EQ(*static_cast<double*>(pocket_data(r)), 4.5);
    EXPECT_EQ(r->ref_count, 1u);

    // Items of a Boolean vector, and the prototype of an empty text.
    release_slot(&n.pocket);
    pocket* bits = pocket_alloc(ET_BOOLEAN, 1, 10);
    static_cast<uint8_t*>(pocket_data(bits))[1] = 0x40;  // element 9
    n.pocket = as_word(bits);
    temps_node out{};
    temps_push(&out, nullptr);
    relocating([&] { array_item_at(&out.pocket, as_pocket(n.pocket), 9); });
    EXPECT_EQ(*static_cast<uint8_t*>(pocket_data(as_pocket(out.pocket))) >> 7, 1);
    release_slot(&out.pocket);
    array_item_at(&out.pocket, as_pocket(n.pocket), 8);
    EXPECT_EQ(*static_cast<uint8_t*>(pocket_data(as_pocket(out.pocket))) >> 7, 0);
    release_slot(&out.pocket);
    release_slot(&n.pocket);
    n.pocket = as_word(narrow_string_array(""));
    array_item_at(&out.pocket, as_pocket(n.pocket), 0);
    EXPECT_EQ(*static_cast<uint8_t*>(pocket_data(as_pocket(out.pocket))), ' ');
    release_slot(&out.pocket);
    temps_pop(&out);

    temps_pop(&n);
    release_slot(&n.pocket);
}

}  // namespace

}  // namespace syserr_test
