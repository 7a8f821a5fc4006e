// Scheme hot keys: the list of stored schemes with a hot key, claiming and
// storing a key, and the preview of a scheme while its key is held.
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour_sets.h"
#include "../platform/dialogs/questions.h"
#include "../platform/settings/registry_store.h"

namespace {

// Keeps a list of the schemes that have a hot key and uses it to match keys, settle clashes and
// show a scheme for a while. The list is built from the registry in two passes, count then fill,
// and ends at an entry with a null name. Storing a key or reloading the colour settings rebuilds
// it, which invalidates pointers into it. A preview loads its scheme over the current and session
// sets, and load_colour_settings brings the configured colours back.
scheme_hot_key* list = nullptr;
size_t list_room = 0;  // entries before the terminator
int depth = 0;

std::u16string key_path(const char16_t* name) { return u"Colours\\Schemes\\" + std::u16string(name) + u"\\HotKey"; }

char16_t* copy(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    auto* c = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (c) memcpy(c, s, (n + 1) * sizeof(char16_t));
    return c;
}

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

void count_one(const char16_t* name, void* data) {
    if (scheme_read_hot_key(name)) ++*static_cast<size_t*>(data);
}

void fill_one(const char16_t* name, void* data) {
    size_t& at = *static_cast<size_t*>(data);
    uint32_t code = scheme_read_hot_key(name);
    // schemes added between the passes find no room and wait for the next build
    if (!code || at >= list_room) return;
    list[at].name = copy(name);
    list[at].code = code;
    // A failed copy leaves the name null and the position unmoved, so the next scheme reuses the
    // entry and the list still ends at a null name.
    if (list[at].name) at++;
}

}  // namespace

preview_services scheme_preview_services = {nullptr, nullptr, nullptr};

int scheme_for_each(void (*f)(const char16_t* name, void* data), void* data) {
    if (!registry_form_active()) return 0;
    HKEY key;
    if (registry_open_key(u"Colours\\Schemes", KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int calls = 0;
    for (DWORD i = 0;; i++) {
        char16_t name[256];
        // RegEnumKeyExW overwrites n with the name's length, so the full room is set again for
        // each key.
        DWORD n = 256;
        if (RegEnumKeyExW(key, i, name, &n) != ERROR_SUCCESS) break;
        HKEY sub;
        // A subkey that cannot be opened with full access is passed over and not counted in the
        // result.
        if (RegOpenKeyExW(key, name, 0, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS) continue;
        f(name, data);
        RegCloseKey(sub);
        calls++;
    }
    RegCloseKey(key);
    return calls;
}

uint32_t scheme_read_hot_key(const char16_t* name) {
    uint8_t v[4] = {0, 0, 0, 0};
    // A value of another length counts as no hot key, the same as a stored 0.
    if (settings_read_binary(key_path(name).c_str(), v, 4) != 4) return 0;
    return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
}

void scheme_hot_key_list_free() {
    if (list)
        for (size_t i = 0; list[i].name; i++) free(list[i].name);
    free(list);
    list = nullptr;
    list_room = 0;
}

void scheme_hot_key_list_build() {
    size_t count = 0;
    scheme_for_each(count_one, &count);
    scheme_hot_key_list_free();
    // The extra zeroed entry is the terminator. Without memory the list stays null, which the
    // lookups take as empty.
    list = static_cast<scheme_hot_key*>(calloc(count + 1, sizeof(scheme_hot_key)));
    if (!list) return;
    list_room = count;
    size_t at = 0;
    scheme_for_each(fill_one, &at);
}

const scheme_hot_key* scheme_hot_key_list() { return list; }

const scheme_hot_key* scheme_hot_key_find(const char16_t* name) {
    for (size_t i = 0; list && list[i].name; i++)
        if (same(list[i].name, name)) return &list[i];
    return nullptr;
}

// The low byte of the code is the key and bits 8 to 10 the modifiers: 0x0370 matches vk 0x70 with
// modifiers 3. Higher bits are ignored here, though scheme_hot_key_claim compares the whole code.
const scheme_hot_key* scheme_hot_key_match(int vk, int modifiers) {
    for (size_t i = 0; list && list[i].name; i++)
        if (int(list[i].code & 0xFF) == vk && int((list[i].code >> 8) & 7) == modifiers) return &list[i];
    return nullptr;
}

bool scheme_hot_key_claim(uintptr_t owner, const char16_t* name, uint32_t code) {
    const scheme_hot_key* other = nullptr;
    // Code 0 means no key, so it skips the search and clashes with nothing.
    for (size_t i = 0; code && list && list[i].name; i++)
        if (list[i].code == code && !same(list[i].name, name)) other = &list[i];
    if (!other) return true;
    std::u16string them = other->name;
    std::u16string text = u"The selected hotkey is already in use for ColorScheme " + them + u". Do you want to reset " +
                          them + u"'s hotkey to nothing and user the hotkey for " + name;
    if (MessageBoxW(owner, text.c_str(), u"Tavrel APL-64 Colour Schemes", MB_YESNO) != IDYES) return false;
    scheme_hot_key_store(them.c_str(), 0);
    return true;
}

void scheme_hot_key_store(const char16_t* name, uint32_t code) {
    HKEY root;
    const char16_t* base = registry_form_base(&root);
    if (registry_form_active()) {
        uint8_t v[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
        registry_write_binary(key_path(name).c_str(), v, 4, root, base);
    }
    scheme_hot_key_list_build();
}

int scheme_preview_depth() { return depth; }

int scheme_hot_key_preview(int vk, uint32_t flags) {
    const preview_services& s = scheme_preview_services;
    int modifiers = s.modifiers ? s.modifiers() & 7 : 0;
    // A key that arrives through the loop of a running preview is swallowed here, so previews do
    // not nest.
    if (depth) return 1;
    const scheme_hot_key* e = scheme_hot_key_match(vk, modifiers);
    // Bit 30 is set when the key was already down, so auto-repeat does not start a preview.
    if (!e || (flags & (1u << 30))) return 0;
    std::u16string name = e->name;
    scheme_load(name.c_str(), colour_set_of(SET_CURRENT));
    scheme_load(name.c_str(), colour_set_of(SET_SESSION));
    if (colour_recolour_hook) colour_recolour_hook(0);
    // Raised before the loop, since messages dispatched there can come back into this function.
    // Without a key_down service the loop does not run and the preview ends at once.
    depth++;
    // the loop ends on the key's release, a change of modifiers, or when
    // nothing more can come (each dispatch reaches the interrupt check)
    while (s.key_down && s.key_down(vk) && (s.modifiers ? s.modifiers() & 7 : 0) == modifiers)
        if (!s.dispatch_one || !s.dispatch_one()) break;
    depth--;
    // Reloads both previewed sets and rebuilds the list, so e must not be used from here on.
    load_colour_settings();
    if (colour_recolour_hook) colour_recolour_hook(0);
    return 1;
}

// A terminal reports no key release: a hot key shows its scheme until the
// next key, which ends the preview and then goes on as usual.
int scheme_hot_key_terminal(int vk, int modifiers, bool is_char) {
    if (depth) {
        depth--;
        load_colour_settings();
        if (colour_recolour_hook) colour_recolour_hook(0);
    }
    // Matched after the restore above, whose rebuild would leave an earlier match pointing at
    // freed memory. A character matches nothing and only ends the preview.
    const scheme_hot_key* e = is_char ? nullptr : scheme_hot_key_match(vk, modifiers & 7);
    if (!e) return 0;
    std::u16string name = e->name;
    scheme_load(name.c_str(), colour_set_of(SET_CURRENT));
    scheme_load(name.c_str(), colour_set_of(SET_SESSION));
    if (colour_recolour_hook) colour_recolour_hook(0);
    depth++;
    return 1;
}
