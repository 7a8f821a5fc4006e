// The colour button's palette on the window layer: its grid, the keys that
// move and choose, Escape and outside clicks choosing nothing, the parent's
// veto, the "&Other..." colour dialog.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../../gui/colour_button.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace colour_palette_test {

namespace {

std::vector<unsigned> parent_saw;
LRESULT veto = 0;
std::function<void(HWND)> when_shown;

LRESULT parent_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == CBM_CHOSEN || msg == CBM_DROPPING) {
        parent_saw.push_back(msg);
        return msg == CBM_CHOSEN ? veto : 1;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

void shown(HWND p) {
    if (when_shown) when_shown(p);
}

void press(int vk, bool shift = false, bool alt = false) {
    if (shift) platform_inject_key(VK_SHIFT, true);
    if (alt) platform_inject_key(VK_MENU, true);
    platform_inject_key(vk, true);
    platform_inject_key(vk, false);
    if (alt) platform_inject_key(VK_MENU, false);
    if (shift) platform_inject_key(VK_SHIFT, false);
}

struct ColourPalette : ::testing::Test {
    HWND form = 0, button = 0;
    void SetUp() override {
        form = window_test_support::parent_form(parent_proc, u"PaletteParent");
        ASSERT_TRUE(form);
        button = colour_button_create(0, u"", WS_CHILD | WS_VISIBLE, 10, 10, 60, 24, form, 7, 0);
        ASSERT_TRUE(button);
        parent_saw.clear();
        veto = 0;
        palette_shown_hook = shown;
        questions_reset();
    }
    void TearDown() override {
        palette_shown_hook = nullptr;
        when_shown = nullptr;
        questions_reset();
    }
};

}  // namespace

// 17 colours on 4 columns take a fifth row holding one cell; the window is
// sized for it and a point in it hits cell 16.
TEST_F(ColourPalette, SeventeenColoursGiveFiveRows) {
    std::vector<uint32_t> c(17, RGB(1, 2, 3));
    c[16] = RGB(9, 9, 9);
    colour_button_set_colours(button, c.data(), 17);
    int hit = -2;
    RECT client{};
    when_shown = [&](HWND p) {
        GetClientRect(p, &client);
        hit = palette_hit(p, 5, 4 * (16 + 3) + 5);
        press(VK_ESCAPE);
    };
    colour_button_drop(button);
    EXPECT_EQ(hit, 16);
    int cell = 16 + 3;
    EXPECT_GE(client.bottom - client.top, 5 * cell + 32);
    EXPECT_LT(client.bottom - client.top, 6 * cell + 32);
}

// The arrows move from the preselected cell (Shift reverses them), Enter
// chooses; Escape and a click outside choose nothing; the parent hears 9729
// before and 9728 after a choice, and a non-zero answer keeps the old colour.
TEST_F(ColourPalette, KeysClicksAndTheParentsAnswer) {
    struct {
        const char* what;
        std::function<void(HWND)> act;
        LRESULT veto;
        uint32_t colour;
        std::vector<unsigned> parent;
    } cases[] = {
        {"shift+right, enter", [](HWND) { press(VK_RIGHT, true), press(VK_RETURN); }, 0, builtin_palette[4],
         {CBM_DROPPING, CBM_CHOSEN}},
        {"down, alt+up", [](HWND) { press(VK_DOWN), press(VK_UP, false, true); }, 0, builtin_palette[9],
         {CBM_DROPPING, CBM_CHOSEN}},
        {"escape", [](HWND) { press(VK_RIGHT), press(VK_ESCAPE); }, 0, builtin_palette[5], {CBM_DROPPING}},
        {"click outside", [](HWND) { platform_inject_mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON); }, 0,
         builtin_palette[5], {CBM_DROPPING}},
        {"vetoed", [](HWND) { press(VK_LEFT), press(VK_RETURN); }, 1, builtin_palette[5],
         {CBM_DROPPING, CBM_CHOSEN}},
        {"click on a cell", [](HWND p) {
             RECT r;
             GetWindowRect(p, &r);
             POINT c{0, 0};
             ClientToScreen(p, &c);
             // the cell in column 2 of row 0 (cells of 16 with gaps of 3)
             platform_inject_mouse(WM_LBUTTONDOWN, c.x + 3 + 2 * 19 + 5, c.y + 3 + 5, MK_LBUTTON);
         }, 0, builtin_palette[2], {CBM_DROPPING, CBM_CHOSEN}},
    };
    for (auto& c : cases) {
        colour_button_set(button, builtin_palette[5]);
        parent_saw.clear();
        veto = c.veto;
        when_shown = c.act;
        colour_button_drop(button);
        EXPECT_EQ(colour_button_colour(button), c.colour) << c.what;
        EXPECT_EQ(parent_saw, c.parent) << c.what;
    }
}

// Answered as a form view (a terminal's keys, here scripted): the caption
// names the current cell and its colour, the arrows move and Enter chooses;
// with the keys run out it closes choosing nothing.
TEST_F(ColourPalette, AnsweredAsAFormView) {
    palette_shown_hook = nullptr;
    colour_button_set(button, builtin_palette[5]);
    form_view_script(u"\r");
    palette_shown_hook = [](HWND) {
        // Down from the preselected cell 5 is cell 9
        platform_inject_key(VK_DOWN, true);
        platform_inject_key(VK_DOWN, false);
    };
    colour_button_drop(button);
    EXPECT_EQ(colour_button_colour(button), builtin_palette[9]);
    palette_shown_hook = [](HWND p) {
        int n = GetWindowTextLengthW(p);
        std::u16string t(size_t(n) + 1, 0);
        GetWindowTextW(p, t.data(), n + 1);
        t.resize(size_t(n));
        EXPECT_EQ(t, u"Colour 10 of 16 (row 3, column 2): 192:0:0");
    };
    colour_button_drop(button);  // nobody answers: nothing is chosen
    EXPECT_EQ(colour_button_colour(button), builtin_palette[9]);
    form_view_script_reset();
}

// "&Other..." opens the colour dialog; its colour is chosen even when it is
// not a palette colour, Cancel goes back to the palette; without the button
// (flag bit 1) Alt+O does nothing.
TEST_F(ColourPalette, OtherColour) {
    questions_script({0x123456});
    when_shown = [](HWND) { press('O', false, true); };
    colour_button_drop(button);
    EXPECT_EQ(colour_button_colour(button), 0x123456u);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].kind, "number");

    questions_reset();
    questions_script({-1});
    when_shown = [](HWND) { press('O', false, true), press(VK_RIGHT), press(VK_RETURN); };
    colour_button_set(button, builtin_palette[0]);
    colour_button_drop(button);
    EXPECT_EQ(colour_button_colour(button), builtin_palette[1]);

    questions_reset();
    colour_button_set_flags(button, CB_NO_OTHER, CB_NO_OTHER);
    when_shown = [](HWND) { press('O', false, true), press(VK_ESCAPE); };
    colour_button_drop(button);
    EXPECT_TRUE(questions_transcript().empty());
}

// The record's operations answer their documented values, and a window
// without a record answers -1 or 0.
TEST_F(ColourPalette, RecordOperations) {
    EXPECT_EQ(colour_button_flags(button), 0);
    EXPECT_EQ(colour_button_set_flags(button, 3, 1), 0);
    EXPECT_EQ(colour_button_flags(button), 1);
    EXPECT_EQ(colour_button_get_colours(button, false, nullptr), (4u << 16) + 4u);
    EXPECT_EQ(colour_button_get_colours(button, true, nullptr), 0x10000u + 16u);
    colour_button_set_grid(button, 3, 0);
    EXPECT_EQ(colour_button_get_colours(button, false, nullptr), (4u << 16) + 3u);
    RECT c{0, 0, 60, 24};
    RECT wide = colour_button_swatch(button, c);  // no arrow
    colour_button_set_flags(button, 0, CB_NO_ARROW);
    RECT s = colour_button_swatch(button, c);
    EXPECT_EQ(s.left, 4);
    EXPECT_EQ(s.bottom, 20);
    EXPECT_EQ(wide.right, 56);
    EXPECT_LT(s.right, wide.right - 7);
    EXPECT_EQ(colour_button_flags(form), -1);
    EXPECT_EQ(colour_button_get_colours(form, false, nullptr), 0u);
}

}  // namespace colour_palette_test
