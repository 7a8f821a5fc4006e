// Bound programs: the payload after the program (found, or refused whole
// when damaged), what start-up reads from it, the binder's copy of the
// program with the workspace, and a bound interpreter that starts from it.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>
#include "bound.h"
#include "build_id.h"
#include "sysvars.h"
#include "test_support.h"

namespace bound_test {

namespace {

// Counts files and folders alike, without "." and "..". A folder that can't be opened counts as 0.
int entries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) n++;
        closedir(d);
    }
    return n;
}

// A file that can't be opened reads as an empty string, so callers see it as a wrong length or
// content.
std::string read_file(const std::string& path) {
    std::string r;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return r;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) r.append(buffer, n);
    fclose(f);
    return r;
}
// Opening with "wb" empties the file first, so a payload from an earlier step is gone after a
// rewrite.
void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
uint64_t le(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    // Goes from the highest byte down, so the byte at `at` ends up lowest: 0A 00 0D 00 gives
    // 0xD000A. The cast to uint8_t keeps bytes above 0x7F from being sign-extended into the bits
    // above.
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

// The bytes of item `number` of a file, or "<none>".
std::string item_of(const std::string& path, uint32_t number) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    bound_item_place p;
    // The marker keeps an item that is absent apart from one that is present with no bytes.
    std::string r = "<none>";
    if (bound_item_find(fd, uint64_t(st.st_size), number, &p)) {
        r.assign(p.length, '\0');
        pread(fd, r.data(), p.length, off_t(p.offset));
    }
    close(fd);
    return r;
}

// Without a valid payload the result is the file's own size, which is what the damage tests
// compare with.
uint64_t payload_start_of(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    uint64_t r = bound_payload_start(fd, uint64_t(st.st_size));
    close(fd);
    return r;
}

void append_items(const std::string& path, std::vector<bound_item_data> items) {
    // Opened neither for appending nor with truncation, so the write position starts at 0 and
    // bound_payload_append itself must place the payload after the program's bytes.
    int fd = open(path.c_str(), O_WRONLY);
    // A failed ASSERT leaves only this helper. The calling test goes on and fails at its own
    // checks.
    ASSERT_EQ(bound_payload_append(fd, items.data(), int(items.size())), 1);
    close(fd);
}

class Bound : public testing::Test {
protected:
    void SetUp() override {
        dir = test_support::make_temp_folder("bound_test");
        ASSERT_FALSE(dir.empty());
        program = dir + "/program";
        // The literal is split because \x would also take the E as a hexadecimal digit. The whole
        // text is 28 bytes, which is the payload start expected below.
        write_file(program, "\x7f" "ELF the program's own bytes");
    }
    void TearDown() override {
        // Tests point these globals at strings that end with the fixture or the test, so they are
        // set back before the strings go.
        bound_program_path = "/proc/self/exe";
        bind_source_program = nullptr;
        (void)test_support::remove_temp_folder(dir);
    }
    std::string dir, program;
};

// Read as a little-endian 32-bit value this is 0xD000A: 0x000A in the low half and 0x000D in the
// high half.
const uint8_t flags_bytes[4] = {0x0A, 0x00, 0x0D, 0x00};
// sizeof takes in the closing zero unit, so the stored item is 13 units, 26 bytes.
const char16_t line_units[] = u"MAXWS=64M -x";

TEST_F(Bound, PayloadItemsAreFoundAndADamagedPayloadIsNoneAtAll) {
    std::string ws(1000, 'w');
    append_items(program, {{BOUND_WORKSPACE, ws.data(), ws.size(), -1},
                           {BOUND_HOST_FLAGS, flags_bytes, 4, -1},
                           {BOUND_COMMAND_LINE, line_units, sizeof line_units, -1}});
    EXPECT_EQ(payload_start_of(program), 28u);
    EXPECT_EQ(item_of(program, BOUND_WORKSPACE), ws);
    EXPECT_EQ(item_of(program, BOUND_HOST_FLAGS), std::string("\x0A\x00\x0D\x00", 4));
    EXPECT_EQ(item_of(program, BOUND_BUILD_ID), "<none>");

    std::string good = read_file(program);
    size_t n = good.size();
    // Each case changes one byte of a good file. Trailer fields are placed from the end of the
    // file, and fields of the first item from the payload start, 28. The length case turns 1000
    // (0x03E8) into 0x7FE8, 32744, far more than the file holds.
    struct damage { const char* what; size_t at; char value; } cases[] = {
        {"magic", n - 32, 'X'},
        {"version", n - 24, 2},
        {"check word", n - 1, 0},
        {"start beyond the trailer", n - 14, 0x7f},
        {"count", n - 20, 9},
        {"an item's length", 28 + 8 + 1, 0x7f},
        {"an item's reserved word", 28 + 4, 1},
    };
    for (const damage& d : cases) {
        std::string bad = good;
        bad[d.at] = d.value;
        write_file(program, bad);
        EXPECT_EQ(payload_start_of(program), bad.size()) << d.what;
        // The workspace item's own bytes are intact in these cases, yet it must not be found: one
        // bad field rejects the whole payload.
        EXPECT_EQ(item_of(program, BOUND_WORKSPACE), "<none>") << d.what;
    }
    // cut anywhere: the trailer is gone or no longer matches
    for (size_t cut : {n - 1, n - 31, n / 2, size_t(20)}) {
        write_file(program, good.substr(0, cut));
        EXPECT_EQ(payload_start_of(program), cut) << cut;
    }
}

TEST_F(Bound, StartUpReadsFlagsCommandLineAndBuildIdentifier) {
    bound_program_path = program.c_str();
    // Starts at 1 so that the call is seen to clear it when the program has no payload.
    int present = 1;
    EXPECT_EQ(read_host_flags(&present), 0u);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(read_bound_command_line(), nullptr);
    EXPECT_EQ(load_bound_workspace(), 0);

    append_items(program, {{BOUND_HOST_FLAGS, flags_bytes, 4, -1},
                           {BOUND_COMMAND_LINE, line_units, sizeof line_units, -1}});
    EXPECT_EQ(read_host_flags(&present), 0xD000Au);
    EXPECT_EQ(present, 1);
    char16_t* line = read_bound_command_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::u16string(line), u"MAXWS=64M -x");
    // The caller owns the returned line and releases it with free.
    free(line);

    // an empty stored line replaces the process's by an empty one
    write_file(program, "prog");
    const char16_t empty[] = u"";
    append_items(program, {{BOUND_COMMAND_LINE, empty, sizeof empty, -1}});
    line = read_bound_command_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], 0);
    free(line);
    EXPECT_EQ(read_host_flags(&present), 0u);
    // This payload has a command line but no flags item. The flags read as 0 while present is
    // still 1, so present tells of the payload and not of the item.
    EXPECT_EQ(present, 1);
}

TEST_F(Bound, EmbeddedMaxwsComesFromTheCommandLine) {
    // The global will point at arrays on this test's stack, so the old pointer must be put back
    // before the test returns.
    char16_t* saved = command_line_copy;
    char16_t line[] = u" -x MAXWS=256M +s";
    command_line_copy = line;
    char16_t buffer[32];
    // The value ends at the space before +s, and the count, 4, leaves out the closing zero.
    EXPECT_EQ(embedded_maxws(buffer, 32), 4u);
    EXPECT_EQ(std::u16string(buffer), u"256M");
    // MAXWS= must begin a word. Inside XMAXWS= it does not count, and the result is 0.
    char16_t other[] = u" XMAXWS=1";
    command_line_copy = other;
    EXPECT_EQ(embedded_maxws(buffer, 32), 0u);
    command_line_copy = saved;
}

void set_latent(const char16_t* text) {
    size_t n = std::char_traits<char16_t>::length(text);
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), text, n * sizeof(char16_t));
    // The assignment takes its value from the right argument register, so the text goes there
    // first and the slot is released afterwards. The vector has n units and no closing zero.
    test_support::put(REG_RARG, v);
    sysvar_assign(SV_LX);
    release_slot(&Rarg.pocket);
}

void set_text(pocket* record, uint64_t at, const std::string& text) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record)) + at;
    // The whole field is cleared first, so nothing of a longer earlier text remains behind a
    // shorter one. Each byte of text then becomes the low byte of a two-byte unit, which is right
    // for the plain ASCII used here.
    memset(d, 0, 2 * BIND_TEXT_UNITS);
    for (size_t i = 0; i < text.size(); i++) d[2 * i] = uint8_t(text[i]);
}
void set_u32(pocket* record, uint64_t at, uint32_t v) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record)) + at;
    // Storing byte by byte gives little-endian order and needs no alignment of the offset.
    for (int i = 0; i < 4; i++) d[i] = uint8_t(v >> (8 * i));
}

TEST_F(Bound, BindCopiesTheProgramWithoutItsPayloadAndAddsTheWorkspace) {
    test_support::fresh_workspace();
    set_latent(u"⎕←'bound'");
    bind_source_program = program.c_str();
    std::string target = dir + "/app";
    pocket* record = bind_options();
    // A new record starts with flags 12. The test replaces them by 2 below, so the bound file
    // shows whether the record's value or the default was used.
    EXPECT_EQ(le(std::string(static_cast<char*>(pocket_data(record)) + BIND_FLAGS, 8), 0, 4), 12u);
    set_text(record, BIND_TARGET, target);
    set_text(record, BIND_COMMAND_LINE, "MAXWS=64M");
    set_u32(record, BIND_FLAGS, 2);
    set_u32(record, BIND_KIND, 5);
    EXPECT_EQ(bind_build(record), 1);

    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set and at once put back. With a mask of 027
    // the expected mode is 0755 & ~027 = 0750.
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
    std::string bound = read_file(target);
    std::string original = read_file(program);
    EXPECT_EQ(payload_start_of(target), original.size());
    EXPECT_EQ(bound.substr(0, original.size()), original);
    std::string ws = item_of(target, BOUND_WORKSPACE);
    ASSERT_GT(ws.size(), 40u);
    EXPECT_EQ(uint8_t(ws[0]), 0xAA);
    EXPECT_EQ(ws[1], 3);
    // The low half is the 2 set in the record, and the build supplies the 0xD in the high half.
    EXPECT_EQ(le(item_of(target, BOUND_HOST_FLAGS), 0, 4), 0xD0002u);
    // Nine two-byte units and a closing zero make 20 bytes. The literal is split after "6\0"
    // because \0 followed by 4 would be read as one octal escape.
    EXPECT_EQ(item_of(target, BOUND_COMMAND_LINE), std::string("M\0A\0X\0W\0S\0=\0" "6\0" "4\0M\0\0\0", 20));
    EXPECT_EQ(le(item_of(target, BOUND_BUILD_ID), 0, 4), interpreter_build_id());
    // Kind 5 carries the build identifier and no engine version. Kind 3, bound further down,
    // carries the engine version and no build identifier.
    EXPECT_EQ(item_of(target, BOUND_ENGINE_VERSION), "<none>");
    // no temporary is left beside the target or in the temporary folder
    EXPECT_EQ(entries(dir), 2);  // program, app

    // a bound program bound again carries one payload, not two
    bind_source_program = target.c_str();
    std::string again = dir + "/again";
    record = bind_options();
    set_text(record, BIND_TARGET, again);
    set_u32(record, BIND_KIND, 3);
    EXPECT_EQ(bind_build(record), 1);
    // The source already had a payload, but the new one starts at the original program's length,
    // so the old one was left out of the copy.
    EXPECT_EQ(payload_start_of(again), original.size());
    EXPECT_EQ(item_of(again, BOUND_BUILD_ID), "<none>");
    EXPECT_EQ(item_of(again, BOUND_ENGINE_VERSION).size(), 4u);

    // other kinds are not built here; a missing target refuses and leaves nothing
    set_u32(record, BIND_KIND, 2);
    EXPECT_EQ(bind_build(record), 0);
    set_u32(record, BIND_KIND, 5);
    set_text(record, BIND_TARGET, dir + "/no/such/folder/app");
    EXPECT_EQ(bind_build(record), 0);
    bind_reset();
    EXPECT_EQ(root_slot(43), 0u);
}

TEST_F(Bound, ALatentExpressionIsRequired) {
    test_support::fresh_workspace();
    bind_source_program = program.c_str();
    pocket* record = bind_options();
    set_text(record, BIND_TARGET, dir + "/app");
    // A fresh workspace has no latent expression. The result is -1, distinct from the 0 for a kind
    // or target that can't be built, and no target file may appear.
    EXPECT_EQ(bind_build(record), -1);
    struct stat st;
    EXPECT_NE(stat((dir + "/app").c_str(), &st), 0);
}

TEST(BindKind, NamesMatchWithoutRegardToCase) {
    EXPECT_EQ(bind_kind_from_name(u"standalonenativeexe"), 5);
    EXPECT_EQ(bind_kind_from_name(u"NativeExe"), 3);
    // 0 is the answer for a name that is recognised, unlike the -1 for an unknown one. The next
    // line shows that the whole name must match, not just its beginning.
    EXPECT_EQ(bind_kind_from_name(u"ActiveXControl"), 0);
    EXPECT_EQ(bind_kind_from_name(u"NativeExeX"), -1);
    EXPECT_EQ(bind_kind_from_name(u""), -1);
}

}  // namespace

namespace {

// The interpreter program beside this test program's folder.
std::string interpreter_path() {
    // readlink adds no closing zero, so one byte is kept free for it. Two path parts are then cut
    // off: /x/tests/prog gives /x/tavrel. On failure the path is empty, so the caller's stat fails
    // and the test is skipped.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string s = self;
    s = s.substr(0, s.rfind('/'));  // .../tests
    return s.substr(0, s.rfind('/')) + "/tavrel";
}

std::string run_program(const std::string& path) {
    // A program that hangs is ended after 20 seconds, and its empty input keeps it from waiting
    // for a user. The shell adds the exit status as a last line after both output streams, so one
    // string carries everything to check.
    std::string cmd = "timeout 20 " + path + " </dev/null 2>&1; echo \"exit $?\"";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

TEST_F(Bound, ABoundInterpreterStartsFromItsOwnPayload) {
    std::string interpreter = interpreter_path();
    struct stat st;
    if (stat(interpreter.c_str(), &st) != 0) GTEST_SKIP() << "no interpreter at " << interpreter;
    test_support::fresh_workspace();
    // The second statement ends the interpreter. Without it the session would go on after the text
    // is printed, and the exit status would not show that the expression ran to its end.
    set_latent(u"⎕←'started from the bound workspace' ⋄ ⎕OFF");
    bind_source_program = interpreter.c_str();
    std::string target = dir + "/app";
    pocket* record = bind_options();
    set_text(record, BIND_TARGET, target);
    set_u32(record, BIND_FLAGS, 2);
    set_u32(record, BIND_KIND, 5);
    ASSERT_EQ(bind_build(record), 1);
    std::string out = run_program(target);
    // Its workspace is loaded and the program runs the latent expression
    // and ends by itself.
    EXPECT_NE(out.find("started from the bound workspace\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("is not a ws."), std::string::npos) << out;
    // The search runs from the end, so it finds the line added by the shell even if the program
    // printed "exit " itself.
    EXPECT_EQ(out.substr(out.rfind("exit ")), "exit 0\n") << out;
}

}  // namespace

}  // namespace bound_test
