// Grid layout: the display order that locked rows and columns make, line
// edges from the scroll position, hit tests and cell rectangles, the scroll
// bars and scrolling, and the LockRows, LockColumns, CellFromPoint and
// GetCellRect methods.
#include <cstring>

#include "grid_record.h"
#include "grid_comments.h"
#include "grid_select.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"
#include "coords.h"
#include "gfx_objects.h"
#include "sysvars.h"
#include "../platform/windows/window_extras.h"
#include "../platform/windows/controls.h"

namespace {

// The lock record: column locks, column order map, row locks, row order map.
// Locks are int32 triples (index, flags, position) in position order.
constexpr int LK_COL_LOCKS = 0, LK_COL_MAP = 1, LK_ROW_LOCKS = 2, LK_ROW_MAP = 3;
// Bounds the arrays of pairs kept on the stack; grid_lock_method refuses to go beyond it.
constexpr int MAX_LOCKS = GRID_MAX_LOCKS;

word lock_item(int n, int k) {
    word r = grid_link(n, GL_LOCKS);
    // A missing record, or one of another form, reads as 0, just like an unset item. Callers can
    // take 0 to mean that there are no locks or no map.
    if (!r || pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(r)) != 4) return 0;
    word w = gui_items(r)[k];
    return is_pocket_word(w) ? w : 0;
}

// Replaces item k by building a new record around it and linking that in place of the old one. The
// reference counted in the argument passes to the record; nullptr clears the item.
void lock_item_set(int n, int k, pocket* counted) {
    temps_node v;
    temps_push(&v, counted);
    word r = grid_link(n, GL_LOCKS);
    pocket* c = pocket_alloc(ET_NESTED, 1, 4);
    // The record is read again after the allocation, not used from the value fetched before it.
    r = grid_link(n, GL_LOCKS);
    for (int i = 0; i < 4; i++) {
        word w = r && pocket_element_count(as_pocket(r)) == 4 ? gui_items(r)[i] : 0;
        if (i == k) w = 0;
        // A kept item is held by the old record and the new one together until the link is
        // replaced, so it needs a reference of its own.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        gui_items(as_word(c))[i] = is_pocket_word(w) ? w : 0;
    }
    gui_items(as_word(c))[k] = v.pocket;
    temps_pop(&v);
    grid_link_set(n, GL_LOCKS, c);
}

// The locks of an axis as (index, position) pairs in position order.
int lock_pairs(int n, bool columns, int32_t (*out)[2], int cap) {
    word l = lock_item(n, columns ? LK_COL_LOCKS : LK_ROW_LOCKS);
    if (!l) return 0;
    const int32_t* t = static_cast<const int32_t*>(pocket_data(as_pocket(l)));
    // The flags in the middle of each triple are skipped: 4 1 0 7 1 2 gives the pairs (4, 0) and
    // (7, 2). Locks beyond cap are left out, so the caller's array is not overrun.
    int k = int(pocket_element_count(as_pocket(l)) / 3);
    if (k > cap) k = cap;
    for (int i = 0; i < k; i++) out[i][0] = t[3 * i], out[i][1] = t[3 * i + 2];
    return k;
}

int lock_count(int n, bool columns) {
    word l = lock_item(n, columns ? LK_COL_LOCKS : LK_ROW_LOCKS);
    return l ? int(pocket_element_count(as_pocket(l)) / 3) : 0;
}

void store_locks(int n, bool columns, const int32_t (*pairs)[2], int k) {
    // Readers cast the data to int32_t, so the vector has to stay ET_INT32 whatever its values.
    // With k of 0 an empty vector is stored, which lock_count reads as no locks. The pairs must
    // already be in position order.
    pocket* v = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(k) * 3);
    int32_t* t = static_cast<int32_t*>(pocket_data(v));
    for (int i = 0; i < k; i++) t[3 * i] = pairs[i][0], t[3 * i + 1] = 1, t[3 * i + 2] = pairs[i][1];
    lock_item_set(n, columns ? LK_COL_LOCKS : LK_ROW_LOCKS, v);
}

int64_t axis_count(int n, bool columns) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    return columns ? cols : rows;
}

[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "grid", line); }

word message_item(word message, uint64_t k) {
    // An item the message does not have reads as 0, so callers can supply a default or raise their
    // own error.
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return 0;
    return k < pocket_element_count(as_pocket(message)) ? gui_items(message)[k] : 0;
}

double message_number(word message, uint64_t k, double otherwise) {
    word v = message_item(message, k);
    // Only a missing item takes the default. One that is present must be a single number; text,
    // nested values and longer vectors raise a domain error.
    if (!v) return otherwise;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || gui_count(v) != 1)
        fail(ERR_DOMAIN, __LINE__);
    return gui_num_at(v, 0);
}

pocket* float_pair(double a, double b) {
    pocket* p = pocket_alloc_unsqueezable(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

int64_t sum_sizes(const grid_axis& a, int64_t from, int64_t to) {   // positions from ≤ p < to
    // Sums are kept in 64 bits because the heights of very many rows can exceed an int.
    int64_t s = 0;
    for (int64_t p = from; p < to; p++) s += a.size_at(p);
    return s;
}

// The client y (x) of a position's first pixel, from the top row (left column).
int64_t edge_of(const grid_axis& a, int start, int64_t first, int64_t position) {
    // With the cells starting at 20, first 3 and lines of 10 pixels, position 5 lies at 40 and
    // position 1 at 0. Lines before the first one get edges above or left of the cells.
    return position >= first ? start + sum_sizes(a, first, position) : start - sum_sizes(a, position, first);
}

// A client pixel far outside any window held where drawing coordinates still fit.
constexpr int64_t CLIENT_REACH = int64_t(1) << 30;
int client(int64_t v) { return int(v < -CLIENT_REACH ? -CLIENT_REACH : v > CLIENT_REACH ? CLIENT_REACH : v); }

// Client coordinates before they are held within CLIENT_REACH. Differences taken from it, as
// grid_get_cell_rect does, stay exact for cells far outside the window.
struct wide_rect {
    int64_t left, top, right, bottom;
};
RECT narrow(const wide_rect& r) { return RECT{client(r.left), client(r.top), client(r.right), client(r.bottom)}; }

}  // namespace

void grid_locks_replace(int n, bool columns, const int32_t (*pairs)[2], int count) {
    // With no locks stored and none given, the Grid is not given a lock record just to hold an
    // empty list.
    if (!count && !lock_count(n, columns)) return;
    store_locks(n, columns, pairs, count);
    // The map was built from the old locks. Its length would still match the line count, so unless
    // it is dropped here grid_order_map_build would keep it.
    lock_item_set(n, columns ? LK_COL_MAP : LK_ROW_MAP, nullptr);
}

// ---- order maps ----
void grid_drop_order_maps(int n) {
    if (!grid_link(n, GL_LOCKS)) return;
    // Each map is looked for first, since clearing one makes a whole new record.
    if (lock_item(n, LK_COL_MAP)) lock_item_set(n, LK_COL_MAP, nullptr);
    if (lock_item(n, LK_ROW_MAP)) lock_item_set(n, LK_ROW_MAP, nullptr);
}

void grid_order_map_build(int n, bool columns) {
    int k = lock_count(n, columns);
    if (!k) return;
    int64_t count = axis_count(n, columns);
    word m = lock_item(n, columns ? LK_COL_MAP : LK_ROW_MAP);
    // Only the length is compared. Code that changes locks, or moves lines without changing their
    // number, has to drop the map itself.
    if (m && int64_t(pocket_element_count(as_pocket(m))) == count) return;
    pocket* map = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(count));
    temps_node hold;
    temps_push(&hold, map);
    int32_t pairs[MAX_LOCKS][2];
    k = lock_pairs(n, columns, pairs, MAX_LOCKS);
    int32_t* d = static_cast<int32_t*>(pocket_data(as_pocket(hold.pocket)));
    int64_t len = 0;
    // The first pass lists the lines in their own order and leaves out those locked to another
    // place. A line locked where it already stands remains in the list.
    for (int64_t i = 0; i < count; i++) {
        bool moved = false;
        for (int j = 0; j < k && !moved; j++) moved = pairs[j][0] == i && pairs[j][1] != i;
        if (!moved) d[len++] = int32_t(i);
    }
    // The moved lines are then put in by rising position, so a later insertion does not shift an
    // earlier one. With 5 columns and column 3 locked at 0, the first pass gives 0 1 2 4 and the
    // insertion 3 0 1 2 4.
    for (int j = 0; j < k; j++) {
        // A lock on a line that no longer exists is skipped; putting it in would write past the
        // end of the map.
        if (pairs[j][0] == pairs[j][1] || pairs[j][0] >= count) continue;
        int64_t at = pairs[j][1] < len ? pairs[j][1] : len;
        memmove(d + at + 1, d + at, size_t(len - at) * sizeof(int32_t));
        d[at] = pairs[j][0];
        len++;
    }
    temps_pop(&hold);
    lock_item_set(n, columns ? LK_COL_MAP : LK_ROW_MAP, as_pocket(hold.pocket));
}

// Returns the map only if it exists and fits the line count; it does not build one. Null means
// display order equals index order as far as the caller can tell. The pointer leads into the
// pocket's data and must not be kept across a change of locks.
const int32_t* grid_order_map(int n, bool columns) {
    if (!lock_count(n, columns)) return nullptr;
    word m = lock_item(n, columns ? LK_COL_MAP : LK_ROW_MAP);
    if (!m || int64_t(pocket_element_count(as_pocket(m))) != axis_count(n, columns)) return nullptr;
    return static_cast<const int32_t*>(pocket_data(as_pocket(m)));
}

int64_t grid_display_to_index(int n, int64_t position, bool columns) {
    grid_order_map_build(n, columns);
    const int32_t* map = grid_order_map(n, columns);
    // A position outside the axis is returned as it is, so callers can test the result against the
    // count. With the map 3 0 1 2 4, position 0 gives index 3.
    return map && position >= 0 && position < axis_count(n, columns) ? map[position] : position;
}

int64_t grid_index_to_display(int n, int64_t index, bool columns) {
    grid_order_map_build(n, columns);
    const int32_t* map = grid_order_map(n, columns);
    if (!map || index < 0) return index;
    int64_t count = axis_count(n, columns);
    // The map runs from position to index, so the way back is a search whose cost grows with the
    // number of lines. Index 0 in 3 0 1 2 4 gives position 1. Without a map no search is made.
    for (int64_t p = 0; p < count; p++)
        if (map[p] == index) return p;
    return index;
}

// ---- geometry ----
int grid_row_height(int n, int64_t position) {
    // Each call reads the axis anew. Code that walks many lines does better to read one grid_axis
    // and use size_at, as the loops further down do.
    grid_axis a;
    grid_axis_read(n, false, &a);
    return a.size_at(position);
}

int grid_column_width(int n, int64_t position) {
    grid_axis a;
    grid_axis_read(n, true, &a);
    return a.size_at(position);
}

int grid_row_top(int n, int64_t position) {
    grid_axis a;
    grid_axis_read(n, false, &a);
    // A row above the first visible one gives a top before the title's end, possibly negative.
    return client(edge_of(a, grid_title_height(n), grid_state_get(n, GS_TOP_ROW), position));
}

int grid_column_left(int n, int64_t position) {
    grid_axis a;
    grid_axis_read(n, true, &a);
    return client(edge_of(a, grid_title_width(n), grid_state_get(n, GS_LEFT_COLUMN), position));
}

// Only left and top are moved past the titles; right and bottom are those of the client area. A
// null window leaves them 0.
RECT grid_cells_rect(int n, HWND w) {
    RECT r{0, 0, 0, 0};
    if (w) GetClientRect(w, &r);
    r.left += grid_title_width(n);
    r.top += grid_title_height(n);
    return r;
}

// Counts lines from the first visible one up to the edge, with a last line only partly shown
// included. r is also changed: if the lines end early, its right or bottom is pulled in to where
// they stop. From 0 to 100 with widths of 40, three columns count; if only two exist, right
// becomes 80.
void grid_visible_counts(int n, RECT* r, int64_t* cols, int64_t* rows) {
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    int64_t x = r->left, y = r->top;
    int64_t k = grid_state_get(n, GS_LEFT_COLUMN), start = k;
    while (x <= r->right && k < c.count) x += c.size_at(k++);
    *cols = k - start;
    k = grid_state_get(n, GS_TOP_ROW), start = k;
    while (y <= r->bottom && k < h.count) y += h.size_at(k++);
    *rows = k - start;
    if (x < r->right) r->right = int(x);
    if (y < r->bottom) r->bottom = int(y);
}

// Gives indices, with -1 for the title band and the line count for a point past the last line. The
// title band counts as a hit; only a point past the last row or column returns false.
bool grid_cell_at(int n, HWND w, int x, int y, int64_t* col, int64_t* row) {
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    int th = grid_title_height(n), tw = grid_title_width(n);
    int64_t r = -1, k = -1;
    if (y >= th) {
        r = grid_state_get(n, GS_TOP_ROW);
        // edge is the far side of line r, and the walk goes on while the point lies at or beyond
        // it. With a title of 20, rows of 10 and top row 2, y of 35 passes the edge at 30, stops
        // before 40 and gives position 3.
        for (int64_t edge = th + h.size_at(r); r < h.count && y >= edge; edge += h.size_at(++r)) {}
    }
    if (x >= tw) {
        k = grid_state_get(n, GS_LEFT_COLUMN);
        for (int64_t edge = tw + c.size_at(k); k < c.count && x >= edge; edge += c.size_at(++k)) {}
    }
    *row = r < 0 || r >= h.count ? r : h.index_at(r);
    *col = k < 0 || k >= c.count ? k : c.index_at(k);
    (void)w;
    return *row < h.count && *col < c.count;
}

// A rectangle given display positions (-1: the title), lines included.
static bool position_rect(int n, int64_t cp, int64_t rp, wide_rect* out) {
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    // Position -1 stands for the title band and is valid on either axis. Anything else outside the
    // axis fails and leaves *out as it was.
    if (cp < -1 || rp < -1 || cp >= c.count || rp >= h.count) return false;
    int tw = grid_title_width(n), th = grid_title_height(n);
    int64_t x = cp < 0 ? 0 : edge_of(c, tw, grid_state_get(n, GS_LEFT_COLUMN), cp);
    int64_t y = rp < 0 ? 0 : edge_of(h, th, grid_state_get(n, GS_TOP_ROW), rp);
    int64_t wd = cp < 0 ? tw : c.size_at(cp), ht = rp < 0 ? th : h.size_at(rp);
    *out = wide_rect{x - 1, y - 1, x + wd, y + ht};
    // The rectangle already takes in one pixel for the line. A thicker line takes its further
    // pixels off the far side: a value of 3 moves right in by 2, and 0 or 1 by nothing. The size
    // goes by position, but the line goes by index.
    if (cp >= 0) out->right -= (c.line_of_index(c.index_at(cp)) > 1 ? c.line_of_index(c.index_at(cp)) - 1 : 0);
    if (rp >= 0) out->bottom -= (h.line_of_index(h.index_at(rp)) > 1 ? h.line_of_index(h.index_at(rp)) - 1 : 0);
    return true;
}

static bool cell_rect_wide(int n, int64_t col, int64_t row, wide_rect* r) {
    // Index -1 passes through the conversion unchanged, so the title band can be asked for here
    // too.
    return position_rect(n, grid_index_to_display(n, col, true), grid_index_to_display(n, row, false), r);
}

bool grid_cell_rect_by_index(int n, HWND w, int64_t col, int64_t row, RECT* r) {
    (void)w;
    wide_rect x;
    if (!cell_rect_wide(n, col, row, &x)) return false;
    *r = narrow(x);
    return true;
}

static wide_rect content_rect_wide(int n) {
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    // The edge of position 0 is where the cells would start if nothing hid them. Scrolled by 2
    // columns of 50 past a title of 30, x is -70.
    int64_t x = edge_of(c, grid_title_width(n), grid_state_get(n, GS_LEFT_COLUMN), 0);
    int64_t y = edge_of(h, grid_title_height(n), grid_state_get(n, GS_TOP_ROW), 0);
    return wide_rect{x - 1, y - 1, x + sum_sizes(c, 0, c.count), y + sum_sizes(h, 0, h.count)};
}

RECT grid_content_rect(int n, HWND w) {
    (void)w;
    return narrow(content_rect_wide(n));
}

// ---- scroll bars and scrolling ----
void grid_layout(int n, HWND w) {
    if (!w) return;
    RECT r = grid_cells_rect(n, w);
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    // The first pass sets the horizontal bar, the second the vertical one.
    for (int pass = 0; pass < 2; pass++) {
        bool vertical = pass == 1;
        const grid_axis& a = vertical ? h : c;
        int64_t first = grid_state_get(n, vertical ? GS_TOP_ROW : GS_LEFT_COLUMN);
        int32_t mode = grid_field_get(n, vertical ? GD_VSCROLL : GD_HSCROLL);
        int64_t edge = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right, k = first;
        while (edge <= end && k < a.count) edge += a.size_at(k++);
        int64_t visible = k - first;
        // a line only partly shown at the end does not count
        if (k == a.count && edge > end + 1 && visible > 0) visible--;
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        bool show;
        // In mode -3 the bar stays on screen and is greyed when there is nothing to scroll. In
        // mode -1 it comes and goes as needed. Any other mode leaves the bar as it stands.
        if (mode == -3) {
            show = true;
            si.fMask |= SIF_DISABLENOSCROLL;
        } else if (mode != -1 || first + visible > a.count) {
            continue;
        } else {
            // With fewer than two lines, or all of them in view, si keeps a range of 0 to 0, which
            // makes Windows hide the bar.
            show = !(a.count < 2 || a.count - visible <= 0);
        }
        if (show) {
            int64_t shown_total = a.count, shown_above = first, shown_page = visible;
            // Hidden rows are left out so that the thumb's size and place match what is seen. Of
            // 10 rows with 1 and 2 hidden, first 4 and 3 visible, the total is 8, the rows above
            // are 2 and the page is 3. grid_scroll_command must count the same way in reverse.
            if (vertical && a.hidden) {
                shown_total = shown_above = shown_page = 0;
                for (int64_t p = 0; p < a.count; p++) {
                    if (!a.size_at(p)) continue;
                    shown_total++;
                    if (p < first) shown_above++;
                    else if (p < first + visible) shown_page++;
                }
            }
            si.nMax = int(shown_total > 0 ? shown_total - 1 : 0);
            si.nPage = unsigned(shown_page);
            si.nPos = int(shown_above);
        }
        // The bar is set only when something differs, so repeated layouts do not redraw it.
        SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(w, vertical ? SB_VERT : SB_HORZ, &now);
        if (now.nMin != si.nMin || now.nMax != si.nMax || now.nPage != si.nPage || now.nPos != si.nPos)
            SetScrollInfo(w, vertical ? SB_VERT : SB_HORZ, &si, 1);
    }
}

namespace {

// The pixels a scroll from one first line to another moves the window's
// contents by, negative towards later lines; no more than the room.
int scroll_amount(int n, bool columns, int64_t from, int64_t to, int room) {
    grid_axis a;
    grid_axis_read(n, columns, &a);
    int64_t lo = from < to ? from : to, hi = from < to ? to : from, sum = 0;
    for (int64_t p = lo; p < hi && sum < room; p++) sum += a.size_at(p);
    if (sum > room) sum = room;
    return int(from < to ? -sum : sum);
}

// Whether what the window shows moves with the cells: a selection block is
// outlined where the view cuts it, and graphical children are drawn only
// when they lie in the view, so with either the window is painted whole.
bool scrolls_whole(int n) {
    if (gfx_layers_of_children(n)) return false;
    grid_selection* sel = grid_selection_of(n);
    for (int i = 0; sel && i < sel->count; i++)
        if (grid_range_is_block(sel->r[i])) return false;
    return true;
}

}  // namespace

bool grid_scroll(int n, int64_t left, int64_t top, bool update) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    // Any target may be passed in: it is held between 0 and the last line, and is 0 for an empty
    // axis. Callers such as grid_scroll_command rely on this and do not check their own sums.
    left = left < 0 || cols == 0 ? 0 : left >= cols ? cols - 1 : left;
    top = top < 0 || rows == 0 ? 0 : top >= rows ? rows - 1 : top;
    int64_t l0 = grid_state_get(n, GS_LEFT_COLUMN), t0 = grid_state_get(n, GS_TOP_ROW);
    if (left == l0 && top == t0) return false;
    // The locks need the distance from the old first lines, so they are shifted before those are
    // overwritten.
    grid_shift_locks(n, left - l0, top - t0);
    grid_state_set(n, GS_LEFT_COLUMN, left);
    grid_state_set(n, GS_TOP_ROW, top);
    if (HWND w = HWND(gui_window_handle(n))) {
        // along one axis without locks the title band across it stays as it
        // is and the rest of the window scrolls: only what it uncovers is painted
        bool rows_moved = top != t0, cols_moved = left != l0;
        RECT area;
        GetClientRect(w, &area);
        int erase = !grid_double_buffering();
        bool one_axis = rows_moved != cols_moved && !grid_order_map(n, cols_moved);
        if (one_axis) {
            if (rows_moved) area.top = grid_title_height(n);
            else area.left = grid_title_width(n);
        }
        if (one_axis && scrolls_whole(n)) {
            int amount = scroll_amount(n, cols_moved, cols_moved ? l0 : t0, cols_moved ? left : top,
                                       cols_moved ? area.right - area.left : area.bottom - area.top);
            ScrollWindowEx(w, cols_moved ? amount : 0, rows_moved ? amount : 0, &area, &area, 0, nullptr,
                           SW_INVALIDATE | (erase ? SW_ERASE : 0));
        } else {
            // a selection cut by the view is outlined on the title band's last pixel line
            if (one_axis && rows_moved) area.top--;
            else if (one_axis) area.left--;
            InvalidateRect(w, &area, erase);
        }
        // With update the window is painted before the call returns, which keeps the picture up
        // with a thumb being dragged.
        if (update) UpdateWindow(w);
        // The bars are laid out after the new position is stored, because grid_layout reads it
        // back from the state.
        grid_layout(n, w);
        comments_track_cells(n);
    }
    return true;
}

// Locked lines keep their place on screen while the rest scrolls.
void grid_shift_locks(int n, int64_t dc, int64_t dr) {
    for (int axis = 0; axis < 2; axis++) {
        bool columns = axis == 0;
        int64_t delta = columns ? dc : dr;
        int32_t pairs[MAX_LOCKS][2];
        int k = lock_pairs(n, columns, pairs, MAX_LOCKS);
        if (!k || !delta) continue;
        int64_t count = axis_count(n, columns);
        for (int j = 0; j < k; j++) {
            int64_t below = 0, at_or_above = 0;
            // Counts the locks with a lower index, and those with the same or a higher one, this
            // lock included. The two counts bound where it may go.
            for (int i = 0; i < k; i++) (pairs[i][0] < pairs[j][0] ? below : at_or_above)++;
            // Moving the position by as much as the first line moves keeps the lock at its place
            // on screen. At the end the bounds leave room for the other locks: with 10 lines,
            // locks on 0 and 1 at those places and a shift of 9, they stop at 8 and 9.
            int64_t hi = count - at_or_above, p = pairs[j][1] + delta;
            if (p > hi) p = hi;
            if (p < below) p = below;
            pairs[j][1] = int32_t(p);
        }
        store_locks(n, columns, pairs, k);
        // The line count has not changed, so the old map would still look valid and has to be
        // dropped.
        lock_item_set(n, columns ? LK_COL_MAP : LK_ROW_MAP, nullptr);
    }
}

void grid_scroll_command(int n, HWND w, bool vertical, int code, int thumb) {
    RECT r = grid_cells_rect(n, w);
    int64_t cols, rows;
    grid_visible_counts(n, &r, &cols, &rows);
    grid_axis a;   // read after everything that may build an order map
    grid_axis_read(n, !vertical, &a);
    int64_t first = grid_state_get(n, vertical ? GS_TOP_ROW : GS_LEFT_COLUMN), to = first;
    // A page is the visible lines less the locked ones and one more, so that a line of the old
    // page stays in view. With 12 rows visible and 2 locked it is 9.
    int64_t page = (vertical ? rows : cols) - lock_count(n, !vertical) - 1;
    if (page < 1) page = 1;
    switch (code) {
        case SB_LINEUP: to = first - 1; break;
        case SB_LINEDOWN: to = first + 1; break;
        case SB_PAGEUP: to = first - page; break;
        case SB_PAGEDOWN: to = first + page; break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK:
            to = thumb;
            if (vertical && a.hidden) {
                // the thumb counts the rows that are shown
                int64_t seen = -1;
                // Turns the thumb back into a row position, the reverse of the count in
                // grid_layout. With rows 1 and 2 hidden, thumb 2 passes rows 0 and 3 and stops at
                // row 4.
                for (to = 0; to < a.count; to++)
                    if (a.size_at(to) && ++seen == thumb) break;
            }
            break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: {
            // the last page, not only the last line
            int64_t room = vertical ? r.bottom - r.top : r.right - r.left;
            // The area is fetched again because grid_visible_counts may have pulled r in to the
            // end of the lines.
            RECT cr = grid_cells_rect(n, w);
            room = vertical ? cr.bottom - cr.top : cr.right - cr.left;
            // Starts from the last line and goes back while whole lines still fit. An empty axis
            // gives -1 here, which grid_scroll turns into 0.
            to = a.count - 1;
            int64_t used = a.count ? a.size_at(to) : 0;
            while (to > 0 && used + a.size_at(to - 1) <= room) used += a.size_at(--to);
            break;
        }
        default: return;
    }
    if (vertical) grid_scroll(n, grid_state_get(n, GS_LEFT_COLUMN), to, true);
    else grid_scroll(n, to, grid_state_get(n, GS_TOP_ROW), true);
}

// ---- methods ----
pocket* grid_lock_list(int n, bool columns) {
    int32_t pairs[MAX_LOCKS][2];
    int k = lock_pairs(n, columns, pairs, MAX_LOCKS);
    int io = current_io();
    pocket* m = pocket_alloc_matrix(ET_INT32, 2, uint64_t(k));
    int32_t* d = static_cast<int32_t*>(pocket_data(m));
    // The matrix is stored row by row, so the indices fill the first k places and the positions
    // the next k. Without locks the result has 2 rows and no columns.
    for (int j = 0; j < k; j++) d[j] = pairs[j][0] + io, d[k + j] = pairs[j][1] + io;
    return m;
}

// Item 2 of the message names the lines, as a vector of indices or a matrix with indices in its
// first row and positions in its second. Item 3 is 0 to unlock and otherwise locks, also when it
// is missing. Returns the locks as they stand afterwards.
pocket* grid_lock_method(int n, word message, bool columns) {
    word lines = message_item(message, 2);
    if (!lines) fail(ERR_DOMAIN, __LINE__);
    pocket* lp = as_pocket(lines);
    if (pocket_rank(lp) > 2) fail(ERR_RANK, __LINE__);
    if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || (gui_count(lines) && gui_is_text(lines))) fail(ERR_DOMAIN, __LINE__);
    bool lock = message_number(message, 3, 1) != 0;
    bool with_positions = pocket_rank(lp) == 2;
    if (with_positions && pocket_shape(lp)[0] != 2) fail(ERR_LENGTH, __LINE__);
    uint64_t total = gui_count(lines), k = with_positions ? total / 2 : total;
    int64_t count = axis_count(n, columns);
    int io = current_io();
    // every index and position must name a line: the order map is never written outside
    for (uint64_t i = 0; i < total; i++) {
        double x = gui_num_at(lines, i) - io;
        if (!gui_whole_in(x, 0, double(count) - 1)) fail(ERR_DOMAIN, __LINE__);
    }
    // All changes are made in this copy and stored at the end, so an error on the way leaves the
    // Grid's locks untouched.
    int32_t pairs[MAX_LOCKS][2];
    int have = lock_pairs(n, columns, pairs, MAX_LOCKS);
    bool changed = false;
    for (uint64_t i = 0; i < k; i++) {
        int32_t index = int32_t(gui_num_at(lines, i) - io);
        int32_t position = with_positions ? int32_t(gui_num_at(lines, k + i) - io) : -1;
        int s = -1;
        for (int j = 0; j < have; j++)
            if (pairs[j][0] == index) s = j;
        if (!lock) {
            // Unlocking a line that is not locked is passed over without an error and does not
            // count as a change.
            if (s < 0) continue;
            memmove(pairs + s, pairs + s + 1, size_t(have - s - 1) * sizeof pairs[0]);
            have--;
            changed = true;
            continue;
        }
        // Without a position, a line already locked keeps its place and any other is locked where
        // its index puts it.
        if (position < 0) position = s >= 0 ? pairs[s][1] : index;
        // the index's own node and the one at the position both give way
        for (int j = have - 1; j >= 0; j--)
            if (pairs[j][0] == index || pairs[j][1] == position) {
                memmove(pairs + j, pairs + j + 1, size_t(have - j - 1) * sizeof pairs[0]);
                have--;
            }
        if (have >= MAX_LOCKS) fail(ERR_LIMIT, __LINE__);
        // Keeps the pairs in position order, which grid_order_map_build needs for its insertions.
        // Locking 5 at position 2 into (4, 0) and (7, 3) puts it between the two.
        int at = 0;
        while (at < have && pairs[at][1] < position) at++;
        memmove(pairs + at + 1, pairs + at, size_t(have - at) * sizeof pairs[0]);
        pairs[at][0] = index;
        pairs[at][1] = position;
        have++;
        changed = true;
    }
    if (changed) {
        store_locks(n, columns, pairs, have);
        lock_item_set(n, columns ? LK_COL_MAP : LK_ROW_MAP, nullptr);
        if (HWND w = HWND(gui_window_handle(n))) InvalidateRect(w, nullptr, 1);
    }
    return grid_lock_list(n, columns);
}

pocket* grid_cell_from_point(int n, word message) {
    double y = message_number(message, 2, 0), x = message_number(message, 3, 0);
    auto pixel = [](double v) {   // far beyond every line is still beyond them
        // Rounds to the nearest pixel, with halves going away from zero: 2.5 gives 3 and -2.5
        // gives -3. The tests are written with a negation so that a value that is not a number
        // also takes the first limit and is never converted.
        double r = v < 0 ? v - 0.5 : v + 0.5;
        return !(r > -4e18) ? int64_t(-4e18) : !(r < 4e18) ? int64_t(4e18) : int64_t(r);
    };
    int64_t py = pixel(grid_length_to_pixels(n, y, false)), px = pixel(grid_length_to_pixels(n, x, true));
    int64_t col, row;
    grid_cell_at_point(n, px, py, &col, &row);
    int io = current_io();
    // The row comes first. Negative results are handed on as they are; only real line numbers get
    // current_io() added.
    return float_pair(double(row < 0 ? row : row + io), double(col < 0 ? col : col + io));
}

pocket* grid_get_cell_rect(int n, word message) {
    int io = current_io();
    // a line number past 64 bits names no cell
    auto line = [](double v) { return v > -9.2e18 && v < 9.2e18 ? int64_t(v) : int64_t(-1); };
    // A missing number becomes -1 once current_io() is taken off, so it ends in the same plain -1
    // result as a cell outside the Grid.
    int64_t row = line(message_number(message, 2, -1 + io)) - io;
    int64_t col = line(message_number(message, 3, -1 + io)) - io;
    wide_rect r;
    if (row < 0 || col < 0 || !cell_rect_wide(n, col, row, &r)) return int_scalar_from_i64(-1);
    wide_rect c = content_rect_wide(n);
    temps_node a;
    // The first pair is the distance from the top left of all cells, so it does not change as the
    // Grid scrolls. The second pair is the height and the width.
    temps_push(&a, float_pair(grid_length_from_pixels(n, r.top - c.top, false),
                              grid_length_from_pixels(n, r.left - c.left, true)));
    temps_node b;
    temps_push(&b, float_pair(grid_length_from_pixels(n, r.bottom - r.top, false),
                              grid_length_from_pixels(n, r.right - r.left, true)));
    pocket* out = pocket_alloc(ET_NESTED, 1, 2);
    // The references held by the two nodes pass to the result. The nodes are popped in the reverse
    // order of their pushes.
    gui_items(as_word(out))[0] = a.pocket;
    gui_items(as_word(out))[1] = b.pocket;
    temps_pop(&b);
    temps_pop(&a);
    return out;
}

// The Cell walk's view of an axis: sizes in display order, the first visible
// line, and the offset that makes a client pixel an offset from its edge.
void grid_cell_axis(int n, bool columns, gfx_grid_axis* out) {
    grid_axis a;
    grid_axis_read(n, columns, &a);
    // Clears whatever sizes the caller's object held before and makes room for exactly the current
    // line count.
    out->sizes.assign(size_t(a.count), 0);
    for (int64_t p = 0; p < a.count; p++) out->sizes[size_t(p)] = a.size_at(p);
    out->first = int(grid_state_get(n, columns ? GS_LEFT_COLUMN : GS_TOP_ROW));
    out->leading = -double(columns ? grid_title_width(n) : grid_title_height(n)) - 1;
}
