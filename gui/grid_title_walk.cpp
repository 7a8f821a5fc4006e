// Walks over a Grid's titles group by group with each title's span and
// rectangle, and what is built on them: the measure of a title strip and the
// repaint of the titles beside the current cell.
#include "grid_select.h"
#include "grid_titles.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

namespace {

// Visits a Grid's titles in order, works out which lines and which rectangle each one covers, and
// hands them to a callback. grid_for_each_title does the walking, and a callback result of 0 or
// more ends it and becomes its own result. Two callers build on it: grid_measure_title collects
// text extents over all titles, and grid_repaint_current_titles looks for the title of the current
// column and row to invalidate it. Callers keep their progress in a state struct passed through
// the user pointer.
HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

// A title outside the vector has depth 0, so it counts as top-level and closes the group before
// it.
struct depths {
    word v = 0;   // read afresh by each walk: nothing below allocates
    int64_t count = 0;
    int at(int64_t i) const { return v && i >= 0 && i < count ? int(gui_num_at(v, uint64_t(i))) : 0; }
};

depths read_depths(int n, bool columns) {
    depths d;
    d.v = grid_link(n, columns ? GL_COL_TITLE_DEPTH : GL_ROW_TITLE_DEPTH);
    // A text or an empty vector counts as no depths at all, which makes each line its own title.
    if (d.v && (gui_is_text(d.v) || gui_count(d.v) == 0)) d.v = 0;
    d.count = d.v ? int64_t(gui_count(d.v)) : 0;
    return d;
}

// The span of lines of title i (its leaves) from its first line.
int64_t leaves_of(const depths& d, int64_t i) {
    // A title is a leaf when the next one is not deeper. For depths 0 1 1 0, title 0 spans two
    // leaves and title 1 just itself.
    int64_t k = 0;
    for (int64_t j = i; j < d.count && (j == i || d.at(j) > d.at(i)); j++)
        if (j + 1 >= d.count || d.at(j + 1) <= d.at(j)) k++;
    return k;
}

// The strip edge of a line and its size along the axis.
int line_edge(int n, bool columns, int64_t line) {
    return columns ? grid_column_left(n, line) : grid_row_top(n, line);
}
int line_size(int n, bool columns, int64_t line) {
    return columns ? grid_column_width(n, line) : grid_row_height(n, line);
}

}  // namespace

int64_t grid_for_each_title(int n, bool columns, void* user, grid_title_fn fn, bool all) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t lines = columns ? cols : rows;
    // Without all, the walk begins at the first line scrolled into view.
    int64_t from = all ? 0 : grid_state_get(n, columns ? GS_LEFT_COLUMN : GS_TOP_ROW);
    int strip = columns ? grid_title_height(n) : grid_title_width(n);
    grid_order_map_build(n, columns);   // made now: the walk below must not allocate
    depths d = read_depths(n, columns);
    if (!d.v) {
        // without depths every line is its own title, one level deep
        for (int64_t p = from; p < lines; p++) {
            int e = line_edge(n, columns, p), s = line_size(n, columns, p);
            RECT r = columns ? RECT{e, 0, e + s, strip} : RECT{0, e, strip, e + s};
            int64_t found = fn(n, columns, p, 0, p, p, r, user);
            if (found >= 0) return found;
        }
        return -1;
    }
    // titles by their first leaf: a top-level group at a time
    int64_t leaf = 0;
    for (int64_t i = 0; i < d.count;) {
        int64_t end = i + 1;
        while (end < d.count && d.at(end) > 0) end++;
        // The group's deepest title decides how many bands the strip is cut into for the whole
        // group.
        int levels = 1;
        for (int64_t j = i; j < end; j++) levels = d.at(j) + 1 > levels ? d.at(j) + 1 : levels;
        int64_t group_leaves = leaves_of(d, i);
        if (leaf + group_leaves > from || all) {
            int64_t start = leaf;
            for (int64_t j = i; j < end; j++) {
                // start moves on at leaves alone, so a group title and its first child begin on
                // the same line.
                int64_t first = start, last = first + leaves_of(d, j) - 1;
                bool is_leaf = j + 1 >= d.count || d.at(j + 1) <= d.at(j);
                if (first < lines) {
                    // A group reaching past the last line is cut off there, and titles that start
                    // beyond it get no call.
                    int64_t l = last < lines ? last : lines - 1;
                    int e0 = line_edge(n, columns, first), e1 = line_edge(n, columns, l) + line_size(n, columns, l);
                    // In a strip of 60 with 3 levels a band is 20: a group title at depth 1 covers
                    // 20 to 40, while a leaf there runs on to 60 and leaves no gap below it.
                    int band = strip / levels, a = d.at(j) * band, b = is_leaf ? strip : a + band;
                    RECT r = columns ? RECT{e0, a, e1, b} : RECT{a, e0, b, e1};
                    int64_t found = fn(n, columns, j, d.at(j), first, l, r, user);
                    if (found >= 0) return found;
                }
                if (is_leaf) start++;
            }
        }
        leaf += group_leaves;
        i = end;
        if (leaf >= lines) break;
    }
    return -1;
}

namespace {

// largest and levels describe the group being walked; result keeps the greatest need of the groups
// already closed.
struct measure_state {
    HDC dc;
    int result, largest, levels;
};

int64_t measure_one(int n, bool columns, int64_t title, int depth, int64_t, int64_t, const RECT&, void* user) {
    auto* m = static_cast<measure_state*>(user);
    if (depth > 0) {
        if (depth + 1 > m->levels) m->levels = depth + 1;
    } else {
        // A top-level title closes the group before it. Since all levels of a group get equal
        // bands, the need is the largest text times the levels: 22 pixels on 2 levels take 44.
        if (m->largest * m->levels > m->result) m->result = m->largest * m->levels;
        m->largest = 6, m->levels = 1;
    }
    int len = 0;
    const char16_t* t = grid_title_text(n, columns, title, &len);
    RECT r{0, 0, 32767, 32767};
    if (len) DrawTextW(m->dc, t, len, &r, DT_CALCRECT | DT_SINGLELINE);
    int extent = (columns ? r.bottom - r.top : r.right - r.left) + 6;
    if (len && extent > m->largest) m->largest = extent;
    return -1;
}

struct current_state {
    int64_t line;
    RECT found;
};

int64_t leaf_at(int n, bool columns, int64_t, int, int64_t first, int64_t last, const RECT& r, void* user) {
    (void)n, (void)columns;
    auto* c = static_cast<current_state*>(user);
    // Titles spanning several lines are passed over.
    if (first == c->line && last == c->line) {
        c->found = r;
        return 1;
    }
    return -1;
}

}  // namespace

int grid_measure_title(int n, bool columns) {
    HWND w = grid_window(n);
    HDC dc = GetDC(w);
    HFONT font = w ? HFONT(SendMessageW(w, WM_GETFONT, 0, 0)) : 0;
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    measure_state m{dc, 0, 6, 1};
    grid_for_each_title(n, columns, &m, measure_one, true);
    // The last group has no successor to close it, so it is counted here. With no titles at all
    // this gives the minimum of 6.
    if (m.largest * m.levels > m.result) m.result = m.largest * m.levels;
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return m.result;
}

void grid_repaint_current_titles(int n, int64_t col, int64_t row) {
    HWND w = grid_window(n);
    if (!w) return;
    for (int axis = 0; axis < 2; axis++) {
        bool columns = axis == 0;
        current_state c{grid_index_to_display(n, columns ? col : row, columns), RECT{}};
        // A negative line means there is no display position to repaint, and a title the walk does
        // not find is skipped as well.
        if (c.line < 0 || grid_for_each_title(n, columns, &c, leaf_at, false) < 0) continue;
        InvalidateRect(w, &c.found, 0);
    }
    // Has the invalidated titles painted now instead of when the message queue runs empty.
    UpdateWindow(w);
}
