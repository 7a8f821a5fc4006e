// The program's resources module: the standard cursors and icons, and the
// named cursors and icons the window classes use. No other library of
// resources exists here: loading one fails as "library not found".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "../windows/window_extras.h"

typedef uintptr_t HMODULE;
constexpr int ERROR_MOD_NOT_FOUND = 126, ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Names by number: the standard cursors and icons (with module 0).
inline const char16_t* MAKEINTRESOURCEW(unsigned n) { return reinterpret_cast<const char16_t*>(uintptr_t(uint16_t(n))); }
constexpr unsigned IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
                   IDC_SIZE = 32640, IDC_ICON = 32641, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643,
                   IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
                   IDC_APPSTARTING = 32650, IDC_HELP = 32651;
constexpr unsigned IDI_APPLICATION = 32512, IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515,
                   IDI_ASTERISK = 32516, IDI_WINLOGO = 32517;

// The program's own module (what the module of a null name gives).
HMODULE GetModuleHandleW(const char16_t* name);
// Module 0: a standard cursor or icon by number; the program's module: a
// named one of the program. 0 (last error ERROR_RESOURCE_NAME_NOT_FOUND)
// for anything else. The same name always gives the same handle.
HCURSOR LoadCursorW(HMODULE module, const char16_t* name);
HICON LoadIconW(HMODULE module, const char16_t* name);
int DestroyCursor(HCURSOR c);  // shared cursors stay
int DestroyIcon(HICON i);
// Data resources of a module by type and name: bitmaps and raw data. The
// program carries none of its own; resource_add gives it one (tests).
typedef uintptr_t HRSRC;
constexpr uintptr_t RT_BITMAP = 2, RT_RCDATA = 10;
HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
uint32_t SizeofResource(HMODULE module, HRSRC resource);
const void* LockResource(HRSRC resource);
void resource_add(uintptr_t type, const char16_t* name, const void* bytes, size_t size);
void resources_reset();
// A library of resources by file name: always 0 with ERROR_MOD_NOT_FOUND.
HMODULE resource_library_load(const char16_t* file);
int resource_last_error();
// Tests: the resource name (or number) behind a cursor or icon handle,
// empty when it is none of them.
std::u16string platform_resource_name(HANDLE h);
