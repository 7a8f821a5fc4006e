// Two small modal dialogs of the environment: a new name and type of an
// object (EDITTYPE), and one line of text with an explanation (TARGET).
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

constexpr int SMALL_TEXT_UNITS = 255;   // the buffers both dialogs fill

// The type codes the buttons stand for (1 shifted left by the button's
// number less 100).
enum : uint32_t { NT_FUNCTION = 2, NT_CHAR_MATRIX = 4, NT_NESTED_VECTOR = 32, NT_CHAR_VECTOR = 256,
                  NT_NAMESPACE = 512 };

// The name buffer (SMALL_TEXT_UNITS units with its zero) is shown and read
// back; initial_type checks button 100 + initial_type, and with 1 (a
// function) the name stays closed. The chosen type, 0 for Cancel.
uint32_t ask_name_and_type(HWND owner, char16_t* name, int initial_type);
// The caption, the label and the text (the buffer, read back) of a one-line
// question; apl_keys gives the edit the APL edit procedure; selection: start
// in the low 16 bits, end in the high, 0 for the whole text. 1 for OK.
int ask_target_text(HWND owner, const char16_t* caption, const char16_t* label, char16_t* text, bool apl_keys,
                    uint32_t selection);
