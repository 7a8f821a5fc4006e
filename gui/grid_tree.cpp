// Grid tree rows and sort images: the row outline with its hidden counts,
// glyphs and dotted lines in the row titles, and the columns' sort arrows.
#include <cstring>

#include "grid_titles.h"
#include "elemread.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "image_objects.h"
#include "sysvars.h"
#include "../platform/globalmem/globalmem.h"

namespace {

// Keeps two vectors per grid and draws from them: a hidden count per tree row, where 0 means the
// row shows, and a sort state per column. Row depths alone give the outline: a row is a parent
// when the next row is deeper, and its branch runs until a row no deeper than itself. Changes
// build a fresh vector, store it in the grid's link, then lay out or invalidate the window.
// Painting and clicking share one glyph rectangle, so a press is tested against the place where
// the glyph is drawn. A toggle posts an event first, and expands or collapses here at once when no
// action comes back.
constexpr int BITMAP_CLASS = 25;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int EV_SET_VISIBLE_DEPTH = 173, EV_COL_SORTED = 174, EV_EXPANDING = 302, EV_RETRACTING = 304;
constexpr int GLYPH = 9, ARROW_W = 9, ARROW_H = 5;   // the built-in images' sizes
constexpr uint32_t WHITE = 0xFFFFFF, BLACK = 0, GREY = 0x808080;

// Depths are cut to whole numbers and held to 0..127, so 2.7 counts as 2, and a count derived from
// them fits an int8. A row past the end reads as depth 0, which the callers use as the end of
// every open branch.
int depth_of_row(word depth, int64_t row) {
    if (!depth || row < 0 || pocket_kind_of(as_pocket(depth)) != KIND_SIMPLE_ARRAY ||
        uint64_t(row) >= pocket_element_count(as_pocket(depth)))
        return 0;
    double d = element_double(pocket_data(as_pocket(depth)), pocket_type(as_pocket(depth)), uint64_t(row), 0);
    return d < 0 ? 0 : d > 127 ? 127 : int(d);
}

// Anything but a simple array counts as length 0, so loops bounded by this length do nothing
// without a usable depth vector.
int64_t depth_length(word depth) {
    return depth && pocket_kind_of(as_pocket(depth)) == KIND_SIMPLE_ARRAY ? int64_t(pocket_element_count(as_pocket(depth)))
                                                                          : 0;
}

// Counts how many closed levels lie above the row, not just whether it is hidden. A missing
// vector, another element type or a row out of range reads as 0, that is, visible.
int hidden_of(int n, int64_t row) {
    word h = grid_link(n, GL_ROW_HIDDEN);
    if (!h || row < 0 || pocket_type(as_pocket(h)) != ET_INT8 || uint64_t(row) >= pocket_element_count(as_pocket(h)))
        return 0;
    return static_cast<const int8_t*>(pocket_data(as_pocket(h)))[row];
}

// A fresh hidden-count vector (counted) copied from the current one.
pocket* hidden_copy(int n, int64_t count) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT8, 1, uint64_t(count));
    int8_t* d = static_cast<int8_t*>(pocket_data(p));
    for (int64_t i = 0; i < count; i++) d[i] = int8_t(hidden_of(n, i));
    return p;
}

// With from_row -1 the whole client area is repainted. Otherwise the area starts at that row's
// top, since rows above a toggled branch keep their place; if the row has no rectangle, everything
// is repainted.
void relayout(int n, int64_t from_row) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    // The layout comes before the rectangle is asked for, so that the new hidden counts are
    // already taken into account.
    grid_layout(n, w);
    RECT r;
    GetClientRect(w, &r);
    if (from_row >= 0) {
        RECT cell;
        if (grid_cell_rect_by_index(n, w, -1, from_row, &cell) && cell.top > r.top) r.top = cell.top;
    }
    InvalidateRect(w, &r, 1);
}

// The built-in tree glyphs, made once for the process: closed, open, leaf.
HBITMAP builtin[3];

// Kind 0 is a box with a plus, 1 a box with a minus, 2 an empty box. In the 9 by 9 image the
// strokes run from 2 to 6 along the middle row and column 4, leaving a white gap inside the frame.
HBITMAP make_glyph(int kind) {
    uint32_t px[GLYPH * GLYPH];
    for (int y = 0; y < GLYPH; y++)
        for (int x = 0; x < GLYPH; x++) {
            bool frame = x == 0 || y == 0 || x == GLYPH - 1 || y == GLYPH - 1;
            bool across = y == GLYPH / 2 && x >= 2 && x <= GLYPH - 3;
            bool down = x == GLYPH / 2 && y >= 2 && y <= GLYPH - 3;
            bool ink = frame || (kind <= 1 && across) || (kind == 0 && down);
            px[y * GLYPH + x] = ink ? BLACK : WHITE;
        }
    return CreateBitmap(GLYPH, GLYPH, 1, 32, px);
}

// A grey arrow on red, its transparent colour, kept as a mask (white where
// transparent, form 1) and a picture black where transparent (form 2).
HBITMAP make_arrow(bool up, int form) {
    uint32_t px[ARROW_W * ARROW_H];
    for (int y = 0; y < ARROW_H; y++) {
        int row = up ? ARROW_H - 1 - y : y;   // the wide row first for the down arrow
        for (int x = 0; x < ARROW_W; x++) {
            // Each step away from the wide row loses a pixel at both ends: row 0 inks x 0 to 8,
            // row 1 inks 1 to 7, and row 4 only x 4, the tip.
            bool ink = x >= row && x < ARROW_W - row;
            px[y * ARROW_W + x] = form == 1 ? (ink ? BLACK : WHITE) : (ink ? GREY : BLACK);
        }
    }
    return CreateBitmap(ARROW_W, ARROW_H, 1, 32, px);
}

// The handle stays in the cache for later calls, so callers must not delete it; tree_image
// therefore leaves owned false.
HBITMAP builtin_image(int k) {
    if (!builtin[k]) builtin[k] = make_glyph(k);
    return builtin[k];
}

// The built-in arrows drawn without their red: the mask ANDed, then the picture ORed.
HBITMAP arrow_parts[2][2];

void draw_arrow(HDC dc, bool up, int x, int y) {
    for (int part = 0; part < 2; part++) {
        HBITMAP& b = arrow_parts[up][part];
        if (!b) b = make_arrow(up, part + 1);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, b);
        // The order matters: the AND blackens the arrow's shape and keeps the background, then the
        // OR fills in the grey. The other way round, the mask would wipe out the grey.
        BitBlt(dc, x, y, ARROW_W, ARROW_H, mem, 0, 0, part == 0 ? SRCAND : SRCPAINT);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
}

// An image to draw: a Bitmap object's picture (owned by the caller) or a built-in one.
struct image {
    HBITMAP bitmap = 0;
    int width = 0, height = 0;
    bool owned = false;
};

// Element k of a list of Bitmap objects; false when the list does not reach it.
bool listed_image(word list, uint64_t k, image* out) {
    if (!list || !is_pocket_word(list)) return false;
    pocket* p = as_pocket(list);
    // A value that is not a nested array stands for a list of one, so it serves k 0 only.
    uint64_t count = pocket_kind_of(p) == KIND_NESTED_ARRAY ? pocket_element_count(p) : 1;
    if (gui_count(list) == 0 || k >= count) return false;
    word item = pocket_kind_of(p) == KIND_NESTED_ARRAY ? gui_items(list)[k] : list;
    int obj = gui_object_of_value(item);
    *out = image{};
    if (!obj || !gui_head(obj) || gui_head(obj)[H_CLASS] != BITMAP_CLASS) return true;   // no glyph
    HGLOBAL dib = image_object_dib(obj);
    auto* info = dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!info) return true;
    out->width = info->biWidth;
    // A top-down DIB has a negative height, so the sign is dropped for layout and blitting.
    out->height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    GlobalUnlock(dib);
    out->bitmap = bitmap_object_surface(obj);
    // The caller must hand this bitmap to release_image, or the GDI handle leaks.
    out->owned = true;
    return true;
}

// k is 0 for closed, 1 for open, 2 for leaf. The choice is made per element: a list of two images
// replaces the parent glyphs while leaves keep the built-in box. An element without a picture is
// still accepted and gives an empty image of size 0.
image tree_image(int n, int k) {
    image im;
    if (listed_image(grid_link(n, GL_ROW_TREE_IMAGES), uint64_t(k), &im)) return im;
    im.bitmap = builtin_image(k);
    im.width = im.height = GLYPH;
    return im;
}

void draw_image(HDC dc, const image& im, int x, int y) {
    if (!im.bitmap) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, im.bitmap);
    BitBlt(dc, x, y, im.width, im.height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Only owned bitmaps are deleted, because the built-in ones are cached and used again. Resetting
// the struct makes a second release harmless.
void release_image(image& im) {
    if (im.owned && im.bitmap) DeleteObject(im.bitmap);
    im = image{};
}

// A column beyond the stored vector reads as 0, unsorted, so the vector need only reach the
// highest column ever set.
int sort_state(int n, int64_t col) {
    word s = grid_link(n, GL_SORT_MARKS);
    if (!s || col < 0 || pocket_type(as_pocket(s)) != ET_INT8 || uint64_t(col) >= pocket_element_count(as_pocket(s)))
        return 0;
    return static_cast<const int8_t*>(pocket_data(as_pocket(s)))[col];
}

// The result counts only when given is set; -1 alone does not tell a missing argument from a real
// value.
int64_t message_row(word message, uint64_t k, bool* given) {
    *given = false;
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return -1;
    bool ok;
    int64_t v = gui_int_of(gui_items(message)[k], &ok);
    *given = ok;
    return v;
}

}  // namespace

// The style bit for leaf glyphs is enough by itself, even without depths, since then every row has
// a glyph to show. Otherwise one row of nonzero depth is needed.
bool grid_tree_in_use(int n) {
    if (grid_field_get(n, GD_TREE_STYLE) & 4) return true;
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    for (int64_t i = 0, k = depth_length(d); i < k; i++)
        if (depth_of_row(d, i)) return true;
    return false;
}

void grid_tree_depth_changed(int n) {
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    int64_t k = depth_length(d);
    // The counts are replaced along with the depths so that both vectors have the same length;
    // without depths the counts are dropped.
    grid_link_set(n, GL_ROW_HIDDEN, d ? pocket_alloc_unsqueezable(ET_INT8, 1, uint64_t(k)) : nullptr);
    if (d) memset(pocket_data(as_pocket(grid_link(n, GL_ROW_HIDDEN))), 0, size_t(k));
    grid_set_visible_depth(n, 0);
}

// Gives each row its depth minus the visible depth, floored at 0. Depths 0 1 2 3 with depth 1 give
// counts 0 0 1 2: the last row lies under two closed parents and shows after both are expanded.
// Earlier expanding and collapsing is forgotten.
void grid_set_visible_depth(int n, int64_t depth) {
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    if (!d || depth < 0) return;
    int64_t k = depth_length(d);
    pocket* h = pocket_alloc_unsqueezable(ET_INT8, 1, uint64_t(k));
    // Read again after the allocation, so the loop does not rely on the word fetched before it.
    d = grid_link(n, GL_ROW_TREE_DEPTH);
    int8_t* out = static_cast<int8_t*>(pocket_data(h));
    for (int64_t i = 0; i < k; i++) {
        int64_t c = depth_of_row(d, i) - depth;
        out[i] = int8_t(c > 0 ? c : 0);
    }
    grid_link_set(n, GL_ROW_HIDDEN, h);
    relayout(n, -1);
}

// Adds or takes one level on every descendant, so inner branches keep their own state. With depths
// 0 1 2 and counts 0 1 2, expanding row 0 gives 0 0 1: its child shows while the grandchild waits
// for row 1. Collapsing row 0 again restores 0 1 2.
void grid_expand_collapse(int n, bool expand, int64_t row) {
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    int64_t k = depth_length(d);
    if (row < 0 || row >= k) return;
    int c = depth_of_row(d, row);
    if (row + 1 >= k || depth_of_row(d, row + 1) <= c) return;   // no descendants
    pocket* h = hidden_copy(n, k);
    d = grid_link(n, GL_ROW_TREE_DEPTH);
    int8_t* out = static_cast<int8_t*>(pocket_data(h));
    for (int64_t j = row + 1; j < k && depth_of_row(d, j) > c; j++) {
        int v = out[j] + (expand ? -1 : 1);
        out[j] = int8_t(v < 0 ? 0 : v > 127 ? 127 : v);
    }
    grid_link_set(n, GL_ROW_HIDDEN, h);
    int64_t current = grid_state_get(n, GS_CURRENT_ROW);
    // Tested after the new counts are stored, because hidden_of reads them from the link. This
    // keeps the current row from staying on a row that has just vanished.
    if (!expand && hidden_of(n, current)) grid_state_set(n, GS_CURRENT_ROW, row);   // the parent takes it
    relayout(n, row);
}

void grid_toggle_branch(int n, int64_t row) {
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    int64_t k = depth_length(d);
    if (row < 0 || row + 1 >= k || depth_of_row(d, row + 1) <= depth_of_row(d, row)) return;
    // The first child tells the state of the whole branch, as it lies directly below this row and
    // has no closed parent in between.
    bool closed = hidden_of(n, row + 1) != 0;
    temps_node arg, extra;
    // Both pockets are on the temps stack while later calls run; the pops go in the reverse order
    // of the pushes. The row is sent in the current index origin, as grid_tree_method expects it
    // back.
    temps_push(&arg, int_scalar_from_i64(row + current_io()));
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 1));
    // The nested item takes its own reference, so releasing arg afterwards does not take the row
    // number away from it.
    gui_items(extra.pocket)[0] = as_word(add_ref(as_pocket(arg.pocket)));
    int action = gui_post_event(n, closed ? EV_EXPANDING : EV_RETRACTING, extra.pocket);
    temps_pop(&extra);
    temps_pop(&arg);
    release_slot(&extra.pocket);
    release_slot(&arg.pocket);
    // without a handler the default action runs now; else after the callback
    if (!action) grid_expand_collapse(n, closed, row);
}

// Fills the rectangle for leaves too, and returns whether the row is a parent. For a title at left
// 0, top 100, bottom 120 with a 1 pixel line and a 9 by 9 glyph, a row of depth 2 gets left 4 + 2
// * 13 = 30 and top 100 + (120 - 1 - 100 - 9) / 2 = 105.
bool grid_tree_glyph_rect(int n, const RECT& title, int64_t row, RECT* out) {
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    int c = depth_of_row(d, row), next = depth_of_row(d, row + 1);
    bool parent = row + 1 < depth_length(d) && c < next;
    image im = tree_image(n, parent ? (hidden_of(n, row + 1) ? 0 : 1) : 2);
    int w = im.width, h = im.height;
    release_image(im);
    int line = grid_line_width(n, row, false);
    if (line < 1) line = 1;
    out->top = title.top + (title.bottom - line - title.top - h) / 2;
    out->bottom = out->top + h;
    out->left = title.left + 4 + c * (w + 4);
    out->right = out->left + w;
    return parent;
}

// Style bit 1 draws the lines, 2 the parents' glyphs, 4 the leaves' glyphs. The glyph's width is
// reserved even when it is not drawn, so titles of equal depth stay aligned when the images are
// equally wide.
int grid_draw_tree(int n, HDC dc, const RECT& title, int64_t row) {
    if (!grid_tree_in_use(n)) return 0;
    word d = grid_link(n, GL_ROW_TREE_DEPTH);
    int64_t k = depth_length(d);
    int style = grid_field_get(n, GD_TREE_STYLE);
    RECT g;
    bool parent = grid_tree_glyph_rect(n, title, row, &g);
    bool open = parent && hidden_of(n, row + 1) == 0;
    bool drawn = parent ? (style & 2) != 0 : (style & 4) != 0;
    image im = tree_image(n, parent ? (open ? 1 : 0) : 2);
    int W = im.width;
    if (drawn) draw_image(dc, im, g.left, g.top);
    release_image(im);
    if (style & 1) {
        int c = depth_of_row(d, row);
        int m = g.top + W / 2;
        HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWFRAME));
        HGDIOBJ old = SelectObject(dc, pen);
        auto line = [&](int x0, int y0, int x1, int y1) {
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x1, y1);
        };
        // The x of level i is the middle of a glyph at depth i - 1, so a child's vertical line
        // falls under its parent's glyph. With W 9 and left 0, level 1 is at 8, the middle of a
        // glyph spanning 4 to 13.
        auto level_x = [&](int i) { return title.left + 4 + W / 2 + (i - 1) * (W + 4); };
        // Without a glyph the branch line starts at the right edge instead, filling the empty
        // space up to the text.
        if (c > 0) line(drawn ? g.left : g.right, m, g.left - W / 2 - 5, m);
        for (int i = 1; i <= c; i++) {
            // Skips everything deeper than level i to find whether that level goes on below. With
            // depths 0 1 2 1, row 2 gets a full line at level 1, because row 3 continues it, and
            // at level 2 only a half line ending at the branch.
            int64_t j = row + 1;
            while (j < k && depth_of_row(d, j) > i) j++;
            int dj = depth_of_row(d, j);
            if (dj == i) line(level_x(i), title.top, level_x(i), title.bottom);
            else if (i == c) line(level_x(i), title.top, level_x(i), m);
        }
        // Starts the line that the first child's title continues from its own top edge.
        if (open) line(level_x(c + 1), drawn ? g.bottom : m + 1, level_x(c + 1), title.bottom);
        // The pen must leave the DC before it is deleted, as GDI does not delete a selected object
        // properly.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    return g.right - title.left + 4;
}

bool grid_tree_click(int n, HWND w, int x, int y) {
    if (grid_title_width(n) == 0 || !grid_tree_in_use(n) || x >= grid_title_width(n) || y < grid_title_height(n))
        return false;
    int64_t col, row;
    grid_cell_at(n, w, x, y, &col, &row);
    RECT title, g;
    // A point below the last row gives no row, and the press is left to the caller.
    if (row < 0 || !grid_cell_rect_by_index(n, w, -1, row, &title)) return false;
    if (!grid_tree_glyph_rect(n, title, row, &g)) return false;
    if (x < g.left || x >= g.right || y < g.top || y >= g.bottom) return false;
    grid_toggle_branch(n, row);
    return true;
}

// States outside -1..1 are refused because drawing uses state + 1 as an image index.
void grid_set_col_sort_state(int n, int64_t col, int state) {
    if (col < 0 || state < -1 || state > 1) return;
    word s = grid_link(n, GL_SORT_MARKS);
    int64_t have = s && pocket_type(as_pocket(s)) == ET_INT8 ? int64_t(pocket_element_count(as_pocket(s))) : 0;
    // The vector grows to reach the column but never shrinks: with 2 states stored, setting column
    // 4 makes 5, and columns 2 and 3 read as 0.
    int64_t k = col + 1 > have ? col + 1 : have;
    pocket* p = pocket_alloc_unsqueezable(ET_INT8, 1, uint64_t(k));
    int8_t* out = static_cast<int8_t*>(pocket_data(p));
    for (int64_t i = 0; i < k; i++) out[i] = int8_t(sort_state(n, i));
    out[col] = int8_t(state);
    // Stored only after the copy loop, since sort_state reads the old vector through this same
    // link.
    grid_link_set(n, GL_SORT_MARKS, p);
    if (HWND w = HWND(gui_window_handle(n))) {
        RECT r;
        GetClientRect(w, &r);
        r.bottom = grid_title_height(n);
        InvalidateRect(w, &r, 1);
    }
}

int grid_draw_sort_image(int n, HDC dc, const RECT& title, int64_t col) {
    // States -1, 0 and 1 become list elements 0, 1 and 2. Without a listed image, -1 draws the
    // down arrow and 1 the up arrow.
    int index = sort_state(n, col) + 1;
    image im;
    bool builtin_arrow = false;
    if (!listed_image(grid_link(n, GL_COL_SORT_IMAGES), uint64_t(index), &im)) {
        if (index == 1) return title.right;   // no unsorted image of the program's own
        builtin_arrow = true;
        im.width = ARROW_W, im.height = ARROW_H;
    }
    if (!builtin_arrow && !im.bitmap) return title.right;
    // In a title from 0 to 100 a 9 pixel arrow starts at 86 and the text must end at 81. In a
    // title too narrow for that, the image starts at the left edge and no room is left for text.
    int x = title.right - im.width - 5 > title.left ? title.right - im.width - 5 : title.left;
    int y = title.top + (title.bottom - title.top - im.height) / 2;
    if (builtin_arrow) draw_arrow(dc, index == 2, x, y);
    else draw_image(dc, im, x, y);
    release_image(im);
    return x - 5 > title.left ? x - 5 : title.left;
}

// The arguments start at message item 2. Rows and columns arrive in the current index origin and
// are made zero-based here, while a depth is used as it is. The event counts as handled even if an
// argument cannot be read; then nothing changes.
pocket* grid_tree_method(int n, int event, word message, int* handled) {
    bool given;
    int io = current_io();
    switch (event) {
        case EV_SET_VISIBLE_DEPTH: {
            *handled = 1;
            int64_t depth = message_row(message, 2, &given);
            if (given) grid_set_visible_depth(n, depth);
            return nullptr;
        }
        case EV_EXPANDING: case EV_RETRACTING: {
            *handled = 1;
            int64_t row = message_row(message, 2, &given);
            // Goes straight to the change and not through grid_toggle_branch, which would post the
            // event once more.
            if (given) grid_expand_collapse(n, event == EV_EXPANDING, row - io);
            return nullptr;
        }
        case EV_COL_SORTED: {
            *handled = 1;
            bool state_given;
            int64_t col = message_row(message, 2, &given);
            int64_t state = message_row(message, 3, &state_given);
            if (given && state_given) grid_set_col_sort_state(n, col - io, int(state));
            return nullptr;
        }
        default: return nullptr;
    }
}
