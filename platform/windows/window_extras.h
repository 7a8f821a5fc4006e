// Deferred positioning, scrolling and redrawing of windows, window
// placement, layered attributes, the caret and the mouse cursor.
#pragma once
#include "winapi.h"

// ---- deferred positioning: the moves are made together at the end ----
typedef HANDLE HDWP;
HDWP BeginDeferWindowPos(int count);
// The same or a grown handle; 0 (and the whole set dropped) on a bad window.
HDWP DeferWindowPos(HDWP d, HWND w, HWND after, int x, int y, int cx, int cy, unsigned flags);
int EndDeferWindowPos(HDWP d);

// ---- scrolling and redrawing ----
constexpr unsigned SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4;
// Children are moved when rect is null (ScrollWindow) or with
// SW_SCROLLCHILDREN; the uncovered area is made invalid.
int ScrollWindow(HWND w, int dx, int dy, const RECT* rect, const RECT* clip);
int ScrollWindowEx(HWND w, int dx, int dy, const RECT* rect, const RECT* clip, HRGN update, RECT* updated,
                   unsigned flags);
constexpr unsigned RDW_INVALIDATE = 0x1, RDW_INTERNALPAINT = 0x2, RDW_ERASE = 0x4, RDW_VALIDATE = 0x8,
                   RDW_NOINTERNALPAINT = 0x10, RDW_NOERASE = 0x20, RDW_NOCHILDREN = 0x40, RDW_ALLCHILDREN = 0x80,
                   RDW_UPDATENOW = 0x100, RDW_ERASENOW = 0x200, RDW_FRAME = 0x400, RDW_NOFRAME = 0x800;
int RedrawWindow(HWND w, const RECT* rect, HRGN rgn, unsigned flags);

// ---- placement (screen coordinates: the work area is the screen) ----
constexpr unsigned WPF_SETMINPOSITION = 0x1, WPF_RESTORETOMAXIMIZED = 0x2;
struct WINDOWPLACEMENT {
    unsigned length, flags, showCmd;
    POINT ptMinPosition, ptMaxPosition;
    RECT rcNormalPosition;
};
int GetWindowPlacement(HWND w, WINDOWPLACEMENT* wp);  // 0 unless length is the record's size
int SetWindowPlacement(HWND w, const WINDOWPLACEMENT* wp);

// ---- layered windows: only with WS_EX_LAYERED ----
constexpr uint32_t LWA_COLORKEY = 0x1, LWA_ALPHA = 0x2;
int SetLayeredWindowAttributes(HWND w, COLORREF key, uint8_t alpha, uint32_t flags);
int GetLayeredWindowAttributes(HWND w, COLORREF* key, uint8_t* alpha, uint32_t* flags);

// ---- the caret: one for the thread, owned by a window ----
int CreateCaret(HWND w, HBITMAP bitmap, int width, int height);  // made hidden
int DestroyCaret();
int ShowCaret(HWND w);
int HideCaret(HWND w);
int SetCaretPos(int x, int y);
int GetCaretPos(POINT* p);
// Tests: the caret's owner (0 for none), its rectangle in the owner's
// client coordinates, and whether it shows.
HWND platform_caret(RECT* r, bool* shown);

// ---- the mouse cursor ----
typedef HANDLE HCURSOR;
typedef HANDLE HICON;
HCURSOR SetCursor(HCURSOR c);  // the one before
HCURSOR GetCursor();
int ShowCursor(int show);  // the display count after the change
int GetCursorPos(POINT* p);
int SetCursorPos(int x, int y);
// Whether the mouse, pressed at the screen point start, leaves the drag
// rectangle around it before the button comes up. Only input already
// queued counts (taken off the queue): a press with none after it is a click.
int DragDetect(HWND w, POINT start);
// The default answer to WM_SETCURSOR: a parent that answers true decides;
// in the client area the class cursor is set, elsewhere the arrow.
LRESULT window_default_setcursor(HWND w, WPARAM wp, LPARAM lp);
// The system menu's Move (SC_MOVE) and Size (SC_SIZE plus an edge code)
// commands: the window follows the queued mouse input from the screen
// point in lp (the cursor when 0) (size_move.cpp).
LRESULT window_size_move_loop(HWND w, WPARAM cmd, LPARAM lp);
// The message number of a name (the same for the same name, without regard
// to case); 0 for no name.
unsigned RegisterWindowMessageW(const char16_t* name);
// The thread whose queue serves the window, 0 when it is none (no process
// number is given here).
uint64_t GetWindowThreadProcessId(HWND w, uint32_t* process);

// A count that moves whenever a window is made or a window's enabled state
// changes, so that a caller that set every window's state can tell whether
// it still stands.
uint64_t window_enable_changes();
