// Whether a pop-up may be shown at all: one predicate that every modal box,
// dialog and question of the system consults before it shows anything.
#pragma once
#include <cstdint>

// A named integer setting: the environment first (at most 3 characters, an
// empty variable reading as 0), else the configuration lookup; leading
// decimal digits, anything else 0. Read anew on every call.
long int_setting(const char16_t* name);
// Someone can answer: a terminal session asks the questions, or a dialog
// script answers them.
bool interactive_station();
// "TAVREL_NOPOPUPS" or "RunAsService" non-zero: what an asker that is
// itself the interactive station (the terminal's row) consults.
bool popups_switched_off();
// Switched off, or nobody can answer.
bool popups_suppressed();
bool popups_allowed();
