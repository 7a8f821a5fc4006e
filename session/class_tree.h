// The class tree of a script window: the class at the top, group items such
// as "[Fields]" and "[Methods]" under it, the members of each group under
// those, rebuilt from the script's outline at each refresh.
#pragma once
#include <cstdint>
#include "explorer_tree.h"
#include "outline_tree.h"

enum : uint32_t {
    CT_CLASS = 768, CT_FIELD = 790, CT_PROPERTY = 791, CT_METHOD = 799, CT_CONSTRUCTOR = 868, CT_DFN = 869,
    CT_SECTION = 870, CT_NAMESPACE = 871, CT_FIELDS = 890, CT_PROPERTIES = 891, CT_METHODS = 899,
    CT_CLASSES = 962, CT_CONSTRUCTORS = 968, CT_DFNS = 969, CT_SECTIONS = 970, CT_NAMESPACES = 971,
    CT_REMOVE = 1023,
};
// A member's extra data: its lines and nesting level.
struct class_member_data {
    int64_t first, last, level;
};

// The provider of the class tree's range (768 to 1023); the outline it
// shows comes from class_tree_outline.
extern const node_provider class_tree_provider;
extern const outline_items* class_tree_outline;
extern bool class_tree_script;   // the editor edits a script (top level 0)
// The editor the tree stands beside: its window key, its form (closed on
// leaving when flags has 0x2) and the panel's flags.
struct class_tree_panel_state {
    int editor_key = 0;
    HWND form = 0;
    uint32_t flags = 0;
};
extern class_tree_panel_state class_tree_panel;
constexpr uint32_t CLASS_TREE_CLOSE_ON_LEAVE = 0x2;
// Shows the item's object in the editor; a class or member item also has
// its lines selected there when the tree has the focus.
void tree_select(HWND tree, HTREEITEM item, explorer_context* c);
// 1 when the selection may move on (the editor form closed when it must).
int tree_leave(HWND tree, HTREEITEM old_item, HTREEITEM new_item, explorer_context* c);
// The "OOViewPopup" menu and the "Insert Item" question: a new member of
// the chosen kind goes into the editor where the outline places it.
void tree_popup(HWND tree, HTREEITEM item, int x, int y);
// The member type of an entry within a group; 0 when the group takes none.
uint32_t class_tree_member_type(uint32_t group, const outline_item& e);
int class_tree_icon(uint32_t type, uint32_t member_flags);
// Finds or inserts the top class item named by the path, refreshed and expanded.
HTREEITEM tree_insert_class_path(HWND tree, const char16_t* path);
// Refreshes a class, section, namespace (its groups) or group (its members).
void tree_refresh_item(HWND tree, HTREEITEM item);
// Rows of the tree as shown: each visible item's text indented by depth.
struct class_tree_row {
    std::u16string text;
    int depth;
    uint32_t type;
    long first;
    bool parent;   // has children shown
};
std::vector<class_tree_row> class_tree_rows(HWND tree);
