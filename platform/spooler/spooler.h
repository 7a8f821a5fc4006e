// The print spooler: the printers the setting TAVREL_PRINTERS lists ("name,
// port" items separated by ";", the first the default; none when unset),
// one driver's papers, bins and resolutions for all of them, and print jobs
// whose pages are pixel surfaces that tests read and that, when the setting
// TAVREL_PRINT_FOLDER names a folder, are also written there as PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../gdi/gdi.h"
#include "spooler_page.h"

// The fields of a driver's DEVMODE that the system uses.
constexpr uint32_t DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8,
                   DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200, DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800,
                   DM_DUPLEX = 0x1000, DM_YRESOLUTION = 0x2000, DM_COLLATE = 0x8000;
struct DEVMODEW {
    uint32_t dmFields;
    int16_t dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmCopies, dmDefaultSource, dmPrintQuality,
        dmColor, dmDuplex, dmYResolution, dmCollate;
};

// The one driver every printer of the spooler uses, by the name its
// printers' information gives.
constexpr const char* SPOOLER_DRIVER_NAME = "winspool";
struct spooler_printer {
    std::string name, port, driver = SPOOLER_DRIVER_NAME;
};
std::vector<spooler_printer> spooler_printers();   // the default first
// The driver's lists, in its order: papers (name, number, length and width
// in tenths of a millimetre), bins (name, number), resolutions (x y).
struct spooler_paper {
    const char* name;
    int number, length, width;
};
struct spooler_bin {
    const char* name;
    int number;
};
const std::vector<spooler_paper>& spooler_papers();
const std::vector<spooler_bin>& spooler_bins();
const std::vector<std::pair<int, int>>& spooler_resolutions();
// The driver's default settings.
DEVMODEW spooler_default_devmode();

// A device context of the printer (0 when the setting lists no such name and
// port): pages of the DEVMODE's paper and resolution.
HDC spooler_create_dc(const std::string& device, const std::string& port, const DEVMODEW& dm);
int spooler_delete_dc(HDC dc);
// Pixels per inch, page pixels and millimetres of a printer DC (false for another DC).
bool spooler_dc_metrics(HDC dc, int* dpi_x, int* dpi_y, int* width, int* height, int* mm_x, int* mm_y);
int StartDocW(HDC dc, const char16_t* name);   // the job number, 0 on failure
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// Tests: the jobs printed or begun, in order.
struct spooler_job {
    std::u16string name;
    std::string printer;
    int id = 0;
    bool ended = false, aborted = false;
    int copies = 1;   // as the DEVMODE asked
    bool collate = false;
    int width = 0, height = 0;
    std::vector<spooler_page> pages;
};
const std::vector<spooler_job>& spooler_jobs();
void spooler_reset();
