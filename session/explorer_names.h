// The workspace explorer's name rules: when two names are the same name, the
// question before a copy or move overwrites a name, and the error hook that
// guards the tools' switch to the workspace's global values.
#pragma once
#include <csetjmp>
#include <cstdint>

// -1, 0 or 1: system names (first character ⎕) compare with a-z folded to
// capitals, every other name unit for unit.
int explorer_name_compare(const char16_t* a, const char16_t* b);
// 1 without asking when the destination names nothing with a value; else
// the answer of the confirmation dialog (1 replace, 2 stop, 3 replace all,
// anything else skip).
int explorer_confirm_replace(const char16_t* destination, const char16_t* source);
// The development tools' confirmation dialog (owner, name, other name): the
// button that closed it, or -1 when it cannot be shown. Empty until the
// tools install theirs.
extern int (*explorer_confirm_dialog_hook)(void* owner, const char16_t* name, const char16_t* other);
// The recovery point the tools set while they swap the localised values out;
// the hook below returns there with the error number and never to the
// error dispatcher.
extern jmp_buf global_scope_recovery_point;
[[noreturn]] void global_scope_error_hook(uint32_t error_number);
