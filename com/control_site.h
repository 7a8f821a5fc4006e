// The IOleControlSite a hosted control is offered: control information asked
// again, coordinates turned between HIMETRIC and the container's pixels, and
// keys offered to the keyboard handling of the control's form.
#pragma once
#include <cstdint>

#include "com_iface.h"

struct POINTL_ {
    int32_t x, y;
};
struct POINTF_ {
    float x, y;
};
constexpr uint32_t XFORMCOORDS_POSITION = 0x1, XFORMCOORDS_SIZE = 0x2, XFORMCOORDS_HIMETRICTOCONTAINER = 0x4,
                   XFORMCOORDS_CONTAINERTOHIMETRIC = 0x8;

// The interface object "IOLECONTROLSITE" of GUI object n; null when memory is short.
com_iface* new_control_site(int32_t object_number);
// The method slots after IUnknown, in the interface's order.
enum : int {
    CS_ON_CONTROL_INFO_CHANGED = 3, CS_LOCK_IN_PLACE_ACTIVE, CS_GET_EXTENDED_CONTROL, CS_TRANSFORM_COORDS,
    CS_TRANSLATE_ACCELERATOR, CS_ON_FOCUS, CS_SHOW_PROPERTY_FRAME, CS_METHODS
};
