// The exit dialog: its template, its procedure and what closing the session
// does with its answer.
#include "exit_dialog.h"

#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/eventlog.h"
#include "../gui/dialog_subclass.h"
#include "../gui/task_dialogs.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/resources/resources.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "session_commands.h"
#include "session_logfile.h"

namespace {

constexpr int C_CONTINUE = 16391, C_OFF = 16392;
constexpr uint32_t SS_ICON_STYLE = 3, BS_CHECK = 3 /* auto */, BS_DEFAULT = 1;
constexpr int IDI_QUESTION_ICON = 32514;

// 165 × 108 dialog units of the 8-point font, in pixels.
const dialog_item exit_items[] = {
    {u"STATIC", u"", EXIT_ICON, SS_ICON_STYLE, 14, 14, 32, 32},
    {u"STATIC", u"Quit Tavrel APL. Are you sure?", EXIT_TEXT, 0, 60, 22, 180, 16},
    {u"BUTTON", u"Save &Session Configuration", EXIT_BOX_SESSION, WS_TABSTOP | BS_CHECK, 30, 60, 200, 16},
    {u"BUTTON", u"Save &Continue Workspace", EXIT_BOX_CONTINUE, WS_TABSTOP | BS_CHECK, 30, 80, 200, 16},
    {u"BUTTON", u"Save Session &Log", EXIT_BOX_LOG, WS_TABSTOP | BS_CHECK, 30, 100, 200, 16},
    {u"BUTTON", u"&Yes", IDYES, WS_TABSTOP | BS_DEFAULT, 50, 135, 70, 22},
    {u"BUTTON", u"&No", IDNO, WS_TABSTOP, 130, 135, 70, 22},
};
const dialog_template exit_template{u"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 248, 176, exit_items,
                                    int(sizeof exit_items / sizeof *exit_items)};

// A decimal parameter; dflt when absent or empty.
bool ticked_from(const char16_t* name, bool dflt) {
    const char16_t* v = config_value(name);
    if (!v || !*v) return dflt;
    long n = 0;
    bool neg = *v == u'-';
    for (const char16_t* p = v + (neg ? 1 : 0); *p >= u'0' && *p <= u'9' && n < 1000000; p++) n = n * 10 + (*p - u'0');
    return n != 0;
}

}  // namespace

intptr_t exit_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            char16_t caption[256];
            caption[0] = 0;
            if (HWND owner = GetParent(d)) GetWindowTextW(owner, caption, 256);
            SetWindowTextW(d, caption);
            CheckDlgButton(d, EXIT_BOX_SESSION, ticked_from(u"SaveSessionOnExit", false));
            CheckDlgButton(d, EXIT_BOX_CONTINUE, ticked_from(u"SaveContinueOnExit", false));
            CheckDlgButton(d, EXIT_BOX_LOG, ticked_from(u"SaveLogOnExit", true));
            SendMessageW(GetDlgItem(d, EXIT_ICON), STM_SETICON,
                         WPARAM(LoadIconW(0, reinterpret_cast<const char16_t*>(uintptr_t(IDI_QUESTION_ICON)))), 0);
            dialog_subclass_install(d, u"ExitTavrel", DSF_EXIT, 0);
            SetWindowPos(d, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ShowWindow(d, SW_SHOWNORMAL);
            SetFocus(GetDlgItem(d, IDYES));
            return 0;
        }
        case WM_COMMAND:
            switch (wp & 0xFFFF) {
                case IDYES: {
                    bool s = IsDlgButtonChecked(d, EXIT_BOX_SESSION) == BST_CHECKED;
                    bool c = IsDlgButtonChecked(d, EXIT_BOX_CONTINUE) == BST_CHECKED;
                    bool l = IsDlgButtonChecked(d, EXIT_BOX_LOG) == BST_CHECKED;
                    uint32_t result = EXIT_QUIT | (s ? EXIT_SAVE_SESSION : 0) | (c ? EXIT_SAVE_CONTINUE : 0) |
                                      (l ? EXIT_SAVE_LOG : 0);
                    // the store refuses itself where it may not be written
                    settings_write_int(u"SaveSessionOnExit", s);
                    settings_write_int(u"SaveContinueOnExit", c);
                    settings_write_int(u"SaveLogOnExit", l);
                    EndDialog(d, intptr_t(result));
                    return 1;
                }
                case IDNO:
                    EndDialog(d, 0);
                    return 1;
                default:
                    return 1;
            }
        case WM_CLOSE:
            EndDialog(d, 0);
            return 1;
        default:
            return 0;
    }
}

uint32_t exit_question(HWND owner) {
    event_log_write(EV_INFORMATION, "EXIT");
    if (popups_suppressed()) return EXIT_QUIT;
    intptr_t r = DialogBoxIndirectParamW(0, &exit_template, owner, exit_dialog_proc, 0);
    return r < 0 ? 0 : uint32_t(r);
}

bool session_exit_on_close(HWND owner) {
    uint32_t bits = exit_question(owner);
    if (!(bits & EXIT_QUIT)) return false;
    // a session that could not be saved is not left
    if ((bits & EXIT_SAVE_SESSION) && !session_save_current()) return false;
    if (!(bits & EXIT_SAVE_LOG)) session_do_not_save = 1;
    session_command(bits & EXIT_SAVE_CONTINUE ? C_CONTINUE : C_OFF);
    return true;
}
