// The settings store kept in the registry stand-in: root and base key from
// "INIFILE", value paths split into a sub-key and a value name, texts stored
// as UTF-16 strings, integers as decimal text, arrays of integers as binary.
#include "registry_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config.h"
#include "ini_store.h"
#include "startup.h"

namespace {

// The terminator takes one unit, so registry_form_select keeps at most 254 characters of a base
// and drops the rest silently.
constexpr size_t BASE_UNITS = 255;  // base key path with its terminator
constexpr size_t PATH_UNITS = 1024;

struct root_row {
    const char16_t* name;
    HKEY root;
};
// Names must be in upper case, because registry_form_select folds only the text it compares with
// them. The null name ends both loops over the table.
const root_row root_table[] = {{u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                               {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                               {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                               {u"HKEY_USERS", HKEY_USERS},
                               {nullptr, 0}};

const char16_t STANDARD_BASE[] = u"SOFTWARE\\Tavrel\\Tavrel APL-64 15.0 Unicode";

bool form_active = false;
// The root and base keep their last values when the form is switched off, so test
// registry_form_active() before relying on them.
HKEY form_root = HKEY_CURRENT_USER;
char16_t form_base[BASE_UNITS];
// Every registry_read_string call frees this block first, even one that passes its own buffer, so
// registry_read_int or machine_setting_read also ends the life of a string returned earlier.
char16_t* owned_block = nullptr;  // the last string read without a buffer

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

// cap must be at least 1: with 0, cap - 1 would wrap round and the limit would vanish. Longer
// input is cut.
void copy_units(char16_t* out, size_t cap, const char16_t* in, size_t n) {
    if (n > cap - 1) n = cap - 1;
    memcpy(out, in, n * sizeof(char16_t));
    out[n] = 0;
}

// key = base + "\" + what comes before value_path's last backslash (one
// after the first character); returns the value name.
const char16_t* split_into_key(const char16_t* base, const char16_t* value_path, char16_t* key) {
    size_t nb = length(base);
    copy_units(key, PATH_UNITS, base, nb);
    size_t n = length(value_path);
    // For "files\x" under base "A", n is 7 and cut stops at 6, just after the backslash. The key
    // becomes "A\files" and the returned name is "x", a pointer into value_path rather than a
    // copy.
    size_t cut = n;
    while (cut > 1 && value_path[cut - 1] != u'\\') cut--;
    // Without an inner backslash the value sits in the base key itself, and a single leading
    // backslash is dropped: both "x" and "\x" give the name "x".
    if (cut <= 1) return value_path[0] == u'\\' ? value_path + 1 : value_path;
    size_t k = cut - 1;
    if (nb + 1 + k < PATH_UNITS) {
        key[nb] = u'\\';
        memcpy(key + nb + 1, value_path, k * sizeof(char16_t));
        key[nb + 1 + k] = 0;
    }
    return value_path + cut;
}

// When this holds, settings_write_string, settings_write_binary and settings_delete_value report
// success without touching the store, while registry_write_binary and registry_delete_value return
// 0.
bool runtime_mode() { return !settings_are_real(); }

void report_write_failure(const char16_t* name, HKEY root, const char16_t* base) {
    char16_t root_name[48];
    if (!root_key_name(root, root_name)) copy_units(root_name, 48, u"HKEY_USERS", 10);
    char a[1024], b[256], c[1024];
    utf16_to_utf8_lossless(name, a, sizeof a);
    utf16_to_utf8_lossless(root_name, b, sizeof b);
    utf16_to_utf8_lossless(base, c, sizeof c);
    // No status window here: the report goes to standard error.
    fprintf(stderr, "Could not add %s to the registry section %s\\%s.\n", a, b, c);
}

// The name is set before the key is opened, so write_value can name the value in its report even
// when opening fails. On success the caller must close the key.
LONG open_for_write(const char16_t* value_path, HKEY root, const char16_t* base, HKEY* key,
                    const char16_t** name) {
    char16_t key_path[PATH_UNITS];
    *name = split_into_key(base, value_path, key_path);
    return RegCreateKeyExW(root, key_path, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE | KEY_QUERY_VALUE,
                           nullptr, key, nullptr);
}

// Both steps leave their result in rc, so a failed open and a failed write end in the same report
// and a return of 0.
int write_value(const char16_t* value_path, DWORD type, const void* data, size_t size, HKEY root,
                const char16_t* base) {
    HKEY key;
    const char16_t* name;
    LONG rc = open_for_write(value_path, root, base, &key, &name);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueExW(key, name, 0, type, static_cast<const uint8_t*>(data), DWORD(size));
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
        report_write_failure(name, root, base);
        return 0;
    }
    return 1;
}

}  // namespace

bool registry_form_select(const char16_t* inifile) {
    // Cleared first, so a text that names no root leaves the registry form off. As an example,
    // "hkey_users\Some\Key" selects HKEY_USERS with the base "SOME\KEY".
    form_active = false;
    const char16_t* p = inifile;
    while (*p == u'\\') p++;
    for (const root_row* r = root_table; r->name; r++) {
        // A text shorter than the root name stops the comparison at its terminator, which matches
        // no letter, so nothing beyond it is read.
        size_t n = length(r->name), i = 0;
        while (i < n && upper(p[i]) == r->name[i]) i++;
        // The root name must be followed by a backslash or the end of the text: "HKEY_USERSX" is
        // refused although its first ten characters match.
        if (i < n || (p[n] != 0 && p[n] != u'\\')) continue;
        form_root = r->root;
        p += n;
        // Steps over the one separating backslash. A bare root name leaves p at the terminator and
        // gives an empty base.
        if (*p) p++;
        size_t k = 0;
        while (p[k] && k < BASE_UNITS - 1) {
            form_base[k] = upper(p[k]);
            k++;
        }
        form_base[k] = 0;
        form_active = true;
        return true;
    }
    return false;
}

void registry_form_forget() { form_active = false; }

bool registry_form_active() {
    // Called for its effect, not its result: the flag is read only once the settings root has been
    // resolved.
    settings_root();
    return form_active;
}

// The result points at the shared form_base, so its text changes with the next successful
// registry_form_select. root may be null, and the form is not checked for being active.
const char16_t* registry_form_base(HKEY* root) {
    settings_root();
    if (root) *root = form_root;
    return form_base;
}

size_t root_key_name(HKEY root, char16_t* out) {
    out[0] = 0;
    for (const root_row* r = root_table; r->name; r++)
        if (r->root == root) {
            size_t n = length(r->name);
            // The limit of 48 units is fixed here, so a caller's buffer must have at least that
            // many.
            copy_units(out, 48, r->name, n);
            return n;
        }
    return 0;
}

const char16_t* registry_read_string(const char16_t* value_path, char16_t* buffer, size_t capacity, HKEY root,
                                     const char16_t* base) {
    free(owned_block);
    owned_block = nullptr;
    char16_t key_path[PATH_UNITS];
    const char16_t* name = split_into_key(base, value_path, key_path);
    HKEY key;
    bool ok = RegOpenKeyExW(root, key_path, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
    if (buffer) {
        // Set before anything can fail, so a missing key reads as an empty text. This needs a
        // capacity of at least 1, counted in units rather than bytes.
        buffer[0] = 0;
        if (!ok) return buffer;
        DWORD size = DWORD(capacity * sizeof(char16_t));
        // one unit short, so a text stored without its terminator still ends
        DWORD room = size >= 2 ? size - 2 : 0;
        // room goes in as the bytes available and comes back as the bytes stored. A capacity of 64
        // offers 126 bytes; a stored size of 6 puts the terminator at index 3. A text that does
        // not fit fails the query and reads as empty, not as a cut text.
        if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<uint8_t*>(buffer), &room) ==
            ERROR_SUCCESS)
            buffer[room / 2] = 0;
        else
            buffer[0] = 0;
        RegCloseKey(key);
        return buffer;
    }
    // Without a buffer the value is queried twice, first for its size and then for its content.
    DWORD need = 0;
    if (ok && RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &need) == ERROR_SUCCESS) {
        // The spare zeroed units end the text even if it was stored without a terminator or with
        // an odd byte count: 7 bytes get 5 units, which is 10 bytes.
        owned_block = static_cast<char16_t*>(calloc(need / 2 + 2, sizeof(char16_t)));
        if (owned_block && RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<uint8_t*>(owned_block),
                                            &need) != ERROR_SUCCESS)
            owned_block[0] = 0;
    }
    if (ok) RegCloseKey(key);
    // A missing key, a missing value and a failed allocation all arrive here, so the caller gets
    // an empty string instead of null unless this small allocation fails too.
    if (!owned_block) owned_block = static_cast<char16_t*>(calloc(1, sizeof(char16_t)));
    return owned_block;
}

// Returns the number of bytes stored. 0 stands for a missing key or value, a buffer that is too
// small, and an empty value alike.
size_t registry_read_binary(const char16_t* value_path, void* buffer, size_t size, HKEY root,
                            const char16_t* base) {
    char16_t key_path[PATH_UNITS];
    const char16_t* name = split_into_key(base, value_path, key_path);
    HKEY key;
    if (RegOpenKeyExW(root, key_path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD got = DWORD(size);
    LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, static_cast<uint8_t*>(buffer), &got);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? got : 0;
}

int registry_read_int(const char16_t* value_path, int dflt, HKEY root, const char16_t* base) {
    char16_t text[64];
    registry_read_string(value_path, text, 64, root, base);
    // dflt covers a missing, empty or overlong value. Text that is present but has no leading
    // number gives strtol's 0 instead.
    if (!text[0]) return dflt;
    char narrow[64];
    utf16_to_utf8_lossless(text, narrow, sizeof narrow);
    return int(strtol(narrow, nullptr, 10));
}

int registry_write_string(const char16_t* value_path, const char16_t* text, HKEY root, const char16_t* base) {
    // The stored size includes the terminator: "ab" is written as 6 bytes.
    return write_value(value_path, REG_SZ, text, (length(text) + 1) * sizeof(char16_t), root, base);
}

int registry_write_binary(const char16_t* value_path, const void* data, size_t size, HKEY root,
                          const char16_t* base) {
    if (runtime_mode()) return 0;
    return write_value(value_path, REG_BINARY, data, size, root, base);
}

int registry_delete_value(const char16_t* value_path, HKEY root, const char16_t* base) {
    if (runtime_mode()) return 0;
    HKEY key;
    const char16_t* name;
    // Deleting uses the same open as writing, so it can create the key on the way.
    if (open_for_write(value_path, root, base, &key, &name) != ERROR_SUCCESS) return 0;
    LONG rc = RegDeleteValueW(key, name);
    RegCloseKey(key);
    // A value that was not there counts as deleted, since the wanted state is reached.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

LONG registry_open_key(const char16_t* key_path, REGSAM access, HKEY* out) {
    HKEY root;
    const char16_t* base = registry_form_base(&root);
    char16_t full[PATH_UNITS];
    size_t nb = length(base), nk = length(key_path);
    // The sum leaves room for the terminator, which the last memcpy brings along with key_path. A
    // path that is too long is refused, because a cut one would name a different key.
    if (nb + 1 + nk >= PATH_UNITS) return ERROR_INVALID_PARAMETER;
    memcpy(full, base, nb * sizeof(char16_t));
    full[nb] = u'\\';
    memcpy(full + nb + 1, key_path, (nk + 1) * sizeof(char16_t));
    return RegOpenKeyExW(root, full, 0, access, out);
}

// Empties a key by deleting it with all its values and sub-keys and creating it again. On success
// the caller owns the open key in *out.
LONG settings_recreate_key(const char16_t* key_path, HKEY* out) {
    HKEY root;
    const char16_t* base = registry_form_base(&root);
    char16_t full[PATH_UNITS];
    size_t nb = length(base), nk = length(key_path);
    if (nb + 1 + nk >= PATH_UNITS) return ERROR_INVALID_PARAMETER;
    memcpy(full, base, nb * sizeof(char16_t));
    full[nb] = u'\\';
    memcpy(full + nb + 1, key_path, (nk + 1) * sizeof(char16_t));
    LONG rc = RegDeleteTreeW(root, full);
    // A key that did not exist is no obstacle. Any other failure ends here, before a key is
    // created and with *out unset.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
    return RegCreateKeyExW(root, full, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                           out, nullptr);
}

size_t settings_read_binary(const char16_t* value_path, void* buffer, size_t size) {
    if (!registry_form_active()) return 0;
    return registry_read_binary(value_path, buffer, size, form_root, form_base);
}

int settings_write_string(const char16_t* value_path, const char16_t* text) {
    // Tested before the form, so in this mode a write reports success even if no registry form is
    // selected.
    if (runtime_mode()) return 1;
    if (!registry_form_active()) return 0;
    return registry_write_string(value_path, text, form_root, form_base);
}

int settings_write_int(const char16_t* value_path, int value) {
    // The longest int, -2147483648, takes 11 characters and its terminator, so 16 is enough.
    char narrow[16];
    snprintf(narrow, sizeof narrow, "%i", value);
    char16_t text[16];
    utf8_to_utf16_lossless(narrow, strlen(narrow), text, 16);
    return settings_write_string(value_path, text);
}

int settings_write_binary(const char16_t* value_path, const void* data, size_t size) {
    if (runtime_mode()) return 1;
    if (!registry_form_active()) return 0;
    return registry_write_binary(value_path, data, size, form_root, form_base);
}

int settings_delete_value(const char16_t* value_path) {
    if (runtime_mode()) return 1;
    if (!registry_form_active()) return 0;
    return registry_delete_value(value_path, form_root, form_base);
}

// Uses a fixed root and base, so the result does not depend on the form that "INIFILE" selects.
const char16_t* machine_setting_read(const char16_t* value_path, char16_t* buffer, size_t capacity) {
    return registry_read_string(value_path, buffer, capacity, HKEY_LOCAL_MACHINE, STANDARD_BASE);
}

// ---- named families ----

namespace {

// Adds no separator: callers put the backslash into a or b. What exceeds cap is cut, from b first.
void join(char16_t* out, size_t cap, const char16_t* a, const char16_t* b) {
    size_t na = length(a), nb = length(b);
    if (na > cap - 1) na = cap - 1;
    if (nb > cap - 1 - na) nb = cap - 1 - na;
    memcpy(out, a, na * sizeof(char16_t));
    memcpy(out + na, b, nb * sizeof(char16_t));
    out[na + nb] = 0;
}

// A decimal number of the text from p; false when there are no digits.
bool read_number(const char16_t*& p, int& v) {
    bool neg = *p == u'-';
    if (neg) p++;
    if (*p < u'0' || *p > u'9') return false;
    // p is left on the first character after the digits, which is how window_rect_load finds its
    // commas.
    long long r = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Growth stops once r reaches 100000000000, so r stays below 10^12 and cannot overflow.
        // Further digits are still consumed, and the result is then limited to the range of int:
        // "99999999999" gives 2147483647.
        if (r < 100000000000LL) r = r * 10 + (*p - u'0');
        p++;
    }
    if (neg) r = -r;
    v = r > 2147483647LL ? 2147483647 : r < -2147483648LL ? -2147483647 - 1 : int(r);
    return true;
}

// The one screen of the stand-in display.
constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

void clamp_rect_to_monitor(settings_rect* r) {
    // The size is limited before the position, so pulling the rectangle back from the right or
    // bottom edge cannot make left or top negative. With left 900 and right 1300 the width is 400,
    // left becomes 624 and right 1024.
    int w = r->right - r->left, h = r->bottom - r->top;
    if (w > SCREEN_WIDTH) w = SCREEN_WIDTH;
    if (h > SCREEN_HEIGHT) h = SCREEN_HEIGHT;
    if (r->left < 0) r->left = 0;
    if (r->top < 0) r->top = 0;
    if (r->left + w > SCREEN_WIDTH) r->left = SCREEN_WIDTH - w;
    if (r->top + h > SCREEN_HEIGHT) r->top = SCREEN_HEIGHT - h;
    r->right = r->left + w;
    r->bottom = r->top + h;
}

}  // namespace

int confirmation_load(const char16_t* name, int* answer) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"Confirmations\\", name);
    const char16_t* v = config_value(path);
    if (!v || !v[0]) return 0;
    int x;
    const char16_t* p = v;
    // A stored -1 counts as no answer, just like an absent or unreadable one. *answer is written
    // only when 1 is returned.
    if (!read_number(p, x) || x == -1) return 0;
    *answer = x;
    return 1;
}

int confirmation_save(const char16_t* name, int answer) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"Confirmations\\", name);
    return settings_write_int(path, answer);
}

int confirmation_delete(const char16_t* name) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"Confirmations\\", name);
    return settings_delete_value(path);
}

// The caller must not free the result. It is either a static empty string or the block that the
// next registry_read_string replaces.
const char16_t* recent_file_read(const char16_t* name) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"files\\", name);
    if (!registry_form_active()) {
        static char16_t empty[1] = {0};
        return empty;
    }
    return registry_read_string(path, nullptr, 0, form_root, form_base);
}

int recent_file_write(const char16_t* name, const char16_t* text) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"files\\", name);
    return settings_write_string(path, text);
}

int recent_file_stack_size() {
    char16_t text[32];
    settings_read(u"files\\file_stack_size", text, 32);
    int v;
    const char16_t* p = text;
    // Falls back to 10 when the text does not start with a number.
    return read_number(p, v) ? v : 10;
}

int window_rect_save(const settings_rect* r, const char16_t* window_name) {
    // Four numbers of up to 11 characters and three commas make 47, which fits.
    char narrow[64];
    snprintf(narrow, sizeof narrow, "%i,%i,%i,%i", r->left, r->top, r->right, r->bottom);
    char16_t text[64], path[PATH_UNITS];
    utf8_to_utf16_lossless(narrow, strlen(narrow), text, 64);
    join(path, PATH_UNITS, u"WindowRects\\", window_name);
    return settings_write_string(path, text);
}

int window_rect_clear(const char16_t* window_name) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"WindowRects\\", window_name);
    // Stores an empty text rather than deleting the value; window_rect_load takes that as no
    // rectangle.
    return settings_write_string(path, u"");
}

int window_rects_delete() {
    if (runtime_mode()) return 1;
    if (!registry_form_active()) return 0;
    char16_t full[PATH_UNITS];
    // RegDeleteTreeW needs the whole path under the root, so the base is put in front here, with
    // the separator supplied by the second part.
    join(full, PATH_UNITS, form_base, u"\\WindowRects");
    LONG rc = RegDeleteTreeW(form_root, full);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

size_t window_rect_load(const char16_t* window_name, settings_rect* r, bool adjust) {
    char16_t path[PATH_UNITS];
    join(path, PATH_UNITS, u"WindowRects\\", window_name);
    const char16_t* v = config_value(path);
    if (!v || !v[0]) return 0;
    // At most 32 units are parsed, while the return value is the length of the whole stored text.
    char16_t text[33];
    copy_units(text, 33, v, length(v));
    // The order must match the one window_rect_save prints.
    int* fields[4] = {&r->left, &r->top, &r->right, &r->bottom};
    const char16_t* p = text;
    for (int i = 0; i < 4; i++) {
        // The test of i comes first, so no character is consumed before the first number. Text
        // after the fourth number is ignored.
        if (i && *p++ != u',') return 0;
        if (!read_number(p, *fields[i])) return 0;
    }
    if (adjust) clamp_rect_to_monitor(r);
    return length(v);
}
