// The Event Viewer's object dialog: every GUI object from the root down, by
// parent and child, as "name (Tid: n)"; OK gives the chosen object.
#include "event_viewer.h"
#include "../gui/gui_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int OBJECT_LIST = 869;
constexpr int MAX_DEPTH = 64;   // tuned: deeper objects are listed at this indentation

const dialog_item ITEMS[] = {
    {u"LISTBOX", u"", OBJECT_LIST, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 10, 10, 360, 300},
    {u"BUTTON", u"OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 320, 75, 23},
    {u"BUTTON", u"Cancel", 2, BS_PUSHBUTTON | WS_TABSTOP, 295, 320, 75, 23},
};

int given_object = 0;

void add_object(HWND list, int n, int depth) {
    static char16_t text[400];
    int32_t* h = gui_head(n);
    if (!h || depth > 4096) return;
    size_t k = 0;
    for (int i = 0; i < depth && i < MAX_DEPTH; i++) text[k++] = u' ', text[k++] = u' ';
    word path = gui_value(n, REC_PATH);
    char32_t wide[256];
    uint64_t len = gui_is_text(path) ? gui_text(path, wide, 255) : 0;
    for (uint64_t i = 0; i < len; i++) text[k++] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
    const char16_t* tid = u" (Tid: ";
    while (*tid) text[k++] = *tid++;
    char16_t digits[12];
    size_t d = 0;
    uint32_t t = uint32_t(h[H_THREAD]);
    do {
        digits[d++] = char16_t(u'0' + t % 10);
        t /= 10;
    } while (t);
    while (d) text[k++] = digits[--d];
    text[k++] = u')';
    text[k] = 0;
    LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, LPARAM(text));
    if (at < 0) return;
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(n));
    if (n == given_object) SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
    for (int c = 2, limit = gui_object_limit(); c < limit; c++)
        if (c != n && gui_parent_of(c) == n) add_object(list, c, depth + 1);
}

intptr_t objects_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    HWND list = GetDlgItem(d, OBJECT_LIST);
    switch (msg) {
        case WM_INITDIALOG:
            add_object(list, 1, 0);
            if (SendMessageW(list, LB_GETCURSEL, 0, 0) < 0) SendMessageW(list, LB_SETCURSEL, 0, 0);
            return 1;
        case WM_COMMAND:
            if ((wp & 0xFFFF) == 1) {
                LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
                int n = at < 0 ? 0 : int(SendMessageW(list, LB_GETITEMDATA, WPARAM(at), 0));
                // the object may have gone while the dialog stood
                EndDialog(d, n > 0 && gui_head(n) ? n : 0);
                return 1;
            }
            if ((wp & 0xFFFF) == 2) {
                EndDialog(d, 0);
                return 1;
            }
            return 0;
        default: return 0;
    }
}

}  // namespace

int spy_object_dialog(HWND owner, int given) {
    given_object = given;
    dialog_template t{u"Select Object", WS_CAPTION | WS_SYSMENU, 380, 355, ITEMS, int(sizeof ITEMS / sizeof ITEMS[0])};
    intptr_t r = DialogBoxIndirectParamW(0, &t, owner, objects_proc, 0);
    return r > 0 ? int(r) : 0;
}
