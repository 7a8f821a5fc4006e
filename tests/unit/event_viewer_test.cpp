// The Event Viewer's window and filter: the ten column titles, the filter
// by kind, event and object, pausing, the row limit, parameter rows and
// "N/A", hiding an event (1540), the queue mode, the rows kept across a
// re-docking, and the options sheet as a form view.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/dialog_subclass.h"
#include "../../gui/event_viewer_feed.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/html_help/html_help.h"
#include "../../platform/windows/help_info.h"
#include "../../session/editor.h"
#include "../../session/event_viewer.h"
#include "../../session/resource_menus.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"
#include "test_support.h"
#include "window_test_support.h"

namespace event_viewer_test {

namespace {

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string cell(int row, int column) {
    char16_t text[600] = {};
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = 600;
    SendMessageW(spy_list(), LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    return narrow(text);
}

int rows() { return int(SendMessageW(spy_list(), LVM_GETITEMCOUNT, 0, 0)); }

// One row's object name, event name and parameters.
std::string row(int r) { return cell(r, 0) + "|" + cell(r, 2) + "|" + cell(r, 4); }

event_viewer_line line(const char16_t* name, int event, const char16_t* parameters, int32_t sequence = 1,
                       const char16_t* action = u"0") {
    const char16_t* event_name = event == 3 ? u"MouseMove" : event == 30 ? u"Select" : u"MouseDown";
    return {name, u"Form", event, event_name, action, u"2026  1  1  0  0  0   0", parameters, 0, sequence, 1};
}

void select(int r) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED;
    it.state = LVIS_SELECTED;
    SendMessageW(spy_list(), LVM_SETITEMSTATE, WPARAM(r), LPARAM(&it));
}

struct EventViewer : ::testing::Test {
    HWND frame = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        event_viewer_install();
        docker_register(nullptr, u"Spy", spy_create, DOCK_KEY_SPY, 0x7E, 0);
        gui_table_check();
    }
    void TearDown() override {
        if (spy.window) DestroyWindow(spy.window);
        form_view_script_reset();
        docker_unregister_all();
        platform_windows_reset();
    }
    HWND open() {
        HWND w = docker_show(0, DOCK_KEY_SPY, nullptr);
        window_test_support::pump();
        return w;
    }
};

TEST_F(EventViewer, ItsListShowsTenTitlesAndItRecordsOnlyWhileOpen) {
    EXPECT_FALSE(event_viewer_recording);
    HWND w = open();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(event_viewer_recording);
    EXPECT_EQ(narrow(window_test_support::window_text(w)).rfind("Spy (Events Fired)", 0), 0u);
    HWND list = spy_list();
    ASSERT_NE(list, 0u);
    std::string titles;
    for (int i = 0; i < SPY_COLUMNS; i++) {
        char16_t t[40] = {};
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_FMT;
        c.pszText = t;
        c.cchTextMax = 40;
        SendMessageW(list, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c));
        titles += narrow(t) + (c.fmt & LVCFMT_RIGHT ? ">" : "") + " ";
    }
    EXPECT_EQ(titles, "ObjectName ObjectType EventName EventNumber Parameters Action ThreadID> NQed> EventID> Timestamp> ");
    spy_add_event(line(u"#.F", 1, u"first"));
    EXPECT_EQ(rows(), 1);
    DestroyWindow(w);
    EXPECT_FALSE(event_viewer_recording);
    EXPECT_FALSE(spy_wants_event(1, 1, EVK_NOTED));
    // opened again, rows go into the new window's list
    ASSERT_NE(open(), 0u);
    spy_add_event(line(u"#.F", 1, u"again"));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0), "#.F|MouseDown|again");
}

TEST_F(EventViewer, ItIsSubclassedAsTheEventViewer) {
    HWND w = open();
    ASSERT_NE(w, 0u);
    dialog_subclass_record* d = dialog_subclass_record_of(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::u16string(d->name), u"Event Viewer");
    EXPECT_EQ(d->flags, 41u);   // no On Top, no caption font, no check marks
    EXPECT_EQ(d->command, 16458);
}

// The default filter: every event of kind 2 (or made, 6) of every object.
TEST_F(EventViewer, TheFilterTakesKindEventAndObject) {
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    int button = gui_new_record(GC_BUTTON, form, gui_text_value(u"#.F.B"));
    int other = gui_new_record(GC_FORM, 1, gui_text_value(u"#.G"));
    gui_head(other)[H_THREAD] = 3;
    ASSERT_NE(open(), 0u);
    struct {
        int object, event, kind;
        bool wanted;
    } defaults[] = {{button, 1, EVK_NOTED, true}, {button, 1, EVK_MADE, true}, {button, 1, EVK_QUEUED, false},
                    {button, 1, EVK_LISTED, false}, {other, 999, EVK_NOTED, true}, {form, 1000, EVK_NOTED, false}};
    for (const auto& c : defaults)
        EXPECT_EQ(spy_wants_event(c.object, c.event, c.kind), c.wanted) << c.object << " " << c.event << " " << c.kind;
    spy.object_flags = SPY_ALL | SPY_HIGH_EVENTS;
    EXPECT_TRUE(spy_wants_event(form, 1000, EVK_NOTED));
    // by class: the types entry of the object's class
    spy.object_flags = SPY_BY_CLASS;
    spy.types[GC_BUTTON] = 0;
    EXPECT_FALSE(spy_wants_event(button, 1, EVK_NOTED));
    EXPECT_TRUE(spy_wants_event(form, 1, EVK_NOTED));
    // related to the chosen object: none chosen shows nothing
    struct {
        uint32_t flags;
        bool form, button, other;
    } related[] = {{0, false, true, false},
                   {SPY_PARENT, true, true, false},
                   {SPY_DESCENDANTS, false, true, false},
                   {SPY_THREAD, true, true, false}};
    for (const auto& r : related) {
        spy.object_flags = r.flags;
        spy.selected_object = 0;
        EXPECT_FALSE(spy_wants_event(button, 1, EVK_NOTED));
        spy.selected_object = button;
        spy.selected_serial = gui_head(button)[H_SERIAL];
        EXPECT_EQ(spy_wants_event(form, 1, EVK_NOTED), r.form) << r.flags;
        EXPECT_EQ(spy_wants_event(button, 1, EVK_NOTED), r.button) << r.flags;
        EXPECT_EQ(spy_wants_event(other, 1, EVK_NOTED), r.other) << r.flags;
    }
    spy.object_flags = SPY_DESCENDANTS;
    spy.selected_object = form;
    spy.selected_serial = gui_head(form)[H_SERIAL];
    EXPECT_TRUE(spy_wants_event(button, 1, EVK_NOTED));
    // the chosen object gone: nothing chosen
    gui_drop_record(form);
    EXPECT_FALSE(spy_wants_event(form, 1, EVK_NOTED));
    EXPECT_EQ(spy.selected_object, 0);
    // paused, and the kind outside the mode
    spy.object_flags = SPY_ALL;
    spy.paused = 1;
    EXPECT_FALSE(spy_wants_event(other, 1, EVK_NOTED));
    spy.paused = 0;
    spy.mode = 4;
    EXPECT_FALSE(spy_wants_event(other, 1, EVK_NOTED));
    EXPECT_TRUE(spy_wants_event(other, 1, EVK_QUEUED));
    EXPECT_TRUE(spy_wants_event(other, 1, EVK_MADE));
}

// Each further parameter line takes a row below; texts are cut at 255; a
// row with no display reads "N/A"; the oldest rows go past the limit.
TEST_F(EventViewer, ParameterLinesTakeRowsAndTheOldestGoPastTheLimit) {
    ASSERT_NE(open(), 0u);
    std::u16string tall = u"1 2\n" + std::u16string(300, u'x') + u"\n3 4";
    spy_add_event(line(u"#.F", 1, tall.c_str()));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(row(0), "#.F|MouseDown|1 2");
    EXPECT_EQ(cell(1, 4).size(), 255u);
    EXPECT_EQ(row(2), "||3 4");
    EXPECT_EQ(cell(0, 3) + " " + cell(0, 7) + " " + cell(0, 8), "1 1 1");
    spy_add_event(line(u"#.G", 1, nullptr));
    EXPECT_EQ(row(3), "#.G|MouseDown|N/A");
    spy.max_rows = 2;
    spy_add_event(line(u"#.H", 1, u""));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(row(0), "#.G|MouseDown|N/A");
    EXPECT_EQ(row(1), "#.H|MouseDown|");
    // the rows dropped lend their storage to new ones: nothing of theirs shows
    spy_add_event(line(u"#.I", 1, u"a\nb"));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(0), "#.I|MouseDown|a");
    EXPECT_EQ(row(1), "||b");
    std::string rest;
    for (int c = 0; c < SPY_COLUMNS; c++) rest += c == 4 ? "" : cell(1, c);
    EXPECT_EQ(rest, "");
    LVITEMW it{};
    it.mask = LVIF_PARAM | LVIF_STATE;
    it.stateMask = ~0u;
    it.iItem = 1;
    SendMessageW(spy_list(), LVM_GETITEMW, 0, LPARAM(&it));
    EXPECT_EQ(it.lParam, 0);
    EXPECT_EQ(it.state, 0u);
    // one event of more lines than the list keeps: its last lines
    spy_add_event(line(u"#.J", 1, u"x\ny\nz"));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(0) + " " + row(1), "||y ||z");
}

// Rows added while nothing reads the list reach it as if each had gone in
// at once: the last ones within the limit, in order, whether the waiting
// rows fit the limit or outnumber the rows that may wait.
TEST_F(EventViewer, RowsAddedUnreadKeepTheLastWithinTheLimit) {
    ASSERT_NE(open(), 0u);
    spy.max_rows = 4;
    spy_add_event(line(u"#.A", 1, u"", 1));
    spy_add_event(line(u"#.B", 1, u"p\nq\nr", 2));
    spy_add_event(line(u"#.C", 1, nullptr, 3));
    spy_add_event(line(u"#.D", 1, u"s\nt", 4));
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(row(0) + " " + row(1) + " " + row(2) + " " + row(3), "||r #.C|MouseDown|N/A #.D|MouseDown|s ||t");
    EXPECT_EQ(cell(1, 8) + " " + cell(2, 8), "3 4");
    // read between: the older rows in the list make room in turn
    spy_add_event(line(u"#.E", 1, u"", 5));
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(cell(0, 0) + cell(3, 0), "#.C#.E");
    spy.max_rows = 3000;
    SendMessageW(spy_list(), LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < 2500; i++) spy_add_event(line(u"#.F", 1, u"", i + 1));
    ASSERT_EQ(rows(), 2500);
    EXPECT_EQ(cell(0, 8) + " " + cell(1024, 8) + " " + cell(2499, 8), "1 1025 2500");
    // the limit raised, then lowered, while rows wait: the last within it, in order
    for (int raised : {1, 0}) {
        spy.max_rows = raised ? 3 : 6;
        SendMessageW(spy_list(), LVM_DELETEALLITEMS, 0, 0);
        for (int i = 0; i < 3; i++) spy_add_event(line(u"#.F", 1, u"", i + 1));
        spy.max_rows = raised ? 6 : 2;
        for (int i = 3; i < 6; i++) spy_add_event(line(u"#.F", 1, u"", i + 1));
        std::string seen;
        for (int r = 0; r < rows(); r++) seen += cell(r, 8) + " ";
        EXPECT_EQ(seen, raised ? "1 2 3 4 5 6 " : "5 6 ") << raised;
    }
    // emptied while rows wait: none of them comes back
    spy_add_event(line(u"#.G", 1, u"", 1));
    SendMessageW(spy_list(), LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(rows(), 0);
}

// Lines the feed hands over raw: their integers and time are made into text
// as they reach the list, and a run of lines with one texts number keeps one
// copy of the texts, also as the oldest rows go past the limit.
TEST_F(EventViewer, RawLinesShowTheirIntegersTimeAndSharedTexts) {
    ASSERT_NE(open(), 0u);
    spy.max_rows = 3;
    const int64_t numbers[3] = {10, -20, 0};
    auto raw = [&](const char16_t* name, uint32_t texts, int count, int32_t sequence) {
        event_viewer_line l = line(name, 1, nullptr, sequence);
        l.timestamp = nullptr;
        l.seconds = 86400 * 365;
        l.milliseconds = 7;
        l.texts = texts;
        l.integers = count >= 0 ? numbers : nullptr;
        l.integer_count = count < 0 ? 0 : count;
        spy_add_event(l);
    };
    raw(u"#.A", 5, 3, 1);
    raw(u"#.A", 5, 0, 2);
    raw(u"#.B", 6, -1, 3);
    raw(u"#.B", 6, 1, 4);
    raw(u"#.C", 0, 2, 5);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(row(0) + " " + row(1) + " " + row(2), "#.B|MouseDown|N/A #.B|MouseDown|10 #.C|MouseDown|10 ?20");
    std::string stamp = cell(0, 9);
    EXPECT_EQ(stamp.size(), 23u);
    EXPECT_EQ(stamp.substr(stamp.size() - 4), "   7");
    EXPECT_EQ(cell(2, 8), "5");
    // runs of shared texts through many turns of the ring, unread
    spy.max_rows = 500;
    SendMessageW(spy_list(), LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < 2600; i++) raw(i / 3 % 2 ? u"#.Y" : u"#.X", uint32_t(i / 3 + 1), 1, i + 1);
    ASSERT_EQ(rows(), 500);
    std::string seen;
    for (int r : {0, 1, 497, 498, 499}) seen += cell(r, 0) + cell(r, 8) + " ";
    EXPECT_EQ(seen, "#.X2101 #.X2102 #.Y2598 #.X2599 #.X2600 ");
}

const char16_t* settings(const char16_t* name) {
    std::u16string n = name;
    return n == u"Event Viewer\\paused" ? u"1" : n == u"Event Viewer\\maxentries" ? u"10" : nullptr;
}

TEST_F(EventViewer, PausingAndTheRowLimitComeFromTheSettings) {
    config_value_hook = settings;
    ASSERT_NE(open(), 0u);
    config_value_hook = test_support::initial_process_state().config_value_hook;
    EXPECT_EQ(spy.max_rows, 10);
    EXPECT_TRUE(spy.paused);
    EXPECT_FALSE(event_viewer_recording);
    // resumed from the menu: later events only
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_PAUSE, 0);
    EXPECT_TRUE(event_viewer_recording);
    for (int i = 0; i < 25; i++) spy_add_event(line(u"#.F", 1, u"", i + 1));
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(cell(0, 8), "16");
}

// 1540 clears the bits of the selected rows' events; later ones are not shown.
TEST_F(EventViewer, HidingTheSelectedRowsEventsStopsThem) {
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    ASSERT_NE(open(), 0u);
    spy_add_event(line(u"#.F", 1, u""));
    spy_add_event(line(u"#.F", 3, u""));
    spy_add_event(line(u"#.F", 30, u""));
    select(0);
    select(2);
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_HIDE_EVENT, 0);
    EXPECT_FALSE(spy_wants_event(form, 1, EVK_NOTED));
    EXPECT_TRUE(spy_wants_event(form, 3, EVK_NOTED));
    EXPECT_FALSE(spy_wants_event(form, 30, EVK_NOTED));
    // 1539: the rows of the same object and event as a selected one
    spy_add_event(line(u"#.F", 3, u""));
    spy_add_event(line(u"#.G", 3, u""));
    for (int r = 0; r < rows(); r++) {
        LVITEMW it{};
        it.stateMask = LVIS_SELECTED;
        SendMessageW(spy_list(), LVM_SETITEMSTATE, WPARAM(r), LPARAM(&it));
    }
    select(1);
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_SAME_BOTH, 0);
    std::string chosen;
    for (int r = -1; (r = int(SendMessageW(spy_list(), LVM_GETNEXTITEM, WPARAM(r), LVNI_SELECTED))) >= 0;)
        chosen += std::to_string(r);
    EXPECT_EQ(chosen, "13");
}

// Switching to the queue mode empties the list and shows no history.
TEST_F(EventViewer, TheQueueModeShowsNoHistory) {
    ASSERT_NE(open(), 0u);
    spy_add_event(line(u"#.F", 1, u""));
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_MODE_QUEUES, 0);
    EXPECT_EQ(spy.mode, 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(narrow(window_test_support::window_text(spy.window)).rfind("Spy (Pending Queues)", 0), 0u);
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    EXPECT_TRUE(spy_wants_event(form, 1, EVK_LISTED));
    EXPECT_FALSE(spy_wants_event(form, 1, EVK_NOTED));
    EXPECT_FALSE(spy_wants_event(form, 1, EVK_MADE));
}

// Docked into a host after floating, the new window takes the old list.
TEST_F(EventViewer, TheRowsSurviveARedocking) {
    frame = window_test_support::parent_form(DefWindowProcW, u"SpyHostFrame");
    ASSERT_NE(frame, 0u);
    ASSERT_EQ(register_session_classes(), 1);
    event_viewer_install();
    ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFF, 0, 0, 0));
    HWND floating = open();
    ASSERT_NE(floating, 0u);
    spy_add_event(line(u"#.F", 1, u"kept"));
    HWND docked = docker_show(frame, DOCK_KEY_SPY, nullptr);
    window_test_support::pump();
    ASSERT_NE(docked, 0u);
    ASSERT_NE(docked, floating);
    EXPECT_EQ(spy.window, docked);
    EXPECT_FALSE(IsWindow(floating));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0), "#.F|MouseDown|kept");
    EXPECT_TRUE(event_viewer_recording);
    // later rows go into the list the new window took
    spy_add_event(line(u"#.F", 1, u"later"));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(1), "#.F|MouseDown|later");
}

// The options sheet counts the checked events; cleared all and applied,
// no event is shown; the object boxes become the filter.
TEST_F(EventViewer, TheOptionsSheetCountsAndAppliesItsChoices) {
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    ASSERT_NE(open(), 0u);
    char16_t text[64];
    spy_options_count_text(3, 120, text, 64);
    EXPECT_EQ(narrow(text), "3 event(s) of 120 selected");
    // the first stop is the list of events, then Check All; Tab to Clear
    // All and press it, then past Invert, Check Selected and the two
    // enabled boxes to OK
    form_view_script(u"\t\t \t\t\t\t\t ");
    EXPECT_TRUE(spy_options_sheet(spy.window));
    bool counted = false, cleared = false;
    for (const std::u16string& l : form_view_last_lines()) {
        std::string s = narrow(l);
        if (s.find("event(s) of") != std::string::npos) counted = true;
        if (s.find("0 event(s) of") != std::string::npos) cleared = true;
    }
    EXPECT_TRUE(counted);
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(spy_wants_event(form, 1, EVK_NOTED));
    EXPECT_FALSE(spy_wants_event(form, 30, EVK_NOTED));
    EXPECT_EQ(spy.object_flags, uint32_t(SPY_ALL));
}

// The object dialog lists the objects by parent and child; the chosen
// one and the box of its children become the filter.
TEST_F(EventViewer, TheObjectDialogChoosesTheObjectOfTheFilter) {
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    int button = gui_new_record(GC_BUTTON, form, gui_text_value(u"#.F.B"));
    int other = gui_new_record(GC_FORM, 1, gui_text_value(u"#.G"));
    ASSERT_NE(open(), 0u);
    spy.selected_object = form;
    spy.selected_serial = gui_head(form)[H_SERIAL];
    // past the list of events to All objects and clear it, back to the
    // children's box and tick it, on to Object... (the dialog's list starts
    // at the form: OK), then OK
    form_view_script(u"\t\t\t\t\t \b\b \t\t\t\t\t \r\t ");
    EXPECT_TRUE(spy_options_sheet(spy.window));
    std::string shown;
    for (const std::u16string& l : form_view_last_lines()) shown += narrow(l) + "\n";
    EXPECT_NE(shown.find("#.F"), std::string::npos) << shown;
    EXPECT_EQ(spy.object_flags, uint32_t(SPY_DESCENDANTS));
    EXPECT_EQ(spy.selected_object, form);
    EXPECT_TRUE(spy_wants_event(button, 1, EVK_NOTED));
    EXPECT_FALSE(spy_wants_event(other, 1, EVK_NOTED));
}

// The list's context menu is "SpyPopup": its row commands enabled by what
// the selected rows' objects are, and its choice carried out.
TEST_F(EventViewer, TheContextMenuIsSpyPopupAndActsOnTheRows) {
    int form = gui_new_record(GC_FORM, 1, gui_text_value(u"#.F"));
    ASSERT_NE(form, 0);
    ASSERT_NE(open(), 0u);
    spy_add_event(line(u"#.F", 1, u"", 1));
    spy_add_event(line(u"#.F", 3, u"", 2));
    HMENU bar = named_menu_load(u"SpyPopup");
    ASSERT_NE(bar, 0u);
    HMENU m = GetSubMenu(bar, 0);
    for (unsigned id : {880u, 872u, 873u, 1536u, 1537u, 1538u, 1539u, 1540u, 1541u})
        EXPECT_NE(GetMenuState(m, id, MF_BYCOMMAND), unsigned(-1)) << id;
    SendMessageW(spy.window, WM_INITMENUPOPUP, WPARAM(m), 0);
    // nothing selected; a selected row's object is not on the screen, its event not held
    EXPECT_NE(GetMenuState(m, SPY_CMD_SAME_OBJECT, MF_BYCOMMAND) & MF_GRAYED, 0u);
    select(0);
    SendMessageW(spy.window, WM_INITMENUPOPUP, WPARAM(m), 0);
    EXPECT_EQ(GetMenuState(m, SPY_CMD_SAME_OBJECT, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(m, SPY_CMD_FLASH, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(m, SPY_CMD_DISCARD, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(spy_row_object(spy_list(), 0), form);
    DestroyMenu(bar);
    // chosen from the list's context menu: every row selected
    menu_track_script({SPY_CMD_SELECT_ALL});
    SendMessageW(spy.window, WM_CONTEXTMENU, WPARAM(spy_list()), LPARAM((40 << 16) | 30));
    window_test_support::pump();
    ASSERT_FALSE(menu_track_transcript().empty());
    EXPECT_EQ(menu_track_transcript().back().x, 30);
    EXPECT_EQ(menu_track_transcript().back().y, 40);
    EXPECT_EQ(SendMessageW(spy_list(), LVM_GETSELECTEDCOUNT, 0, 0), 2);
    menu_track_script({});
}

// 880 and a double click open an editor on each selected row's callback;
// numeric, empty and expression actions name none, and "name &" names name.
TEST_F(EventViewer, EditingTheActionsOpensTheirCallbacks) {
    ASSERT_NE(open(), 0u);
    spy_add_event(line(u"#.F", 1, u"", 1, u"onDown"));
    spy_add_event(line(u"#.F", 1, u"", 2, u"0"));
    spy_add_event(line(u"#.F", 30, u"", 3, u"onSelect &"));
    spy_add_event(line(u"#.F", 30, u"", 4, u""));
    spy_add_event(line(u"#.F", 1, u"", 5, u"onDown"));
    spy_add_event(line(u"#.F", 1, u"", 6, u"⍎0"));
    spy_add_event(line(u"#.F", 1, u"", 7, u"[About]"));
    editor_close_all();
    for (int r = 0; r < 7; r++) select(r);
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_EDIT, 0);
    std::u32string opened;
    for (int i = 0; i < editor_window_count(); i++) opened += editor_window_at(i)->name + U" ";
    EXPECT_EQ(opened, U"onDown onSelect ");
    editor_close_all();
    for (int r = 0; r < 7; r++) {
        LVITEMW it{};
        it.stateMask = LVIS_SELECTED;
        SendMessageW(spy_list(), LVM_SETITEMSTATE, WPARAM(r), LPARAM(&it));
    }
    select(1);
    select(2);
    NMHDR dbl{spy_list(), uintptr_t(SPY_LIST_ID), unsigned(NM_DBLCLK)};
    SendMessageW(spy.window, WM_NOTIFY, WPARAM(SPY_LIST_ID), LPARAM(&dbl));
    ASSERT_EQ(editor_window_count(), 1);
    EXPECT_EQ(editor_window_at(0)->name, U"onSelect");
    editor_close_all();
}

// The list takes the APL font unless turned off (the header keeps the GUI
// font); help goes by control or command, the columns sharing one topic.
TEST_F(EventViewer, TheAplFontAndHelp) {
    session_fonts_init(false);
    ASSERT_NE(open(), 0u);
    HFONT gui = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    HFONT apl = session_font_set[0];
    ASSERT_NE(apl, gui);
    HWND header = HWND(SendMessageW(spy_list(), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(HFONT(SendMessageW(spy_list(), WM_GETFONT, 0, 0)), apl);
    if (header) EXPECT_EQ(HFONT(SendMessageW(header, WM_GETFONT, 0, 0)), gui);
    SendMessageW(spy.window, WM_COMMAND, SPY_CMD_APL_FONT, 0);
    EXPECT_EQ(spy.apl_font, 0);
    EXPECT_EQ(HFONT(SendMessageW(spy_list(), WM_GETFONT, 0, 0)), gui);

    setenv("TAVRELHELPDIR", "/opt/help", 1);
    html_help_reset();
    for (int id : {SPY_LIST_ID, 1030, 1024, 5000}) {
        HELPINFO h{sizeof(HELPINFO), HELPINFO_MENUITEM, id, 0, 0, {0, 0}};
        SendMessageW(spy.window, WM_HELP, 0, LPARAM(&h));
    }
    std::string topics;
    for (const html_help_request& r : html_help_requests()) topics += std::to_string(r.data) + " ";
    EXPECT_EQ(topics, "100 1024 1024 4096 ");
    html_help_reset();
    unsetenv("TAVRELHELPDIR");
    DestroyWindow(spy.window);
    session_fonts_release();
}

}  // namespace

}  // namespace event_viewer_test
