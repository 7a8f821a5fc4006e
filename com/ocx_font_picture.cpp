// Fonts and pictures as control properties travel: a Font object or font
// description made into an OLE font, an OLE font back into a description,
// and a Bitmap, Icon or Metafile object described for an OLE picture.
#include <cstring>

#include "../gui/gui_fonts.h"
#include "../gui/gui_model.h"
#include "../gui/image_objects.h"
#include "../gui/metafile_object.h"
#include "../platform/com/ole_font.h"
#include "../platform/com/ole_picture.h"
#include "../platform/gdi/gdi_icons.h"
#include "ocx_font_picture.h"

namespace {

// Converts fonts and pictures between the program's own values and the forms OLE takes. A font
// value is first read into a LOGFONTW, then handed to OLE with its pixel height turned into
// points; the way back goes through the font handle that IFont yields. Pictures are only described
// in a PICTDESC, chosen by the object's class. Pixel sizes in both jobs are scaled by the screen's
// resolution from screen_dpi.
constexpr int GC_BITMAP = 25, GC_ICON = 26, GC_METAFILE = 32;
constexpr int64_t POINT_UNITS = 10000;   // CY units of a point

// Without a screen DC, or with a reading of zero, 96 is returned, so callers can divide by the
// result.
int screen_dpi(bool vertical) {
    HDC screen = GetDC(0);
    int dpi = screen ? GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX) : 0;
    if (screen) ReleaseDC(0, screen);
    return dpi > 0 ? dpi : 96;
}

// GetIconInfo makes new bitmaps for the caller and CreateIconIndirect copies them, so both are
// deleted here whether or not the copy succeeded. Null comes back for a null or unreadable icon.
HICON copy_icon(HICON from) {
    ICONINFO info{};
    if (!from || !GetIconInfo(from, &info)) return 0;
    HICON copy = CreateIconIndirect(&info);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return copy;
}

}  // namespace

bool ocx_font_from_value(word v, IDispatch** out) {
    *out = nullptr;
    LOGFONTW lf;
    if (!font_value_logfont(v, &lf)) return false;
    char16_t face[LF_FACESIZE + 1] = {0};
    // The array is one unit longer than lfFaceName and starts zeroed, so even a name that fills
    // the field ends in a zero.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; i++) face[i] = lf.lfFaceName[i];
    FONTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.lpstrName = face;
    int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // CY counts ten-thousandths: 16 pixels at 96 dpi give 16 × 72 × 10000 / 96 = 120000, which is
    // 12 points. The 64-bit product keeps tall fonts from overflowing.
    d.cySize.int64 = int64_t(height) * 72 * POINT_UNITS / screen_dpi(true);
    d.sWeight = int16_t(lf.lfWeight);
    d.sCharset = DEFAULT_CHARSET;
    d.fItalic = lf.lfItalic != 0;
    d.fUnderline = lf.lfUnderline != 0;
    d.fStrikethrough = 0;
    return OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(out)) == S_OK && *out;
}

pocket* ocx_font_to_value(IUnknown* font) {
    IFont* f = nullptr;
    if (!font || font->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f)) != S_OK || !f)
        return add_ref(shared_empty_numeric());
    HFONT h = 0;
    HRESULT r = f->get_hFont(&h);
    // the handle stays the font object's while the description is read
    pocket* v = r == S_OK && h ? font_description_of_handle(1, h) : add_ref(shared_empty_numeric());
    f->Release();
    return v;
}

bool ocx_picture_from_object(int n, PICTDESC* out) {
    memset(out, 0, sizeof *out);
    switch (gui_record(n) ? gui_class_of(n) : -1) {
        case GC_BITMAP: {
            out->picType = PICTYPE_BITMAP;
            out->bmp.hbitmap = bitmap_object_surface(n);
            return true;
        }
        case GC_ICON:
            out->picType = PICTYPE_ICON;
            out->icon.hicon = copy_icon(image_object_icon(n));
            return true;
        case GC_METAFILE: {
            out->picType = PICTYPE_METAFILE;
            // The metafile is closed to get a handle, and the picture gets its own memory copy of
            // it; without a handle the picture's is null.
            HMETAFILE mf = metafile_close(n);
            out->wmf.hmeta = mf ? CopyMetaFileW(mf, nullptr) : HMETAFILE(0);
            int w = 0, h = 0;
            if (metafile_extent(n, &w, &h)) {
                // Extents are in hundredths of a millimetre, 2540 to the inch: 192 pixels at 96
                // dpi become 5080. Without an extent both stay zero from the memset.
                out->wmf.xExt = int32_t(int64_t(w) * 2540 / screen_dpi(false));
                out->wmf.yExt = int32_t(int64_t(h) * 2540 / screen_dpi(true));
            }
            return true;
        }
        default: return false;
    }
}
