// Greyed text of the program's own drawing: a disabled caption drawn with
// every other pixel in the DC's text colour.
#pragma once
#include "../platform/gdi/gdi.h"

// GrayStringW with a solid brush of the current text colour, the text laid
// out by DrawTextW in r's size with the format; 0 when nothing was drawn.
int draw_gray_text(HDC dc, const char16_t* text, int count, const RECT& r, unsigned format);
