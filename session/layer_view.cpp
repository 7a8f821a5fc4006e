// Turns a layer window into text rows: each control kind read back through
// its own messages, so any tool window can be shown on a terminal.
#include "layer_view.h"
#include "utf8form.h"
#include <algorithm>
#include "../platform/comctl/bar_controls.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/rich_text.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/controls.h"

namespace {

// Reads the text and selection of a window's controls through window messages and turns them into
// rows. layer_view_rows walks the visible children, and control_rows picks a reader by window
// class; a class without a reader is descended into, so nested panes show as well. The readers
// append to one output vector, which keeps the rows in child order. Moving the selection is
// separate: selectable finds a list or tree and layer_view_move_control_selection steps it, after
// which the rows must be read again to show the change.
constexpr size_t TEXT_UNITS = 1024;  // a list cell or tree label read back at most this long

// A control's own visibility: the window may be shown without activation or
// not shown at all while it is a view.
bool shown(HWND w) { return (uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & WS_VISIBLE) != 0; }

// Window class names ignore case, so a to z are folded here. The loop stops at the end of the
// shorter name, and the last comparison holds just when both have ended: "EDIT" does not match
// "EDITX".
bool same_class(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// UTF-16 to characters; control characters other than tabs become blanks.
std::u32string widen(const char16_t* t, size_t n) {
    std::u32string r;
    for (uint64_t i = 0; i < n;) {
        char32_t c = utf16_next(t, n, &i);
        if (c < 0x20 || c == 0x7F) c = U' ';
        r += c;
    }
    return r;
}

std::u32string window_text(HWND w) {
    int n = GetWindowTextLengthW(w);
    if (n <= 0) return {};
    std::u16string t(size_t(n) + 1, 0);
    // The length asked for beforehand can exceed the text, so the count actually copied decides.
    // The extra unit is for the terminating null.
    n = GetWindowTextW(w, t.data(), n + 1);
    return widen(t.data(), size_t(n > 0 ? n : 0));
}

// Lines of a text broken at CR, LF or CR LF.
void add_lines(const std::u16string& t, const std::vector<uint32_t>* colours, std::vector<layer_view_row>* out) {
    size_t start = 0;
    // Runs one step past the text so that a last line without a break is written too. "ab\r\ncd"
    // gives two rows; an empty text still gives one empty row, because the trailing break test
    // needs i > 0.
    for (size_t i = 0; i <= t.size(); i++) {
        if (i < t.size() && t[i] != u'\r' && t[i] != u'\n') continue;
        // a text that ends in a line break has no empty last row
        if (i == t.size() && start == i && i > 0) break;
        layer_view_row row;
        for (size_t k = start; k < i; k++) {
            std::u32string c = widen(&t[k], 1);
            // A surrogate pair is two units but one character: it is widened again as a whole and
            // k skips the second unit, which keeps the colours one per character.
            if (utf16_high(t[k]) && k + 1 < i && utf16_low(t[k + 1])) c = widen(&t[k], 2), k++;
            row.text += c;
            if (colours) row.colours.push_back((*colours)[k]);
        }
        out->push_back(std::move(row));
        if (i < t.size() && t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') i++;
        start = i + 1;
    }
}

// The control calls this during EM_STREAMOUT, perhaps several times, with the next piece of the
// text. The cookie is the address of the string to extend; reporting all n bytes taken and
// returning 0 keeps the stream going.
uint32_t stream_sink(uintptr_t cookie, uint8_t* bytes, long n, long* done) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(bytes), size_t(n));
    *done = n;
    return 0;
}

// A rich text read back as RTF, so its colours come without moving the selection.
void rich_rows(HWND c, std::vector<layer_view_row>* out) {
    std::string rtf;
    EDITSTREAM es{uintptr_t(&rtf), 0, stream_sink};
    SendMessageW(c, EM_STREAMOUT, SF_RTF, LPARAM(&es));
    rich_doc doc;
    if (rtf_is(std::u16string(rtf.begin(), rtf.end()))) rtf_read(std::u16string(rtf.begin(), rtf.end()), &doc);
    // One entry per UTF-16 unit, since add_lines indexes it like the text. Characters with
    // automatic colour keep the default.
    std::vector<uint32_t> colours(doc.text.size(), LAYER_VIEW_DEFAULT_COLOUR);
    for (size_t i = 0; i < doc.text.size() && i < doc.chars.size(); i++)
        if (!(doc.chars[i].effects & CFE_AUTOCOLOR)) colours[i] = doc.chars[i].color;
    add_lines(doc.text, &colours, out);
}

void edit_rows(HWND c, std::vector<layer_view_row>* out) {
    int n = GetWindowTextLengthW(c);
    std::u16string t(size_t(n > 0 ? n : 0) + 1, 0);
    n = GetWindowTextW(c, t.data(), n + 1);
    // Drops the terminating null, which add_lines would otherwise show as a blank.
    t.resize(size_t(n > 0 ? n : 0));
    add_lines(t, nullptr, out);
}

// The loop takes the siblings and recursion the children, so rows come in the order the tree shows
// them. An item at level 2 starts with four blanks.
void tree_level(HWND tree, HTREEITEM item, int level, std::vector<layer_view_row>* out) {
    for (; item; item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
        char16_t text[TEXT_UNITS] = {};
        TVITEMW t{};
        t.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN;
        t.hItem = item;
        t.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
        t.pszText = text;
        t.cchTextMax = int(TEXT_UNITS);
        SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
        HTREEITEM child = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item)));
        layer_view_row row;
        row.text.assign(size_t(level) * 2, U' ');
        // a parent shows whether it is open; its children only when it is
        bool open = t.state & TVIS_EXPANDED;
        // cChildren counts too, because a parent may announce children that are not inserted yet.
        if (child || t.cChildren > 0) row.text += open ? U"⊟ " : U"⊞ ";
        row.text += widen(text, std::char_traits<char16_t>::length(text));
        row.selected = t.state & TVIS_SELECTED;
        out->push_back(std::move(row));
        if (child && open) tree_level(tree, child, level + 1, out);
    }
}

void tree_rows(HWND tree, std::vector<layer_view_row>* out) {
    tree_level(tree, HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, out);
}

// A cell cut or padded to its column, one blank kept between columns.
void put_cell(std::u32string* row, const std::u32string& text, int cells, bool last) {
    std::u32string t = text;
    // With 10 cells, a text of 12 characters is cut to 9 and one blank follows. The last column is
    // neither cut nor padded.
    if (!last && int(t.size()) >= cells) t.resize(size_t(cells > 1 ? cells - 1 : 0));
    *row += t;
    if (!last) row->append(size_t(cells) - t.size(), U' ');
}

// A column widens to its longest text up to this many cells at least.
constexpr int WIDENED_COLUMN_CELLS = 32;  // tuned: "⎕TGET (Ready to continue)" whole

// One past the last column shown.
size_t last_shown(const std::vector<int>& widths) {
    // Trailing hidden columns, which have negative widths, are passed over: {12, 8, -1} gives 2.
    // Otherwise the last visible column would be cut as if another followed.
    size_t n = widths.size();
    while (n > 1 && widths[n - 1] < 0) n--;
    return n;
}

void list_rows(HWND list, std::vector<layer_view_row>* out) {
    uint32_t style = uint32_t(GetWindowLongPtrW(list, GWL_STYLE));
    bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    std::vector<int> widths, given;
    std::vector<std::u32string> names;
    if (report) {
        for (int i = 0;; i++) {
            char16_t text[TEXT_UNITS] = {};
            LVCOLUMNW c{};
            c.mask = LVCF_WIDTH | LVCF_TEXT;
            c.pszText = text;
            c.cchTextMax = int(TEXT_UNITS);
            if (!SendMessageW(list, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c))) break;
            names.push_back(widen(text, std::char_traits<char16_t>::length(text)));
            int cells = c.cx / LAYER_VIEW_CELL_PIXELS;
            given.push_back(cells);
            // a title is never cut; a column of no width is hidden
            if (c.cx > 0 && cells < int(names.back().size()) + 1) cells = int(names.back().size()) + 1;
            // A hidden column keeps its place as -1, because the index into widths is also the
            // subitem number its cells are read by.
            widths.push_back(c.cx > 0 ? cells : -1);
        }
    }
    // A list outside report view, or without columns, still has item texts. One nominal column
    // reads them as subitem 0; being the last, it is not cut in spite of its width of 0.
    if (widths.empty()) widths.push_back(0), given.push_back(0);
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<std::vector<std::u32string>> cells(size_t(n > 0 ? n : 0), std::vector<std::u32string>(widths.size()));
    // All cells are read before any row is written, since a long text in the last item can still
    // widen a column for the rows above.
    for (int r = 0; r < n; r++)
        for (size_t k = 0; k < widths.size(); k++) {
            if (widths[k] < 0) continue;
            char16_t text[TEXT_UNITS] = {};
            LVITEMW it{};
            it.iSubItem = int(k);
            it.pszText = text;
            it.cchTextMax = int(TEXT_UNITS);
            SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(r), LPARAM(&it));
            std::u32string& cell = cells[size_t(r)][k];
            cell = widen(text, std::char_traits<char16_t>::length(text));
            // a terminal's column cannot be dragged wider: it takes its
            // longest text, up to twice the width it was given or a fair room
            int room = std::max({widths[k], 2 * given[k], WIDENED_COLUMN_CELLS});
            // The extra cell is the blank between columns. A column given 10 cells has room for
            // max(10, 20, 32) = 32: a text of 25 widens it to 26, one of 50 to 32, and put_cell
            // then cuts that text to 31 characters.
            if (int(cell.size()) + 1 > widths[k]) widths[k] = std::min(int(cell.size()) + 1, room);
        }
    if (report && !(style & LVS_NOCOLUMNHEADER) && !names.empty()) {
        layer_view_row titles;
        titles.heading = true;
        for (size_t i = 0; i < names.size(); i++)
            if (widths[i] >= 0) put_cell(&titles.text, names[i], widths[i], i + 1 == last_shown(widths));
        out->push_back(std::move(titles));
    }
    for (int r = 0; r < n; r++) {
        layer_view_row row;
        for (size_t k = 0; k < widths.size(); k++)
            if (widths[k] >= 0) put_cell(&row.text, cells[size_t(r)][k], widths[k], k + 1 == last_shown(widths));
        row.selected = SendMessageW(list, LVM_GETITEMSTATE, WPARAM(r), LVIS_SELECTED) & LVIS_SELECTED;
        out->push_back(std::move(row));
    }
}

void listbox_rows(HWND box, std::vector<layer_view_row>* out) {
    int n = int(SendMessageW(box, LB_GETCOUNT, 0, 0));
    // Without a selection this is LB_ERR, which is -1 and matches no row.
    int chosen = int(SendMessageW(box, LB_GETCURSEL, 0, 0));
    for (int i = 0; i < n; i++) {
        int len = int(SendMessageW(box, LB_GETTEXTLEN, WPARAM(i), 0));
        if (len < 0) continue;
        std::u16string t(size_t(len) + 1, 0);
        SendMessageW(box, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
        layer_view_row row;
        row.text = widen(t.data(), size_t(len));
        row.selected = i == chosen;
        out->push_back(std::move(row));
    }
}

// A status bar is one row: its parts' texts, two blanks apart.
void status_rows(HWND c, std::vector<layer_view_row>* out) {
    int n = int(SendMessageW(c, SB_GETPARTS, 0, 0));
    std::u32string line;
    for (int i = 0; i < n; i++) {
        // The low word is the length; the high word tells how the part is drawn and must not reach
        // the buffer size.
        int len = int(SendMessageW(c, SB_GETTEXTLENGTHW, WPARAM(i), 0) & 0xFFFF);
        std::vector<char16_t> t(size_t(len) + 1);
        SendMessageW(c, SB_GETTEXTW, WPARAM(i), LPARAM(t.data()));
        std::u32string part = widen(t.data(), size_t(len));
        if (part.empty()) continue;
        if (!line.empty()) line += U"  ";
        line += part;
    }
    if (line.empty()) return;
    layer_view_row row;
    row.text = std::move(line);
    out->push_back(std::move(row));
}

// Whether c itself is visible is left to the caller. Class names are compared whole, so a control
// registered under another name falls through to the loop at the end, which shows its children.
void control_rows(HWND c, std::vector<layer_view_row>* out) {
    char16_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    if (same_class(cls, WC_TREEVIEWW)) return tree_rows(c, out);
    if (same_class(cls, WC_LISTVIEWW)) return list_rows(c, out);
    if (same_class(cls, RICHEDIT_CLASSW)) return rich_rows(c, out);
    if (same_class(cls, u"EDIT")) return edit_rows(c, out);
    if (same_class(cls, u"LISTBOX")) return listbox_rows(c, out);
    if (same_class(cls, u"STATIC")) {
        layer_view_row row;
        row.text = window_text(c);
        if (!row.text.empty()) out->push_back(std::move(row));
        return;
    }
    if (same_class(cls, u"msctls_statusbar32")) return status_rows(c, out);
    // buttons belong to the window's frame, which the terminal does not draw
    if (same_class(cls, u"BUTTON")) return;
    for (HWND k = GetWindow(c, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
        if (shown(k)) control_rows(k, out);
}

}  // namespace

namespace {

// The first visible list view or tree view among the window's controls.
HWND selectable(HWND w, bool* tree) {
    // Depth first: what lies inside a pane is searched before the pane's next sibling, so a list
    // nested in the first pane wins over a tree beside it.
    for (HWND k = GetWindow(w, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        if (!shown(k)) continue;
        char16_t cls[64] = {};
        GetClassNameW(k, cls, 64);
        if (same_class(cls, WC_LISTVIEWW) || same_class(cls, WC_TREEVIEWW)) {
            *tree = same_class(cls, WC_TREEVIEWW);
            return k;
        }
        if (HWND inner = selectable(k, tree)) return inner;
    }
    return 0;
}

}  // namespace

bool layer_view_move_selection(HWND w, int step) {
    bool tree = false;
    HWND c = w && IsWindow(w) ? selectable(w, &tree) : 0;
    return c && layer_view_move_control_selection(c, step);
}

// The result tells whether the control is of a kind that can be moved in, not whether the
// selection moved: an empty list gives true.
bool layer_view_move_control_selection(HWND c, int step) {
    if (!c || !IsWindow(c)) return false;
    char16_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    bool tree = same_class(cls, WC_TREEVIEWW);
    if (!tree && !same_class(cls, WC_LISTVIEWW)) return false;
    if (tree) {
        HTREEITEM at = HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, TVGN_CARET, 0));
        // With no current item the move starts at the root, and landing there uses up one positive
        // step, so a step of 3 ends on the third visible row.
        if (!at) at = HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, TVGN_ROOT, 0)), step -= step > 0;
        for (; at && step; step += step > 0 ? -1 : 1) {
            HTREEITEM next = HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, step > 0 ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE,
                                                    LPARAM(at)));
            if (!next) break;
            at = next;
        }
        if (at) SendMessageW(c, TVM_SELECTITEM, TVGN_CARET, LPARAM(at));
        return true;
    }
    int n = int(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
    if (n <= 0) return true;
    int now = int(SendMessageW(c, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    // Without a selection, any step lands on the first row. Otherwise the target is clamped: index
    // 8 of 10 rows with a step of 5 gives 13, cut to 9.
    int to = now < 0 ? 0 : now + step;
    to = to < 0 ? 0 : to >= n ? n - 1 : to;
    LVITEMW off{};
    off.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // A list that allows several selected rows would keep the old one selected, so it is cleared
    // first.
    if (now >= 0 && now != to) SendMessageW(c, LVM_SETITEMSTATE, WPARAM(now), LPARAM(&off));
    LVITEMW on = off;
    on.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c, LVM_SETITEMSTATE, WPARAM(to), LPARAM(&on));
    return true;
}

std::u32string layer_view_caption(HWND w) { return U" " + window_text(w); }

// Reads the control even when it is hidden, unlike the children layer_view_rows walks. A null or
// destroyed handle gives no rows.
std::vector<layer_view_row> layer_view_control_rows(HWND control) {
    std::vector<layer_view_row> rows;
    if (control && IsWindow(control)) control_rows(control, &rows);
    return rows;
}

std::vector<layer_view_row> layer_view_rows(HWND w) {
    std::vector<layer_view_row> rows;
    if (!w || !IsWindow(w)) return rows;
    for (HWND k = GetWindow(w, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
        if (shown(k)) control_rows(k, &rows);
    return rows;
}
