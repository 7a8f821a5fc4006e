// COM's registry keys: name lookups under HKEY_CLASSES_ROOT, the lists of
// servers and controls, and the keys an exported class creates and removes,
// every change and failure told on the Status window.
#include "com_registry.h"

#include <cstdio>
#include <cstring>

#include "../gui/gui_model.h"
#include "ole_client.h"
#include "status.h"

namespace {

// Reads and writes the class, interface and library keys under HKEY_CLASSES_ROOT. Small helpers
// build a path in a fixed buffer and read one value; the lookups and lists are made from them.
// Creating and deleting go through registry_key_create and registry_key_delete, which report each
// result on the Status window. com_class_register writes the keys of one class and stops at the
// first failure. com_class_unregister follows the values stored there to find what else to remove,
// so each value has to be read before its key is deleted.
constexpr uint32_t PATH_UNITS = 256;   // report paths, as the reports show them
constexpr uint32_t VALUE_UNITS = 1024;

// A null pointer counts as an empty text.
uint32_t len16(const char16_t* s) {
    uint32_t n = 0;
    while (s && s[n]) n++;
    return n;
}

// Appends src to dst (room units, 0-ended); false when it did not all fit.
bool append(char16_t* dst, uint32_t room, const char16_t* src) {
    uint32_t n = len16(dst);
    for (uint32_t i = 0; src[i]; i++) {
        if (n + 1 >= room) {
            dst[n] = 0;
            return false;
        }
        dst[n++] = src[i];
    }
    dst[n] = 0;
    return true;
}

// Only the letters a to z are folded; other characters must be equal unit for unit. The loop stops
// at the end of the shorter text, so the last test refuses a mere prefix.
bool same_text(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (x != y) return false;
    }
    return !*a && !*b;
}

// The default (or named) text value of root\sub; false when there is none.
bool key_text(HKEY root, const char16_t* sub, const char16_t* value, char16_t* out, uint32_t room) {
    HKEY k = 0;
    if (RegOpenKeyExW(root, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    // Registry sizes are in bytes, and a stored text need not end with 0. With room 128, at most
    // 254 bytes are read, so the 0 written below lands at out[127] at the latest. A longer value
    // makes the query fail, so it is refused and not cut.
    DWORD type = 0, size = (room - 1) * 2;
    LONG r = RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<uint8_t*>(out), &size);
    RegCloseKey(k);
    // An expandable text is accepted but handed back with its variables as they stand.
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    out[size / 2] = 0;
    return true;
}

bool key_exists(HKEY root, const char16_t* sub) {
    HKEY k = 0;
    if (RegOpenKeyExW(root, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// "prefix{guid}suffix" into out (room PATH_UNITS).
void guid_path(const char16_t* prefix, const GUID& g, const char16_t* suffix, char16_t* out) {
    out[0] = 0;
    append(out, PATH_UNITS, prefix);
    // A braced GUID is 38 units and its ending 0, so 40 are enough.
    char16_t t[40];
    StringFromGUID2(g, t, 40);
    append(out, PATH_UNITS, t);
    append(out, PATH_UNITS, suffix);
}

const char16_t* root_name(HKEY root) {
    switch (root) {
        case HKEY_CLASSES_ROOT: return u"HKEY_CLASSES_ROOT";
        case HKEY_CURRENT_USER: return u"HKEY_CURRENT_USER";
        case HKEY_LOCAL_MACHINE: return u"HKEY_LOCAL_MACHINE";
        case HKEY_USERS: return u"HKEY_USERS";
        default: return u"";
    }
}

// One report line: head, the key's path, and the error's name when failed.
void report(const char16_t* head, HKEY root, const char16_t* path, const char16_t* sub, LONG error,
            const char16_t* value, uint32_t channel) {
    char16_t where[PATH_UNITS];
    // Without a path of the caller's own, the report begins with the name of the root key.
    registry_report_path(path ? path : root_name(root), sub, where);
    char16_t line[PATH_UNITS + VALUE_UNITS + 64] = {};
    uint32_t room = sizeof line / sizeof line[0];
    append(line, room, head);
    append(line, room, where);
    // An error takes precedence over the value: a failed line shows the error's name and leaves
    // the value out.
    if (error) {
        char16_t name[PATH_UNITS];
        hresult_name(HRESULT(error), name, PATH_UNITS);
        append(line, room, u" Error ");
        append(line, room, name);
    } else if (value) {
        append(line, room, u" [Value: ");
        append(line, room, value);
        append(line, room, u"]");
    }
    status_write(line, channel);
}

// The CLSIDs and libraries the registration of a class wrote.
LONG delete_tree_found(HKEY root, const char16_t* sub) {
    LONG r = registry_tree_delete(root, sub, nullptr);
    // A tree that is already gone is what the caller wanted, so it counts as deleted.
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

// Whether any key under HKCR\<top> still names the library as its TypeLib.
bool library_still_named(const char16_t* top, const char16_t* library) {
    HKEY k = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, top, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    bool found = false;
    char16_t name[PATH_UNITS], sub[PATH_UNITS], value[128];
    for (DWORD i = 0; !found; i++) {
        DWORD n = PATH_UNITS;
        // Any enumeration error, the end of the list among them, ends the search with the library
        // not found.
        if (RegEnumKeyExW(k, i, name, &n) != ERROR_SUCCESS) break;
        sub[0] = 0;
        append(sub, PATH_UNITS, top);
        append(sub, PATH_UNITS, u"\\");
        append(sub, PATH_UNITS, name);
        append(sub, PATH_UNITS, u"\\TypeLib");
        found = key_text(HKEY_CLASSES_ROOT, sub, u"", value, 128) && same_text(value, library);
    }
    RegCloseKey(k);
    return found;
}

// The order matters: the class's own TypeLib key and its two interfaces go first, so the search
// for other users of the library does not find this class. The class tree goes last, because the
// interface IIDs are read from it. Work goes on after an error, and the first one is returned.
LONG unregister_clsid(const char16_t* clsid_text) {
    char16_t base[PATH_UNITS] = u"CLSID\\", sub[PATH_UNITS], library[128] = {}, iface[128];
    append(base, PATH_UNITS, clsid_text);
    sub[0] = 0;
    append(sub, PATH_UNITS, base);
    append(sub, PATH_UNITS, u"\\TypeLib");
    bool has_library = key_text(HKEY_CLASSES_ROOT, sub, u"", library, 128);
    LONG r = ERROR_SUCCESS;
    if (has_library) {
        r = registry_key_delete(HKEY_CLASSES_ROOT, sub, nullptr);
        if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
    }
    for (const char16_t* which : {u"\\TavrelDispInterface", u"\\TavrelEventInterface"}) {
        sub[0] = 0;
        append(sub, PATH_UNITS, base);
        append(sub, PATH_UNITS, which);
        // A class without this marker has no such interface to remove, so the other one is tried.
        if (!key_text(HKEY_CLASSES_ROOT, sub, u"", iface, 128)) continue;
        char16_t ikey[PATH_UNITS] = u"interface\\";
        append(ikey, PATH_UNITS, iface);
        if (LONG e = delete_tree_found(HKEY_CLASSES_ROOT, ikey); e && !r) r = e;
        LONG e = registry_key_delete(HKEY_CLASSES_ROOT, sub, nullptr);
        if (e && e != ERROR_FILE_NOT_FOUND && !r) r = e;
    }
    // The library's key goes only when no class or interface is found that still names it, as
    // several may share one library.
    if (has_library && library[0] && !library_still_named(u"CLSID", library) &&
        !library_still_named(u"interface", library)) {
        char16_t lkey[PATH_UNITS] = u"TypeLib\\";
        append(lkey, PATH_UNITS, library);
        if (LONG e = delete_tree_found(HKEY_CLASSES_ROOT, lkey); e && !r) r = e;
    }
    if (LONG e = delete_tree_found(HKEY_CLASSES_ROOT, base); e && !r) r = e;
    return r;
}

// A vector of pairs of character vectors, cut to its count; the empty one's
// prototype is a pair of empty texts.
pocket* pair_list(temps_node* list, uint64_t count) {
    if (!count) {
        pocket* proto = pocket_alloc(ET_NESTED, 1, 2);
        gui_items(as_word(proto))[0] = as_word(add_ref(shared_empty_char()));
        gui_items(as_word(proto))[1] = as_word(add_ref(shared_empty_char()));
        // The node holds the prototype while the empty vector is allocated.
        temps_node hp;
        temps_push(&hp, proto);
        // A nested vector of no items still has one cell, which holds its prototype.
        pocket* e = pocket_alloc(ET_NESTED, 1, 0);
        *static_cast<word*>(pocket_data(e)) = hp.pocket;   // an empty nested vector's prototype
        temps_pop(&hp);
        return e;
    }
    pocket* out = pocket_alloc(ET_NESTED, 1, count);
    // The result shares the pairs with the list and takes its own count on each, so the caller can
    // release the list afterwards.
    for (uint64_t i = 0; i < count; i++) gui_items(as_word(out))[i] = as_word(add_ref(as_pocket(gui_items(list->pocket)[i])));
    return out;
}

// Adds (a b) to the list, growing it by 10 when full.
void pair_add(temps_node* list, uint64_t* count, const char16_t* a, const char16_t* b) {
    uint64_t room = pocket_element_count(as_pocket(list->pocket));
    // Example: with room 10 and 10 pairs stored, a vector of 20 is made, the pairs move over with
    // a new count each, and cells 10 to 19 get zeros. Releasing the old vector then drops its
    // counts.
    if (*count == room) {
        pocket* bigger = pocket_alloc(ET_NESTED, 1, room + 10);
        for (uint64_t i = 0; i < room + 10; i++)
            gui_items(as_word(bigger))[i] =
                i < room ? as_word(add_ref(as_pocket(gui_items(list->pocket)[i]))) : as_word(add_ref(shared_zero()));
        release_slot(&list->pocket);
        list->pocket = as_word(bigger);
    }
    temps_node pair;
    temps_push(&pair, pocket_alloc(ET_NESTED, 1, 2));
    // Both cells need a counted value before the next allocation and for the release_slot that
    // replaces it.
    gui_items(pair.pocket)[0] = as_word(add_ref(shared_zero()));
    gui_items(pair.pocket)[1] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 2; i++) {
        pocket* t = wide_string_array(i ? b : a);
        // Looked up after the text is made, so no pointer into the pair is held across the
        // allocation.
        word* cell = &gui_items(pair.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
    }
    temps_pop(&pair);
    // The count goes up as the cell is taken. The pair's reference passes to the list, so it is
    // not released here.
    word* cell = &gui_items(list->pocket)[(*count)++];
    release_slot(cell);
    *cell = pair.pocket;
}

pocket* class_list(bool controls) {
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, 10));
    for (uint64_t i = 0; i < 10; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t count = 0;
    HKEY top = 0;
    // Controls are found among the CLSID keys, servers among the ProgIDs directly under the root;
    // the empty text opens the root itself.
    const char16_t* from = controls ? u"CLSID" : u"";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, from, 0, KEY_READ, &top) == ERROR_SUCCESS) {
        char16_t name[PATH_UNITS], sub[PATH_UNITS], value[VALUE_UNITS];
        for (DWORD i = 0;; i++) {
            DWORD n = PATH_UNITS;
            if (RegEnumKeyExW(top, i, name, &n) != ERROR_SUCCESS) break;
            sub[0] = 0;
            if (controls) {
                append(sub, PATH_UNITS, u"CLSID\\");
                append(sub, PATH_UNITS, name);
                if (!key_text(HKEY_CLASSES_ROOT, sub, u"", value, VALUE_UNITS)) continue;
                append(sub, PATH_UNITS, u"\\Control");
                // A control is listed as its description and CLSID. A class without a default text
                // value was skipped above, while an empty one is kept.
                if (key_exists(HKEY_CLASSES_ROOT, sub)) pair_add(&list, &count, value, name);
                continue;
            }
            append(sub, PATH_UNITS, name);
            append(sub, PATH_UNITS, u"\\CLSID");
            if (!key_text(HKEY_CLASSES_ROOT, sub, u"", value, VALUE_UNITS) || !value[0]) continue;
            char16_t cls[PATH_UNITS] = u"CLSID\\";
            // A ProgID may name a class that has been removed, and a cut path would test the wrong
            // key; both are left out.
            if (!append(cls, PATH_UNITS, value) || !key_exists(HKEY_CLASSES_ROOT, cls)) continue;
            append(cls, PATH_UNITS, u"\\Control");
            // Servers are listed as ProgID and CLSID. A class with a Control key belongs in the
            // other list, so no class is reported through both.
            if (!key_exists(HKEY_CLASSES_ROOT, cls)) pair_add(&list, &count, name, value);
        }
        RegCloseKey(top);
    }
    pocket* out = pair_list(&list, count);
    // The node is taken off first and the list released after, once pair_list has counted the
    // pairs for its own result.
    temps_pop(&list);
    release_slot(&list.pocket);
    return out;
}

}  // namespace

// The output needs room for PATH_UNITS units. The result is for reports: a shortened path must not
// be used to open a key.
void registry_report_path(const char16_t* path, const char16_t* sub, char16_t* out) {
    out[0] = 0;
    bool fits = append(out, PATH_UNITS, path ? path : u"");
    if (fits && sub && sub[0]) fits = append(out, PATH_UNITS, u"\\") && append(out, PATH_UNITS, sub);
    if (!fits) {
        // the first 251 units and "\..."
        out[PATH_UNITS - 5] = 0;
        append(out, PATH_UNITS, u"\\...");
    }
}

// Interfaces are keyed by IID, so a name can be found only by reading the keys one after another.
// Case is ignored for a to z, and the first match whose key parses as an IID wins.
bool interface_iid_by_name(const char16_t* name, IID* out) {
    HKEY top = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"interface", 0, KEY_READ, &top) != ERROR_SUCCESS) return false;
    bool found = false;
    char16_t key[PATH_UNITS], sub[PATH_UNITS], value[VALUE_UNITS];
    for (DWORD i = 0; !found; i++) {
        DWORD n = PATH_UNITS;
        if (RegEnumKeyExW(top, i, key, &n) != ERROR_SUCCESS) break;
        sub[0] = 0;
        append(sub, PATH_UNITS, u"interface\\");
        append(sub, PATH_UNITS, key);
        // A key with the right name that is no valid IID does not end the search.
        found = key_text(HKEY_CLASSES_ROOT, sub, u"", value, VALUE_UNITS) && same_text(value, name) &&
                IIDFromString(key, out) == S_OK;
    }
    RegCloseKey(top);
    return found;
}

// Like the search for interface names, this reads the CLSID keys in turn, so it costs far more
// than a lookup by ProgID. E_INVALIDARG means that no description matched.
HRESULT clsid_by_description(const char16_t* text, CLSID* out) {
    HKEY top = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &top) != ERROR_SUCCESS) return E_INVALIDARG;
    HRESULT h = E_INVALIDARG;
    char16_t key[PATH_UNITS], sub[PATH_UNITS], value[VALUE_UNITS];
    for (DWORD i = 0; h != S_OK; i++) {
        DWORD n = PATH_UNITS;
        if (RegEnumKeyExW(top, i, key, &n) != ERROR_SUCCESS) break;
        sub[0] = 0;
        append(sub, PATH_UNITS, u"CLSID\\");
        append(sub, PATH_UNITS, key);
        if (key_text(HKEY_CLASSES_ROOT, sub, u"", value, VALUE_UNITS) && same_text(value, text) &&
            CLSIDFromString(key, out) == S_OK)
            h = S_OK;
    }
    RegCloseKey(top);
    return h;
}

HRESULT clsid_from_progid(const char16_t* name, CLSID* out) {
    char16_t sub[PATH_UNITS] = {}, value[128];
    // The key named by the ProgID is tried first. When it is absent, too long or holds no valid
    // CLSID, the name is taken as a class description instead.
    if (append(sub, PATH_UNITS, name) && append(sub, PATH_UNITS, u"\\CLSID") &&
        key_text(HKEY_CLASSES_ROOT, sub, u"", value, 128) && CLSIDFromString(value, out) == S_OK)
        return S_OK;
    return clsid_by_description(name, out);
}

// The library buffer must have room for 128 units, as the read below assumes.
bool typelib_of_class(const GUID& g, char16_t* library, int* major, int* minor) {
    char16_t base[PATH_UNITS], sub[PATH_UNITS], version[64];
    guid_path(u"CLSID\\", g, u"", base);
    guid_path(u"CLSID\\", g, u"\\TypeLib", sub);
    // A GUID with no TypeLib key as a class is looked up as an interface; base changes with it, so
    // the version comes from the same place.
    if (!key_exists(HKEY_CLASSES_ROOT, sub)) {
        guid_path(u"interface\\", g, u"", base);
        guid_path(u"interface\\", g, u"\\TypeLib", sub);
    }
    if (!key_text(HKEY_CLASSES_ROOT, sub, u"", library, 128)) return false;
    char16_t vkey[PATH_UNITS] = {};
    append(vkey, PATH_UNITS, base);
    append(vkey, PATH_UNITS, u"\\Version");
    // The version is sought in a Version key beside TypeLib, then as a value of the TypeLib key
    // itself, and 1.0 is assumed when neither is there.
    if (!key_text(HKEY_CLASSES_ROOT, vkey, u"", version, 64) &&
        !key_text(HKEY_CLASSES_ROOT, sub, u"Version", version, 64)) {
        version[0] = u'1', version[1] = u'.', version[2] = u'0', version[3] = 0;
    }
    // "major.minor": an absent major is 1, an absent minor 0
    int parts[2] = {0, 0};
    // Tells a part that is missing from one that is 0: "5" gives 5 and 0, ".3" gives 1 and 3, and
    // "0.2" keeps its major 0. A second dot ends the reading.
    bool seen[2] = {false, false};
    int at = 0;
    for (const char16_t* c = version; *c && at < 2; c++) {
        if (*c == u'.') {
            at++;
            continue;
        }
        if (*c >= u'0' && *c <= u'9') parts[at] = parts[at] * 10 + (*c - u'0'), seen[at] = true;
    }
    *major = seen[0] ? parts[0] : 1;
    *minor = seen[1] ? parts[1] : 0;
    return true;
}

bool toolbox_bitmap_index(const CLSID& c, char16_t* path, int* index) {
    char16_t sub[PATH_UNITS], value[VALUE_UNITS];
    guid_path(u"CLSID\\", c, u"\\ToolboxBitmap32", sub);
    if (!key_text(HKEY_CLASSES_ROOT, sub, u"", value, VALUE_UNITS)) return false;
    // The value is a file and an index parted by the first comma: "a.dll, -12" gives the path
    // a.dll and the index -12. Spaces before the number are skipped.
    char16_t* comma = value;
    while (*comma && *comma != u',') comma++;
    if (!*comma) return false;
    *comma = 0;
    path[0] = 0;
    append(path, PATH_UNITS, value);
    int k = 0;
    bool negative = false;
    const char16_t* d = comma + 1;
    while (*d == u' ') d++;
    if (*d == u'-') negative = true, d++;
    // At least one digit is required. The path has been written by then, so the caller must go by
    // the result and not by the path.
    if (*d < u'0' || *d > u'9') return false;
    for (; *d >= u'0' && *d <= u'9'; d++) k = k * 10 + (*d - u'0');
    *index = negative ? -k : k;
    return true;
}

int no_ole_initialize_value(const CLSID& c, uint32_t* out) {
    char16_t sub[PATH_UNITS];
    guid_path(u"CLSID\\", c, u"\\InProcServer32", sub);
    HKEY k = 0;
    LONG r = RegOpenKeyExW(HKEY_CLASSES_ROOT, sub, 0, KEY_READ, &k);
    if (r != ERROR_SUCCESS) return r;
    DWORD type = 0, size = 4;
    r = RegQueryValueExW(k, u"NoOleInitialize", nullptr, &type, reinterpret_cast<uint8_t*>(out), &size);
    RegCloseKey(k);
    // Gives 0 only for a DWORD value. A registry error is passed on as it is, and a value of
    // another type becomes ERROR_INVALID_PARAMETER.
    return r == ERROR_SUCCESS && type == REG_DWORD ? 0 : (r ? r : ERROR_INVALID_PARAMETER);
}

pocket* ole_servers_list() { return class_list(false); }
pocket* ole_controls_list() { return class_list(true); }

LONG registry_key_create(HKEY root, const char16_t* sub, const char16_t* path, HKEY* out, DWORD type,
                         const void* value, int32_t size) {
    if (out) *out = 0;
    HKEY k = 0;
    DWORD disposition = 0;
    // RegCreateKeyExW opens a key that already exists, so registering again overwrites the default
    // value and leaves the key's other contents.
    LONG r = RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE | KEY_QUERY_VALUE,
                             nullptr, &k, &disposition);
    if (r == ERROR_SUCCESS && value) {
        // A size of -1 stands for a text ended by 0, and the end is stored too: "1.0" takes (3 +
        // 1) * 2 = 8 bytes. Other types need their size in bytes.
        DWORD bytes = type == REG_SZ && size == -1 ? (len16(static_cast<const char16_t*>(value)) + 1) * 2
                                                    : DWORD(size);
        r = RegSetValueExW(k, u"", 0, type, static_cast<const uint8_t*>(value), bytes);
    }
    if (r != ERROR_SUCCESS) {
        if (k) RegCloseKey(k);
        report(u"Failed to create registry key ", root, path, sub, r, nullptr, STATUS_ERROR);
        return r;
    }
    report(u"Registry key created ", root, path, sub, 0, type == REG_SZ ? static_cast<const char16_t*>(value) : nullptr,
           STATUS_INFO);
    // A caller that passes out receives the open key and has to close it; otherwise it is closed
    // here.
    if (out) *out = k;
    else RegCloseKey(k);
    return r;
}

// The out pointer must not be null. A missing key is reported as mere information, since many
// callers expect that; other errors are warnings.
LONG registry_key_open(HKEY root, const char16_t* sub, const char16_t* path, REGSAM access, HKEY* out) {
    *out = 0;
    LONG r = RegOpenKeyExW(root, sub, 0, access, out);
    if (r != ERROR_SUCCESS)
        report(u"Could not open registry key ", root, path, sub, r, nullptr,
               r == ERROR_FILE_NOT_FOUND ? STATUS_INFO : STATUS_WARNING);
    return r;
}

LONG registry_key_delete(HKEY root, const char16_t* sub, const char16_t* path) {
    // RegDeleteKeyW refuses a key that still has sub-keys, so trees go through
    // registry_tree_delete.
    LONG r = RegDeleteKeyW(root, sub);
    if (r == ERROR_SUCCESS) report(u"Registry key deleted ", root, path, sub, 0, nullptr, STATUS_INFO);
    else report(u"Failed to delete registry key ", root, path, sub, r, nullptr, STATUS_ERROR);
    return r;
}

LONG registry_tree_delete(HKEY root, const char16_t* sub, const char16_t* path) {
    if (!sub || !sub[0]) return 1010;   // ERROR_BADKEY: never the whole root
    HKEY k = 0;
    // A key that does not exist ends the call here with ERROR_FILE_NOT_FOUND, which the
    // unregistering code treats as success.
    LONG r = registry_key_open(root, sub, path, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &k);
    if (r != ERROR_SUCCESS) return r;
    char16_t where[PATH_UNITS];
    registry_report_path(path ? path : root_name(root), sub, where);
    char16_t child[PATH_UNITS], full[PATH_UNITS];
    // the first sub-key each time: the one before it has gone
    for (;;) {
        DWORD n = PATH_UNITS;
        // Index 0 is right each time only because the child found is deleted before the next
        // round. A child that cannot be deleted returns its error, or the loop would meet it again
        // forever.
        LONG e = RegEnumKeyExW(k, 0, child, &n);
        if (e == ERROR_NO_MORE_ITEMS) break;
        if (e != ERROR_SUCCESS) {
            RegCloseKey(k);
            return e;
        }
        full[0] = 0;
        append(full, PATH_UNITS, sub);
        append(full, PATH_UNITS, u"\\");
        // A path that was cut could name another key, so the deletion stops instead of going on
        // with it.
        if (!append(full, PATH_UNITS, child)) {
            RegCloseKey(k);
            return ERROR_INVALID_PARAMETER;
        }
        e = registry_tree_delete(root, full, path);
        if (e != ERROR_SUCCESS) {
            RegCloseKey(k);
            return e;
        }
    }
    // All children are gone and the handle is closed before the key itself is deleted.
    RegCloseKey(k);
    return registry_key_delete(root, sub, path);
}

HRESULT com_class_register(const com_class_registration& c) {
    char16_t clsid[40], text[40], base[PATH_UNITS], sub[PATH_UNITS];
    StringFromGUID2(c.clsid, clsid, 40);
    bool ok = true;
    // Writes one key and its default text; a null value makes a key without one. After the first
    // failure the remaining calls do nothing, so ok needs testing just once, at the end.
    auto put = [&](const char16_t* key, const char16_t* value) {
        if (ok) ok = registry_key_create(HKEY_CLASSES_ROOT, key, nullptr, nullptr, value ? REG_SZ : REG_NONE, value,
                                         value ? -1 : 0) == ERROR_SUCCESS;
    };
    // Puts a key below whatever base holds at the time of the call: first the ProgID, later the
    // CLSID.
    auto under = [&](const char16_t* name, const char16_t* value) {
        sub[0] = 0;
        append(sub, PATH_UNITS, base);
        append(sub, PATH_UNITS, name);
        put(sub, value);
    };
    // A nested class gets no ProgID key of its own, though its CLSID key still records the ProgID
    // below.
    if (!c.nested) {
        put(c.progid, c.description);
        base[0] = 0;
        append(base, PATH_UNITS, c.progid);
        under(u"\\CLSID", clsid);
    }
    base[0] = 0;
    append(base, PATH_UNITS, u"CLSID\\");
    append(base, PATH_UNITS, clsid);
    put(base, c.description);
    under(u"\\ProgID", c.progid);
    StringFromGUID2(c.library, text, 40);
    under(u"\\TypeLib", text);
    StringFromGUID2(c.dispatch, text, 40);
    // unregister_clsid reads this key and the event one to find the interface trees to remove, so
    // the names must be the same in both places.
    under(u"\\TavrelDispInterface", text);
    StringFromGUID2(c.events, text, 40);
    under(u"\\TavrelEventInterface", text);
    // A class that runs inside its host process needs just the server path; one in a process of
    // its own also names a handler and its ProgID.
    if (c.in_host_process) {
        under(u"\\InProcServer32", c.server);
    } else {
        under(u"\\LocalServer32", c.server);
        under(u"\\InProcHandler32", u"OLE32.DLL");
        under(u"\\VersionIndependentProgID", c.progid);
    }
    if (c.control) {
        under(u"\\Version", u"1.0");
        // The path takes at most 255 units, and a comma with the longest int 12 more, so with the
        // ending 0 the extra 16 units are enough. Server a.ocx with bitmap 101 gives "a.ocx,101",
        // the form toolbox_bitmap_index reads.
        char16_t bitmap[PATH_UNITS + 16] = {};
        append(bitmap, PATH_UNITS, c.server);
        char index[16];
        snprintf(index, sizeof index, ",%i", c.bitmap);
        uint32_t n = len16(bitmap);
        for (int i = 0; index[i]; i++) bitmap[n++] = char16_t(index[i]);
        bitmap[n] = 0;
        under(u"\\ToolboxBitmap32", bitmap);
        under(u"\\Implemented Categories", nullptr);
        under(u"\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", nullptr);
        under(u"\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", nullptr);
        under(u"\\MiscStatus", u"0");
        under(u"\\MiscStatus\\1", u"131473");
        // class_list tells controls from servers by this key, which needs to exist but has no
        // text.
        under(u"\\Control", u"");
    } else {
        under(u"\\Programmable", nullptr);
    }
    if (ok) return S_OK;
    char16_t line[PATH_UNITS + 64] = u"Error saving registry information for ";
    append(line, PATH_UNITS + 64, c.name ? c.name : u"");
    status_write(line, STATUS_ERROR);
    return E_FAIL;
}

// Each argument may be null, and its part is then skipped. The parts may overlap: a class already
// removed through its ProgID is simply not found when its CLSID comes up again.
LONG com_class_unregister(const char16_t* progid, const CLSID* clsid, const IID* iid, const GUID* library) {
    LONG r = ERROR_SUCCESS;
    // Keeps the first real error while the rest of the removal goes on; a missing key is no error.
    auto keep = [&](LONG e) {
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND && r == ERROR_SUCCESS) r = e;
    };
    char16_t sub[PATH_UNITS] = {}, found[128];
    if (progid && progid[0]) {
        append(sub, PATH_UNITS, progid);
        append(sub, PATH_UNITS, u"\\CLSID");
        // The CLSID is read before the ProgID tree goes, since it is stored inside that tree. A
        // name without a CLSID value is left alone, as nothing shows it to be a class.
        if (key_text(HKEY_CLASSES_ROOT, sub, u"", found, 128)) {
            keep(registry_tree_delete(HKEY_CLASSES_ROOT, progid, nullptr));
            keep(unregister_clsid(found));
        }
    }
    if (clsid) {
        char16_t text[40];
        StringFromGUID2(*clsid, text, 40);
        keep(unregister_clsid(text));
    }
    if (iid) {
        guid_path(u"interface\\", *iid, u"", sub);
        keep(registry_tree_delete(HKEY_CLASSES_ROOT, sub, nullptr));
    }
    if (library) {
        guid_path(u"TypeLib\\", *library, u"", sub);
        keep(registry_tree_delete(HKEY_CLASSES_ROOT, sub, nullptr));
    }
    return r;
}
