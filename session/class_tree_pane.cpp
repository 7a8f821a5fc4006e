// A class script's outline pane: the class tree built on the layer from the
// window's outline, every group open, read back as the pane's rows.
#include "class_tree_pane.h"
#include "../gui/window_classes.h"

namespace {

HWND panel_parent = 0, panel = 0;

HWND class_panel() {
    if (panel && IsWindow(panel)) return panel;
    panel_parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 400, 0, 0, program_instance(), nullptr);
    panel = wstree_create(panel_parent, nullptr, 1);
    wstree_add_provider(panel, &class_tree_provider, nullptr, nullptr);
    return panel;
}

bool is_group_type(uint32_t t) { return t >= CT_FIELDS && t <= CT_NAMESPACES; }

void open(HWND tree, HTREEITEM item) {
    TVITEMW v{};
    v.mask = TVIF_STATE;
    v.hItem = item;
    v.state = v.stateMask = TVIS_EXPANDED;
    SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&v));
}

// Opens every group under the item, and the groups of the members that are
// containers themselves.
void open_groups(HWND tree, HTREEITEM item) {
    for (HTREEITEM g = tree_first_child(tree, item); g; g = tree_next_sibling(tree, g)) {
        if (!is_group_type(tree_item_id(tree, g))) continue;
        open(tree, g);
        tree_refresh_item(tree, g);
        for (HTREEITEM m = tree_first_child(tree, g); m; m = tree_next_sibling(tree, m))
            if (tree_first_child(tree, m)) {
                open(tree, m);
                open_groups(tree, m);
            }
    }
}

}  // namespace

std::vector<outline_pane_row> class_tree_pane_rows(const std::u32string& name, const outline_items& list, long caret) {
    HWND host = class_panel();
    wstree_data* d = wstree_of(host);
    std::vector<outline_pane_row> rows;
    if (!d) return rows;
    HWND tree = d->tree;
    class_tree_outline = &list;
    class_tree_script = true;
    tree_delete_children(host, 0);
    std::u16string top;
    size_t dot = name.rfind(U'.');
    for (char32_t c : dot == std::u32string::npos ? name : name.substr(dot + 1))
        if (top.size() < 255) top += c < 0x10000 ? char16_t(c) : u'?';
    HTREEITEM item = tree_insert_class_path(tree, top.c_str());
    if (item) open_groups(tree, item);
    class_tree_outline = nullptr;
    // the rows as shown: an open parent marked, members at the lines they start
    long best_first = -1;
    size_t current = size_t(-1);
    for (const class_tree_row& r : class_tree_rows(tree)) {
        std::u32string text(size_t(r.depth) * 2, U' ');
        if (r.parent) text += U"⊟ ";
        for (char16_t c : r.text) text += char32_t(c);
        rows.push_back({text, r.first >= 0 ? r.first : 0, false});
        // the member that holds the caret, innermost
        if (r.first < 0 || r.first > caret || r.first < best_first) continue;
        for (const outline_item& e : list)
            if (e.first == r.first && caret <= e.last && !e.name.empty()) {
                best_first = r.first;
                current = rows.size() - 1;
                break;
            }
    }
    // a group's row takes the caret to its first member
    for (size_t i = rows.size(); i-- > 1;)
        if (rows[i].line == 0 && i + 1 < rows.size()) rows[i].line = rows[i + 1].line;
    if (current < rows.size()) rows[current].current = true;
    // the items go with their data now: nothing is kept between drawings
    tree_delete_children(host, 0);
    return rows;
}
