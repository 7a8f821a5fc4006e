// The texts that windows show, taken whole from APL character values (rows
// of a matrix or items of a nested vector joined by CR LF), and a window's
// text made back into the value ⎕WG gives.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/winapi.h"

// UTF-16 units of the whole text joined into one string, with the
// terminator; 0 for no value or an empty text.
uint64_t text_utf16_length(word v, uint64_t* rows = nullptr);
// Writes at most capacity units (rows joined by CR LF, a separator only
// when two units remain) and a NUL after them; the units written.
uint64_t text_to_wide_buffer(word v, char16_t* buffer, uint64_t capacity);
// The whole text in a block of the process heap the caller frees; null for
// a value that is no text. *length excludes the terminator.
char16_t* gui_text16_alloc(word v, uint64_t* length);
// A window's text as a value (counted): one vector (a scalar for one
// character) or, split at CR LF, a matrix or a vector of vectors.
pocket* edit_text_value(const char16_t* text, uint64_t n, bool lines, bool as_matrix, bool scalar_for_one);

// A Caption or Text given to ⎕WC or ⎕WS (counted): kept in the record and
// written to the control; a control that refuses it (a multi-line Edit
// beyond its limit) gets the old value back and LIMIT ERROR is signalled.
void text_apply(int n, int prop, pocket* counted);
// A Button's window is multi-line while its caption holds a line feed.
void button_multiline_fit(int n, HWND w);
