// Printers from the setting, one driver's capabilities, and jobs of page
// surfaces; each ended page is kept and, with a print folder, written as PNG.
#include "spooler.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "../imaging/codec.h"

namespace {

// What the spooler keeps for each printer DC: width and height are in pixels, mm_x and mm_y in
// millimetres.
struct printer_dc {
    std::string device;
    int dpi_x, dpi_y, width, height, mm_x, mm_y;
    HBITMAP page = 0;
    bool blank = false;   // the surface was left white by the page before
    // The bitmap the DC held before its first page surface. spooler_delete_dc selects it again so
    // that the surface can be deleted.
    HGDIOBJ first = 0;
    // An index and not a pointer, because jobs may move its elements as it grows.
    int job = -1;   // index into jobs while a document is open
    int copies = 1;
    bool collate = false;
};
std::map<HDC, printer_dc> dcs;
std::vector<spooler_job> jobs;
int next_job = 1;

constexpr int DEFAULT_DPI = 150;   // tuned: page surfaces stay small
constexpr uint32_t WHITE_PIXEL = 0xFFFFFF;   // as the layer's white brush paints

// Does nothing without a print folder, and a file that cannot be opened is passed over silently;
// the page stays in the job either way.
void write_png(const spooler_job& j, size_t page) {
    const char* folder = getenv("TAVREL_PRINT_FOLDER");
    if (!folder || !*folder) return;
    std::vector<uint32_t> px = j.pages[page].pixels();
    HGLOBAL d = dib_from_argb(px.data(), j.width, j.height, 24);
    if (!d) return;
    std::vector<uint8_t> png = png_encode_dib(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d));
    GlobalUnlock(d);
    GlobalFree(d);
    char name[64];
    // Pages are numbered from 1 in file names: index 0 of job 3 becomes "/job3-page1.png".
    snprintf(name, sizeof name, "/job%d-page%zu.png", j.id, page + 1);
    if (FILE* f = fopen((std::string(folder) + name).c_str(), "wb")) {
        fwrite(png.data(), 1, png.size(), f);
        fclose(f);
    }
}

void new_page(HDC dc, printer_dc& p) {
    // the surface of the page before serves again when its size still fits
    int w = 0, h = 0;
    if (!p.page || !gdi_bitmap_pixels(p.page, &w, &h) || w != p.width || h != p.height) {
        HBITMAP b = CreateCompatibleBitmap(dc, p.width, p.height);
        // The new surface is selected before the old one is deleted, since GDI does not delete a
        // bitmap that is still selected. Only the first swap returns the DC's own bitmap, hence
        // the test of p.first.
        HGDIOBJ old = SelectObject(dc, b);
        if (!p.first) p.first = old;
        if (p.page) DeleteObject(p.page);
        p.page = b;
        p.blank = false;
    }
    // EndPage has already whitened this surface, so the fill is skipped once. Clearing the flag
    // makes a repeated StartPage fill it again.
    if (p.blank) {
        p.blank = false;
        return;
    }
    RECT all{0, 0, p.width, p.height};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
}

}  // namespace

std::vector<spooler_printer> spooler_printers() {
    std::vector<spooler_printer> out;
    // Read at each call, so a changed setting takes effect at once. "A,p1;;B" gives printer A on
    // port p1 and B with an empty port; the empty item is skipped.
    const char* s = getenv("TAVREL_PRINTERS");
    if (!s) return out;
    std::string all = s;
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find(';', at);
        std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t comma = item.find(',');
        if (!item.empty())
            out.push_back({item.substr(0, comma), comma == std::string::npos ? "" : item.substr(comma + 1), SPOOLER_DRIVER_NAME});
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

const std::vector<spooler_paper>& spooler_papers() {
    // After the name and paper number come length and width in tenths of a millimetre, the long
    // side first.
    static const std::vector<spooler_paper> papers = {
        {"Letter", 1, 2794, 2159}, {"Legal", 5, 3556, 2159}, {"A4", 9, 2970, 2100}, {"A4 Small", 10, 2970, 2100},
        {"A5", 11, 2100, 1480},    {"A3", 8, 4200, 2970}};
    return papers;
}

const std::vector<spooler_bin>& spooler_bins() {
    static const std::vector<spooler_bin> bins = {{"Automatically Select", 7}, {"Tray 1", 1}, {"Manual Feed", 4}};
    return bins;
}

const std::vector<std::pair<int, int>>& spooler_resolutions() {
    static const std::vector<std::pair<int, int>> r = {{75, 75}, {150, 150}, {300, 300}, {600, 600}};
    return r;
}

DEVMODEW spooler_default_devmode() {
    DEVMODEW d{};
    // DM_COPIES is not among the flags, so spooler_create_dc ignores dmCopies here and uses its
    // own default of 1. Paper 9 and source 7 are entries of spooler_papers and spooler_bins.
    d.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE;
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.dmPrintQuality = DEFAULT_DPI;
    d.dmYResolution = DEFAULT_DPI;
    d.dmDefaultSource = 7;
    d.dmCopies = 1;
    return d;
}

HDC spooler_create_dc(const std::string& device, const std::string& port, const DEVMODEW& dm) {
    bool known = false;
    // An empty port matches any port of the named printer.
    for (auto& p : spooler_printers()) known |= p.name == device && (port.empty() || p.port == port);
    if (!known) return 0;
    // A4 stands unless the mode gives something usable. A paper number takes precedence over
    // explicit dimensions, and an unlisted number leaves A4 in place.
    int length = 2970, width = 2100;
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0) {
        for (auto& p : spooler_papers())
            if (p.number == dm.dmPaperSize) length = p.length, width = p.width;
    } else if ((dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && dm.dmPaperLength > 0 && dm.dmPaperWidth > 0) {
        length = dm.dmPaperLength, width = dm.dmPaperWidth;
    }
    if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == 2) std::swap(length, width);
    // named qualities print at the driver's middle resolution
    int dx = (dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0 ? dm.dmPrintQuality : DEFAULT_DPI;
    // Without a vertical resolution of its own the page takes the horizontal one.
    int dy = (dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0 ? dm.dmYResolution : dx;
    HDC dc = CreateCompatibleDC(0);
    // An inch is 254 tenths of a millimetre. A4 at 150 dpi gives 2100 * 150 / 254 = 1240 by 2970 *
    // 150 / 254 = 1753 pixels, rounded down; the 64-bit product avoids overflow.
    printer_dc p{device, dx, dy, int(int64_t(width) * dx / 254), int(int64_t(length) * dy / 254), width / 10, length / 10};
    if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 0) p.copies = dm.dmCopies;
    p.collate = (dm.dmFields & DM_COLLATE) && dm.dmCollate == 1;
    dcs[dc] = p;
    return dc;
}

int spooler_delete_dc(HDC dc) {
    auto it = dcs.find(dc);
    if (it == dcs.end()) return 0;
    // The order matters: AbortDoc still needs the record in dcs, and the page surface must be
    // deselected before it is deleted. The aborted job stays in the list.
    if (it->second.job >= 0) AbortDoc(dc);
    if (it->second.first) SelectObject(dc, it->second.first);
    if (it->second.page) DeleteObject(it->second.page);
    dcs.erase(it);
    return DeleteDC(dc);
}

bool spooler_dc_metrics(HDC dc, int* dpi_x, int* dpi_y, int* width, int* height, int* mm_x, int* mm_y) {
    auto it = dcs.find(dc);
    if (it == dcs.end()) return false;
    const printer_dc& p = it->second;
    *dpi_x = p.dpi_x, *dpi_y = p.dpi_y, *width = p.width, *height = p.height, *mm_x = p.mm_x, *mm_y = p.mm_y;
    return true;
}

int StartDocW(HDC dc, const char16_t* name) {
    auto it = dcs.find(dc);
    // A DC holds one open document at a time; a second StartDocW is refused until EndDoc or
    // AbortDoc.
    if (it == dcs.end() || it->second.job >= 0) return 0;
    spooler_job j;
    j.name = name ? name : u"";
    j.printer = it->second.device;
    j.id = next_job++;
    // The size is copied into the job so that EndPage can check the surface against it.
    j.width = it->second.width, j.height = it->second.height;
    j.copies = it->second.copies, j.collate = it->second.collate;
    jobs.push_back(j);
    it->second.job = int(jobs.size()) - 1;
    return j.id;
}

int StartPage(HDC dc) {
    auto it = dcs.find(dc);
    if (it == dcs.end() || it->second.job < 0) return 0;
    new_page(dc, it->second);
    return 1;
}

int EndPage(HDC dc) {
    auto it = dcs.find(dc);
    if (it == dcs.end() || it->second.job < 0 || !it->second.page) return 0;
    std::vector<uint32_t>* px = gdi_bitmap_pixels_for_writing(it->second.page);
    spooler_job& j = jobs[size_t(it->second.job)];
    // take() gets only a bare pointer and the job's size, so the surface must hold exactly that
    // many pixels.
    if (!px || px->size() != size_t(j.width) * size_t(j.height)) return 0;
    // the page is kept and its surface left white for the next in one pass
    j.pages.push_back(spooler_page::take(px->data(), j.width, j.height, true, WHITE_PIXEL));
    // Tells new_page that it can skip the white fill.
    it->second.blank = true;
    write_png(j, j.pages.size() - 1);
    return 1;
}

int EndDoc(HDC dc) {
    auto it = dcs.find(dc);
    if (it == dcs.end() || it->second.job < 0) return 0;
    jobs[size_t(it->second.job)].ended = true;
    // Frees the DC for another document; its surface stays and can serve that one too.
    it->second.job = -1;
    return 1;
}

int AbortDoc(HDC dc) {
    auto it = dcs.find(dc);
    if (it == dcs.end() || it->second.job < 0) return 0;
    jobs[size_t(it->second.job)].aborted = true;
    // Drops the pages kept so far, but PNG files already written remain in the folder.
    jobs[size_t(it->second.job)].pages.clear();
    it->second.job = -1;
    return 1;
}

const std::vector<spooler_job>& spooler_jobs() { return jobs; }

// Job numbers continue after a reset, because next_job is left alone.
void spooler_reset() { jobs.clear(); }
