// Row and column sizes set by SetRowSize and SetColSize: a given size, the
// default, or fitted to the cells' texts (and titles), recorded for Undo.
#include "grid_record.h"
#include "cell_images.h"
#include "grid_divider.h"
#include "grid_edit.h"
#include "grid_select.h"
#include "grid_titles.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"
#include "sysvars.h"
#include "../platform/windows/controls.h"

namespace {

// A message that is not a pocket, or that is too short for item k, gives 0, and the readers below
// take 0 as "not given". The count is tested before the items are touched.
word message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return 0;
    return gui_items(message)[k];
}

// A missing item gives the caller's default. A given one must be a simple array, not text, with
// exactly one element, or DOMAIN is signalled; a one-element vector passes as well as a scalar,
// since just the count is tested.
double message_number(word message, uint64_t k, double otherwise) {
    word v = message_item(message, k);
    if (!v) return otherwise;
    if (pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || gui_count(v) != 1)
        signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    return gui_num_at(v, 0);
}

// A line index or count from a message: a whole number a line can have.
int64_t message_whole(word message, uint64_t k, double otherwise) {
    double x = message_number(message, k, otherwise);
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too. It must come before the cast, which is undefined for values that int64_t cannot hold.
    if (!(x > -2147483648.0 && x < 2147483648.0)) signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    return int64_t(x);
}

constexpr int GC_COMBO = 13, GC_DATETIME = 78, GC_COMBOEX = 79;
constexpr int CELL_PAD = 10;        // pixels around a cell's text
constexpr int CHECK_BOX_ROOM = 21;  // a check box beside a cell's text

// The extent of a text as drawn in a cell: width plus 10, height (plus 10 with a line break).
SIZE text_extent(HDC dc, const char16_t* t, int len, bool lines) {
    // An empty text gets no padding either, so empty cells do not hold a fitted column open by 10
    // pixels.
    if (!len) return SIZE{0, 0};
    RECT r{0, 0, 32767, 32767};
    // DT_CALCRECT draws nothing: it rewrites r to the text's extent and returns the height.
    // Without a line break DT_SINGLELINE keeps the text on one line.
    int h = DrawTextW(dc, t, len, &r, lines ? DT_CALCRECT : DT_CALCRECT | DT_SINGLELINE);
    return SIZE{r.right - r.left + CELL_PAD, h + (lines ? CELL_PAD : 0)};
}

bool style_is(int object, const char* ascii) {
    word s = gui_value(object, REC_PROPS + PX_STYLE);
    return gui_given(object, PX_STYLE) && s && gui_is_text(s) && gui_text_equals(s, ascii);
}

// The room a cell's control takes beside its text.
int control_room(int n, int64_t col, int64_t row) {
    int input = grid_input_object(n, col, row);
    if (!input) return 0;
    switch (gui_class_of(input)) {
        // A button takes room when a style is given and it is not a push style; with no style
        // given the result is 0.
        case GC_BUTTON: return gui_given(input, PX_STYLE) && !gui_push_style(gui_value(input, REC_PROPS + PX_STYLE)) ? CHECK_BOX_ROOM : 0;
        case GC_COMBO: case GC_DATETIME: case GC_COMBOEX:
            // With the style "Drop" no room is added. Otherwise the system's scroll bar width plus
            // 10 is: a 17 pixel scroll bar makes 27.
            return style_is(input, "Drop") ? 0 : GetSystemMetrics(SM_CXVSCROLL) + CELL_PAD;
        default: return 0;
    }
}

// The text a cell is measured by: what its control holds for the current
// cell, else what the cell shows. Copied: the next read overwrites it.
int cell_text(int n, int64_t col, int64_t row, char16_t* out, bool* lines) {
    *lines = false;
    // The control is asked for its text just for the current cell; for other cells input stays 0
    // and the shown text is used.
    int input = col == grid_state_get(n, GS_CURRENT_COLUMN) && row == grid_state_get(n, GS_CURRENT_ROW)
                    ? grid_input_object(n, col, row) : 0;
    int len = input ? grid_input_text(input, out) : 0;
    // An empty result from an edit, label, combo or date control counts as its real text, so a
    // cell just emptied by typing measures as empty. With other classes an empty result falls back
    // to what the cell shows.
    if (!input || (!len && gui_class_of(input) != GC_EDIT && gui_class_of(input) != GC_LABEL &&
                   gui_class_of(input) != GC_COMBO && gui_class_of(input) != GC_COMBOEX &&
                   gui_class_of(input) != GC_DATETIME)) {
        int flags;
        const char16_t* t = grid_cell_text(n, col, row, false, &flags, &len);
        // a date a DateTimePicker Input shows is measured as it shows it
        int picker = grid_input_object(n, col, row);
        if (picker && gui_class_of(picker) == DATETIME_PICKER_CLASS && !grid_show_input_for(n, col, row)) {
            grid_text_source src;
            grid_text_source_read(n, &src);
            len = datetime_cell_text(picker, src, col, row, &t);
        }
        // Both callers pass buffers of 1024 units, so 1023 leaves room for the terminating zero.
        if (len > 1023) len = 1023;
        for (int i = 0; i < len; i++) out[i] = t[i];
    }
    // The flag makes text_extent measure with line breaks and add padding to the height.
    for (int i = 0; i < len; i++)
        if (out[i] == u'\r' || out[i] == u'\n') *lines = true;
    out[len] = 0;
    return len;
}

// AlignChar: the widest text before the character and after it, and the character.
struct align_fit {
    char16_t c;
    int left = 0, right = 0, mark = 0;
    void measure(HDC dc, const char16_t* t, int len) {
        // k stops at the first match, or at len when the character is absent, so a text without it
        // counts wholly as left part. With '.' the text "12.50" gives "12" to left, "." to mark
        // and "50" to right.
        int k = 0;
        while (k < len && t[k] != c) k++;
        SIZE s{0, 0};
        if (k && GetTextExtentPoint32W(dc, t, k, &s) && s.cx > left) left = s.cx;
        if (k < len) {
            if (GetTextExtentPoint32W(dc, t + k, 1, &s) && s.cx > mark) mark = s.cx;
            if (len - k - 1 > 0 && GetTextExtentPoint32W(dc, t + k + 1, len - k - 1, &s) && s.cx > right) right = s.cx;
        }
    }
    // The three maxima may come from different texts: "1234.5" and "1.234" together need room for
    // "1234", "." and "234", which is wider than either text alone.
    int width() const { return left + right + mark + CELL_PAD; }
};

}  // namespace

// A negative line means the title strip, whose size is set without an Undo record. The result is
// false when the Grid has no lines of this kind; a line past the end is taken as the last one.
// Negative sizes are stored as -1.
bool grid_set_line_size(int n, int64_t line, bool columns, int32_t size, bool record) {
    if (line < 0) {
        pocket* v = pocket_alloc_unsqueezable(ET_INT32, 0, 1);
        *static_cast<int32_t*>(pocket_data(v)) = size < 0 ? -1 : size;
        grid_link_set(n, columns ? GL_TITLE_WIDTH : GL_TITLE_HEIGHT, v);
    } else {
        int64_t rows, cols;
        grid_shape(n, &rows, &cols);
        int64_t count = columns ? cols : rows;
        if (!count) return false;
        if (line >= count) line = count - 1;
        pocket* sizes = grid_expand_sizes(n, columns);   // a copy: one element per line
        int32_t* d = static_cast<int32_t*>(pocket_data(sizes));
        // The old size is read before it is overwritten, because the Undo record needs it.
        int32_t old = d[line];
        d[line] = size < 0 ? -1 : size;
        grid_link_set(n, columns ? GL_CELL_WIDTHS : GL_CELL_HEIGHTS, sizes);
        if (record) grid_undo_record_size(n, columns ? 176 : 175, line, old);
    }
    // Without a window the size is just stored; layout and repainting apply to a Grid that is on
    // screen.
    if (HWND w = HWND(gui_window_handle(n))) {
        grid_layout(n, w);
        InvalidateRect(w, nullptr, 1);
        int64_t current = grid_state_get(n, columns ? GS_CURRENT_COLUMN : GS_CURRENT_ROW);
        // The comparison is in display order, since lines may be shown in another order than their
        // indices. Sizing display column 3 moves an edit control in column 3 or 5, but not one in
        // column 1.
        if (line < 0 || grid_index_to_display(n, current, columns) >= grid_index_to_display(n, line, columns))
            grid_place_edit_control(n, false, false, false);   // its cell moved
    }
    return true;
}

// Packs the height into the high 16 bits and the width into the low 16: 80 wide and 26 high gives
// 26 * 65536 + 80 = 1704016. The text buffer is static, so calls must not overlap.
uint32_t grid_cell_extent(int n, HDC dc, int64_t col, int64_t row) {
    static char16_t text[1024];
    bool lines;
    int len = cell_text(n, col, row, text, &lines);
    SIZE s = text_extent(dc, text, len, lines);
    int width = s.cx + control_room(n, col, row);
    return uint32_t(s.cy & 0xFFFF) << 16 | uint32_t(width & 0xFFFF);
}

// A negative row asks for the title of column col; otherwise the title of row is measured. The
// result is packed as in grid_cell_extent.
uint32_t grid_title_extent(int n, HDC dc, int64_t col, int64_t row) {
    bool columns = row < 0;
    int64_t line = columns ? col : row;
    int len = 0;
    const char16_t* t = grid_title_text(n, columns, grid_title_line_index(n, columns, line), &len);
    RECT r{0, 0, 32767, 32767};
    if (len) DrawTextW(dc, t, len, &r, DT_CALCRECT | DT_SINGLELINE);
    int width = len ? r.right - r.left : 0, height = len ? r.bottom - r.top : 0;
    if (columns) {
        // a sort image takes its width and 10 pixels beside the text
        HDC scratch = CreateCompatibleDC(0);
        RECT strip{0, 0, 32767, height > 0 ? height : 1};
        // The image is drawn into a scratch DC so that nothing shows, and the returned edge tells
        // how much of the strip it used: an edge of 32741 adds 26 pixels. The strip is at least 1
        // pixel high even for an empty title.
        width += 32767 - grid_draw_sort_image(n, scratch, strip, col);
        DeleteDC(scratch);
    }
    return uint32_t((height + 2) & 0xFFFF) << 16 | uint32_t((width + CELL_PAD) & 0xFFFF);
}

int32_t grid_fit_line(int n, int64_t line, bool columns, bool titles) {
    HWND w = HWND(gui_window_handle(n));
    // Done first, because the row height read below as the least size for rows depends on it.
    grid_set_default_row_height(n, w);
    if (line < 0) return grid_measure_title(n, !columns);   // a strip fits its titles
    HDC dc = CreateCompatibleDC(0);
    HFONT font = w ? HFONT(SendMessageW(w, WM_GETFONT, 0, 0)) : 0;
    // A new memory DC holds the system font, so the Grid's own font is selected before measuring.
    // It belongs to the window and is not deleted here.
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = columns ? cols : rows, across = columns ? rows : cols;
    // With no lines at all this makes line -1, and the loop and the title step below are then
    // skipped.
    if (line >= count) line = count - 1;
    int32_t best = columns ? 0 : grid_default_row_height(n);
    int32_t align = columns ? grid_field_get(n, GD_ALIGN_CHAR) : 0;
    align_fit fit{char16_t(align)};
    static char16_t text[1024];
    for (int64_t k = 0; line >= 0 && k < across; k++) {
        int64_t col = columns ? line : k, row = columns ? k : line;
        // With AlignChar the cells are gathered in fit rather than compared one by one, and no
        // room for controls is added.
        if (align) {
            bool lines;
            int len = cell_text(n, col, row, text, &lines);
            fit.measure(dc, text, len);
            continue;
        }
        uint32_t e = grid_cell_extent(n, dc, col, row);
        int32_t size = int32_t(columns ? e & 0xFFFF : e >> 16);
        if (size > best) best = size;
    }
    if (align) best = fit.width();
    if (titles && line >= 0) {
        uint32_t e = grid_title_extent(n, dc, columns ? line : -1, columns ? -1 : line);
        int32_t size = int32_t(columns ? e & 0xFFFF : e >> 16);
        if (size > best) best = size;
    }
    // The old font goes back before the DC is deleted, as GDI expects of selected objects.
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return best;
}

pocket* grid_line_size_method(int n, int event, word message, int* handled) {
    *handled = 1;
    bool columns = event == 176;
    int io = current_io();
    int64_t position = message_whole(message, 2, io) - io;
    double size = message_number(message, 3, -1);
    int64_t count = message_whole(message, 4, 1);
    // Both -2 and -3 fit the line to its cells; -3 takes the titles into account too.
    bool fit = size == -2 || size == -3;
    int32_t pixels = grid_message_size_to_pixels(n, size, columns);
    bool done = false;
    for (int64_t k = 0; k < count; k++) {
        int64_t line = position + k;
        int32_t s = fit ? grid_fit_line(n, line, columns, size == -3) : pixels;
        // The call stands before "|| done" so that it runs for every line; the other way round,
        // the first success would stop the rest from being sized.
        done = grid_set_line_size(n, line, columns, s, true) || done;
    }
    return int_scalar_from_i64(done ? 1 : 0);
}
