// The recent-workspace list: the workspaces last loaded or saved, most recent
// first, kept in the settings store's "files" group and shown as numbered
// entries at the end of the session's File menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"

constexpr int RECENT_WS_DEFAULT = 10;          // entries when the setting is missing or out of range
constexpr int RECENT_WS_LIMIT = 256;           // the largest capacity taken from the setting
constexpr unsigned RECENT_WS_FIRST_ID = 0x7000, RECENT_WS_SEPARATOR_ID = 0x7100;
constexpr unsigned RECENT_WS_LOAD = 16386, RECENT_WS_XLOAD = 16400, RECENT_WS_MESSAGE = 2264;

struct recent_entry {
    std::u16string path;
    uint32_t flags = 0;
};

void recent_ws_load();                         // once, until freed
void recent_ws_save();                         // nothing in run-time mode
void recent_ws_add(const char16_t* path);      // to the front, saved
void recent_ws_add_current();                  // ⎕WSID, once the list was loaded
void recent_ws_free();
const std::vector<recent_entry>& recent_ws_entries();
int recent_ws_capacity();
// The menu text of entry index (negative: a file of another list).
std::u16string recent_ws_item_text(const char16_t* path, int index);
// The move-to-front insert of the ten-slot lists; compare answers 0 for equal.
void ring_insert_front(std::vector<recent_entry>* slots, int capacity, recent_entry entry,
                       int (*compare)(const std::u16string&, const std::u16string&));
// The entries at the end of a File menu (one holding the load command,
// directly or through a bound MenuItem), after a separator; the menu is
// remembered until they are removed. Entries shown before go first.
void recent_ws_menu_add(HMENU menu);
// The entries and their separator leave the remembered menu.
void recent_ws_menu_remove();
HMENU recent_ws_menu();   // the remembered menu, 0 when none
// Choosing an entry by its command: the session window (when there is one)
// is posted RECENT_WS_MESSAGE to load it, or with Shift down to load it
// without running its latent expression. false for no entry.
bool recent_ws_choose(unsigned command);
extern HWND (*recent_ws_session_window)();     // the session's, when it has one
extern bool recent_ws_ctrl_down;               // Ctrl was down at the last choice
extern bool recent_ws_quoted_paths;            // the session shows paths quoted
