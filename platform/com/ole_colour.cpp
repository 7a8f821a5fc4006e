// OLE colours turned into RGB values: system colours by their index, plain
// and palette-relative colours by their low three bytes.
#include "ole_advise.h"

#include "../windows/winapi.h"

namespace {
constexpr uint32_t SYSTEM_COLOUR = 0x80000000u;
constexpr int SYSTEM_COLOURS = 31;   // the indexes GetSysColor knows
}  // namespace

HRESULT OleTranslateColor(uint32_t colour, void*, uint32_t* out) {
    uint32_t high = colour >> 24;
    uint32_t rgb = colour & 0xFFFFFF;
    if ((colour & SYSTEM_COLOUR) && high == 0x80) {
        if (rgb >= uint32_t(SYSTEM_COLOURS)) return E_INVALIDARG;
        rgb = uint32_t(GetSysColor(int(rgb))) & 0xFFFFFF;
    } else if (high > 2) {
        return E_INVALIDARG;
    }
    if (out) *out = rgb;
    return S_OK;
}
