// The Configuration dialog's window: its page templates and procedure, and
// the property sheet that runs them.
#pragma once
#include <string>
#include <vector>

#include "config_dialog.h"

// A page of the set made from its template (a child dialog of the sheet).
HWND config_page_create(HWND sheet, const config_page_entry& e);
// The sheet over the pages from start, run modal: true when accepted.
bool config_sheet_run(HWND owner, const std::u16string& caption, const std::vector<config_page_entry>& pages,
                      int start);
