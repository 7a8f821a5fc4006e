// The dialog manager: templates made into windows, the dialog procedure's
// default handling, and the modal run through the form view.
#include "dialog_box.h"

#include <unordered_map>

#include "../windows/controls.h"
#include "form_view.h"
#include "questions.h"

namespace {

struct dialog_state {
    DLGPROC proc;
    bool ended;
    intptr_t result;
    int default_id;   // 0: none set
};
std::unordered_map<HWND, dialog_state> dialogs;

bool answered_by_value(unsigned msg) {
    return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
           msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

// Stands in the answer slot while a procedure runs: still there afterwards,
// the procedure set no answer. No procedure answers with this address.
const char unset_answer = 0;

LRESULT dialog_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto it = dialogs.find(w);
    DLGPROC proc = it == dialogs.end() ? nullptr : it->second.proc;
    if (!proc) return DefDlgProcW(w, msg, wp, lp);
    if (answered_by_value(msg)) {
        intptr_t r = proc(w, msg, wp, lp);
        return r ? r : DefDlgProcW(w, msg, wp, lp);
    }
    // the slot is put back afterwards, so that a message sent to the dialog
    // while another is handled leaves the outer one's answer alone
    const intptr_t unset = intptr_t(&unset_answer);
    intptr_t before = SetWindowLongPtrW(w, DWLP_MSGRESULT, unset);
    intptr_t r = proc(w, msg, wp, lp);
    if (!IsWindow(w)) return r ? r : DefDlgProcW(w, msg, wp, lp);
    intptr_t answer = SetWindowLongPtrW(w, DWLP_MSGRESULT, before);
    if (r) return answer != unset ? answer : r;
    return DefDlgProcW(w, msg, wp, lp);
}

bool register_dialog_class() {
    WNDCLASSW have;
    if (GetClassInfoW(0, u"#32770", &have)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = dialog_window_proc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"#32770";
    wc.hbrBackground = HBRUSH(uintptr_t(COLOR_BTNFACE + 1));
    return RegisterClassW(&wc) != 0;
}

}  // namespace

bool is_dialog_window(HWND w) { return dialogs.count(w) != 0; }

LRESULT DefDlgProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(w, IDCANCEL)));
            return 0;
        case DM_GETDEFID:
            return LRESULT(MAKELPARAM(dialog_default_id(w), DC_HASDEFID));
        case DM_SETDEFID: {
            auto it = dialogs.find(w);
            if (it != dialogs.end()) it->second.default_id = int(wp);
            return 1;
        }
        case WM_NCDESTROY:
            dialogs.erase(w);
            break;
        default:
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND CreateDialogIndirectParamW(uintptr_t instance, const dialog_template* t, HWND owner, DLGPROC proc, LPARAM init) {
    if (!t || !register_dialog_class()) return 0;
    uint32_t style = t->style ? t->style : (WS_POPUP | WS_CAPTION | WS_SYSMENU);
    HWND d = CreateWindowExW(0, u"#32770", t->caption ? t->caption : u"", style & ~WS_VISIBLE, 0, 0, t->cx, t->cy,
                             owner, 0, instance, nullptr);
    if (!d) return 0;
    dialogs[d] = dialog_state{proc, false, 0, 0};
    for (int i = 0; i < t->count; i++) {
        const dialog_item& it = t->items[i];
        system_class_register(it.class_name);
        CreateWindowExW(0, it.class_name, it.text ? it.text : u"", it.style | WS_CHILD | WS_VISIBLE, it.x, it.y,
                        it.cx, it.cy, d, uintptr_t(it.id), instance, nullptr);
    }
    form_view_start(d);
    SendMessageW(d, WM_INITDIALOG, WPARAM(GetFocus()), init);
    if (style & WS_VISIBLE) ShowWindow(d, SW_SHOW);
    return d;
}

intptr_t DialogBoxIndirectParamW(uintptr_t instance, const dialog_template* t, HWND owner, DLGPROC proc,
                                 LPARAM init) {
    bool owner_enabled = owner && IsWindowEnabled(owner);
    if (owner_enabled) EnableWindow(owner, 0);
    HWND d = CreateDialogIndirectParamW(instance, t, owner, proc, init);
    if (!d) {
        if (owner_enabled) EnableWindow(owner, 1);
        return -1;
    }
    if (!dialog_ended(d)) ShowWindow(d, SW_SHOW);
    form_view_run(d);
    intptr_t result = dialogs.count(d) ? dialogs[d].result : IDCANCEL;
    if (owner_enabled) EnableWindow(owner, 1);
    DestroyWindow(d);
    return result;
}

int EndDialog(HWND dialog, intptr_t result) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end()) return 0;
    it->second.ended = true;
    it->second.result = result;
    ShowWindow(dialog, SW_HIDE);
    return 1;
}

bool dialog_ended(HWND dialog) {
    auto it = dialogs.find(dialog);
    return it == dialogs.end() || it->second.ended;
}

HWND GetDlgItem(HWND dialog, int id) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

int GetDlgCtrlID(HWND w) { return int(GetWindowLongPtrW(w, GWLP_ID)); }

unsigned IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? unsigned(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

int CheckDlgButton(HWND dialog, int id, unsigned check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return 1;
}

int SetDlgItemTextW(HWND dialog, int id, const char16_t* text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : 0;
}

unsigned GetDlgItemTextW(HWND dialog, int id, char16_t* out, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (size > 0) out[0] = 0;
        return 0;
    }
    return unsigned(GetWindowTextW(c, out, size));
}

int dialog_default_id(HWND dialog) {
    auto it = dialogs.find(dialog);
    if (it != dialogs.end() && it->second.default_id) return it->second.default_id;
    char16_t cls[16];
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!GetClassNameW(c, cls, 16)) continue;
        std::u16string name(cls);
        if ((name == u"BUTTON" || name == u"Button") &&
            (GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(c);
    }
    return IDOK;
}
