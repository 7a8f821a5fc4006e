// Linked files ask their questions and show their error boxes through the
// platform layer's message boxes: scripted answers are taken, and without
// one the default button answers.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include "file_links.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/link_editor.h"
#include "../../session/link_questions.h"
#include "../../session/link_save.h"
#include "../../session/status_field.h"
#include "test_support.h"

namespace link_questions_test {

using test_support::fresh_workspace;

namespace {

// One folder for the whole process, removed when it ends.
std::string dir() {
    // Built on the first call and shared by every test here, so files one test leaves behind are
    // still there for the next. Each test therefore uses file names of its own.
    static test_support::temp_folder f("tavrel_link_questions_");
    EXPECT_FALSE(f.path.empty());
    return f.path;
}

// Writes the bytes and then sets the file's time by hand. Two writes in the same second would
// otherwise carry nearly the same stamp; here they can be placed 100 seconds apart. A file that
// can't be opened marks the test as failed but does not stop it.
void write_file(const std::string& p, const std::string& b, time_t mtime) {
    FILE* f = fopen(p.c_str(), "wb");
    if (!f) {
        ADD_FAILURE() << "cannot write " << p;
        return;
    }
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    // Has to follow fclose: closing flushes the buffered bytes, and that write would put the
    // current time back on the file.
    struct utimbuf u{mtime, mtime};
    utime(p.c_str(), &u);
}

// Widens byte by byte without decoding, so it is right for ASCII paths only.
std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Builds the string from the returned length and so does not depend on a terminator in the buffer.
std::u32string link_name(pocket* link) {
    char32_t buf[FILE_NAME_MAX + 1];
    uint64_t n = file_link_name_copy(link, buf);
    return std::u32string(buf, n);
}

class LinkQuestions : public ::testing::Test {
protected:
    // holder carries the link from one read to the next within a test. A second read of the same
    // path is therefore compared with what the first one saw, and a test that wants a first read
    // again releases the slot.
    temps_node holder, result;
    // Copied when the fixture is constructed, before a test body can put its own load and save in
    // place.
    save_answer_store kept_answers = save_answers;
    void SetUp() override {
        fresh_workspace();
        questions_reset();
        link_questions_install();
        temps_push(&holder, nullptr);
        temps_push(&result, nullptr);
    }
    // The hooks and the answer store are globals and would act in the next test if left set. The
    // temps nodes come off in the reverse of the order they were pushed, and their words are
    // released only once they are off the list.
    void TearDown() override {
        link_question_hook = nullptr;
        link_error_hook = nullptr;
        link_note_hook = nullptr;
        save_answers = kept_answers;
        session_status_text(nullptr);
        questions_reset();
        temps_pop(&result);
        temps_pop(&holder);
        release_word(result.pocket);
        release_word(holder.pocket);
    }
    // Gives 0 when text was read, -1 when the user chose to go on without it, and a positive code
    // otherwise, such as 22 when creating a missing file is declined.
    int read(const std::string& path) {
        std::u32string p = u32(path);
        return file_link_read(p.data(), p.size(), &holder.pocket, &result.pocket, LINK_NOTES);
    }
    // Needs at least one question in the transcript, since back() on an empty one is undefined.
    const question_record& last() { return questions_transcript().back(); }
};

TEST_F(LinkQuestions, CreatingAMissingFileIsAskedWithNoAsTheDefault) {
    std::string p = dir() + "/missing.txt";
    unlink(p.c_str());
    EXPECT_EQ(read(p), 22);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(last().kind, "message");
    EXPECT_EQ(last().text, u"The specified file does not exist. Do you want to create it?");
    EXPECT_EQ(last().flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(last().answer, IDNO);
    EXPECT_NE(access(p.c_str(), F_OK), 0);
    // The transcript is not reset between the two reads, which is why the count below is 2 and not
    // 1.
    questions_script({IDYES});
    EXPECT_EQ(read(p), 0);
    EXPECT_EQ(access(p.c_str(), F_OK), 0);
    EXPECT_EQ(questions_transcript().size(), 2u);
}

TEST_F(LinkQuestions, AChangedFileAsksWhatToDoAndANewLocationIsTyped) {
    std::string p = dir() + "/changed.txt", q = dir() + "/elsewhere.txt";
    write_file(p, "a\n", 1000000000);
    ASSERT_EQ(read(p), 0);
    // A first read has no earlier state to compare with, so nothing is asked, however old the file
    // is.
    ASSERT_TRUE(questions_transcript().empty());
    write_file(p, "b\n", 1000000100);
    write_file(q, "c\n", 1000000200);
    // no answer: the modified file's text is kept
    EXPECT_EQ(read(p), 0);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(last().kind, "task");
    EXPECT_EQ(last().caption, u16(p));
    // The ids used in this test: 100 keeps the modified file's text, 101 asks for a new location,
    // and 0 goes on without text.
    EXPECT_EQ(last().answer, 100);
    // continue without text
    write_file(p, "d\n", 1000000300);
    questions_script({0});
    // Declining does not settle the change: the next read asks again although the file was not
    // written in between, and that is where the scripted 101 is taken.
    EXPECT_EQ(read(p), -1);
    // a new location: the link then names that file
    questions_script({101});
    // The button and the typed text are scripted separately; choice 101 uses one of each.
    questions_script_text({u16(q)});
    EXPECT_EQ(read(p), 0);
    EXPECT_EQ(link_name(link_of_holder(holder.pocket)), u32(q));
    // The checksum must be that of the newly named file, so a link that changed only its name
    // would fail here.
    EXPECT_EQ(uint32_t(pword(link_of_holder(holder.pocket), FL_CHECKSUM)), file_content_checksum(q.c_str()));
}

TEST_F(LinkQuestions, AFailedReadShowsTheErrorBoxAndDecliningUtf8WritesNothing) {
    // A folder exists, so the question about creating a file does not come up, yet no text can be
    // read from it. That leaves the error box as the single entry in the transcript.
    std::string d = dir() + "/a_folder";
    mkdir(d.c_str(), 0700);
    int e = read(d);
    EXPECT_GT(e, 0);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(last().flags & MB_TYPEMASK, MB_OK);
    EXPECT_NE(last().text.find(u"with the specified file"), std::u16string::npos);

    std::string p = dir() + "/latin.txt";
    // E9 opens a three-byte sequence in UTF-8, and the letter t can't continue it, so these bytes
    // are not valid UTF-8 and the link records encoding 2. The check mark written below has no
    // place in Latin-1, which brings up the question.
    write_file(p, "\xE9t\xE9\n", 1000000000);
    // Drops what the failed read left in the slot, so the next read starts without a link.
    release_slot(&holder.pocket);
    ASSERT_EQ(read(p), 0);
    ASSERT_EQ(int(pword(link_of_holder(holder.pocket), FL_ENCODING)), 2);
    temps_node lines;
    temps_push(&lines, pocket_alloc(ET_NESTED, 1, 1));
    pocket* l = pocket_alloc(ET_WCHAR32, 1, 1);
    *static_cast<char32_t*>(pocket_data(l)) = U'✓';
    // The outer array is reached through lines.pocket again after the second allocation; a pointer
    // kept from before would go stale if the heap moved the block. The array takes over the
    // reference to l, so only lines is released at the end.
    static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[0] = as_word(l);
    questions_script({IDNO});
    uint32_t sum = 0;
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, LINK_NOTES, &sum), -1);
    EXPECT_EQ(last().text, u"The file cannot be written with the specified encoding, do you want to save as UTF-8?");
    EXPECT_EQ(last().caption, u16(p));
    // unanswered, Yes: written as UTF-8
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, LINK_NOTES, &sum), 0);
    // The default differs by question: Yes here, No for creating a missing file.
    EXPECT_EQ(last().answer, IDYES);
    EXPECT_EQ(int(pword(link_of_holder(holder.pocket), FL_ENCODING)), 3);
    temps_pop(&lines);
    release_word(lines.pocket);
}

// Remembered answers of the two confirmations, by key, as button ids.
std::u16string remembered_key;
int remembered_answer = 0;
// Holds a single key. For another one it returns 0 and leaves the caller's answer untouched, which
// leads to the box being shown.
int load_remembered(const char16_t* key, int* answer) {
    if (remembered_key != key) return 0;
    *answer = remembered_answer;
    return 1;
}
int save_remembered(const char16_t* key, int answer) {
    remembered_key = key;
    remembered_answer = answer;
    return 1;
}

TEST_F(LinkQuestions, ReadsAndWritesPostNotesToTheSessionStatusField) {
    std::string p = dir() + "/noted.txt";
    write_file(p, "a\n", 1000000000);
    ASSERT_EQ(read(p), 0);
    EXPECT_EQ(session_status_field(), u"Read content from \"" + u16(p) + u"\"");
    EXPECT_TRUE(status_message_showing());
    uint32_t sum = 0;
    temps_node lines;
    temps_push(&lines, pocket_alloc(ET_NESTED, 1, 0));
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, LINK_NOTES, &sum), 0);
    EXPECT_EQ(session_status_field(), u"Wrote text to \"" + u16(p) + u"\"");
    // notes off: the field keeps what it shows
    session_status_text(u"");
    EXPECT_FALSE(status_message_showing());
    // The write itself still succeeds with flags 0; only the note is left out.
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, 0, &sum), 0);
    EXPECT_EQ(session_status_field(), u"");
    temps_pop(&lines);
    release_word(lines.pocket);
}

TEST_F(LinkQuestions, RememberedAnswersAreTakenWithoutAsking) {
    save_answers.load = load_remembered;
    struct {
        const char16_t* key;
        int answer;
        int expected;  // the read's result
        bool created;
    } cases[] = {
        {u"CreateNonExistentTextFiles", IDYES, 0, true},
        {u"CreateNonExistentTextFiles", IDNO, 22, false},
        {u"SomethingElse", IDYES, 22, false},  // asked: the default No
    };
    for (auto& c : cases) {
        std::string p = dir() + "/remembered.txt";
        unlink(p.c_str());
        questions_reset();
        // Without this the link made in the previous row would still be in the slot, and the row
        // would not start as a first read.
        release_slot(&holder.pocket);
        remembered_key = c.key;
        remembered_answer = c.answer;
        EXPECT_EQ(read(p), c.expected);
        EXPECT_EQ(access(p.c_str(), F_OK) == 0, c.created);
        // In the last row the stored Yes belongs to another key, so the box appears and its
        // default No gives 22.
        EXPECT_EQ(questions_transcript().size(), remembered_key == u"SomethingElse" ? 1u : 0u);
    }

    // the UTF-8 question: a remembered No leaves the file as it was, unasked
    std::string p = dir() + "/latin_remembered.txt";
    write_file(p, "\xE9\n", 1000000000);
    release_slot(&holder.pocket);
    ASSERT_EQ(read(p), 0);
    temps_node lines;
    temps_push(&lines, pocket_alloc(ET_NESTED, 1, 1));
    pocket* l = pocket_alloc(ET_WCHAR32, 1, 1);
    *static_cast<char32_t*>(pocket_data(l)) = U'✓';
    static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[0] = as_word(l);
    questions_reset();
    remembered_key = u"EncodeToUTF8";
    remembered_answer = IDNO;
    uint32_t sum = 0;
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, LINK_NOTES, &sum), -1);
    EXPECT_TRUE(questions_transcript().empty());
    // A refused write leaves encoding 2 in place, so the next write meets the same question and
    // the remembered Yes can then change it to 3.
    EXPECT_EQ(int(pword(link_of_holder(holder.pocket), FL_ENCODING)), 2);
    remembered_answer = IDYES;
    EXPECT_EQ(file_link_write(link_of_holder(holder.pocket), &lines.pocket, LINK_NOTES, &sum), 0);
    EXPECT_TRUE(questions_transcript().empty());
    EXPECT_EQ(int(pword(link_of_holder(holder.pocket), FL_ENCODING)), 3);
    temps_pop(&lines);
    release_word(lines.pocket);
}

// The box carries a check box; ticked, the answer given is remembered under
// the question's key and the next read takes it unasked. A stored -1 is no
// answer: the box is shown again.
TEST_F(LinkQuestions, TickingTheCheckBoxRemembersTheAnswer) {
    save_answers.load = load_remembered;
    save_answers.save = save_remembered;
    struct {
        // The tick is a flag added to the button id, so one number scripts both.
        int scripted;     // the button pressed, with the tick
        int remembered;   // what the store holds afterwards (0: untouched)
        bool created;
    } cases[] = {
        {IDNO, 0, false},
        {IDNO | QUESTION_TICKED, IDNO, false},
        {IDYES | QUESTION_TICKED, IDYES, true},
    };
    for (auto& c : cases) {
        std::string p = dir() + "/silenced.txt";
        unlink(p.c_str());
        questions_reset();
        release_slot(&holder.pocket);
        // Matches no question's key, so the first read of each row has to show the box.
        remembered_key = u"none";
        remembered_answer = 0;
        questions_script({c.scripted});
        read(p);
        ASSERT_EQ(questions_transcript().size(), 1u);
        EXPECT_EQ(last().check_text, u"Don't show me this message again");
        EXPECT_EQ(last().ticked, c.remembered != 0);
        EXPECT_EQ(remembered_answer, c.remembered);
        EXPECT_EQ(remembered_key, c.remembered ? u"CreateNonExistentTextFiles" : u"none");
        EXPECT_EQ(access(p.c_str(), F_OK) == 0, c.created);
        // asked again only when nothing was remembered
        unlink(p.c_str());
        release_slot(&holder.pocket);
        // Nothing is scripted for this read. In the unticked row the box returns and its default
        // No creates nothing, for 2 questions in all; in the ticked rows the stored answer decides
        // and the count stays 1.
        read(p);
        EXPECT_EQ(questions_transcript().size(), c.remembered ? 1u : 2u);
        EXPECT_EQ(access(p.c_str(), F_OK) == 0, c.created);
    }
    remembered_key = u"CreateNonExistentTextFiles";
    // The loader reports this -1 as found, so it is the code asking the question that must reject
    // it as an answer.
    remembered_answer = -1;
    questions_reset();
    release_slot(&holder.pocket);
    // The last row above created the file, and with it in place no question would come up.
    unlink((dir() + "/silenced.txt").c_str());
    read(dir() + "/silenced.txt");
    EXPECT_EQ(questions_transcript().size(), 1u) << "-1 remembers nothing";
}

// The save's confirmations: OK/Cancel before saving as text (Cancel asks
// the question again), Yes/No before overwriting a changed file; each
// ticked answer is remembered under its key and then taken unasked.
TEST_F(LinkQuestions, TheSaveConfirmationsAreRememberedUnderTheirKeys) {
    // TearDown does not restore these services, so the test keeps a copy from before the install
    // and puts it back itself.
    save_question_services kept = save_questions;
    link_editor_install();
    save_answers.load = load_remembered;
    save_answers.save = save_remembered;
    // the choices without the fix: 100 as text, 101 the file only, 102 discard
    struct {
        const char* what;
        unsigned flags;
        // The first entry answers the choice and the second its confirmation. After a cancelled
        // confirmation the choice is shown again and takes the third, so 100, IDCANCEL, 102 makes
        // three questions.
        std::vector<int> scripted;
        int answer;
        unsigned box;            // the confirmation's buttons and default
        const char16_t* key;     // remembered afterwards (empty: nothing)
        int remembered;
    } cases[] = {
        {"as text, OK ticked", 0, {100, IDOK | QUESTION_TICKED}, CHOICE_TEXT, MB_OKCANCEL | MB_DEFBUTTON1,
         u"SaveAsTextWarning", IDOK},
        {"as text, cancelled, then discarded", 0, {100, IDCANCEL, 102}, CHOICE_DISCARD, MB_OKCANCEL | MB_DEFBUTTON1,
         u"", 0},
        {"overwrite, Yes ticked", SAVE_FILE_CHANGED, {101, IDYES | QUESTION_TICKED}, CHOICE_FILE,
         MB_YESNO | MB_DEFBUTTON2, u"OverwriteChangedFile", IDYES},
    };
    for (auto& c : cases) {
        questions_reset();
        remembered_key = u"";
        remembered_answer = 0;
        questions_script(c.scripted);
        EXPECT_EQ(save_file_content_dialog(U"/x.txt", 6, SAVE_LINKED | SAVE_NO_FIX | c.flags), c.answer) << c.what;
        ASSERT_EQ(questions_transcript().size(), c.scripted.size()) << c.what;
        // Entry 0 is the choice and entry 1 the confirmation. The masks keep just the button set
        // and the default button.
        EXPECT_EQ(questions_transcript()[1].flags & (MB_TYPEMASK | MB_DEFMASK), c.box) << c.what;
        EXPECT_EQ(remembered_key, c.key) << c.what;
        EXPECT_EQ(remembered_answer, c.remembered) << c.what;
        if (!c.remembered) continue;
        // remembered: only the choice is asked
        questions_reset();
        // The key and answer saved by the first run are deliberately left in place. Only the
        // choice is scripted, and a confirmation shown after all would make the count 2.
        questions_script({c.scripted[0]});
        EXPECT_EQ(save_file_content_dialog(U"/x.txt", 6, SAVE_LINKED | SAVE_NO_FIX | c.flags), c.answer) << c.what;
        EXPECT_EQ(questions_transcript().size(), 1u) << c.what;
    }
    save_questions = kept;
}

// The editor's save question offers its "remember" box the same way.
TEST_F(LinkQuestions, TheSaveQuestionsRememberBoxIsTicked) {
    save_question_services kept = save_questions;
    link_editor_install();
    static const char16_t* const texts[] = {u"Fix as code\nin the workspace", u"Only save file to disk"};
    // Runs parallel to texts. Buttons are numbered from 100 in this order, so 101 picks the second
    // entry and returns CHOICE_FILE.
    static const int ids[] = {CHOICE_FIX, CHOICE_FILE};
    struct { int scripted; int answer; bool remember; } cases[] = {
        {101 | QUESTION_TICKED, CHOICE_FILE, true},
        {100, CHOICE_FIX, false},
        {IDCANCEL | QUESTION_TICKED, SAVE_CANCEL, true},
    };
    for (auto& c : cases) {
        questions_script({c.scripted});
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // directions, and also when the question is cancelled.
        bool remember = !c.remember;
        EXPECT_EQ(save_questions.choose(u"Save file content", u"", texts, ids, 2, u"Remember for .apln files", &remember),
                  c.answer);
        EXPECT_EQ(remember, c.remember);
        EXPECT_EQ(last().check_text, u"Remember for .apln files");
    }
    save_questions = kept;
}

}  // namespace

}  // namespace link_questions_test
