// The list of dockers, newest first: registration, look-ups by key, name,
// window and position, and the start-up dockers of the development windows.
#include <cstdlib>
#include <cstring>
#include "dock.h"
#include "config.h"
#include "../gui/hwnd_data.h"

namespace {

// Each record is owned by this list: docker_register allocates it and links it at the front,
// docker_unregister unlinks and frees it. A pointer from a look-up is good until then.
docker* head = nullptr;

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool same_name(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    // The loop ends when either name does, so both must stand at their terminator here: "Spy"
    // against "SpyX" compares 0 with X and fails.
    return *a == *b;
}

char16_t* copy_name(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    // A null source leaves n at 0 and yields an allocated empty string, so a null result means
    // that memory ran out.
    auto* out = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    if (n) memcpy(out, s, n * sizeof(char16_t));
    out[n] = 0;
    return out;
}

bool caption_in_system_colours() {
    const char16_t* v = config_value(u"DockCaption");
    if (!v || !*v) return false;
    char16_t* end = nullptr;
    long n = 0;
    bool digits = false;
    for (const char16_t* p = v; *p >= u'0' && *p <= u'9'; p++) {
        n = n * 10 + (*p - u'0');
        digits = true;
        end = const_cast<char16_t*>(p + 1);
    }
    // The whole value must be digits and not zero: "1" gives true, while "0", "1x" and "x1" give
    // false.
    return digits && end && *end == 0 && n != 0;
}

}  // namespace

docker* docker_register(HWND* window_var, const char16_t* name, docker_create_fn create, uint32_t key, uint32_t flags,
                        uint32_t side) {
    // A key has one record. Registering it again returns the standing record with its drag option
    // reset, and the other arguments are ignored.
    if (docker* d = docker_find_by_key(key)) {
        d->option = -1;
        return d;
    }
    auto* d = static_cast<docker*>(calloc(1, sizeof(docker)));
    if (!d) return nullptr;
    d->flags = flags | ((side & DOCK_SIDE_HORIZONTAL) ? uint32_t(DKF_VERTICAL) : 0u);
    if (caption_in_system_colours()) d->flags |= DKF_SYSTEM_COLOURS;
    d->side = side;
    d->create = create;
    // With no variable from the caller the window handle lives in the record itself, so the record
    // must keep its address.
    d->window_var = window_var ? window_var : &d->own_window;
    d->name = copy_name(name);
    d->option = -1;
    d->caption_thickness = -4;
    d->key = key;
    d->next = head;
    head = d;
    return d;
}

docker* docker_register_window(HWND w, docker_create_fn create, uint32_t key, uint32_t flags) {
    docker* d = docker_find_by_key(key);
    // DKF_TRANSIENT ties a docker made here to its window: detach unregisters it once the window
    // goes. A docker already registered under the key keeps its flags and creation routine.
    if (!d) d = docker_register(nullptr, u"", create, key, flags | DKF_TRANSIENT, 0);
    if (!d) return nullptr;
    d->option = -1;
    *d->window_var = w;
    dock_install_window_proc(w, d);
    if (!is_child_window(w)) dock_store_placement(key, w);
    return d;
}

void docker_unregister(uint32_t key) {
    // p points at the link that leads to the record, so removing the head needs no case of its
    // own.
    for (docker** p = &head; *p; p = &(*p)->next) {
        if ((*p)->key != key) continue;
        docker* d = *p;
        *p = d->next;
        // a window still standing must no longer find the record
        if (HWND w = docker_window(d); w && docker_of_window(w) == d) hwnd_slot_remove(w, DOCK_SLOT_DOCKER);
        free(d->name);
        free(d);
        return;
    }
}

void docker_unregister_all() {
    while (head) docker_unregister(head->key);
}

docker* docker_find_by_key(uint32_t key) {
    for (docker* d = head; d; d = d->next)
        if (d->key == key) return d;
    return nullptr;
}

docker* docker_find_by_name(const char16_t* name) {
    if (!name) return nullptr;
    for (docker* d = head; d; d = d->next)
        if (d->name && same_name(d->name, name)) return d;
    return nullptr;
}

int docker_index(uint32_t key) {
    int i = 0;
    for (docker* d = head; d; d = d->next, i++)
        if (d->key == key) return i;
    return -1;
}

docker* docker_at_index(int i) {
    docker* d = head;
    while (d && i-- > 0) d = d->next;
    // For i = 2 the count runs 2, 1, 0 and ends at -1 on the third record. If the list ends first,
    // i is still 0 or more and the answer is null.
    return i < 0 ? d : nullptr;
}

void docker_set_menu(uint32_t key, HMENU menu) {
    if (docker* d = docker_find_by_key(key)) d->menu = menu;
}

docker* docker_of_window(HWND w) {
    return w ? reinterpret_cast<docker*>(hwnd_data_find(w, DOCK_SLOT_DOCKER)) : nullptr;
}

HWND docker_window(const docker* d) {
    HWND w = d && d->window_var ? *d->window_var : 0;
    return w && w != HWND(intptr_t(-1)) && IsWindow(w) ? w : 0;
}

void dock_register_startup(docker_create_fn (*callback_for)(uint32_t key)) {
    struct row {
        const char16_t* name;
        uint32_t key, flags, side;
    };
    static const row rows[] = {
        {u"LanguageBar", DOCK_KEY_LANGUAGE_BAR, 0x104E, 0}, {u"Explorer", DOCK_KEY_EXPLORER, 0x7E, 0},
        {u"Debugger", DOCK_KEY_DEBUGGER, 0x40007E, DOCK_BOTTOM}, {u"SIstack", DOCK_KEY_SISTACK, 0x7E, DOCK_LEFT},
        {u"Threads", DOCK_KEY_THREADS, 0x7E, DOCK_RIGHT},       {u"Token Pool", DOCK_KEY_TOKEN_POOL, 0x7E, DOCK_RIGHT},
        {u"Editor", DOCK_KEY_EDITOR, 0x7E, DOCK_RIGHT},          {u"Status", DOCK_KEY_STATUS, 0x40007E, 0},
        {u"Spy", DOCK_KEY_SPY, 0x7E, 0},
    };
    // Registration puts each new row in front, so on an empty list Spy ends at index 0 and
    // LanguageBar at 8.
    for (const row& r : rows) docker_register(nullptr, r.name, callback_for ? callback_for(r.key) : nullptr, r.key,
                                              r.flags, r.side);
}
