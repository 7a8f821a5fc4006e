// The area a parent's graphical children are drawn in and measured against.
#pragma once
#include "coords.h"

// The parent's frame for its graphical children: a Clip's parent stands for
// it; a Grid's area is the rectangle its cells cover (extent.left and top are
// then that rectangle's corner in client pixels, where positions count from);
// a Push button's lies inside its border.
void gfx_parent_frame(int parent, coord_frame* out);
