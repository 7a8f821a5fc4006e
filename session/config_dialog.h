// The Configuration dialog and its print forms: the page sets by mode, the
// caption, the page to start on, one dialog at a time, and saving the
// values when the sheet is accepted.
#pragma once
#include <string>
#include <vector>

#include "../platform/windows/winapi.h"

struct config_page_entry {
    const char16_t* template_name;
    const char16_t* title;
};
// Modes: 0 Configuration, 2 at Keyboard Shortcuts, 10 a list of objects,
// 11 one object or editor window, 12 the session, 13 Print Setup.
std::vector<config_page_entry> config_page_set(int mode);
std::u16string config_caption(int mode);
extern int config_remembered_page;

// Runs the sheet over the pages from start; true when accepted. The window
// layer's sheet installs it; without one nothing can be shown.
extern bool (*config_sheet_runner)(HWND owner, const std::u16string& caption,
                                   const std::vector<config_page_entry>& pages, int start);
// 1 when accepted, 0 when cancelled, when no sheet could be made or when
// the dialog is already open.
int configuration_dialog(int mode, HWND owner, bool selection);
bool configuration_dialog_open();
