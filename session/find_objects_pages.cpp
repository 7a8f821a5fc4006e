// The three criteria pages of Find Objects ("Name/Location", "Modified",
// "Advanced"): their controls by number, the GUI class boxes, the up-downs
// and the search history, and the page procedure that hands commands on.
#include "find_objects.h"

#include <iterator>

#include "apl_edit.h"
#include "session_fonts.h"
#include "../gui/find_histories.h"
#include "../gui/gui_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/tab_model.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

namespace {

constexpr uint32_t CHECK = BS_AUTOCHECKBOX | WS_TABSTOP, RADIO = BS_AUTORADIOBUTTON | WS_TABSTOP,
                   FIELD = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;

const dialog_item objects_items[] = {
    {u"STATIC", u"&Named", 99, 0, 10, 10, 90, 14},
    {u"EDIT", u"", FO_NAMED, FIELD, 100, 8, 260, 18},
    {u"STATIC", u"&Look in", 101, 0, 10, 34, 90, 14},
    {u"EDIT", u"", FO_LOOK_IN, FIELD, 100, 32, 260, 18},
    {u"STATIC", u"Containing &text", 105, 0, 10, 58, 90, 14},
    {u"COMBOBOX", u"", FO_TEXT, CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL, 100, 56, 260, 120},
    {u"BUTTON", u"Match &case", FO_MATCH_CASE, CHECK, 100, 82, 130, 16},
    {u"BUTTON", u"&Whole word", FO_WHOLE_WORD, CHECK, 240, 82, 130, 16},
    {u"BUTTON", u"&Regular expressions", FO_REGEX, CHECK, 100, 100, 130, 16},
    {u"BUTTON", u"As s&ymbol reference", FO_SYMBOL, CHECK, 240, 100, 130, 16},
    {u"BUTTON", u"Wr&ap", FO_WRAP, CHECK, 100, 118, 130, 16},
    {u"BUTTON", u"Search the &workspace", FO_WORKSPACE, CHECK, 10, 146, 170, 16},
    {u"BUTTON", u"Search \u2395&SE", FO_SESSION, CHECK, 190, 146, 170, 16},
};

// WS_GROUP stands on the first radio button alone, which puts the four in one group where a click
// clears the others. The up-downs are not in the table; make_updown adds them beside their edit
// fields.
const dialog_item when_items[] = {
    {u"BUTTON", u"Find objects &modified", FO_MODIFIED, CHECK, 10, 10, 200, 16},
    {u"STATIC", u"b&y", 109, 0, 30, 32, 60, 14},
    {u"EDIT", u"", FO_OWNER, FIELD, 100, 30, 200, 18},
    {u"BUTTON", u"&Any time", FO_ANY_DATE, RADIO | WS_GROUP, 30, 56, 200, 16},
    {u"BUTTON", u"&between", FO_BETWEEN, RADIO, 30, 78, 70, 16},
    {u"EDIT", u"", FO_FROM, FIELD, 100, 76, 90, 18},
    {u"STATIC", u"and", 105, 0, 196, 78, 30, 14},
    {u"EDIT", u"", FO_TO, FIELD, 230, 76, 90, 18},
    {u"BUTTON", u"in the last (&months)", FO_LAST_MONTHS, RADIO, 30, 100, 150, 16},
    {u"EDIT", u"", FO_MONTHS, FIELD | ES_NUMBER, 190, 98, 50, 18},
    {u"BUTTON", u"during the previous (&days)", FO_LAST_DAYS, RADIO, 30, 122, 150, 16},
    {u"EDIT", u"", FO_DAYS, FIELD | ES_NUMBER, 190, 120, 50, 18},
};

// The ids 4, 8, 16 and 512 are the class bits that the criteria code saves and searches with, so
// renumbering one changes the meaning of saved settings. The GUI filter box is lowest because the
// class boxes are placed under it.
const dialog_item advanced_items[] = {
    {u"BUTTON", u"Si&ze between", FO_SIZE_RANGE, CHECK, 10, 10, 110, 16},
    {u"EDIT", u"", FO_MIN_SIZE, FIELD | ES_NUMBER, 126, 8, 70, 18},
    {u"STATIC", u"and", FO_SIZE_AND, 0, 202, 10, 30, 14},
    {u"EDIT", u"", FO_MAX_SIZE, FIELD | ES_NUMBER, 236, 8, 70, 18},
    {u"STATIC", u"Kb", FO_SIZE_UNIT, 0, 312, 10, 30, 14},
    {u"BUTTON", u"&Variables", 4, CHECK, 10, 36, 90, 16},
    {u"BUTTON", u"&Functions", 8, CHECK, 104, 36, 90, 16},
    {u"BUTTON", u"&Operators", 16, CHECK, 198, 36, 90, 16},
    {u"BUTTON", u"&Namespaces", 512, CHECK, 292, 36, 90, 16},
    {u"STATIC", u"&Type", FO_EXTRA_LABEL, 0, 10, 60, 60, 14},
    {u"EDIT", u"", FO_EXTRA, FIELD, 74, 58, 200, 18},
    {u"BUTTON", u"Check &all", FO_GUI_ALL, CHECK, 284, 60, 100, 16},
    {u"BUTTON", u"&GUI objects of class:", FO_GUI_FILTER, CHECK, 10, 82, 180, 16},
};

constexpr int PAGE_WIDTH = 400, PAGE_HEIGHT = 200;   // tuned: holds every page's controls
// The order here is the page index used by find_objects_page and find_objects_pages_create.
const dialog_template templates[3] = {
    {u"Name/Location", WS_CHILD, PAGE_WIDTH, PAGE_HEIGHT, objects_items, int(std::size(objects_items))},
    {u"Modified", WS_CHILD, PAGE_WIDTH, PAGE_HEIGHT, when_items, int(std::size(when_items))},
    {u"Advanced", WS_CHILD, PAGE_WIDTH, PAGE_HEIGHT, advanced_items, int(std::size(advanced_items))},
};

HWND pages[3];

// One box per GUI class that may be a child of some class, in rows below
// 4296 from its left edge, each as wide as 4296 and 14 pixels high.
void make_class_boxes(HWND page) {
    HWND anchor = GetDlgItem(page, FO_GUI_FILTER);
    if (!anchor) return;
    RECT a, client;
    GetWindowRect(anchor, &a);
    // Two points are the rectangle's two corners, turned from screen into page coordinates, which
    // is what child windows are placed by.
    MapWindowPoints(0, page, reinterpret_cast<POINT*>(&a), 2);
    GetClientRect(page, &client);
    int width = int(a.right - a.left), left = int(a.left);
    int x = left, y = int(a.bottom) + 10;
    // Windows created by hand start with the system font, so the page's font is read here and
    // given to each box.
    HFONT font = HFONT(SendMessageW(page, WM_GETFONT, 0, 0));
    // The id carries the class number n, not the box's position, so skipped classes leave gaps and
    // the criteria code can still go from class to box directly.
    for (int n = 0; n < GUI_CLASS_COUNT; n++) {
        if (!find_objects_gui_class_offered(n)) continue;
        // With a left edge of 10, a width of 180 and a page 400 wide, boxes stand at 10 and 190; a
        // third would end at 550 and starts a new row. The first test lets a box wider than the
        // page still take a row of its own.
        if (x != left && x + width > int(client.right)) {
            x = left;
            y += 19;
        }
        HWND box = CreateWindowExW(0, u"BUTTON", gui_class_name(n), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP,
                                   x, y, width, 14, page, uintptr_t(FO_GUI_CLASS_BASE + n), 0, nullptr);
        if (box && font) SendMessageW(box, WM_SETFONT, WPARAM(font), 0);
        x += width;
    }
}

// Called for all three pages; on one that lacks the edit field it does nothing.
void make_updown(HWND page, int edit, int id) {
    HWND buddy = GetDlgItem(page, edit);
    if (!buddy) return;
    // The class has to be registered before CreateWindowExW can find it by name.
    comctl_lists_register(u"msctls_updown32");
    HWND ud = CreateWindowExW(0, u"msctls_updown32", u"",
                              WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 18,
                              page, uintptr_t(id), 0, nullptr);
    if (!ud) return;
    SendMessageW(ud, UDM_SETBUDDY, WPARAM(buddy), 0);
    // Matches the remainder of 1000 taken when the counts are collected. Through UDS_SETBUDDYINT,
    // setting the position also writes 1 into the edit field.
    SendMessageW(ud, UDM_SETRANGE32, 0, 999);
    SendMessageW(ud, UDM_SETPOS32, 0, 1);
}

// The ten texts of the shared search history, keeping the text shown.
void fill_history(HWND page) {
    HWND combo = GetDlgItem(page, FO_TEXT);
    if (!combo) return;
    // CB_RESETCONTENT also clears the combo's edit part, so up to 255 characters of its text are
    // held here and put back after the list is filled.
    char16_t keep[256] = {};
    GetWindowTextW(combo, keep, 256);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const recent_entry& e : find_history(FIND_SEARCH))
        SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(e.path.c_str()));
    SetWindowTextW(combo, keep);
}

}  // namespace

HWND find_objects_page(int index) { return index >= 0 && index < 3 ? pages[index] : 0; }

HWND find_objects_pages_create(HWND sheet, int top) {
    for (int i = 0; i < 3; i++) {
        // WM_INITDIALOG runs inside this call, before pages[i] is set. Setup code there must use
        // the page handle it receives, since find_objects_control cannot reach the new page yet.
        pages[i] = CreateDialogIndirectParamW(0, &templates[i], sheet, find_objects_page_proc, LPARAM(i));
        if (pages[i]) MoveWindow(pages[i], 4, top, PAGE_WIDTH, PAGE_HEIGHT, 0);
    }
    return pages[0];
}

// Drops the handles without destroying any window, so that find_objects_page does not hand out
// stale ones after the sheet has gone.
void find_objects_pages_forget() {
    for (HWND& p : pages) p = 0;
}

// One procedure serves all three pages and tells them apart by the controls they contain, not by
// an index.
intptr_t find_objects_page_proc(HWND page, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            if (GetDlgItem(page, FO_GUI_FILTER)) make_class_boxes(page);
            make_updown(page, FO_MONTHS, FO_MONTHS_UPDOWN);
            make_updown(page, FO_DAYS, FO_DAYS_UPDOWN);
            fill_history(page);
            // Posted rather than sent, so the edit fields are subclassed after the dialog has
            // finished being created.
            PostMessageW(page, LABEL_EDIT_STARTS, 0, 0);
            return 1;
        case LABEL_EDIT_STARTS:
            // the name fields and the text's edit part type APL
            subclass_edit_control(GetDlgItem(page, FO_NAMED));
            subclass_edit_control(GetDlgItem(page, FO_LOOK_IN));
            // The search text's combo box is on the first page alone; the others skip this step.
            if (HWND text = GetDlgItem(page, FO_TEXT)) {
                subclass_dialog_edit_1001(text);
                SendMessageW(text, WM_SETFONT, WPARAM(session_font_set[0]), 1);
            }
            return 1;
        case WM_COMMAND:
            // the sheet handles every page's commands
            if (HWND sheet = GetParent(page)) SendMessageW(sheet, WM_COMMAND, wp, lp);
            return 1;
        case WM_NOTIFY:
            if (HWND sheet = GetParent(page)) return SendMessageW(sheet, WM_NOTIFY, wp, lp);
            return 0;
        default: return 0;
    }
}
