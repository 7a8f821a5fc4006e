// The procedure every development dialog and tool window puts in front of its
// own: caption templates, "Always on Top", saved rectangles, the active
// dialog for keyboard navigation, grey control colours; and the rule that
// keeps a rectangle on its monitor's work area.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

constexpr int32_t HWD_DIALOG_SUBCLASS = 13;   // the per-window slot of the record

// Behaviour bits of a subclassed window.
constexpr uint32_t DSF_NO_ON_TOP = 0x001, DSF_NO_RECT = 0x002, DSF_POSITION_ONLY = 0x004,
                   DSF_NO_CAPTION_FONT = 0x008, DSF_NO_COLOURS = 0x010, DSF_NO_CHECKS = 0x020,
                   DSF_NOT_TRACKED = 0x040, DSF_PROPERTY_SHEET = 0x080, DSF_SHEET_PAGE = 0x100,
                   DSF_CAPTION_AS_GIVEN = 0x200;
constexpr uint32_t DSF_TOOL = 119, DSF_PLAIN = 47, DSF_EXIT = 557;

constexpr unsigned DSM_CLOSE_TOOL = 2210, DSM_ENABLE_AFTER_WAIT = 2249, DSM_FOCUS_CHANGE = 5128,
                   DSM_CAPTION_FONT = 5137, DSM_LOAD_RECT = 13312, DSM_SAVE_RECT = 13313,
                   DSM_NC_ACTIVATE_OBJECTS = 2208;
constexpr unsigned SC_ON_TOP = 0xF400;
constexpr int DIALOG_NAME_UNITS = 32;

struct dialog_subclass_record {
    char16_t name[DIALOG_NAME_UNITS];
    uint32_t flags;
    WNDPROC previous;
    int32_t command;
};

extern HWND active_modeless_dialog, active_property_sheet;
// Hosted inside another process: nothing is subclassed.
extern bool ui_suppressed;
// Offers the command's check state to every object (filled by the GUI layer).
extern void (*dialog_command_check_hook)(int32_t command, int state);

void dialog_subclass_install(HWND w, const char16_t* name, uint32_t flags, int32_t command);
void dialog_subclass_tool(HWND w, const char16_t* name);
void dialog_subclass_plain(HWND w);
dialog_subclass_record* dialog_subclass_record_of(HWND w);
uintptr_t dialog_subclass_record_remove(HWND w);
void dialog_subclass_record_attach(HWND w, const dialog_subclass_record* record);
LRESULT dialog_subclass_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

HWND active_dialog_related(HWND w);
int is_active_dialog_related(HWND w);
void set_active_modeless_dialog(HWND w);
int dialog_on_top_read(const char16_t* setting);
int dialog_on_top_write(const char16_t* setting, int value);

// The layer has one monitor: the screen, whose work area is all of it.
int monitor_work_area_at(POINT p, RECT* out);
void clamp_rect_to_monitor(POINT p, RECT* r, int offset);
void rect_clamp_to_monitor(RECT* r);
void window_clamp_to_monitor(HWND w);
