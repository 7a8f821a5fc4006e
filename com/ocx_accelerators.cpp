// Keys offered to hosted controls before the pump translates them: the
// in-place object of the OCXControl or NetControl a key's window belongs to.
#include "ocx_site.h"
#include "../gui/gui_model.h"
#include "../gui/message_pretranslate.h"
#include "../gui/wndproc.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int IPAO_TRANSLATE_ACCELERATOR = 5;   // IOleInPlaceActiveObject's slot
constexpr int GC_NETCONTROL = 88;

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

void ocx_accelerators_install() { hosted_control_accelerator_hook = ocx_translate_accel; }
