// The session frame "TavrelSessionForm" and its pane "TavrelSession" on the
// window layer, and the one-time registration of every development window's
// class with this interpreter's name suffix.
#include "session_frame.h"
#include <cstdio>
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/screenstate.h"
#include "../apl/dudav/src/util.h"
#include "colour_preview_keys.h"
#include "session_fonts.h"
#include "editor_bars.h"
#include "session_commands.h"
#include "session_menu.h"
#include "link_save.h"
#include "mouse_select.h"
#include "pause_mode.h"
#include "session_view.h"
#include "session_log.h"
#include "value_tip.h"
#include "dock_caption.h"
#include "../gui/hotkey_field.h"
#include "../gui/recent_ws.h"
#include "../gui/window_classes.h"
#include "../platform/com/ole_drop.h"
#include "../platform/dialogs/questions.h"
#include "../platform/gdi/gdi.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/controls.h"
#include "editor_status_bars.h"

HWND session_frame = 0;
void (*session_frame_close_hook)(HWND) = nullptr;
void (*session_pane_drop_target_hook)(HWND) = nullptr;

namespace {

HWND create_plain(uint32_t ex, const char16_t* cls, const char16_t* title, uint32_t style, int x, int y, int w,
                  int h, HWND parent) {
    return CreateWindowExW(ex, cls, title, style, x, y, w, h, parent, 0, 0, nullptr);
}
void leave_plain(unsigned code) { leave_interpreter(code); }

constexpr uint32_t CS_DROPSHADOW = 0x00020000;
constexpr int TOOL_BAND = 30, STATUS_BAND = 24;   // pixels above and below the pane
constexpr int CREATE_TRIES = 10;
int fitted_rows = 0, fitted_cols = 0;   // the cells the pane was last given

enum icon_kind { NO_ICON, APP_ICON, NAVIG_ICON, TRACE_ICON };
enum back_kind { NO_BACK, FACE_BACK, BLACK_BACK };

struct class_row {
    const char16_t* base;
    uint32_t style;
    int extra;
    icon_kind icon;
    back_kind back;
    WNDPROC proc;   // null: the default procedure until a module gives one
};

LRESULT frame_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp);
LRESULT pane_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp);

class_row rows[] = {
    {u"TavrelNavigator", 0, 0, NAVIG_ICON, NO_BACK, nullptr},
    {u"TavrelSpy", 0, 0, APP_ICON, FACE_BACK, nullptr},
    {u"TavrelOutput", 0, 0, APP_ICON, FACE_BACK, nullptr},
    {u"TavrelSessionForm", CS_DBLCLKS, 0, APP_ICON, NO_BACK, frame_proc},
    {u"TavrelSession", CS_DBLCLKS, 0, NO_ICON, NO_BACK, pane_proc},
    {u"TavrelSM", CS_DBLCLKS, 0, APP_ICON, BLACK_BACK, nullptr},
    {u"TavrelSMObj", 0, 0, NO_ICON, NO_BACK, nullptr},
    {u"TavrelLine", CS_DROPSHADOW, 16, NO_ICON, NO_BACK, nullptr},
    {u"TavrelRuler", 0, 0, NO_ICON, NO_BACK, ruler_window_proc},
    {u"TavrelDebugger", 0, 0, APP_ICON, NO_BACK, nullptr},
    {u"TavrelTracer", 0, 0, NO_ICON, NO_BACK, nullptr},
    {u"TavrelEditor", 0, 0, APP_ICON, NO_BACK, nullptr},
    {u"TavrelSIstack", 0, 0, APP_ICON, NO_BACK, nullptr},
    {u"TavrelThreads", 0, 0, APP_ICON, NO_BACK, nullptr},
    {u"TavrelTPool", 0, 0, APP_ICON, NO_BACK, nullptr},
    {u"TavrelTraceForm", 0, 4, TRACE_ICON, NO_BACK, nullptr},
    {u"TavrelTraceFormPopup", CS_DROPSHADOW, 4, NO_ICON, NO_BACK, nullptr},
    {u"TavrelTraceContainer", 0, 0, NO_ICON, NO_BACK, nullptr},
    {u"TavrelTrace", CS_DBLCLKS, 4, NO_ICON, NO_BACK, nullptr},
    {u"TavrelColorPick", 0, 0, NO_ICON, NO_BACK, nullptr},
    {u"TavrelPalette", CS_SAVEBITS, 30, NO_ICON, FACE_BACK, nullptr},
    {u"TavrelLanguageBar", 0, 8, APP_ICON, FACE_BACK, nullptr},
};
constexpr int ROW_COUNT = int(sizeof rows / sizeof rows[0]);

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

HICON icon_of(icon_kind k) {
    HMODULE self = GetModuleHandleW(nullptr);
    switch (k) {
        case APP_ICON: return LoadIconW(self, u"AplIcon");
        case NAVIG_ICON: return LoadIconW(self, u"NavigIcon");
        case TRACE_ICON: return LoadIconW(self, edit_only_mode ? u"EditOnlyIcon" : u"AplIcon");
        default: return 0;
    }
}

HBRUSH back_of(back_kind k) {
    switch (k) {
        case FACE_BACK: return HBRUSH(uintptr_t(COLOR_BTNFACE + 1));   // a system colour, one above its index
        case BLACK_BACK: return HBRUSH(GetStockObject(BLACK_BRUSH));
        default: return 0;
    }
}

// Ten tries, then the message and exit code 8.
HWND create_tried(uint32_t ex, const char16_t* base, const char16_t* title, uint32_t style, int x, int y, int w,
                  int h, HWND parent) {
    for (int i = 0; i < CREATE_TRIES; i++) {
        // the buffer of instance_class_name is shared: name it afresh each try
        if (HWND made = frame_services.create(ex, instance_class_name(base), title, style, x, y, w, h, parent))
            return made;
    }
    char16_t text[320];
    const char* fmt =
        "Tavrel APL is unable to start; this may be due to a temporary operating system issue.\n\n"
        "Please start Tavrel APL again.\n\nError is: CreateWindowEx failed with error %d";
    char narrow[320];
    snprintf(narrow, sizeof narrow, fmt, 0);   // the layer keeps no system error code
    int n = 0;
    for (; narrow[n] && n < 319; n++) text[n] = char16_t(narrow[n]);
    text[n] = 0;
    MessageBoxW(0, text, u"Tavrel APL-64", MB_OK | MB_ICONHAND);
    frame_services.leave(8);
    return 0;
}

void place_pane(HWND frame) {
    if (!session_pane_window) return;
    RECT c;
    GetClientRect(frame, &c);
    int h = c.bottom - c.top - TOOL_BAND - STATUS_BAND;
    MoveWindow(session_pane_window, 0, TOOL_BAND, c.right - c.left, h > 0 ? h : 0, 1);
}

LRESULT frame_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE:
            session_frame = w;
            create_session_pane(w);   // its failure does not come back
            return 0;
        case WM_SIZE:
            place_pane(w);
            return 0;
        case 3031:
            // docked windows share the area between the two bands
            if (RECT* r = reinterpret_cast<RECT*>(lp)) {
                r->top += TOOL_BAND;
                r->bottom -= STATUS_BAND;
                if (r->bottom < r->top) r->bottom = r->top;
            }
            return 1;
        case WM_SETFONT:
            session_font_change(HFONT(wp));
            return 0;
        case 0x001A:   // WM_SETTINGCHANGE: every window shows its status afresh
            editor_for_each_window([](int key, int) { return window_status_refresh(key); }, 0);
            return DefWindowProcW(w, m, wp, lp);
        case WM_SYSCOLORCHANGE:
            // the caption buttons take the new button colours
            dock_caption_bitmap_load();
            return DefWindowProcW(w, m, wp, lp);
        case WM_COMMAND:
            // a menu item's command; a GUI object's number is the object model's
            session_command(int(wp & 0xFFFF));
            return 0;
        case WM_INITMENUPOPUP:
            session_menu_states(HMENU(wp));
            // the File menu shows the recent workspaces while it is open;
            // paused, they are grayed with the rest
            recent_ws_menu_add(HMENU(wp));
            if (session_pause_mode) session_menu_states(HMENU(wp));
            return 0;
        case WM_UNINITMENUPOPUP:
            if (HMENU(wp) == recent_ws_menu()) recent_ws_menu_remove();
            return 0;
        case WM_MENUSELECT:
            if ((wp >> 16) == 0xFFFF && !lp) recent_ws_menu_remove();   // the menu closed
            return DefWindowProcW(w, m, wp, lp);
        case RECENT_WS_MESSAGE:
            session_recent_chosen(int(wp), reinterpret_cast<char32_t*>(lp));
            return 0;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_CLOSE) return SendMessageW(w, WM_CLOSE, 0, 0);
            return DefWindowProcW(w, m, wp, lp);
        case WM_CLOSE:
            // the exit question is the hook's; without one the session ends as )OFF does
            if (session_frame_close_hook) session_frame_close_hook(w);
            else session_command(16392);
            return 0;
        case WM_DESTROY:
            if (session_frame == w) session_frame = 0;
            return 0;
        default: return DefWindowProcW(w, m, wp, lp);
    }
}

LRESULT pane_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) {
        RevokeDragDrop(w);
        if (session_pane_window == w) session_pane_window = 0;
    }
    // paused, the session takes no keys but Pause
    if (pause_drops_key(m, wp)) return 0;
    // a scheme's hot key shows its colours while it is held
    if (colour_preview_key(m, wp, lp)) return 0;
    if (m == WM_KEYDOWN && (wp & 0xFF) == VK_PAUSE) toggle_pause(w);
    // a pointer resting on a name shows its value
    if (m == WM_MOUSEMOVE) value_tip_arm(w);
    if (m == WM_TIMER && wp == VALUE_TIP_TIMER) {
        value_tip_timer(w);
        return 0;
    }
    switch (m) {
        case WM_LBUTTONDOWN: {
            POINT p{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))};
            // Alt makes the selection a block
            selection_mouse_start(w, m, p, GetKeyState(VK_MENU) < 0);
            return 0;
        }
        case WM_VSCROLL:
            // line steps; the terminal drives every other scroll
            if ((wp & 0xFFFF) == SB_LINEUP || (wp & 0xFFFF) == SB_LINEDOWN)
                session_vscroll(0, (wp & 0xFFFF) == SB_LINEUP ? -1 : 1);
            return 0;
        case WM_HSCROLL:
            if ((wp & 0xFFFF) == SB_LINELEFT && session.left_column > 0) session.left_column--, session.redraw = 1;
            else if ((wp & 0xFFFF) == SB_LINERIGHT) session.left_column++, session.redraw = 1;
            return 0;
        default: break;
    }
    return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

session_frame_services frame_services = {create_plain, leave_plain};

HWND session_pane() { return session_pane_window; }

int session_class_count() { return ROW_COUNT; }
const char16_t* session_class_base(int i) { return i >= 0 && i < ROW_COUNT ? rows[i].base : nullptr; }

bool set_session_class_proc(const char16_t* base, session_class_proc proc) {
    for (class_row& r : rows)
        if (same(r.base, base)) {
            r.proc = proc;
            // registered already (at start-up): registered again with it
            WNDCLASSW wc{};
            if (!GetClassInfoW(program_instance(), instance_class_name(base), &wc)) return true;
            if (!UnregisterClassW(instance_class_name(base), program_instance())) return false;
            // the name stays on the list of classes unregistered at exit
            wc.lpfnWndProc = proc ? proc : DefWindowProcW;
            wc.hInstance = program_instance();
            wc.lpszClassName = instance_class_name(base);
            return RegisterClassW(&wc) != 0;
        }
    return false;
}

int register_session_classes() {
    for (const class_row& r : rows) {
        WNDCLASSW wc{};
        wc.style = r.style;
        wc.lpfnWndProc = r.proc ? r.proc : DefWindowProcW;
        wc.cbWndExtra = r.extra;
        wc.hIcon = icon_of(r.icon);
        wc.hCursor = LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW));
        wc.hbrBackground = back_of(r.back);
        wc.lpszClassName = r.base;
        if (!register_class_from_record(&wc)) return 0;
    }
    // the configuration pages' hot-key fields
    if (!hotkey_register_class()) return 0;
    return 1;
}

void session_frame_size(int rows_wanted, int cols_wanted, int* width, int* height) {
    RECT r = {0, 0, cols_wanted * session_cell_width, rows_wanted * session_row_height};
    bool menu = session_frame && GetMenu(session_frame);
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, menu, 0);
    *width = r.right - r.left + GetSystemMetrics(SM_CXVSCROLL);
    *height = r.bottom - r.top + TOOL_BAND + STATUS_BAND;
}

void create_session_window(int rows_wanted, int cols_wanted) {
    if (session_frame) return;
    session_fonts_init(true);
    if (rows_wanted <= 0 || cols_wanted <= 0) {
        rows_wanted = term_state.session_rows;
        cols_wanted = term_state.session_cols;
    }
    fitted_rows = rows_wanted;
    fitted_cols = cols_wanted;
    SIZE s;
    session_frame_size(rows_wanted, cols_wanted, &s.cx, &s.cy);
    HWND made = create_tried(0, u"TavrelSessionForm", u"Tavrel APL-64", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, s.cx, s.cy,
                 0);
    if (made) session_frame = made;
}

HWND create_session_pane(HWND frame) {
    colour_preview_install();
    RECT c;
    GetClientRect(frame, &c);
    int h = c.bottom - c.top - TOOL_BAND - STATUS_BAND;
    session_pane_window = create_tried(WS_EX_CLIENTEDGE, u"TavrelSession", u"",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, TOOL_BAND,
                                       c.right - c.left, h > 0 ? h : 0, frame);
    // text dragged in from elsewhere lands in the log
    if (session_pane_window && session_pane_drop_target_hook) session_pane_drop_target_hook(session_pane_window);
    return session_pane_window;
}

void session_frame_fit(int rows_wanted, int cols_wanted) {
    if (!session_frame || rows_wanted <= 0 || cols_wanted <= 0) return;
    fitted_rows = rows_wanted;
    fitted_cols = cols_wanted;
    SIZE s;
    session_frame_size(rows_wanted, cols_wanted, &s.cx, &s.cy);
    SetWindowPos(session_frame, 0, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    place_pane(session_frame);
}

namespace {

bool class_is(HWND w, const char16_t* base, bool prefix_only) {
    char16_t name[256];
    int n = GetClassNameW(w, name, 256);
    if (n <= 0) return false;
    const char16_t* want = prefix_only ? base : instance_class_name(base);
    int i = 0;
    for (; want[i]; i++)
        if (i >= n || name[i] != want[i]) return false;
    return prefix_only || i == n;
}

}  // namespace

bool is_trace_form_popup(HWND w) { return class_is(w, u"TavrelTraceFormPopup", true); }
bool is_trace_form(HWND w) { return class_is(w, u"TavrelTraceForm", false); }
bool is_trace_window(HWND w) { return class_is(w, u"TavrelTrace", false) || class_is(w, u"TavrelTraceForm", false); }

void session_frame_refit() { session_frame_fit(fitted_rows, fitted_cols); }

void session_frame_destroy() {
    if (session_frame) DestroyWindow(session_frame);
    session_frame = 0;
    session_pane_window = 0;
}
