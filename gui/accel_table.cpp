// The accelerator keys of a form's objects: one table per form window that
// maps a key and shift state to the object it selects.
#include "accel_table.h"
#include <cstdlib>
#include <cstring>
#include "gui_model.h"
#include "hwnd_data.h"

namespace {

constexpr int ACCELERATOR_ID = 278;
constexpr int TABLE_STEP = 10;   // tuned: entries a table starts with and grows by
constexpr int GC_SESSION = 42;

bool flag_on(int n, int prop) {
    if (!gui_given(n, prop)) return true;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return !ok || v != 0;
}

// The object and everything it sits in are active and visible.
bool object_enabled(int n) {
    for (int guard = 0; n > 1 && guard < 1 << 20; n = gui_parent_of(n), guard++) {
        if (gui_class_of(n) == GC_SESSION) return true;
        if (!flag_on(n, PX_ACTIVE) || !flag_on(n, PX_VISIBLE)) return false;
    }
    return n == 1;
}

// The form an object's entry belongs to (the object itself for a form).
int form_of(int n) {
    for (int guard = 0; n > 1 && guard < 1 << 20; n = gui_parent_of(n), guard++)
        if (gui_class_of(n) == GC_FORM) return n;
    return 0;
}

void table_release(uintptr_t value) {
    auto* t = reinterpret_cast<accelerator_table*>(value);
    free(t->entries);
    free(t);
}

bool grow(accelerator_table* t) {
    size_t old = size_t(t->capacity), bigger = old + TABLE_STEP;
    void* more = realloc(t->entries, bigger * sizeof(accelerator_entry));
    if (!more) return false;
    t->entries = static_cast<accelerator_entry*>(more);
    memset(t->entries + old, 0, TABLE_STEP * sizeof(accelerator_entry));
    t->capacity = int32_t(bigger);
    return true;
}

bool key_of(int object, int* key, int* shift) {
    word v = gui_other_value(object, ACCELERATOR_ID);
    if (!v || gui_count(v) != 2) return false;
    // a key past what a key code holds names no key
    int64_t k, s;
    if (!gui_whole_at(v, 0, INT32_MIN, INT32_MAX, &k) || !gui_whole_at(v, 1, INT32_MIN, INT32_MAX, &s)) return false;
    *key = int(k);
    *shift = int(s);
    return *key != 0;
}

accelerator_table* table_of(HWND form) {
    return reinterpret_cast<accelerator_table*>(hwnd_data_find(form, HWD_ACCELERATORS));
}

// A form window gets its table at the first use: the keys its objects were
// given before the window was there go in then, in the order they were set.
accelerator_table* table_made(HWND form) {
    if (accelerator_table* t = table_of(form)) return t;
    auto* t = static_cast<accelerator_table*>(calloc(1, sizeof(accelerator_table)));
    if (!t) return nullptr;
    if (!grow(t)) {
        free(t);
        return nullptr;
    }
    hwnd_slot_set(form, HWD_ACCELERATORS, reinterpret_cast<uintptr_t>(t), table_release);
    int f = int(hwnd_data_find(form, HWD_OBJECT));
    for (int k = 2; f && k < gui_object_limit(); k++) {
        int key, shift;
        if (form_of(k) == f && key_of(k, &key, &shift)) accelerator_set(form, k, key, shift);
    }
    return t;
}

}  // namespace

int accelerator_set(HWND form, int object, int key, int shift) {
    accelerator_table* t = table_made(form);
    if (!t) return 0;
    int free_at = -1;
    for (int i = 0; i < t->capacity; i++) {
        accelerator_entry& e = t->entries[i];
        if (e.object == object) {
            e.key = key;
            e.shift = shift;
            return 1;
        }
        if (!e.object && free_at < 0) free_at = i;
    }
    if (free_at < 0) {
        free_at = t->capacity;
        if (!grow(t)) return 0;
    }
    t->entries[free_at] = {object, key, shift};
    return 1;
}

void accelerator_remove(HWND form, int object) {
    accelerator_table* t = table_of(form);
    if (!t) return;
    for (int i = 0; i < t->capacity; i++) {
        if (t->entries[i].object != object) continue;
        memmove(t->entries + i, t->entries + i + 1, size_t(t->capacity - i - 1) * sizeof(accelerator_entry));
        t->entries[t->capacity - 1] = {0, 0, 0};
        return;
    }
}

int accelerator_lookup(HWND w, int key, int shift) {
    int n = int(hwnd_data_find(w, HWD_OBJECT));
    for (int guard = 0; n > 1 && guard < 1 << 20; guard++) {
        HWND here = HWND(gui_window_handle(n));
        if (here && gui_class_of(n) == GC_FORM) {
            if (accelerator_table* t = table_made(here)) {
                for (int i = 0; i < t->capacity; i++) {
                    const accelerator_entry& e = t->entries[i];
                    if (e.object && e.key == key && e.shift == shift && object_enabled(e.object)) return e.object;
                }
            }
        }
        // on to the nearest ancestor whose window takes input
        do n = gui_parent_of(n);
        while (n > 1 && !(gui_window_handle(n) && IsWindowEnabled(HWND(gui_window_handle(n)))));
    }
    return 0;
}

const accelerator_table* accelerator_table_of(HWND form) { return table_of(form); }

bool accelerator_key_held(HWND form, int key) {
    if (!form || gui_class_of(int(hwnd_data_find(form, HWD_OBJECT))) != GC_FORM) return false;
    accelerator_table* t = table_made(form);
    for (int i = 0; t && i < t->capacity; i++)
        if (t->entries[i].object && t->entries[i].key == key) return true;
    return false;
}

int accelerator_property_changed(int object) {
    int f = form_of(object);
    HWND form = f ? HWND(gui_window_handle(f)) : HWND(0);
    // no window yet: its table is made from the values when it is used
    if (!form) return 1;
    if (!table_of(form)) return table_made(form) != nullptr;
    int key, shift;
    if (!key_of(object, &key, &shift)) {
        accelerator_remove(form, object);
        return 1;
    }
    return accelerator_set(form, object, key, shift);
}

void accelerator_object_gone(int object) {
    if (gui_class_of(object) == GC_FORM) return;   // its table goes with its window
    int f = form_of(object);
    if (HWND form = f ? HWND(gui_window_handle(f)) : HWND(0)) accelerator_remove(form, object);
}
