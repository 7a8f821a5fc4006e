// The colour-scheme dialog's page pictures: drawn maps that name every
// element of their page, pictures recoloured from the element table,
// bitmaps taken from the resources, and the dialog's page windows showing
// the scheme and picking the element under the mouse; its etched line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../gui/colour_button.h"
#include "../../gui/coords.h"
#include "../../gui/dialog_subclass.h"
#include "../../gui/dib_helpers.h"
#include "../../platform/comctl/tab_model.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/imaging/dib.h"
#include "../../platform/registry/registry.h"
#include "../../platform/resources/resources.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../session/colour_dialog.h"
#include "../../session/colour_pages.h"
#include "../../session/colour_sets.h"
#include "../../session/config_lookup.h"
#include "temp_root.h"

namespace colour_pages_test {

namespace {

struct ColourPages : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("colour_pages");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ColourPagesTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        form_view_set_reader(nullptr);
        form_view_script_reset();
        resources_reset();
        colour_elements_reset();
        colour_settings = colour_settings_state{};
        colour_settings.scheme_name[0] = colour_settings.session_scheme_name[0] = 0;
        colour_settings.single_bcol = 0;
    }
    void TearDown() override {
        if (scheme_dialog_window()) scheme_dialog_toggle();
        colour_pages_free();
        platform_windows_reset();
        resources_reset();
        scheme_hot_key_list_free();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

struct dib_view {
    HGLOBAL h;
    int64_t at(int x, int y) const {
        int64_t c = dib_pixel_colour(static_cast<const uint8_t*>(GlobalLock(h)), GlobalSize(h), x, y);
        GlobalUnlock(h);
        return c;
    }
};

// The first pixel of the map in that colour, or {-1, -1}.
POINT find_pixel(HGLOBAL map, COLORREF colour) {
    int w = 0, h = 0;
    dib_layout l;
    dib_layout_of(static_cast<const uint8_t*>(GlobalLock(map)), GlobalSize(map), &l);
    GlobalUnlock(map);
    w = l.width, h = l.height;
    dib_view v{map};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (v.at(x, y) == int64_t(colour & 0xFFFFFF)) return POINT{x, y};
    return POINT{-1, -1};
}

}  // namespace

// Every foreground and background entry of a page has an area of its own in
// the drawn map, and the hit test there names it; plain text and the paper
// name none. The picture starts as a copy of the map.
TEST_F(ColourPages, DrawnMapsNameEveryElementOfTheirPage) {
    ASSERT_TRUE(colour_pages_load());
    for (int page = 0; page < 4; page++) {
        HGLOBAL map = colour_pages[page].map;
        ASSERT_TRUE(map && colour_pages[page].picture) << page;
        int w, h;
        colour_page_size(page, &w, &h);
        EXPECT_GT(w, 0);
        for (int i = 0; i < COLOUR_ELEMENTS; i++) {
            const colour_element& e = colour_elements[i];
            if (e.page != page || !(e.kind & (CK_FG | CK_BG))) continue;
            POINT p = find_pixel(map, e.map_colour);
            ASSERT_GE(p.x, 0) << "page " << page << " element " << i;
            EXPECT_EQ(colour_page_hit(page, p.x, p.y), i) << "page " << page << " element " << i;
        }
        POINT plain = find_pixel(map, 0x000000);
        if (plain.x >= 0) EXPECT_EQ(colour_page_hit(page, plain.x, plain.y), -1) << page;
        EXPECT_EQ(colour_page_hit(page, -1, 0), -1);
        EXPECT_EQ(colour_page_hit(page, w, 0), -1);
    }
    // the space below the text: the Background elements of pages 0 and 3;
    // pages 1 and 2 have none, so their paper names no element
    const int under[4] = {42, -1, -1, 74};
    for (int page = 0; page < 4; page++) {
        int w, h;
        colour_page_size(page, &w, &h);
        EXPECT_EQ(colour_page_hit(page, w - 1, h - 1), under[page]) << page;
    }
}

// Recolouring rewrites the picture's table from the elements, so each
// element's area shows its colour; the map keeps its colours. One element's
// colour reaches the picture alone.
TEST_F(ColourPages, PicturesShowTheElementsColours) {
    ASSERT_TRUE(colour_pages_load());
    for (int i = 0; i < COLOUR_ELEMENTS; i++) colour_elements[i].colour = uint32_t(0x010203 * (i + 1)) & 0xFFFFFF;
    for (int page = 0; page < 4; page++) colour_page_recolour(page);
    for (int i = 0; i < COLOUR_ELEMENTS; i++) {
        const colour_element& e = colour_elements[i];
        if (!(e.kind & (CK_FG | CK_BG))) continue;
        POINT p = find_pixel(colour_pages[e.page].map, e.map_colour);
        ASSERT_GE(p.x, 0) << i;
        EXPECT_EQ(dib_view{colour_pages[e.page].picture}.at(p.x, p.y), int64_t(e.colour)) << i;
        EXPECT_EQ(dib_view{colour_pages[e.page].map}.at(p.x, p.y), int64_t(e.map_colour)) << i;
    }
    // Comment's background alone
    POINT p = find_pixel(colour_pages[0].map, colour_elements[22].map_colour);
    POINT q = find_pixel(colour_pages[0].map, colour_elements[21].map_colour);
    colour_elements[22].colour = 0x00FF00;
    colour_page_set_element(0, 22);
    EXPECT_EQ(dib_view{colour_pages[0].picture}.at(p.x, p.y), 0x00FF00);
    EXPECT_EQ(dib_view{colour_pages[0].picture}.at(q.x, q.y), int64_t(colour_elements[21].colour));
}

// Bitmaps the resources hold are taken instead of drawn ones: the Status
// page's picture and its own map. A map colour the map's table lacks
// recolours the picture's first entry.
TEST_F(ColourPages, BitmapsFromTheResources) {
    // 2 by 1: the map's pixels are Error Messages' and Warning Messages' map colours
    auto make = [](std::vector<COLORREF> table, std::vector<uint8_t> pixels) {
        HGLOBAL h = dib_alloc(2, 1, 8, 256);
        auto* d = static_cast<uint8_t*>(GlobalLock(h));
        table.resize(256, 0);
        dib_set_colours(d, GlobalSize(h), table.data());
        dib_layout l;
        dib_layout_of(d, GlobalSize(h), &l);
        memcpy(d + l.bits_offset, pixels.data(), pixels.size());
        std::vector<uint8_t> bytes(d, d + GlobalSize(h));
        GlobalUnlock(h);
        GlobalFree(h);
        return bytes;
    };
    std::vector<uint8_t> map = make({0x111111, colour_elements[70].map_colour, colour_elements[72].map_colour}, {1, 2});
    std::vector<uint8_t> picture = make({0x999999, 0x888888, 0x777777}, {1, 2});
    resource_add(RT_BITMAP, u"BM_STATUSM", map.data(), map.size());
    resource_add(RT_BITMAP, u"BM_STATUS", picture.data(), picture.size());
    ASSERT_TRUE(colour_pages_load());
    int w, h;
    colour_page_size(3, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(colour_page_hit(3, 0, 0), 70);
    EXPECT_EQ(colour_page_hit(3, 1, 0), 72);
    colour_elements[70].colour = 0x0000FF;
    colour_elements[72].colour = 0xFF0000;
    colour_elements[74].colour = 0x123456;
    colour_page_recolour(3);
    EXPECT_EQ(dib_view{colour_pages[3].picture}.at(0, 0), 0x0000FF);
    EXPECT_EQ(dib_view{colour_pages[3].picture}.at(1, 0), 0xFF0000);
    // Information Messages and Background are not in this map: entry 0
    HGLOBAL pic = colour_pages[3].picture;
    COLORREF table[256];
    dib_get_colours(static_cast<const uint8_t*>(GlobalLock(pic)), GlobalSize(pic), table);
    GlobalUnlock(pic);
    EXPECT_EQ(table[0], colour_elements[74].colour & 0xFFFFFF);
    // the other pages, with nothing in the resources, are drawn
    colour_page_size(0, &w, &h);
    EXPECT_GT(w, 2);
}

namespace {

void store(const std::u16string& name, std::vector<uint8_t> records) {
    uint32_t n = uint32_t(records.size() / 5);
    std::vector<uint8_t> d = {uint8_t(n), 0, 0, 0};
    d.insert(d.end(), records.begin(), records.end());
    settings_write_binary((u"Colours\\Schemes\\" + name + u"\\Data").c_str(), d.data(), d.size());
}

// The dialog's pixel at a point of one of its children.
COLORREF pixel(HWND d, HWND child, int x, int y) {
    POINT p{x, y};
    ClientToScreen(child, &p);
    RECT wr;
    GetWindowRect(d, &wr);
    int width = 0, height = 0;
    const std::vector<uint32_t>* px = platform_window_pixels(d, &width, &height);
    int sx = p.x - wr.left, sy = p.y - wr.top;
    if (!px || sx < 0 || sy < 0 || sx >= width || sy >= height) return CLR_INVALID;
    uint32_t v = (*px)[size_t(sy * width + sx)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

HWND shown_page(HWND d) {
    RECT t;
    GetWindowRect(GetDlgItem(d, 2000), &t);
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char16_t cls[64] = {};
        GetClassNameW(c, cls, 64);
        if (std::u16string(cls).find(u"TavrelColorPick") == 0 && IsWindowVisible(c)) return c;
    }
    return 0;
}

void click(HWND w, POINT p) {
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::u16string text(HWND w) {
    char16_t b[256] = {};
    GetWindowTextW(w, b, 256);
    return b;
}

}  // namespace

// The open dialog shows the Syntax page's picture in the scheme's colours
// over the tab control's display area; a click on an element selects it
// (its colours on the buttons and the status line), a click on plain text
// disables both buttons; another tab shows its own picture. The etched line
// lies s(7) above the tabs.
TEST_F(ColourPages, TheDialogShowsAndPicksElements) {
    store(u"Mine", {135, 0, 255, 0, 0, 135, 1, 0, 0, 255, 254, 1, 250, 250, 210});
    settings_write_string(u"Colours\\SchemeName", u"Mine");
    settings_write_string(u"Colours\\SingleBcol", u"0");
    load_colour_settings();
    static std::vector<std::pair<int32_t, int>> checks;
    checks.clear();
    auto saved_checks = dialog_command_check_hook;
    dialog_command_check_hook = [](int32_t command, int state) { checks.push_back({command, state}); };
    ASSERT_TRUE(scheme_dialog_toggle());
    HWND d = scheme_dialog_window();
    // the Colour Schemes command is checked while the dialog is open
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0], std::make_pair(int32_t(16448), 1));
    UpdateWindow(d);
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    HWND page = shown_page(d);
    ASSERT_TRUE(page);
    // over the tab control's display area
    RECT area, pr;
    GetWindowRect(GetDlgItem(d, 2000), &area);
    SendMessageW(GetDlgItem(d, 2000), TCM_ADJUSTRECT, 0, LPARAM(&area));
    GetWindowRect(page, &pr);
    EXPECT_EQ(pr.left, area.left);
    EXPECT_EQ(pr.top, area.top);
    int w, h;
    colour_page_size(0, &w, &h);
    EXPECT_GE(pr.right - pr.left, w);
    // Global Name in red on blue, the code's background as stored
    POINT fg = find_pixel(colour_pages[0].map, colour_elements[15].map_colour);
    POINT bg = find_pixel(colour_pages[0].map, colour_elements[16].map_colour);
    POINT back = find_pixel(colour_pages[0].map, colour_elements[42].map_colour);
    EXPECT_EQ(pixel(d, page, fg.x, fg.y), RGB(255, 0, 0));
    EXPECT_EQ(pixel(d, page, bg.x, bg.y), RGB(0, 0, 255));
    EXPECT_EQ(pixel(d, page, back.x, back.y), RGB(250, 250, 210));
    // a mere move names the element under the pointer, a background as its pair's
    POINT comment = find_pixel(colour_pages[0].map, colour_elements[22].map_colour);
    ClientToScreen(page, &comment);
    platform_inject_mouse(WM_MOUSEMOVE, comment.x, comment.y, 0);
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_NE(text(GetDlgItem(d, 1005)).find(u"Colour for Comment"), std::u16string::npos);
    EXPECT_NE(scheme_dialog.current, 21);
    click(page, bg);
    EXPECT_EQ(scheme_dialog.current, 15);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 32)));
    EXPECT_EQ(colour_button_colour(GetDlgItem(d, 64)), 0xFF0000u);
    EXPECT_NE(text(GetDlgItem(d, 1005)).find(u"Colour for Global Name"), std::u16string::npos);
    click(page, find_pixel(colour_pages[0].map, 0x000000));
    EXPECT_EQ(scheme_dialog.current, -1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 32)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 64)));
    // a colour chosen for the element shows in the picture at once
    click(page, fg);
    uint32_t green = 0x00FF00;
    SendMessageW(d, CBM_CHOSEN, 32, LPARAM(&green));
    UpdateWindow(d);
    EXPECT_EQ(pixel(d, page, fg.x, fg.y), RGB(0, 255, 0));
    // the etched line: shadow, then highlight
    RECT t;
    GetWindowRect(GetDlgItem(d, 2000), &t);
    POINT top{t.left + 5, t.top};
    ScreenToClient(d, &top);
    EXPECT_EQ(pixel(d, d, top.x, top.y - dpi_scale_int(7)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(d, d, top.x, top.y - dpi_scale_int(7) + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // the Variables tab hides the Syntax picture and shows its own
    SendMessageW(GetDlgItem(d, 2000), TCM_SETCURSEL, 1, 0);
    NMHDR n{GetDlgItem(d, 2000), 2000, unsigned(TCN_SELCHANGE)};
    SendMessageW(d, WM_NOTIFY, 2000, LPARAM(&n));
    EXPECT_FALSE(IsWindowVisible(page));
    HWND vars = shown_page(d);
    ASSERT_TRUE(vars && vars != page);
    click(vars, find_pixel(colour_pages[1].map, colour_elements[57].map_colour));
    EXPECT_EQ(scheme_dialog.current, 56);
    EXPECT_FALSE(scheme_dialog_toggle());
    EXPECT_FALSE(colour_pages_loaded());
    dialog_command_check_hook = saved_checks;
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1], std::make_pair(int32_t(16448), 0));
}

}  // namespace colour_pages_test
