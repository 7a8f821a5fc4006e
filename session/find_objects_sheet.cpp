// The Find Objects sheet: its window with the tab control, pages, buttons,
// results list and status line; the commands of the sheet and its pages;
// running a search in the scope lock under an error trap; the refresh.
#include "find_objects.h"
#include "../gui/dialog_subclass.h"
#include "config_dialog.h"
#include "print_job.h"

#include <cstdio>
#include <string>

#include "describe.h"
#include "explorer_bars.h"
#include "explorer_drag.h"
#include "resource_menus.h"
#include "editor.h"
#include "error.h"
#include "explorer_list.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "explorer_workspace.h"
#include "object_properties_sheet.h"
#include "find_pattern.h"
#include "find_state.h"
#include "names.h"
#include "nameclass.h"
#include "oo.h"
#include "nspath.h"
#include "si.h"
#include "workspace_search.h"
#include "../gui/find_histories.h"
#include "../gui/gui_defer.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/tab_model.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"
#include "../platform/settings/listview_columns.h"

// Zero while no sheet exists. WM_INITDIALOG sets it before any control is made and WM_DESTROY
// clears it, so the functions here test it to find out whether there is a sheet to work on.
HWND find_objects_window = 0;
// 1 is Global Scope and 0 is Local Scope. The value outlives the sheet and is handed to every
// explorer_scope_lock call here, so it must not change between a lock's two calls.
int find_objects_scope = 0;
namespace {
bool open_properties(HWND owner, const char16_t* name) { return show_object_properties(owner, name, -1); }
// Widens the name one UTF-16 unit at a time, and a null name becomes an empty one. Only a positive
// answer from editor_open counts as success; find_objects_open_hit shows an error box for false.
bool open_editor(const char16_t* name) {
    std::u32string n;
    for (const char16_t* c = name; c && *c; c++) n += char32_t(*c);
    return editor_open(n.c_str(), n.size(), 0, 0, false, 0) > 0;
}
}  // namespace
// Both openers are called through pointers, so another function can be put in their place.
// find_objects_open_hit tests each pointer first, so null turns that action off.
bool (*find_objects_properties_hook)(HWND owner, const char16_t* name) = open_properties;
bool (*find_objects_edit_hook)(const char16_t* name) = open_editor;

HWND find_objects_pages_create(HWND sheet, int top);
void find_objects_pages_forget();

namespace {

// The sheet starts without a results list. The first search adds LIST_GROWTH to its height, and
// the status line then sits at 300 + 200 - 22 = 478 below the bars.
constexpr int TAB_HEIGHT = 24, SHEET_WIDTH = 480, SHEET_HEIGHT = 300, LIST_GROWTH = 200;   // tuned
constexpr size_t STATUS_UNITS = 256, PATH_UNITS = 1024;   // tuned: a status text, a full name
constexpr const char16_t* PAGE_TITLES[3] = {u"Name/Location", u"Modified", u"Advanced"};
// Part 0 holds the progress or result of a search, part 1 the size of the selection. The texts are
// kept here even while there is no status line to show them.
char16_t status[2][STATUS_UNITS];
int current_page = 0;
// True from the start of find_objects_run_search until idle_buttons, and it keeps a second search
// from starting inside the first. WM_DESTROY clears it too, or a sheet opened later could not
// search.
bool searching = false;
int sort_command = SORT_NAME;
bool sort_descending = false;
int view_mode = VIEW_DETAILS;
// Zero when there are no bars. It is added to the y position of everything placed on the sheet, so
// it has to be known before the first control is created.
int bars_height = 0;   // the rebar above the tabs and buttons
// Indexed by list column: a click on a header sends the entry to command() as if the sort had been
// picked from the menu, so a header and its menu item share one sort state.
constexpr int header_sort[OBJECT_LIST_COLUMNS] = {505, 510, 506, 509, 507, 508, 511};

// The action check: refused while code runs, with the "Find Error" box.
bool idle_for(const char16_t* verb) {
    if (!interpreter_is_running() && !printing_active()) return true;
    std::u16string text = std::u16string(u"Cannot ") + verb + u" when running code or printing.";
    MessageBoxW(find_objects_window, text.c_str(), u"Find Error", MB_OK | MB_ICONHAND);
    return false;
}

// The status line is created by the first search; until then this returns early and the text stays
// in status. A non-empty second part is joined on after two spaces.
void show_status() {
    HWND bar = find_objects_window ? GetDlgItem(find_objects_window, FO_STATUS) : 0;
    if (!bar) return;
    std::u16string t = status[0];
    if (status[1][0]) t += std::u16string(u"  ") + status[1];
    SetWindowTextW(bar, t.c_str());
}

// The format must take exactly one long long. The number is formatted as narrow text and widened,
// then the tail is appended. Whatever does not fit in size is cut off and the result is
// terminated, so size must be at least 1.
void format_int(char16_t* out, size_t size, const char* format, long long n, const char16_t* tail = nullptr) {
    char text[64];
    snprintf(text, sizeof text, format, n);
    size_t k = 0;
    for (; text[k] && k + 1 < size; k++) out[k] = char16_t(text[k]);
    for (; tail && *tail && k + 1 < size; tail++) out[k++] = *tail;
    out[k] = 0;
}

// The buttons form a column 100 units in from the right: x is 480 - 100 = 380 and the width 90,
// which leaves a margin of 10.
void button(HWND sheet, const char16_t* text, int id, int y, bool default_button) {
    HWND b = CreateWindowExW(0, u"BUTTON", text,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             SHEET_WIDTH - 100, bars_height + y, 90, 24, sheet, uintptr_t(id), 0, nullptr);
    (void)b;
}

// Undoes what find_objects_run_search does to the buttons at its start. The default button goes
// back to Find Now, so that Enter starts a search again instead of pressing a disabled Stop.
void idle_buttons() {
    searching = false;
    find_objects_enable(FO_FIND_NOW, true);
    find_objects_enable(FO_STOP, false);
    find_objects_enable(FO_NEW_SEARCH, true);
    if (find_objects_window) SendMessageW(find_objects_window, DM_SETDEFID, FO_FIND_NOW, 0);
}

// The pages stay alive side by side and only their visibility changes, so what was typed on a
// hidden page is kept. SW_SHOWNA shows a page without activating it.
void show_page(int index) {
    for (int i = 0; i < 3; i++)
        if (HWND p = find_objects_page(i)) ShowWindow(p, i == index ? SW_SHOWNA : SW_HIDE);
    current_page = index;
}

void message(const char16_t* text, const char16_t* caption) {
    MessageBoxW(find_objects_window, text, caption, MB_OK | MB_ICONHAND);
}

// "%i bytes selected" of the selected items, or "Unknown bytes selected".
void selection_status(HWND list) {
    int64_t total = 0;
    char16_t full[PATH_UNITS];
    // The names are resolved to nodes between this call and its partner below. The loop leaves by
    // break, not return, so that the partner call is reached on the unknown path as well.
    explorer_scope_lock(false, find_objects_scope);
    for (int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
         i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) {
        find_objects_list_full_name(list, i, full, PATH_UNITS);
        pocket* node = explorer_node_at(full);
        // One item that no longer exists, or whose size cannot be had, makes the whole sum
        // unknown, so the loop stops there instead of showing a partial total.
        int64_t s = node ? object_size_guarded(node) : -1;
        if (s < 0) {
            total = -1;
            break;
        }
        total += s;
    }
    explorer_scope_lock(true, find_objects_scope);
    char16_t text[STATUS_UNITS];
    if (total < 0) find_objects_set_status(1, u"Unknown bytes selected");
    else format_int(text, STATUS_UNITS, "%lld bytes selected", total), find_objects_set_status(1, text);
}

// The request of the running search.
search_request running;

// The protected call takes a plain function and a context pointer, so the result of the search
// travels back through the context. It is not written when an error cuts the search short.
void search_body(void* context) { *static_cast<int*>(context) = workspace_search(&running); }

}  // namespace

const char16_t* find_objects_status_part(int part) { return part == 0 || part == 1 ? status[part] : u""; }

// Text beyond 255 units is cut, a null text clears the part, and any part other than 0 or 1 is
// ignored.
void find_objects_set_status(int part, const char16_t* text) {
    if (part != 0 && part != 1) return;
    size_t k = 0;
    for (; text && text[k] && k + 1 < STATUS_UNITS; k++) status[part][k] = text[k];
    status[part][k] = 0;
    show_status();
}

// Answers 1 when the current space is to be searched, after naming it in the status line. It
// answers 0 when a space is being left, once Stop is pressed, and when the box for that kind of
// space is not checked.
int find_objects_progress(int entering, void*) {
    if (!entering) return 0;
    if (workspace_search_stop) return 0;
    pocket* ns = current_space();
    pocket* se = session_namespace();
    // Session or workspace is decided by walking up the parents: a space nested at any depth below
    // the session namespace counts as part of the session.
    bool in_session = false;
    for (pocket* p = ns; p; p = space_parent(p))
        if (p == se) in_session = true;
    if (!find_objects_checked(in_session ? FO_SESSION : FO_WORKSPACE)) return 0;
    char16_t path[PATH_UNITS] = u"Searching ";
    // The length of "Searching ", so the path begins right after the blank.
    size_t head = 10;
    uint64_t n = space_path_length(ns);
    if (n + head < PATH_UNITS) {
        // The pointer passed is the end of the path, not its start. A path of 5 units fills 10 to
        // 14, and the terminator goes to 15.
        write_space_path(ns, path + head + n);
        path[head + n] = 0;
    }
    find_objects_set_status(0, path);
    return 1;
}

void find_objects_hit(pocket* node, void*) {
    HWND list = find_objects_list();
    if (!list) return;
    char16_t location[PATH_UNITS];
    pocket* ns = current_space();
    uint64_t n = space_path_length(ns);
    // A location too long for the buffer is left out of the list instead of being cut, since a cut
    // path would name some other place.
    if (n + 1 >= PATH_UNITS) return;
    write_space_path(ns, location + n);
    location[n] = 0;
    char16_t name[256];
    // Names longer than 255 units are cut to fit the row.
    const char16_t* s = sn_name(node);
    size_t k = 0;
    for (; s[k] && k + 1 < 256; k++) name[k] = s[k];
    name[k] = 0;
    find_objects_list_add(list, location, name, name_class_icon(node));
}

void find_objects_run_search() {
    HWND sheet = find_objects_window;
    // Also the answer to a Find Now that arrives while a search is still going on.
    if (!sheet || searching) return;
    searching = true;
    // A Stop or a closed sheet leaves this set, so it must be cleared before each search or the
    // next one would end at once.
    workspace_search_stop = 0;
    // The order matters: Stop is enabled before it becomes the default and takes the focus, and
    // the focus leaves Find Now before that is disabled. A disabled window that keeps the focus
    // swallows the keyboard.
    find_objects_enable(FO_STOP, true);
    SendMessageW(sheet, DM_SETDEFID, FO_STOP, 0);
    HWND focus = GetFocus();
    if (focus == find_objects_control(FO_FIND_NOW)) SetFocus(find_objects_control(FO_STOP));
    find_objects_enable(FO_NEW_SEARCH, false);
    find_objects_enable(FO_FIND_NOW, false);
    HWND list = find_objects_list();
    // The list, the status line and the extra height are made once, by the first search. Later
    // searches empty the list and use it again.
    if (!list) {
        list = find_objects_list_create(sheet);
        if (view_mode != VIEW_DETAILS) object_list_apply_view(list, view_mode);
        // The list is created without regard to the bars, so it is moved down by their height,
        // from screen to client coordinates because MoveWindow counts from the parent's client
        // area.
        if (bars_height) {
            RECT at;
            GetWindowRect(list, &at);
            POINT p{at.left, at.top};
            ScreenToClient(sheet, &p);
            MoveWindow(list, p.x, p.y + bars_height, at.right - at.left, at.bottom - at.top, 1);
        }
        CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 4, bars_height + SHEET_HEIGHT + LIST_GROWTH - 22,
                        SHEET_WIDTH, 20,
                        sheet, uintptr_t(FO_STATUS), 0, nullptr);
        RECT r;
        GetWindowRect(sheet, &r);
        // Only the height grows; the place and width the user gave the sheet stay.
        MoveWindow(sheet, r.left, r.top, r.right - r.left, r.bottom - r.top + LIST_GROWTH, 1);
    }
    find_objects_set_status(0, u"");
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    find_objects_set_status(1, u"0 bytes selected");
    // 0 is success, a positive value an error number that regex_error_text may know, and a
    // negative one a failure without a text.
    int code = 0;
    if (!find_objects_collect(&running)) {
        code = -1;
    } else {
        // The visited marks are cleared before the search, so that marks left over cannot hide a
        // space, and again after it, so that none are left behind.
        search_clear_visited();
        explorer_scope_lock(false, find_objects_scope);
        // an error inside may leave a searched namespace current
        space_save_record here;
        save_current_space(&here);
        // Pushed outside the protected call and popped after it, so the frames balance whether the
        // search returns or is cut short by an error.
        push_marker_frame();
        uint32_t error = 0;
        // Errors caught here are made negative to keep them apart from the search's own codes:
        // error 5 becomes -6, and a failure without a number becomes -1. Both end up as "Unknown
        // error" below.
        if (!gui_protected_call(search_body, &code, &error)) code = int(error) ? -int(error) - 1 : -1;
        pop_marker_frame();
        restore_saved_space(&here);
        search_clear_visited();
        explorer_scope_lock(true, find_objects_scope);
    }
    if (code == 0) {
        // Only a search that succeeded enters the history, together with the options in force, and
        // becomes the remembered search string.
        if (HWND text = find_objects_control(FO_TEXT)) {
            char16_t t[256] = {};
            GetWindowTextW(text, t, 256);
            if (t[0]) {
                find_history_add(FIND_SEARCH, t, search_options_get());
                char32_t wide[256];
                size_t k = 0;
                // GetWindowTextW stores at most 255 units and a terminator, so the loop stops
                // within t and the copy fits in wide.
                for (; t[k]; k++) wide[k] = t[k];
                wide[k] = 0;
                search_set_string(wide);
            }
        }
        find_objects_list_revalidate(list);
        // Hits arrive in the order the spaces are walked, so the sort chosen earlier is applied
        // again once the list is complete.
        find_objects_list_sort(list, sort_command, sort_descending);
    } else {
        // the code's text: the pattern compiler's, 99 "Initial path does not exist", else "Unknown error"
        const char16_t* text = code > 0 ? regex_error_text(code) : nullptr;
        message(text && text[0] ? text : u"Unknown error", u"Search Error");
        // The window is checked again because the message box ran its own message loop, during
        // which it may have been destroyed.
        if (focus && IsWindow(focus)) SetFocus(focus);
    }
    char16_t done[STATUS_UNITS];
    // The count comes from the list itself, so after an error or a Stop it still tells how many
    // rows are really there.
    format_int(done, STATUS_UNITS, "%lld object(s) found in ", SendMessageW(list, LVM_GETITEMCOUNT, 0, 0),
               find_objects_scope ? u"Global Scope" : u"Local Scope");
    find_objects_set_status(0, done);
    idle_buttons();
}

// Opens only the first selected row, however many are selected.
void find_objects_open_hit() {
    HWND list = find_objects_list();
    if (!list || !idle_for(u"show")) return;
    int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (i < 0) return;
    char16_t full[PATH_UNITS];
    find_objects_list_full_name(list, i, full, PATH_UNITS);
    // Everything that needs the node is worked out before the scope is given back. Afterwards the
    // code uses only the class number, the scripted flag and a null test, and does not look into
    // the node again.
    explorer_scope_lock(false, find_objects_scope);
    pocket* node = explorer_node_at(full);
    unsigned cls = node ? explorer_node_class(node) : 0;
    pocket* space = cls == NC_NAMESPACE ? explorer_space_of_node(node) : nullptr;
    bool scripted = space && is_pocket_word(class_info_item(space, CI_SOURCE));
    explorer_scope_lock(true, find_objects_scope);
    if (!node || !cls) {
        message(u"This object does not exist", u"Search Error");
        return;
    }
    // a namespace shows its properties unless a script defines it
    if (cls == NC_NAMESPACE && !scripted) {
        if (find_objects_properties_hook) find_objects_properties_hook(find_objects_window, full);
        return;
    }
    if (find_objects_edit_hook && !find_objects_edit_hook(full))
        MessageBoxW(find_objects_window, u"An error occurred during this process", u"Edit Items", MB_OK | MB_ICONHAND);
}

// Drops or corrects rows whose objects have changed, without searching again. An error leaves what
// was checked so far in place and says that the listing may be incomplete.
void find_objects_refresh() {
    HWND list = find_objects_list();
    if (!list) return;
    explorer_scope_lock(false, find_objects_scope);
    uint32_t error = find_objects_list_revalidate(list);
    explorer_scope_lock(true, find_objects_scope);
    if (error) message(u"An error occurred. This may be an incomplete listing.", u"Search Error");
}

namespace {

void close_sheet() {
    // Set before the window goes, so that a search still running ends at its next check.
    // DestroyWindow then sends WM_DESTROY, where the settings are saved and the shared state is
    // reset.
    workspace_search_stop = 1;
    HWND sheet = find_objects_window;
    if (sheet) DestroyWindow(sheet);
}

// 512 global, 513 local: with results a change asks first and searches again.
void set_scope(int command) {
    int scope = command == 512 ? 1 : 0;
    // Without results there is nothing to lose, so the scope is simply stored for the next search.
    if (!find_objects_list() || scope == find_objects_scope) {
        find_objects_scope = scope;
        return;
    }
    if (MessageBoxW(find_objects_window, u"Changing scope will force a new search.\nContinue?",
                    u"Find Objects -- changing scope", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Changed only after a Yes; any other answer leaves both the scope and the results as they
    // were.
    find_objects_scope = scope;
    find_objects_run_search();
}

void shared_option(int id) {
    // One bit for each box: 1 match case, 2 whole word, 4 regular expression, and 32 for the box
    // left over, FO_WRAP. search_options_set takes the bits to set first and the bits to clear
    // second.
    uint32_t bit = id == FO_MATCH_CASE ? 1 : id == FO_REGEX ? 4 : id == FO_WHOLE_WORD ? 2 : 32;
    if (find_objects_checked(id)) search_options_set(bit, 0);
    else search_options_set(0, bit);
}

// Only whether there is any text matters, so four units are read. The three match options need a
// text; FO_SYMBOL also needs box 8 or 16 checked.
void text_changed() {
    char16_t t[4] = {};
    if (HWND c = find_objects_control(FO_TEXT)) GetWindowTextW(c, t, 4);
    bool any = t[0] != 0;
    for (int id : {FO_MATCH_CASE, FO_REGEX, FO_WHOLE_WORD}) find_objects_enable(id, any);
    find_objects_enable(FO_SYMBOL, any && (find_objects_checked(8) || find_objects_checked(16)));
}

// from_control: a control's notification (the Namespaces box is 512 too).
void command(int id, int code, bool from_control) {
    if (id == FO_TEXT) {
        if (code == CBN_EDITCHANGE) text_changed();
        if (code == CBN_SELCHANGE) {
            int i = int(SendMessageW(find_objects_control(FO_TEXT), CB_GETCURSEL, 0, 0));
            if (i >= 0) {
                uint32_t o = find_history_choose(FIND_SEARCH, i, search_options_get());
                // Passing all the option bits as the ones to clear makes the chosen entry's
                // options replace the current ones instead of adding to them. The message below
                // then brings the boxes into line.
                search_options_set(o & FIND_OPTION_BITS, FIND_OPTION_BITS);
                SendMessageW(find_objects_window, FO_MSG_FIND_OPTIONS, 0, 0);
            }
        }
        return;
    }
    // Each of these ids toggles one column, 800 being column 0. A hidden column is one of width 0,
    // and showing it again gives it 120, not the width it had before.
    if (id >= 800 && id <= 810) {
        if (HWND list = find_objects_list()) {
            int column = id - 800;
            int width = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
            SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(column), width ? 0 : 120);
        }
        return;
    }
    switch (id) {
        case 1: SendMessageW(find_objects_window, WM_CLOSE, 0, 0); return;
        // 2 is IDCANCEL, which the dialog manager also sends for Escape.
        case 2: case FO_CLOSE: case 170: case 171: close_sheet(); return;
        case 8: case 16:
            find_objects_enable(FO_SYMBOL, find_objects_checked(8) || find_objects_checked(16));
            return;
        case 36:
            if (HWND list = find_objects_list(); list && idle_for(u"print"))
                explorer_print_selection(list, find_objects_scope);
            return;
        case 37: configuration_dialog(13, find_objects_window, false); return;
        case 12:
            if (HWND list = find_objects_list(); list && idle_for(u"delete")) {
                explorer_delete_selection(list, find_objects_scope);
                // The order counts: the objects are deleted first, then the explorer is told, and
                // last this list drops the rows whose objects are gone.
                if (explorer_refresh_hook) explorer_refresh_hook(false);
                find_objects_refresh();
            }
            return;
        case 11:
            if (HWND list = find_objects_list(); list && idle_for(u"edit")) explorer_edit_selection(list);
            return;
        case 13: case 14:
            if (HWND list = find_objects_list();
                list && idle_for(id == 13 ? u"move" : u"copy"))
                explorer_copy_selection(list, id == 13, find_objects_scope);
            return;
        case 31: case 32:
            if (HWND list = find_objects_list()) {
                for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
                    bool on = SendMessageW(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED;
                    LVITEMW v{};
                    // 31 selects every row and 32 inverts the selection. Each row that changes
                    // sends LVN_ITEMCHANGED, which makes selection_status add up the sizes again.
                    v.state = id == 31 || !on ? LVIS_SELECTED : 0;
                    v.stateMask = LVIS_SELECTED;
                    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&v));
                }
            }
            return;
        case FO_FIND_NOW: find_objects_run_search(); return;
        // Only raises the flag. The search notices it and returns by itself, and
        // find_objects_run_search then resets the buttons.
        case FO_STOP: workspace_search_stop = 1; return;
        case FO_NEW_SEARCH:
            if (HWND list = find_objects_list()) SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
            find_objects_restore_criteria();
            return;
        case FO_MATCH_CASE: case FO_REGEX: case FO_WHOLE_WORD: case FO_WRAP: shared_option(id); return;
        case FO_SYMBOL:
            find_objects_class_mask_enable();
            if (find_objects_checked(FO_SYMBOL)) search_options_set(0x10, 0);
            else search_options_set(0, 0x10);
            return;
        case FO_LAST_MONTHS: case FO_LAST_DAYS: case FO_MODIFIED: case FO_BETWEEN: case FO_ANY_DATE:
            // The four date choices act as one group: checking one clears the other three, while
            // unchecking one leaves the rest alone. FO_MODIFIED is the switch for the group and
            // only changes what is enabled.
            if (id != FO_MODIFIED && find_objects_checked(id))
                for (int other : {FO_ANY_DATE, FO_BETWEEN, FO_LAST_MONTHS, FO_LAST_DAYS})
                    if (other != id) find_objects_check(other, false);
            find_objects_date_enable();
            return;
        case 512: case 513:
            if (!from_control) set_scope(id);
            return;
        case SORT_NAME: case SORT_CLASS: case SORT_SIZE: case SORT_TIME: case SORT_TYPE: case SORT_LOCATION:
        case SORT_AUTHOR:
            if (!idle_for(u"sort")) return;
            // The mark comes off the old command before sort_command changes, or both would stay
            // pressed.
            find_objects_press(sort_command, false);
            // Choosing the same sort again reverses it; another sort begins ascending.
            sort_descending = id == sort_command ? !sort_descending : false;
            sort_command = id;
            if (HWND list = find_objects_list()) find_objects_list_sort(list, sort_command, sort_descending);
            find_objects_press(sort_command, true);
            return;
        case VIEW_LARGE: case VIEW_SMALL: case VIEW_LIST: case VIEW_DETAILS: {
            HWND list = find_objects_list();
            // the columns are kept before a view without them
            if (list) listview_save_columns(list, u"Search");
            find_objects_press(view_mode, false);
            view_mode = id;
            if (list) object_list_apply_view(list, view_mode);
            // Saved even when there is no list yet, since the first search applies view_mode to
            // the list it creates.
            object_list_save_view(u"Search", view_mode);
            find_objects_press(view_mode, true);
            return;
        }
        case FO_SIZE_RANGE: find_objects_size_enable(); return;
        case FO_GUI_FILTER: find_objects_gui_enable(); return;
        case FO_GUI_ALL: {
            bool on = find_objects_checked(FO_GUI_ALL);
            for (int n = 0; n < WSS_GUI_CLASSES; n++) find_objects_check(FO_GUI_CLASS_BASE + n, on);
            return;
        }
        default: return;
    }
}

LRESULT notify(NMHDR* h) {
    HWND list = find_objects_list();
    // Tooltip requests come from the bars, not from the list, so they are answered before the test
    // that lets only the list's notifications through.
    if (h->code == TTN_GETDISPINFOW) {
        command_tooltip_text(reinterpret_cast<NMTTDISPINFOW*>(h));
        return 0;
    }
    if (h->idFrom == unsigned(FO_TABS) && h->code == TCN_SELCHANGE) {
        show_page(int(SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    if (!list || h->hwndFrom != list) return 0;
    switch (int(h->code)) {
        case LVN_GETDISPINFOW: find_objects_list_texts(list, h); return 0;
        case LVN_ITEMCHANGED: selection_status(list); return 0;
        case LVN_BEGINDRAG: case LVN_BEGINRDRAG:
            explorer_drag_selection(list, reinterpret_cast<NMLISTVIEW*>(h)->iItem, h->code == unsigned(LVN_BEGINRDRAG),
                                    find_objects_scope);
            return 0;
        case NM_DBLCLK: find_objects_open_hit(); return 0;
        case LVN_COLUMNCLICK: {
            int column = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
            // Goes through command(), so a second click on the same header reverses the order. The
            // range check protects the table lookup.
            if (column >= 0 && column < OBJECT_LIST_COLUMNS) command(header_sort[column], 0, false);
            return 0;
        }
        default: return 0;
    }
}

intptr_t sheet_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            // Set first, because helpers called below, such as idle_buttons, reach the sheet
            // through this variable.
            find_objects_window = w;
            SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | WS_CLIPCHILDREN);
            // tracked as the active sheet; its rectangle is its own to restore
            dialog_subclass_install(w, u"WSSearch", DSF_PROPERTY_SHEET | DSF_NO_CAPTION_FONT, 16443);
            find_objects_rect_load();
            view_mode = object_list_saved_view(u"Search", VIEW_DETAILS);
            // The bars come first: their height places the tabs, the pages and the buttons.
            find_objects_bars_create(w);
            bars_height = find_objects_bars_height();
            comctl_more_register(u"SysTabControl32");
            HWND tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 4,
                                        bars_height + 4,
                                        SHEET_WIDTH - 112, SHEET_HEIGHT - 8, w, uintptr_t(FO_TABS), 0, nullptr);
            for (int i = 0; tabs && i < 3; i++) {
                TCITEMW t{};
                t.mask = TCIF_TEXT;
                t.pszText = const_cast<char16_t*>(PAGE_TITLES[i]);
                SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), LPARAM(&t));
            }
            find_objects_pages_create(w, bars_height + 4 + TAB_HEIGHT);
            button(w, u"F&ind Now", FO_FIND_NOW, 10, true);
            button(w, u"Sto&p", FO_STOP, 40, false);
            button(w, u"Ne&w Search", FO_NEW_SEARCH, 70, false);
            button(w, u"&Close", FO_CLOSE, 100, false);
            // Runs after the pages and buttons exist, as it fills their controls. idle_buttons
            // follows, so the buttons end in the idle state.
            find_objects_restore_criteria();
            show_page(0);
            idle_buttons();
            find_objects_press(view_mode, true);
            find_objects_press(sort_command, true);
            if (bars_height) {
                RECT r;
                GetWindowRect(w, &r);
                MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top + bars_height, 1);
            }
            // the first page's first field, whichever page was made last
            if (HWND named = find_objects_control(FO_NAMED)) SetFocus(named);
            return 1;
        }
        // lp is the control's window for a notification and 0 for a menu or an accelerator. That
        // is how the Namespaces box and the scope command can share 512.
        case WM_COMMAND: command(int(wp & 0xFFFF), int(wp >> 16), lp != 0); return 1;
        case WM_NOTIFY: return notify(reinterpret_cast<NMHDR*>(lp));
        case WM_INITMENUPOPUP: {
            HMENU m = HMENU(wp);
            // the Columns menu is the list's (800 an item of its own, not of a submenu)
            for (int i = 0, n = GetMenuItemCount(m); i < n; i++)
                if (!GetSubMenu(m, i) && GetMenuItemID(m, i) == 800) return 0;
            HWND list = find_objects_list();
            bool selected = list && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
            find_objects_menu_init(m, selected, view_mode, sort_command);
            return 0;
        }
        case WM_CONTEXTMENU: {
            HWND list = find_objects_list();
            if (!list || HWND(wp) != list || SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) <= 0) return 0;
            // The menu's number travels in the pointer argument. The coordinates are signed 16-bit
            // values, since a screen left of or above the main one gives negatives: 0xFFF6 has to
            // become -10, not 65526.
            show_popup_menu(w, reinterpret_cast<const char16_t*>(uintptr_t(FIND_OBJECTS_POPUP_ID)),
                            int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF)));
            return 1;
        }
        case WM_MENUCHAR:
            if (HWND band = find_objects_menu_band()) return SendMessageW(band, msg, wp, lp);
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wp itself, so they are masked off before the
            // comparison. Menu keys go to the menu band because it stands in for the sheet's menu.
            if ((wp & 0xFFF0) == SC_KEYMENU && find_objects_menu_band()) {
                SendMessageW(find_objects_menu_band(), msg, wp, lp);
                return 1;
            }
            return 0;
        case WM_NCPAINT: find_objects_rect_apply(w); return 0;
        case WM_SIZE: find_objects_bars_fit(int(lp & 0xFFFF)); return 0;
        case WM_CLOSE: close_sheet(); return 1;
        // Lets another window ask for the state: the base value means idle, and one more means
        // that Find Now is disabled, as it is during a search.
        case WM_USER: return 0x534B0096 + (find_objects_control(FO_FIND_NOW) &&
                                           !IsWindowEnabled(find_objects_control(FO_FIND_NOW)));
        case FO_MSG_FULL_NAME:
            // The sender's buffer must hold PATH_UNITS units, as no size comes with the message.
            // FO_MSG_LOCATION below relies on the same size.
            if (HWND list = find_objects_list())
                find_objects_list_full_name(list, int(wp), reinterpret_cast<char16_t*>(lp), PATH_UNITS);
            return 1;
        case FO_MSG_LOCATION: {
            HWND list = find_objects_list();
            if (!list || !lp) return 0;
            LVITEMW v{};
            v.iSubItem = 1;
            v.pszText = reinterpret_cast<char16_t*>(lp);
            v.cchTextMax = int(PATH_UNITS);
            SendMessageW(list, LVM_GETITEMTEXTW, wp, LPARAM(&v));
            return 1;
        }
        case FO_MSG_REFRESH:
            // Only results of the local scope are checked again here; those of the global scope
            // stay until the user searches.
            if (!find_objects_scope) {
                find_objects_refresh();
                find_objects_set_status(0, u"");
            }
            return 1;
        case FO_MSG_DESTROY: close_sheet(); return 1;
        case FO_MSG_FONT:
        case WM_SETFONT:
            for (HWND c : {find_objects_list(), find_objects_control(FO_NAMED), find_objects_control(FO_LOOK_IN),
                           find_objects_control(FO_TEXT)})
                if (c) SendMessageW(c, WM_SETFONT, wp, 1);
            return msg == WM_SETFONT ? 0 : 1;
        case FO_MSG_FIND_OPTIONS: {
            find_objects_show_find_options();
            return 1;
        }
        case WM_DESTROY:
            // The parent gets WM_DESTROY while its children still exist, so the rectangle,
            // criteria and column widths can still be read. They have to be saved before
            // find_objects_window is cleared and the pages are forgotten.
            workspace_search_stop = 1;
            find_objects_rect_save(w);
            find_objects_save_criteria();
            listview_save_columns(find_objects_list(), u"Search");
            find_objects_window = 0;
            find_objects_pages_forget();
            find_objects_bars_forget(w);
            bars_height = 0;
            searching = false;
            return 0;
        default: return 0;
    }
}

}  // namespace

// Returns 1 only when a new sheet was made. An open sheet just gets the focus and 0 is returned,
// as it is when the window cannot be created.
int find_objects_open() {
    if (find_objects_window) {
        SetFocus(find_objects_window);
        return 0;
    }
    find_objects_gui_install();
    static const dialog_template t = {u"Find Objects", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                      SHEET_WIDTH, SHEET_HEIGHT, nullptr, 0};
    HWND sheet = CreateDialogIndirectParamW(program_instance(), &t, 0, sheet_proc, 0);
    if (!sheet) return 0;
    ShowWindow(sheet, SW_SHOW);
    // on a terminal the sheet is a form view until it closes
    if (form_view_answerer()) {
        form_view_start(sheet);
        form_view_run_modeless(sheet);
    }
    return 1;
}
