// What an attached development environment adds to the terminal session's
// reader: its lines, its window commands, a descriptor to wait on and the
// session's output. All null while the protocol is not loaded.
#pragma once
#include <cstddef>
#include <cstdint>

struct remote_input_hooks {
    // The descriptor whose readiness means messages wait (-1: none).
    int (*wait_fd)();
    // Handles the messages waiting.
    void (*poll)();
    // The session waits for input: windows and prompt go to the client.
    void (*at_prompt)(int kind);
    // A line the client sent: true with its text (owned here until the next).
    bool (*take_line)(const char32_t** text, size_t* n);
    // A command the client aimed at a window.
    void (*window_command)(int32_t key, int32_t code);
    // A character of the session's output.
    void (*output)(uint32_t ch);
    // A run of it (null: a character at a time through output).
    void (*output_run)(const uint32_t* s, size_t n);
};
extern remote_input_hooks remote_input;
