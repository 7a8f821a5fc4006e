// Keyword properties given by name: input mode, selection, edge, translation, tree style and title
// alignments; and the names ⎕WG gives back for their codes.
#pragma once
#include "heap.h"

// 0, or the error of the refusal when v is not a name (or names) property id of class cls takes.
int gui_keyword_prop_check(int cls, int id, word v);
// A single name of v (or the list's first for an empty value) spelt as its list spells it
// (counted); nullptr when v is kept as given.
pocket* gui_keyword_prop_spelt(int cls, int id, word v);
// A Grid's selection bits as names, normalised: one name, or a list of them (counted).
pocket* gui_cell_select_names(int32_t bits);
// The code of a tree style name, -1 when it names none; the name of a code ('' when none).
int gui_tree_style_code(word v);
pocket* gui_tree_style_name(int code);
// Title alignments as codes: a scalar for one name or number, a 16-bit vector for a list (counted);
// and back to names, one for a scalar, a list for a vector (counted).
pocket* gui_title_align_codes(word v);
pocket* gui_title_align_names(word codes);
