// The colour-scheme dialog's four page pictures: each page's map (whose
// pixel colours tell which element is drawn there) and its picture (the
// copy shown, its colour table rewritten with the elements' colours).
#pragma once
#include <cstdint>

#include "../platform/globalmem/globalmem.h"

struct colour_page_record {
    const char16_t* label;
    const char16_t* picture_name;
    const char16_t* map_name;
    int load_flag;
    HGLOBAL picture, map;   // 0 until loaded
};
extern colour_page_record colour_pages[4];

// Loads both bitmaps of every page from the resources; a page with none
// there gets a map and a picture drawn from its elements. False when one
// could not be made.
bool colour_pages_load();
void colour_pages_free();
bool colour_pages_loaded();
// The picture's colour table from the elements of the page.
void colour_page_recolour(int page);
// One element's colour into the picture, at the place of its map colour.
void colour_page_set_element(int page, int position);
// The element whose map colour is at the pixel, first in table order; -1.
int colour_page_hit(int page, int x, int y);
// The picture's size in pixels (0 when not loaded).
void colour_page_size(int page, int* width, int* height);

// A page's map drawn from its elements (also its picture until recoloured):
// an 8-bit bitmap whose colour table holds black (no element), white (the
// paper) and each of the page's map colours.
HGLOBAL colour_page_drawn(int page);
