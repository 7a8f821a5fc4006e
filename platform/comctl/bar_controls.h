// The rebar, toolbar and status-bar models: their class names, messages, styles,
// records and notifications.
#pragma once
#include <cstddef>
#include <string>

#include "comctl_notify.h"

// ---- shared control styles ----
constexpr uint32_t CCS_TOP = 0x1, CCS_NOMOVEY = 0x2, CCS_BOTTOM = 0x3, CCS_NORESIZE = 0x4,
                   CCS_NOPARENTALIGN = 0x8, CCS_NODIVIDER = 0x40, CCS_VERT = 0x80, CCS_LEFT = CCS_VERT | CCS_TOP,
                   CCS_RIGHT = CCS_VERT | CCS_BOTTOM;

// ---- ReBarWindow32 ----
constexpr unsigned RB_DELETEBAND = 0x402, RB_GETBARINFO = 0x403, RB_SETBARINFO = 0x404, RB_HITTEST = 0x408,
                   RB_GETRECT = 0x409, RB_INSERTBANDW = 0x40A, RB_SETBANDINFOW = 0x40B, RB_GETBANDCOUNT = 0x40C,
                   RB_GETROWCOUNT = 0x40D, RB_GETROWHEIGHT = 0x40E, RB_IDTOINDEX = 0x410, RB_SETBKCOLOR = 0x413,
                   RB_GETBKCOLOR = 0x414, RB_SETTEXTCOLOR = 0x415, RB_GETTEXTCOLOR = 0x416,
                   RB_GETBARHEIGHT = 0x41B, RB_GETBANDINFOW = 0x41C, RB_SHOWBAND = 0x423, RB_MOVEBAND = 0x427;
constexpr uint32_t RBS_VARHEIGHT = 0x200, RBS_BANDBORDERS = 0x400, RBS_FIXEDORDER = 0x800,
                   RBS_AUTOSIZE = 0x2000, RBS_DBLCLKTOGGLE = 0x8000;
constexpr uint32_t RBBS_BREAK = 0x1, RBBS_FIXEDSIZE = 0x2, RBBS_CHILDEDGE = 0x4, RBBS_HIDDEN = 0x8,
                   RBBS_FIXEDBMP = 0x20, RBBS_VARIABLEHEIGHT = 0x40, RBBS_GRIPPERALWAYS = 0x80,
                   RBBS_NOGRIPPER = 0x100;
constexpr unsigned RBBIM_STYLE = 0x1, RBBIM_COLORS = 0x2, RBBIM_TEXT = 0x4, RBBIM_IMAGE = 0x8, RBBIM_CHILD = 0x10,
                   RBBIM_CHILDSIZE = 0x20, RBBIM_SIZE = 0x40, RBBIM_BACKGROUND = 0x80, RBBIM_ID = 0x100,
                   RBBIM_IDEALSIZE = 0x200, RBBIM_LPARAM = 0x400, RBBIM_HEADERSIZE = 0x800;
constexpr unsigned RBIM_IMAGELIST = 0x1;
constexpr unsigned RBHT_NOWHERE = 0x1, RBHT_CAPTION = 0x2, RBHT_CLIENT = 0x3, RBHT_GRABBER = 0x4;
constexpr unsigned RBN_HEIGHTCHANGE = 0u - 831u, RBN_LAYOUTCHANGED = 0u - 833u, RBN_AUTOSIZE = 0u - 834u,
                   RBN_BEGINDRAG = 0u - 835u,
                   RBN_ENDDRAG = 0u - 836u;
struct REBARBANDINFOW {
    unsigned cbSize, fMask, fStyle;
    COLORREF clrFore, clrBack;
    char16_t* lpText;
    unsigned cch;
    int iImage;
    HWND hwndChild;
    unsigned cxMinChild, cyMinChild, cx;
    HBITMAP hbmBack;
    unsigned wID, cyChild, cyMaxChild, cyIntegral, cxIdeal;
    LPARAM lParam;
    unsigned cxHeader;
    RECT rcChevronLocation;
    unsigned uChevronState;
};
// The record's sizes: with the chevron fields (version 6) and without.
constexpr unsigned REBARBANDINFOW_V6_SIZE = 128, REBARBANDINFOW_V3_SIZE = 112;
static_assert(sizeof(REBARBANDINFOW) == REBARBANDINFOW_V6_SIZE);
struct REBARINFO {
    unsigned cbSize, fMask;
    uintptr_t himl;
};
struct RBHITTESTINFO {
    POINT pt;
    unsigned flags;
    int iBand;
};
struct NMREBAR {
    NMHDR hdr;
    unsigned dwMask, uBand, fStyle, wID;
    LPARAM lParam;
};
struct NMRBAUTOSIZE {
    NMHDR hdr;
    int fChanged;
    RECT rcTarget, rcActual;
};
constexpr int REBAR_GRIPPER = 8;   // pixels of a band's gripper along the bar

// ---- ToolbarWindow32 ----
constexpr unsigned TB_ENABLEBUTTON = 0x401, TB_CHECKBUTTON = 0x402, TB_PRESSBUTTON = 0x403, TB_HIDEBUTTON = 0x404,
                   TB_ISBUTTONENABLED = 0x409, TB_ISBUTTONCHECKED = 0x40A, TB_ISBUTTONPRESSED = 0x40B,
                   TB_ISBUTTONHIDDEN = 0x40C, TB_SETSTATE = 0x411, TB_GETSTATE = 0x412, TB_DELETEBUTTON = 0x416,
                   TB_GETBUTTON = 0x417, TB_BUTTONCOUNT = 0x418, TB_COMMANDTOINDEX = 0x419,
                   TB_GETITEMRECT = 0x41D, TB_BUTTONSTRUCTSIZE = 0x41E, TB_SETBUTTONSIZE = 0x41F,
                   TB_SETBITMAPSIZE = 0x420, TB_AUTOSIZE = 0x421, TB_GETTOOLTIPS = 0x423, TB_SETCMDID = 0x42A,
                   TB_GETTEXTROWS = 0x43D, TB_SETIMAGELIST = 0x430, TB_GETIMAGELIST = 0x431, TB_GETRECT = 0x433,
                   TB_SETHOTIMAGELIST = 0x434, TB_GETHOTIMAGELIST = 0x435, TB_SETDISABLEDIMAGELIST = 0x436,
                   TB_GETDISABLEDIMAGELIST = 0x437, TB_SETSTYLE = 0x438, TB_GETSTYLE = 0x439,
                   TB_GETBUTTONSIZE = 0x43A, TB_SETBUTTONWIDTH = 0x43B, TB_GETBUTTONINFOW = 0x43F,
                   TB_SETBUTTONINFOW = 0x440, TB_INSERTBUTTONW = 0x443, TB_ADDBUTTONSW = 0x444, TB_HITTEST = 0x445,
                   TB_SETDRAWTEXTFLAGS = 0x446, TB_GETHOTITEM = 0x447, TB_SETHOTITEM = 0x448,
                   TB_ADDSTRINGW = 0x44D, TB_SETEXTENDEDSTYLE = 0x454, TB_GETEXTENDEDSTYLE = 0x455,
                   TB_GETSTRINGW = 0x45B, TB_SETPRESSEDIMAGELIST = 0x468, TB_GETPRESSEDIMAGELIST = 0x469;
constexpr unsigned TB_LOADIMAGES = 0x432, TB_ADDBITMAP = 0x413;
// TB_ADDBITMAP's bitmap: resource nID of module hInst, or with hInst 0 the
// bitmap handle nID; wparam the images it holds. It answers the first
// image's index (after those added or loaded before), -1 when refused.
struct TBADDBITMAP {
    uintptr_t hInst;
    uintptr_t nID;
};
// The standard bitmap sets TB_LOADIMAGES takes (wparam).
constexpr unsigned IDB_STD_SMALL_COLOR = 0, IDB_STD_LARGE_COLOR = 1, IDB_VIEW_SMALL_COLOR = 4,
                   IDB_VIEW_LARGE_COLOR = 5, IDB_HIST_SMALL_COLOR = 8, IDB_HIST_LARGE_COLOR = 9;
// Image numbers within the standard sets.
constexpr int IMG_STD_COPY = 1, IMG_STD_DELETE = 5, IMG_STD_PROPERTIES = 10, IMG_STD_FIND = 12;
constexpr int IMG_VIEW_LARGEICONS = 0, IMG_VIEW_SMALLICONS = 1, IMG_VIEW_LIST = 2, IMG_VIEW_DETAILS = 3, IMG_VIEW_SORTNAME = 4,
              IMG_VIEW_SORTSIZE = 5, IMG_VIEW_SORTDATE = 6, IMG_VIEW_SORTTYPE = 7, IMG_VIEW_PARENTFOLDER = 8, IMG_VIEW_NEWFOLDER = 10;
constexpr uint32_t TBSTYLE_TOOLTIPS = 0x100, TBSTYLE_WRAPABLE = 0x200, TBSTYLE_ALTDRAG = 0x400,
                   TBSTYLE_FLAT = 0x800, TBSTYLE_LIST = 0x1000, TBSTYLE_TRANSPARENT = 0x8000;
constexpr uint32_t TBSTYLE_EX_DRAWDDARROWS = 0x1, TBSTYLE_EX_MIXEDBUTTONS = 0x8;
constexpr uint8_t TBSTATE_CHECKED = 0x1, TBSTATE_PRESSED = 0x2, TBSTATE_ENABLED = 0x4, TBSTATE_HIDDEN = 0x8,
                  TBSTATE_INDETERMINATE = 0x10, TBSTATE_WRAP = 0x20;
constexpr uint8_t BTNS_BUTTON = 0x0, BTNS_SEP = 0x1, BTNS_CHECK = 0x2, BTNS_GROUP = 0x4, BTNS_CHECKGROUP = 0x6,
                  BTNS_DROPDOWN = 0x8, BTNS_AUTOSIZE = 0x10, BTNS_NOPREFIX = 0x20, BTNS_SHOWTEXT = 0x40,
                  BTNS_WHOLEDROPDOWN = 0x80;
constexpr unsigned TBIF_IMAGE = 0x1, TBIF_TEXT = 0x2, TBIF_STATE = 0x4, TBIF_STYLE = 0x8, TBIF_LPARAM = 0x10,
                   TBIF_COMMAND = 0x20, TBIF_SIZE = 0x40, TBIF_BYINDEX = 0x80000000u;
constexpr unsigned TBN_DROPDOWN = 0u - 700u - 10u, TBN_HOTITEMCHANGE = 0u - 700u - 13u;
constexpr unsigned TTN_GETDISPINFOW = 0u - 520u - 10u;
constexpr unsigned TTF_IDISHWND = 0x1;   // a tip request's identifier is a window
constexpr unsigned HICF_MOUSE = 0x1, HICF_LEAVING = 0x20, HICF_OTHER = 0x0;
constexpr unsigned DT_HIDEPREFIX = 0x100000;
struct TBBUTTON {
    int iBitmap, idCommand;
    uint8_t fsState, fsStyle, bReserved[6];
    uintptr_t dwData;
    intptr_t iString;
};
static_assert(sizeof(TBBUTTON) == 32);
struct TBBUTTONINFOW {
    unsigned cbSize, dwMask;
    int idCommand, iImage;
    uint8_t fsState, fsStyle;
    uint16_t cx;
    uintptr_t lParam;
    char16_t* pszText;
    int cchText;
};
struct NMTOOLBARW {
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    char16_t* pszText;
    RECT rcButton;
};
struct NMTBHOTITEM {
    NMHDR hdr;
    int idOld, idNew;
    unsigned dwFlags;
};
struct NMTTDISPINFOW {
    NMHDR hdr;
    char16_t* lpszText;
    char16_t szText[80];
    uintptr_t hinst;
    unsigned uFlags;
    LPARAM lParam;
};
constexpr int TOOLBAR_SEPARATOR = 8;   // a separator's width when its record gives none
constexpr int TOOLBAR_PAD = 7;         // a button's face around its image (each axis)

// Draws picture index of an image list at x, y (the lists are the GUI's: it fills this in).
extern void (*toolbar_image_painter)(uintptr_t list, int index, HDC dc, int x, int y, bool disabled);
// The text of the tip the toolbar's tooltip shows now (empty when none).
const std::u16string& toolbar_tip_text(HWND toolbar);

// ---- msctls_statusbar32 ----
constexpr unsigned SB_SETTEXTW = 0x40B, SB_GETTEXTW = 0x40D, SB_GETTEXTLENGTHW = 0x40C, SB_SETPARTS = 0x404,
                   SB_GETPARTS = 0x406, SB_GETBORDERS = 0x407, SB_SETMINHEIGHT = 0x408, SB_SIMPLE = 0x409,
                   SB_GETRECT = 0x40A, SB_ISSIMPLE = 0x40E;
constexpr uint32_t SBARS_SIZEGRIP = 0x100;
constexpr unsigned SBT_NOBORDERS = 0x100, SBT_POPOUT = 0x200, SB_SIMPLEID = 0xFF;
constexpr int SB_MAX_PARTS = 256;

// Registers the class of that name when it is one of these models; whether it now is.
bool comctl_bars_register(const char16_t* name);
