// )WSID and )DROP: naming the workspace with the default extension, names
// too long or badly quoted, and deleting only the one workspace file a name
// stands for; a name's characters as the bytes of its path.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "host.h"
#include "syscmd.h"
#include "syscoms.h"
#include "test_support.h"

void wsid_command(char32_t* position);
void drop_command(char32_t* position);
void lib_command(char32_t* position);
void save_command_handler(char32_t* position);

namespace syscoms_test {

namespace {

std::u32string out;
void capture(uint32_t ch) { out += char32_t(ch); }

// Runs ")WORD rest" through the handler as the dispatcher would.
std::u32string run(void (*handler)(char32_t*), const std::u32string& line) {
    out.clear();
    syscmd_buffer_set_line(line.data(), line.size());
    size_t word_end = line.find(U' ');
    handler(syscmd_buffer + (word_end == std::u32string::npos ? line.size() : word_end));
    return out;
}

void make_file(const char* name, const char* bytes) {
    FILE* f = fopen(name, "wb");
    fputs(bytes, f);
    fclose(f);
}

bool exists(const char* name) { return access(name, F_OK) == 0; }

using test_support::in_temp_folder;

}  // namespace

TEST(WorkspaceCommands, WsidNamesTheWorkspace) {
    test_support::fresh_workspace();
    output_callback = capture;
    struct row { const char32_t* line; const char32_t* said; };
    const row rows[] = {
        {U")WSID", U"is CLEAR WS\n"},
        {U")WSID foo", U"was CLEAR WS\n"},
        {U")WSID", U"is foo.tws\n"},
        {U")WSID \"my ws\"", U"was foo.tws\n"},
        {U")WSID", U"is my ws.tws\n"},
        {U")WSID dir/bare.", U"was my ws.tws\n"},   // a final "." means no extension
        {U")WSID", U"is dir/bare.\n"},
        {U")WSID my ws", U"unacceptable char\n"},
        {U")WSID x.y", U"was dir/bare.\n"},
        {U")WSID", U"is x.y\n"},
    };
    for (const row& r : rows) EXPECT_EQ(run(wsid_command, r.line), r.said) << std::u32string(r.line).size();
    // a name that would not fit is refused whole, with or without the extension
    std::u32string long_name(256, U'n');
    EXPECT_EQ(run(wsid_command, U")WSID " + long_name), U"name too long\n");
    EXPECT_EQ(run(wsid_command, U")WSID " + std::u32string(300, U'n')), U"name too long\n");
    EXPECT_EQ(run(wsid_command, U")WSID"), U"is x.y\n");
}

TEST(WorkspaceCommands, DropDeletesOnlyTheOneWorkspaceANameStandsFor) {
    test_support::fresh_workspace();
    output_callback = capture;
    in_temp_folder t;
    const char* ws = "\xAA\x03 image";
    make_file("a.tws", ws);
    make_file("b.tws", ws);
    make_file("b", ws);
    make_file("c.tws", "not a workspace");
    make_file("d.tws", "\xAA\x07 session");

    EXPECT_EQ(run(drop_command, U")DROP b"), U"Multiple possibilities:\n  b.tws\n  b.\n");
    EXPECT_TRUE(exists("b.tws") && exists("b"));
    std::u32string said = run(drop_command, U")DROP a");
    EXPECT_FALSE(exists("a.tws"));
    EXPECT_EQ(said.back(), U'\n');  // the time of the deletion
    EXPECT_EQ(run(drop_command, U")DROP a"), U"ws not found\n");
    EXPECT_EQ(run(drop_command, U")DROP c"), U"ws not found\n");
    EXPECT_EQ(run(drop_command, U")DROP d"), U"ws not found\n");
    EXPECT_TRUE(exists("c.tws") && exists("d.tws"));
    run(drop_command, U")DROP b.");
    EXPECT_FALSE(exists("b"));
    EXPECT_TRUE(exists("b.tws"));
    run(drop_command, U")DROP b.tws");
    EXPECT_FALSE(exists("b.tws"));
    EXPECT_EQ(run(drop_command, U")DROP two words"), U"unacceptable char\n");
}

TEST(WorkspaceCommands, LibListsTheWorkspaceFilesOfAFolderOrOfTheSearchPath) {
    test_support::fresh_workspace();
    output_callback = capture;
    in_temp_folder t;
    syscmd_line_open = 0;  // a line left open would be ended before the listing
    const char* ws = "\xAA\x03 image";
    ASSERT_EQ(mkdir("sub", 0755), 0);
    make_file("b.tws", ws);
    make_file("a.tws", ws);
    make_file("bare", ws);
    make_file("text.tws", "not a workspace");
    make_file("sub/Deep.tws", ws);
    std::u32string said = run(lib_command, U")LIB");
    // the search path is "." unless WSPATH says otherwise: its name, then the
    // workspaces by the names )LOAD takes back
    EXPECT_EQ(said, U".\n        a       b       bare    \n");
    said = run(lib_command, U")LIB sub");
    EXPECT_EQ(said, U"Deep    \n");  // names keep their case
    EXPECT_EQ(run(lib_command, U")LIB " + std::u32string(300, U'f')), U"name too long\n");
    EXPECT_EQ(run(lib_command, U")LIB nowhere"), U"");
}

TEST(WorkspaceCommands, SaveWritesOnlyOverTheFileTheWorkspaceCameFrom) {
    test_support::fresh_workspace();
    output_callback = capture;
    in_temp_folder t;
    EXPECT_EQ(run(save_command_handler, U")SAVE"), U"Not saved, this ws is CLEAR WS");
    syscmd_line_open = 0;
    std::u32string said = run(save_command_handler, U")SAVE mine");
    EXPECT_EQ(said.substr(0, 15), U"mine.tws saved ");
    EXPECT_TRUE(exists("mine.tws"));
    said = run(save_command_handler, U")SAVE");
    EXPECT_EQ(said.substr(0, 15), U"mine.tws saved ");
    // another file of that name is not the one ⎕WSID names
    make_file("other.tws", "\xAA\x03 image");
    EXPECT_EQ(run(save_command_handler, U")SAVE other"), U"Not saved, this ws is mine.tws");
    syscmd_line_open = 0;
    // a second name of the very same file is that file, whatever its times
    ASSERT_EQ(link("mine.tws", "alias.tws"), 0);
    EXPECT_EQ(run(save_command_handler, U")SAVE alias").substr(0, 16), U"alias.tws saved ");
    EXPECT_EQ(run(save_command_handler, U")SAVE " + std::u32string(300, U'n')), U"name too long\n");
    EXPECT_EQ(run(save_command_handler, U")SAVE no/such/folder/x"), U"Can't save - file could not be created.\n");
}

TEST(WorkspaceCommands, ANamesCharactersBecomeThePathsUtf8Bytes) {
    struct path_case {
        std::u32string name;
        size_t room;
        const char* bytes;  // nullptr: refused
    };
    const path_case cases[] = {
        {U"ws", 8, "ws"},
        {U"\u00e9t\u00e9", 8, "\xc3\xa9t\xc3\xa9"},
        {U"\u2373", 8, "\xe2\x8d\xb3"},
        {U"\U0001F600", 8, "\xf0\x9f\x98\x80"},
        {U"\U0010FFFF", 8, "\xf4\x8f\xbf\xbf"},
        // a surrogate or a value past the last character is no character
        {U"a\xd800", 8, nullptr},
        {std::u32string(1, char32_t(0x110000)), 8, nullptr},
        // the bytes and the terminator must fit
        {U"\U0001F600", 5, "\xf0\x9f\x98\x80"},
        {U"\U0001F600", 4, nullptr},
    };
    for (const path_case& c : cases) {
        char out[16];
        bool ok = utf32_to_path(c.name.c_str(), out, c.room);
        EXPECT_EQ(ok, c.bytes != nullptr) << c.room;
        if (ok && c.bytes) EXPECT_STREQ(out, c.bytes);
    }
}

}  // namespace syscoms_test
