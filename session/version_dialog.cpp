// The version-list editor: its rows rebuilt as controls after each change,
// the list itself copied back only on OK.
#include "version_dialog.h"

#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

namespace {

// Runs a modal dialog over a working copy of the rows and makes the row fields anew from that copy
// after each Add, Delete or Undo. Typed text lives only in the edit fields until take_values reads
// it back, so Add, Delete and OK call it before they use the rows. Control ids tie a field to its
// row: row i has VERSION_ROWS + 2 * i for the identifier and the next id for the value.
constexpr int ROW_HEIGHT = 22, ID_WIDTH = 170, VALUE_WIDTH = 200;   // the grid's look: rows and columns
constexpr uint32_t CBS_DROPDOWNLIST = 3;

const char16_t* const assembly_items[] = {
    u"AssemblyCompanyAttribute", u"AssemblyCopyrightAttribute", u"AssemblyDescriptionAttribute",
    u"AssemblyFileVersionAttribute", u"AssemblyProductAttribute", u"AssemblyTitleAttribute",
    u"AssemblyTrademarkAttribute", u"AssemblyVersionAttribute"};
const char16_t* const file_items[] = {u"Comments",       u"CompanyName",    u"FileDescription", u"FileVersion",
                                      u"ProductVersion", u"ProductName",    u"InternalName",    u"LegalCopyright",
                                      u"LegalTrademarks", u"PrivateBuild",  u"SpecialBuild"};

// Lives in version_dialog_edit for the whole modal run, with the dialog's user data pointing at
// it. Each undo entry is a full copy of the rows from before one Add or Delete, newest last.
struct editing {
    int kind;
    std::vector<version_text_row> rows;
    std::vector<std::vector<version_text_row>> undo;
};

std::u16string text_of(HWND c) {
    int n = GetWindowTextLengthW(c);
    // One unit more than the length, as GetWindowTextW also writes a terminating 0; the resize
    // cuts it off again.
    std::u16string t(size_t(n) + 1, 0);
    GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

// The values typed so far, taken into the rows.
void take_values(HWND d, editing* e) {
    for (size_t i = 0; i < e->rows.size(); i++) {
        if (HWND id = GetDlgItem(d, VERSION_ROWS + 2 * int(i))) e->rows[i].id = text_of(id);
        if (HWND v = GetDlgItem(d, VERSION_ROWS + 2 * int(i) + 1)) e->rows[i].value = text_of(v);
    }
}

// The row whose field holds the focus; the last when none does.
long focused_row(HWND d, const editing* e) {
    // Both fields of a row halve to the same index: ids 1006 and 1007 give row 3. An empty list
    // gives -1, which Add and Delete rule out before they call.
    int id = GetDlgCtrlID(GetFocus());
    if (GetParent(GetFocus()) == d && id >= VERSION_ROWS && id < VERSION_ROWS + 2 * int(e->rows.size()))
        return (id - VERSION_ROWS) / 2;
    return long(e->rows.size()) - 1;
}

// Needs the rows up to date, since the old fields are destroyed with their text. No focus is set
// when focus_row is negative or no row is left.
void rebuild(HWND d, editing* e, long focus_row, bool focus_value) {
    for (HWND c = GetWindow(d, GW_CHILD); c;) {
        HWND next = GetWindow(c, GW_HWNDNEXT);
        int id = GetDlgCtrlID(c);
        // The range stops below VERSION_DELETE, so the buttons made from the template survive.
        if ((id >= VERSION_ROWS && id < VERSION_DELETE) || id == VERSION_ADD_CHOICE) DestroyWindow(c);
        c = next;
    }
    // the rows first, then the Add choice, then the buttons made with the dialog
    HWND after = HWND_TOP;
    // Tab follows the z-order of the siblings, so each control goes directly behind the one placed
    // before it.
    auto place = [&](HWND c) {
        SetWindowPos(c, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = c;
    };
    for (size_t i = 0; i < e->rows.size(); i++) {
        int y = int(i) * ROW_HEIGHT;
        place(CreateWindowExW(0, u"EDIT", e->rows[i].id.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, y, ID_WIDTH,
                              ROW_HEIGHT, d, uintptr_t(VERSION_ROWS + 2 * int(i)), 0, nullptr));
        place(CreateWindowExW(0, u"EDIT", e->rows[i].value.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, ID_WIDTH, y,
                              VALUE_WIDTH, ROW_HEIGHT, d, uintptr_t(VERSION_ROWS + 2 * int(i) + 1), 0, nullptr));
    }
    system_class_register(u"COMBOBOX");
    HWND add = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                               int(e->rows.size()) * ROW_HEIGHT, ID_WIDTH, 200, d, VERSION_ADD_CHOICE, 0, nullptr);
    place(add);
    std::vector<std::u16string> items = version_add_items(e->kind);
    items.push_back(u"Other");
    for (size_t i = 0; i < items.size(); i++)
        if (i + 1 == items.size() || version_add_item_free(items[i], e->rows)) {
            LRESULT at = SendMessageW(add, CB_ADDSTRING, 0, LPARAM(items[i].c_str()));
            // The command is stored with the entry because left-out items shift the list
            // positions: with the first item taken, the second, if free, sits at position 0 but
            // keeps command 8209.
            SendMessageW(add, CB_SETITEMDATA, WPARAM(at), LPARAM(VERSION_ADD_FIRST + int(i)));
        }
    SendMessageW(add, CB_SETCURSEL, 0, 0);
    if (!e->rows.empty() && focus_row >= 0) {
        HWND f = GetDlgItem(d, VERSION_ROWS + 2 * int(focus_row) + focus_value);
        SetFocus(f);
        SendMessageW(f, EM_SETSEL, 0, -1);   // typing replaces the field, as a tab into it does
    }
}

intptr_t version_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    editing* e = reinterpret_cast<editing*>(GetWindowLongPtrW(d, GWLP_USERDATA));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(d, GWLP_USERDATA, lp);
            rebuild(d, reinterpret_cast<editing*>(lp), 0, true);
            // 0 tells the dialog manager to leave the focus where rebuild put it.
            return 0;
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF);
            if (id == IDOK) {
                take_values(d, e);
                EndDialog(d, 1);
            } else if (id == IDCANCEL) {
                EndDialog(d, 0);
            } else if (id == VERSION_DELETE && !e->rows.empty()) {
                take_values(d, e);
                long at = focused_row(d, e);
                // Saved after take_values, so an undo also brings back what was typed up to now.
                e->undo.push_back(e->rows);
                e->rows.erase(e->rows.begin() + at);
                // The row that moved up takes the focus, or the new last one when the end was
                // deleted. Deleting the only row gives -1, which sets no focus.
                rebuild(d, e, at < long(e->rows.size()) ? at : long(e->rows.size()) - 1, false);
            } else if (id == VERSION_UNDO && !e->undo.empty()) {
                e->rows = e->undo.back();
                e->undo.pop_back();
                rebuild(d, e, 0, true);
            } else if (id == VERSION_ADD) {
                take_values(d, e);
                HWND add = GetDlgItem(d, VERSION_ADD_CHOICE);
                LRESULT sel = SendMessageW(add, CB_GETCURSEL, 0, 0);
                int command = sel < 0 ? 0 : int(SendMessageW(add, CB_GETITEMDATA, WPARAM(sel), 0));
                std::vector<std::u16string> items = version_add_items(e->kind);
                // Without a selection command is 0 and the difference wraps to a huge size_t; for
                // an assembly the "Other" entry gives 8216 - 8208 = 8. Neither is below the 8
                // items, so both add a row named Other.
                size_t k = size_t(command - VERSION_ADD_FIRST);
                std::u16string name = k < items.size() ? items[k] : u"Other";
                long at = e->rows.empty() ? 0 : focused_row(d, e) + 1;
                e->undo.push_back(e->rows);
                e->rows.insert(e->rows.begin() + at, version_text_row{name, u""});
                rebuild(d, e, at, !name.empty());
            }
            return 1;
        }
        case WM_CLOSE:
            EndDialog(d, 0);
            return 1;
        default:
            return 0;
    }
}

const dialog_item buttons[] = {
    {u"BUTTON", u"&Add", VERSION_ADD, WS_TABSTOP, 380, 10, 80, 25},
    {u"BUTTON", u"&Delete row", VERSION_DELETE, WS_TABSTOP, 380, 40, 80, 25},
    {u"BUTTON", u"Und&o", VERSION_UNDO, WS_TABSTOP, 380, 70, 80, 25},
    {u"BUTTON", u"OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 280, 300, 80, 25},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_TABSTOP, 380, 300, 80, 25},
};
const dialog_template version_template{u"Version Information", 0, 480, 340, buttons,
                                       int(sizeof buttons / sizeof *buttons)};

}  // namespace

std::vector<std::u16string> version_add_items(int kind) {
    std::vector<std::u16string> out;
    if (kind == 2)
        for (const char16_t* s : assembly_items) out.push_back(s);
    else
        for (const char16_t* s : file_items) out.push_back(s);
    return out;
}

bool version_add_item_free(const std::u16string& item, const std::vector<version_text_row>& rows) {
    for (const version_text_row& r : rows) {
        // Case counts, and a prefix is enough in either direction: a row named File takes both
        // FileDescription and FileVersion off the list.
        size_t n = r.id.size() < item.size() ? r.id.size() : item.size();
        if (r.id.compare(0, n, item, 0, n) == 0) return false;
    }
    return true;
}

int version_dialog_edit(HWND owner, int kind, std::vector<version_text_row>* rows) {
    // The dialog works on this copy, so any result but 1, a dialog that failed to open included,
    // leaves *rows as it was.
    editing e{kind, *rows, {}};
    intptr_t r = DialogBoxIndirectParamW(0, &version_template, owner, version_proc, LPARAM(&e));
    if (r != 1) return 0;
    *rows = e.rows;
    return 1;
}
