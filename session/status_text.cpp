// The Status window's text store. The session installs it as the Status
// lines' destination, so that none of them reaches the terminal.
#include "status_text.h"

namespace {
std::u16string text;
constexpr size_t TEXT_MAX = 1 << 20;  // tuned: units kept; the oldest half goes first
}  // namespace

void status_text_append(const char16_t* t, uint32_t) {
    text += t;
    if (text.size() > TEXT_MAX) text.erase(0, text.size() - TEXT_MAX / 2);
}

const std::u16string& status_text() { return text; }
