// The session's system operations an event's action names as "[WSClear]"
// and the like (action 102). The session fills the table when it starts; the
// object model only looks names up, shows them and hands the numbers over.
#pragma once
#include <cstddef>
#include <cstdint>

struct gui_session_operations {
    int (*number)(const char32_t* text, uint64_t n);   // 0 when the text names none
    const char16_t* (*name)(int number);               // nullptr for an unknown number
    void (*run)(int number);                           // carries the operation out
    void (*run_posted)();   // what the operations left for a safe point (⎕DQ's steps)
    int (*state)(int32_t number);   // its on/off state, negative when it has none
    // The name of its shortcut key, "(None)" when unbound; 0 when it has no key entry.
    size_t (*key_text)(int number, char16_t* out, size_t size);
};
extern gui_session_operations gui_session_ops;
