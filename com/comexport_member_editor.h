// The member editor of an export page: a report list of one member's rows
// (the result, then each parameter) edited cell by cell and through the
// OlePopup commands, under the rules of the page's rows.
#pragma once
#include <cstdint>

#include "comexport_page.h"
#include "../platform/windows/winapi.h"

// Messages to the editor. SET_CELL: wParam MAKEWPARAM(column, row), lParam
// the text (0 or 1 for Optional); answers 1 when the cell took it.
// CURRENT: wParam the row made current; answers the current row.
constexpr unsigned MEMBER_EDITOR_SET_CELL = 2213, MEMBER_EDITOR_CURRENT = 2214;
// The notification code the editor sends its parent (WM_COMMAND) after a change.
constexpr int MEMBER_EDITOR_CHANGED = 64;
constexpr int MEMBER_EDITOR_ID = 412;

// The editor for member name of kind (EXPORT_FUNCTIONS, _EVENTS, _VARIABLES)
// of object n, a child of parent; its rows loaded. 0 when it cannot be made.
HWND comexport_page_new(int n, HWND parent, const char16_t* member, int kind, uint32_t header_bits);
// The rows loaded again for another member (or the same one anew).
void comexport_page_load(HWND editor, const char16_t* member, int kind, uint32_t header_bits);
// The rows as edited; null when the window is no editor.
const page_rows* comexport_page_rows(HWND editor);
// The column titles and their widths.
extern const char16_t* const MEMBER_EDITOR_TITLES[PAGE_COLUMNS];
extern const int MEMBER_EDITOR_WIDTHS[PAGE_COLUMNS];
