// The development environment's small dialog front ends: a message box of a
// chosen button set, a task dialog with custom buttons and the prompt for a
// variable name, each answering in the callers' own result codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/windows/winapi.h"
#include "task_dialogs.h"

// The MB_ flags of a button-set code 0-7; any other signals error 99.
unsigned button_set_flags(int code);
// A dialog result (IDOK ...) as a result code; others unchanged.
int dialog_result_code(int result);
// Icon codes 1-4 as task-dialog icons; others unchanged.
int task_dialog_icon(int code);
// Buttons before the entry with a null text.
int button_list_count(const task_dialog_button* buttons);

int options_box(HWND owner, const char16_t* text, const char16_t* caption, int button_set, unsigned more);
// Custom button ids are multiples of 16 and come back as they are.
int task_box(HWND owner, const char16_t* title, const char16_t* main_instruction, const char16_t* content,
             int icon, const task_dialog_button* buttons);
// 5 (OK) with the name typed in buffer (256 units), else 1 (Cancel).
int save_in_workspace_prompt(HWND owner, char16_t* buffer);

// Shows a zero-terminated 32-bit text of at most count characters in the
// information message box, characters above U+FFFF as surrogate pairs.
void utf32_to_utf16_call(const char32_t* text, size_t count);
