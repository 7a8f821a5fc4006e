// The registry stand-in: keys and typed values kept as text files, one per
// root, in the user's configuration folder. The calls keep the system's names,
// codes and buffer rules so the settings store and the GUI code read as usual.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

typedef uintptr_t HKEY;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t REGSAM;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                REG_MULTI_SZ = 7, REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x1, KEY_SET_VALUE = 0x2, KEY_CREATE_SUB_KEY = 0x4,
                 KEY_ENUMERATE_SUB_KEYS = 0x8;
constexpr REGSAM KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExW(HKEY key, const char16_t* sub, DWORD options, REGSAM access, HKEY* out);
LONG RegCreateKeyExW(HKEY key, const char16_t* sub, DWORD reserved, const char16_t* key_class,
                     DWORD options, REGSAM access, void* security, HKEY* out, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// data null with size given asks for the size; a short buffer is
// ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, uint8_t* data,
                      DWORD* size);
LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const uint8_t* data,
                    DWORD size);
LONG RegDeleteValueW(HKEY key, const char16_t* name);
// Deletes a key without sub-keys (one with sub-keys is ERROR_ACCESS_DENIED).
LONG RegDeleteKeyW(HKEY key, const char16_t* sub);
// Deletes a key with everything below it; an empty sub deletes key's contents.
LONG RegDeleteTreeW(HKEY key, const char16_t* sub);
// Sub-keys and values are enumerated in case-blind name order; the index past
// the last is ERROR_NO_MORE_ITEMS. name_len: characters of room in, written
// characters (without the terminator) out.
LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* name_len);
LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* name_len, DWORD* type,
                   uint8_t* data, DWORD* size);

// ---- set-up and tests (nothing of this reaches APL) ----
// The folder of the root files; null returns to $XDG_CONFIG_HOME/tavrel (or
// ~/.config/tavrel). Cached trees and open keys are dropped.
void registry_set_folder(const char* folder);
// With the switch on, every change answers ERROR_ACCESS_DENIED.
void registry_set_read_only(bool on);
// A whole root as its file text (sorted, one key header per key).
std::string registry_canonical_text(HKEY root);
// Test hook: a write that stops after this many bytes of the new file, as a
// process killed half-way would (negative: off).
void registry_test_cut_write(long bytes);
