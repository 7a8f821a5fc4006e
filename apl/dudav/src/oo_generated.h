// The functions a class fix writes for its own services (property roads,
// constructor callers): never a level the user sees.
#pragma once
#include "pocket.h"

// Marks a function record (and its body) as one of them. Only the class fix
// calls it: no header, ⎕FX or ∇ sets the mark.
void mark_generated_function(word fn);

// Whether the function record carries the mark.
bool is_generated_function(pocket* record);

// Whether the frame is a level of one: its call frame, or the frame of a dfn
// written in one.
bool frame_is_generated_level(pocket* f);

// An error raised inside such a function is raised on the line that called
// it: the state indicator is cut back through the generated levels on top.
// An error of ⎕NEW's construction then stands under the ⎕NEW.
void generated_levels_leave();

// After a load or copy: an image saved before the mark existed has its
// classes' service functions unmarked; those each class keeps (constructor,
// destructor and property entries) under a service name get it. A trigger
// entry that still holds the caller an older fix wrote takes the trigger
// function that caller calls.
void generated_functions_mark_loaded();
