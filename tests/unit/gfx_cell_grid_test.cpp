// Graphical objects in Cell units over a real Grid: the cells they cover,
// Coord changes to pixels and back, and columns of no width passed over.
// Run as a session; the object's region and values read from the layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../gui/gfx_objects.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "gui_script_support.h"

namespace gfx_cell_grid_test {

namespace {

using gui_script_support::object;

std::string numbers(word v) {
    std::string out;
    if (!v) return "none";
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        for (uint64_t i = 0; i < gui_count(v); i++) out += (i ? "|" : "") + numbers(gui_items(v)[i]);
        return out;
    }
    for (uint64_t i = 0; i < gui_count(v); i++) {
        char b[32];
        snprintf(b, sizeof b, "%s%g", i ? " " : "", gui_num_at(v, i));
        out += b;
    }
    return out;
}

std::string values(const char16_t* name) {
    int n = object(name);
    return numbers(gui_other_value(n, gfx_id(u"Points"))) + " / " + numbers(gui_other_value(n, GID_SIZE));
}

std::string box(RECT r) {
    char b[64];
    snprintf(b, sizeof b, "%ld %ld %ld %ld", long(r.left), long(r.top), long(r.right), long(r.bottom));
    return b;
}

// The object's hit region against the rectangle of cell (col, row) of the Grid.
std::string region_and_cell(const char16_t* item, const char16_t* grid, int col, int row) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    gfx_measure(object(item), rgn);
    RECT got, cell{};
    GetRgnBox(rgn, &got);
    DeleteObject(rgn);
    int g = object(grid);
    grid_cell_rect_by_index(g, HWND(gui_window_handle(g)), col, row, &cell);
    return box(got) + " = " + box(cell);
}

const char32_t* const grid_lines[] = {
    U"'F'⎕WC'Form'('Coord' 'RealPixel')('Size' 300 500)",
    // column 1 has no width
    U"'F.G'⎕WC'Grid'('Values'(4 4⍴⍳16))('CellWidths' 50 0 60 70)('CellHeights' 20 24 32 36)",
};

}  // namespace

TEST(GfxCellGrid, ARectOfOneCellCoversThatCellsRectangle) {
    static const char32_t* const s[] = {grid_lines[0], grid_lines[1],
                                        U"'F.G.R'⎕WC'Rect'('Coord' 'Cell')('Points'(1 2))('Size'(1 1))",
                                        U"'F.G.S'⎕WC'Rect'('Coord' 'Cell')('Points'(2.5 3))('Size'(1 0.5))", nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string a = region_and_cell(u"F.G.R", u"F.G", 2, 1);
        // half of row 2 down and half of column 3 across, from row 2's middle
        int g = object(u"F.G");
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        gfx_measure(object(u"F.G.S"), rgn);
        RECT b, c2, c3;
        GetRgnBox(rgn, &b);
        DeleteObject(rgn);
        grid_cell_rect_by_index(g, HWND(gui_window_handle(g)), 3, 2, &c2);
        grid_cell_rect_by_index(g, HWND(gui_window_handle(g)), 3, 3, &c3);
        RECT want{c2.left, c2.top + 16, c2.left + 35 + 1, c3.top + 18 + 1};
        return a + " ; " + box(b) + " = " + box(want);
    });
    auto eq = got.find(" = "), semi = got.find(" ; ");
    ASSERT_NE(semi, std::string::npos) << got;
    EXPECT_EQ(got.substr(0, eq), got.substr(eq + 3, semi - eq - 3)) << got;
    std::string second = got.substr(semi + 3);
    auto eq2 = second.find(" = ");
    EXPECT_EQ(second.substr(0, eq2), second.substr(eq2 + 3)) << got;
}

TEST(GfxCellGrid, CoordChangesGoToPixelsAndBackPassingColumnsOfNoWidth) {
    static const char32_t* const s[] = {grid_lines[0], grid_lines[1],
                                        U"'F.G.R'⎕WC'Rect'('Coord' 'Cell')('Points'(1 2))('Size'(1 1))",
                                        U"'F.G.R'⎕WS'Coord' 'RealPixel'",
                                        U"'F.G.E'⎕WC'Ellipse'('Coord' 'Cell')('Points'(1.25 2.5))('Size'(2 1))",
                                        U"'F.G.E'⎕WS'Coord' 'RealPixel'",
                                        U"'F.G.E'⎕WS'Coord' 'Cell'",
                                        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int g = object(u"F.G");
        RECT c;
        grid_cell_rect_by_index(g, HWND(gui_window_handle(g)), 2, 1, &c);
        // pixels of a Grid's children count from the corner of its cells
        RECT o = grid_content_rect(g, 0);
        c = RECT{c.left - o.left, c.top - o.top, c.right - o.left, c.bottom - o.top};
        return values(u"F.G.R") + " @ " + box(c) + " ; " + values(u"F.G.E");
    });
    // in pixels: the cell's rectangle, both grid lines counted in the size
    auto at = got.find(" @ "), semi = got.find(" ; ");
    ASSERT_NE(semi, std::string::npos) << got;
    std::string cell = got.substr(at + 3, semi - at - 3);
    long l, t, r, b;
    ASSERT_EQ(sscanf(cell.c_str(), "%ld %ld %ld %ld", &l, &t, &r, &b), 4);
    char want[96];
    snprintf(want, sizeof want, "%ld %ld / %ld %ld", t, l, b - t, r - l);
    EXPECT_EQ(got.substr(0, at), want) << got;
    // back in Cell units: the same numbers, column 1 of no width passed over
    EXPECT_EQ(got.substr(semi + 3), "1.25 2.5 / 2 1") << got;
}

TEST(GfxCellGrid, PixelsBecomeCellsAfterAColumnOfNoWidthAndCellOutsideAGridIsPixelsButNotForWindows) {
    static const char32_t* const s[] = {grid_lines[0], grid_lines[1],
                                        // column 2's first pixel, given in pixels of the Grid
                                        U"'F.G.R'⎕WC'Rect'('Coord' 'RealPixel')('Points'(0 0))('Size'(10 10))",
                                        U"'F.P'⎕WC'Rect'('Coord' 'Cell')('Points'(5 7))('Size'(3 4))",
                                        U"'F.P'⎕WS'Coord' 'RealPixel'",
                                        // windows have no Cell units: refused
                                        U"'F.B'⎕WC'Button'('Coord' 'Cell')",
                                        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int g = object(u"F.G");
        RECT c;
        grid_cell_rect_by_index(g, HWND(gui_window_handle(g)), 2, 1, &c);
        // a RealPixel point on column 2's first pixel, then turned into Cell
        // units; pixels of a Grid's children count from the corner of its cells
        RECT o = grid_content_rect(g, 0);
        word v = as_word(gui_float_pair(double(c.top - o.top), double(c.left - o.left)));
        gui_other_store(object(u"F.G.R"), gfx_id(u"Points"), as_pocket(v));
        gfx_change_coord(object(u"F.G.R"), 6, 4);
        return numbers(gui_other_value(object(u"F.G.R"), gfx_id(u"Points"))) + " ; " + values(u"F.P") +
               (object(u"F.B") ? " ; a Button in Cell units" : "");
    });
    EXPECT_EQ(got, "1 2 ; 5 7 / 3 4") << "the edge after column 0 is column 2's: column 1 has no width";
}

}  // namespace gfx_cell_grid_test
