// Small operations on packed DIBs the development tools share: recolouring
// the 3-D greys to the system colours, colour tables, pixel colours and the
// colour-table size rules; drawing them, converting them to and from device
// bitmaps, palettes and pattern brushes; icons; and the icon-file test.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_dib.h"
#include "../platform/globalmem/globalmem.h"
#include "../platform/windows/window_extras.h"

// Recolours the greys (type 0: nothing; 2: light for face; 3: not white and
// black) in place; the colour that replaced the light greys. Pixels without
// a table are recoloured only at 24 and 32 bits.
COLORREF dib_recolour_3d(uint8_t* dib, size_t bytes, int type);

int dib_palette_entries(int bit_count);        // 0,1: 2; 4: 16; 8: 256; else 0
int palette_entries_for_depth(int depth);      // 2: 4; 4: 16; 8: 256; else 0
int palette_entries_rounded(int count);        // <2: 2; <=15: 16; <=255: 256; else 0
int bits_for_palette_entries(int entries);     // 0-2: 1; 8,16: 4; 256: 8; else 0
int row_pad_bytes(int width, int bit_count);
// The index of the colour, appended when absent; -1 when 256 are held.
int palette_find_or_add(uint32_t* table, int* count, int red, int green, int blue);

int dib_get_colours(const uint8_t* dib, size_t bytes, COLORREF* out);
int dib_set_colours(uint8_t* dib, size_t bytes, const COLORREF* colours);
void dib_set_colour(uint8_t* dib, size_t bytes, int index, COLORREF colour);
// The colour of a 4- or 8-bit pixel (row counted from the top); -1 outside
// or for other depths.
int64_t dib_pixel_colour(const uint8_t* dib, size_t bytes, int column, int row);
// The image size: its stated size, else height × row bytes; 0 when malformed.
size_t dib_image_size(const uint8_t* dib, size_t bytes);
// A 32-bit bottom-up DIB of top-down 4-byte pixels; with premultiply each of
// the first three bytes becomes byte × alpha / 255, rounded down.
HGLOBAL dib_from_rgba(int width, int height, const uint8_t* rows, bool premultiply);
// Visual styles on and a screen of 32 bits or more.
bool alpha_bitmaps_usable();
// The resource name a themed load asks for: with alpha bitmaps usable,
// "TB_NORMAL", "TB_HOT" and "TB_INACTIVE" become "TB_NORMAL_THEME" and
// "BM_TRACE" "BM_TRACE_THEME" (any case); others as given.
const char16_t* themed_bitmap_name(const char16_t* name, bool alpha_usable);
// Whether the file starts as an icon directory.
bool file_is_icon(const char* path);

// The depth a bitmap's DIB takes: its bits per pixel, or its planes when
// those are not 1, raised to 1, 4 or 8 when 8 or below.
void bitmap_bits_normalise(BITMAP* bm);
// A packed DIB of the bitmap at that depth (dc null: the screen's); 0 when
// it is no bitmap or out of memory.
HGLOBAL dib_from_bitmap(HDC dc, HBITMAP bmp);
HGLOBAL dib_from_bitmap_info(HDC dc, HBITMAP bmp, const BITMAP* bm);
// A logical palette of the DIB's colour table; 0 when it has none.
HPALETTE dib_create_palette(const uint8_t* dib, size_t bytes);
// The palette and the device bitmap asked for (either out may be null); the
// palette is realised in the DC while the bitmap is made and the DC's own
// is selected back. Whether the bitmap was made (true when none was asked).
bool dib_to_ddb(HDC dc, const uint8_t* dib, size_t bytes, HBITMAP* bitmap, HPALETTE* palette);
// The device bitmap of a copy recoloured by type (type 0: of the DIB itself).
bool dib_to_ddb_recoloured(HDC dc, const uint8_t* dib, size_t bytes, HBITMAP* bitmap, int recolour);
// A pattern brush of an 8 × 8 DIB (0 for any other size), recoloured by
// type for the brush only: the DIB is as it was afterwards.
HBRUSH dib_pattern_brush(uint8_t* dib, size_t bytes, int recolour);
// The source part of the DIB stretched to the destination, recoloured by
// type for the drawing only; 32-bit pictures blend by their alpha. The
// lines StretchDIBits drew.
int dib_draw(HDC dc, uint8_t* dib, size_t bytes, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
             int recolour);
// dib_draw through a mask of the transparent colour (-1: none, the same as
// dib_draw): the picture is placed at the destination less the source
// position and only the destination rectangle is drawn. 1 when drawn.
int draw_masked_dib(HDC dc, uint8_t* dib, size_t bytes, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    int recolour, int64_t transparent);
// A compressed DIB (run lengths, bit fields) becomes a plain one of the
// same depth in place of *handle; others stay. False when it is malformed.
bool dib_normalise(HGLOBAL* handle);
// SRCCOPY with alpha blends by the source's alpha when the sizes match;
// otherwise, or when blending fails, a copy (stretched when sizes differ).
int blit_alpha(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop,
               bool alpha);
// The icon at its own size; its size from its colour bitmap, else the
// system's icon size.
int draw_icon(HDC dc, int x, int y, HICON icon);
SIZE icon_size(HICON icon);
