// The tooltips_class32 model: the tools a tooltip window keeps (owner,
// identity, rectangle, text or a callback), and the text it asks for.
// Nothing is shown on this layer; tests read the tools and their texts.
#pragma once
#include "bar_controls.h"
#include "comctl_notify.h"

constexpr unsigned TTM_SETDELAYTIME = 0x403, TTM_GETTOOLCOUNT = 0x40D, TTM_SETMAXTIPWIDTH = 0x418,
                   TTM_SETTITLEW = 0x421, TTM_GETTITLE = 0x423, TTM_ADDTOOLW = 0x432, TTM_DELTOOLW = 0x433,
                   TTM_GETTEXTW = 0x438, TTM_ENUMTOOLSW = 0x43A;
constexpr unsigned TTDT_AUTOPOP = 2, TTI_INFO = 1;
constexpr uint32_t TTS_ALWAYSTIP = 0x1, TTS_NOPREFIX = 0x2, TTS_BALLOON = 0x40;
constexpr unsigned TTF_SUBCLASS = 0x10;   // TTF_IDISHWND is the bar controls'

struct TOOLINFOW {
    unsigned cbSize, uFlags;
    HWND hwnd;        // the window the tool lies in, told of callback texts
    uintptr_t uId;
    RECT rect;        // in hwnd's client coordinates
    uintptr_t hinst;
    char16_t* lpszText;   // LPSTR_TEXTCALLBACKW: asked for with TTN_GETDISPINFOW
    LPARAM lParam;
};

// The text of a callback tool is asked for with TTN_GETDISPINFOW and an
// NMTTDISPINFOW (bar_controls.h), idFrom the tool's identity.
struct TTGETTITLE {
    unsigned dwSize, uTitleBitmap, cch;
    char16_t* pszTitle;
};

WNDPROC tooltip_class_proc();
