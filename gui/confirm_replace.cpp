// The confirm-replace dialog: its template, the formatting of its caption and
// texts from the record it is opened with, and its procedure.
#include "confirm_replace.h"

#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"
#include "dialog_subclass.h"

HFONT (*confirm_dialog_font_hook)() = nullptr;

namespace {

HWND open_dialog = 0;
// The templates the texts were made from, kept for confirm_dialog_set_text.
char16_t patterns[4][CONFIRM_TEXT_UNITS];
constexpr int TEXT_IDS[4] = {CONFIRM_CAPTION, CONFIRM_NAME_TEXT, CONFIRM_OLD_TEXT, CONFIRM_NEW_TEXT};

const dialog_item confirm_items[] = {
    {u"STATIC", u"", CONFIRM_APP_ICON, SS_ICON, 12, 12, 32, 32},
    {u"STATIC", u"This workspace already contains an object named '%s'.", CONFIRM_NAME_TEXT, SS_LEFT, 56, 14, 330,
     32},
    {u"STATIC", u"Would you like to replace the existing object", 101, SS_LEFT, 56, 52, 330, 16},
    {u"STATIC", u"", CONFIRM_OLD_ICON, SS_ICON, 56, 74, 32, 32},
    {u"STATIC", u"%s", CONFIRM_OLD_TEXT, SS_LEFT, 96, 74, 290, 48},
    {u"STATIC", u"with this one?", 103, SS_LEFT, 56, 128, 330, 16},
    {u"STATIC", u"", CONFIRM_NEW_ICON, SS_ICON, 56, 150, 32, 32},
    {u"STATIC", u"%s", CONFIRM_NEW_TEXT, SS_LEFT, 96, 150, 290, 48},
    {u"BUTTON", u"&Yes", IDYES, WS_TABSTOP | BS_DEFPUSHBUTTON, 148, 210, 75, 23},
    {u"BUTTON", u"&No", IDNO, WS_TABSTOP, 231, 210, 75, 23},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_TABSTOP, 314, 210, 75, 23},
};

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

HWND text_window(HWND d, int id) { return id == CONFIRM_CAPTION ? d : GetDlgItem(d, id); }

void format_into(HWND d, int k, const char16_t* argument) {
    char16_t text[CONFIRM_TEXT_UNITS];
    confirm_format(patterns[k], argument, text);
    SetWindowTextW(text_window(d, TEXT_IDS[k]), text);
}

}  // namespace

const dialog_template confirm_template{u"Confirm Object Replace%s", WS_POPUP | WS_CAPTION | WS_SYSMENU, 404, 260,
                                       confirm_items, int(sizeof confirm_items / sizeof *confirm_items)};

void confirm_format(const char16_t* pattern, const char16_t* argument, char16_t* out) {
    constexpr size_t LAST = CONFIRM_TEXT_UNITS - 1;
    size_t plen = length(pattern);
    if (plen > LAST) plen = LAST;
    size_t n = 0;
    bool used = false;
    auto put = [&](char16_t c) {
        if (n < LAST) out[n++] = c;
    };
    for (size_t i = 0; i < plen; i++) {
        char16_t c = pattern[i];
        if (c == u'%' && i + 1 < plen && pattern[i + 1] == u'%') {
            put(u'%');
            i++;
        } else if (c == u'%' && !used && i + 1 < plen &&
                   (pattern[i + 1] == u's' || (pattern[i + 1] == u'l' && i + 2 < plen && pattern[i + 2] == u's'))) {
            i += pattern[i + 1] == u'l' ? 2 : 1;
            for (const char16_t* a = argument; a && *a; a++) put(*a);
            used = true;
        } else {
            put(c);
        }
    }
    out[n] = 0;
}

intptr_t confirm_dialog_show(HWND owner, const confirm_dialog_params* params) {
    return DialogBoxIndirectParamW(0, &confirm_template, owner, confirm_dialog_proc, LPARAM(params));
}

void confirm_dialog_set_text(int id, const char16_t* argument) {
    if (!open_dialog || !IsWindow(open_dialog)) return;
    for (int k = 0; k < 4; k++)
        if (TEXT_IDS[k] == id) format_into(open_dialog, k, argument);
}

intptr_t confirm_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            dialog_subclass_plain(d);
            open_dialog = d;
            HFONT font = confirm_dialog_font_hook ? confirm_dialog_font_hook() : 0;
            if (font) {
                SendMessageW(d, WM_SETFONT, WPARAM(font), 0);
                for (int id : {100, 102, 104, 101, 103}) SendMessageW(GetDlgItem(d, id), WM_SETFONT, WPARAM(font), 0);
            }
            const auto* p = reinterpret_cast<const confirm_dialog_params*>(lp);
            for (int k = 0; k < 4; k++) {
                patterns[k][0] = 0;
                GetWindowTextW(text_window(d, TEXT_IDS[k]), patterns[k], CONFIRM_TEXT_UNITS);
                format_into(d, k, p ? p->texts[k] : u"");
            }
            for (int k = 0; k < 3; k++)
                SendMessageW(GetDlgItem(d, CONFIRM_APP_ICON + k), STM_SETICON, WPARAM(p ? p->icons[k] : 0), 0);
            return 0;
        }
        case WM_COMMAND:
            if (wp < 65536) EndDialog(d, intptr_t(wp));
            return 0;
        case WM_DESTROY:
            if (open_dialog == d) open_dialog = 0;
            return 0;
        default: return 0;
    }
}
