// A ListView's column headers as HeaderImageIndex and HeaderImageList make
// them: images, sort arrows, the header's image list, kept when the columns
// are made again. Run as a session; the header read back from the control.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/deferred_show.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_list.h"
#include "../../platform/comctl/view_controls.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

void gui_install();

namespace gui_listview_header_test {

namespace {

using gui_script_support::object;

// Each column's marks: "up", "down", an image number, or "-".
std::string marks(const char16_t* name) {
    HWND w = HWND(gui_window_handle(object(name)));
    HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    std::string out;
    int n = int(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        LVCOLUMNW c{};
        c.mask = LVCF_FMT | LVCF_IMAGE;
        SendMessageW(w, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c));
        out += c.fmt & HDF_SORTUP ? "up" : c.fmt & HDF_SORTDOWN ? "down" : c.fmt & LVCFMT_IMAGE ? std::to_string(c.iImage) : "-";
        out += " ";
    }
    return out;
}

std::string header_list(const char16_t* name) {
    HWND w = HWND(gui_window_handle(object(name)));
    HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    uintptr_t l = uintptr_t(SendMessageW(h, HDM_GETIMAGELIST, 0, 0));
    return l && l == imagelist_handle(object(u"F.I")) ? "F.I" : l ? "other" : "none";
}

// Each column's alignment: L, R or C.
std::string aligns(const char16_t* name) {
    HWND w = HWND(gui_window_handle(object(name)));
    HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    std::string out;
    int n = int(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        LVCOLUMNW c{};
        c.mask = LVCF_FMT;
        SendMessageW(w, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c));
        out += (c.fmt & 3) == LVCFMT_RIGHT ? "R" : (c.fmt & 3) == LVCFMT_CENTER ? "C" : "L";
    }
    return out;
}

}  // namespace

TEST(ListViewHeader, ColTitleAlignAlignsEveryColumnButTheFirst) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        // made with the names, the first column left whatever it is given
        U"'F.L'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'ABCDE'))('ColTitleAlign'('Right' 'Right' 'Centre' 'TopRight' 'Top'))",
        // set later, on columns that have sort marks; one name for every column
        U"'F.M'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'ABC'))('HeaderImageIndex'(¯1 ¯1 ¯2))",
        U"'F.M'⎕WS'ColTitleAlign' 'Center'",
        // a name past the columns waits for its column; columns made again keep the alignment
        U"'F.N'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'AB'))",
        U"'F.N'⎕WS'ColTitleAlign'('Left' 'BottomRight' 'Right')",
        U"'F.N'⎕WS'ColTitles'(,¨'ABC')",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        return aligns(u"F.L") + " " + aligns(u"F.M") + " " + marks(u"F.M") + aligns(u"F.N");
    });
    EXPECT_EQ(got, "LRCRC LCC up up down LRR");
}

TEST(ListViewHeader, ImagesAndArrowsFollowHeaderImageIndexInTheIndexOrigin) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.I'⎕WC'ImageList'",
        U"'F.L'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'ABCD'))('HeaderImageIndex'(¯1 ¯2 3 0))",
        U"'F.L'⎕WS'HeaderImageList' 'F.I'",
        U"'F.M'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'AB'))('HeaderImageList' 'F.I')",
        U"⎕IO←0",
        U"'F.M'⎕WS'HeaderImageIndex'(0 ¯1)",
        nullptr};
    std::string got = gui_script_support::run(s, [] { return marks(u"F.L") + "| " + header_list(u"F.L") + " | " + marks(u"F.M") + "| " + header_list(u"F.M"); });
    EXPECT_EQ(got, "up down 2 - | F.I | 0 up | F.I");
}

TEST(ListViewHeader, MarksStayWhenTheColumnsAreMadeAgainAndGoWhenNotGiven) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.L'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'AB'))('HeaderImageIndex'(2 ¯1 ¯2))",
        U"'F.L'⎕WS'ColTitles'(,¨'ABC')",
        U"'F.M'⎕WC'ListView'('View' 'Report')('ColTitles'(,¨'ABC'))('HeaderImageIndex'(¯1 ¯2 1))",
        U"'F.M'⎕WS'HeaderImageIndex'(,2)",
        nullptr};
    std::string got = gui_script_support::run(s, [] { return marks(u"F.L") + "| " + marks(u"F.M"); });
    EXPECT_EQ(got, "1 up down | 1 - - ");
}

}  // namespace gui_listview_header_test
