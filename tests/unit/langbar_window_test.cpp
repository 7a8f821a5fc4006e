// The language bar window: a click on a symbol types it into the session, a
// blank and the keyboard picture type nothing, and the bar never takes the
// activation.
#include <gtest/gtest.h>
#include "../../platform/comctl/tooltip_model.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/print_messages.h"
#include "../../session/key_queue.h"
#include "../../session/langbar_commands.h"
#include "../../session/langbar_menu_row.h"
#include "../../session/langbar_row.h"
#include "../../session/langbar_window.h"
#include "../../session/session_frame.h"
#include "test_support.h"
#include "window_test_support.h"

namespace langbar_window_test {

namespace {

std::vector<langbar_element> three() {
    std::vector<langbar_element> list(3);
    list[0].display = u"⍴";
    list[1] = langbar_blank();
    list[2].display = u"⍳⍳";
    return list;
}

struct LanguageBarWindow : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        ASSERT_EQ(register_session_classes(), 1);
        langbar_window_install();
        langbar_source = three;
        docker_register(nullptr, u"LanguageBar", langbar_create, DOCK_KEY_LANGUAGE_BAR, 0x104E, 0);
        session_discard_typeahead();
    }
    void TearDown() override {
        session_discard_typeahead();
        langbar_source = langbar_load;
        platform_windows_reset();
        langbar_window = 0;
        docker_unregister_all();
    }
};

TEST_F(LanguageBarWindow, ClicksTypeTheSymbols) {
    HWND w = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(w, langbar_window);
    // docked and floated by re-creation, the bar is one window with its elements
    HWND again = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(IsWindow(w));
    w = again;
    EXPECT_EQ(w, langbar_window);
    struct row {
        POINT at;
        int hit;
        int queued;   // entries: a marker and a character per unit
    } table[] = {
        {{4, 4}, 0, 2},
        {{2 + 0, 30}, -2, 0},
    };
    HDC dc = GetDC(w);
    SIZE x{};
    GetTextExtentPoint32W(dc, u"X", 1, &x);
    ReleaseDC(w, dc);
    int blank_x = 2 + (x.cx + 4) - 1 + 2, third_x = blank_x + (x.cx + 4);
    for (const row& r : table) {
        int before = key_queue_count;
        EXPECT_EQ(langbar_hit(w, r.at), r.hit);
        SendMessageW(w, WM_LBUTTONDOWN, 0, LPARAM((r.at.y << 16) | r.at.x));
        EXPECT_EQ(key_queue_count - before, r.queued);
    }
    int before = key_queue_count;
    EXPECT_EQ(langbar_hit(w, POINT{blank_x, 4}), 1);
    SendMessageW(w, WM_LBUTTONDOWN, 0, LPARAM((4 << 16) | blank_x));
    EXPECT_EQ(key_queue_count, before);   // a blank types nothing
    EXPECT_EQ(langbar_hit(w, POINT{third_x, 4}), 2);
    SendMessageW(w, WM_LBUTTONDOWN, 0, LPARAM((4 << 16) | third_x));
    EXPECT_EQ(key_queue_count - before, 4);   // both units
    EXPECT_EQ(SendMessageW(w, WM_MOUSEACTIVATE, 0, 0), 3);
    int32_t size[2] = {};
    EXPECT_EQ(SendMessageW(w, DKM_MIN_SIZE, 0, LPARAM(size)), 1);
    EXPECT_EQ(size[1], x.cy + 8);
}

std::vector<langbar_element> four() {
    std::vector<langbar_element> list(4);
    const char16_t* shown[] = {u"a", u"b", u"c", u"d"};
    for (int i = 0; i < 4; i++) list[size_t(i)].display = shown[i];
    return list;
}

int saves = 0;

TEST_F(LanguageBarWindow, AnElementDraggedGoesBeforeTheOneItIsDroppedOn) {
    langbar_source = four;
    saves = 0;
    langbar_saver = [](const std::vector<langbar_element>&) { return ++saves > 0; };
    HWND w = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
    ASSERT_NE(w, 0u);
    auto centre = [&](int i) {
        langbar_rect r{};
        EXPECT_TRUE(langbar_element_rect(w, i, &r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    auto order = [&] {
        std::u16string out;
        for (const langbar_element& e : *langbar_elements(w)) out += e.display;
        return out;
    };
    struct row {
        int from, onto;
        bool escape;
        const char16_t* order;
        int saved;
    } rows[] = {
        {0, 1, false, u"abcd", 0},   // onto its right-hand neighbour: already there
        {0, 0, false, u"abcd", 0},
        {0, 2, false, u"bacd", 1},
        {3, 0, false, u"dbac", 1},
        {1, 3, true, u"dbac", 0},    // Escape: no move
    };
    for (const row& r : rows) {
        saves = 0;
        int typed = key_queue_count;
        // the first move leaves the drag rectangle, the second finds the target
        PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, centre(r.onto) + 12);
        PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, centre(r.onto));
        if (r.escape) PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(w, WM_LBUTTONUP, 0, centre(r.onto));
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, centre(r.from));
        window_test_support::pump();
        EXPECT_EQ(order(), r.order) << r.from << " " << r.onto;
        EXPECT_EQ(saves, r.saved) << r.from << " " << r.onto;
        EXPECT_EQ(key_queue_count, typed);   // a drag types nothing
        EXPECT_EQ(GetCapture(), 0u);
    }
    langbar_saver = langbar_save;
}

TEST_F(LanguageBarWindow, EachElementButABlankHasABalloon) {
    langbar_saver = [](const std::vector<langbar_element>&) { return true; };
    HWND w = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
    ASSERT_NE(w, 0u);
    (*langbar_elements(w))[2].description = u"iota (⍳)";
    HWND tip = langbar_tooltip_window(w);
    ASSERT_NE(tip, 0u);
    auto text = [&](uintptr_t id) {
        char16_t out[1024] = {};
        TOOLINFOW t{};
        t.cbSize = sizeof t;
        t.hwnd = w;
        t.uId = id;
        t.lpszText = out;
        SendMessageW(tip, TTM_GETTEXTW, 1024, LPARAM(&t));
        return std::u16string(out);
    };
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);   // the blank has none
    EXPECT_EQ(text(2), langbar_tooltip_text((*langbar_elements(w))[2]));
    char16_t title[64] = {};
    TTGETTITLE g{sizeof g, 0, 64, title};
    SendMessageW(tip, TTM_GETTITLE, 0, LPARAM(&g));
    EXPECT_EQ(std::u16string(title), u"iota (⍳)");
    EXPECT_EQ(g.uTitleBitmap, TTI_INFO);
    // an edit makes them again: a blank inserted first moves the others on
    langbar_command(w, LANGBAR_CMD_BLANK, 0);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(text(3), langbar_tooltip_text((*langbar_elements(w))[3]));
    EXPECT_EQ(text(2), u"");
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(tip));
    langbar_saver = langbar_save;
}

// Without visual styles each element is an outline with its text centred,
// the hot one outlined twice; a blank draws nothing; the keyboard picture
// stands right of the last element.
TEST_F(LanguageBarWindow, ElementsPaintAsOutlinedButtonsTheHotOneDoubled) {
    HWND w = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
    ASSERT_NE(w, 0u);
    RECT c;
    GetClientRect(w, &c);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bits = CreateCompatibleBitmap(dc, c.right, c.bottom);
    HGDIOBJ old = SelectObject(dc, bits);
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
    auto inked = [&](int l, int t, int r, int b) {
        int n = 0;
        for (int x = l; x < r; x++)
            for (int y = t; y < b; y++) n += GetPixel(dc, x, y) == ink;
        return n;
    };
    langbar_rect e[3];
    ASSERT_TRUE(langbar_element_rect(w, 0, &e[0]));
    ASSERT_TRUE(langbar_element_rect(w, 1, &e[1]));
    ASSERT_TRUE(langbar_element_rect(w, 2, &e[2]));
    int mid = (e[0].top + e[0].bottom) / 2;

    SendMessageW(w, WM_PRINT, WPARAM(dc), 0);
    EXPECT_EQ(GetPixel(dc, e[0].left, mid), ink) << "the outline";
    EXPECT_EQ(GetPixel(dc, e[0].right - 1, mid), ink);
    EXPECT_EQ(GetPixel(dc, e[0].left + 1, mid), face) << "single while not hot";
    EXPECT_GT(inked(e[0].left + 2, e[0].top + 2, e[0].right - 2, e[0].bottom - 2), 0) << "its text";
    EXPECT_EQ(inked(e[1].left + 1, e[1].top, e[1].right - 1, e[1].bottom), 0) << "a blank draws nothing";
    EXPECT_GT(inked(e[2].right + 1, c.top, c.right, c.bottom), 0) << "the keyboard picture";

    // the mouse over the third makes it hot
    int x2 = (e[2].left + e[2].right) / 2;
    SendMessageW(w, WM_MOUSEMOVE, 0, LPARAM((mid << 16) | x2));
    ASSERT_EQ(langbar_hot(w), 2);
    SendMessageW(w, WM_PRINT, WPARAM(dc), 0);
    EXPECT_EQ(GetPixel(dc, e[2].left + 1, mid), ink) << "doubled while hot";
    EXPECT_EQ(GetPixel(dc, e[0].left + 1, mid), face);
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
}

// The terminal's row reads each element's text a character at a time: a
// pair is one character, a lone surrogate is itself and leaves the next
// character whole, and a column finds the element whose cell it is.
TEST_F(LanguageBarWindow, TheTerminalRowTakesEachCharacterOnce) {
    langbar_source = [] {
        std::vector<langbar_element> list(2);
        list[0].display = {char16_t(0xD83D), u'x'};
        list[1].display = {char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDE00)};
        return list;
    };
    ASSERT_NE(docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr), 0u);
    std::u32string row;
    ASSERT_TRUE(langbar_row_text(&row));
    EXPECT_EQ(row, (std::u32string{char32_t(0xD83D), U'x', U'\U0001F600', char32_t(0xDE00)}));
    const int element_of_column[] = {0, 0, 1, 1};
    for (int column = 0; column < 4; column++)
        EXPECT_EQ(langbar_row_element_at(column), element_of_column[column]) << "column " << column;
}

}  // namespace
}  // namespace langbar_window_test
