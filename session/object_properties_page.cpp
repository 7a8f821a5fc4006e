// The Object Properties pages: their templates, the General and Value
// pages filled from the name, and the one procedure every page runs, which
// answers the sheet and hands list and export work to their own files.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "describe.h"
#include "utf8form.h"
#include "editobj.h"
#include "error.h"
#include "fnbody.h"
#include "linemarks.h"
#include "names.h"
#include "nspath.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "explorer_workspace.h"
#include "object_properties_page.h"
#include "object_properties_pages.h"
#include "object_properties_sheet.h"
#include "resource_menus.h"
#include "session_fonts.h"
#include "value_tip_text.h"
#include "../gui/gui_model.h"
#include "../gui/object_preview.h"
#include "../gui/resource_loaders.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

namespace {

// Builds the windows of the property sheet's pages and answers their messages. A kind number picks
// a template, properties_page_create makes the child window, and WM_INITDIALOG records the page's
// state in a map keyed by its window before init_page fills the controls. The object's name is not
// passed in: it is looked up through the parent sheet, so the sheet must be registered before its
// pages are made. The node is then found afresh under the scope lock and not kept. WM_DESTROY
// drops the state and the sheet's registration. Export and OLE work goes through the
// properties_com table, whose pointers are tested before each call.
constexpr uint32_t RO = ES_READONLY | ES_AUTOHSCROLL;
// Row r of the General page starts at 10 + 24 * r, so Size, row 3, is at 82. Fields end at x 390,
// inside the 400 wide page.
constexpr int LABEL_X = 10, FIELD_X = 100, FIELD_W = 290, ROW = 24;   // tuned: the General page's rows

// Labels carry id -1 because no code addresses them. Exported is a three-state box since
// general_fields sets it from a number, not a yes or no.
const dialog_item general_items[] = {
    {u"STATIC", u"Name", -1, 0, LABEL_X, 10, 85, 20},          {u"EDIT", u"", OP_NAME, RO, FIELD_X, 10, FIELD_W, 20},
    {u"STATIC", u"Namespace", -1, 0, LABEL_X, 10 + ROW, 85, 20}, {u"EDIT", u"", OP_SPACE, RO, FIELD_X, 10 + ROW, FIELD_W, 20},
    {u"STATIC", u"Type", -1, 0, LABEL_X, 10 + 2 * ROW, 85, 20},
    {u"EDIT", u"", OP_DESCRIPTION, RO, FIELD_X, 10 + 2 * ROW, FIELD_W, 20},
    {u"STATIC", u"Size", -1, 0, LABEL_X, 10 + 3 * ROW, 85, 20},   {u"EDIT", u"", OP_SIZE, RO, FIELD_X, 10 + 3 * ROW, FIELD_W, 20},
    {u"STATIC", u"Modified on", -1, 0, LABEL_X, 10 + 4 * ROW, 85, 20},
    {u"EDIT", u"", OP_CHANGED_ON, RO, FIELD_X, 10 + 4 * ROW, FIELD_W, 20},
    {u"STATIC", u"Modified by", -1, 0, LABEL_X, 10 + 5 * ROW, 85, 20},
    {u"EDIT", u"", OP_CHANGED_BY, RO, FIELD_X, 10 + 5 * ROW, FIELD_W, 20},
    {u"BUTTON", u"Locked", OP_LOCKED, BS_AUTOCHECKBOX, LABEL_X, 20 + 6 * ROW, 120, 20},
    {u"BUTTON", u"External", OP_EXTERNAL, BS_AUTOCHECKBOX, LABEL_X, 20 + 7 * ROW, 120, 20},
    {u"BUTTON", u"Shared", OP_SHARED, BS_AUTOCHECKBOX, LABEL_X, 20 + 8 * ROW, 120, 20},
    {u"BUTTON", u"Exported", OP_EXPORT, BS_AUTO3STATE, LABEL_X, 20 + 9 * ROW, 120, 20},
    {u"EDIT", u"", OP_TYPE_LINE, RO, LABEL_X, 30 + 10 * ROW, FIELD_X + FIELD_W - LABEL_X, 20},
    {u"STATIC", u"", OP_ICON, SS_ICON, FIELD_X + 150, 20 + 6 * ROW, 32, 32},
};
// The text box and the preview take the same rectangle: value_view hides both and then shows one.
const dialog_item value_items[] = {
    {u"EDIT", u"", OP_VALUE, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL, 0, 0, 400, 300},
    {u"TavrelDisplayGui", u"", OP_PREVIEW, 0, 0, 0, 400, 300},
    {u"EDIT", u"", OP_TYPE_LINE, RO, 0, 320, 400, 20},
};
const dialog_item monitor_items[] = {
    {u"SysListView32", u"", OP_MONITOR_LIST, LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL, 0, 0, 400, 300},
    {u"BUTTON", u"Reset", OP_MONITOR_RESET, WS_TABSTOP, 0, 310, 85, 25},
    {u"BUTTON", u"Set All Lines", OP_MONITOR_ALL, WS_TABSTOP, 90, 310, 85, 25},
    {u"BUTTON", u"Clear All Lines", OP_MONITOR_NONE, WS_TABSTOP, 180, 310, 85, 25},
};
// With LVS_SHAREIMAGELISTS the list view does not destroy its image lists when it goes, so they
// can serve other controls too.
const dialog_item events_items[] = {
    {u"SysListView32", u"", OP_EVENT_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS, 0, 0, 400, 340},
};
// The member controls common to the export pages, moved down by top: the last row starts at top +
// 140, which is 220 for export_items and 150 for member_items. There is no comma after the last
// item, so the place of use writes its own.
#define MEMBER_SETTINGS(top)                                                                             \
    {u"STATIC", u"Property name", 450, 0, 10, (top), 85, 20},                                             \
        {u"EDIT", u"", OP_PROPERTY_NAME, WS_TABSTOP | ES_AUTOHSCROLL, 100, (top), 200, 20},              \
        {u"STATIC", u"Help ID", 452, 0, 10, (top) + 25, 85, 20},                                          \
        {u"EDIT", u"", OP_HELP_ID, WS_TABSTOP | ES_AUTOHSCROLL, 100, (top) + 25, 200, 20},               \
        {u"STATIC", u"Help text", -1, 0, 10, (top) + 50, 85, 20},                                        \
        {u"EDIT", u"", OP_HELP_TEXT, WS_TABSTOP | ES_AUTOHSCROLL, 100, (top) + 50, 200, 20},             \
        {u"BUTTON", u"Property Get", OP_PROPERTY_GET, WS_TABSTOP | BS_AUTORADIOBUTTON, 10, (top) + 80, 120, 20}, \
        {u"BUTTON", u"Property Put", OP_PROPERTY_PUT, BS_AUTORADIOBUTTON, 10, (top) + 100, 120, 20},     \
        {u"BUTTON", u"Method", OP_METHOD, BS_AUTORADIOBUTTON, 10, (top) + 120, 120, 20},                 \
        {u"BUTTON", u"Web Method", OP_WEB_METHOD, BS_AUTORADIOBUTTON, 10, (top) + 140, 120, 20},         \
        {u"BUTTON", u"Exported", OP_MEMBER_ON, WS_TABSTOP | BS_AUTOCHECKBOX, 150, (top) + 80, 120, 20},  \
        {u"BUTTON", u"Static", OP_STATIC, WS_TABSTOP | BS_AUTOCHECKBOX, 150, (top) + 100, 120, 20},      \
        {u"BUTTON", u"Overridable", OP_OVERRIDABLE, WS_TABSTOP | BS_AUTOCHECKBOX, 150, (top) + 120, 120, 20}, \
        {u"BUTTON", u"Constructor", OP_CONSTRUCTOR, WS_TABSTOP | BS_AUTOCHECKBOX, 280, (top) + 80, 110, 20}, \
        {u"BUTTON", u"Protected", OP_PROTECTED, WS_TABSTOP | BS_AUTOCHECKBOX, 280, (top) + 100, 110, 20}

// A combo box's height includes its dropped list, hence 200 rather than a row's 20. The Name box
// is CBS_DROPDOWN so that a name can be typed, while Exported only offers its list.
const dialog_item export_items[] = {
    {u"STATIC", u"Exported", -1, 0, 10, 10, 85, 20},
    {u"COMBOBOX", u"", OP_EXPORTED, CBS_DROPDOWNLIST | WS_TABSTOP, 100, 10, 200, 200},
    {u"STATIC", u"Name", -1, 0, 10, 40, 85, 20},
    {u"COMBOBOX", u"", OP_EXPORT_CHOICE, CBS_DROPDOWN | WS_TABSTOP, 100, 40, 200, 200},
    {u"BUTTON", u"Add", OP_EXPORT_ADD, WS_TABSTOP, 310, 40, 80, 25},
    {u"BUTTON", u"Remove", OP_EXPORT_REMOVE, WS_TABSTOP, 310, 10, 80, 25},
    MEMBER_SETTINGS(80),
};
const dialog_item member_items[] = {
    MEMBER_SETTINGS(10),
    {u"EDIT", u"", OP_TYPE_LINE, RO, 0, 320, 400, 20},
};
const dialog_item plain_items[] = {
    {u"EDIT", u"", OP_TYPE_LINE, RO, 0, 320, 400, 20},
};
// placed by their page's init from the page's size
const dialog_item ole_member_items[] = {
    {u"STATIC", u"", OP_MEMBER_PROTOTYPE, 0, 10, 10, 380, 35},
    {u"SysListView32", u"", OP_MEMBER_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, 0, 50, 400, 210},
    {u"BUTTON", u"Help", OP_MEMBER_HELP, WS_TABSTOP, 10, 270, 85, 25},
};
const dialog_item enumeration_items[] = {
    {u"SysListView32", u"", OP_MEMBER_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, 0, 0, 400, 325},
    {u"BUTTON", u"Help", OP_MEMBER_HELP, WS_TABSTOP, 10, 330, 85, 25},
};

// The length is taken from the array's type, so adding an item to a table needs no second edit; a
// plain pointer would not compile here.
template <size_t N>
constexpr int count(const dialog_item (&)[N]) { return int(N); }

// The page's title on its tab, and its controls.
dialog_template template_of(int kind) {
    constexpr uint32_t PAGE = WS_CHILD;
    // The numbers are those properties_page_kinds hands out, and a new kind needs an entry in both
    // places.
    switch (kind) {
        case 0: return {u"General", PAGE, 400, 360, general_items, count(general_items)};
        case 1: return {u"Value", PAGE, 400, 360, value_items, count(value_items)};
        case 3: return {u"Monitor", PAGE, 400, 360, monitor_items, count(monitor_items)};
        case 4: return {u"Events", PAGE, 400, 360, events_items, count(events_items)};
        case 5: return {u"OLE Member", PAGE, 400, 360, ole_member_items, count(ole_member_items)};
        case 11: return {u"Enumeration", PAGE, 400, 360, enumeration_items, count(enumeration_items)};
        case 8: case 15: return {u"Exported Events", PAGE, 400, 360, export_items, count(export_items)};
        case 9: case 16: return {u"Exported Functions", PAGE, 400, 360, export_items, count(export_items)};
        case 10: case 17: return {u"Exported Variables", PAGE, 400, 360, export_items, count(export_items)};
        // The single-member export pages, kinds 6, 7, 13 and 14, come here, as would a number with
        // no case of its own.
        default: return {u"Export", PAGE, 400, 360, member_items, count(member_items)};
    }
}

// State of each live page, by window. A map's elements stay where they are when others are added
// or erased, so a pointer from properties_page_state holds until that page's own WM_DESTROY.
std::map<HWND, properties_page> pages;

// "#.a.v": the name v and the namespace #.a.
void split_name(const std::u16string& full, std::u16string* name, std::u16string* space) {
    // The last dot divides, since the namespace part may hold dots itself. A name without one,
    // such as "#", is all name and has an empty namespace.
    size_t dot = full.rfind(u'.');
    *name = dot == std::u16string::npos ? full : full.substr(dot + 1);
    *space = dot == std::u16string::npos ? u"" : full.substr(0, dot);
}

// The user's long date, a blank, the time without seconds.
std::u16string change_time_text(int64_t seconds) {
    // Zero stands for no recorded time and must not be shown as the start of the epoch.
    if (!seconds) return u"";
    time_t t = time_t(seconds);
    struct tm parts;
    localtime_r(&t, &parts);
    char text[96];
    strftime(text, sizeof text, "%A, %d %B %Y %H:%M", &parts);
    return op_ascii(text);
}

bool locked_function(pocket* node) {
    pocket* p = op_value_pocket(node);
    // The order matters: the value must be a pocket, then a function record, before its record is
    // asked whether the source is hidden.
    return p && is_function_record(p) && record_source_hidden(p);
}

std::u16string type_text(pocket* node) {
    // Zeroed, so the result is an empty string if nothing is written.
    char16_t buf[256] = {};
    describe_value_type(node, buf, 256);
    return buf;
}

void general_fields(HWND page, pocket* node, const std::u16string& full) {
    op_set_text(page, OP_TYPE_LINE, type_text(node));
    std::u16string name, space;
    split_name(full, &name, &space);
    op_set_text(page, OP_NAME, name);
    op_set_text(page, OP_SPACE, space);
    int64_t size = object_size_guarded(node);
    // A negative size becomes the all-ones value, which format_byte_size shows as "N/A". Cast
    // straight to unsigned, -2 would read as a huge size.
    op_set_text(page, OP_SIZE, op_ascii(format_byte_size(size < 0 ? ~uint64_t(0) : uint64_t(size), true).c_str()));
    op_set_text(page, OP_DESCRIPTION, type_text(node));
    unsigned c = explorer_node_class(node);
    bool fn = c == NC_FUNCTION || c == NC_OPERATOR;
    pocket* p = op_value_pocket(node);
    // Other classes, and functions whose value is no pocket, leave both Modified fields empty.
    if (fn && p) {
        op_set_text(page, OP_CHANGED_ON, change_time_text(function_fix_time(p)));
        char16_t who[128] = {};
        function_author_text(who, 128, p);
        op_set_text(page, OP_CHANGED_BY, who);
    }
    // The boxes only report, so they are disabled; ids without a control are skipped.
    for (int id : {int(OP_LOCKED), int(OP_EXTERNAL), int(OP_SHARED), int(OP_EXPORT), 120}) {
        if (HWND b = GetDlgItem(page, id)) EnableWindow(b, 0);
    }
    CheckDlgButton(page, OP_LOCKED, fn && locked_function(node) ? BST_CHECKED : BST_UNCHECKED);
    // The flag field, shifted down, serves directly as the check state: 0 is unchecked, 1 checked
    // and 2 indeterminate.
    if (fn && p && is_function_record(p))
        CheckDlgButton(page, OP_EXPORT, unsigned((p->flags & FR_INHERITED_MASK) >> FR_INHERITED_SHIFT));
    // What counts as external depends on the class: a placeholder value for a variable, a variant
    // value for a function or operator. A node whose value is no pocket is never external.
    bool external = p && ((c == NC_VARIABLE && pocket_kind_of(p) == KIND_PLACEHOLDER) ||
                          (fn && pocket_kind_of(p) == KIND_VARIANT));
    CheckDlgButton(page, OP_EXTERNAL, external ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, OP_SHARED, is_shared_variable(node) ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(GetDlgItem(page, OP_ICON), STM_SETICON, WPARAM(load_icon_either(name_class_icon_name(name_class_icon(node), false))), 0);
}

// A failed step of a page: its message, and the page keeps the error text.
}  // namespace

void op_report_error(HWND page, uint32_t error) {
    const char16_t* text = error == ERR_WS_FULL
                               ? u"There is not enough free workspace to display the object details.\r\n"
                                 u"Please free some workspace and retry."
                               : u"An unexpected error occurred during this operation.";
    MessageBoxW(page, text, u"Properties Error", MB_OK | MB_ICONHAND);
    // Only the Value page has this control; on the others the message box is the whole report.
    SetDlgItemTextW(page, OP_VALUE, u"An error occurred displaying the object");
}

namespace {

// The value's lines read with the root namespace current: the read knows
// no "#" of its own. Runs trapped: nothing here owns what a jump would skip.
struct root_read {
    // Points into the caller's string just past "#.", so that string and the vector must outlive
    // the trapped call.
    const char32_t* name;
    size_t n;
    std::vector<std::u32string>* lines;
};
void root_read_step(void* p) {
    root_read* r = static_cast<root_read*>(p);
    // The change of current space lies between the push and the pop, so that it stays inside this
    // frame.
    push_space_frame();
    set_current_space(as_word(root_namespace()));
    value_tip_lines(r->name, r->n, -1, -1, r->lines);
    pop_space_frame();
}

// The Value page: the GUI object drawn, else the value's display form.
LRESULT display_gui_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The procedure the preview controls had before display_gui_proc took over, shared by all of them
// because they are of one window class.
WNDPROC static_proc = nullptr;

void value_view(HWND page, pocket* node, const std::u16string& full, properties_page* st) {
    op_set_text(page, OP_TYPE_LINE, type_text(node));
    HWND text = GetDlgItem(page, OP_VALUE), preview = GetDlgItem(page, OP_PREVIEW);
    // Both are hidden first, so each way out below shows just the one it filled.
    ShowWindow(text, SW_HIDE);
    ShowWindow(preview, SW_HIDE);
    if (explorer_node_class(node) == NC_NAMESPACE) {
        pocket* ns = explorer_space_of_node(node);
        int n = ns ? gui_object_of_space(ns) : 0;
        // A namespace with no GUI object, or one that cannot be previewed, falls through to the
        // text form.
        if (n > 0 && object_previewable(n) && preview) {
            // Saved once only. Reading it again from a control already taken over would give
            // display_gui_proc itself, which would then call itself without end.
            if (!static_proc) static_proc = WNDPROC(GetWindowLongPtrW(preview, GWLP_WNDPROC));
            SetWindowLongPtrW(preview, GWLP_WNDPROC, intptr_t(display_gui_proc));
            // The object number has to be in place before the control is shown, as painting reads
            // it from here.
            SetWindowLongPtrW(preview, GWLP_USERDATA, n);
            // Kept so that WM_DESTROY can undo the link made on the next line.
            st->preview = n;
            object_preview_link(n, preview);
            ShowWindow(preview, SW_SHOW);
            return;
        }
    }
    std::u16string shown;
    // Locked functions and shared variables get a marker and their values are not read.
    if (locked_function(node)) {
        shown = u"--Locked--";
    } else if (is_shared_variable(node)) {
        shown = u"--Shared--";
    } else {
        std::u32string name(full.begin(), full.end());
        std::vector<std::u32string> lines;
        // For "#.a.v" the step gets "a.v" with length 3, read from the root. Other names are read
        // as they stand, in the current namespace.
        if (name.rfind(U"#.", 0) == 0) {
            root_read r{name.data() + 2, name.size() - 2, &lines};
            // A nonzero result is the error number. The text box is still hidden at this point and
            // must be shown first, because op_report_error writes its text there.
            if (uint32_t e = edit_run_trapped(root_read_step, &r)) {
                ShowWindow(text, SW_SHOW);
                op_report_error(page, e);
                return;
            }
        } else {
            value_tip_lines(name.data(), name.size(), -1, -1, &lines);
        }
        for (size_t i = 0; i < lines.size(); i++) {
            // A multiline edit control breaks lines at CR LF. The pair goes between lines, so
            // there is no blank line at the end.
            if (i) shown += u"\r\n";
            for (char32_t ch : lines[i]) {
                utf16_append(shown, ch);
            }
        }
    }
    SetWindowTextW(text, shown.c_str());
    // A start of -1 removes the selection, so the value does not appear highlighted.
    SendMessageW(text, EM_SETSEL, WPARAM(-1), 0);
    ShowWindow(text, SW_SHOW);
}

LRESULT display_gui_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint must stay paired on this path: they validate the window, and
        // without them WM_PAINT would keep coming back.
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        // FillRect takes a system colour in place of a brush when it is given as the colour's
        // index plus one.
        FillRect(dc, &r, HBRUSH(uintptr_t(COLOR_BTNFACE + 1)));
        object_draw_preview(int(GetWindowLongPtrW(w, GWLP_USERDATA)), w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    return static_proc ? CallWindowProcW(static_proc, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// The session's font on the fields that show names and values.
void session_font_on(HWND page, std::initializer_list<int> ids) {
    // Without a session font the controls keep the one they have.
    if (!session_font_set[0]) return;
    for (int id : ids)
        if (HWND c = GetDlgItem(page, id)) SendMessageW(c, WM_SETFONT, WPARAM(session_font_set[0]), 0);
}

void init_page(HWND page, properties_page* st) {
    // Empty when the parent sheet is not in the open list; the node is then null and the page
    // takes the error path.
    std::u16string full = properties_page_name(page);
    if (st->kind == 0) session_font_on(page, {OP_NAME, OP_DESCRIPTION, OP_SPACE});
    session_font_on(page, {OP_VALUE, OP_TYPE_LINE});
    SetWindowTextW(GetParent(page), (full + u" - Properties").c_str());
    // Held while the node pointer is in use. Each return below has to make the matching call with
    // true first.
    explorer_scope_lock(false, explorer_scope_global);
    pocket* node = full.empty() ? nullptr : explorer_node_at(full.c_str());
    // Only the General, OLE Member and Enumeration pages can do without a node. If the COM layer
    // does not know the name either, the checks below go on.
    if ((!node || explorer_node_class(node) == 0) && (st->kind == 0 || st->kind == 5 || st->kind == 11)) {
        // a member of an OLE object has no node: its pages read the object
        if (properties_com.ole_member_page && properties_com.ole_member_page(page, full, st->kind)) {
            explorer_scope_lock(true, explorer_scope_global);
            return;
        }
    }
    if (!node) {
        explorer_scope_lock(true, explorer_scope_global);
        op_set_text(page, OP_VALUE, u"An error occurred displaying the object");
        return;
    }
    if (st->kind == 3) properties_monitor_init(page, node);
    else if (st->kind == 4) properties_events_init(page, node);
    else if (properties_com.export_page) properties_com.export_page(page, node, full, st->kind);
    if (st->kind == 1) value_view(page, node, full, st);
    else if (st->kind == 0) general_fields(page, node, full);
    else op_set_text(page, OP_TYPE_LINE, type_text(node));
    explorer_scope_lock(true, explorer_scope_global);
}

intptr_t page_proc(HWND page, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            // The entry is made before init_page runs, so that code called from there can already
            // find the page's state.
            properties_page& st = pages[page];
            // Undoes the packing of properties_page_create: 0x80000005 gives kind 5 with scope
            // set.
            st.kind = int(lp & 0x7FFFFFFF);
            st.scope = (lp >> 31) & 1;
            init_page(page, &pages[page]);
            return 0;
        }
        case WM_SIZE: {
            if (properties_page* st = properties_page_state(page); st && (st->kind == 5 || st->kind == 11)) {
                if (properties_com.ole_member_layout)
                    properties_com.ole_member_layout(page, st->kind, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF));
                return 0;
            }
            HWND type = GetDlgItem(page, OP_TYPE_LINE);
            // Holds for the Value page alone, the one template with both controls. At 400 by 360
            // the type line goes to y 340 and the value box is 315 high, leaving a gap of 25.
            // Heights stop at zero when the page is very small.
            if (GetDlgItem(page, OP_VALUE) && type) {
                int w = int(lp & 0xFFFF), h = int((lp >> 16) & 0xFFFF);
                MoveWindow(type, 0, h > 20 ? h - 20 : 0, w, 20, 1);
                for (int id : {OP_VALUE, OP_PREVIEW})
                    if (HWND c = GetDlgItem(page, id)) MoveWindow(c, 0, 0, w, h > 45 ? h - 45 : 0, 1);
            }
            return 0;
        }
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (!n) return 0;
            if (n->code == unsigned(PSN_RESET)) {
                // Posted, not sent: OP_REFRESH may destroy the sheet, and the sheet is still in
                // the middle of this notification.
                PostMessageW(page, OP_REFRESH, 1, 0);
                return 1;
            }
            if (n->code == unsigned(PSN_APPLY)) {
                properties_page& st = pages[page];
                // settings the export layer refuses keep the sheet on this page
                if (properties_com.apply && !properties_com.apply(page, &st)) return PSNRET_INVALID_NOCHANGEPAGE;
                PostMessageW(page, OP_REFRESH, 0, 0);
                return 0;
            }
            return 0;
        }
        case OP_REFRESH: {
            HWND sheet = GetParent(page);
            bool visible = GetWindowLongPtrW(sheet, GWL_STYLE) & WS_VISIBLE;
            // Cancel always closes the sheet. After OK it is hidden and goes as well, while after
            // Apply it is still visible with a current page and stays. The page is destroyed along
            // with its sheet, so its state must not be used afterwards.
            if (wp == 1 || !SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) || !visible) DestroyWindow(sheet);
            return 1;
        }
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF), code = int(wp >> 16);
            auto it = pages.find(page);
            // Controls can send notifications while the dialog is still being created, before
            // WM_INITDIALOG has made the state; those are ignored.
            if (it == pages.end()) return 0;
            // The edit control could not get the memory it needed for the value.
            if (code == int(EN_ERRSPACE) && id == OP_VALUE) {
                SetDlgItemTextW(page, OP_VALUE, u"An error occurred displaying the object");
                MessageBoxW(page, u"An error occurred displaying the object", u"Object Properties", MB_OK | MB_ICONHAND);
                return 1;
            }
            // BN_CLICKED is 0, the code a menu choice carries too, so the popup menu's command for
            // the callback arrives here like a button's.
            if (code == BN_CLICKED) {
                switch (id) {
                    case OP_OPEN_CALLBACK: properties_open_callback(page); return 1;
                    case OP_MONITOR_RESET: case OP_MONITOR_ALL: case OP_MONITOR_NONE: properties_monitor_button(page, id); return 1;
                    default: break;
                }
            }
            return properties_com.command && properties_com.command(page, id, code, it->second.kind) ? 1 : 0;
        }
        case WM_CONTEXTMENU: {
            if (properties_page* st = properties_page_state(page); st && st->editor && HWND(wp) == st->editor) {
                // The halves are signed, since a screen left of or above the main one has negative
                // coordinates: 0xFF38 is -200, not 65336.
                POINT at{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
                // The menu key sends -1 instead of a position, so the editor's corner is used.
                if (lp == -1) {
                    RECT r{};
                    GetWindowRect(st->editor, &r);
                    at = {r.left, r.top};
                }
                show_popup_menu(st->editor, u"OlePopup", at.x, at.y);
                return 1;
            }
            HWND list = GetDlgItem(page, OP_EVENT_LIST);
            if (!list || HWND(wp) != list) return 0;
            POINT at{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            if (lp == -1) {   // from the keyboard: at the list's corner
                RECT r{};
                GetWindowRect(list, &r);
                at = {r.left, r.top};
            }
            // Given the page as its window, unlike the editor's menu above: the WM_INITMENUPOPUP
            // and WM_COMMAND branches here serve this one.
            show_popup_menu(page, u"PropsPopup", at.x, at.y);
            return 1;
        }
        case WM_INITMENUPOPUP: {
            HWND list = GetDlgItem(page, OP_EVENT_LIST);
            // The search starts before the first row and returns -1 for none, so row 0 counts as a
            // choice. With nothing chosen the callback entry is greyed.
            bool chosen = list && SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) >= 0;
            EnableMenuItem(HMENU(wp), OP_OPEN_CALLBACK, MF_BYCOMMAND | (chosen ? MF_ENABLED : MF_GRAYED));
            return 0;
        }
        case WM_DESTROY: {
            auto it = pages.find(page);
            if (it != pages.end()) {
                // Must come before the erase, which takes the object's number with it.
                if (it->second.preview) object_preview_link(it->second.preview, 0);
                pages.erase(it);
            }
            // The first page to go takes the whole sheet off the open list; for the pages after it
            // the call finds nothing to remove.
            properties_unregister_sheet(GetParent(page));
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

// Initialised with constants, so this happens before any run-time initialiser and cannot wipe
// entries the COM layer fills in before main.
properties_com_pages properties_com = {};

properties_page* properties_page_state(HWND page) {
    // Looked up with find, because indexing would create state for a window that is no page.
    auto it = pages.find(page);
    return it == pages.end() ? nullptr : &it->second;
}

// An id with no control on the page is ignored, which lets callers fill fields without asking
// which template they are on.
void op_set_text(HWND page, int id, const std::u16string& t) { SetDlgItemTextW(page, id, t.c_str()); }

// Widens byte by byte, which is right for ASCII only; s must not be null.
std::u16string op_ascii(const char* s) { return std::u16string(s, s + strlen(s)); }

std::u16string op_window_text(HWND c) {
    int n = GetWindowTextLengthW(c);
    // One more than the length for the closing zero: "abc" needs 4. The reported length may exceed
    // the real text, so the count actually copied sets the final size.
    std::u16string t(size_t(n > 0 ? n : 0) + 1, 0);
    n = GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n > 0 ? n : 0));
    return t;
}

pocket* op_value_pocket(pocket* node) {
    // A value need not be a pocket, so callers must test for null before reading kind or flags.
    word v = sn_value(node);
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}

HWND properties_page_create(HWND sheet, int kind, bool scope) {
    dialog_template t = template_of(kind);
    // Kind takes the low 31 bits and scope the top one. WM_INITDIALOG runs inside the create call
    // below, so the page is already filled when the window is returned.
    LPARAM init = LPARAM(uint32_t(kind) | (scope ? 0x80000000u : 0));
    return CreateDialogIndirectParamW(0, &t, sheet, page_proc, init);
}
