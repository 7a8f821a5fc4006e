// The editor area: the MDI client that holds the edit and trace windows,
// docked as the "Editor" docker's pane or floating in its own frame, and the
// remembered show state of its windows ("EditorState", 3 maximised).
#pragma once
#include "dock.h"

extern HWND editor_frame, editor_mdi_client;   // null while there is none
// The "Editor" docker's creation callback.
HWND editor_area_create(uint32_t key, dock_create_request* request);
// The MDI client in host at r (host client coordinates), a dock host for MDI children.
HWND editor_mdi_create(HWND host, const RECT* r);
int editor_state();
HWND editor_active_child(bool* maximised);
void editor_area_install();
