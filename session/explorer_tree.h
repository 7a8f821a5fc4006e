// The tree window of the workspace tools ("TavrelWSTree"): a host around a
// tree view whose items are filled on demand by node providers, each owning
// a range of item identifiers; the item records, paths, key commands and
// Expand All.
#pragma once
#include <cstdint>
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/menu.h"

struct explorer_context;
struct node_provider;

// 16 words: the caller's record is copied, so a table may be a constant.
struct node_provider {
    uint32_t first, last;
    char16_t (*separator)(HWND tree, HTREEITEM item);
    int (*refresh)(HWND tree, HTREEITEM item, uint32_t id, const node_provider* p);
    void (*init)(HWND tree, const char16_t* prefix, void* argument);
    int (*expand)(HWND tree, HTREEITEM item);
    int (*collapse)(HWND tree, HTREEITEM item);
    intptr_t (*rename)(HWND tree, HTREEITEM item, const char16_t* text);
    void (*context_menu)(HWND tree, HTREEITEM item, int x, int y);
    void* own9;
    void (*refresh_selected)(HWND tree, HTREEITEM item, explorer_context* c);
    void (*select)(HWND tree, HTREEITEM item, explorer_context* c);
    int (*leave)(HWND tree, HTREEITEM old_item, HTREEITEM new_item, explorer_context* c);
    intptr_t (*command)(HWND tree, HTREEITEM item, explorer_context* c, WPARAM wp, LPARAM lp);
    void* own14;
    int (*menu_init)(HWND tree, HTREEITEM item, HMENU menu, explorer_context* c);
    node_provider* next;
};
static_assert(sizeof(node_provider) == 16 * 8, "a provider is 16 words");

// What the Explorer and its panes share (the frame fills it).
struct explorer_context {
    HWND container, tree, notify;
    HFONT font;
    int32_t mode;
    uint32_t options;
    int32_t bytes_used, bytes_selected, object_count;
    void (*status)(explorer_context* c);
    void (*caption)(const char16_t* location, const char16_t* suffix);
};
constexpr uint32_t EXPLORER_OPT_NO_EDGE = 0x40000, EXPLORER_OPT_PREVIEW = 0x80000;

struct wstree_data {
    HWND tree;
    uint8_t expanding_all;
    int32_t busy;
    explorer_context* context;
    node_provider* providers;
    char16_t* prefix;
};

// Each item's parameter: identifier, length of the extra data, the data.
struct tree_item_data {
    uint32_t id;
    uint64_t length;
    uint8_t extra[1];
};

constexpr uint32_t EXPLORER_DEPTH_DEFAULT = 48;

// ---- the host ----
HWND wstree_create(HWND parent, explorer_context* context, int id);
wstree_data* wstree_of(HWND host);
node_provider* wstree_add_provider(HWND host, const node_provider* p, const char16_t* prefix, void* argument);
// The provider whose range holds the item's identifier (system error 750.2 when none).
node_provider* wstree_range_node(HWND host, HTREEITEM item);
node_provider* wstree_provider_of_id(HWND host, uint32_t id);   // null when none
bool wstree_owns(HWND host, uint32_t id);
typedef int (*wstree_visitor)(HWND tree, HTREEITEM item, uint32_t id, void* argument);
int wstree_for_each_in_range(HWND host, wstree_visitor visit, uint32_t id, void* argument);
void wstree_refresh(explorer_context* c);
void wstree_refresh_range(HWND host, uint32_t id);
int wstree_expand_item(HWND host, HTREEITEM item, bool select);
HTREEITEM wstree_select_path(HWND host, const char16_t* path);
bool wstree_set_path_prefix(HWND host, const char16_t* text);
intptr_t wstree_command(HWND host, WPARAM wp, LPARAM lp);
int wstree_menu_init(HWND host, HMENU menu);
int wstree_close_check(HWND host);
void wstree_on_select_change(HWND host, HTREEITEM old_item, HTREEITEM new_item);

// ---- items ----
HTREEITEM tree_item_set_data(HWND tree, const TVINSERTSTRUCTW* record, uint32_t id, const void* extra,
                             uint64_t length);
HTREEITEM tree_find_child(HWND tree, HTREEITEM parent, const char16_t* text);
HTREEITEM tree_find_child_exact(HWND tree, HTREEITEM parent, const char16_t* text);
tree_item_data* tree_item_param(HWND tree, HTREEITEM item);
uint32_t tree_item_id(HWND tree, HTREEITEM item);
void tree_item_set_id(HWND tree, HTREEITEM item, uint32_t id);
const char16_t* tree_item_text(HWND tree, HTREEITEM item);
const char16_t* tree_item_path(HWND tree, HTREEITEM item);
HTREEITEM tree_find_path(HWND tree, const char16_t* path);
void tree_select_parent(HWND host);
void tree_delete_item(HWND host, HTREEITEM item);
void tree_delete_children(HWND host, HTREEITEM item);
int tree_item_depth(HWND tree, HTREEITEM item);
bool tree_item_expanded(HWND tree, HTREEITEM item);
void tree_set_children(HWND tree, HTREEITEM item, int children);
HTREEITEM tree_item_parent(HWND tree, HTREEITEM item);
HTREEITEM tree_first_child(HWND tree, HTREEITEM item);
HTREEITEM tree_next_sibling(HWND tree, HTREEITEM item);
HTREEITEM tree_caret(HWND tree);

// ---- Explorer-wide ----
// The depth limit of expansion: "EXPLORER_DEPTH_LIMIT", else 48.
uint32_t explorer_depth_limit();
void explorer_depth_limit_reset();   // read again at the next use (tests)
void tree_expand_levels(HWND tree, HTREEITEM item, bool recursive, bool select);
void wstree_expand_all();
extern HWND explorer_tree_host;        // the Explorer's tree host, remembered by the frame
// The command a tree or list key sends (0 none); extra: Ctrl+G's 26 is sent besides.
int explorer_key_command(int vk, bool ctrl, bool alt);
// Icon index of a name node's class.
int name_class_icon(struct pocket* node);
// The resource name of an icon index's 32 by 32 (or, small, 16 by 16) icon; null past the last.
const char16_t* name_class_icon_name(int index, bool small);
// Wait cursor nesting shared with the list pane.
void explorer_wait_cursor(bool on);
