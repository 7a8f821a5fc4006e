// Windows, messages, timers, focus and painting without a display. The calls
// keep the system's names, message numbers and orders so that the GUI code
// reads as usual; nothing is ever shown. Handles come from the shared handle
// table and are never reused.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../gdi/gdi.h"

typedef HANDLE HWND;
typedef HANDLE HHOOK;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LRESULT (*WNDPROC)(HWND, unsigned, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, unsigned, uintptr_t, uint32_t);
typedef LRESULT (*HOOKPROC)(int, WPARAM, LPARAM);

// ---- messages ----
constexpr unsigned WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
                   WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
                   WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
                   WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018,
                   WM_ACTIVATEAPP = 0x001C, WM_GETMINMAXINFO = 0x0024, WM_WINDOWPOSCHANGING = 0x0046,
                   WM_WINDOWPOSCHANGED = 0x0047, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
                   WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086, WM_KEYDOWN = 0x0100,
                   WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
                   WM_SYSCHAR = 0x0106, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                   WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                   WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_PARENTNOTIFY = 0x0210,
                   WM_CAPTURECHANGED = 0x0215, WM_RENDERFORMAT = 0x0305, WM_RENDERALLFORMATS = 0x0306,
                   WM_DESTROYCLIPBOARD = 0x0307, WM_CLIPBOARDUPDATE = 0x031D, WM_USER = 0x0400, WM_APP = 0x8000;
constexpr unsigned WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0109, WM_MOUSEFIRST = WM_MOUSEMOVE,
                   WM_MOUSELAST = 0x020E;

// ---- styles ----
constexpr uint32_t WS_OVERLAPPED = 0, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
                   WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
                   WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000,
                   WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                   WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x1, WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_TOPMOST = 0x8,
                   WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200,
                   WS_EX_STATICEDGE = 0x20000, WS_EX_APPWINDOW = 0x40000;
constexpr uint32_t CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_SAVEBITS = 0x800;
constexpr int CW_USEDEFAULT = int(0x80000000);

struct WNDCLASSW {
    uint32_t style;
    WNDPROC lpfnWndProc;
    int cbClsExtra, cbWndExtra;
    uintptr_t hInstance, hIcon, hCursor;
    HBRUSH hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
};
struct CREATESTRUCTW {
    void* lpCreateParams;
    uintptr_t hInstance, hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    uint32_t style;
    const char16_t* lpszName;
    const char16_t* lpszClass;
    uint32_t dwExStyle;
};
struct MSG {
    HWND hwnd;
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t time;
    POINT pt;
};
struct WINDOWPOS {
    HWND hwnd, hwndInsertAfter;
    int x, y, cx, cy;
    unsigned flags;
};
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};
struct PAINTSTRUCT {
    HDC hdc;
    int fErase;
    RECT rcPaint;
};

uint16_t RegisterClassW(const WNDCLASSW* wc);  // 0 when the name is taken or empty
int UnregisterClassW(const char16_t* name, uintptr_t instance);
int GetClassInfoW(uintptr_t instance, const char16_t* name, WNDCLASSW* out);
int GetClassNameW(HWND w, char16_t* buffer, int size);

HWND CreateWindowExW(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int x,
                     int y, int w, int h, HWND parent, uintptr_t menu, uintptr_t instance, void* param);
int DestroyWindow(HWND w);
int IsWindow(HWND w);

// ---- the tree ----
constexpr unsigned GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;
constexpr unsigned GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
HWND GetParent(HWND w);  // the parent of a child, the owner of a popup
HWND SetParent(HWND w, HWND parent);
HWND GetWindow(HWND w, unsigned cmd);
HWND GetAncestor(HWND w, unsigned flags);
int IsChild(HWND parent, HWND w);
HWND GetDesktopWindow();
typedef int (*WNDENUMPROC)(HWND, LPARAM);
int EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);

// ---- words and text ----
constexpr int GWLP_WNDPROC = -4, GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12, GWL_STYLE = -16,
              GWL_EXSTYLE = -20, GWLP_USERDATA = -21;
constexpr int GCLP_HBRBACKGROUND = -10, GCL_STYLE = -26, GCLP_WNDPROC = -24;
intptr_t GetWindowLongPtrW(HWND w, int index);
intptr_t SetWindowLongPtrW(HWND w, int index, intptr_t value);
// The 32-bit words of the extra bytes (other indexes as the pointer-sized calls).
int32_t GetWindowLongW(HWND w, int index);
int32_t SetWindowLongW(HWND w, int index, int32_t value);
intptr_t GetClassLongPtrW(HWND w, int index);
int SetWindowTextW(HWND w, const char16_t* text);
int GetWindowTextW(HWND w, char16_t* buffer, int size);
int GetWindowTextLengthW(HWND w);

// ---- state ----
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
              SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9;
int ShowWindow(HWND w, int cmd);  // whether it was visible before
int IsWindowVisible(HWND w);
int IsIconic(HWND w);
// The window's minimised children in a row along the bottom of its client
// area; the height of the row, 0 when there are none.
unsigned ArrangeIconicWindows(HWND parent);
int IsZoomed(HWND w);
int EnableWindow(HWND w, int enable);  // whether it was disabled before
int IsWindowEnabled(HWND w);
HWND SetFocus(HWND w);  // the window that had the focus
HWND GetFocus();
HWND SetActiveWindow(HWND w);
HWND GetActiveWindow();
int SetForegroundWindow(HWND w);
HWND SetCapture(HWND w);
int ReleaseCapture();
HWND GetCapture();
// Leave tracking: the window is posted WM_MOUSELEAVE once the mouse is no
// longer over it (at once when it is not over it now); one window a thread.
struct TRACKMOUSEEVENT {
    uint32_t cbSize;
    uint32_t dwFlags;
    HWND hwndTrack;
    uint32_t dwHoverTime;
};
constexpr uint32_t TME_LEAVE = 0x2, TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000;
int TrackMouseEvent(TRACKMOUSEEVENT* t);

// ---- geometry ----
constexpr unsigned SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8,
                   SWP_NOACTIVATE = 0x10, SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40,
                   SWP_HIDEWINDOW = 0x80, SWP_NOOWNERZORDER = 0x200, SWP_NOSENDCHANGING = 0x400;
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = HWND(-1), HWND_NOTOPMOST = HWND(-2);
int SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, unsigned flags);
int MoveWindow(HWND w, int x, int y, int cx, int cy, int repaint);
int GetWindowRect(HWND w, RECT* r);  // screen coordinates
int GetClientRect(HWND w, RECT* r);
int ClientToScreen(HWND w, POINT* p);
int ScreenToClient(HWND w, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* points, unsigned n);
HWND WindowFromPoint(POINT p);
HWND ChildWindowFromPoint(HWND parent, POINT p);
// The window rectangle of a client rectangle: the exact inverse of the
// default WM_NCCALCSIZE for the same styles (scroll bars lie inside the
// client area here).
int AdjustWindowRectEx(RECT* r, uint32_t style, int menu, uint32_t ex_style);

// ---- system facts: one 1024x768 screen at 96 DPI ----
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXFIXEDFRAME = 7, SM_CYFIXEDFRAME = 8, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
              SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23,
              SM_CXSIZEFRAME = 32, SM_CYSIZEFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
              SM_CMONITORS = 80, SM_METRICS_COUNT = 100;
// how far the mouse moves, pressed, before a drag starts
constexpr int SM_CXDRAG = 68, SM_CYDRAG = 69;
int GetSystemMetrics(int index);
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8,
              COLOR_BTNFACE = 15, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_GRAYTEXT = 17,
              COLOR_BTNTEXT = 18, COLOR_COUNT = 31;
COLORREF GetSysColor(int index);
constexpr int LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12;
constexpr int ASPECTX = 40, ASPECTY = 42, ASPECTXY = 44;  // square pixels: the aspect is 1
int GetDeviceCaps(HDC dc, int index);

// ---- messages ----
LRESULT SendMessageW(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
int PostMessageW(HWND w, unsigned msg, WPARAM wp, LPARAM lp);  // from any thread
int PostThreadMessageW(uint64_t thread, unsigned msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int code);
// 0 for WM_QUIT, else 1 (-1 for a bad window filter).
int GetMessageW(MSG* m, HWND w, unsigned first, unsigned last);
constexpr unsigned PM_NOREMOVE = 0, PM_REMOVE = 1;
int PeekMessageW(MSG* m, HWND w, unsigned first, unsigned last, unsigned remove);
LRESULT DispatchMessageW(const MSG* m);
// Asked first for each message the interpreter thread's own pump takes:
// true keeps it from being translated and dispatched.
extern bool (*message_pretranslate)(const MSG* m);
int TranslateMessage(const MSG* m);
LRESULT DefWindowProcW(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
LRESULT CallWindowProcW(WNDPROC proc, HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// This program's thread number (the queue's owner).
uint64_t GetCurrentThreadId();
uint32_t GetMessageTime();

// ---- timers ----
uintptr_t SetTimer(HWND w, uintptr_t id, unsigned ms, TIMERPROC proc);
int KillTimer(HWND w, uintptr_t id);

// ---- painting ----
HDC GetDC(HWND w);  // the client area
// The whole window, its non-client area included (origin at its top-left
// corner), clipped by its ancestors' client areas.
HDC GetWindowDC(HWND w);
int ReleaseDC(HWND w, HDC dc);
HDC BeginPaint(HWND w, PAINTSTRUCT* ps);
int EndPaint(HWND w, const PAINTSTRUCT* ps);
int InvalidateRect(HWND w, const RECT* r, int erase);
int ValidateRect(HWND w, const RECT* r);
int GetUpdateRect(HWND w, RECT* r, int erase);
int UpdateWindow(HWND w);

// ---- hooks and keys ----
constexpr int WH_KEYBOARD = 2, WH_GETMESSAGE = 3, WH_CBT = 5;
// WH_GETMESSAGE's procedure gets (HC_ACTION, PM_REMOVE, the MSG*) for each
// message taken off the queue.
constexpr int HCBT_CREATEWND = 3, HCBT_DESTROYWND = 4, HCBT_ACTIVATE = 5, HCBT_SETFOCUS = 9;
constexpr int HC_ACTION = 0;
struct CBT_CREATEWNDW {
    CREATESTRUCTW* lpcs;
    HWND hwndInsertAfter;
};
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, uintptr_t instance, uint64_t thread);
int UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp);
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
// MAPVK_VK_TO_CHAR: a dead key's character with the top bit set, 0 for a
// live key (the layer's layout maps only dead keys).
constexpr unsigned MAPVK_VK_TO_CHAR = 2;
unsigned MapVirtualKeyW(unsigned code, unsigned type);
constexpr unsigned WM_DEADCHAR = 0x0103;
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
              VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B,
              VK_CAPITAL = 0x14, VK_SPACE = 0x20, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
              VK_DELETE = 0x2E, VK_F1 = 0x70;
constexpr unsigned MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;

// ---- the interpreter's side ----
// The semaphore posted whenever this thread's queue gains a message or a
// timer is set: waits of the interpreter include it so that messages are
// pumped while it waits.
int message_queue_semaphore();
// Translates and dispatches every message this thread's queue holds now,
// each offered to message_pretranslate first; returns when none is left.
void message_queue_pump();
// The same, leaving the messages numbered kept (0: none) in the queue.
void message_queue_pump_keeping(unsigned kept);
// 1 when this thread's queue holds something the pump would take now (a
// sent or posted message, a quit, a due timer, a window to paint); runs none
// of it.
int message_queue_waiting();
// The earliest due time (monotonic ms) of this thread's timers, 0 when none.
uint64_t message_next_timer_due();
// The hidden window of this thread that receives the program's own
// notifications; its messages go to handler (when set) and else to the
// default procedure.
HWND notification_window();
void notification_window_set_handler(WNDPROC handler);

// ---- tests (nothing of this reaches APL) ----
// A test clock instead of CLOCK_MONOTONIC, moved by hand.
void platform_clock_use_test(bool on, uint64_t start_ms = 0);
void platform_clock_advance(uint64_t ms);
uint64_t platform_clock_now();
void platform_set_metric(int index, int value);
void platform_set_sys_color(int index, COLORREF colour);
void platform_reset_facts();
// Input as the user would give it: the key state changes at once and the
// messages are posted to the focus window (keys) or to the capture or the
// window under the point (mouse, screen coordinates).
void platform_inject_key(int vk, bool down, char16_t ch = 0);
void platform_inject_mouse(unsigned msg, int x, int y, unsigned keys);
// Makes a key of the layout dead with its character (0: live again).
void platform_set_dead_key(int vk, char16_t ch);
// The pixels of a top-level window's surface (its whole window rectangle).
const std::vector<uint32_t>* platform_window_pixels(HWND top, int* width, int* height);
// Destroys every window and forgets classes, hooks, timers and queues of
// this thread.
void platform_windows_reset();
