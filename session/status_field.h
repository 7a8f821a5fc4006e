// The session's status field: a short text posted by the interpreter's
// services (the notes of linked files), shown until it is replaced or cleared.
#pragma once
#include <string>

// Shows the text; an empty or null text clears the field.
void session_status_text(const char16_t* text);
// Whether a posted text is showing (hints of GUI objects then stay hidden).
bool status_message_showing();
// The text showing now.
const std::u16string& session_status_field();
