// Interface identifiers and method slots of the container interfaces an
// exported control talks to, and the call of a foreign interface by slot.
#pragma once
#include "../platform/com/com_types.h"

namespace axc {

constexpr IID ole_iid(uint32_t d1) { return IID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
constexpr IID ctl_iid(uint32_t d1) { return IID{d1, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}}; }

inline constexpr IID IID_ClientSite = ole_iid(0x118), IID_InPlaceSite = ole_iid(0x119),
                     IID_ItemContainer = ole_iid(0x11C), IID_Container = ole_iid(0x11B),
                     IID_ControlSite = ctl_iid(0xB196B289), IID_DataAdviseHolder = ole_iid(0x110),
                     IID_EnumSTATDATA = ole_iid(0x105);
inline constexpr IID IID_SimpleFrameSite = {0x742B0E01, 0x14E6, 0x101B, {0x91, 0x4E, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Slots of the container-site record.
enum : int {
    SITE_UNKNOWN = 0, SITE_CLIENT = 1, SITE_ITEM_CONTAINER = 3, SITE_INPLACE = 4, SITE_UI_WINDOW = 5,
    SITE_FRAME = 6, SITE_DISPATCH = 7, SITE_CONTROL = 8, SITE_SIMPLE_FRAME = 9, SITE_CONTAINER = 10, SITE_SLOTS = 12
};

// Method slots after IUnknown's three.
enum : int {
    CLIENT_GET_CONTAINER = 5, CLIENT_SHOW_OBJECT = 6, CLIENT_ON_SHOW_WINDOW = 7,
    INPLACE_GET_WINDOW = 3, INPLACE_CAN_ACTIVATE = 5, INPLACE_ON_ACTIVATE = 6, INPLACE_ON_UI_ACTIVATE = 7,
    INPLACE_GET_WINDOW_CONTEXT = 8, INPLACE_ON_UI_DEACTIVATE = 10, INPLACE_ON_DEACTIVATE = 11,
    INPLACE_ON_POS_RECT_CHANGE = 14,
    UIWINDOW_SET_BORDER_SPACE = 7, UIWINDOW_SET_ACTIVE_OBJECT = 8,
    CONTROL_SITE_TRANSLATE_ACCELERATOR = 7, CONTROL_SITE_ON_FOCUS = 8,
    SINK_ON_DATA_CHANGE = 3, SINK_ON_VIEW_CHANGE = 4, SINK_ON_CLOSE = 7,
    DISPATCH_INVOKE = 6,
    STORAGE_CREATE_STREAM = 3, STORAGE_OPEN_STREAM = 4,
    BAG_READ = 3, BAG_WRITE = 4,
};

// A method of a foreign interface by its slot.
template <class R = HRESULT, class... A> R call_slot(void* p, int slot, A... a) {
    using fn = R (*)(void*, A...);
    return reinterpret_cast<fn>((*static_cast<void***>(p))[slot])(p, a...);
}

}  // namespace axc
