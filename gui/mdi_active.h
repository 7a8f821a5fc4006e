// The MDI child a form's MDIClient shows active, as MDIActive and
// MDIActiveObject read it.
#pragma once
#include "pocket.h"

// ⎕WG of MDIActive (the child's name, empty when none) or MDIActiveObject (a
// reference to it; NONCE ERROR when none) of object n (counted); nullptr for
// any other property.
pocket* gui_mdi_active_answer(int n, int id);
