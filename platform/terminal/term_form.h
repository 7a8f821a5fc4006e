// Form views of dialogs drawn on the terminal's bottom rows and answered
// from its keys.
#pragma once

// Routes every modal form view to the terminal of in_fd and out_fd.
void term_form_install(int in_fd, int out_fd);
