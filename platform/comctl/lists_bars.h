// The list box, combo box, ComboEx, track bar, progress bar and up-down
// models: their class names, messages, styles and notifications.
#pragma once
#include "comctl_notify.h"

constexpr int VK_F4 = 0x73;
inline int GET_X_LPARAM(LPARAM lp) { return int(int16_t(lp & 0xFFFF)); }
inline int GET_Y_LPARAM(LPARAM lp) { return int(int16_t((lp >> 16) & 0xFFFF)); }

// ---- LISTBOX ----
constexpr unsigned LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182,
                   LB_RESETCONTENT = 0x184, LB_SETSEL = 0x185, LB_SETCURSEL = 0x186, LB_GETSEL = 0x187,
                   LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B,
                   LB_SELECTSTRING = 0x18C, LB_GETTOPINDEX = 0x18E, LB_FINDSTRING = 0x18F,
                   LB_GETSELCOUNT = 0x190, LB_GETSELITEMS = 0x191, LB_SETTABSTOPS = 0x192,
                   LB_SETCOLUMNWIDTH = 0x195, LB_SETTOPINDEX = 0x197, LB_GETITEMRECT = 0x198,
                   LB_GETITEMDATA = 0x199, LB_SETITEMDATA = 0x19A, LB_SETCARETINDEX = 0x19E,
                   LB_GETCARETINDEX = 0x19F, LB_SETITEMHEIGHT = 0x1A0, LB_GETITEMHEIGHT = 0x1A1,
                   LB_FINDSTRINGEXACT = 0x1A2, LB_ITEMFROMPOINT = 0x1A9;
constexpr LRESULT LB_ERR = -1, LB_ERRSPACE = -2;
constexpr unsigned LBN_ERRSPACE = 0xFFFE, LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4,
                   LBN_KILLFOCUS = 5;
constexpr uint32_t LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8, LBS_USETABSTOPS = 0x80,
                   LBS_NOINTEGRALHEIGHT = 0x100, LBS_MULTICOLUMN = 0x200, LBS_EXTENDEDSEL = 0x800;
constexpr int LIST_ITEM_HEIGHT = 16;   // pixels of one row, as the system font gives it
// Tests: the column width LB_SETCOLUMNWIDTH gave, 0 when none.
int listbox_column_width(HWND list);
// The items a list box takes before it answers LB_ERRSPACE, as if out of memory (0: no bound; tests set it).
extern size_t listbox_room;

// ---- drag lists: a list box whose items the user drags, its parent told by
// the message registered as DRAGLISTMSGSTRING (wParam the list's id) ----
constexpr const char16_t* DRAGLISTMSGSTRING = u"commctrl_DragListMsg";
constexpr unsigned DL_BEGINDRAG = 0x485, DL_DRAGGING = 0x486, DL_DROPPED = 0x487, DL_CANCELDRAG = 0x488;
constexpr int DL_STOPCURSOR = 1, DL_COPYCURSOR = 2, DL_MOVECURSOR = 3;
struct DRAGLISTINFO {
    unsigned uNotification;
    HWND hWnd;
    POINT ptCursor;   // screen coordinates
};
// A press on the list asks the parent (DL_BEGINDRAG, true to drag); moves
// tell it DL_DRAGGING, the release DL_DROPPED, Escape DL_CANCELDRAG.
int MakeDragList(HWND list);
// The item under a screen point, -1 when none.
int LBItemFromPt(HWND list, POINT screen, int auto_scroll);
// The insert mark before item (-1 hides it); tests read where it is.
void DrawInsert(HWND parent, HWND list, int item);
int drag_list_insert_mark(HWND list);

// ---- COMBOBOX ----
constexpr unsigned CB_GETEDITSEL = 0x140, CB_LIMITTEXT = 0x141, CB_SETEDITSEL = 0x142, CB_ADDSTRING = 0x143,
                   CB_DELETESTRING = 0x144, CB_GETCOUNT = 0x146, CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148,
                   CB_GETLBTEXTLEN = 0x149, CB_INSERTSTRING = 0x14A, CB_RESETCONTENT = 0x14B,
                   CB_FINDSTRING = 0x14C, CB_SELECTSTRING = 0x14D, CB_SETCURSEL = 0x14E, CB_SHOWDROPDOWN = 0x14F,
                   CB_GETITEMDATA = 0x150, CB_SETITEMDATA = 0x151, CB_SETITEMHEIGHT = 0x153,
                   CB_GETITEMHEIGHT = 0x154, CB_GETDROPPEDSTATE = 0x157, CB_FINDSTRINGEXACT = 0x158,
                   CB_GETDROPPEDWIDTH = 0x15F, CB_SETDROPPEDWIDTH = 0x160;
constexpr LRESULT CB_ERR = -1, CB_ERRSPACE = -2;
constexpr unsigned CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
                   CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
constexpr uint32_t CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_TYPEMASK = 0x3,
                   CBS_OWNERDRAWFIXED = 0x10, CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40,
                   CBS_SORT = 0x100;
// The identifiers of a combo box's children.
constexpr unsigned COMBO_EDIT_ID = 1001, COMBO_LIST_ID = 1000;

// ---- ComboBoxEx32 ----
constexpr unsigned CBEM_SETIMAGELIST = 0x402, CBEM_GETIMAGELIST = 0x403, CBEM_GETCOMBOCONTROL = 0x406,
                   CBEM_GETEDITCONTROL = 0x407, CBEM_INSERTITEMW = 0x40B, CBEM_SETITEMW = 0x40C,
                   CBEM_GETITEMW = 0x40D, CBEM_DELETEITEM = CB_DELETESTRING,
                   CBEM_GETEXTENDEDSTYLE = 0x409, CBEM_SETEXTENDEDSTYLE = 0x40E;
constexpr unsigned CBEIF_TEXT = 0x1, CBEIF_IMAGE = 0x2, CBEIF_SELECTEDIMAGE = 0x4, CBEIF_OVERLAY = 0x8,
                   CBEIF_INDENT = 0x10, CBEIF_LPARAM = 0x20;
constexpr int I_INDENTCALLBACK = -1;
constexpr unsigned CBEN_GETDISPINFOW = 0u - 800u - 7u;
struct COMBOBOXEXITEMW {
    unsigned mask;
    intptr_t iItem;
    char16_t* pszText;
    int cchTextMax;
    int iImage, iSelectedImage, iOverlay, iIndent;
    LPARAM lParam;
};
struct NMCOMBOBOXEXW {
    NMHDR hdr;
    COMBOBOXEXITEMW ceItem;
};

// ---- msctls_trackbar32 ----
constexpr unsigned TBM_GETPOS = 0x400, TBM_GETRANGEMIN = 0x401, TBM_GETRANGEMAX = 0x402, TBM_SETPOS = 0x405,
                   TBM_SETRANGE = 0x406, TBM_SETRANGEMIN = 0x407, TBM_SETRANGEMAX = 0x408, TBM_CLEARTICS = 0x409,
                   TBM_SETSEL = 0x40A, TBM_SETSELSTART = 0x40B, TBM_SETSELEND = 0x40C, TBM_GETSELSTART = 0x411,
                   TBM_GETSELEND = 0x412, TBM_CLEARSEL = 0x413, TBM_SETTICFREQ = 0x414, TBM_SETPAGESIZE = 0x415,
                   TBM_GETPAGESIZE = 0x416, TBM_SETLINESIZE = 0x417, TBM_GETLINESIZE = 0x418,
                   TBM_GETTHUMBRECT = 0x419, TBM_GETCHANNELRECT = 0x41A;
constexpr unsigned TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                   TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;
constexpr uint32_t TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_TOP = 0x4, TBS_BOTH = 0x8, TBS_NOTICKS = 0x10,
                   TBS_ENABLESELRANGE = 0x20, TBS_NOTHUMB = 0x80;
constexpr int TRACK_MARGIN = 8;   // pixels from each end of the channel to its first and last position
constexpr int TRACK_CHANNEL_DEPTH = 4;   // tuned: the channel's depth across the bar, in pixels

// ---- msctls_progress32 ----
constexpr unsigned PBM_SETRANGE = 0x401, PBM_SETPOS = 0x402, PBM_DELTAPOS = 0x403, PBM_SETSTEP = 0x404,
                   PBM_STEPIT = 0x405, PBM_SETRANGE32 = 0x406, PBM_GETRANGE = 0x407, PBM_GETPOS = 0x408,
                   PBM_SETBARCOLOR = 0x409, PBM_SETMARQUEE = 0x40A, PBM_SETBKCOLOR = 0x2001;
constexpr uint32_t PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4, PBS_MARQUEE = 0x8;
struct PBRANGE {
    int iLow, iHigh;
};
// Tests: the marquee's interval in milliseconds, -1 when it does not run.
int progress_marquee_interval(HWND w);

// ---- msctls_updown32 ----
constexpr unsigned UDM_SETRANGE = 0x465, UDM_GETRANGE = 0x466, UDM_SETPOS = 0x467, UDM_GETPOS = 0x468,
                   UDM_SETBUDDY = 0x469, UDM_GETBUDDY = 0x46A, UDM_SETACCEL = 0x46B, UDM_GETACCEL = 0x46C,
                   UDM_SETBASE = 0x46D, UDM_GETBASE = 0x46E, UDM_SETRANGE32 = 0x46F, UDM_GETRANGE32 = 0x470,
                   UDM_SETPOS32 = 0x471, UDM_GETPOS32 = 0x472;
constexpr uint32_t UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
                   UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
constexpr unsigned UDN_DELTAPOS = 0u - 721u - 1u;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos, iDelta;
};
struct UDACCEL {
    unsigned nSec, nInc;
};

// Registers the class of that name when it is one of these models; whether it now is.
bool comctl_lists_register(const char16_t* name);
