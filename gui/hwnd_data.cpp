// The per-window data list: records of windows, most recently used first,
// each with its keyed slots. A CBT hook notes destroyed windows; their
// records are released when the next record is made.
#include "hwnd_data.h"
#include <cerrno>
#include <cstdlib>
#include "error.h"
#include "window_classes.h"

namespace {

hwnd_data_record* head = nullptr;
HHOOK cbt_hook = 0;
bool window_destroyed = false;

void* allocate(size_t n) {
    void* p = calloc(1, n);
    if (!p) {
        errno = 0;
        system_error(650);
    }
    return p;
}

void release_value(hwnd_data_slot* s) {
    if (s->release && s->value) s->release(s->value);
}

void free_block(uintptr_t p) { free(reinterpret_cast<void*>(p)); }

// Unlinks a record wherever it stands; whether it was linked.
bool unlink(hwnd_data_record* r) {
    for (hwnd_data_record** at = &head; *at; at = &(*at)->next)
        if (*at == r) {
            *at = r->next;
            return true;
        }
    return false;
}

// Releases every slot of a record from the head of its list.
void release_slots(hwnd_data_record* r) {
    while (hwnd_data_slot* s = r->slots) {
        r->slots = s->next;
        release_value(s);
        free(s);
    }
}

LRESULT cbt_proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_DESTROYWND) window_destroyed = true;
    return CallNextHookEx(cbt_hook, code, wp, lp);
}

// Records of windows that are gone leave the list first, then release
// their slots: a release callback may use the list again.
void sweep() {
    if (!window_destroyed) return;
    hwnd_data_record* dead = nullptr;
    for (hwnd_data_record** at = &head; *at;) {
        hwnd_data_record* r = *at;
        if (IsWindow(r->window)) {
            at = &r->next;
            continue;
        }
        *at = r->next;
        r->next = dead;
        dead = r;
    }
    window_destroyed = false;
    while (hwnd_data_record* r = dead) {
        dead = r->next;
        release_slots(r);
        free(r);
    }
}

// Moves the window's record to the head; null when it has none.
hwnd_data_record* to_front(HWND w) {
    for (hwnd_data_record** at = &head; *at; at = &(*at)->next) {
        hwnd_data_record* r = *at;
        if (r->window != w) continue;
        *at = r->next;
        r->next = head;
        head = r;
        return r;
    }
    return nullptr;
}

}  // namespace

hwnd_data_record** hwnd_record_get(HWND w, int create) {
    if (to_front(w)) return &head;
    if (!create) return nullptr;
    auto* r = static_cast<hwnd_data_record*>(allocate(sizeof(hwnd_data_record)));
    if (!cbt_hook) {
        cbt_hook = SetWindowsHookExW(WH_CBT, cbt_proc, program_instance(), GetCurrentThreadId());
        static bool at_exit = false;
        if (!at_exit) at_exit = !atexit(hwnd_data_destroy_all);
    }
    sweep();
    r->window = w;
    r->next = head;
    head = r;
    return &head;
}

hwnd_data_slot* hwnd_slot_get(int32_t key, int create) {
    if (!head) return nullptr;
    for (hwnd_data_slot* s = head->slots; s; s = s->next)
        if (s->key == key) return s;
    if (!create) return nullptr;
    auto* s = static_cast<hwnd_data_slot*>(allocate(sizeof(hwnd_data_slot)));
    s->key = key;
    s->next = head->slots;
    head->slots = s;
    return s;
}

uintptr_t hwnd_slot_set(HWND w, int32_t key, uintptr_t value, hwnd_release_fn release) {
    hwnd_record_get(w, 1);
    hwnd_data_slot* s = hwnd_slot_get(key, 1);
    // slots never move, so s stands even if the callback uses the list
    release_value(s);
    s->release = release;
    s->value = value;
    return value;
}

void hwnd_slot_set_value(HWND w, int object) { hwnd_slot_set(w, HWD_OBJECT, uintptr_t(object), nullptr); }

void* hwnd_slot_set_owned(HWND w, int32_t key, void* block) {
    hwnd_slot_set(w, key, reinterpret_cast<uintptr_t>(block), free_block);
    return block;
}

uintptr_t hwnd_data_find(HWND w, int32_t key) {
    if (!to_front(w)) return 0;
    for (hwnd_data_slot* s = head->slots; s; s = s->next)
        if (s->key == key) return s->value;
    return 0;
}

hwnd_data_slot* hwnd_slot_lookup(HWND w, int32_t key, int create) {
    if (!hwnd_record_get(w, create)) return nullptr;
    return hwnd_slot_get(key, create);
}

uintptr_t hwnd_slot_remove(HWND w, int32_t key) {
    hwnd_data_record* r = to_front(w);
    if (!r) return 0;
    hwnd_data_slot* s = nullptr;
    for (hwnd_data_slot** at = &r->slots; *at; at = &(*at)->next)
        if ((*at)->key == key) {
            s = *at;
            *at = s->next;
            break;
        }
    if (!s) return 0;
    uintptr_t value = s->value;
    release_value(s);
    free(s);
    if (head && head->window == w && !head->slots) {
        hwnd_data_record* empty = head;
        head = empty->next;
        free(empty);
    }
    return value;
}

void hwnd_slot_free_value(HWND w, int32_t key) {
    uintptr_t v = hwnd_slot_remove(w, key);
    if (v) free_block(v);
}

void hwnd_record_remove(HWND w) {
    hwnd_data_record* r = to_front(w);
    if (!r) return;
    release_slots(r);
    unlink(r);
    free(r);
}

void hwnd_data_destroy_all() {
    while (hwnd_data_record* r = head) {
        release_slots(r);
        unlink(r);
        free(r);
    }
}

WNDPROC window_subclass(HWND w, int32_t key, WNDPROC proc) {
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    hwnd_slot_set(w, key, reinterpret_cast<uintptr_t>(old), nullptr);
    if (proc) SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(proc));
    return old;
}

WNDPROC window_unsubclass(HWND w, int32_t key) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_slot_remove(w, key));
    if (old) SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(old));
    return old;
}

int hwnd_data_record_count() {
    int n = 0;
    for (hwnd_data_record* r = head; r; r = r->next) n++;
    return n;
}

void hwnd_data_hook_lost() {
    cbt_hook = 0;
    window_destroyed = false;
}
