// The Configuration dialog's pages: each control that edits a parameter is
// numbered by the row's id, so one procedure fills a page from the values,
// tracks the rows touched, runs the special rows' handlers and the
// dependants rule, and hands the values over on OK.
#pragma once
#include <cstdint>
#include <string>

#include "../platform/windows/winapi.h"

// The open dialog's mode (0 Configuration, 2 at the shortcuts, 10-12 print,
// 13 Print Setup) and whether the thing printed has a selection.
extern int config_dialog_mode;
extern bool config_selection_available;

// A page's set-up when it is made: its 199 labels, the saved-responses list,
// the fill, PK_LIST rows at their stored entry, the translate-table lists.
void config_page_init(HWND page);
// As a page goes: the saved-responses list's column layout is kept.
void config_page_close(HWND page);
// Lists the tables of the first search-path folder that holds the current
// name into list 161 (input) or 165 (output).
void translate_list_fill(HWND page, bool input);
// A double click on a line of search-path edit 163 or 164: that folder's
// tables are listed (the list's text its first when the folder changed).
void search_path_double_click(HWND page, int edit);
// Fills every control of a row from the loaded values (config_values.h).
void config_page_fill(HWND page);
// A command from control id with its notification code.
void config_page_command(HWND page, int id, int code);
// The apply step: false when a value was refused (the page stays).
bool config_page_apply(HWND page);
// For the row at table position i with n dependants: each enabled exactly
// when its check box is checked, recursively.
void config_dependants_enable(HWND page, int table_index);

// A line of a search-path edit (163 input, 164 output) chosen by a double
// click: false when refused with its message.
bool config_search_path_chosen(HWND page, int edit, const std::u16string& line);
// Writes (or, unchecked, removes) the .NET configuration file from the text
// of control 701: true when the file is as asked.
bool dotnet_config_write(HWND page, bool use_file);
// The installed version 4 .NET runtimes, added to the combo box; the
// configuration text for the one selected put in the edit (emptied, and
// false, when none is).
void dotnet_versions_fill(HWND list);
bool dotnet_config_text_show(HWND list, HWND edit);
// The file beside the program ("" : the program's own name + ".config").
extern std::string dotnet_config_path_override;
std::string dotnet_config_path();
