// The system's own pop-ups that every caller shares: the plain message box,
// the exit dialog and the dialog for a workspace whose objects could not be
// rebuilt. Each writes to the event log first and, with pop-ups suppressed,
// answers its fixed value at once.
#pragma once
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"

// Logged by its icon (error as an error, warning as a warning, any other as
// information); the default answer when pop-ups are suppressed or a remote
// development client is attached; else shown with the "MESSAGEBOX" caption
// template expanded with title for {TITLE}. The button chosen.
int show_message_box(HWND owner, const char16_t* text, const char16_t* title, unsigned style, int default_answer);
// The "EXIT" dialog owned by owner: its result, 4096 when suppressed.
constexpr int EXIT_DIALOG_SUPPRESSED = 4096;
int exit_dialog(int kind, HWND owner);
// The "RebuildErr" dialog: its result, 2 when suppressed.
constexpr int REBUILD_DIALOG_SUPPRESSED = 2;
int rebuild_error_dialog(int kind, intptr_t parameter);
