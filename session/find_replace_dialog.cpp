// The Find / Replace dialog: at most one, modeless, in Find or Replace mode.
// The texts and options it shows belong to the shared Find state; the
// histories to the session.
#include "find_replace_dialog.h"
#include "utf8form.h"
#include <string>
#include "../apl/dudav/src/options.h"
#include "../gui/dialog_subclass.h"
#include "../gui/find_histories.h"
#include "../gui/win_wrappers.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/dialogs/questions.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/thread_windows.h"
#include "../platform/windows/menu.h"
#include "active_frame.h"
#include "apl_edit.h"
#include "combo_children.h"
#include "editor.h"
#include "find_state.h"
#include "key_queue.h"
#include "mouse_select.h"
#include "session_fonts.h"
#include "session_frame.h"
#include "session_input.h"
#include "utf16_text.h"

namespace {

constexpr uint32_t LABEL = 0, COMBO = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                   CHECK = WS_TABSTOP | BS_AUTOCHECKBOX, GROUP = BS_GROUPBOX, RADIO = BS_AUTORADIOBUTTON,
                   DEFAULT = WS_TABSTOP | BS_DEFPUSHBUTTON, PUSH = WS_TABSTOP | BS_PUSHBUTTON;

// WS_GROUP on Up starts the group in which the two automatic radio buttons clear each other;
// without it they would join the check boxes above. This layout has no FD_REPLACE, and other
// functions look for that control to tell the two layouts apart.
const dialog_item find_items[] = {
    {u"STATIC", u"&Search For:", FD_SEARCH_LABEL, LABEL, 8, 12, 80, 16},
    {u"COMBOBOX", u"", FD_SEARCH, COMBO, 92, 8, 240, 120},
    {u"BUTTON", u"&Match Case", FD_CASE, CHECK, 8, 40, 160, 16},
    {u"BUTTON", u"Use Regular E&xpressions", FD_REGEX, CHECK, 8, 60, 160, 16},
    {u"BUTTON", u"Au&toMove", FD_AUTO_MOVE, CHECK, 8, 80, 160, 16},
    {u"BUTTON", u"Match W&hole Word", FD_WORD, CHECK, 8, 100, 160, 16},
    {u"BUTTON", u"As S&ymbol Reference", FD_SYMBOL, CHECK, 8, 120, 160, 16},
    {u"BUTTON", u"&Wrap Search", FD_WRAP, CHECK, 8, 140, 160, 16},
    {u"BUTTON", u"Direction", -1, GROUP, 176, 40, 156, 44},
    {u"BUTTON", u"&Up", FD_UP, RADIO | WS_GROUP, 186, 58, 60, 16},
    {u"BUTTON", u"&Down", FD_DOWN, RADIO, 256, 58, 64, 16},
    {u"BUTTON", u"Find &Next", FD_FIND_NEXT, DEFAULT, 344, 8, 96, 24},
    {u"BUTTON", u"&Replace", FD_TO_REPLACE, PUSH, 344, 38, 96, 24},
    {u"BUTTON", u"&Close", FD_CLOSE, PUSH, 344, 68, 96, 24},
};
// Controls shared with the Find layout keep their ids, so command and show_options serve both.
// "Replace" differs: here it is FD_REPLACE_ONE, which replaces, while in the Find layout
// FD_TO_REPLACE switches the mode.
const dialog_item replace_items[] = {
    {u"STATIC", u"&Search For:", FD_SEARCH_LABEL, LABEL, 8, 12, 80, 16},
    {u"COMBOBOX", u"", FD_SEARCH, COMBO, 92, 8, 240, 120},
    {u"STATIC", u"Re&place With:", FD_REPLACE_LABEL, LABEL, 8, 40, 80, 16},
    {u"COMBOBOX", u"", FD_REPLACE, COMBO, 92, 36, 240, 120},
    {u"BUTTON", u"&Match Case", FD_CASE, CHECK, 8, 68, 160, 16},
    {u"BUTTON", u"Use Regular E&xpressions", FD_REGEX, CHECK, 8, 88, 160, 16},
    {u"BUTTON", u"Au&toMove", FD_AUTO_MOVE, CHECK, 8, 108, 160, 16},
    {u"BUTTON", u"Match W&hole Word", FD_WORD, CHECK, 8, 128, 160, 16},
    {u"BUTTON", u"As S&ymbol Reference", FD_SYMBOL, CHECK, 8, 148, 160, 16},
    {u"BUTTON", u"&Wrap Search", FD_WRAP, CHECK, 8, 168, 160, 16},
    {u"BUTTON", u"Direction", -1, GROUP, 176, 68, 156, 44},
    {u"BUTTON", u"&Up", FD_UP, RADIO | WS_GROUP, 186, 86, 60, 16},
    {u"BUTTON", u"&Down", FD_DOWN, RADIO, 256, 86, 64, 16},
    {u"BUTTON", u"Find &Next", FD_FIND_NEXT, DEFAULT, 344, 8, 96, 24},
    {u"BUTTON", u"&Replace", FD_REPLACE_ONE, PUSH, 344, 38, 96, 24},
    {u"BUTTON", u"Replace &All", FD_REPLACE_ALL, PUSH, 344, 68, 96, 24},
    {u"BUTTON", u"Und&o", FD_UNDO, PUSH, 344, 98, 96, 24},
    {u"BUTTON", u"&Close", FD_CLOSE, PUSH, 344, 128, 96, 24},
};
// WS_VISIBLE is left out, so the dialog stays unseen while init fills it, until find_dialog_open
// calls ShowWindow.
constexpr uint32_t DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU;
const dialog_template find_template{u"Find", DIALOG_STYLE, 456, 200, find_items, int(std::size(find_items))};
const dialog_template replace_template{u"Find / Replace", DIALOG_STYLE, 456, 224, replace_items,
                                       int(std::size(replace_items))};

HWND dialog = 0;
// Keeps the mode of the last opening after the dialog has closed, so it does not tell whether a
// dialog exists.
int mode = FIND_MODE_FIND;
int auto_move = -1;         // -1 until read from the settings

// The current window's state bit and the controls it enables.
const struct {
    // A row whose control is missing from the present layout is skipped by find_dialog_enable, so
    // one table serves both modes.
    uint32_t bit;
    int control;
} enable_rows[] = {
    {256, FD_TO_REPLACE}, {128, FD_REDO}, {64, FD_UNDO}, {32, FD_REPLACE_ONE}, {16, FD_REPLACE_ALL},
    {8, FD_REPLACE}, {4, FD_SEARCH}, {2, 4098}, {1, FD_FIND_NEXT},
};

bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

// The window whose text is searched: the current edit window, else the pane.
HWND current_text_window() {
    if (edit_window* w = editor_current()) return HWND(w->handle);
    return session_pane();
}

// The check boxes and direction buttons from the options word.
void show_options(HWND d) {
    // Bit 8 drives both direction buttons, one as the opposite of the other. With o = 9, Match
    // Case and Up are checked and Down is cleared.
    uint32_t o = search_options_get();
    CheckDlgButton(d, FD_CASE, o & 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_WORD, o & 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_REGEX, o & 4 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_SYMBOL, o & 16 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_WRAP, o & 32 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_UP, o & 8 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FD_DOWN, o & 8 ? BST_UNCHECKED : BST_CHECKED);
}

// Runs from search_options_changed_hook, which stays set after the dialog closes, so it must allow
// for having no dialog.
void show_options_of_dialog() {
    if (dialog && IsWindow(dialog)) show_options(dialog);
}

int tell_window(HWND w, LPARAM) {
    // EnumThreadWindows visits top-level windows, this dialog among them; child windows do not get
    // the message from here.
    SendMessageW(w, FIND_OPTIONS_CHANGED, 0, 0);
    // Nonzero continues the enumeration; 0 would stop it after the first window.
    return 1;
}
// Every window of the thread agrees on the options.
void options_changed() { EnumThreadWindows(GetCurrentThreadId(), tell_window, 0); }

void set_option_bit(HWND d, uint32_t bit, bool on) {
    // The first argument holds bits to set, the second bits to clear. One of them is 0 here, so no
    // option but this one is named.
    search_options_set(on ? bit : 0, on ? 0 : bit);
    options_changed();
    show_options(d);
}

std::u16string control_text(HWND c) {
    char16_t buf[1024];
    // The 1024 units include the closing null, so a text longer than 1023 units is cut. A result
    // of 0, for an empty text or a failure, gives an empty string.
    int n = GetWindowTextW(c, buf, 1024);
    return std::u16string(buf, size_t(n > 0 ? n : 0));
}

std::u32string code_points(const std::u16string& s) {
    std::u32string out;
    // A surrogate pair becomes one character and moves i on by two units: 0061 D83D DE00 gives two
    // characters, 61 and 1F600. A surrogate without its partner is passed on unchanged.
    for (size_t i = 0; i < s.size(); i++) {
        char32_t c = s[i];
        if (utf16_high(c) && i + 1 < s.size() && utf16_low(s[i + 1]))
            c = utf16_join(c, s[++i]);
        out += c;
    }
    return out;
}

// Before every search or replace: the texts into their histories and the
// Find state.
void remember_texts(HWND d) {
    // The commands sent afterwards carry just a code, so the texts must be in the shared state
    // first. The options go into the history with the text, which lets command restore them when
    // the entry is chosen again.
    HWND s = GetDlgItem(d, FD_SEARCH);
    std::u16string t = control_text(s);
    find_history_add(s, FIND_SEARCH, t.c_str(), search_options_get());
    std::u32string cp = code_points(t);
    search_set_text(cp.data(), cp.size());
    // In Find mode there is no such control, and the stored replacement text stays as it was.
    if (HWND r = GetDlgItem(d, FD_REPLACE)) {
        std::u16string rt = control_text(r);
        find_history_add(r, FIND_REPLACE, rt.c_str(), search_options_get());
        std::u32string rc = code_points(rt);
        replace_set_text(rc.data(), rc.size());
    }
}

void move_out_of_the_way(HWND d) {
    if (!checked(d, FD_AUTO_MOVE)) return;
    // only the session reports where its one-row selection is on the screen
    RECT sel, r;
    if (editor_current() || !selection_screen_rect(session_pane(), &sel) || !GetWindowRect(d, &r)) return;
    POINT to;
    if (find_auto_move_place(r, sel, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &to))
        MoveWindow(d, to.x, to.y, r.right - r.left, r.bottom - r.top, 1);
}

void close_dialog(HWND d) {
    // The check box must be read before DestroyWindow takes it away. Keeping the value in
    // auto_move too means the next opening sees it without reading the settings again.
    auto_move = checked(d, FD_AUTO_MOVE) ? 1 : 0;
    settings_write_int(u"AutoMove", auto_move);
    if (HWND w = current_text_window()) SetFocus(w);
    DestroyWindow(d);
}

bool is_text_window(HWND w) {
    if (!w) return false;
    // Compares with the handles of the open edit windows. Null is ruled out first, which in a
    // window position also means HWND_TOP.
    for (int i = 0, n = editor_window_count(); i < n; i++)
        if (edit_window* e = editor_window_at(i); e && HWND(e->handle) == w) return true;
    return false;
}

void init(HWND d) {
    dialog_subclass_install(d, u"FindReplace", DSF_NO_RECT | DSF_NOT_TRACKED, 0);
    // WM_INITDIALOG arrives while CreateDialogIndirectParamW is still running, before
    // find_dialog_open has the handle. find_dialog_enable below finds the dialog through this
    // variable and would do nothing if it were not set yet.
    dialog = d;
    for (int id : {FD_SEARCH, FD_REPLACE})
        if (HWND e = find_combo_edit(GetDlgItem(d, id))) subclass_edit_control(e);
    CheckDlgButton(d, FD_DOWN, BST_CHECKED);
    CheckDlgButton(d, FD_AUTO_MOVE, find_auto_move() ? BST_CHECKED : BST_UNCHECKED);
    find_dialog_enable();
    SetDlgItemTextW(d, FD_SEARCH_LABEL, u"&Search For:");
    ShowWindow(GetDlgItem(d, FD_SYMBOL), SW_HIDE);
    combo_fill_history(GetDlgItem(d, FD_SEARCH), FIND_SEARCH);
    // The text comes from the shared Find state, not from the newest history entry; 0 picks the
    // search text and 1 the replacement.
    window_set_text_from(GetDlgItem(d, FD_SEARCH), 0);
    if (HWND r = GetDlgItem(d, FD_REPLACE)) {
        combo_fill_history(r, FIND_REPLACE);
        window_set_text_from(r, 1);
    }
    // The low word is the start of the selection and the high word its end: 0 to 32767 covers the
    // whole text, so typing replaces it.
    SendMessageW(GetDlgItem(d, FD_SEARCH), CB_SETEDITSEL, 0, LPARAM(32767) << 16);
    // Replaces the provisional Down check above with the stored direction.
    show_options(d);
}

intptr_t command(HWND d, int id, int note) {
    switch (id) {
        case IDOK: case FD_FIND_NEXT: {
            remember_texts(d);
            bool up = (search_options_get() & FIND_UPWARDS) != 0;
            // The low bit of the shift state reverses this one search and leaves the stored option
            // alone: with Down chosen, up turns true and -40 is sent instead of -39.
            if (get_shift_state() & 1) up = !up;
            find_window_command(up ? -40 : -39);
            move_out_of_the_way(d);
            return 1;
        }
        case FD_REPLACE_ONE: remember_texts(d); find_window_command(-41); return 1;
        case FD_REPLACE_ALL: remember_texts(d); find_window_command(-42); return 1;
        case FD_UNDO: find_window_command(-35); return 1;
        case FD_REDO: find_window_command(-34); return 1;
        // The automatic radio buttons have already switched when the click is reported, so the
        // state of Up alone gives the direction for both.
        case FD_UP: case FD_DOWN: set_option_bit(d, FIND_UPWARDS, checked(d, FD_UP)); return 1;
        case FD_CASE: set_option_bit(d, FIND_MATCH_CASE, checked(d, id)); return 1;
        case FD_REGEX: set_option_bit(d, FIND_REGEX, checked(d, id)); return 1;
        case FD_WORD: set_option_bit(d, FIND_WHOLE_WORD, checked(d, id)); return 1;
        case FD_WRAP: set_option_bit(d, FIND_WRAP, checked(d, id)); return 1;
        case FD_SEARCH:
            // Other notifications of the box, such as typing, need no action: the text is read
            // when a search starts.
            if (note == int(CBN_SELCHANGE)) {
                HWND c = GetDlgItem(d, FD_SEARCH);
                LRESULT i = SendMessageW(c, CB_GETCURSEL, 0, 0);
                if (i >= 0) {
                    uint32_t bits = uint32_t(SendMessageW(c, CB_GETITEMDATA, WPARAM(i), 0)) & FIND_OPTION_BITS;
                    // Clearing the full mask while setting the entry's bits also turns off options
                    // that the entry was stored without.
                    search_options_set(bits, FIND_OPTION_BITS);
                    options_changed();
                    show_options(d);
                }
            }
            return 1;
        // The mode differs, so this call destroys d and builds the other layout. Nothing after it
        // may use d.
        case FD_TO_REPLACE: find_dialog_open(FIND_MODE_REPLACE); return 1;
        case FD_TO_FIND: find_dialog_open(FIND_MODE_FIND); return 1;
        // Going through WM_CLOSE makes close_dialog save the AutoMove choice and hand back the
        // focus.
        case IDCANCEL: case FD_CLOSE: SendMessageW(d, WM_CLOSE, 0, 0); return 1;
        default: return 0;
    }
}

}  // namespace

const dialog_template& find_dialog_template(int m) { return m == FIND_MODE_REPLACE ? replace_template : find_template; }

bool find_auto_move() {
    // The setting is read at the first call; any nonzero value counts as on, and later calls use
    // the kept 0 or 1.
    if (auto_move < 0) auto_move = option_int(u"AutoMove", 0) ? 1 : 0;
    return auto_move == 1;
}

intptr_t find_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Returning 0 keeps the dialog manager from setting the focus itself; the WM_SETFOCUS case
        // sends it to the search box.
        case WM_INITDIALOG: init(d); return 0;
        case FIND_OPTIONS_CHANGED: show_options(d); return 1;
        case WM_ACTIVATE: find_dialog_enable(); return 0;
        case WM_SETFOCUS: SetFocus(GetDlgItem(d, FD_SEARCH)); return 1;
        case WM_SETFONT: find_dialog_set_font(); return 0;
        case SESSION_FONT_MESSAGE: SendMessageW(d, WM_SETFONT, wp, 0); return 1;
        // The return value of a dialog procedure merely says that the message was handled. The
        // answer the sender sees has to be put in DWLP_MSGRESULT.
        case FIND_KEEPS_STATE:
            // left enabled while a modal edit disables the other dialogs
            SetWindowLongPtrW(d, DWLP_MSGRESULT, 1);
            return 1;
        case WM_MOUSEACTIVATE: {
            // the frame of the window searched is the one the commands act on
            HWND w = current_text_window();
            frame_activate(w ? top_level_window(w) : 0);
            return 0;
        }
        // The WINDOWPOS is changed in place before the move takes effect, and returning 0 lets the
        // default handling go on with the changed order.
        case WM_WINDOWPOSCHANGING:
            // never below a session or edit window it serves
            if (auto* p = reinterpret_cast<WINDOWPOS*>(lp); p && is_text_window(p->hwndInsertAfter))
                p->hwndInsertAfter = HWND_TOP;
            return 0;
        case WM_COMMAND: return command(d, int(wp & 0xFFFF), int((wp >> 16) & 0xFFFF));
        case WM_CLOSE: close_dialog(d); return 1;
        case WM_DESTROY: {
            if (dialog == d) dialog = 0;
            HMENU menu = 0;
            // Windows destroys a menu still attached to a window along with it. When the message
            // is answered with 0, the menu is exchanged for the one filled in, or detached if menu
            // stayed null.
            if (!SendMessageW(d, FIND_HOST_MENU, 0, LPARAM(&menu))) SetMenu(d, menu);
            return 0;
        }
        default: return 0;
    }
}

HWND find_dialog_open(int m) {
    m = m == FIND_MODE_REPLACE ? FIND_MODE_REPLACE : FIND_MODE_FIND;
    if (dialog && !IsWindow(dialog)) dialog = 0;
    // An open dialog in the wanted mode is reused with its contents untouched and just gets the
    // focus.
    if (dialog && mode == m) {
        SetFocus(GetDlgItem(dialog, FD_SEARCH));
        return dialog;
    }
    // Closing the old dialog first stores its AutoMove choice, which init then shows in the new
    // one. DestroyWindow follows in case the window outlived WM_CLOSE.
    if (dialog) SendMessageW(dialog, WM_CLOSE, 0, 0);
    if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
    dialog = 0;
    mode = m;
    // from now on the dialog follows the windows and the options set elsewhere
    if (!editor_window_changed_hook) editor_window_changed_hook = find_dialog_enable;
    // Each hook is taken only if it is free, and is not given back on closing; both functions
    // return at once when there is no dialog.
    if (!search_options_changed_hook) search_options_changed_hook = show_options_of_dialog;
    HWND d = CreateDialogIndirectParamW(0, &find_dialog_template(m), 0, find_dialog_proc, 0);
    if (!d) return 0;
    dialog = d;
    ShowWindow(d, SW_SHOW);
    return d;
}

void find_dialog_show(int m) {
    HWND d = find_dialog_open(m);
    // a terminal has no second window: the dialog, and the one its mode
    // switch makes, are answered as form views until closed
    while (d && form_view_answerer()) {
        form_view_run_modeless(d);
        // If the form view ended with d still open, it is destroyed here and the loop ends. If a
        // mode switch replaced d, the new dialog is picked up for the next round.
        if (find_dialog_window() == d) DestroyWindow(d);
        d = find_dialog_window();
    }
}

HWND find_dialog_window() { return dialog && IsWindow(dialog) ? dialog : 0; }
int find_dialog_mode() { return mode; }

uint32_t find_window_state_bits() {
    edit_window* w = editor_current();
    // 319 is 256+32+16+8+4+2+1: everything in enable_rows but Undo (64) and Redo (128). The
    // condition is the whole "or", so either a pane or a frame is enough.
    if (!w) return session_pane() || session_frame ? 319 : 0;
    const edit_text& t = w->text;
    // 7 is 4+2+1, which allows searching but no replacing or undoing.
    if (t.window_kind == WK_TRACE) return 7;
    if (t.window_kind != WK_EDIT) return 0;
    // 199 is 128+64+4+2+1, and 312 adds 256+32+16+8 for a writable text, making 511, every row.
    // With an empty redo list that drops to 383; a read-only text with both lists empty ends at 7.
    uint32_t bits = 199;
    if (!t.read_only) bits |= 312;
    if (t.undo.empty()) bits &= ~64u;
    if (t.redo.empty()) bits &= ~128u;
    return bits;
}

void find_dialog_enable() {
    HWND d = find_dialog_window();
    if (!d) return;
    uint32_t bits = find_window_state_bits();
    for (const auto& r : enable_rows)
        if (HWND c = GetDlgItem(d, r.control)) EnableWindow(c, (bits & r.bit) != 0);
    // Either bit of the mask is enough. find_window_state_bits does not return 0x1000, so here bit
    // 4 decides, and bit 8 for the next control.
    if (HWND c = GetDlgItem(d, 175)) EnableWindow(c, (bits & 0x1004) != 0);
    if (HWND c = GetDlgItem(d, 174)) EnableWindow(c, (bits & 0x1008) != 0);
}

void find_dialog_set_font() {
    HWND d = find_dialog_window();
    if (!d) return;
    // Just the two text boxes get the session font; labels and buttons keep theirs. The last
    // argument, 1, asks for an immediate redraw.
    for (int id : {FD_SEARCH, FD_REPLACE})
        if (HWND c = GetDlgItem(d, id)) SendMessageW(c, WM_SETFONT, WPARAM(session_font_set[0]), 1);
}

void window_set_text_from(HWND w, int which) {
    if (!w) return;
    size_t n = 0;
    const char32_t* t = which == 0 ? search_text_view(&n) : replace_text_view(&n);
    // Without a stored text the control is emptied rather than left as it was.
    std::u16string s = t ? utf16_of(t, n) : std::u16string();
    SetWindowTextW(w, s.c_str());
}

void find_window_command(int32_t code) {
    // The two searches go straight to the current edit window or the session, and the buttons are
    // then refreshed. Other codes are queued, even when an edit window is current.
    if (code == -39 || code == -40) {
        if (edit_window* w = editor_current()) editor_command(w, code);
        else session_input_code(code);
        find_dialog_enable();
        return;
    }
    session_queue_command(code);
}

bool find_auto_move_place(const RECT& d, const RECT& s, int sx, int sy, POINT* to) {
    // Rectangles that merely touch do not overlap, so a dialog placed edge to edge with the
    // selection stays put at the next search.
    if (d.left >= s.right || s.left >= d.right || d.top >= s.bottom || s.top >= d.bottom) return false;
    int h = d.bottom - d.top, w = d.right - d.left;
    int top = d.top, left = d.left;
    // Below is preferred to above, and right to left; an axis with no room keeps its position. On
    // a 1000 by 800 screen, a 400 by 200 dialog over a selection from (350,300) to (450,320) goes
    // to (450,320), since 320+200 and 450+400 both fit.
    if (s.bottom + h <= sy) top = s.bottom;
    else if (s.top - h >= 0) top = s.top - h;
    if (s.right + w <= sx) left = s.right;
    else if (s.left - w >= 0) left = s.left - w;
    // With no room on either axis the answer is false and *to is left unwritten, so the caller
    // must not read it.
    if (top == d.top && left == d.left) return false;
    to->x = left;
    to->y = top;
    return true;
}
