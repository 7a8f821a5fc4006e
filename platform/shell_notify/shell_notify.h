// The notification area without a shell: Shell_NotifyIconW keeps each icon's
// record (callback, icon, tip, last balloon) for tests to read; the shell's
// callback messages come only from injection.
#pragma once
#include <cstdint>
#include <vector>
#include "../windows/winapi.h"

constexpr unsigned NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr unsigned NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4, NIF_INFO = 0x10;
constexpr unsigned NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3, NIIF_USER = 4;
constexpr unsigned NIN_BALLOONSHOW = 1026, NIN_BALLOONHIDE = 1027, NIN_BALLOONTIMEOUT = 1028,
                   NIN_BALLOONUSERCLICK = 1029;

struct NOTIFYICONDATAW {
    uint32_t cbSize;
    HWND hWnd;
    uint32_t uID, uFlags, uCallbackMessage;
    uintptr_t hIcon;
    char16_t szTip[128];
    uint32_t dwState, dwStateMask;
    char16_t szInfo[256];
    uint32_t uTimeout;
    char16_t szInfoTitle[64];
    uint32_t dwInfoFlags;
    uintptr_t hBalloonIcon;
};
int Shell_NotifyIconW(unsigned message, const NOTIFYICONDATAW* data);   // 1 done, 0 refused

// ---- tests ----
// The icon of that window and identifier, or null; calls of each kind counted.
const NOTIFYICONDATAW* notify_icon_find(HWND window, uint32_t id);
int notify_calls(unsigned message);
void notify_area_reset();
