// The items of a member's description, alike for exported functions and
// events and for members described on an OLE object: a type text, (type) or
// (name type), with "[name]" marking an optional parameter.
#pragma once
#include <cstdint>

#include "../gui/gui_model.h"

constexpr uint32_t DESCRIPTION_TEXT_UNITS = 256;   // a name or type text with its terminator

// A simple character value of rank 1 at most, leading blanks dropped, into
// out (DESCRIPTION_TEXT_UNITS): 0, or the fault code 11 (not text) or 4 (rank).
int description_text(word v, char16_t* out);

// One item: name (DESCRIPTION_TEXT_UNITS, empty when none), whether it is
// optional, and the type's VARTYPE code (negative when the text names none,
// the fault then 11). 0, or a fault code (5: too many items).
int description_item(int object, word item, char16_t* name, bool* optional, int32_t* code,
                     void** type_info = nullptr);
