// The preview of a GUI object drawn into another window (the properties
// window's), and the link that repaints the preview with the object.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// Whether a preview can be drawn: not for object 0, classes, OCX classes and
// VBX controls; an OCXControl only while it has a window.
bool object_previewable(int n);
// The preview window repainted after each paint of object n's window (0 unlinks).
void object_preview_link(int n, HWND preview);
// A window has painted: the preview linked to it is invalidated.
void object_preview_invalidate(HWND w);
// Object n drawn by its class into dc of the preview window; 0.
int object_draw_preview(int n, HWND preview, HDC dc);
