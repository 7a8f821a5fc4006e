// Graphical children of a real Grid: whether an object in Cell units may
// reach a block of cells, the Grid painting them over its cells so that they
// are hit there, and a Cell object moved by a drag.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/drag_objects.h"
#include "../../gui/gfx_objects.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../platform/windows/window_extras.h"
#include "../../platform/windows/winapi.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gfx_grid_children_test {

using gui_script_support::object;

namespace {

std::string numbers(word v) {
    std::string out;
    for (uint64_t i = 0; v && i < gui_count(v); i++) {
        char b[32];
        snprintf(b, sizeof b, "%s%g", i ? " " : "", gui_num_at(v, i));
        out += b;
    }
    return out;
}

}  // namespace

TEST(GfxGridChildren, AnObjectInCellUnitsReachesABlockOfCellsUnlessItSurelyLiesOutside) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 500)",
        U"'F.G'⎕WC'Grid'('Values'(8 8⍴0))",
        U"'F.G.R'⎕WC'Rect'(2 3)(1 1)('Coord' 'Cell')",
        // a negative width reaches back from its point: columns 3 to 5
        U"'F.G.N'⎕WC'Rect'(2 5)(1 ¯2)('Coord' 'Cell')",
        U"'F.G.E'⎕WC'Ellipse'(2 2⍴0 0 3 3)(1 1)('Coord' 'Cell')",
        U"'F.G.T'⎕WC'Text' 'ab'(2 3)('Coord' 'Cell')",
        U"'F.G.U'⎕WC'Text' 'ab'(2 3)('Coord' 'Cell')('HAlign' 2)('VAlign' 3)",
        U"'F.G.C'⎕WC'Text' 'ab'(2 3)('Coord' 'Cell')('HAlign' 1)",
        U"'F.G.P'⎕WC'Poly'(2 2⍴2 3 3 4)('Coord' 'Cell')",
        U"'F.G.Q'⎕WC'Rect'(2 3)(1 1)('Coord' 'Prop')",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        struct row {
            const char16_t* name;
            double column, row, columns, rows;
        } rows[] = {
            {u"F.G.R", 0, 0, 2, 1},   {u"F.G.R", 2, 1, 1, 1},     {u"F.G.R", 5, 0, 1, 10},     {u"F.G.R", 0, 4, 10, 1},
            {u"F.G.N", 4, 2, 2, 1},   {u"F.G.E", 1.5, 1.5, .5, .5}, {u"F.G.E", 3.5, 3.5, 1, 1},
            {u"F.G.T", 0, 0, 2, 10},  {u"F.G.T", 4, 0, 1, 1},     {u"F.G.T", 4, 3, 1, 1},
            {u"F.G.U", 4, 3, 1, 1},   {u"F.G.U", 0, 0, 1, 1},     {u"F.G.C", 9, 9, 1, 1},
            {u"F.G.P", 9, 9, 1, 1},   {u"F.G.Q", 9, 9, 1, 1},
        };
        std::string out;
        for (const row& r : rows) out += gfx_object_overlaps_cells(object(r.name), r.column, r.row, r.columns, r.rows) ? '1' : '0';
        return out;
    });
    // Rect: left, touching, right, below; negative width; Ellipse between its
    // items and on one; Text rightwards-down: left of it, above it, at it;
    // leftwards-up: right of it, at it; centred, Poly and Prop always
    EXPECT_EQ(got, "0100" "1" "01" "001" "01" "111");
}

// The Grid paints a red Rect in Cell units over the cell it names, and the
// painting leaves its region for hits there.
TEST(GfxGridChildren, TheGridPaintsItsChildrenOverTheCellsWhereTheyAreHit) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 500)",
        U"'F.G'⎕WC'Grid'('Values'(4 4⍴⍳16))('CellWidths' 50 0 60 70)('CellHeights' 20 24 32 36)('Posn' 0 0)('Size' 250 450)",
        U"'F.G.R'⎕WC'Rect'(1 2)(1 1)('Coord' 'Cell')('FillCol' 255 0 0)('FStyle' 0)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int g = object(u"F.G"), r = object(u"F.G.R");
        HWND w = HWND(gui_window_handle(g));
        if (!w) return std::string("no grid");
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
        window_test_support::pump();
        RECT c, d;
        grid_cell_rect_by_index(g, w, 2, 1, &c);
        grid_cell_rect_by_index(g, w, 0, 0, &d);
        int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2, dx = (d.left + d.right) / 2, dy = (d.top + d.bottom) / 2;
        HDC dc = GetDC(w);
        std::string out = std::string(GetPixel(dc, cx, cy) == RGB(255, 0, 0) ? "red" : "not red") + " in its cell, " +
                          (GetPixel(dc, dx, dy) == RGB(255, 0, 0) ? "red" : "not red") + " elsewhere; ";
        ReleaseDC(w, dc);
        return out + (gfx_child_at(g, cx, cy) == r ? "hit" : "missed") + " in its cell, " +
               (gfx_child_at(g, dx, dy) == r ? "hit" : "missed") + " elsewhere";
    });
    EXPECT_EQ(got, "red in its cell, not red elsewhere; hit in its cell, missed elsewhere");
}

// Dragged by one column's width, a Cell Rect names the next column; the
// drag goes through pixels, so its width on the screen is kept.
TEST(GfxGridChildren, ACellObjectDraggedAColumnOnNamesTheNextColumn) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 500)",
        U"'F.G'⎕WC'Grid'('Values'(4 4⍴⍳16))('CellWidths' 50 60 60 70)('CellHeights' 20 24 32 36)('Posn' 0 0)('Size' 250 450)",
        U"'F.G.R'⎕WC'Rect'(1 1)(1 1)('Coord' 'Cell')('Dragable' 1)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int g = object(u"F.G"), r = object(u"F.G.R");
        HWND w = HWND(gui_window_handle(g));
        if (!w) return std::string("no grid");
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
        window_test_support::pump();
        RECT c;
        grid_cell_rect_by_index(g, w, 1, 1, &c);
        POINT p{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
        ClientToScreen(w, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        window_test_support::pump();
        bool ran = drag_running() && dragged_object() == r;
        platform_inject_mouse(WM_MOUSEMOVE, p.x + 60, p.y, MK_LBUTTON);
        window_test_support::pump();
        platform_inject_mouse(WM_LBUTTONUP, p.x + 60, p.y, 0);
        window_test_support::pump();
        return std::string(ran ? "dragged" : "not dragged") + "; " + numbers(gui_other_value(r, gfx_id(u"Points"))) + " / " +
               numbers(gui_other_value(r, GID_SIZE));
    });
    EXPECT_EQ(got, "dragged; 1 2 / 1 1");
}

}  // namespace gfx_grid_children_test
