// The EDITTYPE and TARGET dialogs: their templates and procedures.
#include "small_dialogs.h"
#include "apl_edit.h"
#include "../gui/dialog_subclass.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

namespace {

// Runs two modal dialogs from templates built in memory. The caller's arguments are put in a
// record on its stack, which reaches the procedure with WM_INITDIALOG and is kept in the window's
// user data for later messages. The procedures write the typed text straight into the caller's
// buffer, and the value given to EndDialog becomes the answer. Records live only as long as the
// modal call, so nothing may hold on to them afterwards.
constexpr int NAME_EDIT = 3, FIRST_TYPE = 100, LAST_TYPE = 109, TARGET_LABEL = 100, TARGET_EDIT = 101;
// Auto radio buttons clear one another, so chosen_type finds at most one checked.
constexpr uint32_t RADIO = BS_AUTORADIOBUTTON | WS_TABSTOP;

// The button numbers carry meaning: the number less 100 is the bit of the type code, so 109 gives
// 512 and 102 gives 4. Renumbering a button changes the answer callers get, while reordering the
// rows only changes the tab order.
const dialog_item edit_type_items[] = {
    {u"STATIC", u"New name for object:", -1, 0, 10, 8, 220, 14},
    {u"EDIT", u"", NAME_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 24, 220, 20},
    {u"STATIC", u"New type of object:", -1, 0, 10, 52, 220, 14},
    {u"BUTTON", u"&Function", 101, RADIO, 20, 68, 200, 16},
    {u"BUTTON", u"Class or &Namespace", 109, RADIO, 20, 86, 200, 16},
    {u"BUTTON", u"Character &Matrix", 102, RADIO, 20, 104, 200, 16},
    {u"BUTTON", u"Character &Vector", 108, RADIO, 20, 122, 200, 16},
    {u"BUTTON", u"N&ested Vector", 105, RADIO, 20, 140, 200, 16},
    {u"BUTTON", u"&OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 166, 70, 22},
    {u"BUTTON", u"&Cancel", IDCANCEL, WS_TABSTOP, 130, 166, 70, 22},
};
const dialog_template edit_type_template{u"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 250, 200, edit_type_items,
                                         int(sizeof edit_type_items / sizeof *edit_type_items)};

// Label and text are empty here because target_proc fills them in from the record.
const dialog_item target_items[] = {
    {u"STATIC", u"", TARGET_LABEL, 0, 10, 8, 260, 28},
    {u"EDIT", u"", TARGET_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 40, 260, 20},
    {u"BUTTON", u"OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 70, 70, 22},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_TABSTOP, 150, 70, 70, 22},
};
const dialog_template target_template{u"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 280, 100, target_items,
                                      int(sizeof target_items / sizeof *target_items)};

struct name_type_record {
    char16_t* name;
    int initial_type;
};
struct target_record {
    const char16_t* caption;
    const char16_t* label;
    char16_t* text;
    bool apl_keys;
    // Low half the start, high half the end: 0x00050002 selects from 2 up to 5.
    uint32_t selection;
};

// Tries the whole range, including numbers that have no button, which simply read as unchecked.
// Button 105 gives 1 << 5, which is 32, NT_NESTED_VECTOR. With nothing checked the result is 0,
// the same as Cancel.
uint32_t chosen_type(HWND d) {
    for (int id = FIRST_TYPE; id <= LAST_TYPE; id++)
        if (IsDlgButtonChecked(d, id) == BST_CHECKED) return uint32_t(1) << (id - FIRST_TYPE);
    return 0;
}

// The name may change only when the object was not a function.
void update_name_field(HWND d, const name_type_record* r) {
    // Type 1 is button 101, Function. The test uses the type the dialog opened with, so choosing
    // another button does not open the field.
    if (HWND e = GetDlgItem(d, NAME_EDIT)) EnableWindow(e, r->initial_type != 1);
}

intptr_t name_type_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    auto* r = reinterpret_cast<name_type_record*>(GetWindowLongPtrW(d, GWLP_USERDATA));
    switch (msg) {
        case WM_INITDIALOG:
            r = reinterpret_cast<name_type_record*>(lp);
            SetWindowLongPtrW(d, GWLP_USERDATA, lp);
            SetWindowTextW(d, u"Tavrel APL-64");
            SetDlgItemTextW(d, NAME_EDIT, r->name);
            // Type 5 checks button 105; a type without a button leaves all of them clear.
            CheckDlgButton(d, FIRST_TYPE + r->initial_type, BST_CHECKED);
            update_name_field(d, r);
            return 1;
        case WM_COMMAND:
            // Until WM_INITDIALOG has stored the record there is nothing to read from or write to.
            if (!r) return 0;
            switch (wp & 0xFFFF) {
                case IDOK:
                    // The name must be read while the dialog still stands. Cancel and closing
                    // leave the caller's buffer as it was.
                    GetDlgItemTextW(d, NAME_EDIT, r->name, SMALL_TEXT_UNITS);
                    EndDialog(d, intptr_t(chosen_type(d)));
                    return 1;
                case IDCANCEL: EndDialog(d, 0); return 1;
                default: update_name_field(d, r); return 1;   // a button chosen
            }
        case WM_CLOSE: EndDialog(d, 0); return 1;
        default: return 0;
    }
}

intptr_t target_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    auto* r = reinterpret_cast<target_record*>(GetWindowLongPtrW(d, GWLP_USERDATA));
    switch (msg) {
        case WM_INITDIALOG: {
            r = reinterpret_cast<target_record*>(lp);
            SetWindowLongPtrW(d, GWLP_USERDATA, lp);
            dialog_subclass_install(d, u"Target", DSF_PLAIN, 0);
            HWND e = GetDlgItem(d, TARGET_EDIT);
            if (r->apl_keys && e) subclass_edit_control(e);
            SetWindowTextW(d, r->caption ? r->caption : u"");
            SetDlgItemTextW(d, TARGET_LABEL, r->label ? r->label : u"");
            SetDlgItemTextW(d, TARGET_EDIT, r->text ? r->text : u"");
            ShowWindow(d, SW_SHOWNORMAL);
            // 0 selects the whole text
            if (e && r->selection) SendMessageW(e, EM_SETSEL, r->selection & 0xFFFF, r->selection >> 16);
            else if (e) SendMessageW(e, EM_SETSEL, 0, -1);
            if (e) SetFocus(e);
            // 0 tells the dialog manager that the focus has been set here; 1 would let it choose
            // the control itself.
            return 0;
        }
        case WM_COMMAND:
            // The high word is the notification code, 0 for a button click. Edit notifications,
            // such as the one caused by setting the text above, carry a nonzero code and must not
            // end the dialog.
            if (!r || (wp >> 16) != 0) return 0;
            // The buffer is rewritten for Cancel as well as OK, so the caller has to go by the
            // result. WM_CLOSE leaves it alone.
            if (r->text) GetDlgItemTextW(d, TARGET_EDIT, r->text, SMALL_TEXT_UNITS);
            EndDialog(d, (wp & 0xFFFF) == IDOK ? 1 : 0);
            return 1;
        case WM_CLOSE: EndDialog(d, 0); return 1;
        default: return 0;
    }
}

}  // namespace

uint32_t ask_name_and_type(HWND owner, char16_t* name, int initial_type) {
    name_type_record r{name, initial_type};
    intptr_t answer = DialogBoxIndirectParamW(0, &edit_type_template, owner, name_type_proc, LPARAM(&r));
    // A dialog that could not be made answers below 0, which is folded into the 0 of Cancel.
    return answer < 0 ? 0 : uint32_t(answer);
}

int ask_target_text(HWND owner, const char16_t* caption, const char16_t* label, char16_t* text, bool apl_keys,
                    uint32_t selection) {
    target_record r{caption, label, text, apl_keys, selection};
    return DialogBoxIndirectParamW(0, &target_template, owner, target_proc, LPARAM(&r)) == 1 ? 1 : 0;
}
