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

// Writes CLSID\{clsid}\InprocServer32 under HKEY_CLASSES_ROOT, and with a
// library id CLSID\{clsid}\TypeLib too; false when a key or its value could
// not be written.
inline bool register_class(const std::u16string& clsid, const std::u16string& libid = u"") {
    const std::u16string keys[][2] = {{u"CLSID\\" + clsid + u"\\InprocServer32", library_path()},
                                      {u"CLSID\\" + clsid + u"\\TypeLib", libid}};
    for (int i = 0; i < (libid.empty() ? 1 : 2); i++) {
        const std::u16string* key = keys[i];
        HKEY k = 0;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key[0].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return false;
        bool written = RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(key[1].c_str()),
                                      DWORD((key[1].size() + 1) * 2)) == ERROR_SUCCESS;
        RegCloseKey(k);
        if (!written) return false;
    }
    return true;
}

}  // namespace com_fixture_server
