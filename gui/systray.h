// SysTrayItem objects: an icon in the notification area behind a hidden
// window that turns the shell's callbacks into the object's events.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"
#include "pocket.h"

constexpr unsigned SYSTRAY_CALLBACK = 2229, SYSTRAY_POPUP = 2138, SYSTRAY_SET_TIP = 2230;
constexpr int SYSTRAY_TIP_UNITS = 63, SYSTRAY_BALLOON_UNITS = 256, SYSTRAY_TITLE_UNITS = 64;

void systray_install();
int systray_create(int n);                    // n, or 0 when its window cannot be made
void systray_destroy(int n);
HWND systray_window(int n);                   // its hidden window, 0 when none
int systray_set_tip(HWND w, int n, const char16_t* text);
int systray_set_icon(HWND w, int n, uintptr_t icon);
int systray_show_balloon(HWND w, int n, const char16_t* text, const char16_t* title, int icon_code,
                         uintptr_t icon, uint32_t flags, uint32_t timeout);
void systray_tip_changed(int n);              // its Tip was set
// How the window's events are posted (the object model's post, replaced in tests).
extern int (*systray_post)(int n, int event, word extra);
