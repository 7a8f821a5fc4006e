// Small readers over the registry: key lists and default texts.
#include "registry_walk.h"

std::vector<std::u16string> registry_subkeys(HKEY root, const std::u16string& sub) {
    std::vector<std::u16string> out;
    HKEY k = 0;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; i++) {
        char16_t name[256];
        DWORD len = 256;
        if (RegEnumKeyExW(k, i, name, &len) != ERROR_SUCCESS) break;
        out.emplace_back(name, len);
    }
    RegCloseKey(k);
    return out;
}

bool registry_default_text(HKEY root, const std::u16string& sub, std::u16string& out) {
    HKEY k = 0;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char16_t buf[1024];
    DWORD type = 0, size = sizeof buf - 2;
    LONG r = RegQueryValueExW(k, u"", nullptr, &type, reinterpret_cast<uint8_t*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    buf[size / 2] = 0;
    out = buf;
    return true;
}
