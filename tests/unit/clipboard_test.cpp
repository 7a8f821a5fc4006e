// The clipboard: opening and owning, promised formats rendered on request
// and when their owner goes, text of either width from the other, registered
// formats and change notices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../platform/clipboard/clipboard.h"

namespace clipboard_test {

namespace {

// Two windows, a and b, share one window procedure that supplies promised text and logs the
// clipboard messages it gets in this string. The tests open the clipboard as one window or the
// other, store blocks or promises, and compare both the data and the log. SetUp empties the log,
// and a test that checks a later step clears it again first.
std::string events;

// units counts the terminator when one is wanted: "late" is 4 characters, so 5. The block is not
// freed here, since SetClipboardData hands it to the clipboard.
HGLOBAL text_block(const char16_t* s, size_t units) {
    HGLOBAL h = GlobalAlloc(GHND, units * 2);
    memcpy(GlobalLock(h), s, units * 2);
    GlobalUnlock(h);
    return h;
}

LRESULT owner_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_RENDERFORMAT) {
        events += "render ";
        // The clipboard is already open for the window that asked, so the owner stores the data
        // without opening it. Any format asked for gets the same text.
        SetClipboardData(unsigned(wp), text_block(u"late", 5));
        return 0;
    }
    if (m == WM_RENDERALLFORMATS) {
        events += "renderall ";
        // Here nobody has the clipboard open, so the owner must open and close it itself. Only the
        // Unicode text is stored; another promised format stays unrendered, which the second test
        // relies on.
        OpenClipboard(w);
        SetClipboardData(CF_UNICODETEXT, text_block(u"last", 5));
        CloseClipboard();
        return 0;
    }
    if (m == WM_DESTROYCLIPBOARD) events += "destroyclip ";
    if (m == WM_CLIPBOARDUPDATE) events += "update ";
    return DefWindowProcW(w, m, wp, lp);
}

// Stops at a zero or at the block's end, whichever comes first. The block still belongs to the
// clipboard, so it is unlocked but not freed.
std::u16string read_text(unsigned f) {
    HGLOBAL h = GetClipboardData(f);
    if (!h) return u"<none>";
    std::u16string out;
    if (f == CF_TEXT) {
        auto* p = static_cast<const char*>(GlobalLock(h));
        // The cast through unsigned char keeps byte 0xE9 at U+00E9; a signed char would extend to
        // 0xFFE9.
        for (size_t i = 0; i < GlobalSize(h) && p[i]; i++) out += char16_t((unsigned char)p[i]);
    } else {
        auto* p = static_cast<const char16_t*>(GlobalLock(h));
        for (size_t i = 0; i < GlobalSize(h) / 2 && p[i]; i++) out += p[i];
    }
    GlobalUnlock(h);
    return out;
}

struct ClipboardTest : ::testing::Test {
    HWND a = 0, b = 0;
    void SetUp() override {
        platform_windows_reset();
        clipboard_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = u"ClipOwner";
        RegisterClassW(&wc);
        a = CreateWindowExW(0, u"ClipOwner", u"a", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        b = CreateWindowExW(0, u"ClipOwner", u"b", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        events.clear();
    }
    void TearDown() override {
        clipboard_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(ClipboardTest, OwnersTextSynthesisAndNotices) {
    AddClipboardFormatListener(b);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b));  // open by another window
    // Emptying makes a, the window that opened the clipboard, its owner.
    EmptyClipboard();
    // Windows-1252 text: 0x80 is the euro sign; no terminator in the block.
    HGLOBAL t = GlobalAlloc(GHND, 3);
    memcpy(GlobalLock(t), "x\x80y", 3);
    GlobalUnlock(t);
    uint32_t seq = GetClipboardSequenceNumber();
    SetClipboardData(CF_TEXT, t);
    EXPECT_GT(GetClipboardSequenceNumber(), seq);
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), a);
    MSG m;
    // The notice is posted, and PeekMessageW takes it off the queue without dispatching it.
    // owner_proc therefore does not log it, and the log below holds "destroyclip " alone.
    ASSERT_TRUE(PeekMessageW(&m, b, WM_CLIPBOARDUPDATE, WM_CLIPBOARDUPDATE, PM_REMOVE));

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // One format was stored; the other is the Unicode text made from it. Enumeration starts at 0,
    // gives the stored format first and ends with 0.
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
    OpenClipboard(b);
    EXPECT_EQ(read_text(CF_UNICODETEXT), u"x\u20ACy");  // read to the block's end, not past it
    EmptyClipboard();  // the old owner hears of it
    EXPECT_EQ(events, "destroyclip ");
    SetClipboardData(CF_UNICODETEXT, text_block(u"\u2375\u00E9", 3));
    // U+2375 has no place in Windows-1252 and becomes a question mark, while U+00E9 is byte 0xE9
    // there.
    EXPECT_EQ(read_text(CF_TEXT), u"?\u00E9");  // what 8-bit text cannot hold
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);  // not open
}

TEST_F(ClipboardTest, PromisesAreRenderedOnRequestAndWhenTheOwnerGoes) {
    unsigned mine = RegisterClipboardFormatW(u"Tavrel Array");
    EXPECT_GE(mine, 0xC000u);
    // Names are compared without regard to case, so this is the same format.
    EXPECT_EQ(RegisterClipboardFormatW(u"tavrel array"), mine);
    char16_t name[32];
    // The length of the name without its terminator: 6 + 1 + 5.
    EXPECT_EQ(GetClipboardFormatNameW(mine, name, 32), 12);

    OpenClipboard(a);
    EmptyClipboard();
    // A null handle is a promise: the data is asked of the owner when somebody reads it.
    SetClipboardData(CF_UNICODETEXT, 0);
    SetClipboardData(mine, 0);
    CloseClipboard();
    OpenClipboard(b);
    EXPECT_EQ(read_text(CF_UNICODETEXT), u"late");
    // Reading one format asks for that one only, so mine is still promised when a is destroyed.
    EXPECT_EQ(events, "render ");
    CloseClipboard();
    events.clear();
    DestroyWindow(a);  // the promise of mine is kept by rendering all
    EXPECT_EQ(events, "renderall ");
    EXPECT_EQ(GetClipboardOwner(), 0u);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(mine));  // never rendered, so gone
    OpenClipboard(b);
    // "late" had been rendered already; the owner's last rendering replaced it.
    EXPECT_EQ(read_text(CF_UNICODETEXT), u"last");
    CloseClipboard();
}

}  // namespace clipboard_test
