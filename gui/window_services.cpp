// Redraw with the background cache, rectangles kept in window data slots,
// the window-state mark and the deferred deletion of GDI objects.
#include "window_services.h"
#include <cstdlib>
#include <cstring>
#include "../platform/globalmem/globalmem.h"
#include "coords.h"
#include "gui_model.h"
#include "hwnd_data.h"

namespace {

// The saved rectangle shares the slot of the Prop geometry block: both are
// 16 bytes the slot owns.
constexpr int32_t SAVED_RECT = HWD_PROP_GEOMETRY;

struct deferred {
    HANDLE handle;
    int kind;
};
deferred deferred_list[GDI_DEFERRED_MAX];
int deferred_count = 0;

void delete_deferred(const deferred& d) {
    if (d.kind == 1) GlobalFree(HGLOBAL(d.handle));
    else DeleteObject(d.handle);
}

constexpr int CLS_SESSION = 42;

bool is_container(int cls) {
    return cls == GC_FORM || cls == GC_STATIC || cls == GC_GROUP || cls == GC_SUBFORM || cls == CLS_SESSION;
}

}  // namespace

void window_mark_redraw(HWND w, const RECT* r, bool erase) {
    if (!w) return;
    if (erase) hwnd_slot_set(w, HWD_ERASE_NEXT, 1, nullptr);   // the old cache is released
    else erase = hwnd_data_find(w, HWD_ERASE_NEXT) != 0;
    InvalidateRect(w, r, erase);
}

HDC paint_begin_clean(HWND w, PAINTSTRUCT* ps) {
    hwnd_slot_remove(w, HWD_ERASE_NEXT);
    return BeginPaint(w, ps);
}

bool window_stored_client_rect(HWND w, RECT* out) {
    out->left = int(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_LEFT)));
    out->right = int(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_RIGHT)));
    out->top = int(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_TOP)));
    out->bottom = int(intptr_t(hwnd_data_find(w, HWD_PARENT_CLIENT_BOTTOM)));
    return out->left || out->right || out->top || out->bottom;
}

int window_state_mark(HWND w, int value) {
    // kept plus one, so that an absent slot (0) reads as none
    int before = int(intptr_t(hwnd_data_find(w, HWD_ARRANGING))) - 1;
    hwnd_slot_set(w, HWD_ARRANGING, uintptr_t(intptr_t(value) + 1), nullptr);
    return before;
}

void window_saved_rect_set(HWND w, const RECT& r) {
    RECT* block = static_cast<RECT*>(reinterpret_cast<void*>(hwnd_data_find(w, SAVED_RECT)));
    if (!block) {
        block = static_cast<RECT*>(malloc(sizeof(RECT)));
        if (!block) return;
        hwnd_slot_set_owned(w, SAVED_RECT, block);
    }
    *block = r;
}

const RECT* window_saved_rect_get(HWND w) {
    return static_cast<const RECT*>(reinterpret_cast<void*>(hwnd_data_find(w, SAVED_RECT)));
}

void window_saved_rect_drop(HWND w) { hwnd_slot_remove(w, SAVED_RECT); }

void gdi_defer_delete(HANDLE h, int kind) {
    if (!h) return;
    if (deferred_count == GDI_DEFERRED_MAX) {
        delete_deferred(deferred_list[0]);
        memmove(deferred_list, deferred_list + 1, sizeof(deferred) * (GDI_DEFERRED_MAX - 1));
        deferred_count--;
    }
    deferred_list[deferred_count++] = deferred{h, kind};
}

int gdi_defer_flush() {
    while (deferred_count > 0) delete_deferred(deferred_list[--deferred_count]);
    return 0;
}

int gdi_deferred_count() { return deferred_count; }
