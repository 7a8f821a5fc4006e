// The selections ⎕WG reads from the controls, kept in the objects' records
// too, so that a member read (which takes the record) answers the same.
#pragma once
#include "../platform/windows/winapi.h"

// SelText of object n read from its control into its record, for the
// classes whose control answers it (Edit, RichEdit, Combo, ComboEx).
void sel_text_refresh(int n);
// SelItems of a TreeView or ListView read from its control into its record.
void view_sel_items_refresh(int n);
// Follows input into the edit controls of the objects.
void selection_sync_install();
