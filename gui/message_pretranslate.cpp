// The pump's pre-translation: hosted controls see their accelerators first
// (through the COM layer's hook), then an MDI frame's Ctrl+F4, Ctrl+F6 and
// Ctrl+Tab.
#include "message_pretranslate.h"
#include "gui_model.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"

int (*hosted_control_accelerator_hook)(const MSG* m) = nullptr;

namespace {

bool pretranslate(const MSG* m) {
    return (hosted_control_accelerator_hook && hosted_control_accelerator_hook(m)) || mdi_translate_accel(m);
}

}  // namespace

int mdi_translate_accel(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_KEYUP)) return 0;
    int n = gui_wndproc_object(m->hwnd);
    if (!n) return 0;
    HWND parent = HWND(gui_window_handle(gui_parent_of(n)));
    HWND client = parent ? gui_mdi_client_of(parent) : 0;
    return client ? TranslateMDISysAccel(client, m) : 0;
}

void message_pretranslate_install() { message_pretranslate = pretranslate; }
