// Device-independent pictures on the drawing layer: device bitmaps read and
// written as packed rows (GetDIBits, SetDIBits), packed rows drawn stretched
// (StretchDIBits), stretching blits (StretchBlt), 32-bit DIB sections, and
// palettes kept as bookkeeping (the surfaces hold true colour).
#pragma once
#include <cstdint>

#include "gdi.h"
#include "../imaging/dib.h"

typedef HANDLE HPALETTE;

struct RGBQUAD {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];   // as many as the header's table has
};
constexpr unsigned DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;

// Rows start..start+lines-1 (counted from the bottom for a bottom-up
// header) of the bitmap in the header's format (1, 4, 8 bits: each pixel
// the nearest entry of the table given; 16: 5-5-5; 24; 32). Without bits,
// fills the header's image size (and for a 0 bit count its size and depth).
// The lines done, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bmp, unsigned start, unsigned lines, void* bits, BITMAPINFO* info, unsigned usage);
int SetDIBits(HDC dc, HBITMAP bmp, unsigned start, unsigned lines, const void* bits, const BITMAPINFO* info,
              unsigned usage);
// Source rectangle (in the picture, rows from its top) stretched to the
// destination; a negative width or height mirrors. The lines drawn, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, unsigned usage, uint32_t rop);
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);   // the previous mode; every mode drops or repeats pixels
int StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop);
// A device bitmap of the header's size; with CBM_INIT its pixels are the
// rows given (as SetDIBits takes them).
constexpr uint32_t CBM_INIT = 4;
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits,
                       const BITMAPINFO* info, unsigned usage);
// A pattern brush of a packed DIB (header, table, rows): its first 8 × 8
// pixels, tiled.
HBRUSH CreateDIBPatternBrushPt(const void* packed, unsigned usage);

struct PALETTEENTRY {
    uint8_t peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    uint16_t palVersion, palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* lp);
unsigned GetPaletteEntries(HPALETTE pal, unsigned start, unsigned n, PALETTEENTRY* out);   // the count when out is null
// The previous one; 0 selects the DC's default palette back.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, int background);
unsigned RealizePalette(HDC dc);                                 // the selected palette's entry count
