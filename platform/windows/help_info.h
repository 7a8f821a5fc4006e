// WM_HELP's record: what asked for help and where the cursor was.
#pragma once
#include "winapi.h"

constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;
constexpr int VK_HELP = 0x2F;

struct HELPINFO {
    unsigned cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    uintptr_t dwContextId;
    POINT MousePos;   // screen
};
