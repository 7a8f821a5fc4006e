// The Explorer's frame ("TavrelNavigator"): the docker "Explorer" holding
// the workspace tree and the content pane, its header and status bars with
// their texts, its caption, its commands, and the refresh the interpreter
// asks for after the workspace changed.
#pragma once
#include <cstdint>
#include "dock.h"
#include "explorer_tree.h"

extern HWND explorer_window;
extern uint32_t explorer_flags;       // 0x1 status bars, 0x2 toolbar, 0x4 captions
extern int explorer_auto_refresh;
extern uint32_t explorer_options;
extern explorer_context explorer_ctx;

// The docking layer's creation callback for the key of the Explorer.
HWND explorer_create_docked(uint32_t key, dock_create_request* request);
HWND explorer_create_child(HWND parent, HFONT font);
void explorer_show();
// Registers the classes and the refresh with the tools that ask for it.
void explorer_install();
// The flags as "Explorer\Flags" gives them; 0 when user settings are off.
uint32_t explorer_read_flags(bool child);

// Keyboard pre-translation while the Explorer is the preview pane: 0 to
// dispatch as usual (Tab may have moved the focus between tree and
// content), 1 to hand the key to the preview host, 2 for a key of the
// interpreter's shortcuts.
int explorer_preview_key(const MSG* message);
// The preview host's own handling of a key (its frame's accelerators), set
// while it shows the Explorer; true when it took the key.
extern bool (*explorer_preview_host_key)(const MSG* message);
// The pump's look at a key while the Explorer is the preview pane: true when
// it was taken (Tab moving between tree and content, or the host's key);
// false to go on, an interpreter shortcut to the session's commands.
bool explorer_preview_pretranslate(const MSG* message);

void explorer_status_text(int32_t bytes_used, int32_t bytes_selected, int32_t object_count);
void explorer_set_location(const char16_t* location, const char16_t* suffix);
void explorer_refresh(bool with_search);
void explorer_post_refresh();
// What the bars show now: the bottom bar's parts 0 and 1, the header's 0 to 2.
const char16_t* explorer_status_part(int part);
const char16_t* explorer_header_part(int part);
// "[ObjDelete]": deletes the Explorer's selected objects (nothing without an Explorer).
void explorer_object_delete();
// Splits a frame command: the frame's own, else the tree's.
intptr_t explorer_command(int command, LPARAM lp);
