// The font a live exported control's container gives it: made from the
// container's font object, kept per control and made again only when the
// container's font is another, for the objects inside that have none.
#include <cstring>
#include <vector>

#include "../gui/gui_fonts.h"
#include "../gui/gui_model.h"
#include "../platform/com/ole_font.h"
#include "../platform/gdi/gdi.h"
#include "axc_ambient_cache.h"
#include "axc_objects.h"

namespace {

constexpr DISPID AMBIENT_FONT = -703;

struct container_font {
    int control;
    int32_t serial;
    LOGFONTW described;   // what the container's font object gave
    HFONT font;
    bool asked;           // asked since the container last announced a change
};
std::vector<container_font>& kept = *new std::vector<container_font>;

container_font* kept_for(int k) {
    int32_t* h = gui_head(k);
    for (container_font& c : kept)
        if (c.control == k && h && c.serial == h[H_SERIAL]) return &c;
    return nullptr;
}

// The LOGFONT of the container's answer; false when it is no font object.
bool container_described(const VARIANT& v, LOGFONTW* out) {
    if ((v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) || !v.punkVal) return false;
    IFont* f = nullptr;
    if (v.punkVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f)) != S_OK || !f) return false;
    HFONT h = 0;
    memset(out, 0, sizeof *out);
    bool ok = f->get_hFont(&h) == S_OK && h && GetObjectW(h, sizeof *out, out) > 0;
    f->Release();
    return ok;
}

}  // namespace

HFONT activex_ambient_font(int n) {
    int k = activex_live_control_of(n);
    if (!k) return 0;
    container_font* c = kept_for(k);
    if (!c) {
        kept.push_back(container_font{k, gui_head(k)[H_SERIAL], {}, 0, false});
        c = &kept.back();
    }
    // one question between announcements, answered or not
    if (c->asked) return c->font;
    c->asked = true;
    VARIANT v;
    VariantInit(&v);
    LOGFONTW lf;
    bool answered = ambient_property_query(k, AMBIENT_FONT, &v) == S_OK && container_described(v, &lf);
    VariantClear(&v);
    // the container may have called back for another control: find the entry again
    c = kept_for(k);
    if (!c) return 0;
    // without an answer the font given before stays
    if (!answered || (c->font && memcmp(&c->described, &lf, sizeof lf) == 0)) return c->font;
    HFONT made = CreateFontIndirectW(&lf);
    if (!made) return c->font;
    if (c->font) DeleteObject(c->font);
    c->font = made;
    c->described = lf;
    return made;
}

void activex_ambient_font_stale(int n) {
    for (container_font& c : kept)
        if (c.control == n) c.asked = false;
}

void activex_ambient_font_drop(int n) {
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i].control == n) {
            if (kept[i].font) DeleteObject(kept[i].font);
            kept.erase(kept.begin() + long(i));
        }
}

void activex_ambient_font_install() { gui_container_font_hook = activex_ambient_font; }
