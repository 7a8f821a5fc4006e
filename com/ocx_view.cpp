// What a hosted control shows beyond its own window: its view drawn into a
// device context the GUI paints, its class's registered verbs, and its place
// kept in step when the program moves or sizes the object.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../platform/gdi/gdi.h"
#include "../platform/registry/registry.h"
#include "ocx_hosting.h"
#include "ocx_site.h"

namespace {

constexpr uint32_t DVASPECT_CONTENT = 1, SRCCOPY_ = 0x00CC0020;
constexpr int VIEW_DRAW = 3;
constexpr int VERB_NAME_MAX = 1023;
constexpr DWORD MAX_VERBS = 64;   // tuned: far above any class's registered verbs

struct rectl {
    int32_t left, top, right, bottom;
};

template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

struct reg_verb {
    long number;
    char16_t name[VERB_NAME_MAX + 1];
};

// The Posn or Size the program gave is offered to the control.
void hosted_sync(int n, int prop) {
    if (gui_class_of(n) == GC_OCXCONTROL_CODE && (prop == PX_POSN || prop == PX_SIZE)) ocx_reapply_extent(n);
}

}  // namespace

void ocx_draw(int32_t n, uintptr_t dc) {
    control_interface_table* t = ocx_site_record(n);
    IUnknown* view = t ? t->slots[CT_VIEW_OBJECT2] : nullptr;
    if (!view || !dc) return;
    RECT at;
    ocx_object_rect(n, &at);
    int w = at.right - at.left, h = at.bottom - at.top;
    if (w <= 0 || h <= 0) return;
    // drawn over what is there, then copied back
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(memory, bits);
    BitBlt(memory, 0, 0, w, h, dc, at.left, at.top, SRCCOPY_);
    rectl bounds{0, 0, w, h};
    call_slot(view, VIEW_DRAW, DVASPECT_CONTENT, int32_t(-1), static_cast<void*>(nullptr), static_cast<void*>(nullptr),
              HDC(0), memory, static_cast<const rectl*>(&bounds), static_cast<const rectl*>(nullptr),
              static_cast<void*>(nullptr), uintptr_t(0));
    BitBlt(dc, at.left, at.top, w, h, memory, 0, 0, SRCCOPY_);
    SelectObject(memory, old);
    DeleteObject(bits);
    DeleteDC(memory);
}

// The verbs registered under the class's Verb key ("name,flags,attributes"
// under the verb's number), in the order of their numbers; null without a key.
pocket* ocx_class_verb_list(const CLSID& clsid) {
    char16_t key[64] = u"CLSID\\";
    StringFromGUID2(clsid, key + 6, 40);
    size_t k = 0;
    while (key[k]) k++;
    const char16_t* tail = u"\\Verb";
    for (int i = 0; tail[i]; i++) key[k++] = tail[i];
    key[k] = 0;
    HKEY verbs = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &verbs) != ERROR_SUCCESS) return nullptr;
    auto* found = static_cast<reg_verb*>(calloc(MAX_VERBS, sizeof(reg_verb)));
    DWORD count = 0;
    for (DWORD i = 0; found && count < MAX_VERBS; i++) {
        char16_t sub[32];
        DWORD len = 32;
        if (RegEnumKeyExW(verbs, i, sub, &len) != ERROR_SUCCESS) break;
        HKEY one = 0;
        if (RegOpenKeyExW(verbs, sub, 0, KEY_READ, &one) != ERROR_SUCCESS) continue;
        char16_t text[VERB_NAME_MAX + 1] = {0};
        DWORD bytes = sizeof text - 2, type = 0;
        if (RegQueryValueExW(one, u"", nullptr, &type, reinterpret_cast<uint8_t*>(text), &bytes) == ERROR_SUCCESS) {
            reg_verb& v = found[count++];
            char* end = nullptr;
            char digits[32];
            size_t d = 0;
            for (; sub[d] && d < 31; d++) digits[d] = char(sub[d]);
            digits[d] = 0;
            v.number = strtol(digits, &end, 10);
            size_t c = 0;
            while (text[c] && text[c] != u',' && c < VERB_NAME_MAX) v.name[c] = text[c], c++;
            v.name[c] = 0;
        }
        RegCloseKey(one);
    }
    RegCloseKey(verbs);
    std::sort(found, found + count, [](const reg_verb& a, const reg_verb& b) { return a.number < b.number; });
    temps_node h;
    temps_push(&h, pocket_alloc(ET_NESTED, 1, count));
    for (DWORD i = 0; i < count; i++) gui_items(h.pocket)[i] = as_word(add_ref(shared_empty_char()));
    // the empty vector's prototype is the empty character vector
    if (!count) gui_items(h.pocket)[0] = as_word(add_ref(shared_empty_char()));
    for (DWORD i = 0; i < count; i++) {
        pocket* t = wide_string_array(found[i].name);
        word* cell = &gui_items(h.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
    }
    free(found);
    temps_pop(&h);
    return as_pocket(h.pocket);
}

bool ocx_is_object_dispatch(int32_t n, IDispatch* d) {
    int cls = gui_class_of(n);
    return d && (cls == GC_OCXCONTROL_CODE || cls == GC_OLECLIENT) && ocx_dispatch_record(n) == d;
}

void ocx_view_install() {
    gui_hosted_sync_hook = hosted_sync;
    gui_ambient_font_hook = ocx_ambient_font_changed;
    gui_ambient_colour_hook = ocx_ambient_colour_changed;
    gui_inplace_activate_hook = ocx_ui_activate;
}
