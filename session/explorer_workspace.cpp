// The workspace tree provider: the roots # and ⎕SE, their namespaces and the
// "[Vars]" and "[Fns/Ops]" categories, filled on expansion and kept in step
// with the workspace at each refresh; selecting an item shows its content.
#include "explorer_workspace.h"
#include <cstring>
#include "explorer_list.h"
#include "explorer_ops.h"
#include "error.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "source_ref.h"


namespace {

constexpr char16_t QUAD = u'\u2395';
constexpr size_t PART_UNITS = 256;

// The length test comes first, so s need not be terminated and nothing past three units is read. S
// and E match in either case, so "⎕se" passes too.
bool is_session_text(const char16_t* s, size_t n) {
    if (n != 3 || s[0] != QUAD) return false;
    return (s[1] == u'S' || s[1] == u's') && (s[2] == u'E' || s[2] == u'e');
}

// A word that is not a pocket gives null, which find_in and explorer_next_name treat as a
// namespace without names.
pocket* space_tree(pocket* ns) {
    word h = pword(ns, NS_TREE);
    return is_pocket_word(h) ? as_pocket(h) : nullptr;
}

pocket* find_in(pocket* ns, const char16_t* s, size_t n) {
    pocket* h = ns ? space_tree(ns) : nullptr;
    return h ? symbol_lookup_in_tree(h, s, n, ET_WCHAR16, true) : nullptr;
}

explorer_hops* hop_log = nullptr;   // set while a walk notes the nodes it went through

// Steps from ns by one element; null when it names no namespace.
pocket* step(pocket* ns, const char16_t* s, size_t n) {
    // "#", "##" and ⎕SE return before the hop log is reached, so the log holds just the elements
    // looked up by name.
    if (n == 1 && s[0] == u'#') return root_namespace();
    if (n == 2 && s[0] == u'#' && s[1] == u'#') return ns ? space_parent(ns) : nullptr;
    if (is_session_text(s, n)) return session_namespace();
    pocket* node = find_in(ns, s, n);
    // A failed lookup passes null through here and is still logged, with a null space, so the last
    // hop shows where a walk stopped.
    pocket* next = explorer_space_of_node(node);
    if (hop_log) {
        if (hop_log->count < EXPLORER_HOPS) {
            hop_log->node[hop_log->count] = node;
            hop_log->space[hop_log->count] = next;
        }
        // The count goes on past EXPLORER_HOPS although nothing more is stored, so a reader of the
        // log has to bound its index by both.
        hop_log->count++;
    }
    return next;
}

// Splits the path: the namespace of all but the last element, and the last.
pocket* walk(const char16_t* path, const char16_t** last, size_t* last_length) {
    // The walk starts in the current space, so "A.B" is relative, while a leading "#" makes step
    // drop that start. For "#.A.B" it steps through "#" and A, then returns A with "B" and length
    // 1. A path without a dot returns the current space and the whole text.
    pocket* ns = current_space();
    const char16_t* s = path;
    while (true) {
        const char16_t* e = s;
        while (*e && *e != u'.') e++;
        if (!*e) {
            *last = s;
            *last_length = size_t(e - s);
            return ns;
        }
        ns = step(ns, s, size_t(e - s));
        // This exit leaves last and last_length unset, so callers must test the returned namespace
        // before they read either.
        if (!ns) return nullptr;
        s = e + 1;
    }
}

const char16_t* node_text(pocket* node) { return sn_name(node); }

void insert_name_item(HWND tree, HTREEITEM parent, pocket* node, uint32_t id) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    char16_t text[PART_UNITS];
    const char16_t* name = node_text(node);
    size_t k = 0;
    // Copies at most 255 units, which leaves room for the terminator.
    for (; name[k] && k + 1 < PART_UNITS; k++) text[k] = name[k];
    text[k] = 0;
    in.item.pszText = text;
    in.item.iImage = in.item.iSelectedImage = name_class_icon(node);
    // This sets just the expand button; the children themselves are inserted when the item is
    // expanded.
    in.item.cChildren = ws_has_children(node) ? 1 : 0;
    tree_item_set_data(tree, &in, id, nullptr, 0);
}

HTREEITEM add_category(HWND tree, HTREEITEM parent, uint32_t id) {
    const char16_t* text = id == WS_ID_VARS ? u"[Vars]" : u"[Fns/Ops]";
    // Returning the item already there lets both expand and sync_space call this repeatedly
    // without making a second category.
    if (HTREEITEM c = tree_find_child(tree, parent, text)) return c;
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.iImage = in.item.iSelectedImage = id == WS_ID_VARS ? 1 : 2;
    // The button can be shown without a look at the names, because add_categories comes here only
    // after finding one of the class.
    in.item.cChildren = 1;
    return tree_item_set_data(tree, &in, id, nullptr, 0);
}

void add_root(HWND tree, const char16_t* text, uint32_t id, HTREEITEM after) {
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.iImage = in.item.iSelectedImage = 5;
    in.item.cChildren = 1;
    // The check runs before the insertion: a root item of the same text that carries extra data
    // raises system error 750.3.
    if (HTREEITEM old = tree_find_child(tree, TVI_ROOT, text))
        if (tree_item_data* d = tree_item_param(tree, old); d && d->length) system_error_detail(750, 3);
    tree_item_set_data(tree, &in, id, nullptr, 0);
}

// The roots are told by identifier and other items by their path. For a category, callers pass its
// parent, since the names belong to the namespace above it.
pocket* item_space(HWND tree, HTREEITEM item) {
    uint32_t id = tree_item_id(tree, item);
    if (id == WS_ID_ROOT) return root_namespace();
    if (id == WS_ID_SESSION) return session_namespace();
    return explorer_space_at(tree_item_path(tree, item));
}

// Inserts without looking for existing items, so it suits a first fill; sync_children is the
// variant that skips names already shown. A null namespace leaves the item and its button as they
// were.
void fill_children(HWND tree, HTREEITEM item, pocket* ns, uint32_t mask) {
    if (!ns) return;
    for (pocket* n = explorer_next_name(ns, nullptr); n; n = explorer_next_name(ns, n))
        if (uint32_t id = ws_child_id(tree, n, mask)) insert_name_item(tree, item, n, id);
    // Looks at the tree rather than at what was inserted here, so categories added beforehand also
    // keep the button.
    tree_set_children(tree, item, tree_first_child(tree, item) ? 1 : 0);
}

void add_categories(HWND tree, HTREEITEM item, pocket* ns) {
    if (explorer_space_has_class(ns, MASK_VARS)) add_category(tree, item, WS_ID_VARS);
    if (explorer_space_has_class(ns, MASK_FNS_OPS)) add_category(tree, item, WS_ID_FNS);
}

int expand(HWND tree, HTREEITEM item) {
    uint32_t id = tree_item_id(tree, item);
    // Once the lock is taken, each branch must run on to the release at the end; an early return
    // in between would leave the scope locked.
    if (!explorer_scope_lock(false, explorer_scope_global)) return 1;
    if (id == WS_ID_ROOT || id == WS_ID_SESSION || id == WS_ID_SPACE) {
        pocket* ns = item_space(tree, item);
        if (ns) {
            // Both calls append at the end, so this order puts the categories above the
            // namespaces.
            add_categories(tree, item, ns);
            fill_children(tree, item, ns, MASK_SPACES);
        }
    } else if (id == WS_ID_VARS || id == WS_ID_FNS || id == WS_ID_OPS || id == WS_ID_SPACES) {
        fill_children(tree, item, item_space(tree, tree_item_parent(tree, item)), category_mask(id));
    }
    explorer_scope_lock(true, explorer_scope_global);
    return 1;
}

// Children of the item found in the namespace: items for the names of the
// mask that have none; the count found or added.
int sync_children(HWND tree, HTREEITEM item, pocket* ns, uint32_t mask) {
    // Counts the names that qualify, not the insertions: with three variables of which two have
    // items, one is added and 3 is returned. Items whose name is gone are left for sync_item to
    // delete.
    int count = 0;
    for (pocket* n = explorer_next_name(ns, nullptr); n; n = explorer_next_name(ns, n)) {
        uint32_t id = ws_child_id(tree, n, mask);
        if (!id) continue;
        if (!tree_find_child_exact(tree, item, node_text(n))) insert_name_item(tree, item, n, id);
        count++;
    }
    return count;
}

void sync_item(HWND tree, HTREEITEM item);

void sync_expanded_children(HWND tree, HTREEITEM item) {
    // A collapsed item ends the descent, so a refresh costs no more than the expanded part of the
    // tree.
    if (!tree_item_expanded(tree, item)) return;
    for (HTREEITEM c = tree_first_child(tree, item); c;) {
        // The sibling is fetched first because sync_item may delete c, after which it could not be
        // asked for its neighbour.
        HTREEITEM next = tree_next_sibling(tree, c);
        sync_item(tree, c);
        c = next;
    }
}

void sync_space(HWND tree, HTREEITEM item, pocket* ns, bool root) {
    sync_children(tree, item, ns, MASK_SPACES);
    // # and ⎕SE always show the expand button, as they were made
    tree_set_children(tree, item, root || explorer_space_has_class(ns, MASK_ALL) ? 1 : 0);
    add_categories(tree, item, ns);
}

void sync_item(HWND tree, HTREEITEM item) {
    HWND host = GetParent(tree);
    uint32_t id = tree_item_id(tree, item);
    if (id == WS_ID_ROOT || id == WS_ID_SESSION) {
        if (pocket* ns = item_space(tree, item)) sync_space(tree, item, ns, true);
    } else if (id == WS_ID_VARS || id == WS_ID_FNS) {
        pocket* ns = item_space(tree, tree_item_parent(tree, item));
        uint32_t mask = category_mask(id);
        // An expanded category gets its new items, and their count decides the button. A collapsed
        // one is just tested for a matching name, which stops at the first hit.
        if (ns && tree_item_expanded(tree, item)) tree_set_children(tree, item, sync_children(tree, item, ns, mask) ? 1 : 0);
        else tree_set_children(tree, item, ns && explorer_space_has_class(ns, mask) ? 1 : 0);
    } else {
        pocket* node = tree_item_name_node(tree, item);
        // A name no longer found gives class 0, which counts as gone below.
        unsigned c = node ? explorer_node_class(node) : 0;
        uint32_t parent_id = tree_item_id(tree, tree_item_parent(tree, item));
        bool parent_space = parent_id == WS_ID_ROOT || parent_id == WS_ID_SESSION || parent_id == WS_ID_SPACE;
        // An item is gone when its name has vanished or its class no longer fits the place. If A
        // changes from variable to function, its item under [Vars] fails the parent test and is
        // deleted, and syncing an expanded [Fns/Ops] adds a new one. Namespace items with
        // identifiers above 255 lie outside this provider's range and are kept.
        bool gone = !c || (c == NC_VARIABLE && parent_id != WS_ID_VARS && !parent_space) ||
                    ((c == NC_FUNCTION || c == NC_OPERATOR) && parent_id != WS_ID_FNS && !parent_space) ||
                    (c == NC_NAMESPACE && id != WS_ID_SPACE && id <= 255) ||
                    (c != NC_NAMESPACE && (id == WS_ID_SPACE || id == WS_ID_SPACE_HIDDEN));
        if (gone) {
            tree_delete_item(host, item);
            // The item no longer exists, so its children must not be visited.
            return;
        }
        if (c == NC_NAMESPACE && id == WS_ID_SPACE) sync_space(tree, item, explorer_space_of_node(node), false);
    }
    sync_expanded_children(tree, item);
}

int refresh(HWND tree, HTREEITEM item, uint32_t id, const node_provider*) {
    // Other identifiers need no work of their own, because sync_item descends from the two roots
    // through the expanded items.
    if (id != WS_ID_ROOT && id != WS_ID_SESSION) return 0;
    if (!explorer_scope_lock(false, explorer_scope_global)) return 0;
    sync_item(tree, item);
    explorer_scope_lock(true, explorer_scope_global);
    return 0;
}

char16_t separator(HWND, HTREEITEM) { return u'.'; }

void init(HWND tree, const char16_t*, void* argument) {
    auto* c = static_cast<explorer_context*>(argument);
    add_root(tree, u"#", WS_ID_ROOT, TVI_FIRST);
    // A null context counts as no preview, so both roots are added.
    if (!c || !(c->options & EXPLORER_OPT_PREVIEW)) add_root(tree, u"\u2395SE", WS_ID_SESSION, TVI_LAST);
}

void refresh_selected(HWND tree, HTREEITEM item, explorer_context* c) {
    // Refills the list already standing and does nothing without one, whereas select passes 0 and
    // so has a list created.
    if (HWND list = object_list_of(c)) ws_show_content(tree, item, list, c);
}

void select(HWND tree, HTREEITEM item, explorer_context* c) {
    // The caption is cleared first because ws_show_content sets it just for roots, namespaces and
    // categories; otherwise a selected variable would keep the previous location.
    if (c && c->caption) c->caption(nullptr, nullptr);
    // A variable or function selected shows no editor inside the container:
    // edit windows here are the session's own, so it is opened by
    // activation (Enter or a double click, explorer_edit_selection).
    ws_show_content(tree, item, 0, c);
}

int leave(HWND, HTREEITEM, HTREEITEM, explorer_context* c) {
    object_list_destroy(c);
    return 1;   // no editor form stands in the container to refuse
}

intptr_t command(HWND, HTREEITEM, explorer_context* c, WPARAM wp, LPARAM lp) {
    HWND target = c ? object_list_container(c) : 0;
    return target ? SendMessageW(target, WM_COMMAND, wp, lp) : 0;
}

int menu_init(HWND, HTREEITEM, HMENU menu, explorer_context* c) { return object_list_menu_init(menu, c); }

}  // namespace

// The initialisers are positional, so they must follow the field order of node_provider, with null
// for each callback not offered. The range 0 to 255 decides which items come here.
const node_provider workspace_provider = {
    0, 255, separator, refresh, init, expand, nullptr, nullptr, nullptr, nullptr, refresh_selected, select, leave,
    command, nullptr, menu_init, nullptr,
};

uint32_t category_mask(uint32_t id) {
    // The bit number is a name class, matching the 1u << c test in ws_child_id. The remainder
    // keeps the shift below 32: an identifier of 29 would give 35 % 32 = 3, so bit 3. The
    // functions category takes bit 4 as well, since it lists two classes.
    uint32_t m = 1u << ((id + 6) % 32);
    return id == WS_ID_FNS ? m | (1u << 4) : m;
}

// Accepts null, so a failed lookup can be passed straight in. A node of a fitting class whose
// value is no namespace also gives null.
pocket* explorer_space_of_node(pocket* node) {
    if (!node) return nullptr;
    unsigned c = sn_class(node);
    if (c != NC_NAMESPACE && c != NC_SPACE_LIKE && c != NC_SPACE_LIKE2) return nullptr;
    pocket* ns = space_of_ref(sn_value(node));
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

// Looks the text up as one name in this space alone; dots are not split.
pocket* explorer_name_in(pocket* space, const char16_t* name) {
    size_t n = 0;
    while (name[n]) n++;
    return find_in(space, name, n);
}

pocket* explorer_space_at(const char16_t* path) {
    const char16_t* last;
    size_t n;
    pocket* ns = walk(path, &last, &n);
    // The last element gets the same step as the others, so "#" and "##" work at the end of a path
    // too.
    return ns ? step(ns, last, n) : nullptr;
}

pocket* explorer_space_at_noting(const char16_t* path, explorer_hops* hops) {
    hops->count = 0;
    hop_log = hops;
    pocket* ns = explorer_space_at(path);
    // Cleared again so that later walks do not write into the caller's record.
    hop_log = nullptr;
    return ns;
}

pocket* explorer_node_at(const char16_t* path) {
    const char16_t* last;
    size_t n;
    pocket* ns = walk(path, &last, &n);
    // The namespace is tested first, as walk sets last and n only on success. Roots and an empty
    // last element give null because no name node stands for them.
    if (!ns || !n || (n == 1 && last[0] == u'#') || is_session_text(last, n)) return nullptr;
    return find_in(ns, last, n);
}

bool explorer_is_space_path(const char16_t* path) {
    if (path[0] == u'#' && !path[1]) return true;
    size_t n = 0;
    while (path[n]) n++;
    if (is_session_text(path, n)) return session_namespace() != nullptr;
    // Compares the unfolded class, so the space-like classes that explorer_node_class reports as
    // namespaces are not accepted here.
    return explorer_node_at(path) && sn_class(explorer_node_at(path)) == NC_NAMESPACE;
}

// A null node starts the sequence and null ends it. A null space yields no names, so loops over it
// simply do not run.
pocket* explorer_next_name(pocket* space, pocket* node) {
    pocket* h = space ? space_tree(space) : nullptr;
    return h ? symtree_next_in(h, node) : nullptr;
}

unsigned explorer_node_class(pocket* node) {
    unsigned c = sn_class(node);
    return c == NC_SPACE_LIKE || c == NC_SPACE_LIKE2 ? NC_NAMESPACE : c;
}

bool explorer_space_has_class(pocket* space, uint32_t mask) {
    for (pocket* n = explorer_next_name(space, nullptr); n; n = explorer_next_name(space, n))
        if (mask & (1u << explorer_node_class(n))) return true;
    return false;
}

int name_class_icon(pocket* node) {
    if (!node) return 0;
    // Uses the unfolded class, so space-like nodes fall to the default icon 0. The results index
    // the table in name_class_icon_name, and the two must stay in step.
    switch (sn_class(node)) {
        case NC_VARIABLE: return 1;
        case NC_FUNCTION: return 2;
        case NC_OPERATOR: return 3;
        case NC_METHOD: return 10;
        case NC_PROPERTY: return 11;
        case NC_SYSTEM: return 5;
        case NC_NAMESPACE: {
            pocket* ns = explorer_space_of_node(node);
            if (!ns) return 4;
            if ((ns_flags(ns) & (NSF_CLASS | NSF_INSTANCE)) && has_aux_attribute(ns)) return 12;
            return pword(ns, NS_GUI) ? 5 : 4;
        }
        default: return 0;
    }
}

const char16_t* name_class_icon_name(int index, bool small) {
    static const char16_t* const names[][2] = {
        {u"NoClassIcon", u"sNoClassIcon"}, {u"VarIcon", u"sVarIcon"},       {u"FunIcon", u"sFunIcon"},
        {u"OpIcon", u"OpIcon"},            {u"NSIcon", u"sNSIcon"},         {u"NSGUIIcon", u"sNSGUIIcon"},
        {u"NSOpenIcon", u"NSOpenIcon"},    {u"GUIOpenIcon", u"GUIOpenIcon"}, {u"TlibIcon", u"TlibIcon"},
        {u"aplIcon", u"metaDataIcon"},     {u"MethodIcon", u"MethodIcon"},  {u"PropIcon", u"PropIcon"},
        {u"ClassIcon", u"ClassIcon"},      {u"PublicFunIcon", u"sPublicFunIcon"},
        {u"PrivateFunIcon", u"sPrivateFunIcon"}, {u"OutlineIcon", u"sOutlineIcon"},
    };
    // The bound 16 is the number of rows, so it has to change together with the table.
    return index >= 0 && index < 16 ? names[index][small ? 1 : 0] : nullptr;
}

// Returns the identifier for a new item, or 0 when the name gets none: its class is outside the
// mask or its namespace cannot be reached. Classes other than namespaces give class plus 10, so
// class 3 becomes 13.
uint32_t ws_child_id(HWND tree, pocket* node, uint32_t mask) {
    unsigned c = explorer_node_class(node);
    if (!(mask & (1u << c))) return 0;
    if (c != NC_NAMESPACE) return c + 10;
    pocket* ns = explorer_space_of_node(node);
    if (!ns) return 0;
    // Tested before the script case, so a namespace with this flag is hidden even if it has the
    // attribute.
    if (ns_flags(ns) & (1ull << 63)) return WS_ID_SPACE_HIDDEN;
    HWND host = GetParent(tree);
    // The script identifier is given out only if a provider of this host owns it; otherwise the
    // namespace is shown as an ordinary one.
    if (has_aux_attribute(ns) && wstree_owns(host, WS_ID_SCRIPT)) return WS_ID_SCRIPT;
    return WS_ID_SPACE;
}

bool ws_has_children(pocket* node) {
    pocket* ns = explorer_space_of_node(node);
    if (!ns) return false;
    // Comes before the flag test, so such a namespace gets a button even when flagged or without
    // names.
    if (has_aux_attribute(ns)) return true;
    if (ns_flags(ns) & (1ull << 63)) return false;
    return explorer_space_has_class(ns, MASK_ALL);
}

pocket* tree_item_name_node(HWND tree, HTREEITEM item) {
    // Null therefore means either that the lock was refused or that the path leads to no name.
    if (!explorer_scope_lock(false, explorer_scope_global)) return nullptr;
    pocket* n = explorer_node_at(tree_item_path(tree, item));
    explorer_scope_lock(true, explorer_scope_global);
    return n;
}

// Returns 1 when content was shown. Items for single names return 0 before a list is created, so
// selecting one builds nothing.
int ws_show_content(HWND tree, HTREEITEM item, HWND list, explorer_context* c) {
    uint32_t id = tree_item_id(tree, item);
    uint32_t mask;
    if (id == WS_ID_ROOT || id == WS_ID_SESSION || id == WS_ID_SPACE) mask = MASK_ALL;
    else if (id == WS_ID_VARS || id == WS_ID_FNS || id == WS_ID_OPS || id == WS_ID_SPACES) mask = category_mask(id);
    else return 0;
    if (!c) return 0;
    if (!list) list = object_list_create(c);
    if (!list) return 0;
    const char16_t* path = tree_item_path(tree, item);
    int64_t used = object_list_fill(list, path, mask, c->mode);
    object_list_update_status(c, used, list);
    if (c->caption) c->caption(tree_item_path(tree, item), explorer_scope_global ? u" (Global Scope)" : u" (Local Scope)");
    return 1;
}
