// Graphical objects (Poly, Ellipse, Circle, Text, Rect, Marker): their
// values read out of the workspace, checked on a scratch copy before a
// ⎕WC or ⎕WS takes effect, turned into pixels of their parent, drawn in
// OnTop order and hit by exact regions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"
#include "pocket.h"

constexpr int GC_POLY = 18, GC_ELLIPSE = 19, GC_CIRCLE = 20, GC_GTEXT = 21, GC_RECT = 22, GC_MARKER = 23;
// Classes a graphical object draws with or into.
constexpr int GFX_BITMAP = 25, GFX_ICON = 26, GFX_METAFILE = 32, GFX_CLIP = 33;
constexpr int GC_IMAGE = 28;
inline bool gfx_is_graphical(int cls) { return (cls >= GC_POLY && cls <= GC_MARKER) || cls == GC_IMAGE; }

// One item's picture of an Image: none, a standard icon (0 information,
// 1 exclamation, 2 error, 3 question) or a picture object as it was named.
struct gfx_picture {
    int kind = -1;   // -1 none, 0-3 a standard icon, 4 an object
    int object = 0;
    int32_t serial = 0;
};

// A numeric or colour value as given: absent, simple numbers, or nested items.
struct gfx_list {
    int kind = 0;  // 0 absent, 1 simple, 2 nested vector, 3 nested scalar
    bool scalar = false;
    std::vector<double> nums;                // kind 1
    std::vector<std::vector<double>> items;  // kinds 2 and 3
};
typedef std::vector<std::array<double, 2>> gfx_pairs;  // (y, x)

// Everything one object draws from, in its own units.
struct gfx_data {
    bool has_points = false, multi = false;
    std::vector<gfx_pairs> points;  // one set, or one per item of nested Points
    bool has_size = false, has_radius = false;
    gfx_pairs size, radius_pairs;  // Rect and Ellipse Size, Rect Radius
    gfx_list marker_size, circle_radius;
    gfx_list fcol, bcol, fillcol, lstyle, lwidth, fstyle, start, end, arcmode, halign, valign, style;
    bool has_text = false;
    int text_kind = 0;  // 1 vector, 2 scalar, 3 matrix, 4 nested
    std::vector<std::vector<std::u16string>> texts;  // items, each its lines
    int ontop = 0, radius_mode = 0;
    bool has_picture = false;
    std::vector<gfx_picture> pictures;  // an Image's: one for every item, or one per item
    // FStyle or Marker Style naming a Bitmap, Icon or Metafile: its number, 0 for none
    int fstyle_object = 0, style_object = 0;
    // A nested Style or FStyle, each item resolved on its own (the list's
    // items hold a numeric item's numbers): the object an item names, 0 for
    // none, and the error an item is refused with once the item count is
    // known, 0 for none.
    std::vector<int> style_objects, style_faults, fstyle_objects, fstyle_faults;
    int draw_mode = -1;  // the object's ROP2 (1-16); -1 when DrawMode is not set
};

// Property ids the module keeps.
enum : int {
    GID_TEXT = 15, GID_STYLE = 18, GID_SIZE = 19, GID_FCOL = 27, GID_BCOL = 28,
};
int gfx_id(const char16_t* name);

// Reads one property's value into d (signals DOMAIN, RANK, LENGTH with "grafx").
void gfx_read_value(int cls, int id, word v, gfx_data* d);
void gfx_clear_value(int id, gfx_data* d);

// One object measured or drawn: its items in pixels, per-item checks done.
struct gfx_frame {
    double width, height, x0, x1, y0, y1;  // the parent's area and User ranges
    int coord;                             // Prop, User, Cell, ScaledPixel or RealPixel
    int dpi;                               // percentage for ScaledPixel, 0 when off
    HFONT font = 0;                        // a Text's font; 0: the DC's own
    int parent = 0;                        // whose background an Image's picture is laid on
    int grid = 0;                          // the Grid that Cell units walk
    double ox = 0, oy = 0;                 // the area's corner in the parent's pixels
};
// Checks every value against the item count and converts every coordinate:
// the item count; signals the first fault, LIMIT ERROR for a coordinate out
// of the 32-bit range. With dc, draws; the region of the items in *region.
// A repaint of checked values skips the checks and clamps coordinates.
int gfx_draw(int cls, const gfx_data& d, const gfx_frame& f, HDC dc, HRGN region, bool active, bool repaint);
// Item i's colour of a colour value (otherwise when it gives none; *given says which).
COLORREF gfx_colour(const gfx_list& l, int i, int count, COLORREF otherwise, bool* given);
double gfx_number(const gfx_list& l, int i, int count, double otherwise);
// Item i's Style: its number (otherwise when it gives none), and in *object
// the picture object it names, 0 for none.
double gfx_style_at(const gfx_data& d, int i, int count, double otherwise, int* object);
// Item i's FStyle the same; an item naming a picture fills with it, its number ¯2.
double gfx_fstyle_at(const gfx_data& d, int i, int count, double otherwise, int* object);

// The object's Points, Size and Radius rewritten from one Coord to another
// through its parent's pixels (Cell is left alone).
void gfx_change_coord(int n, int from, int to);
// The same on values read out (Points, Size, Radius as which says).
void gfx_change_coord_data(int cls, int parent, int from, int to, const bool which[3], gfx_data* d);

// One axis of a Grid as the Cell walk reads it: the widths (or heights) of
// its columns (rows), the first visible one, and the pixel offset of column
// 0's edge that positions are measured from.
struct gfx_grid_axis {
    std::vector<int> sizes;
    int first = 0;
    double leading = 0;
};
// A pixel position of the parent in Cell units; false (the value to stay as
// it was) when the walk meets no cell of any size.
bool gfx_pixel_to_cell(const gfx_grid_axis& axis, double pixel, double* cell);
// A length of pixels from the item's own point at offset base, in Cell units.
bool gfx_pixel_length_to_cells(const gfx_grid_axis& axis, double base, double length, double* cells);

// Whether an object in Cell units may overlap the block of cells from
// (column, row) spanning (columns, rows), in Cell units: false only when it
// surely lies outside. Other Coords, other classes and values that cannot be
// read answer true.
bool gfx_object_overlaps_cells(int n, double column, double row, double columns, double rows);
// The values object n draws from; null for no live graphical object.
const gfx_data* gfx_values_of(int n);

void gfx_objects_install();
// Paints the graphical children of object n into its window w.
void gfx_paint_children(int n, HWND w);
// The same within clip (null: everywhere), drawing only the children that
// reaches answers true for (null: all); the others are measured.
void gfx_paint_children_in(int n, HWND w, const RECT* clip, bool (*reaches)(int k, const void* ctx), const void* ctx);
// The graphical child of n whose region holds (x, y) of n's client area, topmost first; 0 when none.
int gfx_child_at(int n, int x, int y);

// For the resize walk and Clip parents.
int gfx_coord_of(int n);                           // the object's effective Coord
const std::vector<int>& gfx_children_in_order(int n);  // graphical children, drawing order
bool gfx_measured(int n);                          // it holds a region (measured now when it has none)
// Points, Size, Radius or LWidth were rewritten: read again, region dropped, parent told.
void gfx_geometry_changed(int n);
// Adds the object's area to the region (measured without drawing); false when it is no live object.
bool gfx_measure(int n, HRGN into);
int gfx_ontop_of(int n);
// A graphical child of a Clip was drawn: the Clip's region is cut by the child's.
void gfx_clip_child_drawn(int clip, int child);
// The region a Clip holds (owned by the Clip), 0 for no Clip.
HRGN gfx_clip_region(int clip);

// ---- a Grid's children painted between the layers of its cells ----
// Paints, into dc within clip (null: everywhere), the children of n in one
// OnTop layer (-1: every layer); those reaches turns down are only measured.
void gfx_paint_layer_into(int n, HDC dc, const RECT* clip, int layer, bool (*reaches)(int k, const void* ctx),
                          const void* ctx);
// Bit L set when a visible graphical child of n lies in OnTop layer L.
int gfx_layers_of_children(int n);
// The region of the child's last drawing (owned by the child), 0 for none.
HRGN gfx_child_region(int n);
// Whether the object paints an opaque interior: a filling FStyle, or a Text with a BCol.
bool gfx_object_is_opaque(int n);
// Whether an FStyle value fills: a pattern picture, or a style 0 anywhere in it.
bool gfx_fill_value_opaque(word v);
// A Grid's children of one layer within the cells of update (cells: the
// rectangle the cells cover), painted into the paint pass's dc.
void gfx_paint_grid_layer(int grid, HDC dc, const RECT& update, const RECT& cells, int layer);
// With no double buffering, the region of the opaque children of layers 0 and
// 1 within update, that the cell texts keep off; 0 when there is none.
HRGN gfx_grid_text_shield(int grid, const RECT& update);
