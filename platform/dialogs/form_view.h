// Dialogs as form views: one row per control (label, value, check state,
// list choice). Tab and Shift+Tab move, Space toggles, Up and Down choose in
// a list, typed characters edit a field, Enter presses the default button
// and Escape cancels; the dialog procedure gets what a mouse would give it.
#pragma once
#include <string>
#include <vector>
#include "../windows/winapi.h"
#include "form_reader.h"

struct form_row {
    HWND control;
    std::u16string text;   // as shown
    bool focusable, focused;
};
// A page (a dialog inside the dialog) shows as a section: a heading row and
// its controls, whichever page is on top; a list view shows as a report.
std::vector<form_row> form_view_rows(HWND dialog);
// Cells a report column takes for its width in pixels.
constexpr int FORM_VIEW_CELL_PIXELS = 8;  // tuned: the pixels a terminal cell stands for
void form_view_key(HWND dialog, const form_key& k);
// Gives the focus to the first focusable row.
void form_view_start(HWND dialog);

// Runs the dialog's keys until it ends: the scripted keys first, else the
// reader, else Enter (the default button) and then Escape.
void form_view_run(HWND dialog);
// The same for a modeless window (a tool sheet the user opened): the
// switch that suppresses pop-ups does not hide it.
void form_view_run_modeless(HWND dialog);
// Scripted keys wait, or a reader (the terminal) takes keys: someone answers.
bool form_view_answerer();
// One key for a window that is no dialog (the colour palette): the next
// scripted key, else the reader's; false when nobody answers.
bool form_view_read_key(HWND w, form_key* k);

// ---- tests ----
// Keys for the next modal form views, in turn; " " Space, "\t" Tab, "\b"
// Shift+Tab, "\r" Enter, "\x1b" Escape, other characters typed.
void form_view_script(const std::u16string& keys);
void form_view_script_reset();
// The lines of the last form view at the moment it ended.
const std::vector<std::u16string>& form_view_last_lines();
