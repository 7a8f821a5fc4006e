// A ListView's ItemGroups item numbers and a CoolBand's Index as the object
// table keeps them: from origin 0, given and read in the origin of where
// they are named; records of older workspaces, which kept them as given,
// are brought to that form when they come in.
#pragma once
#include "pocket.h"

// The value to keep for property id of class cls given as v (checked) in
// origin io (counted); nullptr for another property, or one kept as given.
pocket* gui_kept_index_value(int cls, int id, word v, int io);

// A read of such a kept value v of object n where no control answers: in the
// reader's origin (counted); nullptr for another property.
pocket* gui_kept_index_shown(int n, int id, word v);

// The origin object n's kept ItemGroups and Index are in: 0, or for a record
// that has not been brought to that form, the reader's.
int gui_kept_index_origin(int n);

// A record that came in from a workspace saved before: its kept values are
// taken as given in origin io, the one they would be applied in now.
void gui_kept_indices_upgrade(int n, int io);
void gui_kept_indices_after_load();
