// The session's status field text and whether a posted text is showing.
#include "status_field.h"

namespace {
std::u16string field;
}  // namespace

void session_status_text(const char16_t* text) { field = text ? text : u""; }

bool status_message_showing() { return !field.empty(); }

const std::u16string& session_status_field() { return field; }
