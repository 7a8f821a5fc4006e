// The Event Viewer's flashing of objects: a frame inverted on the object's
// form, an even number of times leaving the form as it was, and objects not
// on the screen left alone; and the options page's finder, which picks the
// object under the mouse.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/wndproc.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/windows/controls.h"
#include "../../session/event_viewer.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace event_viewer_actions_test {

namespace {

// The surface read is that of the object's root window, so a button gives the pixels of the whole
// form it sits on. The result is a copy, which a later flash cannot change, and it is empty when
// the object has no window or the window has no surface.
std::vector<uint32_t> pixels_of(int object) {
    HWND f = gui_wndproc_window(object);
    int w = 0, h = 0;
    const std::vector<uint32_t>* p = f ? platform_window_pixels(GetAncestor(f, GA_ROOT), &w, &h) : nullptr;
    return p ? *p : std::vector<uint32_t>{};
}

// Counts the pixels that are not equal. Surfaces of different sizes give the largest size_t
// instead of a count, so a form resized or gone meanwhile can't pass for an unchanged one; two
// empty surfaces do give 0, which is why the flashing test first makes sure that it has one.
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

}  // namespace

// The steps are gathered into one string, "1100 624 0 0 0": which of the four objects are shown,
// then the pixels changed after one flash, after a second, after ten on both objects, and after
// one on the hidden button.
TEST(EventViewerActions, FlashingInvertsAFrameAndEndsAsItBegan) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 10)('Size' 200 300)",
        U"'F.B'⎕WC'Button'('Coord' 'Pixel')('Posn' 50 60)('Size' 30 80)",
        U"'F.H'⎕WC'Button'('Coord' 'Pixel')('Posn' 100 60)('Size' 30 80)('Visible' 0)",
        U"'G'⎕WC'Form'('Visible' 0)",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            int form = gui_script_support::object(u"F"), button = gui_script_support::object(u"F.B");
            int hidden = gui_script_support::object(u"F.H"), other = gui_script_support::object(u"G");
            // Button and form are on the screen and give 1; the invisible button and the invisible
            // second form give 0.
            std::string r = std::to_string(spy_object_shown(button)) + std::to_string(spy_object_shown(form)) +
                            std::to_string(spy_object_shown(hidden)) + std::to_string(spy_object_shown(other)) + " ";
            std::vector<uint32_t> before = pixels_of(form);
            if (before.empty()) return std::string("no surface");
            // The last argument is the number of inversions. One is odd, so the frame stays on the
            // form and can be counted; the same call again inverts the same pixels back.
            spy_flash_objects(&button, 1, 1);
            // three nested frames around an 80 by 30 button
            r += std::to_string(differing(before, pixels_of(form))) + " ";
            spy_flash_objects(&button, 1, 1);
            r += std::to_string(differing(before, pixels_of(form))) + " ";
            // The pause is a global that outlives this test, so it is put back after the ten
            // inversions, which run here with no wait between them.
            int pause = spy_flash_pause_ms;
            spy_flash_pause_ms = 0;
            int both[2] = {form, button};
            spy_flash_objects(both, 2, 10);
            spy_flash_pause_ms = pause;
            r += std::to_string(differing(before, pixels_of(form))) + " ";
            // not on the screen: nothing drawn
            spy_flash_objects(&hidden, 1, 1);
            r += std::to_string(differing(before, pixels_of(form)));
            return r;
        });
    // A frame one pixel wide around w by h covers 2 * (w + h - 2) pixels, the corners counted
    // once. Each nested frame is 2 smaller both ways: 216 + 208 + 200 = 624.
    EXPECT_EQ(got, "1100 " + std::to_string(2 * (80 + 30 - 2) + 2 * (78 + 28 - 2) + 2 * (76 + 26 - 2)) + " 0 0 0");
}

namespace {
// Reads a control's text as plain ASCII, each UTF-16 unit above it as '?', so that it can be
// joined to the result string. The buffer cuts the text at 299 units.
std::string text_of(HWND page, int id) {
    char16_t t[300] = {};
    GetDlgItemTextW(page, id, t, 300);
    std::string out;
    for (char16_t* c = t; *c; c++) out += *c < 0x80 ? char(*c) : '?';
    return out;
}

// The middle of a window in screen coordinates, as GetWindowRect gives them; the injected mouse
// messages below are given these points.
POINT centre(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
}  // namespace

// Pressed on the finder, moved over objects and released: the object under
// the mouse is shown and framed while the button is held, the frame goes,
// and the object found becomes the filter's object with "All objects" cleared.
TEST(EventViewerActions, TheFinderPicksTheObjectUnderTheMouse) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn' 500 600)('Size' 200 300)",
        U"'F.B'⎕WC'Button'('Coord' 'Pixel')('Posn' 50 60)('Size' 30 80)",
        nullptr};
    std::string got = gui_script_support::run(
        s,
        [] {
            int form = gui_script_support::object(u"F"), button = gui_script_support::object(u"F.B");
            // The filter is shared by the whole process, so it starts from its defaults here and
            // not from what an earlier test chose.
            spy_settings_default();
            HWND page = spy_options_page(0);
            if (!page) return std::string("no page");
            // The page ends at x 480 and the form begins at x 600, so the page doesn't lie over
            // the objects the mouse is to find.
            MoveWindow(page, 0, 0, 480, 475, 1);
            ShowWindow(page, SW_SHOWNA);
            HWND icon = GetDlgItem(page, 853);
            std::vector<uint32_t> before = pixels_of(form);
            POINT at = centre(icon), on_button = centre(gui_wndproc_window(button));
            // The button's middle is 65 below the top of the form's inside and the button ends at
            // 80; 60 further down, at 125, the point is on the bare form, which is 200 high.
            POINT on_form = {on_button.x, on_button.y + 60};
            std::string r = text_of(page, 854) + "|";
            // The press must land on the finder's icon, and the moves keep MK_LBUTTON set, as in a
            // real drag. Messages are pumped after each step so that the page has answered before
            // its texts are read.
            platform_inject_mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
            window_test_support::pump();
            platform_inject_mouse(WM_MOUSEMOVE, on_button.x, on_button.y, MK_LBUTTON);
            window_test_support::pump();
            // 624 is the same three frames as in the flashing test, now left standing while the
            // button is held.
            r += text_of(page, 854) + " " + text_of(page, 855) + " " + std::to_string(differing(before, pixels_of(form))) + "|";
            platform_inject_mouse(WM_MOUSEMOVE, on_form.x, on_form.y, MK_LBUTTON);
            window_test_support::pump();
            r += text_of(page, 854) + "|";
            // Back onto the button before the release, so that the object picked is the last one
            // under the mouse and not the form passed on the way.
            platform_inject_mouse(WM_MOUSEMOVE, on_button.x, on_button.y, MK_LBUTTON);
            window_test_support::pump();
            platform_inject_mouse(WM_LBUTTONUP, on_button.x, on_button.y, 0);
            window_test_support::pump();
            // After the release the name stays, the form's pixels are as before, box 520 is
            // unchecked and the icon is visible again: "#.F.B 0 0 1".
            r += text_of(page, 854) + " " + std::to_string(differing(before, pixels_of(form))) + " " +
                 std::to_string(IsDlgButtonChecked(page, 520)) + " " + std::to_string(IsWindowVisible(icon)) + "|";
            // Command 1 is IDOK. The filter is read after it: the button is the chosen object and
            // no object flag is left, SPY_ALL included.
            SendMessageW(page, WM_COMMAND, 1, 0);
            r += std::to_string(spy.selected_object == button) + " " + std::to_string(spy.object_flags);
            if (IsWindow(page)) DestroyWindow(page);
            return r;
        });
    EXPECT_EQ(got, "|#.F.B Button 624|#.F|#.F.B 0 0 1|1 0");
}

}  // namespace event_viewer_actions_test
