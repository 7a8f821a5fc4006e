// The test server's classes made known to the COM layer: the registry key
// that names the fixture library as a class's in-process server.
#pragma once
#include <string>
#include "../../platform/registry/registry.h"

namespace com_fixture_server {

inline std::u16string library_path() {
    std::u16string server;
    for (const char* c = TAVREL_COM_FIXTURE; *c; c++) server += char16_t(*c);
    return server;
}

// Writes CLSID\{clsid}\InprocServer32 under HKEY_CLASSES_ROOT; false when the
// key or its value could not be written.
inline bool register_class(const std::u16string& clsid) {
    std::u16string server = library_path(), key = u"CLSID\\" + clsid + u"\\InprocServer32";
    HKEY k = 0;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool written = RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(server.c_str()),
                                  DWORD((server.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(k);
    return written;
}

}  // namespace com_fixture_server
