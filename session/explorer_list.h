// The Explorer's object list: a namespace's objects with seven columns in a
// list view inside a "TavrelWsViewContainer", merged in place at each fill,
// sorted by any column, in four view modes, with its commands.
#pragma once
#include <cstdint>
#include "explorer_tree.h"

struct pocket;

constexpr int OBJECT_LIST_ID = 405, OBJECT_LIST_COLUMNS = 7;
enum : int { VIEW_LARGE = 501, VIEW_SMALL = 502, VIEW_LIST = 503, VIEW_DETAILS = 504 };
enum : int { SORT_NAME = 505, SORT_CLASS = 506, SORT_SIZE = 507, SORT_TIME = 508, SORT_TYPE = 509,
             SORT_LOCATION = 510, SORT_AUTHOR = 511 };

struct object_list_settings {
    int auto_arrange;
    int view_mode;
    int sort_command;
    int descending;
};
extern object_list_settings object_list_state;
// Reads the saved scope, auto-arrange and view mode (start values when missing).
void object_list_settings_load();
void object_list_settings_reset();

HWND object_list_create(explorer_context* c);
HWND object_list_of(explorer_context* c);          // the list, 0 when none
HWND object_list_container(explorer_context* c);   // its container, 0 when none
void object_list_destroy(explorer_context* c);
// Fills or refreshes the list; the bytes used (-3 not counted, -2 unknown).
int64_t object_list_fill(HWND list, const char16_t* path, uint32_t mask, int mode);
// 0, or the APL error that stopped the keys.
uint32_t object_list_sort(HWND list, int command, int scope);
void object_list_apply_sort(HWND list, int command, bool from_header);
void object_list_set_view(HWND list, int mode);
// The list's style for the mode (501 to 504) alone: the Explorer's own mode and
// the items' texts are left as they are.
void object_list_apply_view(HWND list, int mode);
// The mode saved as "<name>\ListMode" ("LargeIcons" ... "ReportView"); otherwise when none is.
int object_list_saved_view(const char16_t* name, int otherwise);
void object_list_save_view(const char16_t* name, int mode);
// The seven columns given to a list (Location and Type hidden in a preview).
void object_list_insert_columns(HWND list, bool preview);
const char16_t* object_list_path(HWND list);
void object_list_full_name(HWND list, int item, char16_t* out, size_t size);
// The selected items' full names, each zero-terminated, an empty one last
// (free it); null when nothing is selected.
char16_t* object_list_selected_names(HWND list);
int64_t object_list_selected_size(HWND list, int scope);
void object_list_update_status(explorer_context* c, int64_t bytes_used, HWND list);
int object_list_menu_init(HMENU menu, explorer_context* c);
// The text of one cell: column 0..6 of the named object (the path is the list's).
void object_list_cell_text(pocket* node, const char16_t* path, int column, char16_t* out, size_t size);
// Cells computed per column since the last reset (tests).
extern uint64_t object_list_cells_computed[OBJECT_LIST_COLUMNS];

// A byte size as "%-9.4g" of the scaled size and its unit ("12b", "1.5Kb").
void format_byte_size(int64_t size, char16_t* out, size_t length, bool with_bytes);
