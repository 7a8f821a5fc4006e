// The class tree: groups made only for kinds the container has members of,
// members added or updated by text, and items left over from the previous
// outline removed at each refresh.
#include "class_tree.h"
#include <climits>
#include <string>
#include "editor.h"
#include "editor_insert.h"
#include "error.h"
#include "outline_pane.h"
#include "resource_menus.h"
#include "../platform/dialogs/questions.h"

// Shows the outline of a class, namespace or script as a tree that alternates containers and
// groups: a container item holds group items, and an open group holds the members, which may be
// containers again. Each refresh marks the existing children CT_REMOVE, adds what the outline now
// has, which gives surviving items their type back, and deletes what is still marked.
// class_tree_outline must therefore be set before a refresh; with none, containers lose their
// groups. The provider callbacks link the tree to the editor window named by
// class_tree_panel.editor_key.
const outline_items* class_tree_outline = nullptr;
bool class_tree_script = true;
class_tree_panel_state class_tree_panel;

namespace {

struct group_def {
    uint32_t type;
    const char16_t* text;
};
// The order groups are made in.
constexpr group_def groups[] = {
    {CT_CONSTRUCTORS, u"[Constructors]"}, {CT_FIELDS, u"[Fields]"}, {CT_PROPERTIES, u"[Properties]"},
    {CT_METHODS, u"[Methods]"},           {CT_CLASSES, u"[Classes]"}, {CT_NAMESPACES, u"[Namespaces]"},
    {CT_DFNS, u"[Dfns]"},                 {CT_SECTIONS, u"[Sections]"},
};
// Bits of an outline item's flags; either of the two accessor bits marks a property's accessor
// function.
constexpr uint32_t MF_PUBLIC = 0x1, MF_CONSTRUCTOR = 0x2, MF_ACCESSORS = 0x8 | 0x10;

// CT_CLASS is shut out because it is a container: tree_refresh_item tests for groups first and
// would otherwise refresh a class as one.
bool is_group(uint32_t t) { return t >= CT_FIELDS && t <= CT_NAMESPACES && t != CT_CLASS; }
bool is_container(uint32_t t) { return t == CT_CLASS || t == CT_SECTION || t == CT_NAMESPACE; }

// The lines and level a container item covers.
class_member_data range_of(HWND tree, HTREEITEM item) {
    // The stored length tells whether the item carries a line range. A top item made by
    // tree_insert_class_path has none and covers every line, at level 0 for a script and 1
    // otherwise, so its direct members are at level 1 or 2.
    tree_item_data* d = tree_item_param(tree, item);
    if (d && d->length == sizeof(class_member_data)) return *reinterpret_cast<class_member_data*>(d->extra);
    return {-1, LONG_MAX, class_tree_script ? 0 : 1};
}

bool is_member(const outline_item& e, const class_member_data& c) {
    return !e.name.empty() && e.first >= c.first + 1 && e.last <= c.last && e.level == c.level + 1;
}

bool has_member(HWND tree, HTREEITEM container, uint32_t group) {
    if (!class_tree_outline) return false;
    class_member_data c = range_of(tree, container);
    for (const outline_item& e : *class_tree_outline)
        if (is_member(e, c) && class_tree_member_type(group, e)) return true;
    return false;
}

// The id doubles as the mark, so an item's type is lost until add_item sets it again.
void mark_children(HWND tree, HTREEITEM item) {
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c)) tree_item_set_id(tree, c, CT_REMOVE);
}

void delete_marked(HWND tree, HTREEITEM item) {
    HWND host = GetParent(tree);
    for (HTREEITEM c = tree_first_child(tree, item); c;) {
        // The sibling is fetched first, since a deleted item can no longer be asked for it.
        HTREEITEM next = tree_next_sibling(tree, c);
        if (tree_item_id(tree, c) == CT_REMOVE) tree_delete_item(host, c);
        c = next;
    }
}

HTREEITEM add_item(HWND tree, HTREEITEM parent, const char16_t* text, uint32_t type, int icon, bool children,
                   const class_member_data* data) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_SORT;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.iImage = in.item.iSelectedImage = icon;
    in.item.cChildren = children ? 1 : 0;
    return tree_item_set_data(tree, &in, type, data, data ? sizeof(class_member_data) : 0);
}

// Works with refresh_group by turns down the tree. Only expanded groups are followed, so closed
// branches cost no more than the test for their button.
void refresh_container(HWND tree, HTREEITEM item) {
    mark_children(tree, item);
    bool any = false;
    for (const group_def& g : groups)
        if (has_member(tree, item, g.type)) {
            add_item(tree, item, g.text, g.type, 8, true, nullptr);
            any = true;
        }
    // Set even when nothing was added, so that a container that lost its last member loses its
    // expand button.
    tree_set_children(tree, item, any ? 1 : 0);
    delete_marked(tree, item);
    // groups already open show their members anew
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c))
        if (tree_item_expanded(tree, c)) tree_refresh_item(tree, c);
}

void refresh_group(HWND tree, HTREEITEM group) {
    HTREEITEM container = tree_item_parent(tree, group);
    uint32_t type = tree_item_id(tree, group);
    // A closed group gets only its button; the members are made once it is expanded.
    tree_set_children(tree, group, has_member(tree, container, type) ? 1 : 0);
    if (!tree_item_expanded(tree, group) || !class_tree_outline) return;
    mark_children(tree, group);
    class_member_data c = range_of(tree, container);
    for (const outline_item& e : *class_tree_outline) {
        uint32_t t = is_member(e, c) ? class_tree_member_type(type, e) : 0;
        if (!t) continue;
        std::u16string name;
        for (char32_t ch : e.name)
            if (name.size() < 255) name += ch < 0x10000 ? char16_t(ch) : u'?';
        class_member_data d{e.first, e.last, e.level};
        HTREEITEM m = add_item(tree, group, name.c_str(), t, class_tree_icon(t, e.flags), is_container(t), &d);
        // A member that is a container gets its groups at once, so that its button is right before
        // anyone opens it.
        if (m && is_container(t)) refresh_container(tree, m);
    }
    delete_marked(tree, group);
}

// A group's expanded state has to be set before the refresh, because refresh_group makes no
// members for a closed one.
int expand(HWND tree, HTREEITEM item) {
    uint32_t t = tree_item_id(tree, item);
    if (is_group(t)) {
        // open first, so that the members are made
        TVITEMW v{};
        v.mask = TVIF_STATE;
        v.hItem = item;
        v.state = v.stateMask = TVIS_EXPANDED;
        SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&v));
    }
    tree_refresh_item(tree, item);
    return 1;
}

char16_t separator(HWND, HTREEITEM) { return u'.'; }

// The editor shows the object the tree is of (its window becomes current).
edit_window* show_object() {
    // Null when the window of that key is gone; callers then do nothing.
    edit_window* w = editor_window_by_key(class_tree_panel.editor_key);
    if (w) editor_make_current(w->key);
    return w;
}

int table_index(const edit_window* w) {
    for (int i = 0; i < editor_window_count(); i++)
        if (editor_window_at(i) == w) return i;
    return -1;
}

std::u16string narrow(const std::u32string& s, size_t cap) {
    std::u16string out;
    for (char32_t ch : s)
        if (out.size() < cap) out += ch < 0x10000 ? char16_t(ch) : u'?';
    return out;
}

}  // namespace

void tree_select(HWND tree, HTREEITEM item, explorer_context* c) {
    uint32_t t = tree_item_id(tree, item);
    // Ids outside the member range, and items marked for removal, have no object to show.
    if (t < CT_CLASS || t >= CT_REMOVE) return;
    edit_window* w = show_object();
    if (!w) return;
    bool member = t == CT_CLASS || t == CT_FIELD || t == CT_PROPERTY || t == CT_METHOD ||
                  (t >= CT_CONSTRUCTOR && t <= CT_NAMESPACE);
    tree_item_data* d = tree_item_param(tree, item);
    // The cursor moves only while the tree has the focus, so a selection made by code leaves the
    // editor's cursor alone and changes just the caption.
    if (member && d && d->length == sizeof(class_member_data) && GetFocus() == tree) {
        auto* m = reinterpret_cast<class_member_data*>(d->extra);
        edit_text* e = &w->text;
        // The line being edited is committed before the cursor leaves it.
        edit_line_commit(e);
        edit_char_selection_clear(e);
        edit_selection_clear(e);
        edit_move_cursor(e, long(m->first), 0);
        e->anchor = long(m->first);
        // the outline's last line is the member's own: it is selected too
        e->selection_height = long(m->last - m->first + 1);
        edit_scroll_into_view(e);
    }
    if (c && c->caption) c->caption(narrow(w->name, 256).c_str(), u"");
}

int tree_leave(HWND tree, HTREEITEM old_item, HTREEITEM, explorer_context*) {
    uint32_t t = old_item ? tree_item_id(tree, old_item) : 0;
    // With no old item t is 0, which falls outside the range, so the form may be closed then too.
    if (!(class_tree_panel.flags & CLASS_TREE_CLOSE_ON_LEAVE) || (t >= CT_CLASS && t <= CT_REMOVE)) return 1;
    HWND form = class_tree_panel.form;
    if (!form || !IsWindow(form)) return 1;
    SendMessageW(form, WM_CLOSE, 0, 0);
    // SendMessageW returns after WM_CLOSE has been handled, so a form that still exists has
    // declined, and the answer is 0.
    return IsWindow(form) ? 0 : 1;
}

void tree_popup(HWND tree, HTREEITEM, int x, int y) {
    unsigned command = popup_menu_choose(tree, u"OOViewPopup", x, y);
    if (!command) return;
    edit_window* w = show_object();
    if (!w) return;
    // The popup's command numbers are the outline kinds plus 256: command 258 asks for kind 2.
    unsigned kind = command - 256;
    outline_items list = editor_window_outline(w);
    long number = outline_count(list, int(kind));
    size_t name_at = 0, word = 0;
    std::u16string value = narrow(outline_new_item_text(kind, number, &name_at, &word), 255);
    if (value.empty()) return;
    // the kind word and one digit are selected, to be typed over
    if (ask_text(tree, u"Insert Item", u"Enter new item name or header", &value, long(name_at), long(word) + 1) !=
            IDOK ||
        value.empty())
        return;
    std::u32string header;
    for (char16_t ch : value) header += char32_t(ch);
    editor_open_at(table_index(w), -1, header, kind, OK_CONTAINER);
}

// The initialiser goes by position, so the null entries must stay in place for the callbacks to
// land in their slots.
const node_provider class_tree_provider = {
    CT_CLASS, CT_REMOVE, separator, nullptr, nullptr, expand, nullptr, nullptr, tree_popup, nullptr, nullptr,
    tree_select, tree_leave, nullptr, nullptr, nullptr, nullptr,
};

// Answers both whether an entry belongs in the group, 0 meaning no, and which id its item gets. A
// function flagged as a constructor goes under Constructors and not Methods; one with only an
// accessor bit goes under neither.
uint32_t class_tree_member_type(uint32_t group, const outline_item& e) {
    switch (group) {
        case CT_FIELDS: return e.kind == OK_FIELD ? uint32_t(CT_FIELD) : 0u;
        case CT_PROPERTIES: return e.kind == OK_PROPERTY ? uint32_t(CT_PROPERTY) : 0u;
        case CT_METHODS:
            return e.kind == OK_FUNCTION && !(e.flags & (MF_CONSTRUCTOR | MF_ACCESSORS)) ? uint32_t(CT_METHOD) : 0u;
        case CT_CLASSES: return e.kind == OK_CLASS ? uint32_t(CT_CLASS) : 0u;
        case CT_CONSTRUCTORS: return e.kind == OK_FUNCTION && (e.flags & MF_CONSTRUCTOR) ? uint32_t(CT_CONSTRUCTOR) : 0u;
        case CT_DFNS: return e.kind == OK_DFN ? uint32_t(CT_DFN) : 0u;
        case CT_SECTIONS: return e.kind == OK_SECTION ? uint32_t(CT_SECTION) : 0u;
        case CT_NAMESPACES: return e.kind == OK_NAMESPACE ? uint32_t(CT_NAMESPACE) : 0u;
        default: return 0;
    }
}

int class_tree_icon(uint32_t type, uint32_t flags) {
    switch (type) {
        case CT_CLASS: return 12;
        case CT_FIELD: case CT_PROPERTY: return 11;
        // A public function gets 13, any other 14, the icon a dfn has too.
        case CT_METHOD: case CT_CONSTRUCTOR: return (flags & MF_PUBLIC) ? 13 : 14;
        case CT_DFN: return 14;
        case CT_SECTION: return 15;
        case CT_NAMESPACE: return 4;
        default: return is_group(type) ? 8 : 0;
    }
}

HTREEITEM tree_insert_class_path(HWND tree, const char16_t* path) {
    HTREEITEM item = tree_find_child(tree, TVI_ROOT, path);
    if (item) {
        tree_item_data* d = tree_item_param(tree, item);
        // A top item stands for the whole object and must carry no line range, or range_of would
        // limit its members to those lines.
        if (d && d->length) system_error_detail(750, 3);
        tree_item_set_id(tree, item, CT_CLASS);
    } else {
        item = add_item(tree, TVI_ROOT, path, CT_CLASS, 12, true, nullptr);
    }
    if (!item) return 0;
    refresh_container(tree, item);
    TVITEMW v{};
    v.mask = TVIF_STATE;
    v.hItem = item;
    v.state = v.stateMask = TVIS_EXPANDED;
    SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&v));
    return item;
}

void tree_refresh_item(HWND tree, HTREEITEM item) {
    uint32_t t = tree_item_id(tree, item);
    if (is_group(t)) refresh_group(tree, item);
    else if (is_container(t)) refresh_container(tree, item);
}

std::vector<class_tree_row> class_tree_rows(HWND tree) {
    std::vector<class_tree_row> rows;
    // TVGN_NEXTVISIBLE steps through items whose parents are all expanded, scrolled into view or
    // not, so the rows leave out closed branches.
    for (HTREEITEM h = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
         h = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, LPARAM(h)))) {
        tree_item_data* d = tree_item_param(tree, h);
        long first = d && d->length == sizeof(class_member_data)
                         ? long(reinterpret_cast<class_member_data*>(d->extra)->first)
                         : -1;
        // True only for an item that is open and has children; a closed one with an expand button
        // gives false.
        bool parent = tree_first_child(tree, h) && tree_item_expanded(tree, h);
        rows.push_back({tree_item_text(tree, h), tree_item_depth(tree, h) - 1, d ? d->id : 0, first, parent});
    }
    return rows;
}
