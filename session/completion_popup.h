// The completion list on the terminal: opened by "AutoComplete\CompleteKey1"
// or "...Key2" at the prompt, drawn over the rows below the caret; Up and
// Down choose, the complete key or Enter accepts, Escape or a cancel key
// closes, any other key closes it and goes on as typed.
#pragma once
#include <cstddef>
#include <cstdint>

struct key_event;

// Keys the list acts on go through the keystroke queue as codes of their
// own, so that the characters typed before them are in the line first.
constexpr int32_t POPUP_KEY_BASE = -90000;
bool completion_popup_wants(const key_event& e);
int32_t completion_popup_key_code(const key_event& e);
bool completion_popup_is_key_code(int32_t code);
// A list key taken from the queue: true when the list used it; otherwise
// the key (vk with mods) goes on as it would have.
bool completion_popup_code(int32_t code, int* vk, int* mods);
bool completion_popup_key(const key_event& e);
// The same for an edit or trace window: the list is made from its line (the
// caret at column caret) with the window's context flags; an accepted
// candidate's characters go through the keystroke queue to the window.
bool completion_popup_window_code(int32_t code, const char32_t* text, size_t n, size_t caret, uint32_t flags, int* vk,
                                  int* mods);
void completion_popup_close();
// The rows of the list as they are to be painted: row count, width, and for
// row i its text (padded) and whether it is the chosen one.
int completion_popup_rows();
int completion_popup_width();
const char32_t* completion_popup_row(int i, size_t* n, bool* chosen);
// Takes the completion settings of loaded options (the options-load hook).
struct interpreter_options;
void completion_popup_apply(const interpreter_options& o);
// The settings in use: 0 enabled, 1 rows, 2 columns, 3-4 complete keys,
// 5-6 cancel keys (tests).
int completion_popup_setting(int which);
