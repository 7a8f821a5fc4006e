// The form view of a dialog: its rows as text and the keys that move, tick,
// choose and press, each turned into the control's own keyboard or click
// path so the dialog procedure sees what the mouse would have given it.
#include "form_view.h"

#include <algorithm>
#include <deque>

#include "../comctl/lists_bars.h"
#include "../comctl/tab_model.h"
#include "../comctl/view_controls.h"
#include "../windows/controls.h"
#include "dialog_box.h"
#include "questions.h"

namespace {

enum class kind { other, label, push, check, radio, group, edit, list, combo, report, tabs, tree };

std::deque<form_key> script;
std::vector<std::u16string> last_lines;
form_view_reader reader = nullptr;
bool (*swatch_source)(HWND, form_swatches*) = nullptr;
void (*reader_done)() = nullptr;

bool same_class(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

kind kind_of(HWND c) {
    char16_t cls[64];
    if (!GetClassNameW(c, cls, 64)) return kind::other;
    uint32_t style = uint32_t(GetWindowLongPtrW(c, GWL_STYLE));
    if (same_class(cls, u"STATIC")) return kind::label;
    if (same_class(cls, u"EDIT")) return kind::edit;
    if (same_class(cls, u"LISTBOX")) return kind::list;
    if (same_class(cls, u"COMBOBOX")) return kind::combo;
    if (same_class(cls, u"SysListView32")) return kind::report;
    if (same_class(cls, u"SysTreeView32")) return kind::tree;
    // tabs a dialog lets the user tab to are a choice; others stand for
    // pages the form shows as sections
    if (same_class(cls, u"SysTabControl32"))
        return is_dialog_window(GetParent(c)) && (style & WS_TABSTOP) ? kind::tabs : kind::other;
    if (!same_class(cls, u"BUTTON")) return kind::other;
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return kind::check;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return kind::radio;
        case BS_GROUPBOX: return kind::group;
        default: return kind::push;
    }
}

std::u16string text_of(HWND c) {
    int n = GetWindowTextLengthW(c);
    std::u16string t(size_t(n) + 1, 0);
    GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

// The mnemonic's '&' dropped ("&&" stays one '&').
std::u16string plain(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == u'&' && i + 1 < s.size()) i++;
        out += s[i];
    }
    return out;
}

std::u16string choice_of(HWND c, kind k) {
    unsigned get = k == kind::list ? LB_GETCURSEL : CB_GETCURSEL;
    unsigned len = k == kind::list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    unsigned txt = k == kind::list ? LB_GETTEXT : CB_GETLBTEXT;
    LRESULT i = SendMessageW(c, get, 0, 0);
    if (i < 0) return k == kind::combo ? text_of(c) : u"";
    LRESULT n = SendMessageW(c, len, WPARAM(i), 0);
    if (n < 0) return u"";
    std::u16string t(size_t(n) + 1, 0);
    SendMessageW(c, txt, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

// The dialog itself may not be shown yet: the control's own style counts.
bool shown(HWND c) { return (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) != 0; }

bool usable(HWND c) { return shown(c) && IsWindowEnabled(c); }

bool focusable(HWND c, kind k) {
    if (!usable(c)) return false;
    if (k == kind::label || k == kind::group || k == kind::other) return false;
    if (k == kind::edit && (GetWindowLongPtrW(c, GWL_STYLE) & ES_READONLY)) return false;
    return true;
}

// A child dialog (a property sheet's page) is a section of the form: its
// title, then its own controls, whether or not it is the page shown.
bool is_section(HWND c) { return is_dialog_window(c) && (GetWindowLongPtrW(c, GWL_STYLE) & WS_CHILD); }

// A window of no kind whose first child is a tree (the workspace tools'
// tree host) shows the tree's rows.
bool hosts_tree(HWND c) {
    HWND t = GetWindow(c, GW_CHILD);
    return t && kind_of(c) == kind::other && kind_of(t) == kind::tree;
}

void add_children(HWND w, std::vector<HWND>* out) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        out->push_back(c);
        if (is_section(c) || hosts_tree(c)) add_children(c, out);
    }
}

std::vector<HWND> children(HWND dialog) {
    std::vector<HWND> out;
    add_children(dialog, &out);
    return out;
}

// The focused control, or the dialog's (or a section's) child that holds it.
HWND focused_row(HWND dialog) {
    HWND f = GetFocus();
    while (f && GetParent(f) != dialog && !(is_section(GetParent(f)) && IsChild(dialog, GetParent(f))))
        f = GetParent(f);
    return f;
}

// A section's rows show while its page is hidden; any other hidden parent hides them.
bool in_view(HWND dialog, HWND c) {
    for (HWND p = GetParent(c); p && p != dialog; p = GetParent(p))
        if (!is_section(p) && !(GetWindowLongPtrW(p, GWL_STYLE) & WS_VISIBLE)) return false;
    return true;
}

// A modal dialog ends with EndDialog; any other window (a modeless sheet)
// when it is gone or hidden.
bool form_ended(HWND w) {
    if (is_dialog_window(w)) return dialog_ended(w);
    return !IsWindow(w) || !(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE);
}

// A report list as rows: its column titles, then one row per item.
void report_rows(HWND c, std::vector<std::u16string>* out) {
    std::vector<int> widths;
    std::u16string titles;
    for (int i = 0;; i++) {
        char16_t text[256] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.pszText = text;
        col.cchTextMax = 256;
        if (!SendMessageW(c, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&col))) break;
        if (col.cx <= 0) {
            widths.push_back(0);   // a hidden column
            continue;
        }
        std::u16string t = text;
        int cells = std::max(int(t.size()) + 1, col.cx / FORM_VIEW_CELL_PIXELS);
        widths.push_back(cells);
        t.resize(size_t(cells), u' ');
        titles += t;
    }
    if (!titles.empty()) out->push_back(titles);
    int n = int(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < n; r++) {
        std::u16string row;
        for (size_t k = 0; k < widths.size(); k++) {
            if (!widths[k] && k) continue;
            char16_t text[256] = {};
            LVITEMW it{};
            it.iSubItem = int(k);
            it.pszText = text;
            it.cchTextMax = 256;
            SendMessageW(c, LVM_GETITEMTEXTW, WPARAM(r), LPARAM(&it));
            std::u16string t = text;
            if (widths[k]) {
                if (int(t.size()) >= widths[k]) t.resize(size_t(widths[k] - 1));
                t.resize(size_t(widths[k]), u' ');
            }
            row += t;
        }
        while (!row.empty() && row.back() == u' ') row.pop_back();
        bool on = SendMessageW(c, LVM_GETITEMSTATE, WPARAM(r), LVIS_SELECTED) & LVIS_SELECTED;
        out->push_back((on ? u"* " : u"  ") + row);
    }
}

// A tree's open items as rows, indented by level; a parent shows whether
// it is open, the selected item is starred.
void tree_rows(HWND c, HTREEITEM item, int level, std::vector<std::u16string>* out) {
    for (; item; item = HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
        char16_t text[256] = {};
        TVITEMW t{};
        t.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN;
        t.hItem = item;
        t.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
        t.pszText = text;
        t.cchTextMax = 256;
        SendMessageW(c, TVM_GETITEMW, 0, LPARAM(&t));
        HTREEITEM child = HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item)));
        bool open = t.state & TVIS_EXPANDED;
        std::u16string row = (t.state & TVIS_SELECTED ? u"* " : u"  ") + std::u16string(size_t(level) * 2, u' ');
        if (child || t.cChildren > 0) row += open ? u"- " : u"+ ";
        out->push_back(row + text);
        if (child && open) tree_rows(c, child, level + 1, out);
    }
}

void notify_parent(HWND c, unsigned code) {
    SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID(c)), code), LPARAM(c));
}

// As the dialog manager does: a field tabbed into is selected whole, so
// typing replaces it.
void enter(HWND c) {
    SetFocus(c);
    if (kind_of(c) == kind::edit) SendMessageW(c, EM_SETSEL, 0, -1);
}

void move_focus(HWND dialog, bool back) {
    std::vector<HWND> all = children(dialog);
    std::vector<HWND> rows;
    for (HWND c : all)
        if (focusable(c, kind_of(c)) && in_view(dialog, c)) rows.push_back(c);
    if (rows.empty()) return;
    HWND now = focused_row(dialog);
    size_t at = rows.size();
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i] == now) at = i;
    size_t next = at == rows.size() ? (back ? rows.size() - 1 : 0)
                                    : (back ? (at + rows.size() - 1) % rows.size() : (at + 1) % rows.size());
    enter(rows[next]);
}

void press(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    if (b && !usable(b)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(unsigned(id), BN_CLICKED), LPARAM(b));
}

// Up and Down in a report: the selection moves one item.
void choose_item(HWND c, int step) {
    int n = int(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
    if (n <= 0) return;
    int now = int(SendMessageW(c, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    int to = now < 0 ? 0 : std::max(0, std::min(n - 1, now + step));
    LVITEMW off{};
    off.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (now >= 0 && now != to) SendMessageW(c, LVM_SETITEMSTATE, WPARAM(now), LPARAM(&off));
    LVITEMW on = off;
    on.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c, LVM_SETITEMSTATE, WPARAM(to), LPARAM(&on));
}

// Up and Down on a dialog's tabs: the next tab, told as a click would.
void choose_tab(HWND c, int step) {
    int n = int(SendMessageW(c, TCM_GETITEMCOUNT, 0, 0)), i = int(SendMessageW(c, TCM_GETCURSEL, 0, 0));
    int to = i < 0 ? 0 : i + step;
    if (to < 0 || to >= n || to == i) return;
    SendMessageW(c, TCM_SETCURSEL, WPARAM(to), 0);
    NMHDR h{c, uintptr_t(GetDlgCtrlID(c)), TCN_SELCHANGE};
    SendMessageW(GetParent(c), WM_NOTIFY, WPARAM(h.idFrom), LPARAM(&h));
}

std::u16string tab_text(HWND c) {
    int i = int(SendMessageW(c, TCM_GETCURSEL, 0, 0));
    char16_t t[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = t;
    item.cchTextMax = 128;
    if (i >= 0) SendMessageW(c, TCM_GETITEMW, WPARAM(i), LPARAM(&item));
    return t;
}

void choose(HWND c, kind k, int step) {
    unsigned get = k == kind::list ? LB_GETCURSEL : CB_GETCURSEL;
    unsigned count = k == kind::list ? LB_GETCOUNT : CB_GETCOUNT;
    unsigned set = k == kind::list ? LB_SETCURSEL : CB_SETCURSEL;
    LRESULT n = SendMessageW(c, count, 0, 0), i = SendMessageW(c, get, 0, 0);
    if (n <= 0) return;
    LRESULT to = i < 0 ? 0 : i + step;
    if (to < 0 || to >= n || to == i) return;
    SendMessageW(c, set, WPARAM(to), 0);
    notify_parent(c, k == kind::list ? LBN_SELCHANGE : CBN_SELCHANGE);
}

form_key key_of_char(char16_t c) {
    switch (c) {
        case u' ': return {VK_SPACE, 0, false};
        case u'\t': return {VK_TAB, 0, false};
        case u'\b': return {VK_TAB, 0, true};
        case u'\r': return {VK_RETURN, 0, false};
        case 0x1B: return {VK_ESCAPE, 0, false};
        default: return {0, c, false};
    }
}

}  // namespace

std::vector<form_row> form_view_rows(HWND dialog) {
    std::vector<form_row> rows;
    HWND now = focused_row(dialog);
    std::u16string label;   // a label names the field after it
    for (HWND c : children(dialog)) {
        if (is_section(c)) {
            std::u16string title = plain(text_of(c));
            if (!title.empty()) rows.push_back(form_row{c, u"-- " + title + u" --", false, false});
            label.clear();
            continue;
        }
        if (!shown(c) || !in_view(dialog, c)) continue;
        kind k = kind_of(c);
        if (k == kind::report) {
            // the titles hold the focus; Up and Down move the selection
            std::vector<std::u16string> lines;
            report_rows(c, &lines);
            for (size_t i = 0; i < lines.size(); i++)
                rows.push_back(form_row{c, lines[i], i == 0 && focusable(c, k), i == 0 && c == now});
            label.clear();
            continue;
        }
        if (k == kind::tree) {
            std::vector<std::u16string> lines;
            tree_rows(c, HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, &lines);
            for (size_t i = 0; i < lines.size(); i++)
                rows.push_back(form_row{c, lines[i], i == 0 && focusable(c, k), i == 0 && GetFocus() == c});
            label.clear();
            continue;
        }
        std::u16string t = plain(text_of(c));
        std::u16string shown;
        switch (k) {
            case kind::label:
            case kind::group:
                if (!t.empty()) {
                    shown = t;
                    label = t;
                }
                break;
            case kind::check: {
                LRESULT s = SendMessageW(c, BM_GETCHECK, 0, 0);
                shown = (s == BST_CHECKED ? u"[x] " : s == BST_INDETERMINATE ? u"[-] " : u"[ ] ") + t;
                break;
            }
            case kind::radio:
                shown = (SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? u"(o) " : u"( ) ") + t;
                break;
            case kind::push:
                shown = u"<" + t + u">";
                if (GetDlgCtrlID(c) == dialog_default_id(dialog)) shown += u" (Enter)";
                break;
            case kind::edit:
                shown = (label.empty() ? u"" : label + u": ") +
                        (GetWindowLongPtrW(c, GWL_STYLE) & ES_PASSWORD ? std::u16string(t.size(), u'*')
                                                                       : text_of(c));
                break;
            case kind::list:
            case kind::combo:
                shown = (label.empty() ? u"" : label + u": ") + u"[" + choice_of(c, k) + u"]";
                break;
            case kind::tabs: shown = u"Page: [" + plain(tab_text(c)) + u"]"; break;
            default:
                shown = t;
                break;
        }
        if (k != kind::label && k != kind::group) label.clear();
        if (shown.empty()) continue;
        if (!IsWindowEnabled(c)) shown += u" (off)";
        rows.push_back(form_row{c, shown, focusable(c, k), c == now});
    }
    return rows;
}

// A property sheet's own buttons are no windows: their captions as a last row.
void sheet_buttons(HWND w, std::vector<std::u16string>* lines) {
    char16_t cls[64];
    if (!GetClassNameW(w, cls, 64) || !same_class(cls, WC_PROPSHEETW)) return;
    char16_t ok[SHEET_BUTTON_TEXT] = {}, cancel[SHEET_BUTTON_TEXT] = {};
    if (SendMessageW(w, PSM_GETBUTTONTEXTW, PSBTN_OK, LPARAM(ok)) < 0 ||
        SendMessageW(w, PSM_GETBUTTONTEXTW, PSBTN_CANCEL, LPARAM(cancel)) < 0)
        return;
    lines->push_back(u"  <" + plain(ok) + u"> (Enter)  <" + plain(cancel) + u"> (Escape)");
}

std::vector<std::u16string> form_view_lines(HWND dialog) {
    std::vector<std::u16string> lines{u"== " + text_of(dialog) + u" =="};
    for (const form_row& r : form_view_rows(dialog)) lines.push_back((r.focused ? u"> " : u"  ") + r.text);
    sheet_buttons(dialog, &lines);
    return lines;
}

void form_view_start(HWND dialog) {
    HWND now = focused_row(dialog);
    if (now && focusable(now, kind_of(now))) return;
    for (HWND c : children(dialog))
        if (focusable(c, kind_of(c)) && in_view(dialog, c) && (GetWindowLongPtrW(c, GWL_STYLE) & WS_TABSTOP)) {
            enter(c);
            return;
        }
    move_focus(dialog, false);
}

// Where typed characters go: an edit field, or a combo box's own edit.
static HWND typed_into(HWND c, kind ck) {
    if (ck == kind::edit) return c;
    return ck == kind::combo ? GetDlgItem(c, int(COMBO_EDIT_ID)) : 0;
}

void form_view_key(HWND dialog, const form_key& k) {
    HWND c = focused_row(dialog);
    kind ck = c ? kind_of(c) : kind::other;
    switch (k.vk) {
        case VK_TAB: move_focus(dialog, k.shift); return;
        case VK_ESCAPE:
            press(dialog, IDCANCEL);
            if (!dialog_ended(dialog)) SendMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        case VK_RETURN:
            if (ck == kind::push) SendMessageW(c, BM_CLICK, 0, 0);
            // on a report Enter is the double click on its selected item
            else if (ck == kind::report) {
                NMHDR h{c, uintptr_t(GetDlgCtrlID(c)), unsigned(NM_DBLCLK)};
                SendMessageW(GetParent(c), WM_NOTIFY, WPARAM(h.idFrom), LPARAM(&h));
            }
            else press(dialog, dialog_default_id(dialog));
            return;
        case VK_SPACE:
            if (ck == kind::push || ck == kind::check || ck == kind::radio) SendMessageW(c, BM_CLICK, 0, 0);
            else if (ck == kind::edit) SendMessageW(c, WM_CHAR, u' ', 0);
            return;
        case VK_UP:
        case VK_DOWN:
            if (ck == kind::list || ck == kind::combo) choose(c, ck, k.vk == VK_UP ? -1 : 1);
            else if (ck == kind::report) choose_item(c, k.vk == VK_UP ? -1 : 1);
            else if (ck == kind::tabs) choose_tab(c, k.vk == VK_UP ? -1 : 1);
            else move_focus(dialog, k.vk == VK_UP);
            return;
        case VK_BACK:
            if (HWND e = typed_into(c, ck)) {
                SendMessageW(e, WM_KEYDOWN, VK_BACK, 0);
                SendMessageW(e, WM_CHAR, 8, 0);
            }
            return;
        default: break;
    }
    if (HWND e = k.ch ? typed_into(c, ck) : 0) SendMessageW(e, WM_CHAR, k.ch, 0);
}

void form_view_set_reader(form_view_reader r, void (*done)()) {
    reader = r;
    reader_done = done;
}

namespace {
int modeless_depth = 0;    // modeless runs in progress
bool modal_inside = false; // a modal run inside one counts as modal

void run(HWND dialog) {
    int fallback = 0;
    while (!form_ended(dialog) && IsWindow(dialog)) {
        last_lines = form_view_lines(dialog);
        form_key k{0, 0, false};
        if (!script.empty()) {
            k = script.front();
            script.pop_front();
        } else if (!reader || !reader(dialog, &k)) {
            // nobody to answer: the default button, then cancel, then close
            if (fallback == 2) {
                EndDialog(dialog, IDCANCEL);
                break;
            }
            k = form_key{fallback++ == 0 ? VK_RETURN : VK_ESCAPE, 0, false};
        }
        form_view_key(dialog, k);
        MSG m;
        while (!form_ended(dialog) && PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (IsWindow(dialog)) last_lines = form_view_lines(dialog);
    if (reader_done) reader_done();
}

}  // namespace

void form_view_run(HWND dialog) {
    bool outer = modal_inside;
    modal_inside = true;
    run(dialog);
    modal_inside = outer;
}

void form_view_set_swatch_source(bool (*source)(HWND, form_swatches*)) { swatch_source = source; }

bool form_view_swatches(HWND w, form_swatches* out) {
    *out = form_swatches{};
    return swatch_source && swatch_source(w, out) && out->columns > 0 && !out->colours.empty();
}

void form_view_run_modeless(HWND dialog) {
    bool outer = modal_inside;
    modal_inside = false;
    modeless_depth++;
    run(dialog);
    modeless_depth--;
    modal_inside = outer;
}

bool form_view_running_modeless() { return modeless_depth > 0 && !modal_inside; }

bool form_view_answerer() { return !script.empty() || reader; }

bool form_view_read_key(HWND w, form_key* k) {
    if (!script.empty()) {
        *k = script.front();
        script.pop_front();
        return true;
    }
    return reader && reader(w, k);
}

void form_view_script(const std::u16string& keys) {
    for (char16_t c : keys) script.push_back(key_of_char(c));
}

void form_view_script_reset() { script.clear(); }

const std::vector<std::u16string>& form_view_last_lines() { return last_lines; }
