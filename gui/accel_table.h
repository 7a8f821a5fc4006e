// The accelerator keys of a form's objects: one table per form window that
// maps a key and shift state to the object it selects.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Shift state bits: 1 shift, 2 ctrl, 4 alt.
struct accelerator_entry {
    int32_t object;   // 0: a free entry
    int32_t key;
    int32_t shift;
};
struct accelerator_table {
    accelerator_entry* entries;
    int32_t capacity;
};

// 1 when stored (the object's one entry takes the new key), 0 when no
// entry could be had.
int accelerator_set(HWND form, int object, int key, int shift);
void accelerator_remove(HWND form, int object);
// The object a key-down in window w selects, 0 when none.
int accelerator_lookup(HWND w, int key, int shift);
// Whether an object of the form window has key as its accelerator, with
// any shift state.
bool accelerator_key_held(HWND form, int key);
// The table of a form window, null when it has none (tests).
const accelerator_table* accelerator_table_of(HWND form);

// The object model's side: an object's Accelerator was set or removed (0
// when its table could not take it), and an object went.
int accelerator_property_changed(int object);
void accelerator_object_gone(int object);
