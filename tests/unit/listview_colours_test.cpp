// ReportBCol painted: the list view's custom draw asks the ListView for each
// cell's background. Run as a session; the cells read from the form's surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../gui/gui_model.h"
#include "../../platform/comctl/view_controls.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace listview_colours_test {

namespace {

using gui_script_support::object;

// Each cell's background as RRGGBB hex, rows apart by "|".
std::string cells() {
    HWND w = HWND(gui_window_handle(object(u"F.L")));
    HWND top = HWND(gui_window_handle(object(u"F")));
    // Paints what is pending now, as the pixels are read straight after.
    UpdateWindow(top);
    RECT f;
    // The surface belongs to the form and the cells to the list, so both are brought to screen
    // coordinates and the form's corner is subtracted.
    GetWindowRect(top, &f);
    int fw = 0, fh = 0;
    const auto* px = platform_window_pixels(top, &fw, &fh);
    if (!px) return "no surface";
    std::string out;
    for (int i = 0; i < 2; i++) {
        // The zeroed left field doubles as the request's code: zero is LVIR_BOUNDS, the whole row.
        RECT row{};
        SendMessageW(w, LVM_GETITEMRECT, WPARAM(i), LPARAM(&row));
        int x = row.left;
        for (int c = 0; c < 3; c++) {
            int width = int(SendMessageW(w, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
            // near the cell's right edge, clear of its text
            POINT p{x + width - 4, (row.top + row.bottom) / 2};
            // Moves on to the next column's left edge, still in the list's client coordinates;
            // only the point is converted.
            x += width;
            ClientToScreen(w, &p);
            // Pixels past the right or bottom edge are not read; the message returned instead
            // fails the comparison and names the cause.
            if (p.x - f.left >= fw || p.y - f.top >= fh) return "off the surface";
            char hex[8];
            // The mask drops the top byte, so six digits and the ending zero fit the buffer.
            snprintf(hex, sizeof hex, "%06X", (*px)[size_t((p.y - f.top) * fw + (p.x - f.left))] & 0xFFFFFFu);
            out += std::string(hex) + " ";
        }
        out += "|";
    }
    return out;
}

}  // namespace

TEST(ListViewColours, ReportBColGivesEachCellItsBackgroundAndTheWindowColourWhereItHasNone) {
    // The colours form a 2 by 2 matrix over three columns: its first column colours the items' own
    // texts, its second the next column, and the third column is left with none. In the first row
    // 255 0 0 becomes FF0000 and 0 0 255 becomes 0000FF.
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Size' 300 500)('Coord' 'Pixel')",
        U"'F.L'⎕WC'ListView'('View' 'Report')('Posn' 0 0)('Size' 200 400)('ColTitles'(,¨'ABC'))('Items'('one' 'two'))",
        U"'F.L'⎕WS'ReportInfo'(2 2⍴'a' 'b' 'c' 'd')",
        U"'F.L'⎕WS'ReportBCol'(2 2⍴(255 0 0)(0 0 255)(0 255 0)(255 255 0))",
        nullptr};
    std::string got = gui_script_support::run(s, cells);
    char window[8];
    snprintf(window, sizeof window, "%06X", 0xFFFFFFu);
    EXPECT_EQ(got, std::string("FF0000 0000FF ") + window + " |00FF00 FFFF00 " + window + " |") << got;
}

TEST(ListViewColours, WithoutReportBColTheCellsKeepTheWindowColour) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Size' 300 500)('Coord' 'Pixel')",
        U"'F.L'⎕WC'ListView'('View' 'Report')('Posn' 0 0)('Size' 200 400)('ColTitles'(,¨'ABC'))('Items'('one' 'two'))",
        nullptr};
    // White in all six cells shows that the colours in the test above come from ReportBCol alone.
    EXPECT_EQ(gui_script_support::run(s, cells), "FFFFFF FFFFFF FFFFFF |FFFFFF FFFFFF FFFFFF |");
}

}  // namespace listview_colours_test
