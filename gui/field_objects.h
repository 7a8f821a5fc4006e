// Edit objects with a FieldType: Value read from the text and shown by the
// type, keys and pastes the type refuses, the format that follows the focus.
#pragma once
#include <string>

#include "pocket.h"
#include "../platform/windows/winapi.h"

void gui_fields_install();
// ⎕WG Value of an Edit with a field type whose text is valid (counted);
// nullptr otherwise, when the stored value answers.
pocket* gui_field_value(int n);
// Shows the object's Value in its window by its field type.
void gui_field_show(int n, HWND w = 0);   // w: a window not yet recorded as the object's
// The window got (true) or lost the focus: a LongDate changes its format,
// and a valid text leaving the field is shown formatted.
void gui_field_focus(int n, bool focused);
// FormatString changed: the value the text holds (else the stored Value) shown by it.
void gui_field_format_changed(int n);
// Whether a paste into the object's window is refused by its field type.
bool gui_field_paste_refused(int n);
// FieldType given with ⎕WC or ⎕WS: 0 when valid, else the error code.
int gui_field_check(int cls, int id, word value);
// Dyadic ⎕FMT of value by format, trapped: the first row without its leading
// blanks, "-" for "¯", at most 1023 units; false when ⎕FMT failed (field_fmt.cpp).
bool field_fmt_text(word format, word value, std::u16string* out);
