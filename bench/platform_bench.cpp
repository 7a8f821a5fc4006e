// The platform layer's hot paths: messages posted and dispatched to a window
// procedure, and solid rectangles filled on a 1024x768 surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "../platform/windows/winapi.h"

namespace {

long dispatched = 0;

LRESULT counting_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) {
        dispatched += long(wp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// 1e6 messages in batches of 1000 posted, then taken and dispatched.
void BM_PostDispatch1e6(benchmark::State& state) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = u"BenchCount";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"BenchCount", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    MSG m;
    for (auto _ : state) {
        for (int batch = 0; batch < 1000; batch++) {
            for (int i = 0; i < 1000; i++) PostMessageW(w, WM_USER, 1, 0);
            while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        }
    }
    DestroyWindow(w);
    UnregisterClassW(u"BenchCount", 0);
    benchmark::DoNotOptimize(dispatched);
}
BENCHMARK(BM_PostDispatch1e6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rectangles both sides fill: a small linear congruential generator.
struct rect_source {
    uint32_t x = 12345;
    uint32_t next() { return x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu; }
};

void BM_FillRect1e4(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 1024, 768);
    SelectObject(dc, bmp);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    std::vector<RECT> rects;
    rect_source src;
    for (int i = 0; i < 10000; i++) {
        int l = int(src.next() % 1024), t = int(src.next() % 768);
        int w = int(src.next() % 256), h = int(src.next() % 256);
        rects.push_back({l, t, std::min(1024, l + w), std::min(768, t + h)});
    }
    for (auto _ : state)
        for (const RECT& r : rects) FillRect(dc, &r, brush);
    DeleteDC(dc);
    DeleteObject(bmp);
    DeleteObject(brush);
}
BENCHMARK(BM_FillRect1e4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
