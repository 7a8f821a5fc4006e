// Touch gestures: the gesture messages of a window turned into the events
// GestureZoom … GesturePressAndTap on the object under the touch, with their
// arguments. The layer has no gesture entries: configuring gestures answers
// that they are absent, and a WM_GESTURE's handle is the record itself.
#pragma once
#include <cstdint>

#include "../platform/windows/winapi.h"

constexpr unsigned WM_GESTURE = 0x0119, WM_GESTURENOTIFY = 0x011A;
constexpr uint32_t GID_BEGIN = 1, GID_END = 2, GID_ZOOM = 3, GID_PAN = 4, GID_ROTATE = 5, GID_TWOFINGERTAP = 6,
                   GID_PRESSANDTAP = 7;
struct GESTUREINFO {
    uint32_t cbSize, dwFlags, dwID;
    HWND hwndTarget;
    int16_t x, y;  // screen coordinates of the touch
    uint32_t dwInstanceID, dwSequenceID;
    uint64_t ullArguments;
    uint32_t cbExtraArgs;
};

// GestureZoom 493 … GesturePressAndTap 497 for a gesture identifier; 0 for none.
int gesture_event_of(uint32_t id);
// A rotation's angle in radians from its argument.
double gesture_rotate_angle(uint64_t argument);
// A window's gesture message: true when handled (*result set). The record
// is copied before anything else, so the event's arguments never read a
// closed handle; the event goes to the graphical child under the touch,
// else to the object.
bool gesture_message(int object, HWND w, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* result);
// The copy a raised gesture event was made from (by its sequence number), null when gone.
const GESTUREINFO* gesture_copy(uint32_t sequence);
// The sequence number of the copy the last gesture event was raised from.
uint32_t gesture_last_sequence();
