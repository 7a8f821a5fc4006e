// The workspace as the Explorer reads it: paths to namespaces and names
// (read without signalling), class masks, and the workspace tree provider
// that shows # and ⎕SE with their namespaces and categories.
#pragma once
#include <cstdint>
#include "explorer_tree.h"

struct pocket;

// Identifiers of the workspace provider's items.
enum : uint32_t {
    WS_ID_ROOT = 0, WS_ID_SESSION = 1, WS_ID_VARIABLE = 12, WS_ID_FUNCTION = 13, WS_ID_OPERATOR = 14,
    WS_ID_SPACE = 19, WS_ID_SPACE_HIDDEN = 26, WS_ID_VARS = 28, WS_ID_FNS = 29, WS_ID_OPS = 30,
    WS_ID_SPACES = 35, WS_ID_TYPELIB = 256, WS_ID_SCRIPT = 768,
};
// Class masks: bit n for name class n.
constexpr uint32_t MASK_ALL = 540, MASK_VARS = 4, MASK_FNS_OPS = 24, MASK_OPS = 16, MASK_SPACES = 512;
uint32_t category_mask(uint32_t id);

// The namespace a path names ("#", "⎕SE" in any case, "##", dotted names
// of namespaces or references, relative ones from the current namespace);
// null when an element names no namespace.
pocket* explorer_space_at(const char16_t* path);
// The named steps of a path's walk: each node met and the namespace it gave.
constexpr int EXPLORER_HOPS = 8;   // steps a memo of a path keeps (tuned)
struct explorer_hops {
    pocket* node[EXPLORER_HOPS];
    pocket* space[EXPLORER_HOPS];
    int count;
};
// explorer_space_at, noting the steps that went through names.
pocket* explorer_space_at_noting(const char16_t* path, explorer_hops* hops);
// The node a dotted path names; null when missing (and for # or ⎕SE alone).
pocket* explorer_node_at(const char16_t* path);
// The node of a plain name in a namespace; null when missing.
pocket* explorer_name_in(pocket* space, const char16_t* name);
// The namespace a node holds (namespace class), else null.
pocket* explorer_space_of_node(pocket* node);
// The names of a namespace in name order: null starts and ends the walk.
pocket* explorer_next_name(pocket* space, pocket* node);
// The class a listing counts a node under (0 none).
unsigned explorer_node_class(pocket* node);
bool explorer_space_has_class(pocket* space, uint32_t mask);
// Whether the text is a path of a namespace (class 9, ⎕SE or "#").
bool explorer_is_space_path(const char16_t* path);

extern const node_provider workspace_provider;
uint32_t ws_child_id(HWND tree, pocket* node, uint32_t mask);
bool ws_has_children(pocket* node);
pocket* tree_item_name_node(HWND tree, HTREEITEM item);
int ws_show_content(HWND tree, HTREEITEM item, HWND list, explorer_context* c);
