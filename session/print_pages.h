// The print settings pages: the printing font's stored form and label, the
// margins and their unit, the wrap choice, the print-range buttons and the
// printer list.
#pragma once
#include <cstdint>
#include <string>

#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// "Printing\Font": a 32-bit point size and a LOGFONTW (96 bytes); any other
// length counts as absent and gives the APL font at 12 points.
int printing_font_load(LOGFONTW* lf);
bool printing_font_save(const LOGFONTW& lf, int points);
// "<face> ,  <points>" for the Setup page's label.
std::u16string printing_font_description();

// The settings the printer's Properties made, and whose they are; a job on
// that printer prints with them.
extern std::u16string printer_cache_name;
struct DEVMODEW;
extern DEVMODEW printer_cache_devmode;
// The margin unit shown: 1 inches, 0 centimetres; kept between openings.
extern int print_margin_unit;
// The handler of a "Printing\" row at fill (code -1) or on a command; mode is
// the dialog's, selection whether the thing printed has one.
void print_page_handler(HWND page, int id, int code, int mode, bool selection);
// Fills a drop-down list with the printers, selects the stored or default
// one and shows its port in the label.
void printer_list_fill(HWND list, HWND label);
