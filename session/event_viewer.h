// The Event Viewer (the docker "Spy"): its state and settings, the filter
// the event code asks, the rows it adds and its window.
#pragma once
#include <cstdint>
#include "dock.h"

struct event_viewer_line;

// Object filter bits.
enum : uint32_t {
    SPY_PARENT = 0x1, SPY_DESCENDANTS = 0x2, SPY_THREAD = 0x4, SPY_ALL = 0x8, SPY_BY_CLASS = 0x10,
    SPY_HIGH_EVENTS = 0x40,
};
// Commands of its menus.
enum : unsigned {
    SPY_CMD_CLOSE = 10, SPY_CMD_CLEAR = 11, SPY_CMD_OPTIONS = 12, SPY_CMD_TOPMOST = 13, SPY_CMD_PAUSE = 14,
    SPY_CMD_APL_FONT = 15, SPY_CMD_MODE_QUEUES = 769, SPY_CMD_MODE_EVENTS = 770, SPY_CMD_MODE_QUEUED = 772,
    SPY_CMD_COPY = 872, SPY_CMD_SELECT_ALL = 873, SPY_CMD_EDIT = 880, SPY_CMD_COLUMN = 1024, SPY_CMD_FLASH = 1536,
    SPY_CMD_SAME_OBJECT = 1537,
    SPY_CMD_SAME_EVENT = 1538, SPY_CMD_SAME_BOTH = 1539, SPY_CMD_HIDE_EVENT = 1540, SPY_CMD_DISCARD = 1541,
};
constexpr int SPY_LIST_ID = 100;
constexpr int SPY_COLUMNS = 10;
constexpr int SPY_DEFAULT_ROWS = 500;

struct event_viewer_state {
    HWND window;              // null while closed
    int paused, topmost, apl_font;
    int mode;                 // 1 the queues, 2 events as they occur, 4 as queued
    uint32_t object_flags;
    int selected_object;      // 0: none
    int32_t selected_serial;
    uint8_t events[128];      // bit n of byte n/8: event n (below 1000) shown
    uint8_t types[128];       // per class number: its objects shown
    int max_rows;
};
extern event_viewer_state spy;

// Whether the viewer shows the event of the object for a kind of note.
bool spy_wants_event(int object, int event, int kind);
// Adds the row (and one more for each further parameter line), dropping the
// oldest rows beyond the maximum.
void spy_add_event(const event_viewer_line& line);
// The viewer's list: rows wait until a message reaches it (or it is drawn).
void spy_list_attach(HWND list);
// The list moved to another window: the next row looks it up again.
void spy_list_forget();
// The waiting rows put into the list now.
void spy_flush_rows();
// In mode 1: the list emptied and filled from the queues.
void spy_show_queues();
// Focuses the viewer, or opens it through the docking layer.
void spy_open();
HWND spy_list();

// Settings: read at creation, written when it closes and when the options apply.
void spy_settings_default();
void spy_settings_load();
void spy_settings_save();
// Recording follows the window and the pause.
void spy_recording_update();

HWND spy_create(uint32_t key, dock_create_request* request);
// The viewer's pop-up for a menu row (its commands with their marks).
HMENU spy_popup_menu();
// The columns menu: one item per column (command 1024 + its index), checked while shown.
HMENU spy_columns_menu();
void event_viewer_install();

// The selected rows' objects and actions.
// The object of a queued event by its sequence number, 0 when none is held.
int spy_held_object(int32_t sequence);
// The row's object: its held event's, else the one its name names; 0 for none.
int spy_row_object(HWND list, int row);
// Whether the object has a rectangle on the screen.
bool spy_object_shown(int object);
// Inverts a frame around each object on its form, times times.
void spy_flash_objects(const int* objects, int n, int times);
extern int spy_flash_pause_ms;
void spy_flash_rows(HWND list);
// Opens an editor on each selected row's callback; the count opened.
int spy_edit_actions(HWND list);

// The options sheet (modal); true when applied.
bool spy_options_sheet(HWND owner);
// The same page without the modal loop (the finder is driven by the mouse).
HWND spy_options_page(HWND owner);
// The object dialog: the object chosen (given one first selected), 0 for none.
int spy_object_dialog(HWND owner, int given);
// The count line of the options page.
void spy_options_count_text(int checked, int all, char16_t* out, size_t room);
