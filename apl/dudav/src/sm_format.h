// The date format file of the screen manager: day and month names and the
// date pictures of field types 90 to 99.
#pragma once
#include <cstdint>

// 0, 70 (the file cannot be read) or 71 (the file is malformed); the file is
// read the first time anyone asks.
int format_load_error();
// The text of a key (days -128-i, months -256-i, formats -512-n, alternative
// formats -768-n), zero-terminated, or null when the key is not defined.
const char32_t* format_text(int key);
int format_text_length(int key);
// Forgets the table so that the next question reads the file again.
void format_table_forget();
