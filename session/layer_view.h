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
};

// The window's caption as the view's top row shows it.
std::u32string layer_view_caption(HWND w);
// The rows of the window's visible controls, in their child order; a
// control of no kind shown here shows the rows of its own children.
std::vector<layer_view_row> layer_view_rows(HWND w);

// Cells a column of a report list takes for its width in pixels.
constexpr int LAYER_VIEW_CELL_PIXELS = 8;  // tuned: the pixels a terminal cell stands for
