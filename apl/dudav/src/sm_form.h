// ⎕SM: the form matrix's validation, shared by the screen-manager functions.
#pragma once
#include <cstdint>
#include "pocket.h"

// Validates the form matrix in *slot (a temporaries-stack or register slot)
// and leaves the kept form there: a nested matrix, a vector made a one-row
// form when screen_check is set, positions then checked against the screen.
// An out-place holding 0 receives the rows (columns) the fields need.
int64_t sm_validate_form_value(word* slot, int screen_check, int64_t* need_rows, int64_t* need_cols);
// Makes ⎕SM assignments validate forms.
void sm_form_install();
