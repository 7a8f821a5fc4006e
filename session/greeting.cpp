// The greeting window: its class made on first use, the bitmap read from a
// .BMP file, the window topmost and centred at the bitmap's size.
#include "greeting.h"
#include <cstdio>
#include <vector>
#include "config_lookup.h"
#include "../apl/dudav/src/startup.h"
#include "../gui/window_classes.h"
#include "../platform/gdi/gdi.h"
#include "../platform/imaging/bmp_file.h"
#include "../platform/windows/winapi.h"

namespace {

// Shows one bitmap in a topmost pop-up window and takes it away again, keeping the window, the
// bitmap and its size in file-level variables. show_greeting reads the picture before it creates
// the window, because the window procedure needs the size during WM_CREATE and paints from the
// bitmap at each background erase. From then on the bitmap lives as long as the window and is
// deleted in WM_DESTROY.
HWND greeting = 0;
HBITMAP picture = 0;
int picture_w = 0, picture_h = 0;
constexpr int64_t GREETING_FILE_LIMIT = int64_t(64) << 20;   // tuned: the largest greeting file read

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

LRESULT greeting_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE: {
            // The window is created at 0 by 0 and gets its size here: a 400 by 300 picture on a
            // 1920 by 1080 screen goes to (760, 390).
            int x = (GetSystemMetrics(SM_CXSCREEN) - picture_w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - picture_h) / 2;
            SetWindowPos(w, HWND_TOPMOST, x, y, picture_w, picture_h, SWP_NOACTIVATE);
            ShowWindow(w, SW_SHOWNA);
            UpdateWindow(w);
            return 0;
        }
        case WM_ERASEBKGND: {
            HDC dc = HDC(wp);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, picture);
            BitBlt(dc, 0, 0, picture_w, picture_h, mem, 0, 0, SRCCOPY);
            // The bitmap must leave the memory context before that is deleted, so that the next
            // erase can select it again.
            SelectObject(mem, old);
            DeleteDC(mem);
            // Answering 1 tells the system that the background is done.
            return 1;
        }
        case WM_DESTROY:
            if (picture) DeleteObject(picture);
            picture = 0;
            return 0;
        default: return DefWindowProcW(w, m, wp, lp);
    }
}

// The file's pixels as a bitmap; 0 when it is no readable .BMP file.
HBITMAP read_picture(const std::u16string& file) {
    char narrow[1024];
    if (utf16_to_utf8_lossless(file.c_str(), narrow, sizeof narrow) < 0) return 0;
    FILE* f = fopen(narrow, "rb");
    if (!f) return 0;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t k;
    while ((k = fread(block, 1, sizeof block, f)) > 0 && int64_t(bytes.size()) < GREETING_FILE_LIMIT)
        bytes.insert(bytes.end(), block, block + k);
    fclose(f);
    HGLOBAL dib = 0;
    if (bytes.empty() || bmp_read(bytes.data(), bytes.size(), &dib) != 1 || !dib) return 0;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
    bool ok = p && dib_to_argb(p, GlobalSize(dib), &pixels, &w, &h);
    GlobalFree(dib);
    if (!ok || w <= 0 || h <= 0) return 0;
    // The size changes only once the pixels have passed the checks, since the window procedure
    // relies on it.
    picture_w = w;
    picture_h = h;
    return CreateBitmap(w, h, 1, 32, pixels.data());
}

}  // namespace

std::u16string greeting_file(const char16_t* name) {
    std::u16string n = name;
    for (char16_t c : n)
        if (is_separator(c)) return n;
    const char16_t* folder = config_value_lookup(u"TAVREL");
    std::u16string f = folder ? folder : u"";
    if (f.empty() || !is_separator(f.back())) f += u'/';
    return f + n;
}

HWND greeting_window() { return greeting; }

void show_greeting(int show, const char16_t* name) {
    if (!show) {
        if (greeting) DestroyWindow(greeting);
        greeting = 0;
        return;
    }
    if (greeting) return;
    WNDCLASSW wc{};
    // The class stays registered after the first greeting, so later calls find it and skip the
    // registration.
    if (!GetClassInfoW(program_instance(), instance_class_name(u"TavrelGreet"), &wc)) {
        wc.lpfnWndProc = greeting_proc;
        wc.lpszClassName = u"TavrelGreet";
        if (!register_class_from_record(&wc)) return;
    }
    std::u16string given;
    if (name && *name) given = name;
    else if (const char16_t* v = config_value_lookup(u"GREET_BITMAP")) given = v;
    if (given.empty()) return;
    picture = read_picture(greeting_file(given.c_str()));
    if (!picture) return;
    greeting = CreateWindowExW(0, instance_class_name(u"TavrelGreet"), u"", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    // WM_DESTROY zeroes picture when it deletes it, so a creation that failed after that point
    // does not delete it twice.
    if (!greeting && picture) DeleteObject(picture), picture = 0;
}
