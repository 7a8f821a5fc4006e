// Grid pointer and repaint services: the cell under a point, the hover
// repaint of the title strips, shown-row counts, scroll-bar upkeep and the
// invalidation of a block of cells.
#include "grid_select.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

// Walks one axis from the scrolled origin; -1 outside the lines.
int64_t line_at(const grid_axis& a, int64_t origin, int start, int64_t p) {
    // The walk goes over display positions and index_at turns the one found into an index. With
    // sizes 20 30 40, start 50 and origin 0, p = 75 passes the edge at 70 and stops at position 1,
    // which covers 70 to 99.
    int64_t k = origin;
    int64_t edge = start;
    // Before the start lie the lines scrolled off. They are walked backwards, so such a point
    // still finds its line, and -1 comes only when position 0 is reached without covering it.
    if (p < start) {
        while (k > 0 && p < edge) edge -= a.size_at(--k);
        return k < origin && p >= edge ? a.index_at(k) : -1;
    }
    while (k < a.count && p >= edge + a.size_at(k)) edge += a.size_at(k++);
    return k < a.count ? a.index_at(k) : -1;
}

// One set for all Grids: the last pointer place handled, in client coordinates, and the strips it
// was over.
POINT last_seen{-32768, -32768};
bool was_over_rows = false, was_over_cols = false;

}  // namespace

void grid_cell_at_point(int n, int64_t x, int64_t y, int64_t* col, int64_t* row) {
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    *col = line_at(c, grid_state_get(n, GS_LEFT_COLUMN), grid_title_width(n), x);
    *row = line_at(h, grid_state_get(n, GS_TOP_ROW), grid_title_height(n), y);
}

void grid_title_hover(int n) {
    HWND w = grid_window(n);
    POINT p;
    if (!w || !GetCursorPos(&p)) return;
    ScreenToClient(w, &p);
    if (p.x == last_seen.x && p.y == last_seen.y) return;
    last_seen = p;
    int tw = grid_title_width(n), th = grid_title_height(n);
    // The corner where both strips meet counts as column titles only.
    bool rows = p.y >= th && p.x < tw, cols = p.y < th;
    RECT c;
    GetClientRect(w, &c);
    // The earlier state is tested too, so a strip is painted once more after the pointer has left
    // it.
    if (rows || was_over_rows) {
        RECT r{c.left, c.top, tw, c.bottom};
        InvalidateRect(w, &r, 1);
    }
    if (cols || was_over_cols) {
        RECT r{c.left, c.top, c.right, th};
        InvalidateRect(w, &r, 1);
    }
    was_over_rows = rows, was_over_cols = cols;
}

// k counts from 0 over rows with a height, in index order. Heights 20 0 20 with k = 1 give row 2;
// if too few rows are shown, the row count comes back.
int64_t grid_nth_shown_row(int n, int64_t k) {
    grid_axis h;
    grid_axis_read(n, false, &h);
    for (int64_t r = 0; r < h.count; r++)
        if (h.size_of_index(r) != 0 && k-- == 0) return r;
    return h.count;
}

// first and end are display positions, unlike the indices above, and end itself is not counted.
int64_t grid_count_shown_rows(int n, int64_t first, int64_t end) {
    grid_axis h;
    grid_axis_read(n, false, &h);
    int64_t k = 0;
    for (int64_t p = first < 0 ? 0 : first; p < end && p < h.count; p++)
        if (h.size_at(p) != 0) k++;
    return k;
}

void grid_hide_scroll_bar(int n, int bar) {
    HWND w = grid_window(n);
    if (!w) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, bar, &si);
    if (si.nMax > si.nMin && GetKeyState(VK_LBUTTON) < 0 && !grid_drag_active()) {
        // the user holds the bar: the drag ends before the bar goes
        POINT p;
        GetCursorPos(&p);
        // The hit test takes screen coordinates packed in 16 bits each. The casts to uint16_t keep
        // a negative x, as on a monitor left of the main one, from spilling into y.
        LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, LPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x)));
        if (hit == (bar == SB_HORZ ? HTHSCROLL : HTVSCROLL)) SendMessageW(w, GRID_CANCEL_MODE, 0, 0);
    }
    // An empty range, 0 to 0, makes Windows take the bar away.
    SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    SetScrollInfo(w, bar, &none, 0);
}

void grid_set_scroll_info(HWND w, int bar, const SCROLLINFO* si) {
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, bar, &now);
    // Setting equal values again would only redraw the bar.
    if (now.nMin != si->nMin || now.nMax != si->nMax || now.nPage != si->nPage || now.nPos != si->nPos)
        SetScrollInfo(w, bar, si, 1);
}

// The block is given in indices; a negative right or bottom means as far as the client area goes.
// In strips, 1 adds the column titles above the block and 2 the row titles beside it.
void grid_invalidate_block(int n, int64_t top, int64_t left, int64_t right, int64_t bottom, int strips) {
    HWND w = grid_window(n);
    if (!w) return;
    RECT area = grid_cells_rect(n, w), client;
    GetClientRect(w, &client);
    int64_t vc, vr;
    // A copy is handed over, so area keeps its own bounds for use below.
    RECT counted = area;
    grid_visible_counts(n, &counted, &vc, &vr);
    int64_t l0 = grid_state_get(n, GS_LEFT_COLUMN), t0 = grid_state_get(n, GS_TOP_ROW);
    int64_t last_col = l0 + vc - 1, last_row = t0 + vr - 1;
    int64_t pl = grid_index_to_display(n, left, true), pt = grid_index_to_display(n, top, false);
    // A block that begins past the last visible line has nothing to repaint.
    if (pl > last_col || pt > last_row) return;
    RECT r = client;
    // A start scrolled off is cut to the cells' area.
    r.left = pl < l0 ? area.left : grid_column_left(n, pl) - 1;
    r.top = pt < t0 ? area.top : grid_row_top(n, pt) - 1;
    int64_t pr = right < 0 ? -1 : grid_index_to_display(n, right, true);
    int64_t pb = bottom < 0 ? -1 : grid_index_to_display(n, bottom, false);
    if (pr >= 0 && pr <= last_col) r.right = grid_column_left(n, pr) + grid_column_width(n, pr);
    if (pb >= 0 && pb <= last_row) r.bottom = grid_row_top(n, pb) + grid_row_height(n, pb);
    InvalidateRect(w, &r, 1);
    if (strips & 1) {
        RECT s{r.left, client.top, r.right, area.top};
        InvalidateRect(w, &s, 1);
    }
    if (strips & 2) {
        RECT s{client.left, r.top, area.left, r.bottom};
        InvalidateRect(w, &s, 1);
    }
}
