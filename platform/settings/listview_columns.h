// A report list view's column order and widths kept in the settings store
// under "<name>\ColumnsOrder" and "<name>\ColumnsWidths".
#pragma once
#include "../windows/winapi.h"

// Only for a list view in report style; whether both values were written.
int listview_save_columns(HWND list, const char16_t* name);
// Applies what is stored; whether anything was.
int listview_load_columns(HWND list, const char16_t* name);
