// The functions a class fix writes for its own services (property roads,
// constructor and trigger callers): never a level the user sees.
#pragma once
#include "pocket.h"

// Whether the function record is one of them (told by the name it is fixed
// under: ⍙NILADIC, ⍙BASE, ⍙TRIG, ⍙PDEF, ⍙FIXRUN, ⍙property⍙road).
bool is_generated_function(pocket* record);

// Whether the frame is a level of one: its call frame, or the frame of a dfn
// written in one.
bool frame_is_generated_level(pocket* f);

// An error raised inside such a function is raised on the line that called
// it: the state indicator is cut back through the generated levels on top.
void generated_levels_leave();
