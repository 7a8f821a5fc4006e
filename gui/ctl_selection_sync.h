// The selections ⎕WG reads from the controls, kept in the objects' records
// too, so that a saved workspace holds them.
#pragma once
#include "pocket.h"
#include "../platform/windows/winapi.h"

// SelText of object n read from its control into its record, for the
// classes whose control answers it (Edit, RichEdit, Combo, ComboEx).
void sel_text_refresh(int n);
// SelItems of a TreeView or ListView (ctl_view_selection.cpp): read from
// its control (counted; nullptr for another object or none), written into
// it from the record, read into the record, and a change the control told
// of, read into the record at the next safe point.
// The window is the object's when none is given.
pocket* view_sel_items_read(int n, HWND w = 0);
void view_sel_items_write(int n, HWND w = 0);
void view_sel_items_refresh(int n, HWND w = 0);
void view_selection_changed(int n);
// Follows input into the edit controls of the objects.
void selection_sync_install();
