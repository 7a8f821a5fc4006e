// Gutter callbacks of edit and trace windows on the layer: the trace, stop
// and monitor column with its press-and-release gesture, the line-marker
// and syntax-check columns, and the outline column's highlight.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "../platform/windows/menu.h"
#include "../platform/windows/winapi.h"

// ---- trace, stop and monitor marks ----
constexpr uint32_t MARK_TRACE = 0x20, MARK_STOP = 0x40, MARK_MONITOR = 0x80;
// In a line's 8-bit marks form: bit 2 a line that takes only a stop, bit 3
// a line that can hold code.
constexpr uint32_t MARKS_STOP_ONLY_LINE = 0x04, MARKS_CODE_LINE = 0x08;
constexpr int MARK_SLOT_PIXELS = 10;
extern uint32_t marks_shown;
// Reads "TraceStopMonitor" once (7, no mark offered, when absent or empty).
void marks_load();
void marks_forget();   // tests: read again at the next use
int marks_offered();
// Cells of the column; 0 in the preview and edit-only modes.
int marks_column_width(int cell_width, bool preview_or_edit_only);
// The mark a press at x (from the column's left) on a line of these marks
// sets: 0x20, 0x40, 0x80 or 0. A stop-only line in a trace window whose
// frame starts no level takes none.
uint32_t marks_hit_test(uint32_t line_marks, int x, int window_kind, bool starts_level);
// 16635-16637 flip the trace, stop or monitor bit and save the setting.
void marks_toggle_shown(int command);
void marks_menu_checks(HMENU menu);

// One gesture that follows the mouse over a rectangle of a window.
typedef int (*tracking_fn)(HWND w, const RECT* r, POINT p, void* data);
constexpr unsigned TRACK_NO_WAIT = 1, TRACK_EAT_MOVES = 2, TRACK_ENTER_AT_START = 4;
constexpr unsigned TRACK_START = 1124, TRACK_END = 1125;
extern bool tracking_active;
void rect_tracking_start(HWND w, const RECT& r, unsigned mode, tracking_fn enter, tracking_fn leave,
                         tracking_fn button_up, tracking_fn button_down, tracking_fn move, void* data);
void rect_tracking_end();

// The line under a press and how its marks are read and written.
struct marks_line_access {
    uint32_t (*get)(void* ctx, long row);        // 8-bit form; ~0u for no line
    void (*set)(void* ctx, long row, uint32_t marks);
    void* ctx;
};
// The press in the column: the slot flips at once, reverts while the mouse
// is outside it, and the line changes only when the button is released
// inside. column: the column's client rectangle.
void marks_column_left_click(HWND w, const RECT& column, int x, int y, int row_height, int window_kind,
                             bool starts_level, const marks_line_access& lines);
// The slot state while the gesture runs (tests).
extern bool marks_gesture_state;

// ---- line marker, syntax check and outline ----
int line_marker_width();
// 1 cell; 0 in the preview and edit-only modes.
int syntax_column_width(bool preview_or_edit_only);
// Whether the bar shows: a line that can hold code that did not pass clean.
bool syntax_bar_shown(bool code_line, bool checked_clean);
// "Optimisation failed:\n" and the messages, at most 256 units; empty when
// the bar does not show.
std::u16string syntax_tooltip(bool code_line, bool checked_clean, const std::u16string& messages);
// Cells that hold 10 pixels more than one cell.
int cells_for_ten_pixels(int cell_width);
// The marker's place: its right edge one pixel inside the cell, centred in
// the row.
POINT line_marker_origin(int cell_right, int row_top, int row_height, int bitmap_width, int bitmap_height);

struct outline_entry {
    long first, last;
    int kind;
    uint32_t flags;   // bit 0 highlighted
    bool folded;
};
// Highlights the block (or none: -1), repainting the one that loses and the
// one that gains it through invalidate (its rows from the first up to the
// row after the last, or one when folded).
typedef void (*row_invalidate_fn)(void* ctx, long first_row, long rows);
void outline_select(outline_entry* blocks, size_t n, long block, row_invalidate_fn invalidate, void* ctx);
// The block that starts at the line; -1 when none.
long outline_block_at(const outline_entry* blocks, size_t n, long line);
// The box of a block over several rows, drawn at row r1 below the top row.
RECT outline_box(long r1, long top_row, int row_height);
