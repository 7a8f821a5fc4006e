// Values properties answer when nothing gives them, made once and kept in the
// object table: every read of an unset one answers the same array.
#pragma once
#include "pocket.h"

enum gui_shared_answer_index : int {
    GSA_NO_PICTURE,                       // ('' 0): a window's Picture that names no picture
    GSA_NO_ALPHA,                         // an AlphaBlend that blends nothing
    GSA_DOCKABLE,                         // Dockable's names, in the order of its codes
    GSA_ATTACH_NAMES = GSA_DOCKABLE + 3,  // None, Top, Left, Bottom, Right: the items of the next
    GSA_ATTACH = GSA_ATTACH_NAMES + 5,    // every Attach of four edges, as gui_shared_attach numbers them
    GSA_EMPTY_MATRIX = GSA_ATTACH + 81,   // 0 0⍴0: an unset report column's colours or images
    GSA_EMPTY_TEXT_MATRIX,                // 0 0⍴'': an unset report's texts
    GSA_STYLE_KEYWORDS,                   // the style table's keywords, as it numbers them
};

// How many the table keeps: the fixed ones and the style keywords.
int gui_shared_answer_count();
// Made afresh in the active table, replacing what it held (a loaded table's
// may come from another build or be damaged); nothing without a table. Allocates.
void gui_shared_answers_keep();
// Answer k (counted), or nullptr when the table holds none. Never allocates.
pocket* gui_shared_answer(int k);
// The Attach of the four edge codes a bar's edge gives (255 held near, 1 held
// far, 0 none), as a kept answer (counted); nullptr when there is none.
pocket* gui_shared_attach(const int code[4]);
