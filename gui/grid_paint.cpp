// The Grid's paint pass: cell backgrounds, grid lines, and the cell texts with
// their alignment, OverflowChar, ellipsis and AlignChar rules.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "grid_record.h"
#include "cell_images.h"
#include "grid_select.h"
#include "grid_titles.h"
#include "gui_colours.h"
#include "gfx_objects.h"
#include "gui_model.h"

namespace {

constexpr int MAX_LINE_TYPES = 16;   // tuned: pens made once per type in one paint
constexpr int FAR_RIGHT = 32764;
const char16_t ELLIPSIS = u'\u2026';

// AlignChar widths per Grid and column, -1 until measured.
std::unordered_map<int, std::vector<int>> align_cache;

// A per-type colour list: the colour of a type, false when it has none.
bool type_colour(word v, int64_t type_index, COLORREF* out) {
    if (!v) return false;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)) > 1) {
        // a list of colours: one per type, a type beyond it has none
        uint64_t k = pocket_element_count(as_pocket(v));
        bool triple = k == 3 && !is_pocket_word(gui_items(v)[0]);
        if (!triple) {
            if (uint64_t(type_index) >= k) return false;
            return gui_colour_from_value(gui_items(v)[type_index], out);
        }
    }
    return gui_colour_from_value(v, out);
}

int text_width(HDC dc, const char16_t* t, int n) {
    SIZE s{0, 0};
    if (n > 0) GetTextExtentPoint32W(dc, t, n, &s);
    return s.cx;
}

// Where a text aligns on c: its first c, else after its last digit.
int align_position(const char16_t* t, int n, char16_t c) {
    int last_digit = -1;
    for (int i = 0; i < n; i++) {
        if (t[i] == c) return i;
        if (t[i] >= u'0' && t[i] <= u'9') last_digit = i;
    }
    return last_digit + 1;
}

// The widest part after (or before, left-aligned) the align position in a column.
int align_offset(int n, HDC dc, int64_t col, bool left, char16_t c) {
    std::vector<int>& cache = align_cache[n];
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (int64_t(cache.size()) != cols) cache.assign(size_t(cols), -1);
    if (cache[size_t(col)] >= 0) return cache[size_t(col)];
    int best = 0;
    grid_text_source src;
    grid_text_source_read(n, &src);
    for (int64_t r = 0; r < rows; r++) {
        int flags, len;
        const char16_t* t = grid_cell_text_from(src, col, r, false, &flags, &len);
        int at = align_position(t, len, c);
        int w = left ? text_width(dc, t, at) : at + 1 < len ? text_width(dc, t + at + 1, len - at - 1) : 0;
        if (w > best) best = w;
    }
    cache[size_t(col)] = best;
    return best;
}

struct paint_context {
    int n;
    HDC dc;
    int row_height;
    char16_t overflow, align;
    word fcol;
    COLORREF default_text;
    int glyph_height;
};

void draw_text(const paint_context& pc, RECT r, const char16_t* t, int len, int flags, int64_t col) {
    unsigned align = (flags & GT_NUMERIC) ? 2 : 0;
    bool single = !(flags & GT_LINES);
    r.top += 2;
    r.left += 5;
    if (r.bottom - r.top >= pc.row_height && ((r.bottom - r.top) & 1)) r.top++, r.bottom++;
    if (align == 2) r.right = r.right - 5 < r.left ? r.left : r.right - 5;
    static char16_t buf[2050];
    int width = single ? text_width(pc.dc, t, len) : 0;
    if (single && width > r.right - r.left) {
        if (flags & GT_NUMERIC) {
            if (pc.overflow) {
                for (int i = 0; i < len; i++) buf[i] = t[i] == u'.' ? u'.' : pc.overflow;
                t = buf;
                align = 0;
            }
        } else {
            // cut to what fits with the ellipsis
            int keep = len;
            int room = r.right - r.left - text_width(pc.dc, &ELLIPSIS, 1);
            while (keep > 0 && text_width(pc.dc, t, keep) > room) keep--;
            memcpy(buf, t, size_t(keep) * sizeof(char16_t));
            buf[keep] = ELLIPSIS;
            t = buf;
            len = keep + 1;
            align = 0;
        }
    }
    if (pc.align && single) {
        // measuring the column reuses the cell-text buffer: keep this text apart
        static char16_t own[2050];
        if (t != buf) {
            memcpy(own, t, size_t(len) * sizeof(char16_t));
            t = own;
        }
        bool left = !(flags & GT_NUMERIC);
        int offset = align_offset(pc.n, pc.dc, col, left, pc.align);
        int at = align_position(t, len, pc.align);
        if (left) {
            r.left += offset - text_width(pc.dc, t, at);
        } else if (at < len) {
            r.right += text_width(pc.dc, t + at + 1, len - at - 1) - offset;
        } else {
            r.right -= offset + text_width(pc.dc, &pc.align, 1);
        }
    }
    if (r.right > FAR_RIGHT && align == 0) r.right = FAR_RIGHT;
    unsigned format = align | (single ? DT_SINGLELINE | DT_VCENTER : 0);
    // a text that fits its cell needs no clipping (most numbers): clipping costs a region per cell
    if (single && pc.glyph_height <= r.bottom - r.top) {
        int w = width && t != buf ? width : text_width(pc.dc, t, len);
        int x = align == 2 ? r.right - w : r.left;
        if (x >= r.left && x + w <= r.right) format |= DT_NOCLIP;
    }
    DrawTextW(pc.dc, t, len, &r, format);
}

// One-pixel lines as one-pixel rectangles, one brush per line type in a paint;
// the lines of the positions are laid in order, one position at a time.
struct line_painter {
    int n;
    HDC dc;
    const grid_axis* a;
    bool columns;
    RECT area;
    int edge;
    HBRUSH brushes[MAX_LINE_TYPES];

    line_painter(int n_, HDC dc_, const grid_axis& a_, bool columns_, const RECT& area_)
        : n(n_), dc(dc_), a(&a_), columns(columns_), area(area_), edge((columns_ ? area_.left : area_.top) - 1),
          brushes{} {}

    void at(int64_t p) {
        int64_t index = a->index_at(p);
        edge += a->size_at(p);
        int width = a->line_of_index(index);
        if (width <= 0 || a->size_at(p) == 0) return;
        double t = 1;
        if (a->types && pocket_kind_of(as_pocket(a->types)) == KIND_SIMPLE_ARRAY &&
            uint64_t(index) < pocket_element_count(as_pocket(a->types)))
            t = gui_num_at(a->types, uint64_t(index));
        int type = t < 1 ? 0 : int(t) - 1;
        if (type >= MAX_LINE_TYPES) type = MAX_LINE_TYPES - 1;
        if (!brushes[type]) {
            COLORREF c = RGB(192, 192, 192);
            type_colour(grid_link(n, GL_LINE_FCOL), type, &c);
            brushes[type] = CreateSolidBrush(c);
        }
        for (int k = 0; k < width; k++) {
            int x = edge - k;
            RECT line = columns ? RECT{x, area.top, x + 1, area.bottom} : RECT{area.left, x, area.right, x + 1};
            FillRect(dc, &line, brushes[type]);
        }
    }

    void done() {
        for (HBRUSH b : brushes)
            if (b) DeleteObject(b);
    }
};

}  // namespace

void grid_align_cache_drop(int n) { align_cache.erase(n); }

namespace {

// The part of an area past the title strips, false when nothing is left.
bool background_rect(int n, const RECT& area, RECT* out) {
    RECT r = area;
    if (r.left < grid_title_width(n)) r.left = grid_title_width(n);
    if (r.top < grid_title_height(n)) r.top = grid_title_height(n);
    *out = r;
    return r.right > r.left && r.bottom > r.top;
}

HBRUSH background_brush(int n) {
    COLORREF c = RGB(255, 255, 255);
    type_colour(gui_value(n, REC_PROPS + PX_BCOL), 0, &c);
    return CreateSolidBrush(c);
}

// Lays the background from *done up to x, so a column's texts land on pixels just written.
void background_strip(HDC dc, HBRUSH b, const RECT& bg, int* done, int x) {
    if (x > bg.right) x = bg.right;
    if (x <= *done) return;
    RECT strip{*done, bg.top, x, bg.bottom};
    FillRect(dc, &strip, b);
    *done = x;
}

}  // namespace

void grid_paint_background(int n, HWND, HDC dc, const RECT& area) {
    RECT r;
    if (!background_rect(n, area, &r)) return;
    HBRUSH b = background_brush(n);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

namespace {

// What one walk of the columns lays: with no graphical child under the
// texts, one walk lays all three while a column's pixels are near at hand.
constexpr int LAY_BACKGROUND = 1, LAY_LINES = 2, LAY_TEXTS = 4;

struct cells_pass {
    int n;
    HDC dc;
    const RECT* update;
    RECT area, across, bg;
    HBRUSH bg_brush;
    const grid_axis *c, *h;
    int64_t left, top, cols, rows;
    paint_context* pc;
    const grid_text_source* src;
    bool show_inputs;
};

void lay_cells(const cells_pass& s, int what) {
    const grid_axis& c = *s.c;
    const grid_axis& h = *s.h;
    const RECT& update = *s.update;
    HBRUSH bg_brush = what & LAY_BACKGROUND ? s.bg_brush : HBRUSH(0);
    int bg_done = s.bg.left;
    // a column's lines follow its texts (no other text reaches them)
    line_painter column_lines(s.n, s.dc, c, true, RECT{s.area.left, s.across.top, s.area.right, s.across.bottom});
    bool lines = what & LAY_LINES, texts = what & LAY_TEXTS;
    int x = s.area.left;
    for (int64_t p = s.left; p < s.left + s.cols; x += c.size_at(p), p++) {
        if (lines && p > s.left) column_lines.at(p - 1);
        int wd = c.size_at(p);
        if (bg_brush) background_strip(s.dc, bg_brush, s.bg, &bg_done, x + wd);
        if (!texts || !wd || x >= update.right || x + wd <= update.left) continue;
        int64_t col = c.index_at(p);
        int inset_right = c.line_of_index(col);
        int y = s.area.top;
        for (int64_t q = s.top; q < s.top + s.rows; y += h.size_at(q), q++) {
            int ht = h.size_at(q);
            if (!ht || y >= update.bottom || y + ht <= update.top) continue;
            int64_t row = h.index_at(q);
            RECT r{x - 1, y - 1, x + wd - inset_right, y + ht - h.line_of_index(row)};
            if (r.bottom <= r.top) continue;
            int flags, len;
            const char16_t* t = grid_cell_text_from(*s.src, col, row, false, &flags, &len);
            // a cell whose type shows its Input draws a picture of that control
            if (s.show_inputs && grid_cell_image(s.n, s.dc, r, col, row, t, len)) continue;
            if (len) draw_text(*s.pc, r, t, len, flags, col);
        }
    }
    if (bg_brush) background_strip(s.dc, bg_brush, s.bg, &bg_done, s.bg.right);
    if (!lines) return;
    column_lines.at(s.left + s.cols - 1);
    column_lines.done();
    line_painter row_lines(s.n, s.dc, h, false, RECT{s.across.left, s.area.top, s.across.right, s.area.bottom});
    for (int64_t p = s.top; p < s.top + s.rows; p++) row_lines.at(p);
    row_lines.done();
}

// The children's drawing leaves its own colours and modes in the DC.
void text_colours(const paint_context& pc) {
    COLORREF text_colour = pc.default_text;
    type_colour(pc.fcol, 0, &text_colour);
    SetTextColor(pc.dc, text_colour);
    SetBkMode(pc.dc, TRANSPARENT);
}

}  // namespace

void grid_paint(int n, HWND w, HDC dc, const RECT& update) {
    // the title strips the paint rectangle reaches, with the corner
    int tw = grid_title_width(n), th = grid_title_height(n);
    int mask = update.left < tw ? (update.top < th ? 7 : 6) : update.top < th ? 5 : 0;
    if (mask) grid_paint_titles(n, w, dc, mask);
    RECT area = grid_cells_rect(n, w);
    int64_t cols, rows;
    grid_visible_counts(n, &area, &cols, &rows);
    if (area.right <= area.left || area.bottom <= area.top || !cols || !rows) return;
    // buffered, the background is laid column by column under the texts (else erasing laid it)
    RECT bg{};
    HBRUSH bg_brush = grid_double_buffering() && background_rect(n, update, &bg) ? background_brush(n) : HBRUSH(0);
    // the axes are read once: nothing below allocates in the heap
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    RECT across = area;   // lines stay within the paint rectangle
    if (across.left < update.left) across.left = update.left;
    if (across.top < update.top) across.top = update.top;
    if (across.right > update.right) across.right = update.right;
    if (across.bottom > update.bottom) across.bottom = update.bottom;
    paint_context pc{n, dc, grid_default_row_height(n), char16_t(grid_field_get(n, GD_OVERFLOW_CHAR)),
                     char16_t(grid_field_get(n, GD_ALIGN_CHAR)), gui_value(n, REC_PROPS + PX_FCOL), RGB(0, 0, 0), 0};
    grid_text_source src;
    grid_text_source_read(n, &src);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    pc.glyph_height = tm.tmHeight;
    text_colours(pc);
    cells_pass s{n, dc, &update, area, across, bg, bg_brush, &c, &h,
                 grid_state_get(n, GS_LEFT_COLUMN), grid_state_get(n, GS_TOP_ROW), cols, rows, &pc, &src,
                 grid_link(n, GL_SHOW_INPUT) != 0};
    // graphical children lie between the layers of the cells by their OnTop
    int layers = gfx_layers_of_children(n);
    if (!(layers & 3)) {
        lay_cells(s, LAY_BACKGROUND | LAY_LINES | LAY_TEXTS);
    } else {
        lay_cells(s, LAY_BACKGROUND);
        if (layers & 1) gfx_paint_grid_layer(n, dc, update, area, 0);
        lay_cells(s, LAY_LINES);
        if (layers & 2) gfx_paint_grid_layer(n, dc, update, area, 1);
        text_colours(pc);
        // painted straight onto the window, the texts keep off the opaque children under them
        HRGN shield = grid_double_buffering() ? HRGN(0) : gfx_grid_text_shield(n, update);
        if (shield) {
            HRGN keep = CreateRectRgn(update.left, update.top, update.right, update.bottom);
            CombineRgn(keep, keep, shield, RGN_DIFF);
            SelectClipRgn(dc, keep);
            DeleteObject(keep);
            DeleteObject(shield);
        }
        lay_cells(s, LAY_TEXTS);
        if (shield) SelectClipRgn(dc, 0);
    }
    if (bg_brush) DeleteObject(bg_brush);
    // an inverted selection lies over everything; a blended one under the top layer
    bool invert = grid_invert_selection();
    if (!invert) grid_paint_selection(n, w, dc);
    if (layers & 4) gfx_paint_grid_layer(n, dc, update, area, 2);
    if (invert) grid_paint_selection(n, w, dc);
}
