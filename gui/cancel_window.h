// The cancel window: a small top-most window with a Cancel button (a weak
// interrupt), and optionally a progress bar and a line of text, for the
// interrupt thread to show while the interpreter thread computes.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Options of a cancel window.
constexpr uint32_t CW_PROGRESS = 1, CW_TEXT = 2, CW_HIDDEN = 4, CW_PULSE = 8, CW_NO_CANCEL = 16;
// Messages it takes besides the usual ones.
constexpr unsigned CWM_PULSE = 1424, CWM_SET_TEXT = 1425, CWM_SET_RANGE = 1426, CWM_DESTROY = 1427;
constexpr int CW_CANCEL_ID = 1, CW_PROGRESS_ID = 100, CW_TEXT_ID = 101;

// Made by the caller; the window and its pulse timer are filled in.
struct cancel_window_description {
    HWND window = 0;
    uint32_t style = 0;       // extra window style bits
    uint32_t options = 0;
    const char16_t* title = u"";
    uintptr_t timer = 0;
    unsigned pulse_ms = 0;    // 0: a second
};

HWND cancel_window_create(cancel_window_description* d);
// Registers "TavrelCancel" once; false when it cannot be.
bool cancel_window_register();
