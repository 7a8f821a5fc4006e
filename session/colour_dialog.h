// The colour-scheme dialog's work: the element table edited from the
// current set, element selection and its colours, loading, saving, deleting
// and applying schemes, Cancel putting the names back.
#pragma once
#include <cstdint>
#include <string>

#include "../platform/windows/winapi.h"

struct scheme_dialog_state {
    std::u16string saved_scheme, saved_session;  // taken at opening, put back by Cancel
    std::u16string edited;                       // saved by OK and Apply when not empty
    int current = -1;                            // element position; -1 none
    bool changed = false;
    uint32_t hot_key = 0;                        // what the hot-key control shows
    int mask = -1;                               // the four colouring check boxes
};
extern scheme_dialog_state scheme_dialog;

void scheme_dialog_open();
// The page's element entries take their colours from the current set.
void scheme_page_load_colours(int page);
// Selects an element (a background entry of a pair selects its foreground).
void scheme_dialog_select(int position);
// 9728 from colour button 32 (foreground) or 64 (background): answer 0.
int scheme_dialog_set_colour(int button, uint32_t colour);
// "Colour for <name>" and "r:g:b[ on r:g:b]".
void scheme_status_text(int position, std::u16string* part0, std::u16string* part1);
// Choosing a scheme in the list: the shown hot key is stored for the edited
// scheme first (when the claim allows), then the scheme is loaded.
bool scheme_dialog_choose(const std::u16string& name);
// Save As with a suggested name: false when nothing was saved.
bool scheme_dialog_save_as(const std::u16string& suggested);
void scheme_dialog_delete(const std::u16string& name);
// OK and Apply.
void scheme_dialog_apply();
void scheme_dialog_cancel();
// SingleBcol switched from the box: false when the question was answered No.
bool scheme_dialog_single_background(bool on, int page);

// The dialog's window (colour_dialog_window.cpp): closes it when open, else
// opens it modeless over the session; whether it is open afterwards.
bool scheme_dialog_toggle();
HWND scheme_dialog_window();
// Fills a scheme list (1007, 130, 131 or a configuration page's) with the
// stored names not beginning "_" and selects wanted (null: the list's text).
void scheme_combo_fill(HWND w, int id, const char16_t* wanted);
