// Files dropped from the shell: a drop handle holds the names and the point
// of a drop. No shell drops anything here, so drops come only from
// platform_drop_files (tests).
#pragma once
#include <string>
#include <vector>
#include "../windows/winapi.h"

using HDROP = uintptr_t;
// index 0xFFFFFFFF: the number of files; a null buffer: the length of the
// name; else copies the name, cut to cap - 1 characters, and gives its length.
unsigned DragQueryFileW(HDROP h, unsigned index, char16_t* buf, unsigned cap);
// The drop point in the client coordinates of the window dropped on; 1 when
// it lies in the client area.
int DragQueryPoint(HDROP h, POINT* p);
void DragFinish(HDROP h);

// ---- tests ----
// Posts WM_DROPFILES with a new drop of the files at a client point of w.
HDROP platform_drop_files(HWND w, POINT client, const std::vector<std::u16string>& files);
int platform_drops_alive();
