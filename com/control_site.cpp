// IOleControlSite of hosted controls: the site's own IUnknown, then the
// control-site methods as the container answers them.
#include "control_site.h"

#include "../gui/gui_model.h"
#include "../gui/wndproc.h"
#include "../platform/windows/winapi.h"
#include "ocx_site.h"

namespace {

constexpr int HIMETRIC_PER_INCH = 2540;
constexpr int IOLECONTROL_GET_CONTROL_INFO = 3;   // the slot after IUnknown

// a × b / c rounded, as the system's MulDiv; -1 when c is 0.
int mul_div(int a, int b, int c) {
    if (!c) return -1;
    // The product is taken in 64 bits, since two large ints would overflow 32.
    int64_t p = int64_t(a) * b;
    bool negative = (p < 0) != (c < 0);
    int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -int64_t(c) : c;
    // Adding half the divisor to the magnitude rounds halves away from zero. For 96 × 1000 / 2540
    // this is (96000 + 1270) / 2540 = 38, and -38 when one factor is negative.
    int64_t q = (ap + ac / 2) / ac;
    return int(negative ? -q : q);
}

// A control without the IOleControl slot is passed over, and the answer is S_OK whatever the
// control returns.
HRESULT on_control_info_changed(com_iface* p) {
    control_interface_table* t = ocx_site_record(p->object_number);
    ocx_site* s = ocx_hosted_site(p->object_number);
    if (t && s && t->slots[CT_OLE_CONTROL]) {
        IUnknown* control = t->slots[CT_OLE_CONTROL];
        using get_info = HRESULT (*)(IUnknown*, control_info*);
        // GetControlInfo expects the structure's size to be filled in before the call.
        s->info.size = sizeof(control_info);
        reinterpret_cast<get_info>((*reinterpret_cast<void***>(control))[IOLECONTROL_GET_CONTROL_INFO])(control,
                                                                                                    &s->info);
    }
    return S_OK;
}

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }

// Both points are input and output, and the flags choose which one is computed. Position and size
// convert alike, as those two flags are not looked at.
HRESULT transform_coords(com_iface*, POINTL_* himetric, POINTF_* container, uint32_t flags) {
    if (!himetric || !container) return E_POINTER;
    // the container's point is read as whole numbers
    int cx = int(container->x), cy = int(container->y);
    int hx = himetric->x, hy = himetric->y;
    HDC screen = GetDC(0);
    int lx = GetDeviceCaps(screen, LOGPIXELSX), ly = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(0, screen);
    // At 96 pixels per inch, 2540 HIMETRIC units become 96 pixels, and the other branch turns 96
    // back into 2540. If both direction flags are set, this one wins.
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        cx = mul_div(lx, hx, HIMETRIC_PER_INCH);
        cy = mul_div(ly, hy, HIMETRIC_PER_INCH);
    } else if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
        hx = mul_div(HIMETRIC_PER_INCH, cx, lx);
        hy = mul_div(HIMETRIC_PER_INCH, cy, ly);
    }
    // Both points are written back even when no direction is given, so a container value of 37.9
    // then returns as 37.
    container->x = float(cx), container->y = float(cy);
    himetric->x = hx, himetric->y = hy;
    return S_OK;
}

// Shift is 1, Control 2 and Alt 4, so Control with Shift gives 3. The 0x8000 bit of GetKeyState
// means the key is down.
int shift_state() {
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 2 : 0) |
           ((GetKeyState(VK_MENU) & 0x8000) ? 4 : 0);
}

// A key-down offered to the form: its accelerators, then mnemonics and dialog keys.
HRESULT translate_accelerator(com_iface* p, MSG* msg, uint32_t) {
    // S_FALSE tells the control that the key was not used and is still its own to handle.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return S_FALSE;
    int n = p->object_number;
    HWND w = HWND(gui_window_handle(n));
    if (!w) return S_FALSE;
    int vk = int(msg->wParam & 0xFF);
    // Accelerators are looked up from the top-level window and come first; a match keeps the key
    // from the dialog handling below.
    if (accelerator_select(GetAncestor(w, GA_ROOT), vk, shift_state())) return S_OK;
    unsigned ch = MapVirtualKeyW(unsigned(vk), MAPVK_VK_TO_CHAR);
    if (ch & 0x80000000u) ch = 0;   // a dead key types nothing yet
    return gui_dialog_key(w, n, gui_class_of(n), msg->message, vk, int64_t(ch & 0xFFFF)) ? S_OK : S_FALSE;
}

HRESULT on_focus(com_iface*, int) { return S_OK; }

// Slots are filled by their enum names, so the table follows the interface's order whatever the
// order of these lines. A new slot before CS_METHODS enlarges the array and needs an entry here.
struct control_site_table {
    com_method m[CS_METHODS];
    control_site_table() {
        m[0] = reinterpret_cast<com_method>(&site_query_interface);
        m[1] = reinterpret_cast<com_method>(&site_add_ref);
        m[2] = reinterpret_cast<com_method>(&site_release);
        m[CS_ON_CONTROL_INFO_CHANGED] = reinterpret_cast<com_method>(&on_control_info_changed);
        m[CS_LOCK_IN_PLACE_ACTIVE] = reinterpret_cast<com_method>(&not_implemented);
        m[CS_GET_EXTENDED_CONTROL] = reinterpret_cast<com_method>(&not_implemented);
        m[CS_TRANSFORM_COORDS] = reinterpret_cast<com_method>(&transform_coords);
        m[CS_TRANSLATE_ACCELERATOR] = reinterpret_cast<com_method>(&translate_accelerator);
        m[CS_ON_FOCUS] = reinterpret_cast<com_method>(&on_focus);
        m[CS_SHOW_PROPERTY_FRAME] = reinterpret_cast<com_method>(&not_implemented);
    }
};
const control_site_table control_site_methods;

}  // namespace

com_iface* new_control_site(int32_t object_number) {
    return com_iface_new(control_site_methods.m, "IOLECONTROLSITE", object_number);
}
