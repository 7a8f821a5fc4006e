// The shell's folder browser without a display: answered like the file
// dialogs (file_dialog.h: scripted answer, else the terminal's question row,
// else cancelled; cancelled when pop-ups are suppressed). An item list is a
// path in memory from CoTaskMemAlloc; free it with CoTaskMemFree (ILFree).
// Linux has no network or printer roots: browsing for computers or printers
// is cancelled at once.
#pragma once
#include <cstdint>

#include "file_dialog.h"

struct ITEMIDLIST;  // opaque
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x1, BIF_DONTGOBELOWDOMAIN = 0x2, BIF_STATUSTEXT = 0x4,
                   BIF_RETURNFSANCESTORS = 0x8, BIF_EDITBOX = 0x10, BIF_VALIDATE = 0x20,
                   BIF_NEWDIALOGSTYLE = 0x40, BIF_BROWSEINCLUDEURLS = 0x80, BIF_NONEWFOLDERBUTTON = 0x200,
                   BIF_BROWSEFORCOMPUTER = 0x1000, BIF_BROWSEFORPRINTER = 0x2000,
                   BIF_BROWSEINCLUDEFILES = 0x4000;
constexpr int MAX_PATH_UNITS = 260;
constexpr int CSIDL_DESKTOP = 0x0, CSIDL_PERSONAL = 0x5, CSIDL_NETWORK = 0x12, CSIDL_PRINTERS = 0x4;

typedef int (*BFFCALLBACK)(HWND, unsigned, intptr_t, intptr_t);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;   // null: the whole file system
    char16_t* pszDisplayName;     // out: the chosen item's name, MAX_PATH_UNITS units
    const char16_t* lpszTitle;    // the text above the tree (the question's prompt)
    uint32_t ulFlags;
    BFFCALLBACK lpfn;
    intptr_t lParam;
    int iImage;
};

// The chosen item (a folder, or a file with BIF_BROWSEINCLUDEFILES), or null
// when cancelled. A folder must exist and lie under pidlRoot; a name typed
// without a folder is taken under the root (else the working folder).
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* bi);
// The item's path, at most MAX_PATH_UNITS units with its NUL; 0 when it has none.
int SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, char16_t* path);
// The item list of a path (which need not exist): 0 (S_OK), or a failure
// code for an empty or relative path.
long SHParseDisplayName(const char16_t* name, PIDLIST_ABSOLUTE* out);
// A special folder's item list: the desktop and the documents folder are
// $HOME; the network and printers fail.
long SHGetFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* out);
void ILFree(PIDLIST_ABSOLUTE pidl);
