// An object's Justify as the window code reads it.
#pragma once

// The index of Justify in None, Left, Right, Center, Centre; -1 when not given.
int gui_justify_code(int n);
