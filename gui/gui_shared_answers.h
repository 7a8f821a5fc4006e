// Values properties answer when nothing gives them, made once and kept in the
// object table: a member read, which may not allocate, answers them too.
#pragma once
#include "pocket.h"

enum gui_shared_answer_index : int {
    GSA_NO_PICTURE,        // ('' 0): a window's Picture that names no picture
    GSA_NO_ALPHA,          // an AlphaBlend that blends nothing
    GSA_DOCKABLE,          // Dockable's names, in the order of its codes
    GSA_COUNT = GSA_DOCKABLE + 3,
};

// Made where the active table has none; nothing without a table. Allocates.
void gui_shared_answers_keep();
// Answer k (counted), or nullptr when the table holds none. Never allocates.
pocket* gui_shared_answer(int k);
