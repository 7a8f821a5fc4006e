// The Find / Replace dialog: both templates control by control, one dialog
// at a time, the options shared with the Find state and every open window,
// Find Next's direction, the commands queued for the current window, the
// buttons each kind of window allows, and where AutoMove puts the dialog.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../gui/find_histories.h"
#include "../../gui/dialog_subclass.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/menu.h"
#include "../../session/active_frame.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/winapi.h"
#include "../../session/editor.h"
#include "../../session/editor_find.h"
#include "../../session/find_replace_dialog.h"
#include "../../session/find_state.h"
#include "../../session/key_queue.h"
#include "../../session/mouse_select.h"
#include "../../session/session_find.h"
#include "../../session/session_log.h"
#include "../../session/session_frame.h"
#include "../../session/session_input.h"
#include "../../session/session_view.h"
#include "window_test_support.h"
#include "../../session/session_commands.h"

namespace find_replace_dialog_test {

namespace {

// Object name to lines. The open method of the fixture fills it, read answers from it, and SetUp
// empties it so that no text passes from one test to the next.
std::map<std::u32string, std::vector<std::u32string>> store;

// Serves the editor from store: the info record is filled first, with kind 1 when the caller asks
// for kind 0, then the lines go out one by one through the caller's put callback.
int read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{kind_wanted ? kind_wanted : 1, 0, 0, 1};
    auto at = store.find(std::u32string(name, n));
    // A name missing from store puts no lines and still returns 0, so it reads as an empty object
    // and not as a failed read.
    if (at != store.end())
        for (const auto& l : at->second) out->put(out->ctx, l.data(), l.size());
    return 0;
}

// Compared before and after a click, not with a fixed number, because one change of an option may
// bring more than one message.
int options_heard = 0;
// Counts the options message and passes everything on to the default procedure, which creating a
// window of this class depends on.
LRESULT listener(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == FIND_OPTIONS_CHANGED) options_heard++;
    return DefWindowProcW(w, m, wp, lp);
}

// Replaces two global hooks, the object reader and the find command, for the length of one test
// and puts both back afterwards. Each test therefore starts with no editor windows, histories or
// queued keys and with the find options initialised again.
struct FindReplaceDialog : ::testing::Test {
    editor_object_store saved;
    bool (*saved_find)(edit_text*, int32_t) = nullptr;
    void SetUp() override {
        platform_windows_reset();
        // Both hooks have to be saved before the assignments below, as TearDown restores them from
        // these copies.
        saved = editor_objects;
        saved_find = editor_find_command_hook;
        editor_objects = {read, nullptr};
        editor_find_command_hook = editor_find_command;
        store.clear();
        editor_close_all();
        find_histories_clear();
        find_state_init(false);
        key_queue_count = 0;
        options_heard = 0;
    }
    void TearDown() override {
        // DestroyWindow runs the dialog's own closing work before it returns. The dialog goes
        // first, while the editor, the find state and the hooks it may use are still in place.
        if (HWND d = find_dialog_window()) DestroyWindow(d);
        editor_close_all();
        editor_objects = saved;
        editor_find_command_hook = saved_find;
        find_state_release();
        key_queue_count = 0;
        platform_windows_reset();
    }
    edit_window* open(const char32_t* name, std::vector<std::u32string> lines) {
        store[name] = std::move(lines);
        std::u32string n = name;
        int key = editor_open(n.data(), n.size(), 0, 0, true, 0);
        editor_make_current(key);
        return editor_window_by_key(key);
    }
    // Builds the message a control would send: id in the low word, notification in the high one.
    // Id 4100 with notification 1 gives 4100 + 65536 = 69636. SendMessageW returns after the
    // dialog has handled it, so a test can check the result at once.
    static void click(HWND d, int id, int note = 0) { SendMessageW(d, WM_COMMAND, WPARAM(id | note << 16), 0); }
    // CheckDlgButton changes the box without notifying its dialog, and the message from click does
    // not toggle the box. Both are needed for the dialog to see the new state and act on it.
    static void tick(HWND d, int id, bool on) {
        CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED);
        click(d, id);
    }
    // The key state follows a key once its message is taken from the queue.
    static void shift(bool down) {
        platform_inject_key(VK_SHIFT, down);
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    static std::u16string text(HWND w) {
        // Holds 299 characters and the terminating zero; a longer text would come back cut. A
        // result of 0 or less becomes an empty string.
        char16_t b[300];
        int n = GetWindowTextW(w, b, 300);
        return std::u16string(b, size_t(n > 0 ? n : 0));
    }
};

}  // namespace

TEST_F(FindReplaceDialog, EveryControlOfBothTemplatesWithItsText) {
    // One row for each control of either template. The two flags say which template has it, and a
    // type of 0 leaves the style unchecked, as for the static labels.
    struct row {
        int id;
        const char16_t* cls;
        const char16_t* text;
        uint32_t type;   // the button's type, or the combo box's
        bool find, replace;
    } rows[] = {
        {191, u"STATIC", u"&Search For:", 0, true, true},
        {4100, u"COMBOBOX", u"", CBS_DROPDOWN, true, true},
        {192, u"STATIC", u"Re&place With:", 0, false, true},
        {4104, u"COMBOBOX", u"", CBS_DROPDOWN, false, true},
        {202, u"BUTTON", u"&Match Case", BS_AUTOCHECKBOX, true, true},
        {204, u"BUTTON", u"Use Regular E&xpressions", BS_AUTOCHECKBOX, true, true},
        {173, u"BUTTON", u"Au&toMove", BS_AUTOCHECKBOX, true, true},
        {216, u"BUTTON", u"Match W&hole Word", BS_AUTOCHECKBOX, true, true},
        {208, u"BUTTON", u"As S&ymbol Reference", BS_AUTOCHECKBOX, true, true},
        {16584, u"BUTTON", u"&Wrap Search", BS_AUTOCHECKBOX, true, true},
        {-1, u"BUTTON", u"Direction", BS_GROUPBOX, true, true},
        {170, u"BUTTON", u"&Up", BS_AUTORADIOBUTTON, true, true},
        {171, u"BUTTON", u"&Down", BS_AUTORADIOBUTTON, true, true},
        {4097, u"BUTTON", u"Find &Next", BS_DEFPUSHBUTTON, true, true},
        {4352, u"BUTTON", u"&Replace", BS_PUSHBUTTON, true, false},
        {4128, u"BUTTON", u"&Replace", BS_PUSHBUTTON, false, true},
        {4112, u"BUTTON", u"Replace &All", BS_PUSHBUTTON, false, true},
        {4160, u"BUTTON", u"Und&o", BS_PUSHBUTTON, false, true},
        {160, u"BUTTON", u"&Close", BS_PUSHBUTTON, true, true},
    };
    for (int mode : {FIND_MODE_FIND, FIND_MODE_REPLACE}) {
        const dialog_template& t = find_dialog_template(mode);
        EXPECT_EQ(std::u16string(t.caption), mode ? u"Find / Replace" : u"Find");
        int wanted = 0;
        for (const row& r : rows) {
            bool in = mode ? r.replace : r.find;
            // Counts the rows that belong to this mode: 14 for Find and 18 for Replace. The
            // comparison after the loop then catches a template item that no row names, or an id
            // that occurs twice.
            wanted += in;
            const dialog_item* found = nullptr;
            for (int i = 0; i < t.count; i++)
                if (t.items[i].id == r.id) found = &t.items[i];
            // Works in both directions: a control of this mode must be there, and one that belongs
            // to the other mode alone must be absent.
            ASSERT_EQ(found != nullptr, in) << "control " << r.id << " in mode " << mode;
            if (!found) continue;
            EXPECT_EQ(std::u16string(found->class_name), r.cls) << r.id;
            EXPECT_EQ(std::u16string(found->text), r.text) << r.id;
            // The type sits among other style bits such as visibility and tab stop, and its mask
            // depends on the class, so the rest is masked away before comparing.
            uint32_t mask = std::u16string(r.cls) == u"COMBOBOX" ? CBS_TYPEMASK : BS_TYPEMASK;
            if (r.type) EXPECT_EQ(found->style & mask, r.type) << r.id;
        }
        EXPECT_EQ(t.count, wanted) << "no control the table lacks";
    }
}

TEST_F(FindReplaceDialog, OneDialogAtATimeAndTheModesReplaceEachOther) {
    HWND f = find_dialog_open(FIND_MODE_FIND);
    ASSERT_TRUE(f);
    EXPECT_EQ(text(f), u"Find");
    EXPECT_EQ(find_dialog_open(FIND_MODE_FIND), f) << "opening Find again only focuses it";
    EXPECT_TRUE(IsWindow(f));
    HWND r = find_dialog_open(FIND_MODE_REPLACE);
    ASSERT_TRUE(r);
    EXPECT_FALSE(IsWindow(f)) << "Find closed for Replace";
    EXPECT_EQ(text(r), u"Find / Replace");
    EXPECT_EQ(find_dialog_mode(), FIND_MODE_REPLACE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(r, FD_SYMBOL))) << "the symbol box is hidden";
    EXPECT_EQ(IsDlgButtonChecked(r, FD_DOWN), unsigned(BST_CHECKED));
    click(r, FD_TO_FIND);
    // Switching modes destroys the dialog that was clicked and creates another, so the handle has
    // to be fetched again after each switch.
    HWND f2 = find_dialog_window();
    ASSERT_TRUE(f2);
    EXPECT_FALSE(IsWindow(r));
    EXPECT_EQ(find_dialog_mode(), FIND_MODE_FIND);
    click(f2, FD_TO_REPLACE);
    EXPECT_EQ(find_dialog_mode(), FIND_MODE_REPLACE);
    click(find_dialog_window(), FD_CLOSE);
    EXPECT_EQ(find_dialog_window(), HWND(0));
}

TEST_F(FindReplaceDialog, OptionsBelongToTheFindStateAndEveryWindowIsTold) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = listener;
    wc.lpszClassName = u"FindListener";
    RegisterClassW(&wc);
    // A top-level window apart from the dialog, to show that the message reaches other windows
    // too. Its handle is not kept, since the counter tells whether the message arrived.
    CreateWindowExW(0, u"FindListener", u"", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    HWND d = find_dialog_open(FIND_MODE_FIND);
    // Each check box with the option bit it controls. The loop turns every box on and off again,
    // so each row starts with its bit clear.
    struct row {
        int id;
        uint32_t bit;
    } rows[] = {{FD_CASE, 1}, {FD_WORD, 2}, {FD_REGEX, 4}, {FD_WRAP, 32}};
    for (const row& r : rows) {
        int heard = options_heard;
        tick(d, r.id, true);
        EXPECT_EQ(search_options_get() & r.bit, r.bit) << r.id;
        EXPECT_GT(options_heard, heard) << "2262 to the thread's windows for " << r.id;
        tick(d, r.id, false);
        EXPECT_EQ(search_options_get() & r.bit, 0u) << r.id;
    }
    // Setting one radio button with CheckDlgButton does not clear the other one of the group, so
    // Down is cleared by hand before Up is set.
    CheckDlgButton(d, FD_DOWN, BST_UNCHECKED);
    tick(d, FD_UP, true);
    EXPECT_EQ(search_options_get() & FIND_UPWARDS, FIND_UPWARDS);
    tick(d, FD_CASE, true);
    click(d, FD_CLOSE);
    // set elsewhere, the open dialog follows
    HWND again = find_dialog_open(FIND_MODE_REPLACE);
    EXPECT_EQ(IsDlgButtonChecked(again, FD_CASE), unsigned(BST_CHECKED)) << "kept after closing";
    EXPECT_EQ(IsDlgButtonChecked(again, FD_UP), unsigned(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(again, FD_DOWN), unsigned(BST_UNCHECKED));
    // The first argument holds the bits to set, the second the bits to clear. Whole word goes on
    // while case and upwards go off, and with upwards off the dialog shows Down as checked.
    search_options_set(FIND_WHOLE_WORD, FIND_MATCH_CASE | FIND_UPWARDS);
    SendMessageW(again, FIND_OPTIONS_CHANGED, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(again, FD_CASE), unsigned(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(again, FD_WORD), unsigned(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(again, FD_DOWN), unsigned(BST_CHECKED));
}

TEST_F(FindReplaceDialog, FindNextSearchesTheEditWindowAndShiftReversesTheDirection) {
    // Row 0 is the name, so the matches lie at row 1 column 0, row 2 column 3 and row 3 column 0.
    // The cursor starts at row 2 column 0, and the four searches should land on rows 2, 3, 2 and
    // 3.
    edit_window* w = open(U"f", {U"f", U"abc", U"xx abc", U"abc yy"});
    ASSERT_TRUE(w);
    w->text.cursor_row = 2;
    w->text.cursor_column = 0;
    HWND d = find_dialog_open(FIND_MODE_FIND);
    SetWindowTextW(GetDlgItem(d, FD_SEARCH), u"abc");
    click(d, FD_FIND_NEXT);
    EXPECT_EQ(w->text.cursor_row, 2);
    EXPECT_EQ(w->text.cursor_column, 3) << "downward";
    size_t n = 0;
    const char32_t* s = search_text_view(&n);
    EXPECT_EQ(std::u32string(s, n), U"abc") << "the text became the search text";
    ASSERT_EQ(find_history(FIND_SEARCH).size(), 1u);
    EXPECT_EQ(SendMessageW(GetDlgItem(d, FD_SEARCH), CB_GETCOUNT, 0, 0), 1) << "the history shown";
    click(d, FD_FIND_NEXT);
    EXPECT_EQ(w->text.cursor_row, 3);
    // The direction is worked out at the moment of the click, so Shift is held just around it and
    // released before the next step.
    shift(true);
    click(d, FD_FIND_NEXT);
    shift(false);
    EXPECT_EQ(w->text.cursor_row, 2) << "Shift searched upward";
    EXPECT_EQ(find_history(FIND_SEARCH).size(), 1u) << "the same text once";
    // Up and Shift each reverse the direction, so together they cancel out: from row 2 the search
    // goes down to row 3.
    tick(d, FD_UP, true);
    shift(true);
    click(d, FD_FIND_NEXT);
    shift(false);
    EXPECT_EQ(w->text.cursor_row, 3) << "Up with Shift searches downward";
}

TEST_F(FindReplaceDialog, ReplaceCommandsAreQueuedForTheCurrentWindowWithTheirTexts) {
    HWND d = find_dialog_open(FIND_MODE_REPLACE);
    SetWindowTextW(GetDlgItem(d, FD_SEARCH), u"old");
    // The last character lies outside the 16-bit range and takes two UTF-16 units. The box holds
    // five units, while the stored replace text has four characters.
    SetWindowTextW(GetDlgItem(d, FD_REPLACE), u"new\U0001D400");
    struct row {
        // Each button with the command code it should queue. The codes are only looked at in the
        // queue; no edit window is opened here to carry them out.
        int id;
        int32_t code;
    } rows[] = {{FD_REPLACE_ONE, -41}, {FD_REPLACE_ALL, -42}, {FD_UNDO, -35}, {FD_REDO, -34}};
    for (const row& r : rows) {
        // Emptied before each click, so that entry 0 is this click's marker and entry 1 its
        // command. Without this the commands of earlier rows would still be in front.
        key_queue_count = 0;
        click(d, r.id);
        ASSERT_EQ(key_queue_count, 2) << r.id;
        EXPECT_EQ(key_queue[1].code, r.code) << "after its marker, for " << r.id;
    }
    size_t n = 0;
    const char32_t* t = replace_text_view(&n);
    EXPECT_EQ(std::u32string(t, n), U"new\U0001D400") << "a surrogate pair became one character";
    // Several buttons were clicked with the same replace text in the box, yet the history holds it
    // once.
    ASSERT_EQ(find_history(FIND_REPLACE).size(), 1u);
    click(d, FD_CLOSE);
    // a new dialog shows the texts kept
    d = find_dialog_open(FIND_MODE_REPLACE);
    EXPECT_EQ(text(GetDlgItem(d, FD_SEARCH)), u"old");
    EXPECT_EQ(text(GetDlgItem(d, FD_REPLACE)), u"new\U0001D400");
    EXPECT_EQ(SendMessageW(GetDlgItem(d, FD_REPLACE), CB_GETCOUNT, 0, 0), 1);
}

TEST_F(FindReplaceDialog, ChoosingAnOldTextBringsBackItsOptions) {
    HWND d = find_dialog_open(FIND_MODE_FIND);
    HWND c = GetDlgItem(d, FD_SEARCH);
    // The first search runs with case and wrap, the second with regular expressions alone. The two
    // sets share no bit, so the final check can tell which one came back.
    tick(d, FD_CASE, true);
    tick(d, FD_WRAP, true);
    SetWindowTextW(c, u"first");
    click(d, FD_FIND_NEXT);
    tick(d, FD_CASE, false);
    tick(d, FD_WRAP, false);
    tick(d, FD_REGEX, true);
    SetWindowTextW(c, u"second");
    click(d, FD_FIND_NEXT);
    ASSERT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 2);
    // Index 0 is the newest text, "second", and index 1 is "first". CB_SETCURSEL does not notify
    // the dialog, so the selection message is sent by hand on the next line.
    SendMessageW(c, CB_SETCURSEL, 1, 0);   // the oldest, shown last
    click(d, FD_SEARCH, CBN_SELCHANGE);
    // The old options replace the present ones and are not added to them: the regular expression
    // bit from the second search has to be gone.
    EXPECT_EQ(search_options_get() & FIND_OPTION_BITS, uint32_t(FIND_MATCH_CASE | FIND_WRAP));
    EXPECT_EQ(IsDlgButtonChecked(d, FD_CASE), unsigned(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, FD_REGEX), unsigned(BST_UNCHECKED));
}

TEST_F(FindReplaceDialog, TheButtonsFollowTheKindAndStateOfTheCurrentWindow) {
    EXPECT_EQ(find_window_state_bits(), 0u) << "no window at all";
    // The fixture does not look after this global, so the test saves it here and puts it back at
    // its end.
    HWND saved_pane = session_pane_window;
    session_pane_window = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_EQ(find_window_state_bits(), 319u) << "the session";
    edit_window* e = open(U"g", {U"g", U"1"});
    ASSERT_TRUE(e);
    HWND d = find_dialog_open(FIND_MODE_REPLACE);
    // One window plays each kind in turn. The sums show the parts: 312 goes with being writable,
    // 64 with undo and 128 with redo. An edit window with nothing to undo or redo has 199 + 312 -
    // 64 - 128 = 319, the same as the session, and a trace window keeps 7 whatever its undo lists
    // hold.
    struct row {
        int window_kind;
        bool read_only, undo, redo;
        uint32_t bits;
        std::vector<int> enabled, disabled;
    } rows[] = {
        {WK_EDIT, false, false, false, 199 + 312 - 64 - 128, {4097, 4100, 4104, 4128, 4112}, {4160}},
        {WK_EDIT, false, true, true, 199 + 312, {4097, 4100, 4104, 4128, 4112, 4160}, {}},
        {WK_EDIT, true, true, false, 199 - 128, {4097, 4100, 4160}, {4104, 4128, 4112}},
        {WK_TRACE, true, true, true, 7, {4097, 4100}, {4104, 4128, 4112, 4160}},
    };
    for (const row& r : rows) {
        e->text.window_kind = r.window_kind;
        e->text.read_only = r.read_only;
        // Only whether the list is empty matters to the bits, so a single blank record is enough
        // to count as something to undo.
        e->text.undo.assign(r.undo ? 1 : 0, undo_record{});
        e->text.redo.assign(r.redo ? 1 : 0, undo_record{});
        EXPECT_EQ(find_window_state_bits(), r.bits);
        // The fields above were written directly, which tells the dialog nothing, so the buttons
        // have to be refreshed by hand before they are checked.
        find_dialog_enable();
        for (int id : r.enabled) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id << " bits " << r.bits;
        for (int id : r.disabled) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id << " bits " << r.bits;
    }
    // The last row left a read-only trace window with undo records. The kind and both lists are
    // put back first, so that the read-only flag alone decides the checks that follow.
    e->text.window_kind = WK_EDIT;
    e->text.undo.clear();
    e->text.redo.clear();
    // the Find template's own switch to Replace
    click(d, FD_TO_FIND);
    d = find_dialog_window();
    e->text.read_only = true;
    find_dialog_enable();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, FD_TO_REPLACE)));
    e->text.read_only = false;
    find_dialog_enable();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, FD_TO_REPLACE)));
    session_pane_window = saved_pane;
}

TEST_F(FindReplaceDialog, TheOpenDialogFollowsTheCurrentWindowAndOptionsSetElsewhere) {
    // Opened first and made read-only, so the writable window opened next is the current one when
    // the dialog appears.
    edit_window* a = open(U"ro", {U"ro", U"1"});
    ASSERT_TRUE(a);
    a->text.read_only = true;
    edit_window* b = open(U"rw", {U"rw", U"1"});
    ASSERT_TRUE(b);
    HWND d = find_dialog_open(FIND_MODE_REPLACE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, FD_REPLACE_ALL)));
    // No call to find_dialog_enable here, unlike in the test before: changing the current window
    // must refresh the buttons by itself.
    editor_make_current(a->key);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, FD_REPLACE_ALL))) << "a read-only window in front";
    editor_make_current(b->key);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, FD_REPLACE_ALL)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, FD_UNDO)));
    // Runs a typed character through the editor's own command path, which must both record the
    // undo step and refresh the open dialog.
    editor_command(b, U'x');
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, FD_UNDO))) << "typing left something to undo";
    search_options_set(FIND_MATCH_CASE, 0);   // as a service of the interpreter would
    EXPECT_EQ(IsDlgButtonChecked(d, FD_CASE), unsigned(BST_CHECKED));
}

TEST_F(FindReplaceDialog, FindNextInTheSessionMovesTheDialogOffTheMatchWithAutoMove) {
    unregister_all_classes();
    ASSERT_EQ(register_session_classes(), 1);
    create_session_window(10, 40);
    ASSERT_TRUE(session_pane());
    ShowWindow(session_frame, SW_SHOW);
    session_input_finish(0);
    session_log_init(81920);
    session.rows = 10;
    session.cols = 40;
    session.left_column = 0;
    session_insert_line(-1, false);
    // Each text goes out character by character and ends with a carriage return, code 13, so the
    // log gets three separate lines. Only the first contains "two".
    for (const char32_t* l : {U"one two", U"three", U"four"}) {
        for (const char32_t* c = l; *c; c++) session_output_char(uint32_t(*c));
        session_output_char(13);
    }
    // The search starts from the current line and caret. The same position is set again before
    // each of the later searches, so all three look for the same match.
    session.bottom_line = session.current_line = session.caret_column = 0;
    session_selection_clear();
    HWND d = find_dialog_open(FIND_MODE_FIND);
    CheckDlgButton(d, FD_AUTO_MOVE, BST_CHECKED);
    tick(d, FD_UP, true);   // towards older lines
    SetWindowTextW(GetDlgItem(d, FD_SEARCH), u"two");
    RECT sel{};
    click(d, FD_FIND_NEXT);
    ASSERT_EQ(selection_screen_rect(session_pane(), &sel), 1) << "the match is selected";
    // again with the dialog over the match
    RECT r;
    GetWindowRect(d, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Puts the dialog's top left corner on that of the match and keeps its size, so that it covers
    // the match when the next search selects it.
    MoveWindow(d, sel.left, sel.top, w, h, 1);
    session.current_line = session.caret_column = 0;
    session_selection_clear();
    click(d, FD_FIND_NEXT);
    ASSERT_EQ(selection_screen_rect(session_pane(), &sel), 1);
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right - r.left, w) << "the size stays";
    EXPECT_EQ(r.bottom - r.top, h);
    // Two rectangles are apart when one lies wholly to one side of the other. Right and bottom
    // edges are exclusive, so a dialog that just touches the match counts as clear of it.
    EXPECT_TRUE(r.left >= sel.right || r.top >= sel.bottom || r.right <= sel.left || r.bottom <= sel.top)
        << "the dialog no longer covers the match";
    // The same placement and search once more with the option off. The dialog staying put shows
    // that the move before came from AutoMove and not from the search itself.
    CheckDlgButton(d, FD_AUTO_MOVE, BST_UNCHECKED);
    MoveWindow(d, sel.left, sel.top, w, h, 1);
    session.current_line = session.caret_column = 0;
    session_selection_clear();
    click(d, FD_FIND_NEXT);
    GetWindowRect(d, &r);
    EXPECT_EQ(r.left, sel.left) << "without AutoMove it stays";
    // The order matters: the dialog and the frame go before the classes, because a window class
    // cannot be unregistered while a window of it exists.
    DestroyWindow(d);
    session_selection_clear();
    session_frame_destroy();
    unregister_all_classes();
}

TEST_F(FindReplaceDialog, AutoMoveStepsOutOfTheWayOfTheSelection) {
    // The screen is 1024 by 768. In the second row the dialog is 200 by 100 and goes to the
    // selection's right and bottom edges, 200 and 166. In the third, 680 + 100 passes 768, so y
    // becomes 650 - 100 = 550. In the fourth, 850 + 200 passes 1024, so x becomes 750 - 200 = 550.
    struct row {
        RECT dialog, selection;
        bool moves;
        POINT to;
    } rows[] = {
        {{100, 100, 300, 200}, {400, 400, 450, 416}, false, {}},             // no overlap
        {{100, 100, 300, 200}, {150, 150, 200, 166}, true, {200, 166}},      // below and right
        {{100, 600, 300, 700}, {150, 650, 200, 680}, true, {200, 550}},      // no room below: above
        {{700, 100, 900, 200}, {750, 150, 850, 166}, true, {550, 166}},      // no room right: left
        {{0, 0, 1024, 768}, {10, 10, 20, 26}, false, {}},                    // no room anywhere
    };
    for (const row& r : rows) {
        POINT to{-1, -1};
        EXPECT_EQ(find_auto_move_place(r.dialog, r.selection, 1024, 768, &to), r.moves) << r.dialog.left;
        // The target point is compared only when a move is expected; the rows without one leave it
        // blank.
        if (r.moves) {
            EXPECT_EQ(to.x, r.to.x) << r.dialog.left;
            EXPECT_EQ(to.y, r.to.y) << r.dialog.left;
        }
    }
}

TEST_F(FindReplaceDialog, TheSessionsFindCommandRunsTheDialogOnATerminalUntilClosed) {
    edit_window* w = open(U"h", {U"h", U"one", U"two abc"});
    ASSERT_TRUE(w);
    form_view_script_reset();
    // the search box has the focus: typed, then Find Next, then Escape closes
    form_view_script(u"abc\r\x1b");
    // Returns only when the dialog has closed, so all the keys have to be in the script
    // beforehand, the closing Escape included.
    session_command(16414);
    form_view_script_reset();
    EXPECT_EQ(find_dialog_window(), HWND(0)) << "closed with Escape";
    EXPECT_EQ(w->text.cursor_row, 2);
    EXPECT_EQ(w->text.cursor_column, 4);
    ASSERT_EQ(find_history(FIND_SEARCH).size(), 1u);
    EXPECT_EQ(find_history(FIND_SEARCH)[0].path, u"abc");
    bool typed = false;
    // The brackets are how the form view draws the field, so finding them around the text shows
    // that the keys went into the box. Any one line is enough.
    for (const std::u16string& l : form_view_last_lines()) typed |= l.find(u"[abc]") != std::u16string::npos;
    EXPECT_TRUE(typed) << "the form view typed into the combo box";
}

TEST_F(FindReplaceDialog, AutoMoveIsWrittenOnClosingAndShownOnOpening) {
    HWND d = find_dialog_open(FIND_MODE_FIND);
    // The setting may start either way, so the test works with its opposite: it flips the box,
    // closes and checks, then flips it back the same way and leaves the setting as it found it.
    bool before = find_auto_move();
    EXPECT_EQ(IsDlgButtonChecked(d, FD_AUTO_MOVE), unsigned(before ? BST_CHECKED : BST_UNCHECKED));
    CheckDlgButton(d, FD_AUTO_MOVE, before ? BST_UNCHECKED : BST_CHECKED);
    // The box was changed without a click, so the new value can only have been read from it while
    // closing.
    SendMessageW(d, WM_CLOSE, 0, 0);
    EXPECT_EQ(find_auto_move(), !before);
    d = find_dialog_open(FIND_MODE_REPLACE);
    EXPECT_EQ(IsDlgButtonChecked(d, FD_AUTO_MOVE), unsigned(before ? BST_UNCHECKED : BST_CHECKED));
    CheckDlgButton(d, FD_AUTO_MOVE, before ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(d, WM_CLOSE, 0, 0);
    EXPECT_EQ(find_auto_move(), before);
}

TEST_F(FindReplaceDialog, ClickingTheDialogMakesTheSearchedWindowsFrameTheActiveOne) {
    unregister_all_classes();
    ASSERT_EQ(register_session_classes(), 1);
    create_session_window(10, 40);
    ASSERT_TRUE(session_pane());
    HWND d = find_dialog_open(FIND_MODE_FIND);
    ASSERT_TRUE(d);
    // Sent by hand in place of a real mouse click. With no edit window open the session is the one
    // searched, so its frame is expected.
    SendMessageW(d, WM_MOUSEACTIVATE, WPARAM(d), 0);
    EXPECT_EQ(active_frame(), session_frame) << "the session in front: its frame";
    // an edit window inside a frame of its own
    HWND frame = CreateWindowExW(0, u"STATIC", u"f", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
    HWND pane = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 100, 50, frame, 0, 0, nullptr);
    edit_window* w = open(U"f", {U"f"});
    ASSERT_TRUE(w);
    // Ties the edit window to the child pane, not to the frame, so the dialog has to get from the
    // pane to the frame around it.
    w->handle = uintptr_t(pane);
    SendMessageW(d, WM_MOUSEACTIVATE, WPARAM(d), 0);
    EXPECT_EQ(active_frame(), frame);
    // a window without one of its own (a terminal view): nothing is remembered
    w->handle = 0;
    SendMessageW(d, WM_MOUSEACTIVATE, WPARAM(d), 0);
    EXPECT_EQ(active_frame(), HWND(0));
    // The frame is made active again because the check above left none. Otherwise the check after
    // DestroyWindow would pass without showing anything.
    frame_activate(frame);
    DestroyWindow(frame);
    EXPECT_EQ(active_frame(), HWND(0)) << "a destroyed frame is forgotten";
    DestroyWindow(d);
    session_frame_destroy();
    unregister_all_classes();
}

TEST_F(FindReplaceDialog, StaysEnabledForModalWorkAndLeavesItsMenuToASubclassThatTakesIt) {
    HWND d = find_dialog_open(FIND_MODE_FIND);
    ASSERT_TRUE(d);
    EXPECT_EQ(SendMessageW(d, FIND_KEEPS_STATE, 0, 0), 1) << "answered through the result slot";
    // on destruction the dialog offers its menu: a subclass that answers keeps
    // it, one that does not has the menu it left set
    static WNDPROC previous;
    // Static, because the procedure below is a lambda used as a plain function pointer. It cannot
    // capture locals but may use static ones.
    static int answer;
    static HMENU offered, seen_after;
    struct row {
        int answer;
        bool offer;
        bool kept;
    } rows[] = {{0, false, false}, {1, false, true}, {0, true, false}};
    for (const row& r : rows) {
        // In the first round this returns the dialog opened above; later rounds create a new one,
        // since each round ends by destroying it.
        HWND dd = find_dialog_open(FIND_MODE_FIND);
        HMENU bar = CreateMenu();
        ASSERT_EQ(SetMenu(dd, bar), 1) << "a dialog window carries a menu";
        ASSERT_EQ(GetMenu(dd), bar);
        answer = r.answer;
        offered = r.offer ? CreateMenu() : 0;
        seen_after = 0;
        // under the dialog treatment, which puts its predecessor back on WM_DESTROY
        dialog_subclass_record* ds = dialog_subclass_record_of(dd);
        ASSERT_TRUE(ds);
        previous = ds->previous;
        ds->previous = [](HWND w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
            // The last parameter points to a menu handle that the subclass may fill. With nothing
            // to offer it stays untouched, and the answer alone decides whether the old menu is
            // kept.
            if (m == FIND_HOST_MENU) {
                if (offered) *reinterpret_cast<HMENU*>(lp) = offered;
                return answer;
            }
            // The call goes on to the earlier procedure first, and the menu is read after that has
            // dealt with WM_DESTROY. The window still exists at this point, so it can be asked for
            // its menu.
            LRESULT res = CallWindowProcW(previous, w, m, wp, lp);
            if (m == WM_DESTROY) seen_after = GetMenu(w);
            return res;
        };
        DestroyWindow(dd);
        EXPECT_EQ(seen_after, r.kept ? bar : offered) << r.answer << r.offer;
        DestroyMenu(bar);
        if (offered) DestroyMenu(offered);
    }
    EXPECT_EQ(find_dialog_window(), HWND(0));
}

}  // namespace find_replace_dialog_test
