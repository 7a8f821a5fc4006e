// The themed file box of I-beam 10001 and the resource library's entry behind it.
#pragma once

// (monadic, flags, name buffer in and out, its units, owner) -> the box's answer.
typedef long (*select_file_entry)(int monadic, int flags, char16_t* name, int units, int owner);
// Null while the resource library offers no such box.
extern select_file_entry themed_select_file;
void select_file_ibeam_install();
