// The session's recall history: lines run are kept newest first (a line run
// twice in a row once), stepped through with Backward and Forward; the line
// being typed when the user first steps back is kept to come back to.
#pragma once
#include <cstddef>
#include "line_edit.h"

// The history's room in bytes (each entry costs its text and a small record);
// the oldest entries go when it is full.
constexpr size_t HISTORY_MIN_BYTES = 10240;
void history_init(size_t bytes);
void history_release();
// Stores a line being run (at most its first 2048 characters); empty and
// all-blank lines and a repeat of the newest entry are not stored.
void history_add(const char32_t* text, size_t n);
// BK and FD on the line under edit: its text becomes the entry's. False, with
// "There is no previous line" or "There is no next line" shown, when there is
// none.
bool history_back(edit_line* l);
bool history_forward(edit_line* l);
// How many entries the user has stepped back (0 after every line run).
extern int history_position;
size_t history_count();
// Entry i (0 newest stored), or null.
const char32_t* history_entry(size_t i, size_t* n);
