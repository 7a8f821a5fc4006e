// Resource loading from the program's module and the resource library.
#include "resource_loaders.h"

#include "dib_helpers.h"
#include "../platform/imaging/codec.h"
#include "../platform/imaging/dib.h"

// Finds pictures by name in the program's module and then, if one is set, in the resource library,
// so the program's own resource wins when both have the name. Bitmaps come back as global memory
// blocks that belong to the caller. The themed loader changes the name first and then follows the
// same two steps.
HMODULE resource_library = 0;

namespace {

const char16_t* type_of(uintptr_t t) { return reinterpret_cast<const char16_t*>(t); }

// The bytes of a resource as a moveable block of their own.
HGLOBAL resource_copy(HMODULE module, const char16_t* name, uintptr_t type) {
    HRSRC r = FindResourceW(module, name, type_of(type));
    if (!r) return 0;
    return global_from_bytes(LockResource(r), SizeofResource(module, r));
}

}  // namespace

HGLOBAL load_bitmap_resource(HMODULE module, const char16_t* name, int recolour, bool premultiply) {
    if (HGLOBAL h = resource_copy(module, name, RT_BITMAP)) {
        auto* p = static_cast<uint8_t*>(GlobalLock(h));
        dib_recolour_3d(p, GlobalSize(h), recolour);
        GlobalUnlock(h);
        // The block is unlocked first, and the handle goes in by address, so h must be read again
        // afterwards. A bitmap that fails here is freed and the raw data is not tried.
        if (dib_normalise(&h)) return h;
        GlobalFree(h);
        return 0;
    }
    HRSRC r = FindResourceW(module, name, type_of(RT_RCDATA));
    if (!r) return 0;
    // Recolouring applies to bitmap resources alone, and premultiplying to decoded images alone.
    return dib_from_image_bytes(static_cast<const uint8_t*>(LockResource(r)), SizeofResource(module, r), premultiply);
}

HGLOBAL load_bitmap_either(const char16_t* name) {
    if (HGLOBAL h = load_bitmap_resource(GetModuleHandleW(nullptr), name, 0, false)) return h;
    return resource_library ? load_bitmap_resource(resource_library, name, 0, false) : 0;
}

HICON load_icon_either(const char16_t* name) {
    if (HICON i = LoadIconW(GetModuleHandleW(nullptr), name)) return i;
    return resource_library ? LoadIconW(resource_library, name) : 0;
}

HCURSOR load_cursor_either(const char16_t* name) {
    if (HCURSOR c = LoadCursorW(GetModuleHandleW(nullptr), name)) return c;
    return resource_library ? LoadCursorW(resource_library, name) : 0;
}

HGLOBAL load_themed_bitmap(const char16_t* name, int recolour, bool premultiply) {
    // Values below 0x10000 are resource numbers rather than pointers to text, so they must not be
    // read as names. If the themed name is in neither module, the plain name is not tried.
    if (uintptr_t(name) >= 0x10000) name = themed_bitmap_name(name, alpha_bitmaps_usable());
    if (HGLOBAL h = load_bitmap_resource(GetModuleHandleW(nullptr), name, recolour, premultiply)) return h;
    return resource_library ? load_bitmap_resource(resource_library, name, recolour, premultiply) : 0;
}
