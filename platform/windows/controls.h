// The predefined window classes (BUTTON, EDIT, STATIC, SCROLLBAR, MDICLIENT)
// and the scroll bars of windows. The classes are registered on first use
// by name, so GetClassInfoW of a predefined class works for superclassing.
#pragma once
#include "winapi.h"

constexpr unsigned WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                   WM_GETDLGCODE = 0x0087, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
                   WM_CHILDACTIVATE = 0x0022, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_NOTIFY = 0x004E,
                   WM_CONTEXTMENU = 0x007B, WM_NCLBUTTONDOWN = 0x00A1, WM_INITMENU = 0x0116,
                   WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135,
                   WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138,
                   WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEHWHEEL = 0x020E,
                   WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_MOUSELEAVE = 0x02A3,
                   WM_MOUSEHOVER = 0x02A1, WM_DROPFILES = 0x0233, WM_CUT = 0x0300, WM_COPY = 0x0301,
                   WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_HELP = 0x0053,
                   WM_QUERYENDSESSION = 0x0011, WM_ENDSESSION = 0x0016, WM_SYSCOLORCHANGE = 0x0015,
                   WM_DISPLAYCHANGE = 0x007E, WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B,
                   WM_MEASUREITEM = 0x002C, WM_GETICON = 0x007F, WM_SETICON = 0x0080;
constexpr unsigned SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                   SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120;
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
                  HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11,
                  HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16,
                  HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20;
constexpr uint32_t DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_HASSETSEL = 0x8,
                   DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_RADIOBUTTON = 0x40,
                   DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;
constexpr uint32_t WS_GROUP = 0x00020000, WS_EX_MDICHILD = 0x40, WS_EX_LAYERED = 0x80000,
                   WS_EX_TRANSPARENT = 0x20, WS_EX_CONTROLPARENT = 0x10000;
constexpr int VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_INSERT = 0x2D, VK_F10 = 0x79;

inline WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return WPARAM(uint16_t(lo)) | WPARAM(uint16_t(hi)) << 16; }
inline LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(uint16_t(lo)) | LPARAM(uint16_t(hi)) << 16; }

// ---- BUTTON ----
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3,
                   BS_RADIOBUTTON = 4, BS_3STATE = 5, BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_OWNERDRAW = 0xB,
                   BS_AUTORADIOBUTTON = 9, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20, BS_ICON = 0x40,
                   BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_MULTILINE = 0x2000,
                   BS_NOTIFY = 0x4000, BS_SPLITBUTTON = 0xC, BS_DEFSPLITBUTTON = 0xD, BS_COMMANDLINK = 0xE;
constexpr unsigned BCN_DROPDOWN = 0u - 1248u;
constexpr int SPLIT_ARROW_WIDTH = 16;   // the arrow part at a split button's right end
constexpr unsigned BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_GETSTATE = 0xF2, BM_SETSTATE = 0xF3,
                   BM_SETSTYLE = 0xF4, BM_CLICK = 0xF5, BM_GETIMAGE = 0xF6, BM_SETIMAGE = 0xF7;
// The newer buttons' extras: the shield of an action that needs elevation
// (lParam on or off) and a command link's note (BCM_GETNOTE: wParam points
// to the buffer's size in units, updated to the size needed when short).
constexpr unsigned BCM_SETNOTE = 0x1609, BCM_GETNOTE = 0x160A, BCM_GETNOTELENGTH = 0x160B, BCM_SETSHIELD = 0x160C;
// Tests: whether the button shows the shield.
bool button_shows_shield(HWND w);
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr unsigned BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;

// ---- EDIT ----
constexpr uint32_t ES_LEFT = 0, ES_CENTER = 1, ES_RIGHT = 2, ES_MULTILINE = 4, ES_UPPERCASE = 8,
                   ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                   ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr unsigned EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_SCROLLCARET = 0xB7, EM_GETMODIFY = 0xB8,
                   EM_SETMODIFY = 0xB9, EM_GETLINECOUNT = 0xBA, EM_LINEINDEX = 0xBB, EM_LINEFROMCHAR = 0xC9,
                   EM_LINELENGTH = 0xC1, EM_REPLACESEL = 0xC2, EM_GETLINE = 0xC4, EM_LIMITTEXT = 0xC5,
                   EM_SETLIMITTEXT = 0xC5, EM_CANUNDO = 0xC6, EM_UNDO = 0xC7, EM_SETPASSWORDCHAR = 0xCC,
                   EM_SETREADONLY = 0xCF, EM_GETPASSWORDCHAR = 0xD2, EM_GETLIMITTEXT = 0xD5,
                   EM_SETMARGINS = 0xD3;
constexpr unsigned EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2, EC_USEFONTINFO = 0xFFFF;
// The formatting rectangle (client coordinates; the client area until one is
// set, and again after EM_SETRECT with none); the NP form does not redraw.
constexpr unsigned EM_GETRECT = 0xB2, EM_SETRECT = 0xB3, EM_SETRECTNP = 0xB4;
constexpr unsigned EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400,
                   EN_ERRSPACE = 0x500, EN_MAXTEXT = 0x501, EN_HSCROLL = 0x601, EN_VSCROLL = 0x602;
// The limit a new edit control starts with, and the one EM_LIMITTEXT 0 gives.
constexpr unsigned EDIT_DEFAULT_LIMIT = 30000, EDIT_SINGLE_MAX = 0x7FFFFFFE, EDIT_MULTI_MAX = 0xFFFFFFFF;
// Told, with the edit's window, after input (keys, typing, the mouse, cut
// and clear) moved its selection or changed its text. What a program does
// with EM_SETSEL, WM_SETTEXT or EM_REPLACESEL is not told.
extern void (*edit_selection_input_hook)(HWND w);

// ---- STATIC ----
constexpr uint32_t SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3, SS_BLACKRECT = 4, SS_GRAYRECT = 5,
                   SS_WHITERECT = 6, SS_BLACKFRAME = 7, SS_GRAYFRAME = 8, SS_WHITEFRAME = 9,
                   SS_SIMPLE = 0xB, SS_LEFTNOWORDWRAP = 0xC, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11,
                   SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100, SS_SUNKEN = 0x1000;
constexpr unsigned STM_SETICON = 0x170, STM_GETICON = 0x171, STN_CLICKED = 0, STN_DBLCLK = 1;

// ---- scroll bars: controls (SB_CTL) and the bars of windows ----
constexpr uint32_t SBS_HORZ = 0, SBS_VERT = 1;
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
constexpr unsigned SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
                   SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
                   SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr unsigned SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
                   SIF_TRACKPOS = 0x10, SIF_ALL = 0x17;
constexpr unsigned SBM_SETPOS = 0xE0, SBM_GETPOS = 0xE1, SBM_SETRANGE = 0xE2, SBM_GETRANGE = 0xE3,
                   SBM_ENABLE_ARROWS = 0xE4, SBM_SETSCROLLINFO = 0xE9, SBM_GETSCROLLINFO = 0xEA;
constexpr unsigned ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3;
struct SCROLLINFO {
    unsigned cbSize, fMask;
    int nMin, nMax;
    unsigned nPage;
    int nPos, nTrackPos;
};
int SetScrollInfo(HWND w, int bar, const SCROLLINFO* si, int redraw);  // the new position
int GetScrollInfo(HWND w, int bar, SCROLLINFO* si);
int SetScrollPos(HWND w, int bar, int pos, int redraw);  // the old position
int GetScrollPos(HWND w, int bar);
int SetScrollRange(HWND w, int bar, int min, int max, int redraw);
int GetScrollRange(HWND w, int bar, int* min, int* max);
int ShowScrollBar(HWND w, int bar, int show);
int EnableScrollBar(HWND w, int bar, unsigned arrows);

// ---- MDI ----
constexpr unsigned WM_MDICREATE = 0x220, WM_MDIDESTROY = 0x221, WM_MDIACTIVATE = 0x222, WM_MDIRESTORE = 0x223,
                   WM_MDINEXT = 0x224, WM_MDIMAXIMIZE = 0x225, WM_MDITILE = 0x226, WM_MDICASCADE = 0x227,
                   WM_MDIICONARRANGE = 0x228, WM_MDIGETACTIVE = 0x229, WM_MDISETMENU = 0x230,
                   WM_MDIREFRESHMENU = 0x234;
constexpr unsigned MDITILE_VERTICAL = 0, MDITILE_HORIZONTAL = 1;
struct CLIENTCREATESTRUCT {
    uintptr_t hWindowMenu;
    unsigned idFirstChild;
};
struct MDICREATESTRUCTW {
    const char16_t* szClass;
    const char16_t* szTitle;
    uintptr_t hOwner;
    int x, y, cx, cy;
    uint32_t style;
    LPARAM lParam;
};
LRESULT DefFrameProcW(HWND frame, HWND client, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT DefMDIChildProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// Ctrl+F4 closes the client's active child, Ctrl+F6 or Ctrl+Tab activates
// the next one (with Shift the previous): 1 when the key was one of them.
int TranslateMDISysAccel(HWND client, const MSG* m);
constexpr unsigned SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050;
HWND CreateMDIWindowW(const char16_t* cls, const char16_t* title, uint32_t style, int x, int y, int cx, int cy,
                      HWND client, uintptr_t instance, LPARAM lp);

// ---- common controls ----
constexpr uint32_t ICC_WIN95_CLASSES = 0xFF, ICC_DATE_CLASSES = 0x100, ICC_USEREX_CLASSES = 0x200,
                   ICC_COOL_CLASSES = 0x400;
struct INITCOMMONCONTROLSEX {
    uint32_t dwSize, dwICC;
};
int InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
// The version of the common controls, as their version query gives it
// (major, minor): 6.10 unless a test set another.
void common_controls_version(int* major, int* minor);
void platform_set_common_controls_version(int major, int minor);

// Registers the predefined class of that name when it is one and not yet
// registered; whether it is now registered.
bool system_class_register(const char16_t* name);
