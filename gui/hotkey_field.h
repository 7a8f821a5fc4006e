// The hot-key field of the configuration pages: a small window that shows a
// key combination by name and takes whatever key is pressed in it; and the
// naming of combinations the session's shortcut displays share.
#pragma once
#include <cstdint>
#include <string>

#include "../platform/windows/winapi.h"

// Hot-key code: bits 0-7 the virtual key, bit 8 Shift, 9 Control, 10 Alt, 16-23 the scan code.
constexpr uint32_t HOTKEY_SHIFT = 0x100, HOTKEY_CONTROL = 0x200, HOTKEY_ALT = 0x400;
constexpr unsigned HOTKEY_SET = 1025, HOTKEY_GET = 1026;   // the field's messages
constexpr unsigned HOTKEY_MENU_SHIFT_CONTROL_TAB = 777, HOTKEY_MENU_CONTROL_TAB = 521;

uint16_t hotkey_register_class();   // the atom, 0 when registration fails
const char16_t* hotkey_field_class();
LRESULT hotkey_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// "Alt+", "Control+", "Shift+" and the key's name; "(None)" for nothing.
std::u16string hotkey_text(uint32_t code);
uint32_t hotkey_set(HWND w, uint32_t code, bool notify);   // the previous code
uint32_t hotkey_get(HWND w);
int hotkey_key_of(int vk);
int hotkey_modifiers(uint32_t code);
bool hotkey_is_down(uint32_t code);
// A key swallowed by an input method back to its own, and with Num Lock on
// the pad's navigation keys to digits.
int hotkey_translate_processed(HWND w, int vk, LPARAM key_data);
