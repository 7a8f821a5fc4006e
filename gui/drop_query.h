// Objects dropped on a GUI window from the Explorer arrive as message 2204
// with a block of names: the DropObjects event of the object under the point.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/globalmem/globalmem.h"
#include "../platform/windows/winapi.h"

struct temps_node;

constexpr unsigned GM_DROP_QUERY = 2204;
constexpr int WE_DROPOBJECTS = 455;

// The names (each ended by a zero, an empty one last) as a character matrix, a row each.
pocket* gui_names_matrix(const char16_t* names);
// The block's point (screen coordinates at byte 12) in the window's client
// area names the graphical child of object that handles DropObjects, else
// object itself; its event carries the names, the point (y x) and the shift
// state from the block's keys. The event's answer, 0 for a block that is not whole.
intptr_t object_drop_query(int object, HWND w, HGLOBAL block);
// The DropObjects event's extra items (names matrix, point y x, shift state),
// pushed on the temporaries as `extra`.
void drop_objects_items(temps_node* extra, const char16_t* names, POINT p, int64_t shift);
// Where the event goes: gui_post_event (tests put their own here).
extern int (*gui_drop_objects_post)(int n, int event, word extra);
