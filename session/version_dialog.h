// The editor of a bind target's version list, as a form view: one value
// field per row under its identifier, the Add choice of the standard
// identifiers not yet listed, Delete, OK and Cancel.
#pragma once
#include <string>
#include <vector>
#include "../platform/windows/winapi.h"

struct version_text_row {
    std::u16string id, value;
};
enum : int {
    VERSION_DELETE = 8192, VERSION_UNDO = 8193, VERSION_ADD_FIRST = 8208,
    VERSION_ADD_CHOICE = 300, VERSION_ADD = 301, VERSION_ROWS = 1000,
};

// The Add items of a target kind (2: a .NET assembly), in menu order; the
// item at i has command VERSION_ADD_FIRST + i, and "Other" follows them.
std::vector<std::u16string> version_add_items(int kind);
// Whether an Add item is offered: no listed identifier matches it over the
// shorter of the two lengths (so an empty identifier takes every item).
bool version_add_item_free(const std::u16string& item, const std::vector<version_text_row>& rows);
// Runs the editor modally: 1 with the edited list in *rows (OK), 0 with
// *rows unchanged (Cancel or close).
int version_dialog_edit(HWND owner, int kind, std::vector<version_text_row>* rows);
