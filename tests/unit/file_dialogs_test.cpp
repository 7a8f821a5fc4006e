// The layer's file and folder dialogs without a display: scripted answers
// checked against the dialog's flags and written into the caller's buffer,
// a choice too long for it kept for the retry or read whole by a caller
// whose buffer grows, the run's dialog script, and
// cancels when nobody can answer or pop-ups are suppressed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../../platform/dialogs/dialog_script.h"
#include "../../platform/dialogs/file_dialog.h"
#include "../../platform/dialogs/folder_dialog.h"
#include "../../platform/dialogs/popups.h"
#include "../../platform/dialogs/questions.h"
#include "startup.h"
#include "temp_root.h"

namespace file_dialogs_test {

namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct FileDialogs : ::testing::Test {
    std::string dir;
    std::u16string udir;
    char16_t buffer[512];
    OPENFILENAMEW ofn;
    void SetUp() override {
        dir = test_support::make_temp_folder("file_dialogs_test");
        udir = u16(dir);
        mkdir((dir + "/sub").c_str(), 0700);
        for (const char* f : {"/a.txt", "/b.txt", "/c.apl", "/sub/d.txt"}) {
            FILE* w = fopen((dir + f).c_str(), "w");
            fclose(w);
        }
        unsetenv("TAVREL_NOPOPUPS");
        unsetenv("TAVREL_DIALOG_SCRIPT");
        dialog_script_reload();
        file_dialog_reset();
        questions_reset();
        buffer[0] = 0;
        ofn = OPENFILENAMEW{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 512;
        ofn.lpstrInitialDir = udir.c_str();
        ofn.lpstrFilter = u"Text\0*.txt\0Code\0*.apl;*.tavrel\0All Files (*.*)\0*.*\0";
        ofn.nFilterIndex = 3;
        ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    }
    void TearDown() override {
        unsetenv("TAVREL_NOPOPUPS");
        unsetenv("TAVREL_DIALOG_SCRIPT");
        dialog_script_reload();
        file_dialog_reset();
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
    // The answer as a caller reads it: one path when a "/" stands before the
    // name, else the folder and the names up to the double NUL, NULs as "|".
    std::u16string answer() {
        if (ofn.nFileOffset && buffer[ofn.nFileOffset - 1] == u'/') return buffer;
        std::u16string s;
        for (int i = 0; i < 511 && (buffer[i] || buffer[i + 1]); i++) s += buffer[i] ? buffer[i] : u'|';
        return s;
    }
};

}  // namespace

TEST_F(FileDialogs, AnOpenAnswerIsTakenInTheInitialFolderWithItsOffsetsAndFilter) {
    file_dialog_script({u"c.apl"});
    ofn.nFilterIndex = 1;
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/c.apl");
    EXPECT_EQ(ofn.nFileOffset, udir.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, udir.size() + 3);
    EXPECT_EQ(ofn.nFilterIndex, 2u);  // the first filter whose pattern matches
    const file_dialog_record& r = file_dialog_transcript().back();
    EXPECT_EQ(r.kind, "open");
    EXPECT_EQ(r.title, u"Open");
    ASSERT_EQ(r.filters.size(), 6u);
    EXPECT_EQ(r.filters[3], u"*.apl;*.tavrel");
    EXPECT_TRUE(r.chosen);
    // the current filter is kept when it matches; a cancel changes nothing
    file_dialog_script({u"sub/../b.txt", u""});
    ofn.nFilterIndex = 3;
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/b.txt");
    EXPECT_EQ(ofn.nFilterIndex, 3u);
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(answer(), udir + u"/b.txt");
}

TEST_F(FileDialogs, RejectedAnswersMakeWayForTheNextAndRunningOutCancels) {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    ofn.lpstrDefExt = u"txt";
    // missing, a folder, then "a" with the default extension
    file_dialog_script({u"nothere.txt", u"sub", u"a"});
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/a.txt");
    file_dialog_script({u"nothere.txt"});
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    // with neither a script nor a terminal nobody can answer: cancelled at once
    EXPECT_FALSE(interactive_station());
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    EXPECT_FALSE(file_dialog_transcript().back().chosen);
}

TEST_F(FileDialogs, SeveralNamesComeAsTheFolderAndEachNameAndOneNameAsAPath) {
    ofn.Flags |= OFN_ALLOWMULTISELECT;
    file_dialog_script({u"\"a.txt\" \"b.txt\"", u"\"a.txt\""});
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"|a.txt|b.txt");
    EXPECT_EQ(ofn.nFileOffset, udir.size() + 1);
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/a.txt");
    // several names in one answer need the multiple choice; different folders never go
    ofn.Flags &= ~OFN_ALLOWMULTISELECT;
    file_dialog_script({u"\"a.txt\" \"b.txt\""});
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    ofn.Flags |= OFN_ALLOWMULTISELECT;
    file_dialog_script({u"\"a.txt\" \"sub/d.txt\""});
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
}

TEST_F(FileDialogs, AChoiceTooLongForTheBufferIsKeptForTheRetry) {
    ofn.Flags |= OFN_ALLOWMULTISELECT;
    ofn.nMaxFile = 8;
    file_dialog_script({u"\"a.txt\" \"b.txt\" \"c.apl\""});
    ASSERT_EQ(GetOpenFileNameW(&ofn), 0);
    ASSERT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    size_t needed = buffer[0] | size_t(buffer[1]) << 16;
    EXPECT_EQ(needed, udir.size() + 1 + 6 + 6 + 6 + 1);
    ofn.nMaxFile = uint32_t(needed);
    ASSERT_EQ(GetOpenFileNameW(&ofn), 1);  // no second answer is needed
    EXPECT_EQ(answer(), udir + u"|a.txt|b.txt|c.apl");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

std::u16string grown;
char16_t* grow_gives(size_t units, void*) {
    grown.assign(units, u'\0');
    return grown.data();
}
char16_t* grow_refuses(size_t, void*) { return nullptr; }

// A caller whose buffer grows is asked once and given the whole choice, or,
// when no larger buffer can be had, told it was too long; either way the
// choice is kept for nobody else.
TEST_F(FileDialogs, AGrowingCallerReadsALongChoiceWholeAndLeavesNothingKept) {
    struct {
        file_buffer_grow grow;
        int chosen;
        uint32_t error;
    } cases[] = {{grow_gives, 1, 0}, {grow_refuses, 0, FNERR_BUFFERTOOSMALL}};
    for (const auto& c : cases) {
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 8;
        ofn.Flags |= OFN_ALLOWMULTISELECT;
        file_dialog_script({u"\"a.txt\" \"b.txt\""});
        ASSERT_EQ(file_dialog_whole(&ofn, false, c.grow, nullptr), c.chosen);
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        if (c.chosen) {
            EXPECT_EQ(ofn.lpstrFile, grown.data());
            EXPECT_EQ(ofn.nMaxFile, udir.size() + 1 + 6 + 6 + 1);
            EXPECT_EQ(std::u16string(ofn.lpstrFile + ofn.nFileOffset), u"a.txt");
        }
        // the next dialog asks
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 512;
        file_dialog_script({u""});
        EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
        EXPECT_FALSE(file_dialog_script_pending());
    }
}

TEST_F(FileDialogs, ASaveTakesANewFileAndAsksBeforeReplacingOne) {
    ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    ofn.lpstrDefExt = u"apl";
    file_dialog_script({u"new"});
    ASSERT_EQ(GetSaveFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/new.apl");
    EXPECT_EQ(file_dialog_transcript().back().title, u"Save As");
    // a quote inside a name belongs to it: the answer is not cut at it
    file_dialog_script({u"sub/a\"b"});
    ASSERT_EQ(GetSaveFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/sub/a\"b.apl");
    // No to the replace question asks again; a missing folder is refused
    questions_script({IDNO, IDYES});
    file_dialog_script({u"a.txt", u"nofolder/x.txt", u"b.txt"});
    ASSERT_EQ(GetSaveFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/b.txt");
    ASSERT_EQ(questions_transcript().size(), 2u);
    EXPECT_EQ(questions_transcript()[0].text, u"a.txt already exists.\nDo you want to replace it?");
}

TEST_F(FileDialogs, SuppressedPopupsCancelWithoutTakingAnAnswer) {
    setenv("TAVREL_NOPOPUPS", "1", 1);
    file_dialog_script({u"a.txt"});
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    EXPECT_TRUE(file_dialog_script_pending());
    setenv("TAVREL_NOPOPUPS", "0", 1);
    EXPECT_EQ(GetOpenFileNameW(&ofn), 1);
}

TEST_F(FileDialogs, TheRunsDialogScriptAnswersBoxesAndDialogsInTurn) {
    setenv("TAVREL_DIALOG_SCRIPT", ("No|" + dir + "/sub|Cancel|" + dir + "/a.txt|").c_str(), 1);
    dialog_script_reload();
    EXPECT_TRUE(interactive_station());
    EXPECT_EQ(MessageBoxW(0, u"Go on?", u"T", MB_YESNO), IDNO);
    BROWSEINFOW bi{};
    char16_t name[MAX_PATH_UNITS];
    bi.pszDisplayName = name;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::u16string(name), u"sub");
    ILFree(chosen);
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);
    EXPECT_EQ(GetOpenFileNameW(&ofn), 1);
    EXPECT_EQ(answer(), udir + u"/a.txt");
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);  // the empty last answer cancels
    EXPECT_EQ(GetOpenFileNameW(&ofn), 0);  // and then there is none
}

TEST_F(FileDialogs, AFolderIsChosenUnderTheRootAndComputersAreCancelled) {
    PIDLIST_ABSOLUTE root = nullptr;
    ASSERT_EQ(SHParseDisplayName(udir.c_str(), &root), 0);
    BROWSEINFOW bi{};
    char16_t name[MAX_PATH_UNITS];
    bi.pidlRoot = root;
    bi.pszDisplayName = name;
    bi.lpszTitle = u"Pick a folder";
    // outside the root, missing, a file: each refused in turn
    file_dialog_script({u"/", u"nothere", u"a.txt", u"sub"});
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    char16_t path[MAX_PATH_UNITS];
    ASSERT_EQ(SHGetPathFromIDListW(chosen, path), 1);
    EXPECT_EQ(std::u16string(path), udir + u"/sub");
    ILFree(chosen);
    const file_dialog_record& r = file_dialog_transcript().back();
    EXPECT_EQ(r.title, u"Pick a folder");
    EXPECT_EQ(r.proposal, udir + u"/");
    // a file is taken when files are included
    bi.ulFlags = BIF_BROWSEINCLUDEFILES;
    file_dialog_script({u"a.txt"});
    chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::u16string(name), u"a.txt");
    ILFree(chosen);
    // no network or printers here
    for (uint32_t f : {BIF_BROWSEFORCOMPUTER, BIF_BROWSEFORPRINTER}) {
        bi.ulFlags = f;
        file_dialog_script({u"sub"});
        EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
        file_dialog_reset();
    }
    PIDLIST_ABSOLUTE net = nullptr;
    EXPECT_NE(SHGetFolderLocation(0, CSIDL_NETWORK, &net), 0);
    EXPECT_EQ(net, nullptr);
    ILFree(root);
}

TEST(PopupSettings, TheEnvironmentWinsAndReadsAtMostThreeCharacters) {
    struct {
        const char* value;
        long read;
    } cases[] = {{"1", 1}, {"0", 0}, {"", 0}, {"12345", 123}, {"x1", 0}, {"7y", 7}, {"-2", -2}};
    for (const auto& c : cases) {
        setenv("TAVREL_TEST_SETTING", c.value, 1);
        EXPECT_EQ(int_setting(u"TAVREL_TEST_SETTING"), c.read) << c.value;
    }
    unsetenv("TAVREL_TEST_SETTING");
    EXPECT_EQ(int_setting(u"TAVREL_TEST_SETTING"), 0);
    setenv("RunAsService", "1", 1);
    questions_script({IDOK});
    EXPECT_TRUE(interactive_station());
    EXPECT_TRUE(popups_suppressed());
    unsetenv("RunAsService");
    EXPECT_FALSE(popups_suppressed());
    questions_reset();
    EXPECT_TRUE(popups_suppressed());  // nobody to answer
}

}  // namespace file_dialogs_test
