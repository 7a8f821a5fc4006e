// Dragging graphical objects with injected mouse: a Dragable shape under the
// press is dragged by its own outline and, with nobody taking DragDrop, its
// Points move by the drag in its own units; a shape that is not Dragable
// leaves the press to its form.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/drag_objects.h"
#include "../../gui/gfx_objects.h"
#include "../../gui/image_objects.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/screen_surface.h"
#include "../../platform/windows/window_extras.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_drag_graphics_test {

using gui_script_support::object;

namespace {

// Presses at (x, y) of F's client area, moves by (dx, dy), lets go; answers
// whether the drag ran, the drawing's new box in F and the Points.
std::string drag_rect(int x, int y, int dx, int dy) {
    HWND w = HWND(gui_window_handle(object(u"F")));
    int r = object(u"F.R");
    if (!w || !r) return "no objects";
    POINT p{x, y};
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    window_test_support::pump();
    bool ran = drag_running() && dragged_object() == r;
    platform_inject_mouse(WM_MOUSEMOVE, p.x + dx, p.y + dy, MK_LBUTTON);
    window_test_support::pump();
    platform_inject_mouse(WM_LBUTTONUP, p.x + dx, p.y + dy, 0);
    window_test_support::pump();
    HRGN g = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    gfx_measure(r, g);
    GetRgnBox(g, &box);
    DeleteObject(g);
    word v = gui_other_value(r, gfx_id(u"Points"));
    std::string pts;
    for (uint64_t i = 0; v && i < gui_count(v); i++) pts += " " + std::to_string(int(gui_num_at(v, i)));
    return std::string(ran ? "dragged" : "not dragged") + " at " + std::to_string(box.left) + "," +
           std::to_string(box.top) + " points" + pts + (drag_running() ? " running" : "");
}

}  // namespace

TEST(GuiDragGraphics, ADragableShapeMovesByItsDragInItsOwnUnits) {
    struct row {
        const char32_t* rect;
        const char* want;
    } rows[] = {
        {U"'F.R'⎕WC'Rect'(20 30)(10 10)('Coord' 'Pixel')('Dragable' 1)", "dragged at 60,35 points 35 60"},
        // Prop units of a 200 × 400 client area: 15 pixels down is 7.5 %
        {U"'F.R'⎕WC'Rect'(10 7.5)(5 2.5)('Coord' 'Prop')('Dragable' 1)", "dragged at 60,35 points 17 15"},
        {U"'F.R'⎕WC'Rect'(20 30)(10 10)('Coord' 'Pixel')", "not dragged at 30,20 points 20 30"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)", r.rect, nullptr};
        std::string got = gui_script_support::run(s, [] { return drag_rect(35, 25, 30, 15); });
        EXPECT_EQ(got, r.want);
    }
}

// A DragDrop handed back for its default puts the drawing's top-left at the
// message's place, read in the shape's own units.
TEST(GuiDragGraphics, TheDefaultOfDragDropPutsTheDrawingAtTheMessagesPlace) {
    const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)",
                                 U"'F.R'⎕WC'Rect'(20 30)(10 10)('Coord' 'Pixel')('Dragable' 1)", nullptr};
    std::string got = gui_script_support::run(s, [] {
        int f = object(u"F"), r = object(u"F.R");
        pocket* m = pocket_alloc(ET_NESTED, 1, 7);
        const char16_t* texts[3] = {u"F", u"DragDrop", u"F.R"};
        for (int i = 0; i < 3; i++) gui_items(as_word(m))[i] = as_word(gui_text_value(texts[i]));
        const int numbers[4] = {50, 70, 10, 10};
        for (int i = 0; i < 4; i++) gui_items(as_word(m))[3 + i] = as_word(int_scalar_from_i64(numbers[i]));
        bool done = drag_drop_default(f, as_word(m));
        release_word(as_word(m));
        HRGN g = CreateRectRgn(0, 0, 0, 0);
        RECT box{};
        gfx_measure(r, g);
        GetRgnBox(g, &box);
        DeleteObject(g);
        return std::to_string(done) + " " + std::to_string(box.left) + "," + std::to_string(box.top);
    });
    EXPECT_EQ(got, "1 70,50");
}

// An Image of a Bitmap is dragged as its picture: shown on the screen where
// the drag has taken it, and the screen given back at the drop.
TEST(GuiDragGraphics, AnImageIsDraggedAsItsPicture) {
    const char32_t* const s[] = {U"'P'⎕WC'Bitmap'('CBits'(4 4⍴16711680))",
                                 U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)",
                                 U"'F.R'⎕WC'Image'(20 30)('Picture' 'P')('Coord' 'Pixel')('Dragable' 1)", nullptr};
    std::string got = gui_script_support::run(s, [] {
        HWND w = HWND(gui_window_handle(object(u"F")));
        if (!w) return std::string("no form");
        // the screen's red pixels, and where the first is from the client area
        auto red = [w]() {
            int sw, sh;
            const std::vector<uint32_t>* px = platform_screen_pixels(&sw, &sh);
            int k = 0, first = -1;
            for (size_t i = 0; px && i < px->size(); i++)
                if (((*px)[i] & 0xFFFFFF) == 0xFF0000) first = first < 0 ? int(i) : first, k++;
            POINT o{0, 0};
            ClientToScreen(w, &o);
            std::string at = first < 0 ? "" : " at " + std::to_string(first % sw - o.x) + "," + std::to_string(first / sw - o.y);
            return std::to_string(k) + at;
        };
        POINT p{31, 21};
        ClientToScreen(w, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        window_test_support::pump();
        std::string out = "pressed " + red();
        platform_inject_mouse(WM_MOUSEMOVE, p.x + 10, p.y + 5, MK_LBUTTON);
        window_test_support::pump();
        out += "; moved " + red();
        platform_inject_mouse(WM_LBUTTONUP, p.x + 10, p.y + 5, 0);
        window_test_support::pump();
        return out + "; dropped " + red();
    });
    EXPECT_EQ(got, "pressed 0; moved 16 at 40,25; dropped 0");
}

// A Dragable 2 Image of one Icon is held by its middle: the press moves the
// cursor there, and the drawing moves by the cursor's moves from there on.
// Other Images are held where they were pressed.
TEST(GuiDragGraphics, AnIconIsDraggedByItsMiddle) {
    struct row {
        const char32_t* picture;
        const char* want;
    } rows[] = {
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Coord' 'Pixel')('Dragable' 2)", "cursor at 46,36; points 25 40"},
        // an Icon object drawn at a Size of its own
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Size' 10 16)('Coord' 'Pixel')('Dragable' 2)", "cursor at 38,25; points 25 40"},
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Coord' 'Pixel')('Dragable' 1)", "cursor at 31,21; points 25 40"},
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 1)('Coord' 'Pixel')('Dragable' 2)", "cursor at 31,21; points 25 40"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        const char32_t* const s[] = {U"'I'⎕WC'Icon'('Bits'(8 8⍴1))", U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)",
                                     r.picture, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F")));
            if (!w) return std::string("no form");
            POINT p{31, 21};
            ClientToScreen(w, &p);
            platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
            window_test_support::pump();
            POINT c, o{0, 0};
            GetCursorPos(&c);
            ClientToScreen(w, &o);
            std::string out = "cursor at " + std::to_string(c.x - o.x) + "," + std::to_string(c.y - o.y);
            platform_inject_mouse(WM_MOUSEMOVE, c.x + 10, c.y + 5, MK_LBUTTON);
            window_test_support::pump();
            platform_inject_mouse(WM_LBUTTONUP, c.x + 10, c.y + 5, 0);
            window_test_support::pump();
            word v = gui_other_value(object(u"F.R"), gfx_id(u"Points"));
            out += "; points";
            for (uint64_t i = 0; v && i < gui_count(v); i++) out += " " + std::to_string(int(gui_num_at(v, i)));
            return out;
        });
        EXPECT_EQ(got, r.want);
    }
}

// The feedback of a Dragable 1 shape is the box of its drawing; Dragable 2
// drags the shape's own outline, which leaves the box's corners alone.
TEST(GuiDragGraphics, Dragable1DragsTheBoxAndDragable2TheOwnOutline) {
    struct row {
        const char32_t* ellipse;
        const char* want;
    } rows[] = {
        {U"'F.R'⎕WC'Ellipse'(20 30)(21 41)('Coord' 'Pixel')('Dragable' 1)", "corner inverted, top inverted"},
        {U"'F.R'⎕WC'Ellipse'(20 30)(21 41)('Coord' 'Pixel')('Dragable' 2)", "corner kept, top inverted"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        const char32_t* const s[] = {U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)", r.ellipse, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F")));
            if (!w) return std::string("no form");
            // screen pixels at the moved box's corner and the middle of its top edge
            POINT o{0, 0};
            ClientToScreen(w, &o);
            POINT corner{o.x + 30 + 10, o.y + 20 + 5}, top{o.x + 50 + 10, o.y + 20 + 5};
            auto at = [](POINT p) {
                int sw, sh;
                const std::vector<uint32_t>* px = platform_screen_pixels(&sw, &sh);
                return px && p.x < sw && p.y < sh ? (*px)[size_t(p.y) * size_t(sw) + size_t(p.x)] & 0xFFFFFF : 0u;
            };
            uint32_t c0 = at(corner), t0 = at(top);
            platform_inject_mouse(WM_LBUTTONDOWN, o.x + 50, o.y + 30, MK_LBUTTON);
            window_test_support::pump();
            platform_inject_mouse(WM_MOUSEMOVE, o.x + 60, o.y + 35, MK_LBUTTON);
            window_test_support::pump();
            std::string out = std::string(at(corner) != c0 ? "corner inverted" : "corner kept") + ", " +
                              (at(top) != t0 ? "top inverted" : "top kept");
            platform_inject_mouse(WM_LBUTTONUP, o.x + 60, o.y + 35, 0);
            window_test_support::pump();
            return out;
        });
        EXPECT_EQ(got, r.want);
    }
}

// A Dragable 2 Image of one Icon drags with that icon as its cursor, hidden
// from its place until the drop; other drags show the moving cursor.
TEST(GuiDragGraphics, ADragable2IconImageIsItsOwnDragCursor) {
    struct row {
        const char32_t* image;
        const char* want;
    } rows[] = {
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Coord' 'Pixel')('Dragable' 2)", "the icon, hidden, shown after"},
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Coord' 'Pixel')('Dragable' 2)('Visible' 1)",
         "the icon, hidden, shown after (Visible given)"},
        {U"'F.R'⎕WC'Image'(20 30)('Picture' 'I')('Coord' 'Pixel')('Dragable' 1)", "the moving cursor, shown, shown after"},
        {U"'F.R'⎕WC'Image'(2 2⍴20 30 20 80)('Picture'((,'I')(,'I')))('Coord' 'Pixel')('Dragable' 2)",
         "the moving cursor, shown, shown after"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        const char32_t* const s[] = {U"'I'⎕WC'Icon'('Bits'(8 8⍴1))", U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 400)",
                                     r.image, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F")));
            if (!w) return std::string("no form");
            POINT p{31, 21};
            ClientToScreen(w, &p);
            platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
            window_test_support::pump();
            HCURSOR c = GetCursor();
            std::string out = !drag_running()                                   ? "no drag"
                              : c == HCURSOR(image_object_icon(object(u"I"))) ? "the icon"
                              : c == LoadCursorW(0, MAKEINTRESOURCEW(IDC_SIZE)) ? "the moving cursor"
                                                                               : "another cursor";
            // the Image carried as the cursor leaves its place until the drop
            int r = object(u"F.R");
            out += gfx_child_at(object(u"F"), 31, 21) == r ? ", shown" : ", hidden";
            // let go where the cursor is (an icon's middle): nothing moves
            GetCursorPos(&p);
            platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
            window_test_support::pump();
            InvalidateRect(w, nullptr, 1);
            UpdateWindow(w);
            return out + (gfx_child_at(object(u"F"), 31, 21) == r ? ", shown after" : ", hidden after") +
                   (gui_given(r, PX_VISIBLE) ? " (Visible given)" : "");
        });
        EXPECT_EQ(got, r.want);
    }
}

}  // namespace gui_drag_graphics_test
