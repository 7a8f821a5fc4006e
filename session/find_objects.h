// The Find Objects tool: a modeless sheet of three criteria pages, its
// results list with the object list's columns and a status line; it runs
// the workspace search and keeps its hits valid as the workspace changes.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"

struct pocket;
struct search_request;

// Control numbers the sheet and its pages share.
constexpr int
    FO_NAMED = 100, FO_LOOK_IN = 102, FO_OWNER = 103, FO_FROM = 104, FO_TO = 106, FO_MIN_SIZE = 107,
    FO_MAX_SIZE = 108, FO_MONTHS = 110, FO_MONTHS_UPDOWN = 111, FO_DAYS = 114, FO_DAYS_UPDOWN = 115,
    FO_SIZE_AND = 118, FO_SIZE_UNIT = 119, FO_EXTRA = 120, FO_EXTRA_LABEL = 121, FO_FIND_NOW = 150,
    FO_STOP = 151, FO_NEW_SEARCH = 152, FO_CLOSE = 160, FO_LIST = 190, FO_STATUS = 31, FO_TEXT = 4100,
    FO_MATCH_CASE = 202, FO_REGEX = 204, FO_WHOLE_WORD = 216, FO_SYMBOL = 208, FO_WRAP = 16584,
    FO_WORKSPACE = 201, FO_SESSION = 232, FO_MODIFIED = 456, FO_ANY_DATE = 1224, FO_BETWEEN = 712,
    FO_LAST_MONTHS = 264, FO_LAST_DAYS = 328, FO_SIZE_RANGE = 2248, FO_GUI_FILTER = 4296, FO_GUI_ALL = 8392,
    FO_GUI_CLASS_BASE = 2000, FO_TABS = 12320;
// Messages of the sheet.
enum : unsigned { FO_MSG_FULL_NAME = 1324, FO_MSG_LOCATION = 1325, FO_MSG_REFRESH = 2216, FO_MSG_DESTROY = 2209,
                  FO_MSG_FONT = 2220, FO_MSG_FIND_OPTIONS = 2262 };
constexpr uint32_t FO_DEFAULT_FLAGS = 1079, FO_DEFAULT_CLASSES = 540;

extern HWND find_objects_window;   // the sheet, 0 when closed
// 1 "Global Scope", 0 "Local Scope" (kept for the process).
extern int find_objects_scope;

// Opens the sheet, or gives the open one the focus (0). On a terminal that
// answers form views the sheet is then run as one until it closes.
int find_objects_open();
// Revalidates the results in the scope lock; "Search Error" when that failed.
void find_objects_refresh();
// The search's routines (user data: the sheet).
int find_objects_progress(int entering, void* sheet);
void find_objects_hit(pocket* node, void* sheet);

// Open the Object Properties sheet (that sheet by default), or an editor
// (none yet), on a full name.
extern bool (*find_objects_properties_hook)(HWND owner, const char16_t* name);
extern bool (*find_objects_edit_hook)(const char16_t* name);
// Opens the selected hit: a namespace's properties, else an editor on it.
void find_objects_open_hit();

// ---- inside the tool ----
// The three page windows in page order (0 when not made).
HWND find_objects_page(int index);
// A control looked up on the sheet, then on each page in order (0: none).
HWND find_objects_control(int id);
bool find_objects_checked(int id);
void find_objects_check(int id, bool on);
// The boxes the shared Find options set, shown as those options stand.
void find_objects_show_find_options();
void find_objects_enable(int id, bool on);
// The criteria from the settings (also "New Search"), and saved back.
void find_objects_restore_criteria();
void find_objects_save_criteria();
// Enabling that follows a box: class boxes by 208, the date controls.
void find_objects_class_mask_enable();
void find_objects_date_enable();
void find_objects_size_enable();
void find_objects_gui_enable();
// Fills the request from the controls (texts kept until the next call):
// false when a date cannot be read.
bool find_objects_collect(search_request* r);
// The results list and its rows.
HWND find_objects_list();
HWND find_objects_list_create(HWND sheet);
// Adds the hit unless its full name is listed already.
void find_objects_list_add(HWND list, const char16_t* location, const char16_t* name, int image);
void find_objects_list_full_name(HWND list, int item, char16_t* out, size_t size);
// Orders the items by a sort command (505 to 511) of the object list.
void find_objects_list_sort(HWND list, int command, bool descending);
// Drops the items that name nothing now: 0, or the APL error that ended the walk.
uint32_t find_objects_list_revalidate(HWND list);
// LVN_GETDISPINFOW of the list.
void find_objects_list_texts(HWND list, void* display_info);
// The status line's two parts.
const char16_t* find_objects_status_part(int part);
void find_objects_set_status(int part, const char16_t* text);
// The page procedure and the GUI class boxes of the page holding 4296.
intptr_t find_objects_page_proc(HWND page, unsigned msg, WPARAM wp, LPARAM lp);
// The GUI filter's hooks and the classes offered a box.
void find_objects_gui_install();
bool find_objects_gui_class_offered(int cls);
// Runs a search as "Find Now" does.
void find_objects_run_search();
// The bars: menu 1205 in the rebar's menu band (or as the menu bar) and the
// toolbar; the bars' height above the pages; the rebar kept full width.
void find_objects_bars_create(HWND sheet);
void find_objects_bars_forget(HWND sheet);
HWND find_objects_toolbar();
HWND find_objects_menu_band();
int find_objects_bars_height();
void find_objects_bars_fit(int width);
// Presses or releases a toolbar button (view mode, sort command).
void find_objects_press(int command, bool on);
// WM_INITMENUPOPUP of a menu other than the Columns menu.
void find_objects_menu_init(HMENU m, bool selected, int view, int sort);
// The "WSSearch" rectangle: loaded at opening, applied (left, top and right
// edges) at the first non-client paint, saved when the sheet goes.
void find_objects_rect_load();
void find_objects_rect_apply(HWND sheet);
void find_objects_rect_save(HWND sheet);
