// Data hung on windows: one process-wide list ties a window handle to keyed
// slots (the object number behind a window, a replaced window procedure, an
// owned block ...). Records of destroyed windows are swept when the next
// record is made.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

typedef void (*hwnd_release_fn)(uintptr_t value);

struct hwnd_data_slot {
    int32_t key;
    uintptr_t value;
    hwnd_data_slot* next;
    hwnd_release_fn release;   // called once with the value when it goes, if both are non-zero
};
struct hwnd_data_record {
    HWND window;
    hwnd_data_slot* slots;     // newest first
    hwnd_data_record* next;
};

// Slot keys fixed by the window layer and the object model.
enum : int32_t {
    HWD_OBJECT = 1,          // the GUI object number behind the window
    HWD_ACCELERATORS = 2,    // owned: a form's accelerator table
    HWD_PROP_GEOMETRY = 3,   // owned: left, top, width, height in Prop units (floats)
    HWD_COMBO_EDIT = 4, HWD_COMBO_LIST = 5, HWD_COMBOEX_INNER = 6,
    HWD_DOCK = 14, HWD_SPLITTER = 16, HWD_ATTACH = 27,
    HWD_OFFSCREEN_PAINT = 33,
    HWD_AFTER_PAINT = 36,    // a window invalidated after each paint of a StatusBar
    HWD_FORM_GEOMETRY = 42,  // the form code has taken the window's geometry over
    HWD_SAVED_ENABLE = 43,   // 2 enabled, 1 disabled before a modal state disabled it
    HWD_ERASE_NEXT = 47,
    HWD_ARRANGING = 48,      // a code plus 1: an absent slot reads as -1
    HWD_PARENT_CLIENT_LEFT = 59, HWD_PARENT_CLIENT_RIGHT = 60, HWD_PARENT_CLIENT_TOP = 61,
    HWD_PARENT_CLIENT_BOTTOM = 62,
};

// The list head with the window's record in front; null when it has none
// and create is 0.
hwnd_data_record** hwnd_record_get(HWND w, int create);
// A slot of the front record (call right after hwnd_record_get).
hwnd_data_slot* hwnd_slot_get(int32_t key, int create);
uintptr_t hwnd_slot_set(HWND w, int32_t key, uintptr_t value, hwnd_release_fn release);
void hwnd_slot_set_value(HWND w, int object);
void* hwnd_slot_set_owned(HWND w, int32_t key, void* block);
// 0 for no record, no slot or a stored 0; creates nothing.
uintptr_t hwnd_data_find(HWND w, int32_t key);
hwnd_data_slot* hwnd_slot_lookup(HWND w, int32_t key, int create);
// The value the slot held (only a flag when a release ran on it).
uintptr_t hwnd_slot_remove(HWND w, int32_t key);
void hwnd_slot_free_value(HWND w, int32_t key);
void hwnd_record_remove(HWND w);
void hwnd_data_destroy_all();
// The procedure replaced, kept under key; the new one set when non-null.
WNDPROC window_subclass(HWND w, int32_t key, WNDPROC proc);
WNDPROC window_unsubclass(HWND w, int32_t key);

// Tests: how many records the list holds, and a hook the window layer
// forgot when it was reset.
int hwnd_data_record_count();
void hwnd_data_hook_lost();
