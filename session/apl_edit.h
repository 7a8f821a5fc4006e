// The APL edit control: a plain edit control given the interpreter's edit
// procedure and session font, as the environment's label and name edits are.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Window-data keys of the subclass: the replaced procedure, a flag that
// leaves dead characters to the edit itself, and the key-down callback.
enum : int32_t { HWD_APL_EDIT_PROC = 49, HWD_APL_EDIT_NO_DEAD = 50, HWD_APL_EDIT_KEYS = 94 };
// Private message: wParam a list or tree control whose label edit starts,
// lParam the notification (LVN_BEGINLABELEDITW for a list).
constexpr unsigned LABEL_EDIT_STARTS = 1124;

using apl_edit_key_fn = void (*)(void* user, const MSG* m);

// The modifier and lock keys as they are now, into the session's key state.
void read_modifier_keys();
// Subclasses the edit unless it already is, and gives it the session font.
void subclass_edit_control(HWND edit);
// The same, and each key-down goes to fn with user (which stays the caller's).
void subclass_edit_with_keys(HWND edit, void* user, apl_edit_key_fn fn);
// The dialog's control 1001 (a combo box's edit part), when it has one.
void subclass_dialog_edit_1001(HWND dialog);
// Replaces the edit's selection with the clipboard's Unicode text, undoably;
// answers 1.
int paste_unicode_text(HWND edit);
// The label editor of a list or tree control that has one.
void subclass_label_editor(HWND control, LPARAM notification);
