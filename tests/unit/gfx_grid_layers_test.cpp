// A Grid paints its graphical children between the layers of its cells:
// OnTop 0 under the lines and texts, 1 over the lines and under the texts,
// 2 over everything; painted straight onto the window, the texts keep off
// opaque children under them. Which objects count as opaque.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/gfx_objects.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "config.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gfx_grid_layers_test {

using gui_script_support::object;

namespace {

const char16_t* unbuffered(const char16_t* name) {
    return std::u16string(name) == u"GridDoubleBuffering" ? u"0" : nullptr;
}

const char32_t* const layered[] = {
    U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 500)",
    U"'F.G'⎕WC'Grid'('Values'(6 4⍴888))('CellWidths'(4⍴60))('CellHeights'(6⍴30))('Posn' 0 0)('Size' 280 450)",
    // each covers a block of 2 by 2 cells, one line of each way inside it
    U"'F.G.A'⎕WC'Rect'(1 0)(2 2)('Coord' 'Cell')('FStyle' 0)('FillCol' 255 0 0)('FCol' 255 0 0)('OnTop' 0)",
    U"'F.G.B'⎕WC'Rect'(1 2)(2 2)('Coord' 'Cell')('FStyle' 0)('FillCol' 0 255 0)('FCol' 0 255 0)('OnTop' 1)",
    U"'F.G.C'⎕WC'Rect'(3 0)(2 2)('Coord' 'Cell')('FStyle' 0)('FillCol' 0 0 255)('FCol' 0 0 255)('OnTop' 2)",
    nullptr};

// What shows inside the block of cells from (col, row): "fill", "lines" and
// "text" for the colours seen there, as the window shows it after a paint.
std::string seen(int g, HWND w, int col, int row, COLORREF fill) {
    RECT a, b;
    grid_cell_rect_by_index(g, w, col, row, &a);
    grid_cell_rect_by_index(g, w, col + 1, row + 1, &b);
    bool f = false, lines = false, text = false;
    HDC dc = GetDC(w);
    // the object's own edge is left out
    for (int y = a.top + 3; y < b.bottom - 3; y++)
        for (int x = a.left + 3; x < b.right - 3; x++) {
            COLORREF c = GetPixel(dc, x, y);
            f |= c == fill;
            lines |= c == RGB(192, 192, 192);
            text |= c == RGB(0, 0, 0);
        }
    ReleaseDC(w, dc);
    return std::string(f ? "fill" : "") + (lines ? " lines" : "") + (text ? " text" : "");
}

std::string look() {
    int g = object(u"F.G");
    HWND w = HWND(gui_window_handle(g));
    if (!w) return "no grid";
    InvalidateRect(w, nullptr, 1);
    UpdateWindow(w);
    window_test_support::pump();
    return seen(g, w, 0, 1, RGB(255, 0, 0)) + " / " + seen(g, w, 2, 1, RGB(0, 255, 0)) + " / " +
           seen(g, w, 0, 3, RGB(0, 0, 255));
}

}  // namespace

TEST(GfxGridLayers, EachOnTopLayerLiesBetweenItsLayersOfTheCells) {
    EXPECT_EQ(gui_script_support::run(layered, look), "fill lines text / fill text / fill");
}

TEST(GfxGridLayers, UnbufferedTheTextsKeepOffOpaqueChildrenUnderThem) {
    std::string got = gui_script_support::run(layered, look, false, [] {
        config_value_hook = unbuffered;
        grid_double_buffering_forget();
    });
    EXPECT_EQ(got, "fill lines / fill / fill");
}

TEST(GfxGridLayers, AFillingStyleOrATextBackgroundIsOpaque) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 500)",
        U"'F.B'⎕WC'Bitmap'('CBits'(8 8⍴0))",
        U"'F.P0'⎕WC'Poly'(2 2⍴0 0 50 50)('FStyle' 0)",
        U"'F.P1'⎕WC'Poly'(2 2⍴0 0 50 50)('FStyle' ¯1)",
        U"'F.P2'⎕WC'Poly'(2 2⍴0 0 50 50)('FStyle' 3)",
        U"'F.R'⎕WC'Rect'(2 2⍴0 0 50 50)(2 2⍴10)('FStyle' (¯1 0))",
        U"'F.E'⎕WC'Ellipse'(0 0)(20 20)('FStyle' 'F.B')",
        U"'F.T0'⎕WC'Text' 'ab'(0 0)",
        U"'F.T1'⎕WC'Text' 'ab'(0 0)('BCol' 255 255 0)",
        U"'F.M'⎕WC'Marker'(0 0)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string out;
        for (const char16_t* n : {u"F.P0", u"F.P1", u"F.P2", u"F.R", u"F.E", u"F.T0", u"F.T1", u"F.M", u"F"})
            out += gfx_object_is_opaque(object(n)) ? '1' : '0';
        return out;
    });
    // solid, hollow, hatched; one solid item; a pattern; a Text without and with BCol; no FStyle; no graphical object
    EXPECT_EQ(got, "100" "1" "1" "01" "0" "0");
}

}  // namespace gfx_grid_layers_test
