// The outline tree pane: rows made from the window's outline, its width
// from the settings, and the choice of a row.
#include "outline_pane.h"
#include <algorithm>
#include "config_lookup.h"
#include "outline_tree.h"
#include "class_tree_pane.h"

namespace {

constexpr int TREE_SIZE_DEFAULT = 150;  // pixels at 100 % (tuned default of the setting)

// The mark of each kind the pane lists; null for a kind it leaves out.
const char32_t* kind_mark(unsigned kind) {
    switch (kind) {
        case OK_CLASS: return U"○ ";
        case OK_INTERFACE: return U"◇ ";
        case OK_NAMESPACE: return U"□ ";
        case OK_FUNCTION: return U"∇ ";
        case OK_DFN: return U"{ ";
        case OK_PROPERTY: return U"◈ ";
        case OK_FIELD: return U"· ";
        default: return nullptr;
    }
}

bool container(unsigned kind) { return kind == OK_CLASS || kind == OK_INTERFACE || kind == OK_NAMESPACE; }

}  // namespace

outline_items editor_window_outline(const edit_window* w) {
    std::vector<std::u32string> lines;
    for (long r = 0; r < edit_line_count(&w->text); r++) lines.push_back(edit_line_at(&w->text, r));
    bool script = (w->text.kind & (EK_NAMESPACE | EK_CLASS | EK_INTERFACE)) != 0;
    outline_items list = outline_rebuild(lines, script);
    const char16_t* v = config_value_lookup(u"AddClassHeaders");
    if (v && *v && *v != u'0')
        outline_add_header_regions(list, w->class_header_lines, w->method_lines, long(lines.size()));
    return list;
}

std::vector<outline_pane_row> editor_outline_pane_rows(edit_window* w) {
    outline_items list = editor_window_outline(w);
    // a class shows its class tree: groups and their members
    if ((w->text.kind & EK_CLASS) && !w->file) return class_tree_pane_rows(w->name, list, w->text.cursor_row);
    // the member that holds the caret, innermost
    const outline_item* here = nullptr;
    long caret = w->text.cursor_row;
    for (const outline_item& e : list)
        if (kind_mark(e.kind) && e.first <= caret && caret <= e.last && (!here || e.first >= here->first)) here = &e;
    std::vector<outline_pane_row> rows;
    for (const outline_item& e : list) {
        const char32_t* mark = kind_mark(e.kind);
        if (!mark || (e.kind == OK_DFN && e.name.empty())) continue;
        // depth: the containers and functions that hold it
        int depth = 0;
        for (const outline_item& o : list)
            if (&o != &e && (container(o.kind) || o.kind == OK_FUNCTION) && o.first <= e.first && e.last <= o.last &&
                o.first != o.last && !(o.first == e.first && o.last == e.last))
                depth++;
        std::u32string text(size_t(depth) * 2, U' ');
        text += mark;
        text += e.name.empty() ? U"[Untitled]" : e.name;
        rows.push_back({text, e.first, &e == here});
    }
    return rows;
}

size_t editor_outline_pane_top(edit_window* w, const std::vector<outline_pane_row>& rows, int visible) {
    long n = long(rows.size()), v = std::max(1, visible);
    long top = std::clamp(w->tree_top, 0L, std::max(0L, n - v));
    for (long i = 0; i < n; i++)
        if (rows[size_t(i)].current) {
            if (i < top) top = i;
            if (i >= top + v) top = i - v + 1;
            break;
        }
    w->tree_top = top;
    return size_t(top);
}

void editor_toggle_outline_tree(edit_window* w) {
    if (w) w->tree = !w->tree;
}

int editor_outline_pane_cells(int cell_pixels) {
    int px = 0;
    const char16_t* v = config_value_lookup(u"Editor\\TreeSize");
    for (; v && *v >= u'0' && *v <= u'9' && px < 100000; v++) px = px * 10 + (*v - u'0');
    if (px <= 0) px = TREE_SIZE_DEFAULT;
    if (cell_pixels <= 0) cell_pixels = 1;
    return (px + cell_pixels - 1) / cell_pixels;
}

bool editor_outline_pane_select(edit_window* w, size_t i) {
    std::vector<outline_pane_row> rows = editor_outline_pane_rows(w);
    if (i >= rows.size()) return false;
    edit_move_cursor(&w->text, rows[i].line, 0);
    edit_scroll_into_view(&w->text);
    return true;
}

std::u32string editor_caption_member(const edit_window* w) {
    // a window on a file shows the file's name
    if (w->file || !(w->text.kind & (EK_NAMESPACE | EK_CLASS | EK_INTERFACE))) return w->name;
    std::u32string path = outline_path_with_functions(editor_window_outline(w), w->text.cursor_row, nullptr);
    if (path.empty()) return w->name;
    // the script's own name leads the path: what comes before it in the
    // window's name is the namespace it lives in
    size_t dot = w->name.rfind(U'.');
    return dot == std::u32string::npos ? path : w->name.substr(0, dot + 1) + path;
}
