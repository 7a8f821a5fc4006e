// Greyed text through the layer's GrayString and an output routine of ours.
#include "owner_draw_text.h"
#include "../platform/gdi/gdi_shapes.h"

namespace {

// Draws greyed text by packing the text and its layout into a job on the stack, which GrayStringW
// hands back to gray_text_out.
struct gray_text_job {
    const char16_t* text;
    int count, width, height;
    unsigned format;
};

int gray_text_out(HDC dc, intptr_t data, int) {
    const auto* j = reinterpret_cast<const gray_text_job*>(data);
    // The rectangle starts at 0, 0 because GrayStringW calls this with a memory DC, and itself
    // places the result at r.
    RECT r{0, 0, j->width, j->height};
    DrawTextW(dc, j->text, j->count, &r, j->format);
    return 1;
}

}  // namespace

int draw_gray_text(HDC dc, const char16_t* text, int count, const RECT& r, unsigned format) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (!text || w <= 0 || h <= 0) return 0;
    COLORREF colour = GetTextColor(dc);
    if (colour == CLR_INVALID) return 0;
    HBRUSH brush = CreateSolidBrush(colour);
    gray_text_job job{text, count, w, h, format};
    int done = GrayStringW(dc, brush, gray_text_out, reinterpret_cast<intptr_t>(&job), count, r.left, r.top, w, h);
    DeleteObject(brush);
    return done;
}
