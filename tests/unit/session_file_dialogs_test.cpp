// The session's file dialog: its modes, the workspace filter, the proposal
// split into name and folder, the Documents folder, and what reaches the
// caller (cancel, suppression, a name too long for the caller or the
// dialog's buffer, the check box's command).
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "../../platform/dialogs/file_dialog.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/config_lookup.h"
#include "../../session/session_file_dialogs.h"
#include "temp_root.h"

namespace session_file_dialogs_test {

namespace {

file_dialog_request last;
int shown = 0;
std::u16string answer;
int set_command = 0;

bool fake_show(file_dialog_request* r, std::u16string* chosen) {
    last = *r;
    shown++;
    if (set_command) *r->command = set_command;
    *chosen = answer;
    return !answer.empty();
}

std::u16string text32(const char32_t* t) {
    std::u16string s;
    for (; *t; t++) s += char16_t(*t < 0x10000 ? *t : u'#');
    return s;
}

struct SessionFileDialogs : ::testing::Test {
    bool (*saved)(file_dialog_request*, std::u16string*) = file_dialog_show;
    void SetUp() override {
        file_dialog_show = fake_show;
        shown = set_command = 0;
        answer.clear();
        questions_reset();
        unsetenv("TAVREL_NOPOPUPS");
    }
    void TearDown() override {
        file_dialog_show = saved;
        unsetenv("TAVREL_NOPOPUPS");
        unsetenv("SESSION_FILE");
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("Captions\\FILEOPEN");
    }
};

}  // namespace

TEST_F(SessionFileDialogs, TwelveModesInTheirOrder) {
    struct { int command; const char16_t* caption; bool save; bool templ; } rows[] = {
        {16386, u"Load Workspace", false, true},   {16388, u"Save Workspace", true, true},
        {16389, u"Copy Workspace", false, true},   {16403, u"PCopy Workspace", false, true},
        {16390, u"Drop Workspace", false, false},  {16397, u"Load Session", false, false},
        {16399, u"Save Session", true, false},     {16400, u"XLoad Workspace", false, true},
        {16485, u"Load Log", false, false},        {16487, u"Save Log", true, false},
        {16696, u"Open source file", false, false}, {16698, u"Save source file", true, false},
    };
    for (auto& r : rows) {
        const file_dialog_mode* m = file_dialog_mode_of(r.command);
        ASSERT_NE(m, nullptr) << r.command;
        EXPECT_EQ(std::u16string(m->caption), r.caption);
        EXPECT_EQ(m->save, r.save);
        EXPECT_EQ(m->dialog_template != nullptr, r.templ);
    }
    EXPECT_EQ(file_dialog_mode_of(16385), nullptr);
}

TEST_F(SessionFileDialogs, WorkspaceFilterFromTheExtensionList) {
    char16_t f[256];
    struct { const char16_t* list; const char16_t* text; } rows[] = {
        {u".tws:.old", u"Workspaces|*.tws;*.old;|All Files (*.*)|*.*"},
        {u"::.tws:", u"Workspaces|*.tws;|All Files (*.*)|*.*"},
        {u"", u"Workspaces||All Files (*.*)|*.*"},
    };
    for (auto& r : rows) {
        build_workspace_filter(r.list, f);
        // an empty pattern ends the list early: read the parts by hand
        std::u16string s = filter_text(f);
        if (!*r.list) {
            EXPECT_EQ(std::u16string(f), u"Workspaces");
            EXPECT_EQ(f[11], 0);
            continue;
        }
        EXPECT_EQ(s, r.text);
    }
    // an extension that no longer fits: only all files are offered
    std::u16string big = u".tws:" + std::u16string(230, u'x');
    build_workspace_filter(big.c_str(), f);
    EXPECT_EQ(filter_text(f), u"All Files (*.*)|*.*");
    std::u16string fits = u"." + std::u16string(200, u'y');
    build_workspace_filter(fits.c_str(), f);
    EXPECT_EQ(filter_text(f), u"Workspaces|*" + fits + u";|All Files (*.*)|*.*");
}

TEST_F(SessionFileDialogs, ProposalsSplitIntoNameAndFolder) {
    struct { const char16_t* proposal; const char16_t* file; const char16_t* folder; } rows[] = {
        {u"C:\\work\\.profile", u".profile.tws", u"C:\\work"},   // one leading dot: no extension
        {u"C:\\work\\a.b.c", u"a.b.c", u"C:\\work"},             // the last dot's part is kept
        {u"/home/u/ws/test", u"test.tws", u"/home/u/ws"},
        {u"/home/u/ws/test.old", u"test.old", u"/home/u/ws"},
        {u"plain", u"plain.tws", u"/cur"},                        // no folder: the current one
        {u"d:..", u"...tws", u"d:"},
        {u"/", u"", u"/"},
    };
    for (auto& r : rows) {
        file_proposal p = split_proposal(r.proposal, u".tws", u"/cur");
        EXPECT_EQ(p.file, r.file) << std::string(p.file.begin(), p.file.end());
        EXPECT_EQ(p.folder, r.folder) << std::string(p.folder.begin(), p.folder.end());
    }
}

TEST_F(SessionFileDialogs, DocumentsFolderIsXdgsElseHome) {
    std::string tmpl_path = test_support::make_temp_folder("docs");
    char* tmpl = tmpl_path.data();
    ASSERT_FALSE(tmpl_path.empty());
    std::string dir = tmpl;
    const char* home = getenv("HOME");
    std::string saved_home = home ? home : "";
    setenv("XDG_DOCUMENTS_DIR", dir.c_str(), 1);
    EXPECT_EQ(documents_folder(), std::u16string(dir.begin(), dir.end()));
    // from the user-dirs file, $HOME expanded
    unsetenv("XDG_DOCUMENTS_DIR");
    mkdir((dir + "/Docs").c_str(), 0700);
    std::ofstream(dir + "/user-dirs.dirs") << "# made by a test\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    std::string docs = dir + "/Docs";
    EXPECT_EQ(documents_folder(), std::u16string(docs.begin(), docs.end()));
    // a documents folder that is not there: the home folder
    rmdir(docs.c_str());
    EXPECT_EQ(documents_folder(), std::u16string(dir.begin(), dir.end()));
    // a session dialog with no session file proposes def.tse there
    unsetenv("SESSION_FILE");
    char32_t path[DIALOG_PATH_CHARS];
    workspace_file_dialog(0, path, 16397);
    EXPECT_EQ(last.file, u"def.tse");
    EXPECT_EQ(last.folder, std::u16string(dir.begin(), dir.end()));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", saved_home.c_str(), 1);
    unlink((dir + "/user-dirs.dirs").c_str());
    rmdir(dir.c_str());
}

TEST_F(SessionFileDialogs, WhatTheCallerGets) {
    char32_t path[DIALOG_PATH_CHARS];
    setenv("SESSION_FILE", "/srv/apl/mine.tse", 1);
    setenv("Captions\\FILEOPEN", "Tavrel: {TITLE}!", 1);
    answer = u"/srv/apl/other.tse";
    EXPECT_EQ(workspace_file_dialog(0, path, 16399), 16399);
    EXPECT_EQ(text32(path), u"/srv/apl/other.tse");
    EXPECT_EQ(last.caption, u"Tavrel: Save Session!");
    EXPECT_EQ(last.file, u"mine.tse");
    EXPECT_EQ(last.folder, u"/srv/apl");
    EXPECT_TRUE(last.save);
    EXPECT_EQ(filter_text(last.filter.c_str()), u"Session (*.tse)|*.tse|All Files (*.*)|*.*");
    // a character beyond 16 bits comes back as one
    answer = u"/a/\U0001F600.tse";
    workspace_file_dialog(0, path, 16397);
    EXPECT_EQ(path[3], U'\U0001F600');
    EXPECT_EQ(path[4], U'.');
    // cancelled: empty, the command as the check box left it
    answer.clear();
    set_command = 16400;
    EXPECT_EQ(workspace_file_dialog(0, path, 16386), 16400);
    EXPECT_EQ(path[0], 0u);
    set_command = 0;
    // a name too long is refused, never cut
    answer = u"/" + std::u16string(300, u'n');
    workspace_file_dialog(0, path, 16696);
    EXPECT_EQ(path[0], 0u);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text, u"The filename is too long");
    answer = u"/" + std::u16string(258, u'n');
    workspace_file_dialog(0, path, 16696);
    EXPECT_EQ(std::char_traits<char32_t>::length(path), 259u);
    // suppressed pop-ups: answered as cancelled, nothing shown
    config_lookup_install();
    setenv("TAVREL_NOPOPUPS", "1", 1);
    int before = shown;
    workspace_file_dialog(0, path, 16698);
    EXPECT_EQ(shown, before);
    EXPECT_EQ(path[0], 0u);
}

// A choice longer than the dialog's buffer is read whole, so it is refused
// aloud as too long, and no later dialog is handed it unasked.
TEST_F(SessionFileDialogs, AChoiceLongerThanTheBufferIsToldAndKeptForNoOne) {
    file_dialog_show = saved;
    test_support::temp_folder base("session_file_dialogs_long");
    ASSERT_FALSE(base.path.empty());
    std::string dir = base.path;
    while (dir.size() < 1100) {   // short names: Linux refuses a name over 255 bytes
        dir += "/d123456789";
        mkdir(dir.c_str(), 0700);
    }
    std::string ws = dir + "/deep.tws";
    char32_t out[DIALOG_PATH_CHARS];
    file_dialog_reset();
    file_dialog_script({std::u16string(ws.begin(), ws.end())});
    EXPECT_EQ(workspace_file_dialog(0, out, 16388), 16388);
    EXPECT_EQ(out[0], 0u);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text, u"The filename is too long");
    file_dialog_script({u""});
    workspace_file_dialog(0, out, 16388);
    EXPECT_FALSE(file_dialog_script_pending());
    EXPECT_EQ(out[0], 0u);
    file_dialog_reset();
}

TEST_F(SessionFileDialogs, TheCheckBoxTurnsLoadAndCopyAndClearsMarksOnSave) {
    file_dialog_show = saved;   // the layer's dialog with the mode's template
    std::string ws = test_support::temp_root() + "/session_file_dialogs_box.tws";
    std::ofstream(ws) << "x";
    std::u16string path(ws.begin(), ws.end());
    char32_t out[DIALOG_PATH_CHARS];
    struct row {
        int command;
        std::vector<std::u16string> answers;
        int result;
    } rows[] = {
        {16386, {path, u"[ ]"}, 16400},   // unticked, Load becomes XLoad
        {16386, {path}, 16386},           // no answer for the box: it stays ticked
        {16400, {path, u"[x]"}, 16386},
        {16389, {path, u"[x]"}, 16403},   // ticked, Copy becomes PCopy
        {16403, {path, u"[ ]"}, 16389},
        {16403, {path, u"[x]"}, 16403},
        {16386, {u"", u"[ ]"}, 16386},    // cancelled: the box is not asked
    };
    for (const row& r : rows) {
        file_dialog_reset();
        file_dialog_script(r.answers);
        EXPECT_EQ(workspace_file_dialog(0, out, r.command), r.result) << r.command;
        EXPECT_EQ(text32(out), r.answers[0].empty() ? u"" : path) << r.command;
        file_dialog_reset();
    }
    // Save As: the box starts clear whatever was left; ticking it asks for the marks to go
    for (bool tick : {false, true}) {
        save_dialog_option = 1;
        std::u16string fresh = path.substr(0, path.size() - 7) + u"new.tws";
        std::vector<std::u16string> answers{fresh};
        if (tick) answers.push_back(u"[x]");
        file_dialog_script(answers);
        EXPECT_EQ(workspace_file_dialog(0, out, 16388), 16388);
        EXPECT_EQ(save_dialog_option, tick ? 1 : 0);
        file_dialog_reset();
    }
    // typed on the terminal: the box is a question on the question row
    static std::u16string typed;
    static std::u16string asked;
    typed = path;
    file_dialogs_set_asker([](const char16_t*, const char16_t*, std::u16string* p) {
        *p = typed;
        return 1;
    });
    questions_set_asker([](const char16_t* caption, const char16_t* text, const std::vector<int>&, int dflt) {
        asked = std::u16string(caption) + u"|" + text + (dflt == IDYES ? u"|Yes" : u"|No");
        return IDNO;
    });
    EXPECT_EQ(workspace_file_dialog(0, out, 16386), 16400);
    EXPECT_EQ(asked, u"Load Workspace|Run \u2395LX after loading?|Yes");
    EXPECT_EQ(workspace_file_dialog(0, out, 16389), 16389);   // No leaves Copy as it is
    EXPECT_EQ(asked, u"Copy Workspace|Protect names already defined?|No");
    file_dialogs_set_asker(nullptr);
    questions_set_asker(nullptr);
    file_dialog_reset();
    unlink(ws.c_str());
}

}  // namespace session_file_dialogs_test
