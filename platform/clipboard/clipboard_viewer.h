// The clipboard-viewer chain: each viewer keeps the next one and passes
// WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN on; the clipboard knows only the first.
#pragma once
#include "../windows/winapi.h"

constexpr unsigned WM_DRAWCLIPBOARD = 0x0308, WM_CHANGECBCHAIN = 0x030D;

// w becomes the first viewer and is sent WM_DRAWCLIPBOARD at once; answers
// the viewer that was first before (the one w passes messages to).
HWND SetClipboardViewer(HWND w);
// remove leaves the chain, next taking its place: the first viewer is sent
// WM_CHANGECBCHAIN (remove, next) unless remove is the first itself.
int ChangeClipboardChain(HWND remove, HWND next);
HWND GetClipboardViewer();

// The clipboard's contents changed: the first viewer is sent WM_DRAWCLIPBOARD.
void clipboard_viewers_draw();
// Tests: forget the chain without messages.
void clipboard_viewers_reset();
