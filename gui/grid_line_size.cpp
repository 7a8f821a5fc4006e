// Row and column sizes set by SetRowSize and SetColSize: a given size, the
// default, or fitted to the cells' texts (and titles), recorded for Undo.
#include "grid_record.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"
#include "sysvars.h"
#include "../platform/windows/controls.h"

namespace {

word message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return 0;
    return gui_items(message)[k];
}

double message_number(word message, uint64_t k, double otherwise) {
    word v = message_item(message, k);
    if (!v) return otherwise;
    if (pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || gui_count(v) != 1)
        signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    return gui_num_at(v, 0);
}

// The extent of a text as drawn in a cell: width plus 10, height (plus 10 with a line break).
SIZE text_extent(HDC dc, const char16_t* t, int len, bool lines) {
    if (!len) return SIZE{0, 0};
    RECT r{0, 0, 32767, 32767};
    int h = DrawTextW(dc, t, len, &r, lines ? DT_CALCRECT : DT_CALCRECT | DT_SINGLELINE);
    return SIZE{r.right - r.left + 10, h + (lines ? 10 : 0)};
}

int title_extent(HDC dc, int n, int64_t line, bool columns) {
    word t = grid_link(n, columns ? GL_COL_TITLES : GL_ROW_TITLES);
    if (!t || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY || uint64_t(line) >= pocket_element_count(as_pocket(t)))
        return 0;
    word item = gui_items(t)[line];
    if (!gui_is_text(item)) return 0;
    static char16_t buf[1024];
    char32_t wide[1024];
    uint64_t k = gui_text(item, wide, 1024);
    for (uint64_t i = 0; i < k; i++) buf[i] = char16_t(wide[i]);
    SIZE s = text_extent(dc, buf, int(k), false);
    return columns ? s.cx : s.cy;
}

}  // namespace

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
        int32_t old = d[line];
        d[line] = size < 0 ? -1 : size;
        grid_link_set(n, columns ? GL_CELL_WIDTHS : GL_CELL_HEIGHTS, sizes);
        if (record) grid_undo_record_size(n, columns ? 176 : 175, line, old);
    }
    if (HWND w = HWND(gui_window_handle(n))) {
        grid_layout(n, w);
        InvalidateRect(w, nullptr, 1);
    }
    return true;
}

int32_t grid_fit_line(int n, int64_t line, bool columns, bool titles) {
    HWND w = HWND(gui_window_handle(n));
    grid_set_default_row_height(n, w);
    HDC dc = CreateCompatibleDC(0);
    HFONT font = w ? HFONT(SendMessageW(w, WM_GETFONT, 0, 0)) : 0;
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = columns ? cols : rows, across = columns ? rows : cols;
    if (line >= count) line = count - 1;
    int32_t best = columns ? 0 : grid_default_row_height(n);
    if (line >= 0) {
        grid_text_source src;
        grid_text_source_read(n, &src);
        for (int64_t k = 0; k < across; k++) {
            int flags, len;
            const char16_t* t = grid_cell_text_from(src, columns ? line : k, columns ? k : line, false, &flags, &len);
            SIZE s = text_extent(dc, t, len, flags & GT_LINES);
            int32_t e = columns ? s.cx : s.cy;
            if (e > best) best = e;
        }
        if (titles) {
            int32_t e = title_extent(dc, n, line, columns);
            if (e > best) best = e;
        }
    }
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return best;
}

pocket* grid_line_size_method(int n, int event, word message, int* handled) {
    *handled = 1;
    bool columns = event == 176;
    int io = current_io();
    int64_t position = int64_t(message_number(message, 2, io)) - io;
    double size = message_number(message, 3, -1);
    int64_t count = int64_t(message_number(message, 4, 1));
    bool fit = size == -2 || size == -3;
    int32_t pixels = size > 0 ? int32_t(grid_length_to_pixels(n, size, columns) + 0.5) : size < 0 ? -1 : 0;
    bool done = false;
    for (int64_t k = 0; k < count; k++) {
        int64_t line = position + k;
        int32_t s = fit ? grid_fit_line(n, line, columns, size == -3) : pixels;
        done = grid_set_line_size(n, line, columns, s, true) || done;
    }
    return int_scalar_from_i64(done ? 1 : 0);
}
