// The session command table: each command's code, its bracketed name as an
// event's action gives it ("[WSLoad]") and the keyboard code whose key is
// its shortcut; the commands' current on/off states.
#pragma once
#include <cstddef>
#include <cstdint>

struct session_command_entry {
    int32_t code;            // 0 ends the table
    int32_t unused;
    const char16_t* name;
    int32_t key;             // a keyboard shortcut code (-52 LN), 0 for none
};
extern const session_command_entry session_command_table[];

// The entry of a code, nullptr when none.
const session_command_entry* session_command_entry_of(int32_t code);
// The command's current on/off state; negative when it has none.
int session_command_state(int32_t code);
// The name of a keyboard code's key in form 3 ("Ctrl+Shift+L"), "(None)"
// when no key is bound; the length written.
size_t key_name_text(int32_t key, int form, char16_t* out, size_t size);
// The key name of the command's shortcut, 0 when it has no key entry.
size_t session_command_key_text(int number, char16_t* out, size_t size);
// The command's state changed: every object bound to it gets the new check.
void session_command_state_changed(int32_t code);
