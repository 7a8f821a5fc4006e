// The Explorer's object operations, drops and status texts: the copy
// refusals and messages, replace all and cancel, moves, the OO refusal, new
// namespaces (every variable on the path asked about), a failed copy that
// leaves the destination as it was, delete with No, the drop block and the
// drops on the tree and on the list, the status bar's texts and flags.
#include <gtest/gtest.h>
#include "../../session/explorer_drag.h"
#include "../../platform/windows/window_extras.h"
#include "../../platform/comctl/imagelist_model.h"
#include <cstring>
#include <string>
#include <vector>
#include "explorer_test_support.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/explorer_drop.h"
#include "../../session/explorer_frame.h"
#include "../../session/explorer_names.h"
#include "util.h"

namespace explorer_ops_test {

namespace {

using namespace explorer_test_support;

// The confirm hook and the tests share these two lists: the names asked about are recorded in
// order, and the replies are taken from the front. They are file-level, so they outlive a test and
// have to be cleared before the next one.
std::vector<std::u16string> asked;
std::vector<int> answers;
// Stands in for the confirm dialog. As the tests use the replies, 1 replaces this object, 2
// cancels and 3 replaces this one and the rest. An empty queue replies 1, so an unexpected
// question does not stop an operation; a test that expects no question has to check the recorded
// names.
int answer_in_turn(void*, const char16_t* name, const char16_t*) {
    asked.push_back(name);
    if (answers.empty()) return 1;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}
int refreshes = 0;
// Takes the place of the refresh hook and only counts, so a test that needs the list to show a
// change has to fill it again itself.
void count_refresh(bool) { refreshes++; }

// Gives "(none)" when the path has no node, so a missing name cannot be mistaken for a value's
// description.
std::u16string description(const char16_t* path) {
    pocket* n = explorer_node_at(path);
    if (!n) return u"(none)";
    char16_t text[128] = {};
    describe_value_type(n, text, 128);
    return text;
}

// Only message boxes are gathered. Text prompts and delete confirmations go to the same
// transcript, and would upset the exact comparisons if they were let through.
std::vector<std::u16string> messages() {
    std::vector<std::u16string> out;
    for (const question_record& q : questions_transcript())
        if (q.kind == "message") out.push_back(q.caption + u": " + q.text);
    return out;
}

// Namespaces #.a and #.v both hold m and s, with values whose descriptions differ: m is a 2x3 int
// matrix in one and a scalar in the other, s a scalar in one and two characters in the other. The
// description at a path therefore tells which value won. Name c is only in #.a, so copying it to
// #.v raises no question.
struct ExplorerOps : ::testing::Test {
    explorer_on_form ex;
    void SetUp() override {
        test_support::fresh_workspace();
        object_list_settings_reset();
        questions_reset();
        in_space(u"#");
        make_space(u"a");
        // Names are made in the space last switched to, so the switch has to come before the
        // values that belong there.
        in_space(u"#.a");
        test_support::name_holding("m", int_matrix(2, 3));
        test_support::name_holding("s", real_scalar(2.5));
        test_support::name_holding("c", char_vector(U"hello"));
        make_space(u"b");
        in_space(u"#");
        make_space(u"v");
        in_space(u"#.v");
        test_support::name_holding("m", real_scalar(7));
        test_support::name_holding("s", char_vector(U"ab"));
        test_support::name_holding("only", real_scalar(1));
        in_space(u"#");
        ex.open();
        startup_finished = 1;   // errors inside the operations take the dispatcher's path
        explorer_confirm_dialog_hook = answer_in_turn;
        explorer_refresh_hook = count_refresh;
        asked.clear();
        answers.clear();
        refreshes = 0;
    }
    // The hooks are globals that point into this file, so they are cleared here and no later test
    // reaches these counters through them.
    void TearDown() override {
        explorer_confirm_dialog_hook = nullptr;
        explorer_refresh_hook = nullptr;
        questions_reset();
        platform_windows_reset();
        in_space(u"#");
    }
};

TEST_F(ExplorerOps, CopiesOntoThemselvesOrIntoThemselvesAreRefused) {
    struct row {
        const char16_t *source, *destination;
        int result;
        const char16_t* message;
    } rows[] = {
        {u"#.a", u"#.a", 0, u"Copy Error: Cannot copy object to itself"},
        {u"#.a", u"#.a.b", 0, u"Copy Error: Cannot copy object. Destination is within source"},
        {u"#.nothing", u"#.v.nothing", 0, nullptr},
        {u"#.a", u"#.ab", 1, nullptr},
    };
    for (const row& r : rows) {
        // Cleared for each row, so the messages compared below come from this copy alone.
        questions_reset();
        EXPECT_EQ(explorer_copy_object(r.source, r.destination, true, false, 1), r.result) << int(&r - rows);
        std::vector<std::u16string> expected;
        if (r.message) expected.push_back(r.message);
        EXPECT_EQ(messages(), expected) << int(&r - rows);
    }
    // #.ab is a namespace of its own holding copies
    ASSERT_NE(explorer_space_at(u"#.ab"), nullptr);
    // The two paths must lead to different spaces; a second reference to #.a under the new name
    // would pass the description check below but not this one.
    EXPECT_NE(explorer_space_at(u"#.ab"), explorer_space_at(u"#.a"));
    EXPECT_EQ(description(u"#.ab.m"), u"2x3 int");
}

TEST_F(ExplorerOps, ReplaceAllAsksOnceAndCancelStopsTheRest) {
    // Each name ends in a zero and the literal's own terminator adds the zero that ends the list:
    // two names of 5 units make 5+1+5+1+1 = 13 units.
    const char16_t names[] = u"#.a.m\0#.a.s\0";
    answers = {3};
    EXPECT_EQ(explorer_copy_names(names, u"#.v", false, 1), 1);
    // This is the real proof of "replace all": had #.v.s been asked about, the empty queue would
    // have replied 1 and the values would have come out the same.
    EXPECT_EQ(asked, std::vector<std::u16string>{u"#.v.m"});
    EXPECT_EQ(description(u"#.v.m"), u"2x3 int");
    EXPECT_EQ(description(u"#.v.s"), u"Scalar double");
    // The refresh comes once for the whole list of names, not once for each name.
    EXPECT_EQ(refreshes, 1);
    // cancel at the first question: nothing copied, the rest not asked
    in_space(u"#.v");
    // The first part left the matrix in #.v.m. The scalar is put back so that a copy made despite
    // the cancel would show in the description.
    test_support::name_holding("m", real_scalar(7));
    in_space(u"#");
    asked.clear();
    answers = {2};
    // #.a.b holds neither name, so the queued 2 is not used up; a question here would have met a
    // cancel.
    EXPECT_EQ(explorer_copy_names(u"#.a.c\0#.a.m\0", u"#.a.b", false, 1), 1);   // c is new: no question
    answers = {2};
    asked.clear();
    EXPECT_EQ(explorer_copy_names(u"#.a.m\0#.a.s\0", u"#.v", false, 1), 0);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"#.v.m"});
    EXPECT_EQ(description(u"#.v.m"), u"Scalar double");
}

TEST_F(ExplorerOps, AMoveKeepsTheNameAndEmptiesTheSource) {
    EXPECT_EQ(explorer_copy_names(u"#.a.c\0", u"#.v", true, 1), 1);
    EXPECT_EQ(description(u"#.v.c"), u"5 char");
    // A moved name may leave no node at all or a node of class 0, and both count as emptied.
    EXPECT_EQ(explorer_node_at(u"#.a.c") ? sn_class(explorer_node_at(u"#.a.c")) : 0u, 0u);
    // a rename is a move within the namespace
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    ASSERT_NE(list, 0u);
    explorer_rename_item(list, find_item(list, u"m"), u"mm");
    EXPECT_EQ(description(u"#.a.mm"), u"2x3 int");
    EXPECT_EQ(explorer_node_at(u"#.a.m") ? sn_class(explorer_node_at(u"#.a.m")) : 0u, 0u);
    questions_reset();
    explorer_rename_item(list, find_item(list, u"s"), u"");
    EXPECT_EQ(messages(), std::vector<std::u16string>{u"Navigate Error: <empty> is not a valid symbol name"});
}

TEST_F(ExplorerOps, ClassesAndInstancesAreRefusedBeforeTheDestinationIsTouched) {
    // Setting the flag on the space is enough to make the operation treat it as a class. #.v.m
    // holds a value and would normally be asked about, so the empty list of questions shows that
    // the refusal comes first.
    ns_flags(explorer_space_at(u"#.a.b")) |= NSF_CLASS;
    EXPECT_EQ(explorer_copy_object(u"#.a.b", u"#.v.m", true, true, 1), 0);
    EXPECT_EQ(messages(), std::vector<std::u16string>{u"Rename Error: Cannot rename object. OO objects cannot be renamed."});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(description(u"#.v.m"), u"Scalar double");
    EXPECT_NE(explorer_space_at(u"#.a.b"), nullptr);
}

TEST_F(ExplorerOps, AFailedMoveRestoresTheDestinationAndExpungesNothing) {
    // a null namespace cannot be copied: the copy fails inside, after the
    // destination was put aside
    ns_flags(explorer_space_at(u"#.a.b")) |= NSF_NULL;
    // A failure inside the operation returns 2, while a refusal beforehand returns 0. The reply
    // queue is empty, so the question about #.v.m is answered 1 and the move goes on to the point
    // where it fails.
    EXPECT_EQ(explorer_copy_object(u"#.a.b", u"#.v.m", true, true, 1), 2);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"#.v.m"});
    EXPECT_EQ(description(u"#.v.m"), u"Scalar double");
    EXPECT_NE(explorer_space_at(u"#.a.b"), nullptr);
    EXPECT_EQ(messages(), std::vector<std::u16string>{u"Navigate Error: An unexpected error occurred during this operation."});
    // The error leaves the operation early, so the depth must have been brought back to 0 on that
    // path too.
    EXPECT_EQ(explorer_scope_depth(), 0);
    ns_flags(explorer_space_at(u"#.a.b")) &= ~NSF_NULL;
}

TEST_F(ExplorerOps, NewNamespacesAreMadeNestedAskingAboutVariables) {
    // The script answers the prompt for the name. Neither x nor x.y exists, so both levels are
    // made and nothing needs replacing.
    questions_script_text({u"x.y"});
    explorer_new_namespace(0);
    EXPECT_NE(explorer_space_at(u"#.x.y"), nullptr);
    EXPECT_TRUE(asked.empty());
    // a variable on the path is replaced only when the user agrees
    struct row {
        int answer;
        bool made;
    } rows[] = {{2, false}, {1, true}};
    // The cancel row has to run first: once the reply 1 has turned #.v.only into a namespace,
    // there is no variable left on the path to ask about.
    for (const row& r : rows) {
        asked.clear();
        answers = {r.answer};
        questions_script_text({u"#.v.only.z"});
        explorer_new_namespace(0);
        EXPECT_EQ(asked, std::vector<std::u16string>{u"#.v.only"}) << r.answer;
        EXPECT_EQ(explorer_space_at(u"#.v.only.z") != nullptr, r.made) << r.answer;
        // Both sides are truth values: the scalar must still be there when nothing was made, and
        // must be gone when the namespace was.
        EXPECT_EQ(description(u"#.v.only") == u"Scalar double", !r.made) << r.answer;
    }
}

TEST_F(ExplorerOps, DeletingWithNoChangesNothingButRefreshes) {
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    // Selected once for both rows, so the row answered No has to come first; after Yes there is
    // nothing left to delete.
    select_items(list, {u"m", u"c"});
    struct row {
        int answer;
        bool gone;
    } rows[] = {{IDNO, false}, {IDYES, true}};
    for (const row& r : rows) {
        refreshes = 0;
        questions_script({r.answer});
        explorer_delete_selection(list, 1);
        // The count is 1 for No as well as for Yes.
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(explorer_node_at(u"#.a.m") && sn_class(explorer_node_at(u"#.a.m")), !r.gone) << r.answer;
        EXPECT_EQ(explorer_node_at(u"#.a.c") && sn_class(explorer_node_at(u"#.a.c")), !r.gone) << r.answer;
    }
    EXPECT_EQ(questions_transcript().front().text, u"Are you sure you want to delete these items");
}

TEST_F(ExplorerOps, TheDropBlockHoldsItsHeaderThenTheNames) {
    const char16_t names[] = u"#.a.m\0#.a.longer\0";
    HGLOBAL h = explorer_drop_block(names, DRAG_KEY_COPY | DRAG_KEY_SHIFT, 1, POINT{-5, 300});
    ASSERT_NE(h, 0u);
    // The names take 5+1+10+1+1 = 18 units, or 36 bytes, so the block is exactly 40+36 = 76 bytes
    // long.
    EXPECT_EQ(GlobalSize(h), 40u + sizeof names);
    auto* b = static_cast<const uint8_t*>(GlobalLock(h));
    uint32_t words[5];
    memcpy(words, b, sizeof words);
    EXPECT_EQ(words[0], 20u);
    EXPECT_EQ(words[1], 12u);
    EXPECT_EQ(words[2], 1u);
    // Read as signed, because a screen position left of or above the primary monitor is negative.
    EXPECT_EQ(int32_t(words[3]), -5);
    EXPECT_EQ(int32_t(words[4]), 300);
    // The five words fill bytes 0 to 19; the rest of the header, up to the names at byte 40, must
    // be zero.
    for (int i = 20; i < 40; i++) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(memcmp(b + 40, names, sizeof names), 0);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(ExplorerOps, DropsOnTheTreeMoveOrCopyAndOnTheListAskForNames) {
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    HTREEITEM v = tree_find_path(ex.tree, u"#.v");
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = v;
    // The message reads the item's handle from the first bytes of the rectangle before filling it
    // in. WPARAM 1 asks for the text's rectangle alone, so a point 2 pixels inside its corner lies
    // on the label.
    ASSERT_TRUE(SendMessageW(ex.tree, TVM_GETITEMRECT, 1, LPARAM(&r)));
    POINT p{r.left + 2, r.top + 2};
    ClientToScreen(ex.tree, &p);
    // Compared again after the loop, so a drop that did not free its memory block would show as a
    // higher count.
    size_t live = global_blocks_live();
    struct row {
        const char16_t* name;
        uint32_t keys;
        bool source_stays;
    } rows[] = {{u"c", DRAG_KEY_COPY, true}, {u"s", 0, false}};
    for (const row& k : rows) {
        answers = {1};
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        // Index -1 applies the change to every item. With the mask set and the state zero it
        // clears the whole selection, leaving only the row's own item selected.
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
        select_items(list, {k.name});
        EXPECT_EQ(explorer_drop_send(ex.tree, list, k.keys, p, 1), 1) << k.keys;
        std::u16string source = std::u16string(u"#.a.") + k.name, moved = std::u16string(u"#.v.") + k.name;
        EXPECT_NE(explorer_node_at(moved.c_str()), nullptr);
        pocket* s = explorer_node_at(source.c_str());
        EXPECT_EQ(s && sn_class(s), k.source_stays) << k.keys;
        // The list is refilled by hand, since the refresh hook only counts and the next row needs
        // items that match the namespace.
        object_list_fill(list, u"#.a", MASK_ALL, 3);
    }
    EXPECT_EQ(global_blocks_live(), live);
    // a right drag whose menu gives 34 does nothing
    select_items(list, {u"m"});
    EXPECT_EQ(explorer_drag_end(list, ex.tree, p, true, DRAG_CANCEL, 1), DRAG_CANCEL);
    EXPECT_EQ(description(u"#.v.m"), u"Scalar double");
    // dropped with Ctrl on its own list: a new name is asked for each
    questions_reset();
    questions_script_text({u"mcopy"});
    POINT q{5, 5};
    // Ctrl is supplied as keyboard state rather than as an argument, and the pump lets the
    // injected key take effect before the drop reads it. It is released the same way afterwards.
    platform_inject_key(VK_CONTROL, true);
    window_test_support::pump();
    EXPECT_EQ(explorer_drag_end(list, list, q, false, 0, 1), DRAG_COPY);
    platform_inject_key(VK_CONTROL, false);
    window_test_support::pump();
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().front().text, u"name for copy:");
    EXPECT_EQ(description(u"#.a.mcopy"), u"2x3 int");
}

// A drag of the list's selection by mouse: the tree's item under the mouse
// lights up on the way, a left release on it moves, a right release asks the
// drop menu, and input that runs out before the release drops nothing.
TEST_F(ExplorerOps, DraggingTheSelectionByMouseDropsWhereTheButtonIsReleased) {
    // the mouse finds only windows it can see
    MoveWindow(ex.host, 0, 0, 100, 300, 1);
    ShowWindow(ex.form, SW_SHOW);
    ShowWindow(ex.host, SW_SHOW);
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    HTREEITEM v = tree_find_path(ex.tree, u"#.v");
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = v;
    ASSERT_TRUE(SendMessageW(ex.tree, TVM_GETITEMRECT, 1, LPARAM(&r)));
    POINT over{r.left + 2, r.top + 2};
    ClientToScreen(ex.tree, &over);
    // If another window covered this point, the drag would pass over the wrong target and the rows
    // below would fail for a reason unrelated to dropping.
    ASSERT_EQ(WindowFromPoint(over), ex.tree);
    POINT start{5, 5};
    ClientToScreen(list, &start);

    // the mouse goes to the list's capture: the messages queue up as the user gives them
    auto drag = [&](bool right, bool release) {
        // Older messages are drained first. The move and the release are then queued without
        // pumping, so that the drag's own loop is what receives them; a pump after the injection
        // would use them up before the drag began.
        window_test_support::pump();
        SetCursorPos(start.x, start.y);
        SetCapture(list);
        platform_inject_mouse(WM_MOUSEMOVE, over.x, over.y, right ? MK_RBUTTON : MK_LBUTTON);
        if (release) platform_inject_mouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, over.x, over.y, 0);
        return explorer_drag_selection(list, 0, right, 1);
    };
    struct row {
        const char16_t* name;
        bool right;
        // What the drop menu is scripted to return. A left drag needs none, and 0 is a menu closed
        // without a choice.
        std::vector<unsigned> menu;
        int action;
        // Moving s replaces the two characters with a scalar; the cancelled m must still be the
        // scalar, not the 2x3 matrix.
        const char16_t* there;   // what #.v holds under the name afterwards
        bool source_stays;
    } rows[] = {
        {u"s", false, {}, DRAG_MOVE, u"Scalar double", false},
        {u"c", true, {DRAG_COPY}, DRAG_COPY, u"5 char", true},
        {u"m", true, {0}, DRAG_CANCEL, u"Scalar double", true},
    };
    for (const row& k : rows) {
        answers = {1};
        object_list_fill(list, u"#.a", MASK_ALL, 3);
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
        select_items(list, {k.name});
        menu_track_script(k.menu);
        EXPECT_EQ(drag(k.right, true), k.action) << int(&k - rows);
        EXPECT_EQ(GetCapture(), 0u);
        std::u16string source = std::u16string(u"#.a.") + k.name, moved = std::u16string(u"#.v.") + k.name;
        EXPECT_EQ(description(moved.c_str()), k.there) << int(&k - rows);
        pocket* s = explorer_node_at(source.c_str());
        EXPECT_EQ(s && sn_class(s) != 0, k.source_stays) << int(&k - rows);
    }
    // the item's picture went with the mouse, hidden while the tree lit the
    // item under it, and the drag took it away at the end
    static std::vector<imagelist_drag_info> seen;
    // Both are static because the window procedure below is a lambda turned into a plain function
    // pointer, which cannot capture locals.
    static WNDPROC host_proc;
    seen.clear();
    // Records the drag picture's state at the moment the host is told of the item under the mouse,
    // then passes the message on so the host still does its work.
    host_proc = WNDPROC(SetWindowLongPtrW(ex.host, GWLP_WNDPROC, intptr_t(+[](HWND w, unsigned m, WPARAM wp, LPARAM lp) {
        if (m == EXPLORER_DRAG_OVER) seen.push_back(imagelist_drag_state());
        return CallWindowProcW(host_proc, w, m, wp, lp);
    })));
    object_list_fill(list, u"#.a", MASK_ALL, 3);
    select_items(list, {u"s"});
    RECT item{};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, LPARAM(&item)));
    answers = {1};
    menu_track_script({0});
    drag(true, true);
    // Put back before the checks, because a failed ASSERT leaves the test at once and would leave
    // the replacement in place.
    SetWindowLongPtrW(ex.host, GWLP_WNDPROC, intptr_t(host_proc));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].dragging && seen[0].shown);
    EXPECT_EQ(seen[0].lock, 0u);
    EXPECT_EQ(seen[0].cx, item.right - item.left);
    EXPECT_EQ(seen[0].cy, item.bottom - item.top);
    // held where it was pressed (the mouse had reached the tree when the
    // drag began): the hot spot is the press less the item's corner
    POINT pressed = over;
    // The conversion changes the point in place, so it works on a copy; the screen position is
    // needed again below.
    ScreenToClient(list, &pressed);
    EXPECT_EQ(seen[0].hotspot.x, pressed.x - item.left);
    EXPECT_EQ(seen[0].hotspot.y, pressed.y - item.top);
    // The picture's corner is the mouse position less the hot spot: with the mouse at x 120 and a
    // hot spot of 30, it stands at 90.
    EXPECT_EQ(seen[0].at.x, over.x - seen[0].hotspot.x);
    EXPECT_EQ(seen[0].at.y, over.y - seen[0].hotspot.y);
    EXPECT_FALSE(imagelist_drag_state().dragging);

    // the item under the mouse was lit on the way; no release: nothing dropped
    object_list_fill(list, u"#.a", MASK_ALL, 3);
    select_items(list, {u"m"});
    EXPECT_EQ(drag(false, false), DRAG_CANCEL);
    EXPECT_EQ(HTREEITEM(SendMessageW(ex.tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)), v);
    EXPECT_EQ(description(u"#.v.m"), u"Scalar double");
    EXPECT_EQ(description(u"#.a.m"), u"2x3 int");
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ExplorerOps, TheStatusBarShowsTheFiguresAndFreeSpaceWithAutoRefresh) {
    explorer_auto_refresh = 1;
    explorer_status_text(1234, 56, 7);
    EXPECT_EQ(std::u16string(explorer_status_part(1)), u"1234 bytes used (56 bytes selected)");
    std::u16string part0 = explorer_status_part(0);
    EXPECT_EQ(part0.rfind(u"7 object(s). ", 0), 0u);
    // The free space differs from machine to machine, so only the beginning and the last 6 units
    // of the text are compared.
    EXPECT_EQ(part0.substr(part0.size() - 6), u" free.");
    // The same -1 means different things by position: as the used figure it repeats the earlier
    // 1234, as the selected figure it reads "Unknown". A used figure of -2 is the one that reads
    // "Unknown".
    explorer_status_text(-1, -1, 2);   // the last figure again, selection unknown
    EXPECT_EQ(std::u16string(explorer_status_part(1)), u"1234 bytes used (Unknown bytes selected)");
    explorer_status_text(-2, 9, 2);
    EXPECT_EQ(std::u16string(explorer_status_part(1)), u"Unknown bytes used (9 bytes selected)");
    explorer_auto_refresh = 0;
    explorer_status_text(1, 0, 3);
    EXPECT_EQ(std::u16string(explorer_status_part(0)), u"3 object(s).");
    explorer_auto_refresh = 1;
}

// Null stands for a setting that is absent and "" for one that is present but empty; both must
// read as 0.
const char16_t* flags_value = nullptr;
const char16_t* config_flags(const char16_t* name) {
    // Compared as strings, since comparing the pointers would only compare addresses.
    return std::u16string(name) == u"Explorer\\Flags" ? flags_value : nullptr;
}

TEST_F(ExplorerOps, FlagsShowBarsAndCaptionsOnlyWhenTopLevel) {
    struct row {
        const char16_t* value;
        bool child;
        uint32_t flags;
    } rows[] = {{u"3", false, 3}, {u"7", false, 7}, {u"7", true, 3}, {nullptr, false, 0}, {u"", true, 0}};
    for (const row& r : rows) {
        flags_value = r.value;
        config_value_hook = config_flags;
        EXPECT_EQ(explorer_read_flags(r.child), r.flags) << int(&r - rows);
    }
    // Goes back to the hook the process started with rather than to null, so later tests find the
    // configuration as it was.
    config_value_hook = test_support::initial_process_state().config_value_hook;
}

}  // namespace

}  // namespace explorer_ops_test
