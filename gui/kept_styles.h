// The Style of the classes that keep it apart from the window's.
#pragma once
#include "heap.h"

// 0, or DOMAIN ERROR with the style refusal when class cls has no such style.
int gui_kept_style_check(int cls, int id, word v);
// The name v chooses, spelt as the class's list spells it (counted); nullptr when v is no such name.
pocket* gui_kept_style_spelt(int cls, int id, word v);
