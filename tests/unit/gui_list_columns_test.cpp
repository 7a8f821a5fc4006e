// A ListView's column widths through SetColSize: set from APL, dragged and
// double-clicked on the header with injected mouse, a handler holding the
// change until its default lets it; and BeginEditLabel from APL. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/event_viewer_feed.h"
#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_list_columns_test {

using gui_script_support::object;

namespace {

// Reads three columns whatever the control holds, so each script here that uses it makes exactly
// three ColTitles. Every width is followed by a blank, the last one too, and the expected strings
// keep that blank.
std::string widths(HWND w) {
    std::string out;
    for (int i = 0; i < 3; i++) out += std::to_string(SendMessageW(w, LVM_GETCOLUMNWIDTH, WPARAM(i), 0)) + " ";
    return out;
}

std::string queued(int event) {
    // The walk's callback captures nothing, so the event number reaches it through this static and
    // the output string through the context pointer. The static is set afresh on every call,
    // before the walk begins.
    static int wanted;
    wanted = event;
    std::string out;
    gui_queue_walk(
        [](int, int e, word m, int32_t, int, void* c) {
            if (e != wanted) return;
            auto* s = static_cast<std::string*>(c);
            // Items 0 and 1 are the object and the event, so the arguments start at 2. A message
            // with arguments 1 and 130 gives "1 130 | ", and an empty queue gives an empty string.
            for (uint64_t i = 2; i < gui_count(m); i++) *s += std::to_string(int(gui_num_at(gui_items(m)[i], 0))) + " ";
            *s += "| ";
        },
        &out);
    return out;
}

// The divider after column 0, dragged by dx or double-clicked.
void divider(HWND list, int dx, bool twice) {
    HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // Column 0 starts at the header's left edge, so its width is also the x of the divider: 100
    // for an untouched column. The point is in the header's coordinates, hence the conversion
    // through the header and not the list.
    POINT p{int(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)), HEADER_HEIGHT / 2};
    ClientToScreen(header, &p);
    if (twice) {
        platform_inject_mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    } else {
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        // The press is handled before the move is injected, so the move arrives as a drag already
        // under way.
        window_test_support::pump();
        platform_inject_mouse(WM_MOUSEMOVE, p.x + dx, p.y, MK_LBUTTON);
    }
    window_test_support::pump();
    platform_inject_mouse(WM_LBUTTONUP, p.x + dx, p.y, 0);
    window_test_support::pump();
}

}  // namespace

TEST(GuiListColumns, SetColSizeFromAplSetsWidthsInTheIndexOrigin) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
        U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,¨'ABC'))",
        U"r←2 ⎕NQ'F.L' 'SetColSize' 2 50",
        U"r←2 ⎕NQ'F.L' 'SetColSize' 3 ¯1",
        U"⎕IO←0",
        U"r←2 ⎕NQ'F.L' 'SetColSize' 0 70",
        nullptr};
    std::string got = gui_script_support::run(s, [] { return widths(HWND(gui_window_handle(object(u"F.L")))); });
    // Under the starting index origin of 1, columns 2 and 3 are the second and third; after ⎕IO←0,
    // column 0 is the first. So 70 comes from the last call, 50 from the first, and the ¯1 call
    // leaves 100.
    EXPECT_EQ(got, "70 50 100 ");
}

TEST(GuiListColumns, AHeaderDragChangesTheWidthUnlessAHandlerTakesSetColSize) {
    struct row {
        const char32_t* make;
        bool twice;
        const char* want;
    } rows[] = {
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,¨'ABC'))", false,
         "130 100 100 | "},
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,¨'ABC'))('Event' 'SetColSize' 1)",
         false, "100 100 100 | 1 130 | "},
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,¨'ABC'))('Event' 'SetColSize' 1)",
         true, "100 100 100 | 1 -3 | "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        // A lambda without captures cannot read the loop's row, so the flag is passed in a static,
        // set before the session runs.
        static bool twice;
        twice = r.twice;
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)", r.make, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F.L")));
            divider(w, 30, twice);
            // With a handler the width stays 100 and the proposed one waits in the queue: 100 + 30
            // gives "1 130 | ", where 1 is the column in index origin 1. Without a handler the
            // width is 130 and nothing is queued.
            return widths(w) + "| " + queued(176);
        });
        EXPECT_EQ(got, r.want);
    }
}

TEST(GuiListColumns, BeginEditLabelFromAplOpensTheEditorWithoutRaisingTheEventAgain) {
    // one at a time: the focus going to another control ends an edit; a
    // view's labels open only with EditLabels
    const struct {
        const char32_t* make;
        const char* want;
    } rows[] = {
        {U"'F.V'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('Items'(,¨'ABC'))('Event' 'BeginEditLabel' 1)('EditLabels' 1)",
         "1 "},
        {U"'F.V'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('Items'(,¨'ABC'))('Event' 'BeginEditLabel' 1)", "0 "},
        {U"'F.V'⎕WC'TreeView'('Posn' 0 0)('Size' 200 380)('Items'(,¨'ABC'))('Event' 'BeginEditLabel' 1)('EditLabels' 1)",
         "1 "},
        {U"'F.V'⎕WC'TreeView'('Posn' 0 0)('Size' 200 380)('Items'(,¨'ABC'))('Event' 'BeginEditLabel' 1)", "0 "}};
    for (const auto& r : rows) {
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)", r.make,
                                     U"r←2 ⎕NQ'F.V' 'BeginEditLabel' 2", nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND v = HWND(gui_window_handle(object(u"F.V")));
            // The two controls have separate messages for finding the open editor, so the object's
            // class number picks which one to send.
            bool tree = gui_class_of(object(u"F.V")) == 50;
            bool editing = SendMessageW(v, tree ? TVM_GETEDITCONTROL : LVM_GETEDITCONTROL, 0, 0) != 0;
            return std::to_string(editing) + " " + queued(300);
        });
        // The blank after the flag ends the string only when no event 300 is queued; a raised one
        // would add its arguments and a bar.
        EXPECT_EQ(got, r.want);
    }
}

}  // namespace gui_list_columns_test
