// PropertySheet and PropertyPage objects at work: the sheet's notifications
// as page events, the changed mark of a page, wizard buttons and the tabs
// that hold the pages' captions.
#pragma once
#include <string>

#include "pocket.h"
#include "../platform/windows/winapi.h"

// The windows of a new sheet or page take their procedures.
void sheet_window_attach(int sheet, HWND w);
void page_window_attach(int page, HWND w);

// A control of object n was changed by the user: its page is marked
// changed unless already so or PageChanged is stopped.
void page_mark_changed_from_child(int n);
void page_set_changed(int page, bool on);
bool page_is_changed(int page);

// A page's place among its sheet's tabs (-1 when none) and the tab's text.
int page_tab_index(int page);
std::u16string page_tab_text_get(int page);
void page_tab_text_set(int page, const char16_t* text);

// SetWizard's default: Back, Next and Finish as flagged, and the Finish text unless empty.
void wizard_set_buttons(int sheet, bool back, bool next, bool finish, const char16_t* finish_text);

// Default processing of the sheet and page events raised from the sheet
// (PageApply, SetWizard, and the button events the sheet already acted on);
// nullptr with *handled 0 when the event is not one of them.
pocket* sheet_page_default(int n, int event, word message, int* handled);
