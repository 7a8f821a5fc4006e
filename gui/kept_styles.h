// The Style of the classes that keep it apart from the window's.
#pragma once
#include "heap.h"

// 0, or DOMAIN ERROR with the style refusal when class cls has no such style.
int gui_kept_style_check(int cls, int id, word v);
