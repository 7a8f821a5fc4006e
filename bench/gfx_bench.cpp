// Graphical objects: one Rect object of 10 000 filled items drawn into a
// 1024×768 Bitmap's picture and read back as ⎕WG CBits gives it (the drawn
// pixels kept as the Bitmap's picture, then 256⊥R G B).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "../gui/coords.h"
#include "../gui/gfx_objects.h"
#include "../gui/image_arrays.h"
#include "../platform/imaging/dib.h"

namespace {

constexpr int ITEMS = 10000, WIDTH = 1024, HEIGHT = 768;

// The rectangles the comparison script makes: item i at
// (x, y) = (37i mod 1000, 53i mod 740), 1 + 7i mod 24 wide, 1 + 11i mod 24 high.
gfx_data rects() {
    gfx_data d;
    d.has_points = d.has_size = true;
    d.points.emplace_back();
    for (int i = 0; i < ITEMS; i++) {
        d.points[0].push_back({double(53 * i % 740), double(37 * i % 1000)});
        d.size.push_back({double(1 + 11 * i % 24), double(1 + 7 * i % 24)});
    }
    d.fstyle.kind = 1;
    d.fstyle.nums = {0};
    d.fstyle.scalar = true;
    return d;
}

void BM_RectItemsIntoBitmap(benchmark::State& st) {
    bench_workspace();
    gfx_data d = rects();
    gfx_frame f{WIDTH, HEIGHT, 0, 100, 0, 100, CM_REAL, 0};
    std::vector<uint32_t> white(size_t(WIDTH) * HEIGHT, 0xFFFFFF);
    for (auto _ : st) {
        HBITMAP surface = CreateBitmap(WIDTH, HEIGHT, 1, 32, white.data());
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, surface);
        gfx_draw(GC_RECT, d, f, dc, 0, true, true);
        SelectObject(dc, old);
        DeleteDC(dc);
        int w, h;
        const std::vector<uint32_t>* px = gdi_bitmap_pixels(surface, &w, &h);
        HGLOBAL dib = dib_from_argb(px->data(), w, h, 24);
        DeleteObject(surface);
        auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
        pocket* v = image_cbits_of_dib(bytes, GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        word r = as_word(v);
        release_slot(&r);
    }
}
BENCHMARK(BM_RectItemsIntoBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
