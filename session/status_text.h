// The text the Status window shows: the lines written while the session
// runs, kept for the window whether it is open or not.
#pragma once
#include <cstdint>
#include <string>

void status_text_append(const char16_t* text, uint32_t channel);
const std::u16string& status_text();
