// Form views of dialogs drawn on the terminal's bottom rows and answered
// from its keys.
#pragma once
#include "key_decoder.h"

// Routes every modal form view to the terminal of in_fd and out_fd; keys
// read past the end of a form go to leftover.
void term_form_install(int in_fd, int out_fd, key_event_sink leftover);
