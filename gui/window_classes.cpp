// Window-class names unique to this interpreter, the registration list, and
// window relations. Class names are process-wide, so two interpreters in one
// process (or a host's own classes) must never collide.
#include "window_classes.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

HWND session_pane_window = 0;

namespace {

uintptr_t suffix = 0;
char16_t class_name_buffer[128];

struct listed_class {
    listed_class* next;
    char16_t* name;
};
listed_class* registered = nullptr;

uintptr_t instance_suffix() {
    // fixed by the first thread that asks, for the life of the process
    if (!suffix) suffix = uintptr_t(GetCurrentThreadId());
    return suffix;
}

// "%p" of the suffix: 16 hexadecimal digits.
void suffix_text(char16_t out[17]) {
    char digits[24];
    snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(instance_suffix()));
    for (int i = 0; i < 16; i++) out[i] = char16_t(digits[i]);
    out[16] = 0;
}

size_t length16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

char16_t* copy16(const char16_t* s) {
    size_t n = length16(s);
    auto* c = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (c) memcpy(c, s, (n + 1) * sizeof(char16_t));
    return c;
}

}  // namespace

uintptr_t program_instance() { return 0; }

void instance_class_name_into(const char16_t* base, char16_t* out, size_t capacity) {
    if (!capacity) return;
    char16_t tail[17];
    suffix_text(tail);
    size_t n = 0;
    for (; base && base[n] && n + 17 < capacity; n++) out[n] = base[n];
    for (size_t i = 0; i < 17 && n + i < capacity; i++) out[n + i] = tail[i];
    out[capacity - 1] = 0;
}

const char16_t* instance_class_name(const char16_t* base) {
    char16_t tail[17];
    suffix_text(tail);
    size_t n = 0;
    for (; base && base[n] && n < 127 - 16; n++) class_name_buffer[n] = base[n];
    memcpy(class_name_buffer + n, tail, sizeof tail);
    return class_name_buffer;
}

bool is_own_window_class(HWND w) {
    char16_t name[256];
    int n = GetClassNameW(w, name, 256);
    if (n <= 0) return false;
    char16_t tail[17];
    suffix_text(tail);
    // the first occurrence of the suffix must end the name
    for (int i = 0; i + 16 <= n; i++)
        if (!memcmp(name + i, tail, 16 * sizeof(char16_t))) return i + 16 == n;
    return false;
}

bool is_own_instance_window(HWND w) {
    return !w || uintptr_t(GetWindowLongPtrW(w, GWLP_HINSTANCE)) == program_instance();
}

const char16_t* note_registered_class(const char16_t* name) {
    if (!name) return nullptr;
    auto* r = static_cast<listed_class*>(malloc(sizeof(listed_class)));
    char16_t* copy = r ? copy16(name) : nullptr;
    if (!copy) {
        free(r);
        return nullptr;
    }
    r->next = registered;
    r->name = copy;
    registered = r;
    return copy;
}

uint16_t register_listed_class(const WNDCLASSW* wc) {
    uint16_t atom = RegisterClassW(wc);
    // a record that cannot be made only goes unlisted
    if (!atom) return 0;
    static bool at_exit = false;
    if (!at_exit) at_exit = !atexit(unregister_all_classes);
    note_registered_class(wc->lpszClassName);
    return atom;
}

uint16_t register_class_from_record(WNDCLASSW* wc) {
    wc->hInstance = program_instance();
    wc->lpszClassName = instance_class_name(wc->lpszClassName);
    return register_listed_class(wc);
}

void unregister_all_classes() {
    while (listed_class* r = registered) {
        registered = r->next;
        UnregisterClassW(r->name, program_instance());
        free(r->name);
        free(r);
    }
}

int registered_class_count() {
    int n = 0;
    for (listed_class* r = registered; r; r = r->next) n++;
    return n;
}

HWND parent_if_child(HWND w) {
    return w && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
}

HWND enclosing_frame_window(HWND w) {
    HWND p = parent_if_child(w);
    if (!p) return 0;
    if (p == session_pane_window) return p;
    return parent_if_child(p);
}

LRESULT send_message_recursive(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) send_message_recursive(c, msg, wp, lp);
    return SendMessageW(w, msg, wp, lp);
}

int focus_follows_mouse() { return 0; }
