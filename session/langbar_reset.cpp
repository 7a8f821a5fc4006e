// The language bar's reset to the installed defaults: the machine's key is
// read whole first, and only then does it replace the user's, so a failure
// while reading leaves the user's settings as they were.
#include "langbar_reset.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "session_file_dialogs.h"
#include "startup.h"
#include "../platform/registry/registry.h"

const char16_t SETTINGS_ROOT[] = u"SOFTWARE\\Tavrel\\Tavrel APL-64 15.0 Unicode";

namespace {

constexpr DWORD NAME_UNITS = 512;    // a value or key name, as the copy takes it
constexpr DWORD DATA_BYTES = 4096;   // a value's data
constexpr int DEPTH_MAX = 64;        // keys below keys

struct reg_value {
    std::u16string name;
    DWORD type;
    std::vector<uint8_t> data;
};
struct reg_key {
    std::u16string name;
    std::vector<reg_value> values;
    std::vector<reg_key> keys;
};

// Reads a key and everything below it. Values or keys too large for the
// copy are left out; the others are all read.
void read_tree(HKEY key, reg_key* out, int depth) {
    for (DWORD i = 0;; i++) {
        char16_t name[NAME_UNITS + 1];
        DWORD name_len = NAME_UNITS + 1, type = 0, size = DATA_BYTES;
        uint8_t data[DATA_BYTES];
        LONG r = RegEnumValueW(key, i, name, &name_len, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) continue;
        out->values.push_back({std::u16string(name, name_len), type, std::vector<uint8_t>(data, data + size)});
    }
    if (depth >= DEPTH_MAX) return;
    for (DWORD i = 0;; i++) {
        char16_t name[NAME_UNITS + 1];
        DWORD name_len = NAME_UNITS + 1;
        LONG r = RegEnumKeyExW(key, i, name, &name_len);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) continue;
        HKEY sub = 0;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        reg_key k;
        k.name.assign(name, name_len);
        read_tree(sub, &k, depth + 1);
        RegCloseKey(sub);
        out->keys.push_back(std::move(k));
    }
}

void write_tree(HKEY key, const reg_key& k) {
    for (const reg_value& v : k.values)
        RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
    for (const reg_key& s : k.keys) {
        HKEY sub = 0;
        if (RegCreateKeyExW(key, s.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
            ERROR_SUCCESS)
            continue;
        write_tree(sub, s);
        RegCloseKey(sub);
    }
}

bool same_name(const std::u16string& a, const char16_t* b) {
    size_t n = 0;
    while (b[n]) n++;
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Item values: "help text" holds lines, every other value one text.
void settle_item_types(reg_key* bar) {
    for (reg_key& k : bar->keys) {
        if (!same_name(k.name, u"Elements")) continue;
        for (reg_key& item : k.keys)
            for (reg_value& v : item.values) v.type = v.name == u"help text" ? REG_MULTI_SZ : REG_SZ;
    }
}

}  // namespace

int language_bar_reset_settings() {
    std::u16string path = std::u16string(SETTINGS_ROOT) + u"\\LanguageBar";
    HKEY machine = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &machine) != ERROR_SUCCESS) return 0;
    reg_key copy;
    read_tree(machine, &copy, 0);
    RegCloseKey(machine);
    settle_item_types(&copy);
    LONG gone = RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) return 0;
    HKEY user = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    write_tree(user, copy);
    RegCloseKey(user);
    return 1;
}

const char16_t* user_files_folder() {
    static char16_t folder[261];
    if (folder[0]) return folder;
    std::u16string docs = documents_folder();
    const char* home = getenv("HOME");
    std::u16string h;
    for (const char* c = home ? home : ""; *c; c++) h += char16_t(static_cast<unsigned char>(*c));
    if (docs.empty() || docs == h) {
        // no documents folder yet: the usual one is made
        docs = h + u"/Documents";
        char narrow[4096];
        if (utf16_to_utf8_lossless(docs.c_str(), narrow, sizeof narrow) >= 0) mkdir(narrow, 0777);
    }
    std::u16string text = docs + u"/Tavrel APL-64 15.0 Unicode Files";
    size_t n = text.size() < 260 ? text.size() : 260;
    memcpy(folder, text.data(), n * sizeof(char16_t));
    folder[n] = 0;
    return folder;
}
