// An Input object's pending value: a value waiting to be taken over by its
// control, kept with the object and marked on its window; and the command
// notification a Grid's parent gets when something in it changed.
#include "grid_edit.h"
#include "grid_record.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int32_t HWD_INPUT_PENDING = 5808;   // Input: a pending value is kept (slot of the window)
constexpr int ID_PENDING_VALUE = -5808;       // the value itself, with the object (no property's id)
constexpr int GC_NETCLIENT = 83, GC_NETCONTROL = 88;
constexpr uint16_t CONTENT_CHANGED = 64;

}  // namespace

void grid_notify_parent(int object, uint16_t code) {
    HWND w = HWND(gui_window_handle(object));
    HWND parent = w ? GetParent(w) : 0;
    if (parent) SendMessageW(parent, WM_COMMAND, WPARAM(uint32_t(code) << 16 | uint16_t(object)), LPARAM(w));
}

bool grid_input_pending(int input) {
    int cls = gui_class_of(input);
    if (cls == GC_OCXCONTROL || cls == GC_NETCLIENT || cls == GC_NETCONTROL) return true;   // hosted: always
    HWND w = HWND(gui_window_handle(input));
    return w && hwnd_data_find(w, HWD_INPUT_PENDING);
}

word grid_input_pending_value(int input) { return grid_input_pending(input) ? gui_other_value(input, ID_PENDING_VALUE) : 0; }

void grid_set_input_pending(int input, pocket* counted) {
    HWND w = HWND(gui_window_handle(input));
    // the old value goes first, whatever comes
    if (gui_other_value(input, ID_PENDING_VALUE)) gui_other_store(input, ID_PENDING_VALUE, add_ref(shared_zero()));
    if (w) hwnd_slot_remove(w, HWD_INPUT_PENDING);
    if (!counted) return;
    gui_other_store(input, ID_PENDING_VALUE, counted);
    if (w) hwnd_slot_set(w, HWD_INPUT_PENDING, 1, nullptr);
    if (int parent = gui_parent_of(input)) grid_notify_parent(parent, CONTENT_CHANGED);
}
