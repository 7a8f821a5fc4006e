// The tree view, list view, header, rich edit and property sheet controls of
// the window layer: their messages, records and notifications.
#pragma once
#include <string>

#include "comctl_notify.h"

// ---- shared ----
constexpr int NM_CLICK = -2, NM_DBLCLK = -3, NM_RETURN = -4, NM_RCLICK = -5, NM_RDBLCLK = -6,
              NM_SETFOCUS = -7, NM_KILLFOCUS = -8;
constexpr int VK_F2 = 0x71;
// Registers the class of that name when it is one of these controls.
bool view_controls_register(const char16_t* name);
// Info tips: after the mouse rests on an item the parent is asked for its
// tip (with TVS_INFOTIP or LVS_EX_INFOTIP), into a buffer of this size.
constexpr int INFOTIPSIZE = 1024;
constexpr uintptr_t VIEW_INFOTIP_TIMER = 0x7A11;
constexpr unsigned VIEW_INFOTIP_MS = 400;   // tuned: rest before an item's tip is asked for
// Tests: the tip the parent gave for the item under the mouse, empty when none shows.
const std::u16string& treeview_info_tip(HWND w);
const std::u16string& listview_info_tip(HWND w);

// ---- tree view ----
typedef uintptr_t HTREEITEM;
constexpr HTREEITEM TVI_ROOT = HTREEITEM(-0x10000), TVI_FIRST = HTREEITEM(-0xFFFF),
                    TVI_LAST = HTREEITEM(-0xFFFE), TVI_SORT = HTREEITEM(-0xFFFD);
constexpr uint32_t TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
                   TVS_DISABLEDRAGDROP = 0x10, TVS_SHOWSELALWAYS = 0x20, TVS_CHECKBOXES = 0x100, TVS_INFOTIP = 0x800;
constexpr unsigned TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
                   TVIF_SELECTEDIMAGE = 0x20, TVIF_CHILDREN = 0x40;
constexpr unsigned TVIS_SELECTED = 0x2, TVIS_CUT = 0x4, TVIS_DROPHILITED = 0x8, TVIS_BOLD = 0x10,
                   TVIS_EXPANDED = 0x20, TVIS_EXPANDEDONCE = 0x40, TVIS_STATEIMAGEMASK = 0xF000;
constexpr unsigned TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4,
                   TVGN_FIRSTVISIBLE = 5, TVGN_NEXTVISIBLE = 6, TVGN_PREVIOUSVISIBLE = 7, TVGN_DROPHILITE = 8,
                   TVGN_CARET = 9, TVGN_LASTVISIBLE = 0xA;
constexpr unsigned TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3;
constexpr unsigned TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4, TVHT_ONITEMINDENT = 0x8,
                   TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMRIGHT = 0x20, TVHT_ONITEMSTATEICON = 0x40,
                   TVHT_ONITEM = 0x46, TVHT_BELOW = 0x200;
constexpr unsigned TVSIL_NORMAL = 0, TVSIL_STATE = 2;
constexpr unsigned TVM_DELETEITEM = 0x1101, TVM_EXPAND = 0x1102, TVM_GETITEMRECT = 0x1104, TVM_GETCOUNT = 0x1105,
                   TVM_GETINDENT = 0x1106, TVM_SETINDENT = 0x1107, TVM_GETIMAGELIST = 0x1108,
                   TVM_SETIMAGELIST = 0x1109, TVM_GETNEXTITEM = 0x110A, TVM_SELECTITEM = 0x110B,
                   TVM_GETEDITCONTROL = 0x110F, TVM_GETVISIBLECOUNT = 0x1110, TVM_HITTEST = 0x1111,
                   TVM_CREATEDRAGIMAGE = 0x1112, TVM_SORTCHILDREN = 0x1113, TVM_ENSUREVISIBLE = 0x1114,
                   TVM_ENDEDITLABELNOW = 0x1116, TVM_GETITEMSTATE = 0x1127, TVM_INSERTITEMW = 0x1132,
                   TVM_GETITEMW = 0x113E, TVM_SETITEMW = 0x113F, TVM_EDITLABELW = 0x1141;
// Colours: SET answers the previous one, -1 for the system's.
constexpr unsigned TVM_SETBKCOLOR = 0x111D, TVM_SETTEXTCOLOR = 0x111E, TVM_GETBKCOLOR = 0x111F,
                   TVM_GETTEXTCOLOR = 0x1120;
constexpr int TVN_SELCHANGINGW = -450, TVN_SELCHANGEDW = -451, TVN_GETDISPINFOW = -452, TVN_SETDISPINFOW = -453,
              TVN_ITEMEXPANDINGW = -454, TVN_ITEMEXPANDEDW = -455, TVN_BEGINDRAGW = -456, TVN_BEGINRDRAGW = -457,
              TVN_DELETEITEMW = -458, TVN_BEGINLABELEDITW = -459, TVN_ENDLABELEDITW = -460, TVN_KEYDOWN = -412,
              TVN_GETINFOTIPW = -414;
constexpr unsigned TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2;
struct TVITEMW {
    unsigned mask;
    HTREEITEM hItem;
    unsigned state, stateMask;
    char16_t* pszText;
    int cchTextMax, iImage, iSelectedImage, cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCTW {
    HTREEITEM hParent, hInsertAfter;
    TVITEMW item;
};
struct TVHITTESTINFO {
    POINT pt;
    unsigned flags;
    HTREEITEM hItem;
};
struct NMTREEVIEWW {
    NMHDR hdr;
    unsigned action;
    TVITEMW itemOld, itemNew;
    POINT ptDrag;
};
struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};
struct NMTVGETINFOTIPW {
    NMHDR hdr;
    char16_t* pszText;
    int cchTextMax;
    HTREEITEM hItem;
    LPARAM lParam;
};
struct NMTVKEYDOWN {
    NMHDR hdr;
    uint16_t wVKey;
    unsigned flags;
};
// Rows are this tall and each level this far in (tuned to the system's look).
constexpr int TREE_ROW_HEIGHT = 16, TREE_INDENT = 19;

// ---- header ----
constexpr unsigned HDI_WIDTH = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8, HDI_IMAGE = 0x20,
                   HDI_ORDER = 0x80;
constexpr int HDF_LEFT = 0, HDF_RIGHT = 1, HDF_CENTER = 2, HDF_SORTDOWN = 0x200, HDF_SORTUP = 0x400,
              HDF_IMAGE = 0x800, HDF_STRING = 0x4000;
constexpr unsigned HDM_GETITEMCOUNT = 0x1200, HDM_DELETEITEM = 0x1202, HDM_HITTEST = 0x1206,
                   HDM_GETITEMRECT = 0x1207, HDM_SETIMAGELIST = 0x1208, HDM_GETIMAGELIST = 0x1209,
                   HDM_INSERTITEMW = 0x120A, HDM_GETITEMW = 0x120B, HDM_SETITEMW = 0x120C;
constexpr int HDN_ITEMCHANGINGW = -320, HDN_ITEMCHANGEDW = -321, HDN_ITEMCLICKW = -322,
              HDN_ITEMDBLCLICKW = -323, HDN_DIVIDERDBLCLICKW = -325, HDN_BEGINTRACKW = -326,
              HDN_ENDTRACKW = -327;
constexpr unsigned HHT_NOWHERE = 0x1, HHT_ONHEADER = 0x2, HHT_ONDIVIDER = 0x4;
struct HDITEMW {
    unsigned mask;
    int cxy;
    char16_t* pszText;
    uintptr_t hbm;
    int cchTextMax, fmt;
    LPARAM lParam;
    int iImage, iOrder;
};
struct HDHITTESTINFO {
    POINT pt;
    unsigned flags;
    int iItem;
};
struct NMHEADERW {
    NMHDR hdr;
    int iItem, iButton;
    HDITEMW* pitem;
};
constexpr int LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr int HEADER_HEIGHT = 20;  // tuned
constexpr int HEADER_DIVIDER_SLACK = 3;  // pixels either side of a divider that grab it (tuned)

// ---- list view ----
constexpr uint32_t LVS_ICON = 0, LVS_REPORT = 1, LVS_SMALLICON = 2, LVS_LIST = 3, LVS_TYPEMASK = 3,
                   LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8, LVS_SORTASCENDING = 0x10,
                   LVS_SORTDESCENDING = 0x20, LVS_SHAREIMAGELISTS = 0x40, LVS_NOLABELWRAP = 0x80,
                   LVS_AUTOARRANGE = 0x100, LVS_EDITLABELS = 0x200, LVS_ALIGNLEFT = 0x800,
                   LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000;
constexpr uint32_t LVS_EX_GRIDLINES = 0x1, LVS_EX_SUBITEMIMAGES = 0x2, LVS_EX_CHECKBOXES = 0x4,
                   LVS_EX_HEADERDRAGDROP = 0x10, LVS_EX_FULLROWSELECT = 0x20, LVS_EX_TWOCLICKACTIVATE = 0x80,
                   LVS_EX_INFOTIP = 0x400, LVS_EX_UNDERLINEHOT = 0x800;
constexpr unsigned LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8, LVIF_INDENT = 0x10,
                   LVIF_GROUPID = 0x100;
constexpr unsigned LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_CUT = 0x4, LVIS_DROPHILITED = 0x8,
                   LVIS_STATEIMAGEMASK = 0xF000;
constexpr unsigned LVNI_ALL = 0, LVNI_FOCUSED = 1, LVNI_SELECTED = 2;
constexpr unsigned LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8, LVCF_IMAGE = 0x10,
                   LVCF_ORDER = 0x20;
constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVCFMT_IMAGE = 0x800;
constexpr unsigned LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
constexpr unsigned LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4,
                   LVHT_ONITEMSTATEICON = 0x8, LVHT_ONITEM = 0xE;
constexpr unsigned LV_VIEW_ICON = 0, LV_VIEW_DETAILS = 1, LV_VIEW_SMALLICON = 2, LV_VIEW_LIST = 3,
                   LV_VIEW_TILE = 4;
constexpr unsigned LVA_DEFAULT = 0;
// Colours (CLR_NONE 0xFFFFFFFF: none); SET answers TRUE.
constexpr unsigned LVM_GETBKCOLOR = 0x1000, LVM_SETBKCOLOR = 0x1001, LVM_GETTEXTCOLOR = 0x1023,
                   LVM_SETTEXTCOLOR = 0x1024, LVM_GETTEXTBKCOLOR = 0x1025, LVM_SETTEXTBKCOLOR = 0x1026;
constexpr unsigned LVM_GETIMAGELIST = 0x1002, LVM_SETIMAGELIST = 0x1003, LVM_GETITEMCOUNT = 0x1004,
                   LVM_DELETEITEM = 0x1008, LVM_DELETEALLITEMS = 0x1009, LVM_GETNEXTITEM = 0x100C,
                   LVM_GETITEMRECT = 0x100E, LVM_CREATEDRAGIMAGE = 0x1021, LVM_SETITEMPOSITION = 0x100F, LVM_GETITEMPOSITION = 0x1010,
                   LVM_HITTEST = 0x1012, LVM_ENSUREVISIBLE = 0x1013, LVM_REDRAWITEMS = 0x1015,
                   LVM_ARRANGE = 0x1016, LVM_GETEDITCONTROL = 0x1018, LVM_DELETECOLUMN = 0x101C,
                   LVM_SETCOLUMNORDERARRAY = 0x103A, LVM_GETCOLUMNORDERARRAY = 0x103B,
                   LVM_GETCOLUMNWIDTH = 0x101D, LVM_SETCOLUMNWIDTH = 0x101E, LVM_GETHEADER = 0x101F,
                   LVM_GETORIGIN = 0x1029, LVM_UPDATE = 0x102A, LVM_SETITEMSTATE = 0x102B, LVM_GETITEMSTATE = 0x102C,
                   LVM_SETITEMCOUNT = 0x102F, LVM_SETITEMPOSITION32 = 0x1031, LVM_GETSELECTEDCOUNT = 0x1032,
                   LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036, LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037,
                   LVM_GETITEMW = 0x104B, LVM_SETITEMW = 0x104C, LVM_INSERTITEMW = 0x104D,
                   LVM_GETCOLUMNW = 0x105F, LVM_SETCOLUMNW = 0x1060, LVM_INSERTCOLUMNW = 0x1061,
                   LVM_GETITEMTEXTW = 0x1073, LVM_SETITEMTEXTW = 0x1074, LVM_EDITLABELW = 0x1076,
                   LVM_SETVIEW = 0x108E, LVM_GETVIEW = 0x108F, LVM_INSERTGROUP = 0x1091,
                   LVM_SETGROUPINFO = 0x1093, LVM_GETGROUPINFO = 0x1095, LVM_REMOVEGROUP = 0x1096,
                   LVM_GETGROUPCOUNT = 0x1098, LVM_SETGROUPMETRICS = 0x109B, LVM_GETGROUPMETRICS = 0x109C,
                   LVM_ENABLEGROUPVIEW = 0x109D, LVM_REMOVEALLGROUPS = 0x10A0, LVM_HASGROUP = 0x10A1,
                   LVM_ISGROUPVIEWENABLED = 0x10AF;
constexpr int LVN_ITEMCHANGING = -100, LVN_ITEMCHANGED = -101, LVN_INSERTITEM = -102, LVN_DELETEITEM = -103,
              LVN_DELETEALLITEMS = -104, LVN_COLUMNCLICK = -108, LVN_BEGINDRAG = -109, LVN_BEGINRDRAG = -111,
              LVN_ITEMACTIVATE = -114, LVN_KEYDOWN = -155, LVN_BEGINLABELEDITW = -175,
              LVN_ENDLABELEDITW = -176, LVN_GETDISPINFOW = -177, LVN_SETDISPINFOW = -178, LVN_GETINFOTIPW = -158;
constexpr int I_GROUPIDNONE = -2;
struct LVITEMW {
    unsigned mask;
    int iItem, iSubItem;
    unsigned state, stateMask;
    char16_t* pszText;
    int cchTextMax, iImage;
    LPARAM lParam;
    int iIndent, iGroupId;
};
struct LVCOLUMNW {
    unsigned mask;
    int fmt, cx;
    char16_t* pszText;
    int cchTextMax, iSubItem, iImage, iOrder;
};
// LVM_SORTITEMS: the routine compares two items' parameters (with the
// message's wParam), negative when the first goes first.
constexpr unsigned LVM_SORTITEMS = 0x1030;
typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);
// The items a list view takes before it refuses one, as if out of memory (0: no bound; tests set it).
extern size_t listview_room;
struct LVHITTESTINFO {
    POINT pt;
    unsigned flags;
    int iItem, iSubItem;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem, iSubItem;
    unsigned uNewState, uOldState, uChanged;
    POINT ptAction;
    LPARAM lParam;
};
struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem, iSubItem;
    unsigned uNewState, uOldState, uChanged;
    POINT ptAction;
    LPARAM lParam;
    unsigned uKeyFlags;
};
// dwFlags LVGIT_UNFOLDED: the label shows whole; otherwise pszText comes holding it.
constexpr uint32_t LVGIT_UNFOLDED = 1;
struct NMLVGETINFOTIPW {
    NMHDR hdr;
    uint32_t dwFlags;
    char16_t* pszText;
    int cchTextMax, iItem, iSubItem;
    LPARAM lParam;
};
struct NMLVKEYDOWN {
    NMHDR hdr;
    uint16_t wVKey;
    unsigned flags;
};
constexpr unsigned LVGF_HEADER = 0x1, LVGF_FOOTER = 0x2, LVGF_STATE = 0x4, LVGF_ALIGN = 0x8, LVGF_GROUPID = 0x10;
constexpr unsigned LVGS_NORMAL = 0, LVGS_COLLAPSED = 1, LVGS_HIDDEN = 2;
constexpr unsigned LVGA_HEADER_LEFT = 1, LVGA_FOOTER_LEFT = 8;
struct LVGROUP {
    unsigned cbSize, mask;
    char16_t* pszHeader;
    int cchHeader;
    char16_t* pszFooter;
    int cchFooter, iGroupId;
    unsigned stateMask, state, uAlign;
};
constexpr unsigned LVGMF_BORDERSIZE = 0x1, LVGMF_BORDERCOLOR = 0x2, LVGMF_TEXTCOLOR = 0x4;
struct LVGROUPMETRICS {
    unsigned cbSize, mask, Left, Top, Right, Bottom;
    COLORREF crLeft, crTop, crRight, crBottom, crHeader, crFooter;
};
constexpr int LIST_ROW_HEIGHT = 16, LIST_ICON_CELL_X = 75, LIST_ICON_CELL_Y = 70;  // tuned
constexpr int LIST_CHECKBOX_WIDTH = 16;  // the state image's width before the label (tuned)
constexpr int LIST_CHAR_WIDTH = 8;       // a label character's width when measuring a label (tuned)

// ---- rich edit ----
constexpr unsigned EM_CANPASTE = 0x432, EM_EXGETSEL = 0x434, EM_EXLIMITTEXT = 0x435, EM_EXLINEFROMCHAR = 0x436,
                   EM_EXSETSEL = 0x437, EM_GETCHARFORMAT = 0x43A, EM_GETEVENTMASK = 0x43B,
                   EM_GETPARAFORMAT = 0x43D, EM_SETBKGNDCOLOR = 0x443, EM_SETCHARFORMAT = 0x444,
                   EM_SETEVENTMASK = 0x445, EM_SETPARAFORMAT = 0x447, EM_SETTARGETDEVICE = 0x448, EM_STREAMIN = 0x449, EM_STREAMOUT = 0x44A,
                   EM_GETTEXTRANGE = 0x44B, EM_GETTEXTEX = 0x45E, EM_GETTEXTLENGTHEX = 0x45F,
                   EM_SETTEXTEX = 0x461;
constexpr unsigned SCF_DEFAULT = 0, SCF_SELECTION = 1, SCF_WORD = 2, SCF_ALL = 4;
constexpr unsigned SF_TEXT = 0x1, SF_RTF = 0x2, SF_UNICODE = 0x10, SFF_SELECTION = 0x8000;
constexpr uint32_t ENM_CHANGE = 0x1, ENM_PROTECTED = 0x200000, ENM_SELCHANGE = 0x80000;
constexpr unsigned EN_SELCHANGE = 0x702, EN_PROTECTED = 0x704;
constexpr uint32_t CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4, CFM_STRIKEOUT = 0x8,
                   CFM_PROTECTED = 0x10, CFM_SIZE = 0x80000000, CFM_COLOR = 0x40000000, CFM_FACE = 0x20000000,
                   CFM_OFFSET = 0x10000000, CFM_CHARSET = 0x08000000, CFM_BACKCOLOR = 0x04000000,
                   CFM_WEIGHT = 0x00400000;
constexpr uint32_t CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_STRIKEOUT = 0x8,
                   CFE_PROTECTED = 0x10, CFE_AUTOCOLOR = 0x40000000, CFE_AUTOBACKCOLOR = 0x04000000;
// The attributes a character format record carries here.
constexpr uint32_t CFM_KEPT = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
                              CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET | CFM_BACKCOLOR;
struct CHARFORMAT2W {
    unsigned cbSize;
    uint32_t dwMask, dwEffects;
    int32_t yHeight, yOffset;
    COLORREF crTextColor;
    uint8_t bCharSet, bPitchAndFamily;
    char16_t szFaceName[32];
    uint16_t wWeight;
    int16_t sSpacing;
    COLORREF crBackColor;
};
constexpr uint32_t PFM_STARTINDENT = 0x1, PFM_RIGHTINDENT = 0x2, PFM_OFFSET = 0x4, PFM_ALIGNMENT = 0x8,
                   PFM_TABSTOPS = 0x10, PFM_NUMBERING = 0x20, PFM_OFFSETINDENT = 0x80000000,
                   PFM_SPACEBEFORE = 0x40, PFM_SPACEAFTER = 0x80, PFM_LINESPACING = 0x100;
constexpr uint32_t PFM_KEPT = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS |
                              PFM_NUMBERING | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING;
constexpr uint16_t PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3, PFA_JUSTIFY = 4;
constexpr int MAX_TAB_STOPS = 32;
struct PARAFORMAT2 {
    unsigned cbSize;
    uint32_t dwMask;
    uint16_t wNumbering, wEffects;
    int32_t dxStartIndent, dxRightIndent, dxOffset;
    uint16_t wAlignment;
    int16_t cTabCount;
    int32_t rgxTabs[MAX_TAB_STOPS];
    int32_t dySpaceBefore, dySpaceAfter, dyLineSpacing;
    int16_t sStyle;
    uint8_t bLineSpacingRule, bOutlineLevel;
};
struct CHARRANGE {
    long cpMin, cpMax;
};
// EM_FORMATRANGE: the text from chrg laid out in rc (twips) of a page of rcPage on hdc; wParam
// non-zero draws it. The first character that did not fit; no record frees the layout.
constexpr unsigned EM_FORMATRANGE = 0x439;
struct FORMATRANGE {
    HDC hdc, hdcTarget;
    RECT rc, rcPage;
    CHARRANGE chrg;
};
struct TEXTRANGEW {
    CHARRANGE chrg;
    char16_t* lpstrText;
};
struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    uint16_t seltyp;
};
// Tests: the line width in twips EM_SETTARGETDEVICE gave a rich edit, 0 when none.
int rich_edit_target_width(HWND w);
// A change asked of protected text: the message that would make it and the range.
struct ENPROTECTED {
    NMHDR nmhdr;
    unsigned msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};
typedef uint32_t (*EDITSTREAMCALLBACK)(uintptr_t cookie, uint8_t* buffer, long bytes, long* done);
struct EDITSTREAM {
    uintptr_t dwCookie;
    uint32_t dwError;
    EDITSTREAMCALLBACK pfnCallback;
};
constexpr unsigned GT_DEFAULT = 0, GT_USECRLF = 1, GTL_DEFAULT = 0, GTL_USECRLF = 1, GTL_NUMCHARS = 8;
constexpr unsigned ST_DEFAULT = 0, ST_KEEPUNDO = 1, ST_SELECTION = 2;
constexpr unsigned CP_UNICODE = 1200;
struct GETTEXTEX {
    uint32_t cb, flags;
    unsigned codepage;
    const char* lpDefaultChar;
    int* lpUsedDefChar;
};
struct GETTEXTLENGTHEX {
    uint32_t flags;
    unsigned codepage;
};
struct SETTEXTEX {
    uint32_t flags;
    unsigned codepage;
};
// A new rich edit takes this many characters until EM_EXLIMITTEXT says otherwise.
constexpr long RICHEDIT_DEFAULT_LIMIT = 32767;
constexpr size_t RICHEDIT_STREAM_CHUNK = 4096;  // bytes per callback (tuned)

// ---- property sheets ----
// A sheet is a window of the PropertySheet class; its pages are windows
// added to it (PSM_ADDPAGE with the page's window as the page handle) and
// answer the PSN_ notifications sent to them by their return values.
constexpr unsigned PSM_SETCURSEL = 0x465, PSM_REMOVEPAGE = 0x466, PSM_ADDPAGE = 0x467, PSM_CHANGED = 0x468,
                   PSM_CANCELTOCLOSE = 0x46B, PSM_UNCHANGED = 0x46D, PSM_APPLY = 0x46E, PSM_SETWIZBUTTONS = 0x470,
                   PSM_PRESSBUTTON = 0x471, PSM_GETCURRENTPAGEHWND = 0x476, PSM_SETTITLEW = 0x478,
                   PSM_SETFINISHTEXTW = 0x479, PSM_HWNDTOINDEX = 0x481, PSM_INDEXTOHWND = 0x482,
                   PSM_GETRESULT = 0x487;
// Not the system's: whether the sheet's Apply button is enabled, and the wizard buttons set.
constexpr unsigned PSM_QUERYAPPLYENABLED = WM_USER + 0x1F0, PSM_GETWIZBUTTONS = WM_USER + 0x1F1;
// Not the system's either: every page is sized to the page area again.
constexpr unsigned PSM_LAYOUTPAGES = WM_USER + 0x1F2;
// Nor these: the caption of the sheet's OK or Cancel button (wParam PSBTN_OK
// or PSBTN_CANCEL, lParam the text); get copies it into lParam (64 units
// with the end) and answers its length, -1 for another button.
constexpr unsigned PSM_SETBUTTONTEXTW = WM_USER + 0x1F3, PSM_GETBUTTONTEXTW = WM_USER + 0x1F4;
constexpr int SHEET_BUTTON_TEXT = 64;
constexpr unsigned PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4,
                   PSBTN_CANCEL = 5, PSBTN_HELP = 6;
constexpr unsigned PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8;
constexpr uint32_t PSH_WIZARD = 0x20;
constexpr int PSN_SETACTIVE = -200, PSN_KILLACTIVE = -201, PSN_APPLY = -202, PSN_RESET = -203, PSN_HELP = -205,
              PSN_WIZBACK = -206, PSN_WIZNEXT = -207, PSN_WIZFINISH = -208, PSN_QUERYCANCEL = -209;
constexpr int PSNRET_NOERROR = 0, PSNRET_INVALID = 1, PSNRET_INVALID_NOCHANGEPAGE = 2;
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
constexpr int SHEET_TAB_HEIGHT = 22, SHEET_TAB_WIDTH = 80, SHEET_BUTTON_ROW = 36;  // tuned
// A standard sheet's tabs are a tab control child with this identifier; a
// wizard's separator line above its buttons is control 12326.
constexpr unsigned PSM_GETTABCONTROL = 0x474;
constexpr int SHEET_TAB_ID = 12320, SHEET_WIZARD_LINE_ID = 12326;
// The class names of these controls.
inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";
inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";
inline constexpr const char16_t* WC_HEADERW = u"SysHeader32";
inline constexpr const char16_t* RICHEDIT_CLASSW = u"RichEdit20W";
inline constexpr const char16_t* WC_PROPSHEETW = u"TavrelPropSheet";
