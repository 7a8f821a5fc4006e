// The msctls_hotkey32 and SysAnimate32 models: their messages, styles and
// notifications.
#pragma once
#include "comctl_notify.h"

// ---- msctls_hotkey32 ----
constexpr unsigned HKM_SETHOTKEY = 0x401, HKM_GETHOTKEY = 0x402, HKM_SETRULES = 0x403;
// Modifier bits as they stand in the high byte of the hot key word: Ctrl+Alt is 0x06 there.
constexpr unsigned HOTKEYF_SHIFT = 0x1, HOTKEYF_CONTROL = 0x2, HOTKEYF_ALT = 0x4, HOTKEYF_EXT = 0x8;
// Each bit names one exact combination, not a modifier: HKCOMB_SC (0x10) forbids Shift+Ctrl
// together and leaves Shift alone and Ctrl alone allowed.
constexpr unsigned HKCOMB_NONE = 0x1, HKCOMB_S = 0x2, HKCOMB_C = 0x4, HKCOMB_A = 0x8, HKCOMB_SC = 0x10,
                   HKCOMB_SA = 0x20, HKCOMB_CA = 0x40, HKCOMB_SCA = 0x80;
WNDPROC hotkey_class_proc();

// ---- SysAnimate32 ----
constexpr unsigned ACM_PLAY = 0x465, ACM_STOP = 0x466, ACM_OPENW = 0x467, ACM_ISPLAYING = 0x468;
constexpr unsigned ACN_START = 1, ACN_STOP = 2;
constexpr uint32_t ACS_CENTER = 0x1, ACS_TRANSPARENT = 0x2, ACS_AUTOPLAY = 0x4;
WNDPROC animate_class_proc();
