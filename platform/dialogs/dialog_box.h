// Dialog boxes on the window layer: a template of controls made into a
// "#32770" window whose dialog procedure sees the usual messages. A modal
// dialog runs until EndDialog, its keys coming from the form view (the
// terminal's, a test's script, or, with nobody to ask, the default button).
#pragma once
#include <cstdint>
#include "../windows/winapi.h"

constexpr unsigned WM_INITDIALOG = 0x0110, DM_GETDEFID = 0x0400, DM_SETDEFID = 0x0401;
constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
constexpr int DC_HASDEFID = 0x534B;
// The dialog window's own bytes: the answer slot a procedure sets before
// answering TRUE, as dialog procedures do for notifications.
constexpr int DWLP_MSGRESULT = 0, DLGWINDOWEXTRA = 48;
constexpr unsigned WM_VKEYTOITEM = 0x002E, WM_CHARTOITEM = 0x002F, WM_QUERYDRAGICON = 0x0037,
                   WM_COMPAREITEM = 0x0039, WM_CTLCOLORMSGBOX = 0x0132;
typedef intptr_t (*DLGPROC)(HWND, unsigned, WPARAM, LPARAM);

// A procedure's non-zero answer is the message's answer, unless the
// procedure set DWLP_MSGRESULT while handling it: then that is, except for
// the messages answered by value (WM_INITDIALOG, the WM_CTLCOLOR family,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON).
// One control of a template (coordinates in pixels on this layer).
struct dialog_item {
    const char16_t* class_name;   // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX" ...
    const char16_t* text;
    int id;
    uint32_t style;               // WS_CHILD and WS_VISIBLE are added
    int x, y, cx, cy;
};
struct dialog_template {
    const char16_t* caption;
    uint32_t style;
    int cx, cy;
    const dialog_item* items;
    int count;
};

HWND CreateDialogIndirectParamW(uintptr_t instance, const dialog_template* t, HWND owner, DLGPROC proc, LPARAM init);
// The value given to EndDialog; -1 when the dialog could not be made.
intptr_t DialogBoxIndirectParamW(uintptr_t instance, const dialog_template* t, HWND owner, DLGPROC proc,
                                 LPARAM init);
int EndDialog(HWND dialog, intptr_t result);
// Whether EndDialog has run on this dialog (it stays until its loop ends).
bool dialog_ended(HWND dialog);
bool is_dialog_window(HWND w);
LRESULT DefDlgProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND w);
unsigned IsDlgButtonChecked(HWND dialog, int id);
int CheckDlgButton(HWND dialog, int id, unsigned check);
int SetDlgItemTextW(HWND dialog, int id, const char16_t* text);
unsigned GetDlgItemTextW(HWND dialog, int id, char16_t* out, int size);
// The id of the default push button: DM_SETDEFID's, else the first
// BS_DEFPUSHBUTTON, else IDOK.
int dialog_default_id(HWND dialog);
