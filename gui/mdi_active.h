// The MDI child a form's MDIClient shows active, as MDIActive and
// MDIActiveObject read it and set it.
#pragma once
#include "pocket.h"

// ⎕WG of MDIActive (the child's name, empty when none) or MDIActiveObject (a
// reference to it; NONCE ERROR when none) of object n (counted); nullptr for
// any other property.
pocket* gui_mdi_active_answer(int n, int id);

// DOMAIN ERROR's code when MDIActive or MDIActiveObject of form n (0 while
// it is being made) is given what is not one of its MDI children, else 0.
int gui_mdi_active_refusal(int n, int id, word value);

// After MDIActive or MDIActiveObject of n is kept: the child is activated.
void gui_mdi_active_set(int n, int id);
