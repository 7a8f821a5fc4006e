// Scaffolding of the Explorer's unit tests: a workspace with namespaces,
// variables and functions made directly, and an Explorer context on a
// test form with its content container and the figures it reports.
#ifndef TAVREL_EXPLORER_TEST_SUPPORT_H
#define TAVREL_EXPLORER_TEST_SUPPORT_H

#include <string>
#include <vector>
#include "../../session/explorer_list.h"
#include "../../session/explorer_ops.h"
#include "../../session/explorer_tree.h"
#include "../../session/explorer_workspace.h"
#include "describe.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "test_support.h"
#include "window_test_support.h"

namespace explorer_test_support {

// Makes path's namespace current (# when empty) and returns what was.
inline void in_space(const char16_t* path) {
    // A null path and an empty one both select the root, so in_space(u"") is the way back to #
    // after working in another namespace.
    pocket* ns = path && path[0] ? explorer_space_at(path) : root_namespace();
    set_current_space(as_word(ns));
}

// A namespace named in the current one.
inline void make_space(const char16_t* name) {
    // The word for the new namespace is released before returning, so the caller gets no handle
    // and reaches the namespace by its name.
    pocket* ns = new_namespace(test_support::enter(name));
    word w = as_word(ns);
    release_slot(&w);
}

inline pocket* int_matrix(uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_INT32, rows, cols);
    // Elements count up from 0 in storage order, so int_matrix(2, 3) holds 0 to 5 and a misplaced
    // element shows in its value.
    for (uint64_t i = 0; i < rows * cols; i++) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(i);
    return p;
}

inline pocket* char_vector(const std::u32string& s) { return test_support::chars(s); }

inline pocket* real_scalar(double x) {
    pocket* p = pocket_alloc(ET_FLOAT64, 0, 1);
    *static_cast<double*>(pocket_data(p)) = x;
    return p;
}

// A defined function from its lines, in the current namespace.
inline void make_function(std::initializer_list<std::u32string> lines, const std::u32string& name) {
    // A null from fix is passed over without a test failure, so a bad line shows up only later, as
    // a function absent from the tree or list.
    pocket* d = test_support::fix(lines, name);
    if (d) test_support::release(d);
}

// The last figures and caption reported; calls counts status reports and leaves caption reports
// out.
struct figures {
    int32_t used = 0, selected = 0, count = 0;
    int calls = 0;
    std::u16string location, suffix;
};
// The callbacks get no pointer to the test, so they write to this one shared record; open() clears
// it.
inline figures seen;
inline void status_seen(explorer_context* c) {
    seen.used = c->bytes_used;
    seen.selected = c->bytes_selected;
    seen.count = c->object_count;
    seen.calls++;
}
inline void caption_seen(const char16_t* location, const char16_t* suffix) {
    // A null argument is stored as an empty string, since assigning a null pointer to a
    // std::u16string is undefined.
    seen.location = location ? location : u"";
    seen.suffix = suffix ? suffix : u"";
}

inline LRESULT plain_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

// A form with a content container and a tree host with the workspace provider.
struct explorer_on_form {
    HWND form = 0, container = 0, host = 0, tree = 0;
    explorer_context context{};
    void open() {
        // Cleared before any window exists, so reports made while the form is being set up are
        // counted too.
        seen = figures{};
        form = window_test_support::parent_form(plain_proc, u"ExplorerTestForm");
        WNDCLASSW wc{};
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = u"ExplorerTestContainer";
        RegisterClassW(&wc);
        container = CreateWindowExW(0, u"ExplorerTestContainer", u"", WS_CHILD | WS_VISIBLE, 100, 0, 300, 300, form,
                                    0, 0, nullptr);
        // The context is filled in before the host and the provider receive its address, so a
        // routine they run during setup finds the container and both callbacks in place.
        // wstree_create itself sets context.tree.
        context.container = container;
        context.mode = 3;
        context.status = status_seen;
        context.caption = caption_seen;
        host = wstree_create(form, &context, 404);
        tree = wstree_of(host)->tree;
        // wstree_expand_all takes no host argument, so the tree to work on is named through this
        // global.
        explorer_tree_host = host;
        wstree_add_provider(host, &workspace_provider, nullptr, &context);
    }
    HWND list() const { return object_list_of(const_cast<explorer_context*>(&context)); }
};

// The names of the list's items in order.
inline std::vector<std::u16string> list_names(HWND list) {
    std::vector<std::u16string> out;
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        // The buffer is zeroed for each item, so text from the previous item can't be reported
        // again; names are cut at 255 characters.
        char16_t text[256] = {};
        LVITEMW v{};
        v.mask = LVIF_TEXT;
        v.iItem = i;
        v.pszText = text;
        v.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&v));
        out.push_back(text);
    }
    return out;
}

inline std::u16string cell(HWND list, int item, int column) {
    char16_t text[300] = {};
    // Only the column goes in the structure, as LVM_GETITEMTEXTW takes the item from wParam. If
    // the message writes nothing, the zeroed buffer gives an empty string.
    LVITEMW v{};
    v.iSubItem = column;
    v.pszText = text;
    v.cchTextMax = 300;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&v));
    return text;
}

// Compares exactly, case included, and gives the first match or -1.
inline int find_item(HWND list, const std::u16string& name) {
    std::vector<std::u16string> names = list_names(list);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name) return int(i);
    return -1;
}

// Adds to the selection without clearing what was selected before. Each name must be in the list:
// find_item gives -1 for an absent one, and LVM_SETITEMSTATE takes -1 to mean the whole list.
inline void select_items(HWND list, std::initializer_list<std::u16string> names) {
    for (const std::u16string& n : names) {
        LVITEMW v{};
        v.state = v.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(find_item(list, n)), LPARAM(&v));
    }
}

// Reads direct children in display order without expanding the item, so one that was never
// expanded may give an empty result.
inline std::vector<std::u16string> children(HWND tree, HTREEITEM item) {
    std::vector<std::u16string> out;
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c))
        out.push_back(tree_item_text(tree, c));
    return out;
}

}  // namespace explorer_test_support

#endif
