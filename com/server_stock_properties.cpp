// Stock properties of exported objects, answered from the GUI object: a
// container asks them of any control it hosts, whatever its members.
#include "server_stock_properties.h"
#include <iterator>
#include "error.h"
#include "../gui/gui_colours.h"
#include "../gui/gui_model.h"
#include "../platform/windows/winapi.h"

namespace {

// Sorts the requested DISPID first: one of the seven served here, a known one that is not kept, or
// no stock property at all. Only a served one goes on to have its VARIANT filled from the GUI
// object's present state, so an id that is not served gets its failure code even when out is null.
// Nothing is remembered between calls.
constexpr DISPID AUTO_SIZE = -500, BACK_COLOUR = -501, FORE_COLOUR = -513, ENABLED = -514, WINDOW = -515,
                 TEXT = -517, CAPTION = -518;
constexpr uint32_t CAPTION_UNITS = 256;

// The stock DISPIDs that are not kept, as closed ranges.
constexpr DISPID NOT_KEPT[][2] = {{-803, -800}, {-728, -728}, {-726, -726}, {-716, -705}, {-703, -702},
                                  {-609, -600}, {-552, -550}, {-525, -519}, {-516, -516}, {-512, -507},
                                  {-505, -502}};

// The quick test reads only the first low end and the last high end, so the ranges must stay in
// ascending order. -510 lies between -803 and -502 and is found in {-512, -507}; -501 is above
// -502 and is turned away at once.
bool not_kept(DISPID id) {
    // a member's own DISPID lies outside them all: no walk through the ranges
    if (id < NOT_KEPT[0][0] || id > NOT_KEPT[std::size(NOT_KEPT) - 1][1]) return false;
    for (const auto& r : NOT_KEPT)
        if (id >= r[0] && id <= r[1]) return true;
    return false;
}

void put_i4(VARIANT* out, int32_t v) {
    out->vt = VT_I4;
    out->lVal = v;
}

// An object whose class has no Caption, or whose Caption is not text, gives an empty string. The
// BSTR passes to the host through the VARIANT.
BSTR caption_of(int n) {
    static const char32_t name[] = U"Caption";
    int index = gui_property_index(name, 7);
    char32_t text[CAPTION_UNITS];
    char16_t units[CAPTION_UNITS];
    uint64_t k = 0;
    if (index >= 0 && gui_class_has_property(gui_class_of(n), index)) {
        word v = gui_value(n, REC_PROPS + index);
        if (gui_is_text(v)) k = gui_text(v, text, CAPTION_UNITS);
    }
    // One unit for each character, so k counts both arrays; a character above U+FFFF becomes a
    // question mark.
    for (uint64_t i = 0; i < k; i++) units[i] = text[i] < 0x10000 ? char16_t(text[i]) : u'?';
    BSTR b = SysAllocStringLen(units, uint32_t(k));
    if (!b) signal_error(ERR_LIMIT, 0, 0, "ocxstock", __LINE__);
    return b;
}

}  // namespace

HRESULT control_stock_property(int n, DISPID id, VARIANT* out) {
    switch (id) {
        case AUTO_SIZE: case BACK_COLOUR: case FORE_COLOUR: case ENABLED: case WINDOW: case TEXT: case CAPTION: break;
        default: return not_kept(id) ? DISP_E_MEMBERNOTFOUND : E_FAIL;
    }
    if (!out) return DISP_E_PARAMNOTFOUND;
    VariantInit(out);
    HWND w = HWND(gui_window_handle(n));
    COLORREF c = 0;
    switch (id) {
        case AUTO_SIZE: put_i4(out, 0); break;
        case BACK_COLOUR:
            if (!gui_object_colour(n, true, &c)) c = GetSysColor(COLOR_BTNFACE);
            put_i4(out, int32_t(c));
            break;
        case FORE_COLOUR: put_i4(out, int32_t(gui_foreground_colour(n))); break;
        // An object without a window counts as enabled.
        case ENABLED: put_i4(out, w ? (IsWindowEnabled(w) ? 1 : 0) : 1); break;
        case WINDOW:
            out->vt = VT_I8;
            out->llVal = int64_t(w);
            break;
        // TEXT and CAPTION both end here and give the same string.
        default:
            out->vt = VT_BSTR;
            out->bstrVal = caption_of(n);
    }
    return S_OK;
}
