// Objects a workspace load could not give their native parts back: the list
// collected while they are re-made, its one report at the end, and the
// "RebuildErr" dialog that shows it.
#pragma once
#include <cstdint>
#include <string>
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"

// Collects object n (its name and class as they are now) with the reason.
void rebuild_error_add(int n, const char16_t* message);
void rebuild_error_add_named(const char16_t* name, const char16_t* type, const char16_t* message);
// The report's lines, newest first, each ending in CR LF; quiet ones do not
// pad the name. The list is emptied.
std::u16string rebuild_error_take_text(bool quiet);
// Nothing when the list is empty; otherwise the list is reported once and
// emptied: not at all inside a host process, to the Status window while APL
// code runs, else in the dialog with the arrow cursor.
void rebuild_error_report();
// Shows the text in the dialog with the arrow cursor (logged first; nothing
// shown when pop-ups are suppressed).
void rebuild_errors_show(const char16_t* text);

// The dialog (parameter: the text, const char16_t*) and its procedure.
extern const dialog_template rebuild_errors_template;
intptr_t load_error_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp);
constexpr int REBUILD_LABEL = 100, REBUILD_LIST = 101;
// The font the list is shown in: the session's own text font when it has
// given this, else the interface font.
extern HFONT (*rebuild_errors_font_hook)();
