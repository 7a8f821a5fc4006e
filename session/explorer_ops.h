// What the Explorer does to workspace objects: copy, move, rename, delete,
// new namespaces, with their questions and messages; the scope lock under
// which every Explorer operation reads or changes the workspace.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/windows/winapi.h"

// 1 global scope, 0 local scope.
extern int explorer_scope_global;
// Entering (leave false) with global scope swaps the localised values out on
// the first entry: 0 when that failed. Leaving swaps them back on the last.
int explorer_scope_lock(bool leave, int scope);
int explorer_scope_depth();
// 1 when no code runs; otherwise the "Cannot %ls when running code or printing." box and 0.
int explorer_check_idle(const char16_t* verb, HWND w);
// The "Navigate Error" box for an APL error inside an operation.
void explorer_error_message(uint32_t code);

// Results of a copy: 0 refused or skipped, 1 done, 3 done with replace all,
// 2 cancelled or failed.
int explorer_copy_object(const char16_t* source, const char16_t* destination, bool confirm, bool move, int scope);
// names: each zero-terminated, an empty one last. 0 after a cancel, else 1.
int explorer_copy_names(const char16_t* names, const char16_t* target, bool move, int scope);
// A name the text is whole (not empty, one name throughout).
bool valid_symbol_name(const char16_t* text);
// The TARGET dialog: non-zero when confirmed, the text (made absolute from
// base unless it begins with # or ⎕) in text (256 units).
int target_namespace_dialog(HWND owner, const char16_t* caption, const char16_t* prompt, const char16_t* base,
                            char16_t* text);
void explorer_copy_selection(HWND list, bool move, int scope);
void explorer_delete_selection(HWND list, int scope);
void explorer_rename_item(HWND list, int item, const char16_t* text);
void explorer_new_namespace(HWND list);
// Creates the namespace path from the current namespace, confirming every
// variable met before it is replaced; false when stopped.
bool explorer_make_space_path(const char16_t* path);
int explorer_copy_as(HWND list, const char16_t* names);
// Command 26: asks for a namespace and selects it in the tree; 25: the
// session's current namespace.
void explorer_go_to(HWND list);
void explorer_go_to_session_space(HWND list);
// Command 33: the list's namespace becomes the session's current one.
void explorer_set_session_space(HWND list);
// Commands 1 and 11: every selected object that exists opens in an editor.
void explorer_edit_selection(HWND list);
// Refreshes the Explorer after an operation changed the workspace; empty
// until the frame installs its refresh.
extern void (*explorer_refresh_hook)(bool with_search);
// "Variable: (size 40b)": the class and size of the object a name names.
void object_description(const char16_t* name, char16_t* out, size_t size);
// The CONFIRM dialog as the name checks ask it (installed by the frame).
int explorer_confirm_dialog(void* owner, const char16_t* name, const char16_t* other);
