// ImageIndex and SelImageIndex as every class keeps them: origin 0 in the
// object table, given and read in the origin of where they are named.
#pragma once
#include "pocket.h"

// RANK ERROR's code for a value of rank above 1, DOMAIN ERROR's for one not
// empty that is not whole numbers within 1e9 of 0, LENGTH ERROR's for a
// Menu's, MenuItem's or ButtonEdit's that is not one number, else 0; other
// ids 0.
int gui_image_index_check(int cls, int id, word v);

// The value to keep for ImageIndex or SelImageIndex of class cls given as v
// in origin io: each element less io (counted), one scalar for the classes of
// one index; nullptr for another id, or a value that is not whole numbers,
// which is kept as given. ItemGroups and a band's Index go by their own
// rule (kept_indices.h).
pocket* gui_image_index_kept(int cls, int id, word v, int io);

// ⎕WG of ImageIndex or SelImageIndex of object n kept as v (0: never
// given): each element with the origin added, the one index of a Menu,
// MenuItem or ButtonEdit even when never given (counted); nullptr for another
// id. ItemGroups and a band's Index go by their own rule.
pocket* gui_image_index_shown(int n, int id, word v);

// The origin a GUI object's indices are given and read in: where the
// expression naming them stands, for ⎕WC, ⎕WS, ⎕WG and members alike.
int gui_index_origin();
