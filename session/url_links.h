// Web and mail links inside the text of session, edit and trace windows:
// the link under a mouse position, its text for highlighting, and opening it.
#pragma once
#include <cstddef>
#include <cstdint>

// The text of the last link found: at most 255 units and a terminating 0.
constexpr size_t LINK_BUFFER_UNITS = 256;
extern char16_t link_buffer[LINK_BUFFER_UNITS];

bool is_url_char(uint32_t c);
// The position of the first accepted link prefix in the text (-1 when none)
// and its length in *prefix_length.
int64_t url_prefix_find(const uint32_t* text, size_t n, size_t* prefix_length);
// The length of the link that covers the column (0 when none); its start.
size_t url_span_at(const uint32_t* line, size_t n, size_t column, size_t* start);

// What the point lookup needs of a window: its cell size, the view origin
// (first visible text column and line), the gutter width in columns, and
// its lines (a line's text, false past the last line).
struct link_view {
    int cell_width, cell_height;
    int column_offset, first_line, gutter_columns;
    bool (*line)(void* window, int64_t index, const uint32_t** text, size_t* n);
    void* window;
};
// The link under a point in pixels: its length (0 when none), link_buffer
// filled, and its first and end (exclusive) window columns.
size_t link_at_point(const link_view& v, int x, int y, int* first_column, int* end_column);

// Opens a link: web links with the shell's open verb, mail addresses
// through the handler (text, text) or else the shell; other texts are ignored.
using mail_handler = void (*)(const char16_t* text, const char16_t* again);
void url_open(const char16_t* text, mail_handler mail);
// Where url_open hands a text to the shell (replaceable for tests).
extern int (*url_shell_open)(const char16_t* text);

// "URLHighlight": 0 turns link highlighting off; read once (a missing or
// empty value is 1, one that does not begin with a number 0).
int url_highlight_setting();
// Sets the kept value (the options loader); -1 reads it again on next use.
void url_highlight_set(int value);
