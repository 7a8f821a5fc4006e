// The completion pop-up on the window layer: candidates added once when
// asked, the list sized from its candidates and rows, the keys' meanings,
// and the chosen text or common part handed back to the host.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/intellisense_popup.h"
#include "test_support.h"
#include "window_test_support.h"

namespace intellisense_popup_test {

namespace {

std::vector<std::u16string> candidates;
struct inserted {
    std::u16string text;
    uint32_t context, data;
};
std::vector<inserted> insertions;

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == ISN_FILL) {
        for (const std::u16string& c : candidates) {
            intellisense_candidate k{c.c_str(), 7, 0};
            SendMessageW(w, ISM_ADD, 0, LPARAM(&k));
        }
        return 1;
    }
    if (msg == ISN_INSERT) {
        auto* c = reinterpret_cast<const intellisense_choice*>(lp);
        insertions.push_back({c->text, c->context, c->data});
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

int rows(HWND list) { return int(SendMessageW(list, LB_GETCOUNT, 0, 0)); }

struct IntellisensePopup : ::testing::Test {
    HWND host = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        host = window_test_support::parent_form(host_proc, u"IntellisenseHost");
        ASSERT_NE(host, 0u);
        candidates.clear();
        insertions.clear();
        intellisense_key_settings = {VK_TAB, 0, VK_ESCAPE, 0, 0x200 | 'C', 0x200 | VK_SPACE};
        ASSERT_EQ(intellisense_attach(host), 1);
        ASSERT_EQ(intellisense_attach(host), 1);   // once per host
    }
    void TearDown() override {
        intellisense_key_settings = {};
        platform_windows_reset();
    }
    void refill() {
        intellisense_request_refill(host);
        ShowWindow(intellisense_popup(host), SW_HIDE);
        intellisense_sync(host, false);
    }
};

TEST_F(IntellisensePopup, CandidatesAreAddedOnceWhenAsked) {
    HWND list = intellisense_list(host);
    struct row {
        const char16_t* text;
        uint32_t flags;
        LRESULT added;
    } table[] = {
        {u"Alpha", 1, 1}, {u"Alpha", 1, 0},   // the same text again
        {u"alpha", 1, 1},                      // equal but for case: compared exactly
        {u"Alpha", 0, 1},                      // not asked to look
    };
    for (const row& r : table) {
        intellisense_candidate c{r.text, 0, r.flags};
        EXPECT_EQ(SendMessageW(host, ISM_ADD, 0, LPARAM(&c)), r.added) << int(&r - table);
    }
    EXPECT_EQ(rows(list), 3);
}

TEST_F(IntellisensePopup, TheListIsSizedFromItsCandidatesAndRows) {
    HWND list = intellisense_list(host);
    int item = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    HDC dc = GetDC(list);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(list, dc);
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    SendMessageW(host, ISM_LIMITS, 0, (3 << 16) | 10);
    struct row {
        std::vector<std::u16string> texts;
        int width, height;
    } table[] = {
        {{u"ab", u"ac", u"ad"}, 6 * tm.tmAveCharWidth + 6, 3 * item + item / 2},           // six characters at least
        {{u"ab", u"ac", u"ad", u"ae"}, 6 * tm.tmAveCharWidth + 6 + bar, 3 * item + item / 2},   // a scroll bar
        {{u"abcdefghijklmnop"}, 10 * tm.tmAveCharWidth + 6, item + item / 2},                  // the widest allowed
    };
    for (const row& r : table) {
        candidates = r.texts;
        refill();
        RECT l, p;
        GetWindowRect(list, &l);
        GetWindowRect(intellisense_popup(host), &p);
        EXPECT_EQ(l.right - l.left, r.width) << r.texts.size();
        EXPECT_EQ(l.bottom - l.top, r.height) << r.texts.size();
        EXPECT_EQ(p.right - p.left, r.width + 2);
        EXPECT_EQ(p.bottom - p.top, r.height + 2);
        EXPECT_TRUE(IsWindowVisible(intellisense_popup(host)));
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    }
    candidates.clear();
    refill();   // nothing to offer: hidden
    EXPECT_FALSE(IsWindowVisible(intellisense_popup(host)));
}

TEST_F(IntellisensePopup, KeysHeldAreClassified) {
    // the keys go to another window, so that the pop-up stays to be asked
    HWND other = CreateWindowExW(0, u"IntellisenseHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host, 0, 0, nullptr);
    SetFocus(other);
    candidates = {u"x"};
    refill();
    struct row {
        std::vector<int> held;
        LRESULT meaning;
    } table[] = {
        {{VK_TAB}, 1}, {{VK_ESCAPE}, 2}, {{VK_CONTROL, 'C'}, 3}, {{VK_CONTROL, VK_SPACE}, 4},
        {{'C'}, 0},                          // without its Ctrl
        {{VK_SHIFT, VK_TAB}, 0},             // a modifier too many
    };
    for (const row& r : table) {
        for (int vk : r.held) platform_inject_key(vk, true);
        window_test_support::pump();
        EXPECT_EQ(SendMessageW(host, ISM_KEY_CLASS, 0, 0), r.meaning) << r.held.back();
        for (int vk : r.held) platform_inject_key(vk, false);
        window_test_support::pump();
    }
    ShowWindow(intellisense_popup(host), SW_HIDE);
    platform_inject_key(VK_TAB, true);
    window_test_support::pump();
    EXPECT_EQ(SendMessageW(host, ISM_KEY_CLASS, 0, 0), 0);   // hidden: no meaning
    platform_inject_key(VK_TAB, false);
    window_test_support::pump();
}

TEST_F(IntellisensePopup, TheChoiceAndTheCommonPartGoBackToTheHost) {
    candidates = {u"alps", u"alpine", u"beta"};
    refill();
    SendMessageW(host, ISM_CONTEXT, 0, 2);
    SendMessageW(host, ISM_SELECT, 0, LPARAM(u"alpi"));
    SetFocus(host);
    platform_inject_key(VK_CONTROL, true);
    platform_inject_key('C', true);
    platform_inject_key('C', false);
    platform_inject_key(VK_CONTROL, false);
    window_test_support::pump();
    ASSERT_EQ(insertions.size(), 1u);
    EXPECT_EQ(insertions[0].text, u"alp");
    EXPECT_EQ(insertions[0].context, 2u);
    EXPECT_EQ(insertions[0].data, 0u);
    EXPECT_TRUE(IsWindowVisible(intellisense_popup(host)));   // the pop-up stays
    platform_inject_key(VK_TAB, true);
    platform_inject_key(VK_TAB, false);
    window_test_support::pump();
    ASSERT_EQ(insertions.size(), 2u);
    EXPECT_EQ(insertions[1].text, u"alpine");
    EXPECT_EQ(insertions[1].data, 7u);
    EXPECT_FALSE(IsWindowVisible(intellisense_popup(host)));
    SendMessageW(host, ISM_DETACH, 0, 0);
    EXPECT_EQ(intellisense_popup(host), 0u);
}

}  // namespace
}  // namespace intellisense_popup_test
