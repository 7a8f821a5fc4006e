// The small platform stand-ins: handle numbers, atoms, global memory blocks
// and questions answered by script, asker or default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "../../platform/atoms/atoms.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/globalmem/globalmem.h"
#include "../../platform/handles/handles.h"

namespace platform_basics_test {

TEST(PlatformHandles, NumbersAreAbove512BelowTwoToThe31AndNeverReused) {
    int a = 1, b = 2;
    // A handle stands for a record pointer and a kind. A lookup that names a kind must match it,
    // and one without a kind finds any record.
    HANDLE h1 = handle_new(HK_WINDOW, &a);
    HANDLE h2 = handle_new(HK_PEN, &b);
    EXPECT_GT(h1, 512u);
    EXPECT_LT(h2, 0x80000000u);
    EXPECT_EQ(handle_record(h1, HK_WINDOW), &a);
    EXPECT_EQ(handle_record(h1, HK_PEN), nullptr);  // the wrong kind
    EXPECT_EQ(handle_record(h2), &b);
    handle_free(h1);
    EXPECT_EQ(handle_record(h1), nullptr);
    // The freed h1 is in the set as well, so handing its number out again would make an insert
    // fail.
    std::set<HANDLE> seen{h1, h2};
    for (int i = 0; i < 1000; i++) EXPECT_TRUE(seen.insert(handle_new(HK_BRUSH, &a)).second);
    EXPECT_EQ(handle_record(0), nullptr);
    // h2 is still live, so this also shows that consecutive handles are not numbered one apart.
    EXPECT_EQ(handle_record(h1 + 1), nullptr);
}

TEST(PlatformAtoms, CaseBlindCountedAndNumberedFromC000) {
    // Use counts outlive a test, so the table is emptied before they are compared.
    atoms_reset();
    ATOM a = GlobalAddAtomW(u"Tavrel.Array");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomW(u"TAVREL.array"), a);  // count 2
    EXPECT_EQ(GlobalFindAtomW(u"tavrel.ARRAY"), a);
    char16_t name[64];
    EXPECT_EQ(GlobalGetAtomNameW(a, name, 64), 12u);
    EXPECT_EQ(std::u16string(name), u"Tavrel.Array");  // the first spelling
    // A buffer of 4 takes three characters and the terminator; the answer leaves the terminator
    // out.
    EXPECT_EQ(GlobalGetAtomNameW(a, name, 4), 3u);      // cut, terminated
    EXPECT_EQ(std::u16string(name), u"Tav");
    // Zero means success. The two additions above need two deletions before the name is gone, and
    // a failed deletion answers the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Tavrel.Array"), a);  // one use left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"Tavrel.Array"), 0);
    EXPECT_EQ(GlobalDeleteAtom(a), a);  // unknown now
    EXPECT_EQ(GlobalAddAtomW(u""), 0);
    // An atom name holds at most 255 characters.
    EXPECT_EQ(GlobalAddAtomW(std::u16string(256, u'x').c_str()), 0);
    // A name of # and digits stands for the number itself; 49152 is 0xC000, where string atoms
    // begin.
    EXPECT_EQ(GlobalAddAtomW(u"#123"), 123);
    EXPECT_EQ(GlobalAddAtomW(u"#49152"), 0);  // not below the string atoms
    EXPECT_EQ(GlobalGetAtomNameW(123, name, 64), 4u);
    EXPECT_EQ(std::u16string(name), u"#123");
}

TEST(PlatformGlobalMemory, ExactSizesLocksAndDeadHandles) {
    // Compared with the count at the end, so blocks that were already live do not matter.
    size_t before = global_blocks_live();
    HGLOBAL h = GlobalAlloc(GHND, 7);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 7u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 7; i++) EXPECT_EQ(p[i], 0);
    // Zero here means that no lock is left, not that the call failed.
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalReAlloc(h, 9, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 9u);
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // GlobalFree answers 0 on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), h);  // twice is refused, not a double free
    EXPECT_EQ(global_blocks_live(), before);
}

namespace {
int asked = 0;
// Counts its calls, so the test can tell an asked question from one answered by script or default.
int ask_no(const char16_t*, const char16_t*, const std::vector<int>&, int) {
    asked++;
    return IDNO;
}
}  // namespace

TEST(PlatformQuestions, ScriptThenAskerThenDefaultAllRecorded) {
    questions_reset();
    EXPECT_EQ(message_box_default(MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(message_box_default(MB_OK | MB_DEFBUTTON3), IDOK);  // no third button
    EXPECT_EQ(message_box_buttons(MB_CANCELTRYCONTINUE | MB_HELP), (std::vector<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE, IDHELP}));

    // Each question takes the next answer, whether it is a message box or a task dialog: IDCANCEL
    // goes to the first and 42 to the second.
    questions_script({IDCANCEL, 42});
    EXPECT_EQ(MessageBoxW(0, u"Save?", u"Tavrel", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(task_dialog(0, u"Cap", u"Main", u"More", {{40, u"A"}, {42, u"B"}}, 40), 42);
    EXPECT_EQ(MessageBoxW(0, u"Sure?", u"Tavrel", MB_YESNO | MB_DEFBUTTON2), IDNO);  // default
    // The default 99 is not among the buttons, so the first button is taken.
    EXPECT_EQ(task_dialog(0, u"Cap", u"Main", nullptr, {{40, u"A"}, {41, u"B"}}, 99), 40);
    // The script is used up by now, so the asker's turn comes before the default.
    questions_set_asker(ask_no);
    EXPECT_EQ(MessageBoxW(0, u"Again?", u"Tavrel", MB_YESNO), IDNO);
    questions_set_asker(nullptr);
    EXPECT_EQ(asked, 1);
    // With true as the last argument the given answer comes back, with false it is 0.
    EXPECT_EQ(dialog_from_template(0, u"FIND", IDOK, true), IDOK);
    EXPECT_EQ(dialog_from_template(0, u"STATUS", IDOK, false), 0);

    const auto& t = questions_transcript();
    // Four message boxes, two task dialogs and two templates would be eight; see the indices below
    // for which entry each question got.
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0].text, u"Save?");
    EXPECT_EQ(t[0].caption, u"Tavrel");
    EXPECT_EQ(t[0].flags, unsigned(MB_YESNOCANCEL));
    EXPECT_TRUE(t[0].scripted);
    EXPECT_EQ(t[1].text, u"Main\nMore");
    EXPECT_FALSE(t[2].scripted);
    EXPECT_EQ(t[6].kind, "dialog");
    questions_reset();
}

// Nobody to answer: a box takes its default button, so a destructive
// question that names No as its default is safe unattended.
TEST(PlatformQuestions, ASuppressedBoxAnswersItsDefaultButton) {
    questions_reset();
    // With this variable set, a box with no scripted answer takes its default button: the first,
    // unless the flags name another.
    setenv("TAVREL_NOPOPUPS", "1", 1);
    EXPECT_EQ(MessageBoxW(0, u"Save?", u"Tavrel", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(0, u"Delete?", u"Tavrel", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxW(0, u"Go on?", u"Tavrel", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    questions_script({IDYES});
    EXPECT_EQ(MessageBoxW(0, u"Delete?", u"Tavrel", MB_YESNO | MB_DEFBUTTON2), IDYES);  // a script still answers
    // The environment belongs to the whole process, so a value left behind would change the
    // answers in later tests.
    unsetenv("TAVREL_NOPOPUPS");
    questions_reset();
}

}  // namespace platform_basics_test
