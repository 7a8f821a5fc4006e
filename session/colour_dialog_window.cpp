// The colour-scheme dialog as a modeless window: its controls, the tab of
// four pages, the element list and colour buttons, and the commands that
// come down to the dialog's work on the element table.
#include <vector>

#include "colour_dialog.h"
#include "colour_pages.h"
#include "colour_sets.h"
#include "session_frame.h"
#include "../gui/dialog_subclass.h"
#include "../gui/colour_button.h"
#include "../gui/coords.h"
#include "../gui/dib_helpers.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/hotkey_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/tab_model.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

namespace {

// Runs the colour-scheme dialog as one modeless window whose controls read and write the shared
// element table, scheme_dialog and colour_settings. Commands, colour-button choices and clicks in
// the page pictures arrive as messages; the handlers call the scheme_dialog_* functions, then
// refresh the controls and the picture. Changes pass through mark, which sets the button states,
// and element selection passes through select, whichever control it came from. The pictures must
// be loaded before the page windows are made, and they are freed when the dialog is destroyed.
// scheme_dialog_toggle opens and closes the window.
enum : int {
    TABS = 2000, SCHEMES = 1007, HOTKEY = 1022, SAVE_AS = 1008, DELETE_ = 1009, FG = 32, ITALIC = 16, BOLD = 8,
    BG = 64, ELEMENT = 128, SESSION_SCHEME = 130, CURRENT_SCHEME = 131, SINGLE = 1011, IDIOMS = 1017,
    EDITOR = 1006, TRACER = 1018, SESSION_INPUT = 1015, CURRENT_LINE = 1016, STATUS = 1005, LOAD = 1010,
};
// The position of a label is the page number used in the element table, colour_pages and
// page_windows.
constexpr const char16_t* TAB_LABELS[4] = {u"Syntax", u"Variables", u"Session/Trace", u"Status"};
constexpr int X2 = 380;  // tuned: the column right of the tab control

// The two colour buttons aren't in this list; init creates them and places each behind its label.
// CURRENT_SCHEME has no entry either, so code that uses it must cope with a control that isn't
// there.
const dialog_item items[] = {
    {u"STATIC", u"&Schemes", 1004, 0, 10, 10, 60, 20},
    {u"COMBOBOX", u"", SCHEMES, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 75, 10, 150, 160},
    {u"STATIC", u"Hot&key", -1, 0, 235, 10, 50, 20},
    {u"msctls_hotkey32", u"", HOTKEY, WS_TABSTOP, 290, 10, 100, 20},
    {u"BUTTON", u"Save &As", SAVE_AS, WS_TABSTOP, 400, 10, 70, 22},
    {u"BUTTON", u"&Delete", DELETE_, WS_TABSTOP, 480, 10, 70, 22},
    {u"SysTabControl32", u"", TABS, WS_TABSTOP, 10, 45, 360, 300},
    {u"STATIC", u"&Element", 1013, 0, X2, 45, 150, 20},
    {u"COMBOBOX", u"", ELEMENT, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, X2, 65, 180, 200},
    {u"STATIC", u"&Foreground", 1002, 0, X2, 95, 90, 20},
    {u"STATIC", u"&Background", 1003, 0, X2 + 95, 95, 90, 20},
    {u"BUTTON", u"Bold", BOLD, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 145, 80, 20},
    {u"BUTTON", u"Italic", ITALIC, WS_TABSTOP | BS_AUTOCHECKBOX, X2 + 95, 145, 80, 20},
    {u"STATIC", u"S&ession Colour Scheme", 1014, 0, X2, 175, 180, 20},
    {u"COMBOBOX", u"", SESSION_SCHEME, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, X2, 195, 180, 160},
    {u"BUTTON", u"Single Back&ground", SINGLE, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 225, 180, 20},
    {u"BUTTON", u"Function &Editor", EDITOR, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 245, 180, 20},
    {u"BUTTON", u"Function &Tracer", TRACER, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 265, 180, 20},
    {u"BUTTON", u"&Session Input", SESSION_INPUT, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 285, 180, 20},
    {u"BUTTON", u"&Only current input line", CURRENT_LINE, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 305, 180, 20},
    {u"BUTTON", u"Show &Idioms", IDIOMS, WS_TABSTOP | BS_AUTOCHECKBOX, X2, 325, 180, 20},
    {u"BUTTON", u"C&lose", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, X2, 360, 60, 25},
    {u"BUTTON", u"&Cancel", IDCANCEL, WS_TABSTOP, X2 + 70, 360, 60, 25},
    {u"BUTTON", u"A&pply", 3, WS_TABSTOP, X2 + 140, 360, 60, 25},
    {u"STATIC", u"", STATUS, 0, 0, 400, 600, 22},
};
const dialog_template layout{u"Colour Schemes", 0, 610, 450, items, int(sizeof items / sizeof items[0])};

// 0 while no dialog is open. init sets it during creation and close clears it.
HWND dialog = 0;
int page = 0;
// An entry is 0 for a page without a picture, so it is tested before use.
HWND page_windows[4] = {};
constexpr unsigned WM_ETCH = 1124;  // private: the etched line above the tabs

bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
// An id without a control is passed over, which lets dependants name CURRENT_SCHEME.
void enable(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) EnableWindow(c, on ? 1 : 0);
}
void show(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}
std::u16string text_of(HWND d, int id) {
    HWND c = GetDlgItem(d, id);
    int n = c ? GetWindowTextLengthW(c) : 0;
    // One unit more than the length, for the terminator that GetWindowTextW writes; the resize
    // below drops it again.
    std::u16string t(size_t(n) + 1, 0);
    if (c) GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}
std::u16string choice(HWND d, int id) {
    HWND c = GetDlgItem(d, id);
    LRESULT i = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : -1;
    // CB_GETCURSEL gives -1 when nothing is selected. Callers get an empty string, which
    // position_of turns into -1.
    if (i < 0) return u"";
    LRESULT n = SendMessageW(c, CB_GETLBTEXTLEN, WPARAM(i), 0);
    std::u16string t(size_t(n < 0 ? 0 : n) + 1, 0);
    SendMessageW(c, CB_GETLBTEXT, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n < 0 ? 0 : n));
    return t;
}

// Keeps the flag and the buttons in step: Apply and Cancel work only after a change, and the
// closing button reads OK or Close to match.
void mark(HWND d, bool changed) {
    scheme_dialog.changed = changed;
    enable(d, 3, changed);
    enable(d, IDCANCEL, changed);
    SetDlgItemTextW(d, IDOK, changed ? u"&OK" : u"C&lose");
}

// Runs after a check box changes and at the end of show_page, as it reads the boxes to decide
// which controls are usable.
void dependants(HWND d) {
    enable(d, CURRENT_LINE, checked(d, SESSION_INPUT));
    enable(d, SESSION_SCHEME, checked(d, SESSION_INPUT));
    enable(d, CURRENT_SCHEME, checked(d, EDITOR));
}

void status(HWND d, int position) {
    std::u16string a, b;
    scheme_status_text(position, &a, &b);
    // The joined text is a temporary that lives until the call returns, so its c_str() must not be
    // kept for later.
    SetDlgItemTextW(d, STATUS, a.empty() ? u"" : (a + u"   " + b).c_str());
}

// The element list is sorted, so a list index says nothing about the table position; the text is
// looked up instead. The search keeps to the shown page, and page must be set before the call.
int position_of(const std::u16string& name) {
    for (int i = 0; i < COLOUR_ELEMENTS; i++)
        if (colour_elements[i].page == page && colour_elements[i].name && name == colour_elements[i].name) return i;
    return -1;
}

void select(HWND d, int position) {
    scheme_dialog_select(position);
    // Read back, because scheme_dialog_select may have moved from a background to its foreground,
    // or to -1.
    int p = scheme_dialog.current;
    if (p < 0) {
        enable(d, FG, false), enable(d, BG, false);
        status(d, -1);
        return;
    }
    const colour_element& e = colour_elements[p];
    bool fg = (e.kind & CK_FG) != 0;
    // The background to show is the entry itself, its partner right after it, or none. A
    // foreground at 10 with its background at 11 gives 11; without that partner the result is -1
    // and the button is disabled.
    int back = (e.kind & CK_BG) ? p : p + 1 < COLOUR_ELEMENTS && colour_elements[p + 1].index == e.index &&
                                          (colour_elements[p + 1].kind & CK_BG) ? p + 1 : -1;
    enable(d, BG, back >= 0);
    enable(d, FG, fg), enable(d, BOLD, fg), enable(d, ITALIC, fg);
    CheckDlgButton(d, BOLD, fg && (e.kind & CK_BOLD) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ITALIC, fg && (e.kind & CK_ITALIC) ? BST_CHECKED : BST_UNCHECKED);
    if (fg) colour_button_set(GetDlgItem(d, FG), e.colour);
    if (back >= 0) colour_button_set(GetDlgItem(d, BG), colour_elements[back].colour);
    // Brings the list in line after a click in the picture. CB_SETCURSEL sends no CBN_SELCHANGE,
    // so this doesn't call select again.
    if (HWND c = GetDlgItem(d, ELEMENT); c && e.name)
        SendMessageW(c, CB_SETCURSEL, WPARAM(SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(e.name))), 0);
    status(d, p);
}

void show_page(HWND d, int to) {
    if (page_windows[page]) ShowWindow(page_windows[page], SW_HIDE);
    // A tab index outside 0 to 3, such as the -1 for no selected tab, falls back to page 0.
    page = to < 0 || to > 3 ? 0 : to;
    // over the tab control, which lies above later siblings
    if (page_windows[page]) {
        SetWindowPos(page_windows[page], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(page_windows[page], SW_SHOW);
    }
    // These options belong to the Syntax tab: hidden on the other pages, they still exist and keep
    // their check marks for take_mask.
    bool syntax = page == 0;
    for (int id : {EDITOR, SINGLE, IDIOMS}) enable(d, id, syntax);
    for (int id : {SINGLE, EDITOR, TRACER, SESSION_INPUT, CURRENT_LINE, IDIOMS, BOLD, ITALIC}) show(d, id, syntax);
    show(d, SESSION_SCHEME, page == 2), show(d, 1014, page == 2);
    // Off until select finds an element with such a colour; a page with no named elements leaves
    // both disabled.
    enable(d, FG, false), enable(d, BG, false);
    HWND list = GetDlgItem(d, ELEMENT);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const colour_element& e : colour_elements)
        if (e.page == page && e.name) SendMessageW(list, CB_ADDSTRING, 0, LPARAM(e.name));
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) > 0) {
        // Index 0 is the first name in sorted order, not the first entry of the table.
        SendMessageW(list, CB_SETCURSEL, 0, 0);
        select(d, position_of(choice(d, ELEMENT)));
    }
    // Last, so that the state of the check boxes decides over what was enabled above.
    dependants(d);
}

// The selections come from the names in colour_settings, so those must be up to date before the
// lists are refilled.
void fill_lists(HWND d) {
    scheme_combo_fill(d, SCHEMES, colour_settings.scheme_name);
    scheme_combo_fill(d, SESSION_SCHEME, colour_settings.session_scheme_name);
    if (GetDlgItem(d, CURRENT_SCHEME)) scheme_combo_fill(d, CURRENT_SCHEME, colour_settings.scheme_name);
}

void copy_name(char16_t* to, const std::u16string& from) {
    // At most 255 units and a terminator are written, so the target needs room for 256.
    size_t n = from.size() < 255 ? from.size() : 255;
    for (size_t i = 0; i < n; i++) to[i] = from[i];
    to[n] = 0;
}

void take_mask(HWND d) {
    scheme_dialog.mask = (checked(d, EDITOR) ? 1 : 0) | (checked(d, SESSION_INPUT) ? 2 : 0) |
                         (checked(d, TRACER) ? 4 : 0) | (checked(d, CURRENT_LINE) ? 8 : 0);
}

// Mask and hot key are fetched from the controls first, since scheme_dialog_apply saves what
// scheme_dialog holds.
void apply(HWND d) {
    take_mask(d);
    scheme_dialog.hot_key = uint32_t(SendMessageW(GetDlgItem(d, HOTKEY), HKM_GETHOTKEY, 0, 0));
    scheme_dialog_apply();
}

// Gives -1 while a page window is still being created, because its handle is stored only after
// CreateWindowExW returns.
int page_of_window(HWND w) {
    for (int i = 0; i < 4; i++)
        if (page_windows[i] == w) return i;
    return -1;
}

// The tab control's display area in the dialog's client coordinates.
RECT display_area(HWND d) {
    RECT r{0, 0, 0, 0};
    HWND tabs = GetDlgItem(d, TABS);
    if (!tabs) return r;
    GetWindowRect(tabs, &r);
    // The rectangle is mapped as two points, from screen to dialog coordinates.
    MapWindowPoints(0, d, reinterpret_cast<POINT*>(&r), 2);
    // With 0 the message turns the control's window rectangle into its display area; make_pages
    // passes 1 for the opposite direction.
    SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&r));
    return r;
}

// The element a pointer over the page names: a background entry of a pair
// stands for its foreground entry.
int named_element(int p) {
    if (p > 0 && (colour_elements[p].kind & CK_BG) && (colour_elements[p - 1].kind & CK_FG) &&
        colour_elements[p - 1].index == colour_elements[p].index)
        return p - 1;
    return p;
}

LRESULT pick_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // The window is created with no size and fits itself to the tab's display area, so the
            // tab control must have its final size by then.
            RECT r = display_area(GetParent(w));
            MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint run even without a picture, since they validate the area;
            // otherwise WM_PAINT would keep coming.
            HDC dc = BeginPaint(w, &ps);
            int p = page_of_window(w), pw = 0, ph = 0;
            colour_page_size(p, &pw, &ph);
            if (pw && ph) {
                HGLOBAL h = colour_pages[p].picture;
                dib_draw(dc, static_cast<uint8_t*>(GlobalLock(h)), GlobalSize(h), 0, 0, pw, ph, 0, 0, pw, ph, 0);
                GlobalUnlock(h);
            }
            EndPaint(w, &ps);
            return 0;
        }
        // Nothing is erased; WM_PAINT draws just the picture.
        case WM_ERASEBKGND: return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN: {
            int p = page_of_window(w);
            if (p < 0) return 0;
            // The halves of lp are signed: 0xFFFF is -1, not 65535.
            int hit = colour_page_hit(p, int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF));
            // A click selects the element, while moving the pointer only describes it in the
            // status line. select finds the foreground of a pair itself; the status line needs
            // named_element for that, as the background entry may have no name.
            if (msg == WM_LBUTTONDOWN) select(GetParent(w), hit);
            else status(GetParent(w), hit < 0 ? -1 : named_element(hit));
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// Called for each page window, but GetClassInfoW finds the class after the first call, so it is
// registered once.
const char16_t* pick_class() {
    set_session_class_proc(u"TavrelColorPick", pick_proc);
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), instance_class_name(u"TavrelColorPick"), &wc)) {
        wc.lpfnWndProc = pick_proc;
        wc.lpszClassName = u"TavrelColorPick";
        register_class_from_record(&wc);
    }
    return instance_class_name(u"TavrelColorPick");
}

// The tab control takes the largest picture's size; a page window of each
// picture covers its display area.
void make_pages(HWND d) {
    HWND tabs = GetDlgItem(d, TABS);
    int w = 0, h = 0;
    for (int p = 0; p < 4; p++) {
        int pw, ph;
        colour_page_size(p, &pw, &ph);
        // Width and height are taken separately: pictures of 340 by 260 and 300 by 280 give 340 by
        // 280.
        w = pw > w ? pw : w, h = ph > h ? ph : h;
    }
    if (tabs && w && h) {
        RECT r{0, 0, w, h};
        // Passing 1 goes from the wanted display area to the window size, which adds the room for
        // tabs and borders.
        SendMessageW(tabs, TCM_ADJUSTRECT, 1, LPARAM(&r));
        MoveWindow(tabs, 10, dpi_scale_int(45), r.right - r.left, r.bottom - r.top, 1);
    }
    // Comes after the tab control is resized, as each window measures it in WM_CREATE. The windows
    // start hidden, and show_page shows one at a time.
    for (int p = 0; p < 4; p++)
        page_windows[p] = colour_pages[p].picture
                              ? CreateWindowExW(0, pick_class(), u"", WS_CHILD, 0, 0, 0, 0, d, 0, 0, nullptr)
                              : 0;
}

void repaint_page() {
    if (page_windows[page]) InvalidateRect(page_windows[page], nullptr, 0);
}

// Shadow then highlight, two pixels, across the dialog s(7) above the tabs.
void draw_etch(HWND d) {
    HWND tabs = GetDlgItem(d, TABS);
    if (!tabs) return;
    RECT t, c;
    GetWindowRect(tabs, &t);
    MapWindowPoints(0, d, reinterpret_cast<POINT*>(&t), 2);
    GetClientRect(d, &c);
    int y = t.top - dpi_scale_int(7);
    // Drawn outside WM_PAINT, so the device context comes from GetDC and has to be released below.
    HDC dc = GetDC(d);
    for (int k = 0; k < 2; k++) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(k ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, c.left, y + k, nullptr);
        LineTo(dc, c.right, y + k);
        // The old pen goes back first, because a pen still selected in a device context must not
        // be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    ReleaseDC(d, dc);
}

void init(HWND d) {
    // Set here as well as in scheme_dialog_toggle, because this runs before
    // CreateDialogIndirectParamW returns.
    dialog = d;
    // The order matters: scheme_dialog_open recolours the pictures loaded here, and make_pages
    // takes its sizes from them.
    colour_pages_load();
    scheme_dialog_open();
    make_pages(d);
    HWND tabs = GetDlgItem(d, TABS);
    for (int i = 0; i < 4; i++) {
        TCITEMW t{};
        t.mask = TCIF_TEXT;
        // The structure wants a writable pointer, but inserting a tab only reads the text.
        t.pszText = const_cast<char16_t*>(TAB_LABELS[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), LPARAM(&t));
    }
    // each button after its label, so that keys reach them in that order
    for (int id : {FG, BG}) {
        HWND b = colour_button_create(0, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, id == FG ? X2 : X2 + 95, 115, 90, 25,
                                      d, id, 0);
        if (HWND label = GetDlgItem(d, id == FG ? 1002 : 1003); b && label)
            SetWindowPos(b, label, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    fill_lists(d);
    // Each box shows one bit of the mask: 5 checks Function Editor and Function Tracer, and -1
    // checks the four of them.
    int m = colour_settings.mask;
    CheckDlgButton(d, EDITOR, m & 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, SESSION_INPUT, m & 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, TRACER, m & 4 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, CURRENT_LINE, m & 8 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, SINGLE, colour_settings.single_bcol ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDIOMS, colour_settings.show_idioms ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(GetDlgItem(d, HOTKEY), HKM_SETHOTKEY, WPARAM(scheme_dialog.hot_key), 0);
    // After the check boxes are set, since show_page ends with dependants, which reads them.
    show_page(d, 0);
    // Last, so that filling the controls doesn't count as a change.
    mark(d, false);
}

// A modeless dialog ends with DestroyWindow, not EndDialog. WM_DESTROY is handled inside that
// call, so the pictures are already freed when the handle is cleared.
void close(HWND d) {
    DestroyWindow(d);
    if (dialog == d) dialog = 0;
}

intptr_t proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            init(d);
            // its place is kept, and the Colour Schemes command is checked while it is open
            dialog_subclass_install(d, u"ChooseColors", 12, 16448);
            return 1;
        // wp is the id of the button, 32 or 64, and lp points to the chosen colour.
        case CBM_CHOSEN:
            // a colour button's choice: the element takes it, the button shows it
            if (lp) scheme_dialog_set_colour(int(wp), *reinterpret_cast<const uint32_t*>(lp));
            repaint_page();
            mark(d, true);
            status(d, scheme_dialog.current);
            return 0;
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (n && n->idFrom == TABS && n->code == TCN_SELCHANGE)
                show_page(d, int(SendMessageW(GetDlgItem(d, TABS), TCM_GETCURSEL, 0, 0)));
            return 0;
        }
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF), code = int((wp >> 16) & 0xFFFF);
            // A combo box also reports focus and drop-down through WM_COMMAND with the same id;
            // only a new selection counts.
            bool changed = code == CBN_SELCHANGE;
            switch (id) {
                // The values are read from the controls, so apply must come before the window is
                // destroyed.
                case IDOK: apply(d); close(d); return 1;
                case IDCANCEL: scheme_dialog_cancel(); close(d); return 1;
                case 3: apply(d); mark(d, false); return 1;
                case BOLD: case ITALIC:
                    if (scheme_dialog.current >= 0) {
                        colour_element& e = colour_elements[scheme_dialog.current];
                        // The control id doubles as the style bit, so BOLD and ITALIC must stay
                        // equal to CK_BOLD and CK_ITALIC.
                        e.kind = uint8_t(checked(d, id) ? e.kind | id : e.kind & ~id);
                    }
                    mark(d, true);
                    return 1;
                case ELEMENT:
                    if (changed) select(d, position_of(choice(d, ELEMENT)));
                    return 1;
                case SESSION_SCHEME: case CURRENT_SCHEME:
                    if (!changed) return 1;
                    // The name goes straight into colour_settings: Apply stores it from there, and
                    // Cancel puts back the one kept at opening.
                    copy_name(id == SESSION_SCHEME ? colour_settings.session_scheme_name : colour_settings.scheme_name,
                              choice(d, id));
                    mark(d, true);
                    return 1;
                case EDITOR: case SESSION_INPUT: case CURRENT_LINE: case TRACER:
                    take_mask(d);
                    dependants(d);
                    mark(d, true);
                    return 1;
                case SCHEMES:
                    // Posted, so that the combo box finishes its own notification before the load
                    // runs and perhaps opens a message box.
                    if (changed) PostMessageW(d, WM_COMMAND, LOAD, 0);
                    return 1;
                case LOAD:
                    // Read before the load, because scheme_dialog_choose first stores this key for
                    // the scheme being left, then replaces it with the key of the new one.
                    scheme_dialog.hot_key = uint32_t(SendMessageW(GetDlgItem(d, HOTKEY), HKM_GETHOTKEY, 0, 0));
                    // After a failed load the list shows no selection, matching the emptied scheme
                    // name.
                    if (!scheme_dialog_choose(choice(d, SCHEMES))) SendMessageW(GetDlgItem(d, SCHEMES), CB_SETCURSEL, WPARAM(-1), 0);
                    SendMessageW(GetDlgItem(d, HOTKEY), HKM_SETHOTKEY, WPARAM(scheme_dialog.hot_key), 0);
                    // The same page is built again, so that the element list and the colour and
                    // style controls show the loaded values.
                    show_page(d, page);
                    repaint_page();
                    mark(d, true);
                    return 1;
                case SAVE_AS:
                    scheme_dialog.hot_key = uint32_t(SendMessageW(GetDlgItem(d, HOTKEY), HKM_GETHOTKEY, 0, 0));
                    // A successful save has already set the scheme name, so the refilled list
                    // selects the new scheme.
                    if (scheme_dialog_save_as(choice(d, SCHEMES))) fill_lists(d);
                    return 1;
                case DELETE_:
                    if (choice(d, SCHEMES).empty()) return 1;
                    scheme_dialog_delete(choice(d, SCHEMES));
                    SendMessageW(GetDlgItem(d, HOTKEY), HKM_SETHOTKEY, 0, 0);
                    fill_lists(d);
                    return 1;
                case SINGLE:
                    // The box has switched itself before this message arrives, so a No has to
                    // uncheck it again.
                    if (!scheme_dialog_single_background(checked(d, SINGLE), page))
                        CheckDlgButton(d, SINGLE, BST_UNCHECKED);
                    else if (!checked(d, SINGLE))
                        colour_settings.single_bcol = 0;
                    repaint_page();
                    mark(d, true);
                    return 1;
                case IDIOMS:
                    colour_settings.show_idioms = checked(d, IDIOMS);
                    mark(d, true);
                    return 1;
                default: return 0;
            }
        }
        // Answering 0 leaves the erasing to the dialog manager. The line is drawn from a posted
        // message, since drawn now it would be erased with the background.
        case WM_ERASEBKGND: PostMessageW(d, WM_ETCH, 0, 0); return 0;
        case WM_ETCH: draw_etch(d); return 1;
        case WM_DESTROY:
            colour_pages_free();
            // The handles die with the dialog; cleared, they can't be taken for live windows by
            // show_page or repaint_page at the next opening.
            for (HWND& w : page_windows) w = 0;
            return 0;
        case WM_CLOSE: close(d); return 1;
        default: return 0;
    }
}

// Callback for scheme_for_each; list is the combo box handle, passed through the untyped argument.
void combo_add(const char16_t* name, void* list) {
    if (name[0] != u'_') SendMessageW(HWND(list), CB_ADDSTRING, 0, LPARAM(name));
}

}  // namespace

void scheme_combo_fill(HWND w, int id, const char16_t* wanted) {
    HWND c = GetDlgItem(w, id);
    if (!c) return;
    // Copied before the reset below, which also clears the text that a null wanted asks to keep.
    std::u16string want = wanted ? std::u16string(wanted) : text_of(w, id);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    scheme_for_each(combo_add, reinterpret_cast<void*>(c));
    // The search from -1 covers the whole list. An absent name gives -1, which leaves the list
    // without a selection.
    SendMessageW(c, CB_SETCURSEL, WPARAM(SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(want.c_str()))), 0);
}

HWND scheme_dialog_window() { return dialog; }

bool scheme_dialog_toggle() {
    if (dialog && IsWindow(dialog)) {
        // Closing through the toggle counts as Cancel, so the scheme names return to those at
        // opening.
        scheme_dialog_cancel();
        close(dialog);
        return false;
    }
    dialog = CreateDialogIndirectParamW(0, &layout, session_frame, proc, 0);
    if (!dialog) return false;
    ShowWindow(dialog, SW_SHOW);
    // a terminal has no second window: the dialog is answered as a form view
    // until it closes
    if (form_view_answerer()) {
        // A copy is needed because close clears dialog while the form view runs; the copy still
        // tells whether the window is left to be closed.
        HWND d = dialog;
        form_view_run(d);
        if (IsWindow(d)) close(d);
    }
    // After a form view this is false, since the dialog has been closed by then.
    return dialog != 0;
}
