// Menus of the window module: menu handles, items by position and command,
// window menu bars, system menus and popups tracked by the script.
#pragma once
#include <cstdint>
#include <vector>

#include "winapi.h"

typedef HANDLE HMENU;

constexpr unsigned MF_BYCOMMAND = 0x0, MF_BYPOSITION = 0x400, MF_STRING = 0x0, MF_ENABLED = 0x0, MF_GRAYED = 0x1,
                   MF_DISABLED = 0x2, MF_BITMAP = 0x4, MF_UNCHECKED = 0x0, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                   MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_HILITE = 0x80, MF_OWNERDRAW = 0x100,
                   MF_SEPARATOR = 0x800, MF_DEFAULT = 0x1000, MF_SYSMENU = 0x2000, MF_HELP = 0x4000,
                   MF_RIGHTJUSTIFY = 0x4000, MF_MOUSESELECT = 0x8000;
constexpr unsigned MFT_RADIOCHECK = 0x200;
constexpr unsigned WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120,
                   WM_ENTERIDLE = 0x0121, WM_UNINITMENUPOPUP = 0x0125, WM_ENTERMENULOOP = 0x0211,
                   WM_EXITMENULOOP = 0x0212;
constexpr unsigned MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;
constexpr unsigned MSGF_MENU = 2;
constexpr unsigned TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;
constexpr HBITMAP HBMMENU_CALLBACK = HBITMAP(-1);

// Owner-drawn items and controls.
constexpr unsigned ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4;
constexpr unsigned ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr unsigned ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8;
struct MEASUREITEMSTRUCT {
    unsigned CtlType, CtlID, itemID, itemWidth, itemHeight;
    uintptr_t itemData;
};
struct DRAWITEMSTRUCT {
    unsigned CtlType, CtlID, itemID, itemAction, itemState;
    HANDLE hwndItem;   // the menu for ODT_MENU
    HDC hDC;
    RECT rcItem;
    uintptr_t itemData;
};

constexpr unsigned MIIM_STATE = 0x1, MIIM_ID = 0x2, MIIM_SUBMENU = 0x4, MIIM_DATA = 0x20, MIIM_STRING = 0x40,
                   MIIM_BITMAP = 0x80, MIIM_FTYPE = 0x100;
struct MENUITEMINFOW {
    unsigned cbSize, fMask, fType, fState;
    unsigned wID;
    HMENU hSubMenu;
    uintptr_t dwItemData;
    char16_t* dwTypeData;
    unsigned cch;
    HBITMAP hbmpItem;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
int DestroyMenu(HMENU m);   // and its submenus
int IsMenu(HMENU m);
// text: the item's text; with MF_OWNERDRAW its item data, with MF_BITMAP its
// bitmap. id: the command, or the submenu with MF_POPUP.
int InsertMenuW(HMENU m, unsigned position, unsigned flags, uintptr_t id, const char16_t* text);
int AppendMenuW(HMENU m, unsigned flags, uintptr_t id, const char16_t* text);
int ModifyMenuW(HMENU m, unsigned position, unsigned flags, uintptr_t id, const char16_t* text);
int DeleteMenu(HMENU m, unsigned position, unsigned flags);   // destroys a submenu
int RemoveMenu(HMENU m, unsigned position, unsigned flags);   // keeps it
int GetMenuItemCount(HMENU m);                                // -1 for a bad menu
unsigned GetMenuItemID(HMENU m, int position);                // -1 for a submenu or none
HMENU GetSubMenu(HMENU m, int position);
// The item's flags; a submenu's item count in the high byte; -1 when none.
unsigned GetMenuState(HMENU m, unsigned item, unsigned flags);
int GetMenuStringW(HMENU m, unsigned item, char16_t* buffer, int size, unsigned flags);
unsigned CheckMenuItem(HMENU m, unsigned item, unsigned check);   // the old check, -1 when none
int EnableMenuItem(HMENU m, unsigned item, unsigned enable);       // the old state, -1 when none
int CheckMenuRadioItem(HMENU m, unsigned first, unsigned last, unsigned check, unsigned flags);
int GetMenuItemInfoW(HMENU m, unsigned item, int by_position, MENUITEMINFOW* info);
int SetMenuItemInfoW(HMENU m, unsigned item, int by_position, const MENUITEMINFOW* info);

// The window's menu bar; the client area loses the bar's height.
int SetMenu(HWND w, HMENU m);
HMENU GetMenu(HWND w);
int DrawMenuBar(HWND w);
// The window's own copy of the standard system menu (made on first use);
// revert drops the copy and answers 0.
HMENU GetSystemMenu(HWND w, int revert);

struct TPMPARAMS {
    unsigned cbSize;
    RECT rcExclude;
};
// The owner is sent WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT of
// the choice and of the close, and WM_EXITMENULOOP. The choice is the
// next scripted command, else none. With TPM_RETURNCMD the command is
// answered; otherwise WM_COMMAND is posted and 1 answered (0 for none).
int TrackPopupMenuEx(HMENU m, unsigned flags, int x, int y, HWND owner, const TPMPARAMS* params);
int TrackPopupMenu(HMENU m, unsigned flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// Alt and a character on a window with a menu bar (SC_KEYMENU): the entry
// whose mnemonic it is opens (WM_INITMENU, WM_INITMENUPOPUP) or, for an
// item, is chosen; with none the window is sent WM_MENUCHAR and its answer
// is acted on (MNC_EXECUTE chooses, MNC_SELECT opens the entry). The
// WM_MENUCHAR answer, or MNC_EXECUTE << 16 when the mnemonic matched; 0
// without a menu bar.
LRESULT menu_bar_key(HWND w, char16_t ch);

// ---- tests (nothing of this reaches APL) ----
// The next tracked popups choose these commands in turn (0: dismissed).
void menu_track_script(const std::vector<unsigned>& commands);
struct menu_track_record {
    HMENU menu;
    HWND owner;
    int x, y;
    unsigned flags, chosen;
};
const std::vector<menu_track_record>& menu_track_transcript();
// The user chooses command id from the window's menu bar (or, with
// system, its system menu): WM_INITMENU, WM_INITMENUPOPUP of each popup on
// the way, WM_MENUSELECT of each entry and of the close; then WM_COMMAND
// (WM_SYSCOMMAND) is posted when the item is enabled. False when the menu
// holds no such command.
bool platform_inject_menu_command(HWND w, unsigned id, bool system = false);
// The user presses Alt and ch: menu_bar_key's answer.
LRESULT platform_inject_menu_char(HWND w, char16_t ch);
// The owner-drawn items of a popup are measured and drawn as it opens.
void menus_reset();
