// Pictures of cell controls in the drawing call log: a spinner's arrows at
// the side its Align gives and without base lines in a low cell, a pressed
// push button's sunken frame, a check box's tick, a combo's text beside its
// button, a Grid that shows its Input drawing the control, not the text, and
// track bars and date-time pickers printed by their live control with the
// cell's value and put back as they were, and the dates a picker Input's
// cells show as text.
#include <gtest/gtest.h>

#include "../../gui/owner_draw_bitmaps.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../gui/cell_images.h"
#include "../../gui/grid_divider.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../gui/idn_dates.h"
#include "../../platform/comctl/date_models.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/gdi/gdi_shapes.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/print_messages.h"
#include "test_support.h"
#include "window_test_support.h"

namespace cell_images_test {

using window_test_support::Canvas;
using window_test_support::give;
using window_test_support::pixel_object;

namespace {

constexpr int GRID_CLASS = 43, TRACKBAR = 46, DATETIME = 78, SPINNER = 57, COMBO = 13, ID_ALIGN = 60, ID_VALUES = 6, ID_INPUT = 234,
              ID_SHOW_INPUT = 248, ID_CELL_WIDTHS = 231;

struct CellImages : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        gdi_call_log_enable(true);
        gdi_call_log_clear();
    }
    void TearDown() override {
        gdi_call_log_clear();
        gui_windows_reset();
    }
    std::vector<std::string> starting(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& c : gdi_call_log())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    int calls(const char* prefix) { return int(starting(prefix).size()); }
};

// What a control held when it was printed: its value, client size and the
// DC's origin.
struct printed {
    std::string value;
    int width, height;
    POINT origin;
};
std::vector<printed> prints;
WNDPROC printed_base = nullptr;

LRESULT recording_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PRINT) {
        printed p{};
        SYSTEMTIME st{};
        if (SendMessageW(w, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) == LRESULT(GDT_VALID) && st.wYear)
            p.value = std::to_string(systemtime_to_idn(st)) + " " + std::to_string(st.wHour) + ":" +
                      std::to_string(st.wMinute) + ":" + std::to_string(st.wSecond);
        else
            p.value = std::to_string(SendMessageW(w, TBM_GETPOS, 0, 0));
        RECT r;
        GetWindowRect(w, &r);
        p.width = r.right - r.left, p.height = r.bottom - r.top;
        SetViewportOrgEx(HDC(wp), 0, 0, &p.origin);
        SetViewportOrgEx(HDC(wp), p.origin.x, p.origin.y, nullptr);
        prints.push_back(p);
    }
    return CallWindowProcW(printed_base, w, msg, wp, lp);
}

void record_prints(HWND w) {
    prints.clear();
    printed_base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(recording_proc));
}

RECT placed(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(CellImages, SpinnerArrowsFollowAlignAndLoseTheirBaseInALowCell) {
    int s = gui_new_record(SPINNER, form, nullptr);
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    Canvas c(200, 40);
    struct row {
        const char16_t* align;
        int height, fill_left, text_left, lines;
    } rows[] = {
        // the column, then per half a separator, a base (when over 9 pixels) and a 3-pixel line
        {u"Right", 30, 100 - bw, 0, 6},
        {u"Left", 30, 0, bw + 2, 6},
        {u"Right", 9, 100 - bw, 0, 4},
    };
    for (const row& r : rows) {
        gui_other_store(s, ID_ALIGN, gui_text_value(r.align));
        gdi_call_log_clear();
        int x = spinner_cell_image(c.dc, RECT{0, 0, 100, r.height}, s, u"12", 2, false);
        EXPECT_EQ(x, r.text_left) << std::u16string(r.align).size();
        std::vector<std::string> fills = starting("FillRect(");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0], "FillRect(" + std::to_string(r.fill_left) + ",1," + std::to_string(r.fill_left + bw) + "," +
                                std::to_string(r.height) + ")");
        EXPECT_EQ(calls("LineTo("), r.lines) << r.height;
        std::vector<std::string> texts = starting("DrawText(");
        ASSERT_EQ(texts.size(), 1u);
        // right-aligned beside arrows at the right, left-aligned beside arrows at the left
        EXPECT_NE(texts[0].find(r.fill_left ? ",2,26)" : ",2,24)"), std::string::npos) << texts[0];
    }
}

TEST_F(CellImages, ButtonsComboAndTheirStates) {
    int b = gui_new_record(GC_BUTTON, form, nullptr);
    Canvas c(100, 30);
    cell_descriptor d{b, 0, 0, false, 0, false, u"Go", 2};
    // a push button: raised, or sunken when pressed, the face filled and the text centred
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 0, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(c.dc, 59, 5), GetSysColor(COLOR_BTNSHADOW));
    d.pressed = true;
    gdi_call_log_clear();
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 0, 5), GetSysColor(COLOR_BTNSHADOW)) << "sunken";
    EXPECT_EQ(starting("DrawText(").size(), 1u);
    // a check box: its tick only when checked, its caption beside the box,
    // in a 4-pixel margin; the box at (4, 4)
    d.kind = 1;
    d.pressed = false;
    gdi_call_log_clear();
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 4, 8), GetSysColor(COLOR_BTNSHADOW)) << "the box's edge";
    EXPECT_EQ(GetPixel(c.dc, 9, 12), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(starting("DrawText(").size(), 1u);
    d.pressed = true;
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 9, 12), GetSysColor(COLOR_BTNTEXT)) << "the tick";
    // a radio button is a circle, its dot when set
    d.kind = 2;
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(GetPixel(c.dc, 4, 4), GetSysColor(COLOR_BTNFACE)) << "outside the circle";
    d.pressed = false;
    button_cell_image(c.dc, RECT{0, 0, 60, 20}, d);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), GetSysColor(COLOR_WINDOW));
    // a combo: its text left of the drop-down button, 3 pixels in
    int k = gui_new_record(COMBO, form, nullptr);
    cell_descriptor e{k, 0, 0, false, 0, false, u"abc", 3};
    gdi_call_log_clear();
    combo_cell_image(c.dc, RECT{0, 0, 80, 20}, e);
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    std::vector<std::string> texts = starting("DrawText(");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("DrawText(3,0," + std::to_string(80 - 3 - bw) + ",20,3,", 0), 0u) << texts[0];
    // the system's arrow centred on the button's face (77 - bw + 2 .. 75 across, 4 .. 15 down)
    int aw = 0, ah = 0;
    dropdown_arrow_size(&aw, &ah);
    int ax = (80 - 3 - bw + 2 + 75 - aw) / 2, ay = (4 + 15 - ah) / 2;
    EXPECT_EQ(GetPixel(c.dc, ax, ay), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(GetPixel(c.dc, ax + aw / 2, ay + ah - 1), GetSysColor(COLOR_BTNTEXT)) << "its point";
    EXPECT_EQ(GetPixel(c.dc, ax, ay + ah - 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CellImages, AGridThatShowsItsInputDrawsTheControlInsteadOfTheText) {
    int grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
    auto set = [&](int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    };
    pocket* values = pocket_alloc_matrix(ET_INT32, 2, 2);
    for (int i = 0; i < 4; i++) static_cast<int32_t*>(pocket_data(values))[i] = i;
    set(ID_VALUES, values);
    pocket* widths = pocket_alloc(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(widths))[0] = static_cast<double*>(pocket_data(widths))[1] = 60;
    set(ID_CELL_WIDTHS, widths);
    int check = gui_new_record(GC_BUTTON, grid, nullptr);
    give(check, PX_STYLE, gui_text_value(u"Check"));
    give(check, PX_CAPTION, gui_text_value(u"On"));
    set(ID_INPUT, int_scalar_from_i64(check));
    HWND w = window_test_support::window(grid);
    RECT all;
    GetClientRect(w, &all);
    Canvas c(400, 200);
    gdi_call_log_clear();
    grid_paint(grid, w, c.dc, all);
    int as_text = calls("DrawText("), copies = calls("BitBlt(");
    set(ID_SHOW_INPUT, int_scalar_from_i64(1));
    gdi_call_log_clear();
    grid_paint(grid, w, c.dc, all);
    // the four cells show the caption beside a box copied from the check-box bitmap
    EXPECT_EQ(calls("DrawText("), as_text);
    EXPECT_EQ(calls("BitBlt("), copies + 4);
}

TEST_F(CellImages, TrackBarAndDateTimePickerArePrintedWithTheCellsValueAndPutBack) {
    int t = pixel_object(TRACKBAR, form, 100, 10, 30, 120);
    HWND tw = window_test_support::window(t);
    ASSERT_NE(tw, 0u);
    SendMessageW(tw, TBM_SETPOS, 1, 4);
    RECT was = placed(tw);
    Canvas c(300, 100);
    SetViewportOrgEx(c.dc, 3, 4, nullptr);
    record_prints(tw);
    trackbar_cell_image(c.dc, RECT{20, 30, 120, 52}, t, 7);
    // printed at the cell's position and size less a pixel, one pixel in from its corner
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].value, "7");
    EXPECT_EQ(prints[0].width, 99);
    EXPECT_EQ(prints[0].height, 21);
    EXPECT_EQ(prints[0].origin.x, 21);
    EXPECT_EQ(prints[0].origin.y, 31);
    // the live control still shows its own position where it was; the DC's origin is back
    EXPECT_EQ(SendMessageW(tw, TBM_GETPOS, 0, 0), 4);
    EXPECT_TRUE(same(placed(tw), was));
    POINT o;
    SetViewportOrgEx(c.dc, 0, 0, &o);
    EXPECT_EQ(o.x, 3);
    EXPECT_EQ(o.y, 4);

    int d = pixel_object(DATETIME, form, 150, 10, 24, 140);
    HWND dw = window_test_support::window(d);
    ASSERT_NE(dw, 0u);
    SYSTEMTIME own{};
    ASSERT_TRUE(idn_to_systemtime(40000, &own));
    own.wHour = 9;
    SendMessageW(dw, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&own));
    was = placed(dw);
    record_prints(dw);
    EXPECT_EQ(datetime_cell_image(d, c.dc, RECT{0, 0, 100, 22}, true, 45000, 13, 14, 15), 1);
    ASSERT_GE(prints.size(), 1u);
    EXPECT_EQ(prints[0].value, "45000 13:14:15");
    EXPECT_EQ(prints[0].width, 99);
    EXPECT_EQ(prints[0].height, 21);
    SYSTEMTIME now{};
    ASSERT_EQ(SendMessageW(dw, DTM_GETSYSTEMTIME, 0, LPARAM(&now)), LRESULT(GDT_VALID));
    EXPECT_EQ(systemtime_to_idn(now), 40000);
    EXPECT_EQ(now.wHour, 9);
    EXPECT_TRUE(same(placed(dw), was));
}

TEST_F(CellImages, AGridThatShowsATrackBarPrintsItOncePerCellWithThatCellsValue) {
    int grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
    auto set = [&](int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    };
    pocket* values = pocket_alloc_matrix(ET_INT32, 2, 2);
    for (int i = 0; i < 4; i++) static_cast<int32_t*>(pocket_data(values))[i] = 2 * i + 1;
    set(ID_VALUES, values);
    int t = pixel_object(TRACKBAR, grid, 0, 0, 20, 60);
    HWND tw = window_test_support::window(t);
    ASSERT_NE(tw, 0u);
    SendMessageW(tw, TBM_SETPOS, 1, 2);
    set(ID_INPUT, int_scalar_from_i64(t));
    set(ID_SHOW_INPUT, int_scalar_from_i64(1));
    HWND w = window_test_support::window(grid);
    RECT all;
    GetClientRect(w, &all);
    Canvas c(400, 200);
    record_prints(tw);
    grid_paint(grid, w, c.dc, all);
    std::string seen;
    for (const printed& p : prints) seen += p.value + " ";
    EXPECT_EQ(seen, "1 5 3 7 ");   // the cells column by column
    EXPECT_EQ(SendMessageW(tw, TBM_GETPOS, 0, 0), 2);
}

TEST_F(CellImages, APickerGivesTheTextItShowsForADateAndKeepsItsOwnValue) {
    int d = pixel_object(DATETIME, form, 150, 10, 24, 140);
    HWND dw = window_test_support::window(d);
    ASSERT_NE(dw, 0u);
    SYSTEMTIME own{};
    ASSERT_TRUE(idn_to_systemtime(40000, &own));
    SendMessageW(dw, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&own));
    auto text = [&](int64_t day, int h, int m, int s) {
        const char16_t* t = nullptr;
        int n = datetime_text(d, day, h, m, s, &t);
        return std::string(t, t + n);
    };
    auto styled = [&](uint32_t bits) {
        auto st = uint32_t(GetWindowLongPtrW(dw, GWL_STYLE));
        SetWindowLongPtrW(dw, GWL_STYLE, intptr_t((st & ~0x0Du) | bits));
    };
    // 45000 is 16 March 2023, a Thursday; printed into a cell, the picker draws that text
    EXPECT_EQ(text(45000, 13, 14, 15), "16/03/2023");
    Canvas c(300, 100);
    gdi_call_log_clear();
    datetime_cell_image(d, c.dc, RECT{0, 0, 100, 22}, true, 45000, 13, 14, 15);
    std::vector<std::string> drawn = starting("DrawText(");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].find(",10,"), std::string::npos) << drawn[0];
    styled(DTS_LONGDATEFORMAT);
    EXPECT_EQ(text(45000, 13, 14, 15), "Thursday, 16 March 2023");
    styled(DTS_TIMEFORMAT);
    EXPECT_EQ(text(45000, 13, 14, 15), "01:14:15 PM");
    SendMessageW(dw, DTM_SETFORMATW, 0, LPARAM(u"d MMM yy 'at' HH:mm"));
    EXPECT_EQ(text(45000, 13, 14, 5), "16 Mar 23 at 13:14");
    // what does not convert, or lies outside the picker's range, shows nothing
    EXPECT_EQ(text(45000, 24, 0, 0), "");
    EXPECT_EQ(text(45000, 1, 60, 0), "");
    SYSTEMTIME range[2]{};
    idn_to_systemtime(40000, &range[0]);
    idn_to_systemtime(44999, &range[1]);
    SendMessageW(dw, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, LPARAM(range));
    EXPECT_EQ(text(45000, 0, 0, 0), "");
    EXPECT_EQ(text(44999, 0, 0, 0), "15 Mar 23 at 00:00");
    SYSTEMTIME now{};
    ASSERT_EQ(SendMessageW(dw, DTM_GETSYSTEMTIME, 0, LPARAM(&now)), LRESULT(GDT_VALID));
    EXPECT_EQ(systemtime_to_idn(now), 40000);
    const char16_t* t = nullptr;
    EXPECT_EQ(datetime_text(form + 99, 45000, 0, 0, 0, &t), 0);   // no window
}

TEST_F(CellImages, CellsOfAPickerInputThatIsNotShownShowItsDateTexts) {
    int grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
    auto set = [&](int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    };
    // down one wide column: a day; a day with its time; a text; an empty cell
    pocket* values = pocket_alloc_matrix(ET_NESTED, 4, 1);
    word* v = static_cast<word*>(pocket_data(values));
    v[0] = as_word(int_scalar_from_i64(45000));
    pocket* when = pocket_alloc(ET_INT32, 1, 4);
    int32_t parts[4] = {45000, 13, 14, 15};
    memcpy(pocket_data(when), parts, sizeof parts);
    v[1] = as_word(when);
    v[2] = as_word(gui_text_value(u"abc"));
    v[3] = as_word(add_ref(shared_empty_numeric()));
    set(ID_VALUES, values);
    pocket* widths = pocket_alloc(ET_FLOAT64, 1, 1);
    static_cast<double*>(pocket_data(widths))[0] = 250;
    set(ID_CELL_WIDTHS, widths);
    Canvas c(400, 200);
    // a column fitted to its texts measures the dates as they show
    uint32_t as_number = grid_cell_extent(grid, c.dc, 0, 0) & 0xFFFF;
    int d = pixel_object(DATETIME, grid, 0, 0, 20, 60);
    ASSERT_NE(window_test_support::window(d), 0u);
    set(ID_INPUT, int_scalar_from_i64(d));
    EXPECT_GT(grid_cell_extent(grid, c.dc, 0, 0) & 0xFFFF, as_number);
    EXPECT_EQ(grid_cell_extent(grid, c.dc, 0, 1) & 0xFFFF, grid_cell_extent(grid, c.dc, 0, 0) & 0xFFFF);
    HWND w = window_test_support::window(grid);
    RECT all;
    GetClientRect(w, &all);
    auto lengths = [&] {
        gdi_call_log_clear();
        grid_paint(grid, w, c.dc, all);
        std::string out;
        for (const std::string& s : starting("DrawText(")) {
            int l, t, r, b, n;
            unsigned f;
            if (sscanf(s.c_str(), "DrawText(%d,%d,%d,%d,%d,%x)", &l, &t, &r, &b, &n, &f) == 6 && t >= 15 && l >= 40)
                out += std::to_string(n) + " ";
        }
        return out;
    };
    // the two dates as "16/03/2023"; the text converts to no date
    EXPECT_EQ(lengths(), "10 10 ");
    SetWindowLongPtrW(window_test_support::window(d), GWL_STYLE,
                      GetWindowLongPtrW(window_test_support::window(d), GWL_STYLE) | DTS_LONGDATEFORMAT);
    EXPECT_EQ(lengths(), "23 23 ");   // "Thursday, 16 March 2023"
}

}  // namespace cell_images_test
