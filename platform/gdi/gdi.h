// Drawing without a display: device contexts over 32-bit pixel surfaces, with
// pens, brushes, bitmaps, regions (exact pixel sets) and fonts of fixed
// metrics. The geometry rules are this layer's own and are written beside
// each call; tests read the pixels. Every call is also written to a call log.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../handles/handles.h"

typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HFONT;
typedef uint32_t COLORREF;  // 0x00BBGGRR

struct POINT {
    int x, y;
};
struct SIZE {
    int cx, cy;
};
struct RECT {
    int left, top, right, bottom;
};

constexpr COLORREF RGB(int r, int g, int b) { return COLORREF(r & 255) | COLORREF(g & 255) << 8 | COLORREF(b & 255) << 16; }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Pens: solid, null or dashed (gdi_shapes.h). Width below 1 is 1.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
              DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int which);

// Fonts: only the height shapes text (|height|, 0 meaning 16). Cell width
// is round(h/2), ascent round(13h/16), descent the rest. Weight, slant,
// underline, strike-out, escapement and character set are kept and read
// back. The installed faces are those of fonts.cpp; a face not installed
// falls back to the default face of the pitch asked for.
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    int lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
        lfPitchAndFamily;
    char16_t lfFaceName[LF_FACESIZE];
};
constexpr uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
                  DEFAULT_QUALITY = 0, TMPF_FIXED_PITCH = 1;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strike, uint32_t charset, uint32_t out_precision,
                  uint32_t clip_precision, uint32_t quality, uint32_t pitch, const char16_t* face);
HFONT CreateFontIndirectW(const LOGFONTW* lf);
struct TEXTMETRICW {
    int tmHeight, tmAscent, tmDescent, tmAveCharWidth, tmMaxCharWidth;
    int tmInternalLeading, tmExternalLeading, tmWeight;
    // TMPF_FIXED_PITCH in tmPitchAndFamily is set for a variable-pitch font
    uint8_t tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
int GetTextMetricsW(HDC dc, TEXTMETRICW* tm);
// The face of the DC's font as made (at most count units with the NUL); its length.
int GetTextFaceW(HDC dc, int count, char16_t* face);
// A font's LOGFONTW as made (the face as asked for), or a bitmap's BITMAP;
// the bytes written, 0 for neither.
int GetObjectW(HGDIOBJ obj, int size, void* out);
constexpr unsigned OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6, OBJ_BITMAP = 7;
HGDIOBJ GetCurrentObject(HDC dc, unsigned type);
// Calls fn for each installed face (face null), or for the face named
// (without regard to case), until fn answers 0; the last answer, 1 when none.
constexpr uint32_t TRUETYPE_FONTTYPE = 4;
typedef int (*FONTENUMPROCW)(const LOGFONTW* lf, const TEXTMETRICW* tm, uint32_t type, intptr_t data);
int EnumFontsW(HDC dc, const char16_t* face, FONTENUMPROCW fn, intptr_t data);
int GetTextExtentPoint32W(HDC dc, const char16_t* text, int n, SIZE* size);

// Bitmaps: 32 bits a pixel, rows top first, each pixel 0xAARRGGBB. One made
// at 1 bit keeps that depth in its description (GetObjectW).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bits, const void* pixels);
struct BITMAP {
    int bmType, bmWidth, bmHeight, bmWidthBytes;   // rows padded to 16 bits
    uint16_t bmPlanes, bmBitsPixel;
    void* bmBits;
};
// GetObjectW's answer for a bitmap; 0 when obj is none.
int gdi_bitmap_object(HGDIOBJ obj, int size, void* out);

// A memory DC starts with a 1x1 bitmap selected, a black pen, a white brush,
// the system font, black text on a white opaque background.
HDC CreateCompatibleDC(HDC dc);
int DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);  // the object it replaces; 0 on error
int DeleteObject(HGDIOBJ obj);              // 0 for an object selected into a DC
// Objects of kinds other modules keep (palettes): deleted by them; 0 when not theirs.
extern int (*gdi_delete_other_hook)(HGDIOBJ obj);

COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);  // CLR_INVALID for a bad DC
COLORREF GetBkColor(HDC dc);
constexpr int TRANSPARENT = 1, OPAQUE = 2;
int SetBkMode(HDC dc, int mode);

// Regions are exact pixel sets; an ellipse holds the pixels whose centres
// lie inside it, a polygon those whose centres are inside by the even-odd
// rule.
constexpr int NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, ERROR_REGION = 0;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int n, int mode);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int PtInRegion(HRGN rgn, int x, int y);
int EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, RECT* box);
int OffsetRgn(HRGN rgn, int dx, int dy);
int FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
// The DC clips to a copy of rgn (0 removes the clip).
int SelectClipRgn(HDC dc, HRGN rgn);

// Pixels and shapes. Rectangles exclude their right and bottom edges. A
// shape's outline is drawn with the pen inside its rectangle and its inside
// filled with the brush; with the null pen the brush fills the whole shape.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);
int MoveToEx(HDC dc, int x, int y, POINT* old);
// A line from the current position to (x, y) without its last pixel; a pen
// of width w paints a w-by-w square on each pixel of the line.
int LineTo(HDC dc, int x, int y);
int Polyline(HDC dc, const POINT* points, int n);
int Polygon(HDC dc, const POINT* points, int n);
int Rectangle(HDC dc, int left, int top, int right, int bottom);
int Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* r, HBRUSH brush);

constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021,
                   BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// A monochrome source on a colour DC gives black the DC's text colour and
// white its background colour.
int BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop);
struct BLENDFUNCTION {
    uint8_t BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat;
};
constexpr uint8_t AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;
// dst = src×a + dst×(1−a) per channel, a the constant alpha, times the
// source pixel's alpha when AC_SRC_ALPHA (the source then premultiplied).
// Sizes must match (no stretching).
int AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf);

// Text: a non-blank character paints the block of its cell from row 1 to
// the baseline, one column short of the next cell; in opaque mode the whole
// extent is first filled with the background colour.
int TextOutW(HDC dc, int x, int y, const char16_t* text, int n);
constexpr unsigned DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_TOP = 0, DT_VCENTER = 4, DT_BOTTOM = 8,
                   DT_SINGLELINE = 0x20, DT_CALCRECT = 0x400, DT_NOCLIP = 0x100;
// Lines split at line feeds (one line with DT_SINGLELINE); answers the text
// height; DT_CALCRECT only sets r's right and bottom.
int DrawTextW(HDC dc, const char16_t* text, int n, RECT* r, unsigned format);

// ---- the window layer and tests ----
// A DC drawing on an outside surface (a window's), at an offset, clipped to
// the given rectangle of that surface.
HDC gdi_dc_on_surface(std::vector<uint32_t>* pixels, int width, int height, RECT clip, int origin_x, int origin_y);
// Narrows what a surface DC may draw to a rectangle in its device
// coordinates (the system's part of clipping: no clip region is selected).
void gdi_dc_narrow(HDC dc, const RECT& r);
// The pixels of a bitmap (null for no bitmap) and its size.
const std::vector<uint32_t>* gdi_bitmap_pixels(HBITMAP bmp, int* width, int* height);
// The same pixels to change in place (the printer's pages are cleared so).
std::vector<uint32_t>* gdi_bitmap_pixels_for_writing(HBITMAP bmp);
// The record of drawing calls, for tests: kept only while turned on.
const std::vector<std::string>& gdi_call_log();
void gdi_call_log_clear();
void gdi_call_log_enable(bool on);
// Text metrics of every font report zero height and widths (fallback tests).
void gdi_test_zero_metrics(bool on);
