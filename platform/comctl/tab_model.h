// The SysTabControl32 model: its messages, styles, item record and
// notifications, and the registration of its class.
#pragma once
#include "comctl_notify.h"

constexpr unsigned TCM_SETIMAGELIST = 0x1303, TCM_GETITEMCOUNT = 0x1304, TCM_DELETEITEM = 0x1308,
                   TCM_DELETEALLITEMS = 0x1309, TCM_GETITEMRECT = 0x130A, TCM_GETCURSEL = 0x130B,
                   TCM_SETCURSEL = 0x130C, TCM_HITTEST = 0x130D, TCM_ADJUSTRECT = 0x1328, TCM_SETITEMSIZE = 0x1329,
                   TCM_GETROWCOUNT = 0x132C, TCM_GETITEMW = 0x133C, TCM_SETITEMW = 0x133D, TCM_INSERTITEMW = 0x133E,
                   TCM_SETEXTENDEDSTYLE = 0x1334, TCM_GETEXTENDEDSTYLE = 0x1335;
constexpr unsigned TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_PARAM = 0x8, TCIF_STATE = 0x10;
constexpr uint32_t TCS_BOTTOM = 0x2, TCS_RIGHT = 0x2, TCS_VERTICAL = 0x80, TCS_MULTILINE = 0x200,
                   TCS_FIXEDWIDTH = 0x400, TCS_TOOLTIPS = 0x4000, TCS_FOCUSNEVER = 0x8000;
constexpr unsigned TCN_SELCHANGE = 0u - 551u, TCN_SELCHANGING = 0u - 552u;
constexpr int TAB_ITEM_HEIGHT = 20;   // pixels of a row of tabs, as the system font gives it
constexpr int TAB_CHAR_WIDTH = 7;     // pixels per caption character of a tab that is not fixed
constexpr int TAB_MARGIN = 4;         // pixels between the control's edge and its display area

struct TCITEMW {
    unsigned mask;
    uint32_t dwState, dwStateMask;
    char16_t* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Registers the tab, month-calendar, date-time picker, hot-key and animation
// classes the first time one is named; whether it now is.
bool comctl_more_register(const char16_t* name);
WNDPROC tab_class_proc();
