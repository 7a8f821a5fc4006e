// The preview of GUI objects: an ImageList's pictures in rows that end
// short of the preview's width, and the link
// that repaints the preview with the object's window. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/deferred_show.h"
#include "../../gui/gui_model.h"
#include "../../gui/object_preview.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

void gui_install();

namespace object_preview_test {

namespace {

using gui_script_support::object;

std::string session(const char32_t* const* s, std::string (*look)()) { return gui_script_support::run(s, look); }

LRESULT plain_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// A visible top-level window of the given client size to preview in.
HWND preview_window(int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"PreviewTest";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"PreviewTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
    window_test_support::pump();
    ValidateRect(w, nullptr);
    return w;
}

// Rows of the preview's client area: 'o' red, '.' anything else.
std::string red_rows(HWND w, int rows, int cols, int step) {
    int width = 0, height = 0;
    const std::vector<uint32_t>* px = platform_window_pixels(w, &width, &height);
    if (!px) return "no pixels";
    POINT o{0, 0};
    ClientToScreen(w, &o);
    RECT r;
    GetWindowRect(w, &r);
    int dx = o.x - r.left, dy = o.y - r.top;
    std::string out;
    for (int y = 0; y < rows; y += step) {
        for (int x = 0; x < cols; x += step)
            out += ((*px)[size_t(dy + y) * size_t(width) + size_t(dx + x)] & 0xFFFFFF) == 0xFF0000 ? 'o' : '.';
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(ObjectPreview, AnImageListFillsRowsThatEndShortOfTheWidth) {
    static const char32_t* const s[] = {
        U"'L'⎕WC'ImageList'('Size'(16 16))",
        U"'L.B'⎕WC'Bitmap'('CBits'(16 160⍴16711680))",
        nullptr};
    std::string got = session(s, [] {
        HWND p = preview_window(100, 100);
        HDC dc = GetDC(p);
        object_draw_preview(object(u"L"), p, dc);
        ReleaseDC(p, dc);
        // one mark per 16 pixels: six pictures, then four, then nothing
        return red_rows(p, 48, 112, 16);
    });
    EXPECT_EQ(got, "oooooo.\noooo...\n.......\n");
}

TEST(ObjectPreview, TheLinkFollowsTheObjectsPaintsUntilItIsRemoved) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        nullptr};
    std::string got = session(s, [] {
        std::string out;
        out += object_previewable(0) ? "1" : "0";
        out += object_previewable(object(u"F")) ? "1" : "0";
        HWND p = preview_window(50, 50);
        HWND f = HWND(gui_window_handle(object(u"F")));
        auto repainted = [&] {
            ValidateRect(p, nullptr);
            InvalidateRect(f, nullptr, 1);
            UpdateWindow(f);
            RECT r{0, 0, 0, 0};
            return GetUpdateRect(p, &r, 0) ? '1' : '0';
        };
        object_preview_link(object(u"F"), p);
        out += repainted();
        object_preview_link(object(u"F"), 0);
        out += repainted();
        return out;
    });
    EXPECT_EQ(got, "0110");
}

}  // namespace object_preview_test
