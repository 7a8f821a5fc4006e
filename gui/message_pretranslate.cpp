// The pump's pre-translation: hosted controls see their accelerators first,
// then an MDI frame's Ctrl+F4, Ctrl+F6 and Ctrl+Tab.
#include "message_pretranslate.h"
#include "gui_model.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../com/ocx_site.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int IPAO_TRANSLATE_ACCELERATOR = 5;   // IOleInPlaceActiveObject's slot
constexpr int GC_NETCONTROL = 88;

bool pretranslate(const MSG* m) { return ocx_translate_accel(m) || mdi_translate_accel(m); }

}  // namespace

int ocx_translate_accel(const MSG* m) {
    if (!m) return 0;
    for (HWND w = m->hwnd; w; w = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0) {
        int n = gui_wndproc_object(w);
        if (!n) continue;   // a window of no object is passed over
        int cls = gui_class_of(n);
        if (cls != GC_OCXCONTROL && cls != GC_NETCONTROL) return 0;
        control_interface_table* t = ocx_site_record(n);
        IUnknown* active = t ? t->slots[CT_INPLACE_ACTIVE] : nullptr;
        if (!active) return 0;
        using translate_fn = HRESULT (*)(void*, const MSG*);
        auto f = reinterpret_cast<translate_fn>((*reinterpret_cast<void***>(active))[IPAO_TRANSLATE_ACCELERATOR]);
        return f(active, m) == S_OK ? 1 : 0;
    }
    return 0;
}

int mdi_translate_accel(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_KEYUP)) return 0;
    int n = gui_wndproc_object(m->hwnd);
    if (!n) return 0;
    HWND parent = HWND(gui_window_handle(gui_parent_of(n)));
    HWND client = parent ? gui_mdi_client_of(parent) : 0;
    return client ? TranslateMDISysAccel(client, m) : 0;
}

void message_pretranslate_install() { message_pretranslate = pretranslate; }
