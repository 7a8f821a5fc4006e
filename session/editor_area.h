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

// The Window menu's commands, answered here for the area.
enum : unsigned { CMD_CASCADE = 16584, CMD_TILE_VERTICALLY = 16585, CMD_ARRANGE_ICONS = 16586,
                  CMD_TILE_HORIZONTALLY = 16588 };
// Cascade, tile and arrange go to the MDI client, 16635-16637 flip the gutter
// columns, other commands below 0x6000 go to the active window; whether taken.
bool editor_area_command(unsigned command);
// The MDI client, a docked area restored when collapsed (ensure: made floating when there is none).
HWND editor_area_restore();
HWND editor_area_ensure();
// Activates a window of the area, restoring a docked area.
void editor_area_activate(HWND w);
// An area with no window left: docked it is minimised, floating it goes.
void editor_area_close_if_empty();
// The MDI client when its parent is the window; null otherwise.
HWND editor_mdi_client_of(HWND parent);
bool is_editor_child(HWND w);
// Minimise, maximise, close and restore of the editor frame belong to its
// maximised child: the docker leaves them to the frame's default processing.
bool editor_frame_command_veto(HWND w, unsigned command);
