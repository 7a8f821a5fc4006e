// The namespace an edit or trace window stands in: an edit window's is its
// name's (a dotted name's namespace, from the current one), a trace window's
// that of its frame's function, wherever the session has gone since.
#pragma once
#include <cstddef>
#include <cstdint>

struct edit_window;

// Makes the window's namespace current on a space frame: true when a frame
// was pushed (pop_space_frame takes it off); false for no window, one of
// the current namespace or one whose namespace is gone.
bool window_space_enter(const edit_window* w);
// The text that names a name of the window's namespace from the current one
// ("ns."), at most cap characters: its length; 0 when the window stands in
// the current namespace; -1 when its namespace lies outside the current one
// (no dotted name reaches it).
long window_space_prefix(const edit_window* w, char32_t* out, size_t cap);
