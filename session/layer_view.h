// A window of the layer as rows of text for a character terminal: its
// caption, then its controls as rows (report lists under their column
// titles, trees indented by level, rich text in its colours).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "../platform/windows/winapi.h"

// A character's colour when the control gave none of its own.
constexpr uint32_t LAYER_VIEW_DEFAULT_COLOUR = 0xFFFFFFFFu;

struct layer_view_row {
    std::u32string text;
    std::vector<uint32_t> colours;  // per character (red | green << 8 | blue << 16); empty: all default
    bool heading = false;           // column titles
    bool selected = false;          // the control's selected item
    // character ranges [from, to) shown reversed (a selection within a row
    // that holds more than one control) and bold (a column's titles there)
    std::vector<std::pair<int, int>> marked, bold;
};

// The window's caption as the view's top row shows it.
std::u32string layer_view_caption(HWND w);
// The rows of the window's visible controls, in their child order; a
// control of no kind shown here shows the rows of its own children.
std::vector<layer_view_row> layer_view_rows(HWND w);

// The rows of one control as the window's rows show it.
std::vector<layer_view_row> layer_view_control_rows(HWND control);

// Moves the selection of the window's first report list or tree by step
// rows (a list without one starts at its first row); false when it has
// neither.
bool layer_view_move_selection(HWND w, int step);
// The same for the given list view or tree view itself.
bool layer_view_move_control_selection(HWND control, int step);

// Cells a column of a report list takes for its width in pixels.
constexpr int LAYER_VIEW_CELL_PIXELS = 8;  // tuned: the pixels a terminal cell stands for
