// What RTFPrintSetup and RTFPrint of a RichEdit share: the print range read
// from a message item, the page count of the text on a printer, and the setup.
#pragma once
#include "pocket.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

struct rtf_range {
    int kind = 0;   // 0 all, 1 selection, 2 pages
    long from = 0, to = 0;
    long max = 0;   // the last page given with "Pages"; -1 asks for the page count, 0 none given
    int printer = 0;   // a Printer given in place of the last page: the device
    int counted = 0;   // a RichEdit given there: its page count is the last page
};
// "All", "Selection" or ("Pages" from to [max | Printer | RichEdit]); an
// absent item is All; anything else, or to below from, is DOMAIN ERROR.
rtf_range rtf_range_read(word v);
// Pages the control's text takes on the printer's context; -1 when a layout fails.
long rtf_page_count_on(HWND w, HDC dc);
// RTFPrintSetup (ctl_rtf_print_setup.cpp): the print dialog for the range
// of item 2, the copies of item 3 and the collation of item 4; the choices
// as a 4-item vector, or '' when cancelled.
pocket* rich_edit_print_setup(int n, HWND w, word message);
