// The Explorer as a terminal view: the tree and the list side by side, and
// the keys that work them (a terminal has no mouse to click, drag or edit a
// label with).
#include "explorer_terminal.h"
#include <algorithm>
#include <string>
#include "explorer_frame.h"
#include "explorer_list.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/questions.h"

namespace {

constexpr int32_t CODE_ER = -4, CODE_UC = -8, CODE_DC = -9, CODE_DI = -25, CODE_DP = -26, CODE_HT = -85,
                  CODE_F2 = -258;
constexpr size_t TREE_CELLS_MAX = 36;  // tuned: the tree's column at most, the list has the rest
constexpr int LIST_EDIT = 11, LIST_DELETE = 12;

bool list_keys = false;
// Space has marked items: the keys move without choosing, Space marks more
bool marking = false;

HWND tree_control() {
    wstree_data* d = explorer_ctx.tree ? wstree_of(explorer_ctx.tree) : nullptr;
    return d ? d->tree : 0;
}

HWND list_control() { return explorer_window ? object_list_of(&explorer_ctx) : 0; }

bool shown(HWND w) { return w && (uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & WS_VISIBLE) != 0; }

int focused_item(HWND list) {
    int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    return i >= 0 ? i : int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void set_item_state(HWND list, int i, unsigned state, unsigned mask) {
    LVITEMW v{};
    v.state = state;
    v.stateMask = mask;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&v));
}

// The list item under the keys gets its new name typed after a prompt.
void rename_focused(HWND list) {
    int i = focused_item(list);
    if (i < 0) return;
    char16_t text[256] = {};
    LVITEMW it{};
    it.pszText = text;
    it.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&it));
    std::u16string name = text;
    if (ask_text(explorer_window, u"Rename", u"New name:", &name, 0, long(name.size())) != IDOK) return;
    if (name == text) return;
    explorer_rename_item(list, i, name.c_str());
}

// The keys move over the list: one item chosen with them, unless items are marked.
void move_cursor(HWND list, int step) {
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (n <= 0) return;
    int now = focused_item(list);
    int to = std::clamp(now < 0 ? 0 : now + step, 0, n - 1);
    if (marking) {
        if (now >= 0) set_item_state(list, now, 0, LVIS_FOCUSED);
        set_item_state(list, to, LVIS_FOCUSED, LVIS_FOCUSED);
        return;
    }
    for (int i = 0; i < n; i++) set_item_state(list, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    set_item_state(list, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace

bool explorer_view_list_has_keys() { return list_keys && shown(list_control()); }

std::vector<layer_view_row> explorer_view_rows() {
    std::vector<layer_view_row> rows;
    HWND tree = tree_control(), list = list_control();
    std::vector<layer_view_row> left = shown(tree) ? layer_view_control_rows(tree) : std::vector<layer_view_row>{};
    std::vector<layer_view_row> right = shown(list) ? layer_view_control_rows(list) : std::vector<layer_view_row>{};
    size_t width = 0;
    for (const layer_view_row& r : left) width = std::max(width, r.text.size());
    width = std::min(width + 1, TREE_CELLS_MAX);
    bool on_list = explorer_view_list_has_keys();
    int focused = on_list ? focused_item(list) : -1;
    int first_item = !right.empty() && right[0].heading ? 1 : 0;
    for (size_t i = 0; i < std::max(left.size(), right.size()); i++) {
        layer_view_row row;
        std::u32string l = i < left.size() ? left[i].text : std::u32string();
        if (l.size() > width) l.resize(width);
        l.resize(width, U' ');
        row.text = l + U"│ ";
        int from = int(row.text.size());
        auto mark = [&](const layer_view_row* r, int at, int length, bool keys) {
            if (!r || !r->selected || length <= 0) return;
            (keys ? row.marked : row.bold).push_back({at, at + length});
        };
        mark(i < left.size() ? &left[i] : nullptr, 0, int(std::min(width, left[i < left.size() ? i : 0].text.size())),
             !on_list);
        // the list item under the keys has a pointer before it
        if (on_list && int(i) - first_item == focused && focused >= 0) row.text.back() = U'▸';
        if (i < right.size()) {
            row.text += right[i].text;
            if (right[i].heading) row.bold.push_back({from, int(row.text.size())});
            mark(&right[i], from, int(right[i].text.size()), on_list);
            if (!right[i].colours.empty()) {
                row.colours.assign(size_t(from), LAYER_VIEW_DEFAULT_COLOUR);
                row.colours.insert(row.colours.end(), right[i].colours.begin(), right[i].colours.end());
            }
        }
        rows.push_back(std::move(row));
    }
    // the status bars and anything else the frame shows, below
    for (HWND k = GetWindow(explorer_window, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        char16_t cls[64] = {};
        GetClassNameW(k, cls, 64);
        if (shown(k) && std::u16string(cls) == u"msctls_statusbar32")
            for (layer_view_row& r : layer_view_control_rows(k)) rows.push_back(std::move(r));
    }
    return rows;
}

bool explorer_view_code(int32_t code) {
    HWND tree = tree_control(), list = list_control();
    if (!explorer_window || !tree) return false;
    bool on_list = explorer_view_list_has_keys();
    switch (code) {
        case CODE_HT:
            list_keys = !on_list && shown(list);
            marking = false;
            return true;
        case CODE_UC: case CODE_DC: {
            int step = code == CODE_UC ? -1 : 1;
            if (!on_list) return layer_view_move_control_selection(tree, step);
            move_cursor(list, step);
            return true;
        }
        case ' ': case CODE_DP: {
            // Space marks the item under the keys (or drops its mark) and
            // moves on; the marked ones are what the commands act on
            if (!on_list) return false;
            int i = focused_item(list);
            if (i < 0) return true;
            bool chosen = SendMessageW(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED;
            if (marking) set_item_state(list, i, chosen ? 0 : LVIS_SELECTED, LVIS_SELECTED);
            marking = true;
            move_cursor(list, 1);
            return true;
        }
        case CODE_ER:
            if (!on_list) {
                HTREEITEM at = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
                if (at) SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, LPARAM(at));
                return true;
            }
            SendMessageW(explorer_window, WM_COMMAND, LIST_EDIT, 0);
            marking = false;
            return true;
        case CODE_F2:
            if (on_list) rename_focused(list);
            marking = false;
            return true;
        case CODE_DI:
            if (on_list) SendMessageW(explorer_window, WM_COMMAND, LIST_DELETE, 0);
            marking = false;
            return true;
        default: return false;
    }
}
