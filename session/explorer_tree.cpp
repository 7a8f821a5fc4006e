// The workspace tools' tree host: provider ranges and the routing of item
// events to them, item records, paths, keys, and expansion to a depth limit.
#include "explorer_tree.h"
#include "explorer_drop.h"
#include "apl_edit.h"
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "config.h"
#include "root.h"
#include "util.h"
#include "../platform/resources/resources.h"
#include "../gui/window_classes.h"
#include "../platform/windows/controls.h"

HWND explorer_tree_host = 0;

namespace {

constexpr size_t TEXT_UNITS = 256;
constexpr size_t PATH_UNITS = 4096;   // longest path built (tuned: 255 levels of 15 units)
constexpr int TREE_CONTROL_ID = -1;

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

bool same_text(const char16_t* a, const char16_t* b, bool fold) {
    for (;; a++, b++) {
        char16_t x = *a, y = *b;
        if (fold) {
            if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
            if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        }
        if (x != y) return false;
        if (!x) return true;
    }
}

HWND tree_host(HWND tree) { return GetParent(tree); }

LRESULT tsend(HWND tree, unsigned msg, WPARAM wp, LPARAM lp) { return SendMessageW(tree, msg, wp, lp); }

uint32_t depth_limit = 0;
int wait_nesting = 0;

// The commands of one key: Ctrl's commands come besides the plain ones.
void send_key_commands(HWND host, int vk) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    if (ctrl) {
        int c = vk == 'A' ? 31 : vk == 'C' ? 14 : vk == 'G' ? 26 : 0;
        if (c) SendMessageW(host, WM_COMMAND, WPARAM(c), 0);
    }
    int c = explorer_key_command(vk, false, alt);
    if (c) SendMessageW(host, WM_COMMAND, WPARAM(c), 0);
}

void create_control(HWND host, wstree_data* d) {
    uint32_t options = d->context ? d->context->options : 0;
    uint32_t ex = (options & EXPLORER_OPT_NO_EDGE) ? 0 : WS_EX_CLIENTEDGE;
    uint32_t style = (options & EXPLORER_OPT_PREVIEW)
                         ? WS_CHILD | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_HASBUTTONS
                         : WS_CHILD | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASLINES |
                               TVS_HASBUTTONS;
    d->tree = CreateWindowExW(ex, u"SysTreeView32", u"", style, 0, 0, 0, 0, host, uintptr_t(intptr_t(TREE_CONTROL_ID)),
                              program_instance(), nullptr);
    if ((options & EXPLORER_OPT_PREVIEW) && d->context && d->context->font)
        SendMessageW(d->tree, WM_SETFONT, WPARAM(d->context->font), 0);
    ShowWindow(d->tree, SW_SHOW);
}

LRESULT on_notify(HWND host, wstree_data* d, NMHDR* h) {
    if (!d || h->hwndFrom != d->tree) return 0;
    HWND tree = d->tree;
    switch (int(h->code)) {
        case TVN_DELETEITEMW: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(h);
            free(reinterpret_cast<void*>(nm->itemOld.lParam));
            return 0;
        }
        case TVN_ENDLABELEDITW: {
            auto* di = reinterpret_cast<NMTVDISPINFOW*>(h);
            node_provider* p = wstree_range_node(host, di->item.hItem);
            return p->rename ? p->rename(tree, di->item.hItem, di->item.pszText) : 0;
        }
        case TVN_BEGINLABELEDITW:
            // the label editor is made once this is answered
            PostMessageW(host, LABEL_EDIT_STARTS, WPARAM(tree), LPARAM(TVN_BEGINLABELEDITW));
            return 0;
        case TVN_BEGINDRAGW:
        case TVN_BEGINRDRAGW: return 0;   // the tree is only a drop target
        case TVN_ITEMEXPANDINGW: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(h);
            HTREEITEM item = nm->itemNew.hItem;
            if ((nm->action & 3) == TVE_EXPAND) return wstree_expand_item(host, item, !d->expanding_all) ? 0 : 1;
            node_provider* p = wstree_range_node(host, item);
            return p->collapse && !p->collapse(tree, item) ? 1 : 0;
        }
        case TVN_SELCHANGEDW: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(h);
            if (nm->action == TVC_BYMOUSE) SetFocus(tree);
            wstree_on_select_change(host, nm->itemOld.hItem, nm->itemNew.hItem);
            return 0;
        }
        case TVN_KEYDOWN: send_key_commands(host, reinterpret_cast<NMTVKEYDOWN*>(h)->wVKey); return 0;
        default: return 0;
    }
}

LRESULT CALLBACK_host(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    wstree_data* d = wstree_of(w);
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            auto* nd = static_cast<wstree_data*>(calloc(1, sizeof(wstree_data)));
            nd->context = static_cast<explorer_context*>(cs->lpCreateParams);
            SetWindowLongPtrW(w, GWLP_USERDATA, intptr_t(nd));
            create_control(w, nd);
            return 0;
        }
        case WM_SIZE:
            if (d) MoveWindow(d->tree, 0, 0, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF), 1);
            return 0;
        case WM_SETFOCUS:
            if (d) SetFocus(d->tree);
            return 0;
        case WM_SETFONT:
            if (d) SendMessageW(d->tree, WM_SETFONT, wp, lp);
            return 0;
        case WM_COMMAND: return SendMessageW(GetParent(w), msg, wp, lp);
        case WM_CONTEXTMENU: {
            if (!d) return 0;
            HTREEITEM c = tree_caret(d->tree);
            if (!c) return 0;
            node_provider* p = wstree_range_node(w, c);
            if (p->context_menu) p->context_menu(d->tree, c, int(int16_t(lp & 0xFFFF)), int(int16_t(lp >> 16)));
            return 0;
        }
        case WM_NOTIFY: return on_notify(w, d, reinterpret_cast<NMHDR*>(lp));
        case LABEL_EDIT_STARTS: subclass_label_editor(HWND(wp), lp); return 0;
        case EXPLORER_DROP_ASK: return 1;
        case EXPLORER_DROP: return explorer_tree_drop(w, HWND(wp), HGLOBAL(lp));
        case EXPLORER_DRAG_OVER: return explorer_tree_drag_over(w, HWND(wp), HGLOBAL(lp));
        case WM_NCDESTROY:
            if (d) {
                // the control's items went first; the providers' copies and the prefix go now
                for (node_provider* p = d->providers; p;) {
                    node_provider* n = p->next;
                    free(p);
                    p = n;
                }
                free(d->prefix);
                free(d);
                SetWindowLongPtrW(w, GWLP_USERDATA, 0);
            }
            if (explorer_tree_host == w) explorer_tree_host = 0;
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* host_class() {
    static char16_t name[80];
    if (!name[0]) {
        const char16_t* n = instance_class_name(u"TavrelWSTree");
        size_t k = 0;
        for (; n[k] && k + 1 < 80; k++) name[k] = n[k];
        name[k] = 0;
    }
    WNDCLASSW info;
    if (!GetClassInfoW(program_instance(), name, &info)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CALLBACK_host;
        wc.hInstance = program_instance();
        wc.lpszClassName = name;
        register_listed_class(&wc);
    }
    return name;
}

}  // namespace

// ---- the host ----

HWND wstree_create(HWND parent, explorer_context* context, int id) {
    HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, host_class(), u"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                             0, 0, 0, parent, uintptr_t(intptr_t(id)), program_instance(), context);
    if (w && context) context->tree = w;
    return w;
}

wstree_data* wstree_of(HWND host) {
    if (!host || !IsWindow(host)) return nullptr;
    WNDCLASSW info;
    char16_t cls[96];
    if (!GetClassNameW(host, cls, 96) || !same_text(cls, host_class(), false)) return nullptr;
    (void)info;
    return reinterpret_cast<wstree_data*>(GetWindowLongPtrW(host, GWLP_USERDATA));
}

node_provider* wstree_add_provider(HWND host, const node_provider* p, const char16_t* prefix, void* argument) {
    wstree_data* d = wstree_of(host);
    if (!d) return nullptr;
    for (node_provider* q = d->providers; q; q = q->next)
        if (p->first <= q->last && q->first <= p->last) system_error_detail(750, 1);
    auto* copy = static_cast<node_provider*>(malloc(sizeof(node_provider)));
    *copy = *p;
    copy->next = d->providers;
    d->providers = copy;
    if (prefix) wstree_set_path_prefix(host, prefix);
    if (copy->init) copy->init(d->tree, d->prefix, argument);
    return copy;
}

node_provider* wstree_provider_of_id(HWND host, uint32_t id) {
    wstree_data* d = wstree_of(host);
    for (node_provider* p = d ? d->providers : nullptr; p; p = p->next)
        if (id >= p->first && id <= p->last) return p;
    return nullptr;
}

bool wstree_owns(HWND host, uint32_t id) { return wstree_provider_of_id(host, id) != nullptr; }

node_provider* wstree_range_node(HWND host, HTREEITEM item) {
    wstree_data* d = wstree_of(host);
    node_provider* p = wstree_provider_of_id(host, d ? tree_item_id(d->tree, item) : 0);
    if (!p) system_error_detail(750, 2);
    return p;
}

int wstree_for_each_in_range(HWND host, wstree_visitor visit, uint32_t id, void* argument) {
    wstree_data* d = wstree_of(host);
    node_provider* p = wstree_provider_of_id(host, id);
    if (!d || !p) return 0;
    HWND tree = d->tree;
    HTREEITEM item = HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item) {
        // the visitor may delete the item: take the next one first
        HTREEITEM next = HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, LPARAM(item)));
        uint32_t k = tree_item_id(tree, item);
        if (k >= p->first && k <= p->last) {
            if (int r = visit(tree, item, k, argument)) return r;
            if (!IsWindow(tree)) return 0;
        }
        item = next;
    }
    return 0;
}

namespace {
int refresh_visitor(HWND tree, HTREEITEM item, uint32_t id, void* argument) {
    auto* p = static_cast<node_provider*>(argument);
    return p->refresh(tree, item, id, p);
}
}  // namespace

void wstree_refresh_range(HWND host, uint32_t id) {
    node_provider* p = wstree_provider_of_id(host, id);
    if (!p) system_error_detail(750, 2);
    if (p->refresh) wstree_for_each_in_range(host, refresh_visitor, id, p);
}

void wstree_refresh(explorer_context* c) {
    if (!c) return;
    HWND host = c->tree;
    wstree_data* d = wstree_of(host);
    if (!d) return;
    if (HTREEITEM caret = tree_caret(d->tree)) {
        node_provider* p = wstree_range_node(host, caret);
        if (p->refresh_selected) p->refresh_selected(d->tree, caret, c);
    }
    for (node_provider* p = d->providers; p; p = p->next)
        if (p->refresh) wstree_for_each_in_range(host, refresh_visitor, p->first, p);
}

int wstree_expand_item(HWND host, HTREEITEM item, bool select) {
    wstree_data* d = wstree_of(host);
    if (!d || !item) return 0;
    if (select) {
        TVITEMW t{};
        t.mask = TVIF_STATE;
        t.hItem = item;
        t.state = t.stateMask = TVIS_SELECTED;
        tsend(d->tree, TVM_SETITEMW, 0, LPARAM(&t));
        tsend(d->tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    }
    node_provider* p = wstree_range_node(host, item);
    if (!p->expand) return 1;
    tree_delete_children(host, item);
    return p->expand(d->tree, item);
}

void wstree_on_select_change(HWND host, HTREEITEM old_item, HTREEITEM new_item) {
    wstree_data* d = wstree_of(host);
    if (!d) return;
    if (old_item) {
        node_provider* p = wstree_provider_of_id(host, tree_item_id(d->tree, old_item));
        if (p && p->leave && !p->leave(d->tree, old_item, new_item, d->context)) return;
    }
    if (d->busy || !new_item) return;
    node_provider* p = wstree_range_node(host, new_item);
    if (p->select) p->select(d->tree, new_item, d->context);
}

HTREEITEM wstree_select_path(HWND host, const char16_t* path) {
    wstree_data* d = wstree_of(host);
    if (!d) return 0;
    HTREEITEM item = tree_find_path(d->tree, path);
    if (!item) return 0;
    wstree_expand_item(host, item, false);
    tsend(d->tree, TVM_EXPAND, TVE_EXPAND, LPARAM(item));
    tsend(d->tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    return item;
}

bool wstree_set_path_prefix(HWND host, const char16_t* text) {
    wstree_data* d = wstree_of(host);
    if (!d) return false;
    size_t n = length(text);
    auto* copy = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    memcpy(copy, text, n * sizeof(char16_t));
    copy[n] = 0;
    free(d->prefix);
    d->prefix = copy;
    return true;
}

intptr_t wstree_command(HWND host, WPARAM wp, LPARAM lp) {
    wstree_data* d = wstree_of(host);
    HTREEITEM c = d ? tree_caret(d->tree) : 0;
    if (!c) return 0;
    node_provider* p = wstree_range_node(host, c);
    return p->command ? p->command(d->tree, c, d->context, wp, lp) : 0;
}

int wstree_menu_init(HWND host, HMENU menu) {
    wstree_data* d = wstree_of(host);
    HTREEITEM c = d ? tree_caret(d->tree) : 0;
    if (!c) return 1;
    node_provider* p = wstree_range_node(host, c);
    return p->menu_init ? p->menu_init(d->tree, c, menu, d->context) : 1;
}

int wstree_close_check(HWND host) {
    wstree_data* d = wstree_of(host);
    HTREEITEM c = d ? tree_caret(d->tree) : 0;
    if (!c) return 0;
    node_provider* p = wstree_range_node(host, c);
    return p->leave ? p->leave(d->tree, c, 0, d->context) : 1;
}

// ---- items ----

tree_item_data* tree_item_param(HWND tree, HTREEITEM item) {
    if (!item || item == TVI_ROOT) return nullptr;
    TVITEMW t{};
    t.mask = TVIF_PARAM;
    t.hItem = item;
    if (!tsend(tree, TVM_GETITEMW, 0, LPARAM(&t))) return nullptr;
    return reinterpret_cast<tree_item_data*>(t.lParam);
}

uint32_t tree_item_id(HWND tree, HTREEITEM item) {
    tree_item_data* d = tree_item_param(tree, item);
    return d ? d->id : 0;
}

void tree_item_set_id(HWND tree, HTREEITEM item, uint32_t id) {
    if (tree_item_data* d = tree_item_param(tree, item)) d->id = id;
}

const char16_t* tree_item_text(HWND tree, HTREEITEM item) {
    static char16_t text[TEXT_UNITS];
    text[0] = 0;
    TVITEMW t{};
    t.mask = TVIF_TEXT;
    t.hItem = item;
    t.pszText = text;
    t.cchTextMax = int(TEXT_UNITS);
    tsend(tree, TVM_GETITEMW, 0, LPARAM(&t));
    return text;
}

HTREEITEM tree_item_parent(HWND tree, HTREEITEM item) {
    return HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(item)));
}
HTREEITEM tree_first_child(HWND tree, HTREEITEM item) {
    return item ? HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item)))
                : HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}
HTREEITEM tree_next_sibling(HWND tree, HTREEITEM item) {
    return HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)));
}
HTREEITEM tree_caret(HWND tree) { return HTREEITEM(tsend(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

namespace {
HTREEITEM find_child(HWND tree, HTREEITEM parent, const char16_t* text, bool fold_system) {
    for (HTREEITEM c = tree_first_child(tree, parent == TVI_ROOT ? 0 : parent); c; c = tree_next_sibling(tree, c)) {
        const char16_t* t = tree_item_text(tree, c);
        bool fold = fold_system && t[0] == u'\u2395' && text[0] == u'\u2395';
        if (same_text(t, text, fold)) return c;
    }
    return 0;
}
}  // namespace

HTREEITEM tree_find_child(HWND tree, HTREEITEM parent, const char16_t* text) {
    return find_child(tree, parent, text, true);
}
HTREEITEM tree_find_child_exact(HWND tree, HTREEITEM parent, const char16_t* text) {
    return find_child(tree, parent, text, false);
}

HTREEITEM tree_item_set_data(HWND tree, const TVINSERTSTRUCTW* record, uint32_t id, const void* extra,
                             uint64_t length) {
    HTREEITEM found = tree_find_child(tree, record->hParent, record->item.pszText);
    if (found) {
        tree_item_data* d = tree_item_param(tree, found);
        if (d) {
            if (d->length != length) system_error_detail(750, 3);
            if (length) memcpy(d->extra, extra, length);
            d->id = id;
        }
        TVITEMW t = record->item;
        t.hItem = found;
        t.mask &= ~unsigned(TVIF_PARAM);
        tsend(tree, TVM_SETITEMW, 0, LPARAM(&t));
        return found;
    }
    auto* d = static_cast<tree_item_data*>(malloc(16 + (length ? length : 0) + 8));
    d->id = id;
    d->length = length;
    if (length) memcpy(d->extra, extra, length);
    TVINSERTSTRUCTW in = *record;
    in.item.mask |= TVIF_PARAM;
    in.item.lParam = LPARAM(d);
    HTREEITEM item = HTREEITEM(tsend(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
    if (!item) free(d);
    return item;
}

const char16_t* tree_item_path(HWND tree, HTREEITEM item) {
    static char16_t path[PATH_UNITS];
    HWND host = tree_host(tree);
    wstree_data* d = wstree_of(host);
    char16_t sep = u'.';
    if (node_provider* p = wstree_provider_of_id(host, tree_item_id(tree, item)); p && p->separator)
        sep = p->separator(tree, item);
    // texts from the item up, then written root first
    const char16_t* parts[256];
    size_t lengths[256];
    static char16_t store[PATH_UNITS];
    size_t used = 0, n = 0;
    for (HTREEITEM h = item; h && n < 256; h = tree_item_parent(tree, h)) {
        const char16_t* t = tree_item_text(tree, h);
        if (t[0] == u'[') continue;
        size_t k = length(t);
        if (used + k + 1 > PATH_UNITS) break;
        memcpy(store + used, t, k * sizeof(char16_t));
        parts[n] = store + used;
        lengths[n++] = k;
        used += k;
    }
    size_t at = 0;
    auto put = [&](const char16_t* s, size_t k) {
        for (size_t i = 0; i < k && at + 1 < PATH_UNITS; i++) path[at++] = s[i];
    };
    if (d && d->prefix && d->prefix[0]) {
        put(d->prefix, length(d->prefix));
        if (n) put(&sep, 1);
    }
    for (size_t i = n; i-- > 0;) {
        put(parts[i], lengths[i]);
        if (i) put(&sep, 1);
    }
    path[at] = 0;
    return path;
}

HTREEITEM tree_find_path(HWND tree, const char16_t* path) {
    HWND host = tree_host(tree);
    char16_t part[TEXT_UNITS];
    HTREEITEM item = TVI_ROOT;
    const char16_t* s = path;
    while (true) {
        size_t k = 0;
        while (*s && *s != u'.') {
            if (k + 1 < TEXT_UNITS) part[k++] = *s;
            s++;
        }
        part[k] = 0;
        HTREEITEM found = tree_find_child(tree, item, part);
        if (!found) return 0;
        if (!*s) return found;
        s++;
        if (!tree_item_expanded(tree, found)) {
            wstree_expand_item(host, found, false);
            tsend(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(found));
        }
        item = found;
    }
}

void tree_select_parent(HWND host) {
    wstree_data* d = wstree_of(host);
    if (!d) return;
    HTREEITEM c = tree_caret(d->tree);
    HTREEITEM p = c ? tree_item_parent(d->tree, c) : 0;
    if (p) tsend(d->tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(p));
}

void tree_delete_item(HWND host, HTREEITEM item) {
    wstree_data* d = wstree_of(host);
    if (!d || !item) return;
    d->busy++;
    tree_delete_children(host, item);
    tsend(d->tree, TVM_DELETEITEM, 0, LPARAM(item));
    d->busy--;
}

void tree_delete_children(HWND host, HTREEITEM item) {
    wstree_data* d = wstree_of(host);
    if (!d) return;
    d->busy++;
    while (HTREEITEM c = tree_first_child(d->tree, item)) tree_delete_item(host, c);
    d->busy--;
}

int tree_item_depth(HWND tree, HTREEITEM item) {
    int n = 0;
    for (HTREEITEM h = item; h; h = tree_item_parent(tree, h)) n++;
    return n;
}

bool tree_item_expanded(HWND tree, HTREEITEM item) {
    return (tsend(tree, TVM_GETITEMSTATE, WPARAM(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void tree_set_children(HWND tree, HTREEITEM item, int children) {
    TVITEMW t{};
    t.mask = TVIF_CHILDREN;
    t.hItem = item;
    t.cChildren = children;
    tsend(tree, TVM_SETITEMW, 0, LPARAM(&t));
}

// ---- Explorer-wide ----

uint32_t explorer_depth_limit() {
    if (!depth_limit) {
        const char16_t* v = config_value(u"EXPLORER_DEPTH_LIMIT");
        uint32_t n = 0;
        bool any = false;
        for (; v && *v >= u'0' && *v <= u'9'; v++) {
            n = n * 10 + uint32_t(*v - u'0');
            any = true;
        }
        depth_limit = any && n ? n : EXPLORER_DEPTH_DEFAULT;
    }
    return depth_limit;
}

void explorer_depth_limit_reset() { depth_limit = 0; }

void tree_expand_levels(HWND tree, HTREEITEM item, bool recursive, bool select) {
    if (uint32_t(tree_item_depth(tree, item)) >= explorer_depth_limit()) return;
    if (weak_interrupt_waiting()) return;   // the cancel window's way out
    HWND host = tree_host(tree);
    wstree_expand_item(host, item, select);
    tsend(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(item));
    if (!recursive) return;
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c))
        tree_expand_levels(tree, c, true, false);
}

void wstree_expand_all() {
    wstree_data* d = wstree_of(explorer_tree_host);
    if (!d) return;
    HTREEITEM c = tree_caret(d->tree);
    if (!c) return;
    explorer_wait_cursor(true);
    SendMessageW(d->tree, WM_SETREDRAW, 0, 0);
    d->expanding_all = 1;
    tree_expand_levels(d->tree, c, true, true);
    d->expanding_all = 0;
    SendMessageW(d->tree, WM_SETREDRAW, 1, 0);
    InvalidateRect(d->tree, nullptr, 1);
    explorer_wait_cursor(false);
    *weak_interrupt_pending_flag = 0;
}

void explorer_wait_cursor(bool on) {
    wait_nesting += on ? 1 : -1;
    if (wait_nesting < 0) wait_nesting = 0;
    SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(wait_nesting ? 32514 : 32512)));
}

int explorer_key_command(int vk, bool ctrl, bool alt) {
    if (ctrl) {
        if (vk == 'A') return 31;
        if (vk == 'C') return 14;
        if (vk == 'G') return 26;
    }
    if (alt) return vk == VK_RETURN ? 21 : 0;
    switch (vk) {
        case VK_BACK: return 22;
        case VK_DELETE: return 12;
        case VK_F2: return 18;
        case 0x72: return 20;   // F3
        case 0x74: return 10;   // F5
        default: return 0;
    }
}
