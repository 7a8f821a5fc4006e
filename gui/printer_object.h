// The Printer class: a printer device context made from the object's DEVMODE,
// its printing properties, and the pages and jobs that drawing on it starts.
#pragma once
#include <string>

#include "../platform/gdi/gdi.h"

// The Printer's device context (made when missing), 0 when it has none.
HDC printer_object_dc(int n);
// Before drawing on a Printer: a document and a page are open; false when
// the Printer has no device context.
bool printer_begin_page(int n);
// The printer a Printer prints on and the settings it keeps; false for no Printer.
struct DEVMODEW;
bool printer_object_settings(int n, std::string* device, std::string* port, DEVMODEW* dm);
void printer_objects_install();
void printer_objects_reset();   // the workspace went: open jobs are printed
