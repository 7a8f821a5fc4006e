// The GUI objects' side of docking: Dockable and the other docking
// properties, the docking events raised to callbacks and their answers, and
// an object moved into a host window (changing class as the host needs) or
// floated again as a Form.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Bits of an object's docking word.
constexpr uint32_t DW_SIDE = 0x7FFF, DW_PENDING = 1u << 15, DW_SHOW_CAPTION = 1u << 16,
                   DW_UNDOCKS_TO_ROOT = 1u << 17, DW_DOCKED = 1u << 19, DW_DOCKABLE_SHIFT = 20;
constexpr int32_t DOCK_SIDE_NONE = -1;
constexpr int32_t DOCK_NO_POSITION = int32_t(0x80000000);
enum : int { EV_DOCK_START = 480, EV_DOCK_MOVE = 481, EV_DOCK_REQUEST = 482, EV_DOCK_ACCEPT = 483,
             EV_DOCK_END = 484, EV_DOCK_CANCEL = 485 };

struct dock_drop_record {
    int32_t side;
    RECT rect;      // screen pixels
    POINT cursor;   // screen pixels
    int32_t object;
};

// What the docking engine hands over when a drag ends.
struct gui_dock_request {
    int32_t left, top, width, height;   // left or top DOCK_NO_POSITION: no position
    HWND host;                          // null: float
    uint32_t flags;
    int32_t object;                     // -1: the engine's key
    POINT cursor;
    uint32_t host_flags;                // bit 2: leave the window where it is
    dock_drop_record* drop;
};

uint32_t docking_word(int n);
// The engine's side code and the docked state kept with the object.
void dock_place_set(int n, int32_t side, bool docked);
// 0 Never, 1 Always, 2 Disabled.
int dockable_code(int n);
// The property checks and answers of the docking properties (0 / null: not one of them).
int docking_other_check(int cls, int id, uint64_t value);
struct pocket;
// The flags are the shared 0 and 1, a Dockable name the kept one where the table keeps it.
pocket* docking_other_answer(int n, int id);
const char* dockable_name(int code);   // as dockable_code numbers them
// Dockable was set, or the object's window made: the engine is told.
void docking_sync(int n, HWND w, bool made);
// DockMove, DockRequest or DockAccept raised at once: -1 refused, 0 no
// callback or no result, 1 accepted (the drop record may have been rewritten).
int dock_event(int first, int second, int event, dock_drop_record* drop);
int dock_start(int n);   // 1 lets the drag start, -1 refuses it
// The drop: the window of the object in its new place; 0 when the host
// window carries no object, -1 when refused.
intptr_t dock_object(int key, const gui_dock_request* request);
// The name the object has in a DockChildren list, and whether the host lists it.
bool dock_host_takes(int host, int object);
