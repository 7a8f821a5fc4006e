// A form's WM_HELP turned into the Help event.
#pragma once
#include "../platform/windows/help_info.h"

// Raises Help (400) with the point in the object's client coordinates and
// whether F1 or the Help key is down: on the control that asked when it is
// one of this form's (or the root's), else, unless a key asked, on the
// child under the point, else on the form. Answers 1.
LRESULT help_event(int form_object, HWND form, const HELPINFO* info);
