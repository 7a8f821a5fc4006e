// The print dialog without a display: the run's dialog script answers it.
// "OK" takes the record as filled; a printer's name (or "name,port") of the
// spooler's list chooses that printer; no answer or "Cancel" cancels.
#pragma once
#include <cstdint>

#include "../globalmem/globalmem.h"
#include "../gdi/gdi.h"

constexpr uint32_t PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_COLLATE = 0x10,
                   PD_RETURNDC = 0x100, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
constexpr int16_t DMCOLLATE_FALSE = 0, DMCOLLATE_TRUE = 1;

struct PRINTDLGW {
    uint32_t lStructSize;
    uintptr_t hwndOwner;
    HGLOBAL hDevMode;    // a DEVMODEW
    HGLOBAL hDevNames;   // a DEVNAMES followed by its names
    HDC hDC;
    uint32_t Flags;
    uint16_t nFromPage, nToPage, nMinPage, nMaxPage, nCopies;
};

// Offsets in characters from the start of the block.
struct DEVNAMES {
    uint16_t wDriverOffset, wDeviceOffset, wOutputOffset, wDefault;
};

// 1 for OK (hDevNames then names the printer chosen), 0 for Cancel.
int PrintDlgW(PRINTDLGW* pd);
// A DEVNAMES block holding the three names whole, sized from them (0 when out of memory).
HGLOBAL print_devnames_block(const char16_t* driver, const char16_t* device, const char16_t* port);
