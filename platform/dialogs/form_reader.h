// What a front end needs to answer a modal form view: the key record, the
// reader it installs and the lines it shows (no window-layer header, so a
// terminal module with its own key names can include it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef uintptr_t HWND;

// One key on the dialog (vk non-zero, or a typed character); shift for
// Shift+Tab. Key numbers are the virtual keys.
struct form_key {
    int vk;
    char16_t ch;
    bool shift;
};
// Answers the next key of a modal form view: 0 when it has none (the dialog
// is then cancelled). The terminal session installs one.
typedef int (*form_view_reader)(HWND dialog, form_key* out);
// done, when given, is called as each modal form view ends (keys the reader
// took ahead go back to where they belong).
void form_view_set_reader(form_view_reader reader, void (*done)() = nullptr);
// A modeless window (a tool sheet the user opened) is being answered now.
bool form_view_running_modeless();
// The caption line and the rows, the focused one marked with '>'.
std::vector<std::u16string> form_view_lines(HWND dialog);

// Colour cells a form view shows below its rows (the colour palette's
// grid): colour values (red | green << 8 | blue << 16) in rows of columns,
// and the current cell (-1: none).
struct form_swatches {
    int columns = 0;
    std::vector<uint32_t> colours;
    int current = -1;
};
// The window's colour cells; false when it shows none.
bool form_view_swatches(HWND w, form_swatches* out);
// Who answers form_view_swatches (the palette, once it exists).
void form_view_set_swatch_source(bool (*source)(HWND w, form_swatches* out));
