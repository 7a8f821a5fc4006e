// The ambient values a hosted control asks its container for: colours from
// the object's parent, the font it inherits (the System font when none),
// its locale; and the news that the ambient font changed.
#include <cstring>
#include <vector>

#include "../gui/gui_colours.h"
#include "../gui/gui_fonts.h"
#include "../gui/gui_model.h"
#include "../platform/com/ole_font.h"
#include "../platform/gdi/gdi.h"
#include "ocx_hosting.h"
#include "ocx_site.h"

namespace {

constexpr int GC_NETCONTROL = 88;
constexpr DISPID DISPID_AMBIENT_FONT = -703, DISPID_AMBIENT_FORECOLOUR = -704, DISPID_AMBIENT_BACKCOLOUR = -701;
constexpr int CONTROL_ON_AMBIENT_CHANGE = 5;
constexpr int64_t POINT_UNITS = 10000;   // CY units of a point
constexpr LCID LOCALE_DEFAULT_SYSTEM = 2048;

template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

uint32_t colour_of(int32_t n, bool back) {
    int k = n == 1 ? 1 : gui_parent_of(n);
    if (k <= 0) k = 1;
    if (back) {
        COLORREF c;
        return gui_object_colour(k, true, &c) ? c : GetSysColor(COLOR_BTNFACE);
    }
    return gui_foreground_colour(k);
}

// The font object each site made for its control, with the font it shows.
struct kept_font {
    int32_t n;
    ocx_font_desc desc;
    IUnknown* font;
};
std::vector<kept_font>& kept = *new std::vector<kept_font>;

bool within(int k, int top) {
    for (; k > 0; k = gui_parent_of(k))
        if (k == top) return true;
    return false;
}

}  // namespace

uint32_t ocx_ambient_fore_colour(int32_t n) { return colour_of(n, false); }
uint32_t ocx_ambient_back_colour(int32_t n) { return colour_of(n, true); }

void ocx_ambient_font(int32_t n, ocx_font_desc* out) {
    memset(out, 0, sizeof *out);
    out->charset = DEFAULT_CHARSET;
    LOGFONTW lf;
    HFONT f = gui_record(n) ? object_font(n) : HFONT(0);
    if (!f || GetObjectW(f, sizeof lf, &lf) < int(sizeof lf) || !lf.lfFaceName[0]) {
        // an object with no font is shown in the System font
        const char16_t* face = u"System";
        for (int i = 0; face[i]; i++) out->face[i] = face[i];
        out->size_cy = 14 * POINT_UNITS;
        out->weight = FW_NORMAL;
        return;
    }
    for (int i = 0; i < LF_FACESIZE && i < 255 && lf.lfFaceName[i]; i++) out->face[i] = lf.lfFaceName[i];
    HDC screen = GetDC(0);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(0, screen);
    if (dpi <= 0) dpi = 96;
    int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    out->size_cy = int64_t(height) * 72 * POINT_UNITS / dpi;
    out->weight = int16_t(lf.lfWeight);
    out->italic = lf.lfItalic;
    out->underline = lf.lfUnderline;
    out->strike = lf.lfStrikeOut;
}

LCID ocx_object_locale(int32_t n) {
    word v = gui_record(n) ? gui_other_value(n, PID_LOCALE) : 0;
    bool ok = false;
    int64_t l = v ? gui_int_of(v, &ok) : 0;
    return ok && l > 0 ? LCID(l) : LOCALE_DEFAULT_SYSTEM;
}

namespace {

// Every hosted control in n's subtree (all when n is 0) hears that an
// ambient property changed.
void ambient_news(int32_t n, DISPID id) {
    int limit = gui_object_limit();
    for (int k = 1; k < limit; k++) {
        int cls = gui_class_of(k);
        if ((cls != GC_OCXCONTROL_CODE && cls != GC_NETCONTROL) || (n && !within(k, n))) continue;
        control_interface_table* t = ocx_site_record(k);
        if (IUnknown* c = t ? t->slots[CT_OLE_CONTROL] : nullptr) call_slot(c, CONTROL_ON_AMBIENT_CHANGE, id);
    }
}

}  // namespace

void ocx_ambient_font_changed(int32_t n) { ambient_news(n, DISPID_AMBIENT_FONT); }

void ocx_ambient_colour_changed(int32_t n, bool fore) {
    ambient_news(n, fore ? DISPID_AMBIENT_FORECOLOUR : DISPID_AMBIENT_BACKCOLOUR);
}

IUnknown* ocx_ambient_font_object(int32_t n) {
    ocx_font_desc d;
    ocx_ambient_font(n, &d);
    for (size_t i = 0; i < kept.size(); i++) {
        if (kept[i].n != n) continue;
        // both descriptions are zero-filled before they are written
        if (memcmp(&kept[i].desc, &d, sizeof d) == 0) return kept[i].font;
        IUnknown* old = kept[i].font;
        kept.erase(kept.begin() + long(i));
        old->Release();
        break;
    }
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof fd;
    fd.lpstrName = d.face;
    fd.cySize.int64 = d.size_cy;
    fd.sWeight = d.weight;
    fd.sCharset = d.charset;
    fd.fItalic = d.italic;
    fd.fUnderline = d.underline;
    fd.fStrikethrough = d.strike;
    void* f = nullptr;
    if (OleCreateFontIndirect(&fd, IID_IFontDisp, &f) != S_OK || !f) return nullptr;
    kept.push_back(kept_font{n, d, static_cast<IUnknown*>(f)});
    return static_cast<IUnknown*>(f);
}

void ocx_ambient_font_drop(int32_t n) {
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i].n == n) {
            IUnknown* old = kept[i].font;
            kept.erase(kept.begin() + long(i));
            old->Release();
        }
}
