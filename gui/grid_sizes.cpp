// Grid sizes: title bands, row heights and column widths with their defaults,
// hidden rows and grid-line widths, and the size properties' conversion
// between the Grid's coordinates and the pixels the record keeps.
#include <cmath>
#include <cstring>

#include "grid_record.h"
#include "gui_fonts.h"
#include "coords.h"
#include "elemread.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"
#include "../platform/windows/controls.h"

namespace {

// Works out how many pixels each row, column and title band of a Grid takes, and converts sizes
// between the Grid's coordinate mode and the pixels the record keeps. grid_axis_read gathers one
// axis's stored sizes, line widths, hidden flags and order map, and the grid_axis methods here
// compute from those borrowed pointers. A negative stored size stands for the default: a fixed
// width, or a height that grid_set_default_row_height measured from the fonts. Sizes are converted
// for storing by grid_size_to_pixels and for reading back by grid_size_get.
constexpr int32_t DEFAULT_COLUMN_WIDTH = 100;   // tuned: pixels before DPI scaling

// Null values, nested arrays and indexes past the end all give the fallback, so callers can read
// optional or short vectors without tests of their own.
double number_at(word v, uint64_t i, double otherwise) {
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || i >= pocket_element_count(as_pocket(v)))
        return otherwise;
    return element_double(pocket_data(as_pocket(v)), pocket_type(as_pocket(v)), i, otherwise);
}

// -1 means that no size is given, the same mark a stored size uses for the default, so callers
// need one test for both.
int32_t first_size(int n, int link) {
    word v = grid_link(n, link);
    if (!v || pocket_type(as_pocket(v)) != ET_INT32 || pocket_element_count(as_pocket(v)) == 0) return -1;
    return static_cast<const int32_t*>(pocket_data(as_pocket(v)))[0];
}

int32_t default_width(int n) {
    return gui_effective_coord(n) == CM_SCALED ? dpi_scale_int(DEFAULT_COLUMN_WIDTH) : DEFAULT_COLUMN_WIDTH;
}

}  // namespace

int grid_axis::line_of_index(int64_t index) const {
    if (!widths || index < 0) return 1;
    double t = number_at(types, uint64_t(index), 1);
    // The upper bound keeps the cast within int64_t; a NaN fails the comparison too and falls back
    // to the first width.
    int64_t type = t >= 1 && t < 9.2e18 ? int64_t(t) - 1 : 0;
    double w = number_at(widths, uint64_t(type), 1);
    // a width past what an int holds is refused here as a negative one is
    return w >= 0 && w <= INT32_MAX ? int(w) : 1;
}

// A size already includes one pixel of grid line, so only the extra pixels are added: size 20 with
// a line of 3 gives 22, and with a line of 0 or 1 stays 20. A hidden line takes no pixels at all,
// its grid line included.
int grid_axis::size_of_index(int64_t index) const {
    if (index < 0 || index >= count) return 0;
    if (hidden && uint64_t(index) < hidden_count && hidden[index]) return 0;
    // A single stored size serves all lines, while a longer vector that ends early leaves the
    // remaining lines at the default.
    int32_t s = sizes_count == 1 ? sizes[0] : uint64_t(index) < sizes_count ? sizes[index] : -1;
    if (s < 0) s = default_size;
    int line = line_of_index(index);
    return s + (line < 1 ? 1 : line) - 1;
}

// Fills a with pointers into the Grid's own arrays, nothing copied, so it must be read afresh
// after anything that may allocate.
void grid_axis_read(int n, bool columns, grid_axis* a) {
    // both maps are built first, so that reading the other axis next allocates nothing
    grid_order_map_build(n, true);
    grid_order_map_build(n, false);
    *a = grid_axis{};
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    a->count = columns ? cols : rows;
    a->default_size = columns ? default_width(n) : grid_default_row_height(n);
    word s = grid_link(n, columns ? GL_CELL_WIDTHS : GL_CELL_HEIGHTS);
    // Sizes of another element type are left out, and size_of_index then finds no sizes and uses
    // the default for every line.
    if (s && pocket_type(as_pocket(s)) == ET_INT32) {
        a->sizes = static_cast<const int32_t*>(pocket_data(as_pocket(s)));
        a->sizes_count = pocket_element_count(as_pocket(s));
    }
    word w = grid_link(n, GL_LINE_WIDTH);
    // An empty width vector leaves widths null, which line_of_index answers with 1.
    if (w && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY && pocket_element_count(as_pocket(w))) {
        a->widths = w;
        a->types = grid_link(n, columns ? GL_COL_LINE_TYPES : GL_ROW_LINE_TYPES);
    }
    if (!columns) {
        word h = grid_link(n, GL_ROW_HIDDEN);
        if (h && pocket_type(as_pocket(h)) == ET_INT8) {
            a->hidden = static_cast<const int8_t*>(pocket_data(as_pocket(h)));
            a->hidden_count = pocket_element_count(as_pocket(h));
        }
    }
    a->order = grid_order_map(n, columns);
}

int grid_default_row_height(int n) { return grid_field_get(n, GD_ROW_HEIGHT); }

constexpr int GC_FONT_CLASS = 16;

// The tallest character of the CellFonts fonts, 0 when none is set.
static int cell_fonts_height(int n, HDC dc) {
    word fonts = grid_link(n, GL_CELL_FONTS);
    if (!fonts || !is_pocket_word(fonts)) return 0;
    // The property holds either one font or a list of them; a single one is handled as a list of
    // length 1.
    bool list = pocket_kind_of(as_pocket(fonts)) == KIND_NESTED_ARRAY;
    uint64_t k = list ? gui_count(fonts) : 1;
    int tallest = 0;
    for (uint64_t i = 0; i < k; i++) {
        int f = gui_object_of_value(list ? gui_items(fonts)[i] : fonts);
        if (!f || gui_class_of(f) != GC_FONT_CLASS) continue;
        HGDIOBJ old = SelectObject(dc, object_font(f));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        if (tm.tmHeight > tallest) tallest = tm.tmHeight;
    }
    return tallest;
}

// Measures the window's font, or the device context's initial font when there is no window or
// font, and stores both default heights. It has to run again after a font change, as the readers
// take the stored numbers.
void grid_set_default_row_height(int n, HWND w) {
    HDC dc = CreateCompatibleDC(0);
    HFONT font = w ? HFONT(SendMessageW(w, WM_GETFONT, 0, 0)) : 0;
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE cap{0, 0};
    GetTextExtentPoint32W(dc, u"W", 1, &cap);
    if (old) SelectObject(dc, old);
    // the rows hold the tallest of the Grid's font and the cells' own
    int cells = cell_fonts_height(n, dc);
    DeleteDC(dc);
    if (cells > tm.tmHeight) tm.tmHeight = cells;
    // A text 16 pixels high gives rows of 24, which is also the height used when nothing could be
    // measured.
    int32_t h = tm.tmHeight > 0 ? tm.tmHeight + 8 : 24;
    grid_field_set(n, GD_ROW_HEIGHT, h);
    // Titles follow the Grid's own font alone: the cells' fonts raise the row height but not this,
    // unless the measure of the letter failed and the row height stands in.
    grid_field_set(n, GD_TITLE_HEIGHT, cap.cy > 0 ? cap.cy + 6 : h);
}

// A given width of 0 is kept as 0, and grid_paint_titles then leaves the strip out; only a
// negative one turns into the default.
int grid_title_width(int n) {
    int32_t t = first_size(n, GL_TITLE_WIDTH);
    return t >= 0 ? t : default_width(n);
}

int grid_title_height(int n) {
    int32_t t = first_size(n, GL_TITLE_HEIGHT);
    if (t >= 0) return t;
    int32_t d = grid_field_get(n, GD_TITLE_HEIGHT);
    return d > 0 ? d : grid_default_row_height(n);
}

int grid_line_width(int n, int64_t index, bool columns) {
    grid_axis a;
    grid_axis_read(n, columns, &a);
    return a.line_of_index(index);
}

// row is an index into the Grid's data, not a display position. The whole axis is read for each
// call, so a loop over many lines does better with one grid_axis.
int grid_row_height_raw(int n, int64_t row) {
    grid_axis a;
    grid_axis_read(n, false, &a);
    return a.size_of_index(row);
}

int grid_column_width_raw(int n, int64_t col) {
    grid_axis a;
    grid_axis_read(n, true, &a);
    return a.size_of_index(col);
}

// Gives every line an entry of its own, with -1 where the default applies: sizes 80 90 over four
// columns become 80 90 -1 -1, and a single 80 becomes 80 four times.
pocket* grid_expand_sizes(int n, bool columns) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    uint64_t count = uint64_t(columns ? cols : rows);
    pocket* out = pocket_alloc_unsqueezable(ET_INT32, 1, count);
    int32_t* d = static_cast<int32_t*>(pocket_data(out));
    // The link is read after the allocation, which may move the array it points to.
    word s = grid_link(n, columns ? GL_CELL_WIDTHS : GL_CELL_HEIGHTS);
    uint64_t m = s ? pocket_element_count(as_pocket(s)) : 0;
    const int32_t* src = s && pocket_type(as_pocket(s)) == ET_INT32 ? static_cast<const int32_t*>(pocket_data(as_pocket(s))) : nullptr;
    for (uint64_t i = 0; i < count; i++) d[i] = !src ? -1 : m == 1 ? src[0] : i < m ? src[i] : -1;
    return out;
}

double grid_length_to_pixels(int n, double v, bool horizontal) {
    int mode = gui_effective_coord(n);
    // In these modes the number passes through as it is, without a coordinate frame.
    if (mode < 0 || mode == CM_PIXEL || mode == CM_REAL || mode == CM_CELL || mode == CM_INHERIT) return v;
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    // a length a window's pixels cannot hold is a multiple of one they can
    constexpr double reach = 65536;
    // A length of 131072 is converted as 65536 and the result doubled; the division keeps the
    // sign, so negative lengths work alike.
    double scale = v > reach || v < -reach ? v / reach : 1;
    float u = scale == 1 ? float(v) : float(reach);
    geometry_block g{0, 0, horizontal ? u : 0.f, horizontal ? 0.f : u};
    RECT r{0, 0, 0, 0};
    coords_to_pixels_in(g, f, mode, &r);
    return double(horizontal ? r.right - r.left : r.bottom - r.top) * scale;
}

// Negative sizes become the default mark -1 and 0 stays 0. The added half makes the final cast
// round to nearest: 19.6 pixels become 20.1 and then 20.
int32_t grid_message_size_to_pixels(int n, double size, bool horizontal) {
    if (size <= 0) return size < 0 ? -1 : 0;
    double px = size <= GRID_MAX_LINE_PIXELS ? grid_length_to_pixels(n, size, horizontal) + 0.5 : size;
    // The test is negated so that a NaN is refused along with sizes that are too large.
    if (!(px < GRID_MAX_LINE_PIXELS + 1)) signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    return int32_t(px);
}

double grid_length_from_pixels(int n, double v, bool horizontal) {
    int mode = gui_effective_coord(n);
    if (mode < 0 || mode == CM_PIXEL || mode == CM_REAL || mode == CM_CELL || mode == CM_INHERIT) return v;
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    // a length beyond what a window can measure (a sum of many lines) scales one that it can
    constexpr double reach = 1 << 30;
    // The limit keeps the cast to int below in range: 2^31 pixels are measured as 2^30 and the
    // result doubled.
    double scale = v > reach || v < -reach ? v / reach : 1, px = scale == 1 ? v : reach;
    double xe = px, ye = px;
    pixel_size_to_coords_in(horizontal ? int(px) : 0, horizontal ? 0 : int(px), f, mode, &xe, &ye);
    return (horizontal ? xe : ye) * scale;
}

// The result has the rank and count of value, holding whole pixels or -1 for the default. value is
// kept referenced and registered while conversions run, since they may allocate.
pocket* grid_size_to_pixels(int n, word value, int link) {
    bool horizontal = link == GL_CELL_WIDTHS || link == GL_TITLE_WIDTH;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(value)));
    uint64_t count = pocket_element_count(as_pocket(hold.pocket));
    auto pixels = [&](uint64_t i) {
        double x = number_at(hold.pocket, i, -1);
        // A size already above the limit skips the conversion and is returned as it is, so the
        // check below refuses it, as it does a NaN.
        return x < 0 ? -1 : x <= GRID_MAX_LINE_PIXELS ? grid_length_to_pixels(n, std::trunc(x), horizontal) : x;
    };
    // every size is checked before anything is made
    for (uint64_t i = 0; i < count; i++)
        if (!(pixels(i) <= GRID_MAX_LINE_PIXELS)) signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    // a scalar stays a scalar: a uniform size stays uniform
    temps_node made;
    temps_push(&made, pocket_alloc_unsqueezable(ET_INT32, pocket_rank(as_pocket(hold.pocket)), count));
    if (pocket_rank(as_pocket(hold.pocket)) == 1) pocket_shape(as_pocket(made.pocket))[0] = count;
    for (uint64_t i = 0; i < count; i++) {
        double px = pixels(i);   // may allocate: the output is found again after it
        static_cast<int32_t*>(pocket_data(as_pocket(made.pocket)))[i] = px < 0 ? -1 : round_pixel(px);
    }
    temps_pop(&made);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return as_pocket(made.pocket);
}

// The link must hold a value when this is called. Entries stored as negative are reported as the
// default size in the Grid's coordinates, so the -1 mark does not reach the user.
pocket* grid_size_get(int n, int link) {
    bool horizontal = link == GL_CELL_WIDTHS || link == GL_TITLE_WIDTH;
    int32_t fallback = link == GL_CELL_WIDTHS || link == GL_TITLE_WIDTH ? default_width(n)
                       : link == GL_CELL_HEIGHTS                        ? grid_default_row_height(n)
                                                                        : grid_title_height(n);
    word s = grid_link(n, link);
    uint64_t count = pocket_element_count(as_pocket(s));
    unsigned rank = pocket_rank(as_pocket(s));
    pocket* out = pocket_alloc_unsqueezable(ET_FLOAT64, rank, count);
    if (rank == 1) pocket_shape(out)[0] = count;
    // Fetched a second time because allocating the result may have moved the array.
    s = grid_link(n, link);
    double* d = static_cast<double*>(pocket_data(out));
    for (uint64_t i = 0; i < count; i++) {
        double x = number_at(s, i, -1);
        d[i] = grid_length_from_pixels(n, x < 0 ? fallback : x, horizontal);
    }
    squeeze_array(out);
    return out;
}
