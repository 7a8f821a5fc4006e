// The objects a workspace load could not re-make, reported once: their lines,
// where they go, and the "RebuildErr" dialog's layout and procedure.
#include "rebuild_errors.h"

#include <cstdlib>
#include <vector>

#include "host_process.h"
#include "../platform/gdi/gdi.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "dialog_subclass.h"
#include "fncall.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "popup_boxes.h"
#include "status.h"

// Failures pile up in one file-wide list through the two add functions. The report then drains it:
// it discards the list, sends it to the Status window or hands it to the dialog. Taking the text
// is also what empties the list, so a second report finds nothing. The dialog gets the finished
// text as its creation parameter, and its procedure arranges the three controls again at each size
// change.
HFONT (*rebuild_errors_font_hook)() = nullptr;

namespace {

struct failed_object {
    std::u16string name, type, message;
};
std::vector<failed_object> failures;   // oldest first

// A cut name still fills the field exactly: 45 characters and three dots make 48.
constexpr size_t NAME_FIELD = 48, NAME_CUT = 45;
constexpr uint32_t REBUILD_SUBCLASS_FLAGS = 41;

// A zero word gives an empty string. The allocated text is freed here once copied, so callers hold
// nothing to release.
std::u16string text_of(word v) {
    uint64_t len = 0;
    char16_t* t = v ? gui_text16_alloc(v, &len) : nullptr;
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

// 224 × 200 dialog units of the 8-point font, in pixels.
const dialog_item rebuild_items[] = {
    {u"BUTTON", u"&Close", IDCANCEL, WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 293, 75, 23},
    {u"STATIC", u"The following objects could not be rebuilt:", REBUILD_LABEL, SS_LEFT, 8, 8, 276, 16},
    {u"EDIT", u"", REBUILD_LIST, WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 38, 33, 261,
     228},
};

// Made on first use and then kept, since each colour message asks for it again; callers must not
// delete it.
HBRUSH face_brush() {
    static HBRUSH b = 0;
    if (!b) b = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return b;
}

// The label across the top, the list below it, the button in the lower right corner.
void lay_out(HWND d, int width, int height) {
    // The button keeps its size and the list takes what is left. In a client area of 336 × 325
    // with a 75 × 23 button, the list runs from 25 to 292 and the button sits at 256, 297, five
    // pixels below the list and five from both edges.
    HWND button = GetDlgItem(d, IDCANCEL);
    RECT b{};
    GetWindowRect(button, &b);
    int bw = b.right - b.left, bh = b.bottom - b.top;
    HDWP p = BeginDeferWindowPos(3);
    p = DeferWindowPos(p, GetDlgItem(d, REBUILD_LABEL), 0, 5, 5, width - 10, 20, SWP_NOZORDER);
    p = DeferWindowPos(p, GetDlgItem(d, REBUILD_LIST), 0, 5, 25, width - 10, height - bh - 35, SWP_NOZORDER);
    p = DeferWindowPos(p, button, 0, width - bw - 5, height - bh - 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EndDeferWindowPos(p);
}

}  // namespace

const dialog_template rebuild_errors_template{u"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 336, 325,
                                              rebuild_items, int(sizeof rebuild_items / sizeof *rebuild_items)};

void rebuild_error_add_named(const char16_t* name, const char16_t* type, const char16_t* message) {
    failures.push_back({name ? name : u"", type ? type : u"", message ? message : u""});
}

// The name is copied now, so the report still has it if the object is gone by then. A negative
// class leaves the type empty.
void rebuild_error_add(int n, const char16_t* message) {
    int cls = gui_class_of(n);
    const char16_t* type = cls >= 0 ? gui_class_name(cls) : nullptr;
    rebuild_error_add_named(text_of(gui_value(n, REC_PATH)).c_str(), type, message);
}

std::u16string rebuild_error_take_text(bool quiet) {
    std::u16string out;
    for (auto f = failures.rbegin(); f != failures.rend(); ++f) {
        std::u16string name = f->name;
        // A name of 48 characters stays whole, while one of 50 becomes its first 45 and the dots.
        // Shorter names are padded unless quiet, so that the types line up.
        if (name.size() > NAME_FIELD) name = name.substr(0, NAME_CUT) + u"...";
        else if (!quiet) name.resize(NAME_FIELD, u' ');
        out += name + u" (" + f->type + u"). " + f->message + u"\r\n";
    }
    failures.clear();
    return out;
}

void rebuild_error_report() {
    if (failures.empty()) return;
    // The list is emptied here too, or these failures would turn up in a later report.
    if (in_host_process) {
        failures.clear();
        return;
    }
    bool quiet = si_listed_count() > 0;
    std::u16string text = rebuild_error_take_text(quiet);
    if (quiet) {
        // Cannot underflow: the list was not empty, so the text ends in at least one CR LF.
        text.resize(text.size() - 2);   // less the final line end
        status_append(text.c_str(), STATUS_ERROR);
        return;
    }
    rebuild_errors_show(text.c_str());
}

void rebuild_errors_show(const char16_t* text) {
    SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
    rebuild_error_dialog(0, intptr_t(text));
}

intptr_t load_error_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            dialog_subclass_install(d, u"Rebuild Errors", REBUILD_SUBCLASS_FLAGS, 0);
            HWND list = GetDlgItem(d, REBUILD_LIST);
            HFONT font = rebuild_errors_font_hook ? rebuild_errors_font_hook() : 0;
            if (!font) font = HFONT(GetStockObject(DEFAULT_GUI_FONT));
            SendMessageW(list, WM_SETFONT, WPARAM(font), 0);
            SetWindowTextW(list, lp ? reinterpret_cast<const char16_t*>(lp) : u"");
            SetWindowTextW(d, u"Tavrel APL-64 Load Error");
            RECT c{};
            GetClientRect(d, &c);
            lay_out(d, c.right - c.left, c.bottom - c.top);
            return 1;
        }
        case WM_SIZE:
            lay_out(d, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF));
            return 0;
        case WM_CLOSE:
            EndDialog(d, 0);
            return 1;
        case WM_COMMAND:
            if ((wp & 0xFFFF) == IDOK || (wp & 0xFFFF) == IDCANCEL) EndDialog(d, 1);
            return 1;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
            // A read-only edit control asks for its colours as a static one does, so the list gets
            // the face colour as well. The text background is set apart from the brush, which
            // fills just the area around the characters.
            SetBkColor(HDC(wp), GetSysColor(COLOR_BTNFACE));
            return intptr_t(face_brush());
        default: return 0;
    }
}
