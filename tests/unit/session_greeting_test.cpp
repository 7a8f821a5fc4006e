// The start-up greeting: the file a name stands for, the bitmap shown at its
// size in the middle of the screen, asked twice shown once, and removed.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "../../gui/window_classes.h"
#include "../../platform/imaging/bmp_file.h"
#include "../../session/greeting.h"
#include "temp_root.h"

namespace session_greeting_test {

namespace {

// Makes a picture of one colour, so a test can check any pixel of it. The DIB has 24 bits a pixel,
// so the alpha byte of colour is not stored.
std::string write_bmp(const std::string& path, int w, int h, uint32_t colour) {
    std::vector<uint32_t> px(size_t(w * h), colour);
    HGLOBAL dib = dib_from_argb(px.data(), w, h, 24);
    std::vector<uint8_t> bytes =
        bmp_file_bytes(static_cast<const uint8_t*>(GlobalLock(dib)), GlobalSize(dib));
    // The bytes were copied into the vector, so the memory block can go before they are written.
    GlobalFree(dib);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

struct Greeting : ::testing::Test {
    std::string dir;
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        dir = test_support::make_temp_folder("greeting");
        // A value left in the environment would supply a picture where a test expects none.
        unsetenv("GREET_BITMAP");
    }
    void TearDown() override {
        // Takes down a greeting that a test left up, before its class is unregistered.
        show_greeting(0, nullptr);
        unsetenv("GREET_BITMAP");
        unsetenv("TAVREL");
        (void)test_support::remove_temp_folder(dir);
        unregister_all_classes();
        platform_windows_reset();
    }
};

// Widens byte by byte, which is right for ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

TEST_F(Greeting, ANameWithoutAFolderIsInTheInstallationFolder) {
    setenv("TAVREL", "/opt/tavrel", 1);
    // The folder is put in front only when the name has none. A backslash or a slash each count as
    // a folder and leave the name as it is, and a slash already ending TAVREL is not doubled.
    EXPECT_EQ(greeting_file(u"greet.bmp"), u"/opt/tavrel/greet.bmp");
    EXPECT_EQ(greeting_file(u"C:\\pics\\greet.bmp"), u"C:\\pics\\greet.bmp");
    EXPECT_EQ(greeting_file(u"pics/greet.bmp"), u"pics/greet.bmp");
    setenv("TAVREL", "/opt/tavrel/", 1);
    EXPECT_EQ(greeting_file(u"greet.bmp"), u"/opt/tavrel/greet.bmp");
}

TEST_F(Greeting, ShownCentredAtTheBitmapsSizeOnceAndRemoved) {
    // The two pictures differ in size, so the window's width alone tells which one is shown.
    write_bmp(dir + "/one.bmp", 40, 30, 0xFF112233);
    write_bmp(dir + "/two.bmp", 10, 10, 0xFF445566);
    setenv("TAVREL", dir.c_str(), 1);
    show_greeting(1, u"one.bmp");
    HWND w = greeting_window();
    ASSERT_NE(w, 0u);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 30);
    // Half of what the picture leaves free on each side: a screen 1024 wide would put the left
    // edge at (1024 - 40) / 2 = 492.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 40) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 30) / 2);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    int pw = 0, ph = 0;
    const std::vector<uint32_t>* px = platform_window_pixels(w, &pw, &ph);
    ASSERT_TRUE(px && pw == 40 && ph == 30);
    // Row 15, column 20 of rows 40 wide, near the middle: index 620. The mask drops the top byte,
    // which is not part of the colour.
    EXPECT_EQ((*px)[size_t(15 * 40 + 20)] & 0xFFFFFF, 0x112233u);
    // asked again, even with another picture: nothing changes
    show_greeting(1, wide(dir + "/two.bmp").c_str());
    EXPECT_EQ(greeting_window(), w);
    show_greeting(0, nullptr);
    EXPECT_EQ(greeting_window(), 0u);
    EXPECT_FALSE(IsWindow(w));
    // the parameter names it when no name is given
    setenv("GREET_BITMAP", (dir + "/two.bmp").c_str(), 1);
    show_greeting(1, nullptr);
    ASSERT_NE(greeting_window(), 0u);
    GetWindowRect(greeting_window(), &r);
    EXPECT_EQ(r.right - r.left, 10);
}

TEST_F(Greeting, FailuresLeaveNoGreeting) {
    FILE* f = fopen((dir + "/bad.bmp").c_str(), "wb");
    fputs("not a bitmap", f);
    fclose(f);
    // One file that is not there and one that is no bitmap; both must end without a window, so
    // nothing half made stays on the screen.
    const std::string names[] = {dir + "/missing.bmp", dir + "/bad.bmp"};
    for (const std::string& n : names) {
        show_greeting(1, wide(n).c_str());
        EXPECT_EQ(greeting_window(), 0u) << n;
    }
    show_greeting(1, nullptr);   // no name, no parameter
    EXPECT_EQ(greeting_window(), 0u);
}

}  // namespace session_greeting_test
