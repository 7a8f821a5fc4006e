// System properties: names whose values are computed from their owner each
// time they are read (the fields of ⎕DMX), kept as small placeholder records.
#pragma once
#include "pocket.h"

constexpr unsigned PH_SYSTEM_PROPERTY = 0x16;
constexpr int SYSTEM_PROPERTY_ROWS = 11;   // row 0 stands for none

// Makes the row's name in the current namespace a variable whose value is a
// placeholder for the row and the owner (0, or a value it keeps counted).
void system_property_define(int row, word owner);
// The current value behind a placeholder, counted.
pocket* system_property_value(pocket* placeholder);
pocket* system_property_prototype(int row);   // counted
const char16_t* system_property_name(int row);
// The row whose name equals the simple character array, -1 when none.
int system_property_index_of_name(word name);
int system_property_index(word value);        // -1 for anything but a placeholder
word system_property_owner(word value);       // 0 for anything but a placeholder
// The placeholder in the slot replaced by its current value.
void system_property_resolve(word* slot);
