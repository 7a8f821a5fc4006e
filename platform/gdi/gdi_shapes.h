// More of the drawing layer: rounded rectangles, arcs, chords and pies,
// paths, hatch and pattern brushes, styled and geometric pens, the binary
// raster operations, pattern blits, gradients, text alignment and rotation,
// grey text, and mapping modes. The pixel rules are written beside each call.
#pragma once
#include "gdi.h"

// ---- pens ----
// Dash patterns of a cosmetic pen, in pixels on and off along the line's
// major axis: dash 18/6, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot 9/3/3/3/3/3.
// The gaps take the background colour in opaque mode. PS_INSIDEFRAME draws
// solid (shapes keep their outline inside their rectangle whatever the pen).
constexpr int PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
constexpr int PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;
constexpr int PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
struct LOGBRUSH {
    unsigned lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch;
};
constexpr unsigned BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
// A geometric pen takes its width and its brush's colour; dashes of a
// geometric pen are their cosmetic lengths times the width. A cosmetic pen
// is one pixel wide. User styles are not kept (0 on a PS_USERSTYLE).
HPEN ExtCreatePen(int style, int width, const LOGBRUSH* brush, int count, const unsigned* user_style);

// ---- brushes ----
// Hatch lines one pixel wide, 8 pixels apart, in the brush colour; the gaps
// take the background colour in opaque mode and are left alone in transparent
// mode. The pattern repeats every 8 device pixels from the brush origin.
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
HBRUSH CreateHatchBrush(int hatch, COLORREF color);  // 0 for a style above 5
// An 8x8 pattern from the top-left corner of a bitmap (smaller bitmaps repeat).
HBRUSH CreatePatternBrush(HBITMAP bmp);
int SetBrushOrgEx(HDC dc, int x, int y, POINT* old);

// ---- binary raster operations (every pen, brush and text pixel) ----
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
int SetROP2(HDC dc, int mode);  // the previous mode; 0 for a mode outside 1-16
int GetROP2(HDC dc);

// ---- shapes ----
// A rectangle with corners cut by ellipses of width w and height h; outline
// inside as for Rectangle.
int RoundRect(HDC dc, int left, int top, int right, int bottom, int w, int h);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
// Arcs run counter-clockwise (y up on the screen) from the ray through
// (xs, ys) to the ray through (xe, ye), on the ellipse of the rectangle. An
// arc is the pen's pixels of the ellipse outline between the two rays; a
// chord closes it with the straight line, a pie with the two radii; both
// are filled with the brush.
int Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
int Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
int Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);

// ---- paths ----
// Between BeginPath and EndPath, Rectangle, Ellipse, Polygon, Chord, Pie,
// MoveToEx, LineTo and Polyline record figures instead of drawing.
// PathToRegion gives the even-odd region of the closed figures and ends the
// path; FillPath fills it with the brush.
int BeginPath(HDC dc);
int EndPath(HDC dc);
HRGN PathToRegion(HDC dc);
int FillPath(HDC dc);

// ---- blits and fills ----
// PatBlt: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS with the DC's
// brush. BitBlt takes 0x990066 (destination XNOR source) and MERGECOPY too.
constexpr uint32_t PATINVERT = 0x005A0049, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                   NOTSRCERASE = 0x001100A6, SRCERASE = 0x00440328, PATPAINT = 0x00FB0A09,
                   DSTXNORSRC = 0x00990066;
int PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop);
int InvertRect(HDC dc, const RECT* r);
// Any three-operand raster code on one pixel (bits of rop's second byte).
uint32_t gdi_rop3(uint32_t rop, uint32_t pat, uint32_t src, uint32_t dst);
struct TRIVERTEX {
    int x, y;
    uint16_t Red, Green, Blue, Alpha;
};
struct GRADIENT_RECT {
    unsigned UpperLeft, LowerRight;
};
struct GRADIENT_TRIANGLE {
    unsigned Vertex1, Vertex2, Vertex3;
};
constexpr unsigned GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2;
// Rectangles shade by the pixel centre's position between the edges;
// triangles by barycentric weights at pixel centres. Channels are 16 bits.
int GradientFill(HDC dc, const TRIVERTEX* v, unsigned nv, const void* mesh, unsigned nm, unsigned mode);

// ---- text ----
constexpr unsigned TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
                   TA_BOTTOM = 8, TA_BASELINE = 24;
unsigned SetTextAlign(HDC dc, unsigned align);  // the previous alignment; GDI_ERROR on a bad DC
unsigned GetTextAlign(HDC dc);
constexpr unsigned GDI_ERROR = 0xFFFFFFFF;
// A font's escapement (tenths of a degree, counter-clockwise) turns TextOut:
// each character's block is turned about the reference point and painted
// by pixel centres.
// GrayString: the text drawn with every other pixel (a checkerboard from
// the device origin) in the given brush's colour, or the grey-text colour
// of the system (128,128,128) without a brush. With an output function,
// the function draws in a w-by-h memory DC (the DC's font, black on white,
// the size taken from data as text when w or h is 0) and every pixel it
// marks is greyed at (x, y); 0 when the function answers 0, nothing drawn.
// Without one the layer draws the text of data itself.
typedef int (*GRAYSTRINGPROC)(HDC dc, intptr_t data, int n);
int GrayStringW(HDC dc, HBRUSH brush, GRAYSTRINGPROC fn, intptr_t data, int n, int x, int y, int w, int h);

// ---- mapping modes ----
// Logical units: MM_TEXT pixels; the metric and English modes at the
// screen's 96 pixels an inch with y up; ISOTROPIC and ANISOTROPIC by the
// window and viewport extents (ISOTROPIC keeps the smaller scale on both
// axes). device = (logical − window origin) × viewport ext ÷ window ext +
// viewport origin, rounded half away from zero. The mapping applies to the
// shapes of this header, Rectangle, Ellipse, Polygon, Polyline, MoveToEx,
// LineTo and TextOutW.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
int SetMapMode(HDC dc, int mode);  // the previous mode; 0 on error
int SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
int SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
int SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
int SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
int DPtoLP(HDC dc, POINT* points, int n);
int LPtoDP(HDC dc, POINT* points, int n);
