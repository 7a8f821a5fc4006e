// The question the workspace explorer asks before it replaces an object by
// another of the same name: the "CONFIRM" dialog showing the two side by side.
#pragma once
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/window_extras.h"

constexpr int CONFIRM_TEXT_UNITS = 256;
constexpr int CONFIRM_CAPTION = -2;
constexpr int CONFIRM_NAME_TEXT = 100, CONFIRM_OLD_TEXT = 102, CONFIRM_NEW_TEXT = 104;
constexpr int CONFIRM_APP_ICON = 201, CONFIRM_OLD_ICON = 202, CONFIRM_NEW_ICON = 203;

// What the dialog shows: the arguments of the caption's and of texts 100, 102
// and 104's templates, and the icons of controls 201 to 203.
struct confirm_dialog_params {
    char16_t texts[4][CONFIRM_TEXT_UNITS];
    HICON icons[3];
};

extern const dialog_template confirm_template;
// Runs the dialog modally: the identifier of the button that ended it.
intptr_t confirm_dialog_show(HWND owner, const confirm_dialog_params* params);
intptr_t confirm_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp);
// Formats one text of the open dialog again from its template (the caption
// for CONFIRM_CAPTION) with a new argument.
void confirm_dialog_set_text(int id, const char16_t* argument);
// A template with its one "%s" (or "%ls") replaced by the argument, "%%" as
// "%": the template cut to 255 units first, the result to 255.
void confirm_format(const char16_t* pattern, const char16_t* argument, char16_t* out);
// The session's dialog font, when it has given one.
extern HFONT (*confirm_dialog_font_hook)();
