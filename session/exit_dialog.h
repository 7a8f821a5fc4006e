// The question asked when the session frame closes: quit or not, and what to
// save on the way out.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// The dialog's answer: 0 stay; otherwise quit plus the boxes ticked.
constexpr uint32_t EXIT_QUIT = 0x1000, EXIT_SAVE_SESSION = 0x2000, EXIT_SAVE_CONTINUE = 0x4000,
                   EXIT_SAVE_LOG = 0x8000;
enum : int { EXIT_ICON = 16, EXIT_TEXT = 32, EXIT_BOX_SESSION = 8192, EXIT_BOX_CONTINUE = 16384, EXIT_BOX_LOG = 32768 };

// With pop-ups suppressed: EXIT_QUIT at once (nothing saved).
uint32_t exit_question(HWND owner);
intptr_t exit_dialog_proc(HWND dialog, unsigned msg, WPARAM wp, LPARAM lp);
// Closing the frame: asks, then on quitting saves the session when asked,
// keeps or drops the log and posts )CONTINUE or )OFF; false when the user
// stays or the session could not be saved.
bool session_exit_on_close(HWND owner);
