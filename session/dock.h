// The docking manager: dockable tool windows (dockers), the windows they dock
// into (hosts), and the moves between floating and docked.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"

struct splitter_drop_record;

// Docker flags.
enum : uint32_t {
    DKF_VERTICAL = 0x1, DKF_DOCKABLE = 0x8, DKF_MIN_BUTTON = 0x10, DKF_MAX_BUTTON = 0x20, DKF_CLOSE_BUTTON = 0x40,
    DKF_FAR_CAPTION = 0x80, DKF_SYSTEM_COLOURS = 0x100, DKF_CAPTION_HIDDEN = 0x200, DKF_ABOVE_SESSION = 0x400,
    DKF_OWN_EDGE = 0x800, DKF_NO_SEPARATORS = 0x1000, DKF_NO_SUFFIX = 0x2000, DKF_NO_ABOVE_ITEM = 0x4000,
    DKF_TRANSIENT = 0x8000, DKF_NO_MENU = 0x10000, DKF_DOCKED = 0x20000, DKF_NO_NONCLIENT = 0x40000,
    DKF_MDI_CHILD = 0x80000, DKF_NO_HIDE_ITEM = 0x100000, DKF_OWNER_DRAWN = 0x200000, DKF_NO_ACTIVATE = 0x400000,
};

// Sides: bit 4 left or right, bit 8 the far side.
enum : uint32_t { DOCK_TOP = 3, DOCK_LEFT = 6, DOCK_BOTTOM = 9, DOCK_RIGHT = 12 };
constexpr uint32_t DOCK_SIDE_HORIZONTAL = 4, DOCK_SIDE_FAR = 8;

// Host flags (DHF_KEEP_PLACE: the host places what docks into it, not the drop).
enum : uint32_t { DHF_NO_SPLIT = 0x1, DHF_ANSWERED = 0x2, DHF_KEEP_PLACE = 0x4, DHF_MDI = 0x8 };

// Keys of the development windows.
enum : uint32_t {
    DOCK_KEY_SESSION = 0x80000000, DOCK_KEY_DEBUGGER = 0x80000001, DOCK_KEY_SISTACK = 0x80000002,
    DOCK_KEY_STATUS = 0x80000004, DOCK_KEY_EDITOR = 0x80000008, DOCK_KEY_EXPLORER = 0x80000020,
    DOCK_KEY_THREADS = 0x80000100, DOCK_KEY_SPY = 0x80000200, DOCK_KEY_TOKEN_POOL = 0x80000400,
    DOCK_KEY_LANGUAGE_BAR = 0x80000800, DOCK_KEY_TABS = 666,
};

// Messages of the docking protocol.
enum : unsigned {
    DKM_SHOWN = 5120, DKM_KEY = 5122, DKM_RESTORE_LAYOUT = 5123, DKM_CLIENT = 5124, DKM_SAVE_STATE = 5125,
    DKM_FIT_CLIENT = 5126, DKM_REPAINT_CAPTION = 5127, DKM_FOCUS = 5128, DKM_SHOW_MENU = 5129,
    DKM_TAKE_OVER = 5139, DKM_SIDE_RECT = 5138, DKM_BEGIN_DRAG = 5170, DKM_FLAGS_ANSWER = 5171,
    DKM_SET_CLIENT = 5172, DKM_NO_SAVE = 5173, DKM_GET_FLOAT_RECT = 5174, DKM_STORE_FLAGS = 5175,
    DKM_STORE_FLAGS2 = 5176, DKM_MENU = 5177, DKM_EDGE = 5184, DKM_CTRL_TAB = 5185, DKM_DRAG_OPTION = 5188,
    DKM_DETACH = 5190, DKM_SET_DOCKABLE = 5191, DKM_PLACED = 5192, DKM_KEPT = 5193, DKM_RESEND_LIMITS = 5200,
    DKM_PANE_SIZE = 5141, DKM_PARENT = 5142, DKM_RECREATE = 5143, DKM_MIN_SIZE = 5152, DKM_MAX_SIZE = 5153,
    DKM_RESTORE_PANE = 5154, DKM_ACTIVATE = 5157, DKM_REPLACEMENT = 5158, DKM_LEAVING = 5159,
    DKM_HOST_MENU = 2221, DKM_CAPTION_DIFF = 2225, DKM_FOCUS_DOCKED = 2226,
    DKM_ACCEPTS = 3124, DKM_DROP_TARGET = 3125, DKM_OFFER = 3126, DKM_MOVE_TO = 3129,
};

// Per-window data slots.
enum : int32_t { DOCK_SLOT_DOCKER = 14, DOCK_SLOT_HOST = 15, DOCK_SLOT_TOOLTIP = 56, DOCK_SLOT_GUARD = 57,
                 DOCK_SLOT_OLD_PROC = 81 };

// A request to dock: side and flags, the target in screen coordinates and
// extra style bits for the new window.
struct dock_request {
    uint32_t side;
    RECT rect;
    uint32_t style;
};

constexpr int32_t DOCK_DEFAULT = int32_t(0x80000000);

// What a docker's creation callback is handed.
struct dock_create_request {
    int32_t x, y, width, height;   // DOCK_DEFAULT: the default
    HWND parent;                   // the host, or null when floating
    uint32_t style;
    int32_t option;
    POINT cursor;
    uint32_t host_flags;
    const dock_request* request;
    HMENU menu;
};

typedef HWND (*docker_create_fn)(uint32_t key, dock_create_request* request);

struct docker {
    docker* next;
    uint32_t flags;
    uint32_t side;
    uint32_t split_state;
    docker_create_fn create;
    HWND* window_var;        // where the current window is published
    HWND own_window;
    HWND client;
    HMENU menu;
    char16_t* name;          // owned
    int32_t option;
    int32_t caption_thickness;   // -n: GetSystemMetrics(n)
    uint32_t key;
};

struct dock_host_record {
    uint32_t mask;           // key AND mask equal to key: accepted
    WNDPROC previous;
    HWND client;
    HMENU menu;
    uint32_t layout_key;
    uint32_t flags;
};

// ---- the docker list (dock_registry.cpp) ----
docker* docker_register(HWND* window_var, const char16_t* name, docker_create_fn create, uint32_t key, uint32_t flags,
                        uint32_t side);
docker* docker_register_window(HWND w, docker_create_fn create, uint32_t key, uint32_t flags);
void docker_unregister(uint32_t key);
docker* docker_find_by_key(uint32_t key);
docker* docker_find_by_name(const char16_t* name);   // case-insensitive
int docker_index(uint32_t key);
docker* docker_at_index(int i);
void docker_set_menu(uint32_t key, HMENU menu);
docker* docker_of_window(HWND w);
HWND docker_window(const docker* d);
void docker_unregister_all();
// The start-up dockers of the development windows, each with its creation callback (null: none yet).
void dock_register_startup(docker_create_fn (*callback_for)(uint32_t key));

// ---- the stored docking records of the session (dock_store.cpp) ----
// The stored flag word of a key, -1 when none is stored.
int32_t dock_stored_flags(uint32_t key);
void dock_store_flags(uint32_t key, uint32_t flags);
// The stored floating rectangle (100, 100, 800, 500 without one); whether one was stored.
bool dock_default_rect(uint32_t key, RECT* r, uint32_t* show_style);
void dock_store_placement(uint32_t key, HWND w);
void dock_store_layout(uint32_t key, const uint8_t* block, uint64_t length);
// The stored layout (borrowed), its length in *length; null when none.
const uint8_t* dock_stored_layout(uint32_t key, uint64_t* length);
void dock_state_clear();
// Lends the splitter layouts and dockers to the objects' dock states.
void dock_store_engine_install();
// GUI objects as dockers and hosts (dock_objects.cpp). A GUI object's host
// keeps its layout under this mark and its number.
constexpr uint32_t DOCK_OBJECT_HOST_KEYS = 0x40000000;
void dock_objects_install();
// Asked by a host before a drop target is worked out (false refuses the
// dragged window), and told of the target it proposes, which it may change.
extern bool (*dock_host_accepts_hook)(HWND host, HWND dragged);
extern void (*dock_host_move_hook)(HWND host, HWND dragged, splitter_drop_record* target);

// ---- hosts and placing (dock_host.cpp, dock_place.cpp) ----
bool dock_attach_record(HWND w, uint32_t key, uint32_t mask, HWND client, HMENU menu, uint32_t host_flags);
dock_host_record* dock_host_of(HWND w);
HWND docker_show(HWND host, uint32_t key, const RECT* rect);
HWND dock_show_key(HWND host, uint32_t key);
HWND dock_place(HWND current, HWND host, const dock_request* request, docker* d, bool create_split);
HWND dock_create_in_host(HWND host, uint32_t key, const RECT* place, uint32_t request_flags);
HWND dock_window_by_name(const char16_t* name, const char16_t* target, uint32_t request_flags, int size,
                         uint32_t show_flags);
void dock_close_by_name(const char16_t* name);
void dock_reset_all();
int explorer_pane_collapsed(int ignored);
bool is_child_window(HWND w);
int dock_begin_drag(HWND w);
// Filled by the session: when the mouse leaves the drag threshold around
// start, runs the drag of w (the docker's option and key) and answers true.
extern bool (*dock_drag_loop)(HWND w, int32_t option, uint32_t key, POINT start);
void dock_children_reparent(HWND old_parent, HWND new_parent);
void dock_window_list_menu(HWND w, HMENU menu);
bool dock_is_docked(HWND w);
void dock_pane_command(HWND w, int mode);   // 128 minimise, 256 maximise, 0 restore
void dock_send_size_limits(HWND w);
// Toggling Dockable or Above Session from the docker menu.
void dock_toggle_flag(HWND w, uint32_t flag);
void dock_save_reminder();

// Told of every docker's window dock_place has shown (the terminal's views).
extern void (*dock_shown_hook)(HWND w, const docker* d);

// ---- the docked-window procedure (dock_window.cpp) ----
void dock_install_window_proc(HWND w, docker* d);

// ---- focus and Ctrl+Tab (dock_hooks.cpp) ----
void dock_init();
void dock_exit();
void dock_refresh_focus(HWND w);
// Whether the focus lies in w (the window itself or inside it).
bool dock_window_active(HWND w, HWND focus);
// The Ctrl+Tab step from the focus window; whether the key was taken.
bool dock_ctrl_tab();

// Cuts r to the strip a docked window takes on a side: size pixels, or a
// quarter of the height (top, bottom) or width (left, right) plus 3.
void dock_strip(RECT* r, uint32_t side, int size);
