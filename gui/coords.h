// Coordinate systems of GUI objects: Prop, User, ScaledPixel and RealPixel
// to window pixels and back, the effective Coord of an object, the extent
// and User ranges it is measured against, and the screen's DPI percentage.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

enum coord_mode : int { CM_PROP = 0, CM_PIXEL = 1, CM_INHERIT = 2, CM_USER = 3, CM_CELL = 4, CM_SCALED = 5, CM_REAL = 6 };

// x, y, width, height in an object's own units (Posn is y x, Size height width).
struct geometry_block {
    float x, y, width, height;
};
// What an object is measured against: the reference's extent in pixels and
// its User ranges (low, high).
struct coord_frame {
    RECT extent;
    double x0, x1, y0, y1;
};
struct pixel_box {
    int32_t x, y, width, height;
};

// Half away from zero.
int32_t round_pixel(double v);
// a × b / c rounded half away from zero (the DPI scaling's rounding).
int32_t mul_div(int32_t a, int32_t b, int32_t c);

// ---- DPI (the percentages live with 2034⌶) ----
void dpi_setup();                       // once, before the first window (later calls do nothing)
int dpi_set_scale(int percentage);      // the previous screen percentage
int32_t dpi_scale_int(int32_t n);
bool dpi_scaling_on();
int dpi_percent();

// ---- pure conversions ----
// The mode must be resolved (Prop, User, ScaledPixel or RealPixel); others write nothing.
void coords_to_pixels_in(const geometry_block& g, const coord_frame& f, int mode, RECT* out);
// Outputs whose extent is 0 are left as they were.
void pixels_to_coords_in(const RECT& r, const coord_frame& f, int mode, geometry_block* out);
void coords_to_pixel_box_in(const geometry_block& g, const coord_frame& f, int mode, pixel_box* out);
void pixel_box_to_coords_in(const pixel_box& b, const coord_frame& f, int mode, geometry_block* out);
void pixel_size_to_coords_in(int w, int h, const coord_frame& f, int mode, double* xe, double* ye);

// ---- objects ----
// The identifier of a property by its name, -1 when there is none.
int gui_property_id(const char16_t* name);
// "TAVREL_PIXEL_TYPE" matched exactly against the keywords, else RealPixel; read once.
int gui_default_pixel_type();
// The Coord the object itself names (Inherit when none), -1 for no object.
int gui_own_coord(int n);
// The object's own mode, Inherit walked up and Pixel resolved; -1 when the
// chain of Inherit ends without a parent.
int gui_effective_coord(int n);
int gui_coord_reference(int n);         // the root for a Form, else the parent; 0 when none
// The reference's extent and ranges for its children.
void gui_coord_frame(int reference, coord_frame* out);
// The object's stored Posn and Size (given, else its defaults) as a block.
void gui_geometry_of(int n, geometry_block* out);
// Its geometry in pixels of its reference's client area.
RECT gui_object_pixels(int n);
// A window rectangle (client coordinates of the parent) in the object's units.
void gui_pixels_to_object(int n, const RECT& r, geometry_block* inout);
// A size in pixels (text extents) in the object's own units.
void gui_pixel_size_to_object(int n, int w, int h, double* xe, double* ye);
