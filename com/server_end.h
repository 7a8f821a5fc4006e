// An interpreter that COM started and nobody has typed into ends once its
// last client has gone: the release posts message 2207, whose window runs )OFF.
#pragma once
#include <cstdint>

constexpr unsigned SERVER_END_MESSAGE = 2207;

// The window that takes message 2207 (made on first use); its answer is
// what server_end_action does.
uintptr_t server_end_window();
// What message 2207 does: )OFF, unless a test set another.
extern void (*server_end_action)();
void server_end_install();
