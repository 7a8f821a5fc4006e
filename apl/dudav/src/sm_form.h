// ⎕SM: the form matrix's validation, shared by the screen-manager functions.
#pragma once
#include <cstdint>
#include "pocket.h"

// Makes ⎕SM assignments validate forms.
void sm_form_install();

// A field of a kept (validated) form, read from its row: positions 0-based
// relative to the form's origin, depth and width filled from the contents.
struct sm_field_info {
    pocket* contents;  // not held: valid until the next allocation
    int64_t top, left, depth, width, type, behaviour;
    int64_t vscroll, hscroll;  // first contents row and column shown, 0-based
    int64_t active;            // column 9, −1 for none
    int64_t vgroup, hgroup;    // columns 12 and 13: fields of one value scroll together, 0 alone
    bool subform;
};
void sm_field_info_of(pocket* form, uint64_t row, sm_field_info* f);
