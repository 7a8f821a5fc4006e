// The clipboard-viewer chain: each change reaches every viewer once through
// the chain, joining tells only the one joining, and a viewer leaving is
// passed over by the one before it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../platform/clipboard/clipboard.h"
#include "../../platform/clipboard/clipboard_viewer.h"

namespace clipboard_viewer_test {

namespace {

std::string seen;
std::map<HWND, HWND> next_of;
std::map<HWND, char> name_of;

// A well-behaved viewer: passes both messages along as a viewer must.
LRESULT viewer_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_DRAWCLIPBOARD) {
        seen += name_of[w];
        if (HWND n = next_of[w]) SendMessageW(n, m, wp, lp);
        return 0;
    }
    if (m == WM_CHANGECBCHAIN) {
        seen += std::string("x") + name_of[w];
        if (HWND(wp) == next_of[w]) next_of[w] = HWND(lp);
        else if (HWND n = next_of[w]) SendMessageW(n, m, wp, lp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

void change_text() {
    OpenClipboard(0);
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GHND, 4);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
}

struct ClipboardViewer : ::testing::Test {
    HWND v[3] = {0, 0, 0};
    void SetUp() override {
        platform_windows_reset();
        clipboard_reset();
        clipboard_viewers_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = viewer_proc;
        wc.lpszClassName = u"ClipViewer";
        RegisterClassW(&wc);
        for (int i = 0; i < 3; i++) {
            v[i] = CreateWindowExW(0, u"ClipViewer", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
            name_of[v[i]] = char('a' + i);
        }
        seen.clear();
        next_of.clear();
    }
    void TearDown() override {
        clipboard_viewers_reset();
        clipboard_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(ClipboardViewer, ChangesGoDownTheChainAndLeaversArePassedOver) {
    for (HWND w : v) next_of[w] = SetClipboardViewer(w);
    EXPECT_EQ(seen, "abc") << "each joining viewer alone hears of the clipboard";
    EXPECT_EQ(next_of[v[2]], v[1]);
    EXPECT_EQ(next_of[v[0]], HWND(0));
    EXPECT_EQ(GetClipboardViewer(), v[2]);

    seen.clear();
    change_text();
    EXPECT_EQ(seen, "cba") << "one change, once to each";
    seen.clear();
    OpenClipboard(0);
    CloseClipboard();
    EXPECT_EQ(seen, "") << "nothing changed";

    // the middle one leaves: the first is told, and as the one before it takes its next
    seen.clear();
    EXPECT_EQ(ChangeClipboardChain(v[1], next_of[v[1]]), 0);
    EXPECT_EQ(seen, "xc");
    EXPECT_EQ(next_of[v[2]], v[0]);
    seen.clear();
    change_text();
    EXPECT_EQ(seen, "ca");

    // the first leaves: nobody is told, the next one leads
    seen.clear();
    EXPECT_EQ(ChangeClipboardChain(v[2], next_of[v[2]]), 1);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(GetClipboardViewer(), v[0]);
    change_text();
    EXPECT_EQ(seen, "a");

    // a viewer that went without leaving ends the chain rather than fail
    DestroyWindow(v[0]);
    seen.clear();
    change_text();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(GetClipboardViewer(), HWND(0));
}

}  // namespace clipboard_viewer_test
