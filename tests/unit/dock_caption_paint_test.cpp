// Painting a docked caption: the strip's fill, separator, button glyphs
// (pressed from the top row), title and grip on the frame's surface, the
// title cut to its room, and no painting where there is no caption.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/coords.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/session_object.h"
#include "../../platform/comctl/tooltip_model.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/dock.h"
#include "../../session/dock_caption.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_caption_paint_test {

namespace {

constexpr unsigned NC_DOWN = 0x00A1;
constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

HWND create_tool(uint32_t, dock_create_request* c) {
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"CaptionPaintTool", u"Debugger", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0,
                           0, nullptr);
}

docker_create_fn callback_for(uint32_t) { return create_tool; }

int collect(int button, const RECT* cell, void* data) {
    static_cast<std::vector<RECT>*>(data)->at(size_t(button)) = *cell;
    return 0;
}

COLORREF colour_of(uint32_t px) { return RGB(int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)); }

// The BitBlt calls of the log: source x and y of each.
std::vector<std::pair<int, int>> blits() {
    std::vector<std::pair<int, int>> out;
    for (const std::string& s : gdi_call_log()) {
        int x, y, cx, cy, sx, sy;
        unsigned rop;
        if (sscanf(s.c_str(), "BitBlt(%d,%d,%d,%d,%d,%d,%x)", &x, &y, &cx, &cy, &sx, &sy, &rop) == 7)
            out.push_back({sx, sy});
    }
    return out;
}

struct DockCaptionPaint : ::testing::Test {
    HWND frame = 0, pane = 0, w = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        splitter_install();
        dock_init();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"CaptionPaintTool";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"CaptionPaintTool", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        pane = CreateWindowExW(0, u"CaptionPaintTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0,
                               nullptr);
        session_frame = frame;
        dock_register_startup(callback_for);
        ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
    }
    void TearDown() override {
        gdi_call_log_enable(true);   // as every test of the binary has it
        gdi_call_log_clear();
        dock_exit();
        session_frame = 0;
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
    }
    // Docks the Debugger (at the bottom by default) and measures its caption and cells.
    void dock(const char16_t* side_of = nullptr, uint32_t side = 0) {
        w = side_of ? dock_window_by_name(u"Debugger", side_of, side, 200, 0) : docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
        ASSERT_NE(w, 0u);
        ShowWindow(w, SW_SHOWNA);
        docker* d = docker_of_window(w);
        ASSERT_TRUE(dock_caption_rect(d, w, &caption));
        rest = caption;
        dock_caption_button_area(d, &rest);
        dock_caption_buttons(collect, &cells, &rest, d);
    }
    // The frame's pixel at a point of w's window.
    COLORREF at(int x, int y) {
        RECT wr, fr;
        GetWindowRect(w, &wr);
        GetWindowRect(frame, &fr);
        int width = 0, height = 0;
        const std::vector<uint32_t>* px = platform_window_pixels(frame, &width, &height);
        int sx = wr.left - fr.left + x, sy = wr.top - fr.top + y;
        if (!px || sx < 0 || sy < 0 || sx >= width || sy >= height) return CLR_INVALID;
        return colour_of((*px)[size_t(sy * width + sx)]);
    }
    void paint() {
        gdi_call_log_clear();
        gdi_call_log_enable(true);
        SendMessageW(w, WM_NCPAINT, 1, 0);
        gdi_call_log_enable(false);
    }
    RECT caption{}, rest{};
    std::vector<RECT> cells = std::vector<RECT>(4);
};

}  // namespace

TEST_F(DockCaptionPaint, TheStripShowsSeparatorButtonsTitleAndGrip) {
    dock();
    paint();
    int mid = (caption.top + caption.bottom) / 2;
    // the etched separator along the top, the face below it
    EXPECT_EQ(at(caption.left + 40, caption.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(at(caption.left + 40, caption.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(cells[3].right + 1, mid), GetSysColor(COLOR_BTNFACE));
    // the second pane of a horizontal split: glyphs 0, 1 and 2 from the normal row, close first
    std::vector<std::pair<int, int>> b = blits();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], std::make_pair(2 * 13, 12));
    EXPECT_EQ(b[1], std::make_pair(1 * 13, 12));
    EXPECT_EQ(b[2], std::make_pair(0 * 13, 12));
    // the bold title 10 pixels in, then the grip's two double lines after it
    bool text = false, grip = false;
    for (int x = rest.left + 10; x < rest.left + 10 + 8 * 8 && !text; x++)
        for (int y = caption.top + 2; y < caption.bottom; y++) text = text || at(x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_TRUE(text);
    for (int y = caption.top + 2; y < caption.bottom && !grip; y++)
        grip = at(rest.right - 12, y) == GetSysColor(COLOR_BTNHIGHLIGHT) &&
               at(rest.right - 12, y + 1) == GetSysColor(COLOR_BTNSHADOW);
    EXPECT_TRUE(grip);
    EXPECT_NE(at(rest.left + 30, mid - 3), GetSysColor(COLOR_BTNHIGHLIGHT));   // no grip under the title
}

TEST_F(DockCaptionPaint, AVerticalSplitsButtonsPointSidewaysAndAPressedOneComesFromTheTopRow) {
    dock(u"Session", DOCK_RIGHT);
    docker* d = docker_of_window(w);
    ASSERT_TRUE(d->flags & DKF_VERTICAL);
    paint();
    std::vector<std::pair<int, int>> b = blits();
    ASSERT_EQ(b.size(), 3u);
    // the right-hand pane's minimise button: cell 8
    EXPECT_EQ(b[2], std::make_pair(8 * 13, 12));
    POINT c{(cells[1].left + cells[1].right) / 2, (cells[1].top + cells[1].bottom) / 2};
    RECT wr;
    GetWindowRect(w, &wr);
    SetCursorPos(wr.left + c.x, wr.top + c.y);
    gdi_call_log_clear();
    gdi_call_log_enable(true);
    SendMessageW(w, NC_DOWN, WPARAM(HTMINBUTTON), 0);
    window_test_support::pump();   // the repaint it asked for
    gdi_call_log_enable(false);
    b = blits();
    ASSERT_GE(b.size(), 3u);   // the last drawing shows it down, the others up
    EXPECT_EQ(b[b.size() - 1], std::make_pair(8 * 13, 0));
    EXPECT_EQ(b[b.size() - 3], std::make_pair(10 * 13, 12));
}

TEST_F(DockCaptionPaint, NothingIsPaintedWithoutACaption) {
    dock();
    SendMessageW(w, DKM_SHOW_CAPTION, 0, 0);   // hidden: no strip
    paint();
    EXPECT_TRUE(blits().empty());
    SendMessageW(w, DKM_SHOW_CAPTION, 0, 1);
    paint();
    EXPECT_EQ(blits().size(), 3u);
    // floating: the window's own frame
    w = docker_show(0, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(w, 0u);
    paint();
    EXPECT_TRUE(blits().empty());
}

TEST_F(DockCaptionPaint, ATitleIsCutToItsRoomWithAnEllipsis) {
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, dock_caption_font(true, false));   // 8 pixels a character
    struct row {
        const char16_t* text;
        int room;
        std::u16string shown;
    } rows[] = {
        {u"Debugger", 64, u"Debugger"},
        {u"Debugger", 63, u"Debu..."},
        {u"Debugger", 24, u"..."},     // nothing of the title is left: no draw
        {u"D", 4, u""},
        {u"SIstack", 0, u""},
    };
    for (const row& r : rows) {
        RECT room{0, 0, r.room, 16};
        char16_t out[258];
        int width = dock_caption_fit_text(dc, r.text, false, &room, out);
        std::u16string got = width ? std::u16string(out) : std::u16string();
        if (r.shown == u"...") {
            EXPECT_EQ(width, 0) << r.room;
            continue;
        }
        EXPECT_EQ(got, r.shown) << r.room;
        EXPECT_LE(width, r.room);
    }
    DeleteDC(dc);
}

TEST_F(DockCaptionPaint, TheButtonsHaveTooltipsNamingTheDocker) {
    dock();
    HWND tip = HWND(hwnd_data_find(w, DOCK_SLOT_TOOLTIP));
    ASSERT_NE(tip, 0u);
    auto text = [&](uintptr_t id) {
        char16_t out[80] = {};
        TOOLINFOW t{};
        t.cbSize = sizeof t;
        t.hwnd = w;
        t.uId = id;
        t.lpszText = out;
        SendMessageW(tip, TTM_GETTEXTW, 80, LPARAM(&t));
        return std::u16string(out);
    };
    ASSERT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    EXPECT_EQ(text(3), u"Close Debugger");
    EXPECT_EQ(text(1), u"Minimize Debugger");
    // each tool lies over its button, in client coordinates
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    RECT wr;
    GetWindowRect(w, &wr);
    TOOLINFOW t{};
    t.cbSize = sizeof t;
    ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, 0, LPARAM(&t)));
    const RECT& cell = cells[t.uId];
    EXPECT_EQ(t.rect.left, cell.left - (origin.x - wr.left));
    EXPECT_EQ(t.rect.top, cell.top - (origin.y - wr.top));
    EXPECT_LT(t.rect.top, 0);   // the caption lies above the client area
    // a hidden caption has no tools, shown again it has them back
    SendMessageW(w, DKM_SHOW_CAPTION, 0, 0);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    SendMessageW(w, DKM_SHOW_CAPTION, 0, 1);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(tip));
}

// The captions' fonts are Arial 16 high, scaled by the DPI percentage only
// while the session object measures in scaled pixels.
TEST_F(DockCaptionPaint, CaptionFontsFollowTheDpiOnlyForScaledPixels) {
    gui_table_check();
    int se = gui_new_record(GC_SESSION, 1, nullptr);
    auto height = [] {
        dock_caption_fonts();
        LOGFONTW lf{};
        GetObjectW(dock_caption_font(true, true), sizeof lf, &lf);
        return int(lf.lfHeight);
    };
    int saved = dpi_set_scale(150);
    struct row { const char16_t* coord; int percent, height; };
    const row rows[] = {
        {u"ScaledPixel", 150, 24}, {u"ScaledPixel", 125, 20}, {u"ScaledPixel", 100, 16},
        {u"RealPixel", 150, 16}, {u"Prop", 150, 16},
    };
    for (const row& r : rows) {
        gui_store(se, REC_PROPS + PX_COORD, gui_text_value(r.coord));
        gui_set_given(se, PX_COORD, true);
        dpi_set_scale(r.percent);
        EXPECT_EQ(gui_current_is_scaled_pixel(), std::u16string(r.coord) == u"ScaledPixel") << r.percent;
        EXPECT_EQ(height(), r.height) << r.percent;
    }
    dpi_set_scale(saved);
    dock_caption_fonts();
}

}  // namespace dock_caption_paint_test
