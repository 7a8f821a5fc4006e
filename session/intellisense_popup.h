// The completion pop-up on the window layer: a "TavrelIntellisense" window
// with a sorted list of candidates, owned by the edit window it serves, which
// routes its keys to it and takes the chosen text back.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

enum : unsigned {
    ISM_DETACH = 9216, ISM_ADD = 9217, ISM_SHOW = 9219, ISM_CONTEXT = 9220, ISM_ACCEPT = 9221, ISM_PLACE = 9222,
    ISM_SELECT = 9223, ISM_LIMITS = 9225, ISM_KEY_CLASS = 9226,
    // to the host
    ISN_ADJUST = 9472, ISN_INSERT = 9473, ISN_FILL = 9474,
};

struct intellisense_candidate {
    const char16_t* text;
    uint32_t data;
    uint32_t flags;   // bit 0: an entry equal but for case is compared exactly first
};
struct intellisense_choice {
    const char16_t* text;
    uint32_t context;
    uint32_t data;
};
struct intellisense_placement {
    uint32_t place;
    RECT rect;
};

// Key codes: bits 0-7 the virtual key, bits 8-10 Shift, Ctrl, Alt; 0 none.
struct intellisense_keys {
    uint32_t complete1, complete2, cancel1, cancel2, common1, eval1;
};
extern intellisense_keys intellisense_key_settings;

// Nonzero when the host has (now) a pop-up.
int intellisense_attach(HWND host);
HWND intellisense_popup(HWND host);
HWND intellisense_list(HWND host);
void intellisense_sync(HWND host, bool visible);
// The autocompletion asks for a refill at the next sync.
void intellisense_request_refill(HWND host);
// The meaning of the keys held now: 4 eval, 3 common part, 1 complete, 2 cancel, 0 none.
int intellisense_key_class();
