// Pictures: MakePNG's work on a 1000×1000 24-bit Bitmap (the encoding and the
// result vector), and ⎕WG CBits of a 2000×2000 32-bit Bitmap (its colours as
// 256⊥R G B).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include <cstring>
#include "../gui/image_arrays.h"
#include "pocket.h"
#include "root.h"
#include "../platform/imaging/codec.h"

namespace {

// A picture whose bytes are those the comparison script makes: byte i of
// the pixel rows is (i × 7 + i ÷ 4093) mod 256.
HGLOBAL picture(int w, int h, int bpp) {
    HGLOBAL g = dib_alloc(w, h, bpp, 0);
    auto* d = static_cast<uint8_t*>(GlobalLock(g)) + 40;
    size_t n = dib_row_bytes(w, bpp) * size_t(h);
    for (size_t i = 0; i < n; i++) d[i] = uint8_t((i * 7 + i / 4093) & 255);
    GlobalUnlock(g);
    return g;
}

void BM_MakePNG1000(benchmark::State& st) {
    bench_workspace();
    HGLOBAL g = picture(1000, 1000, 24);
    for (auto _ : st) {
        auto* d = static_cast<uint8_t*>(GlobalLock(g));
        std::vector<uint8_t> bytes = png_encode_dib(d, GlobalSize(g));
        GlobalUnlock(g);
        pocket* v = pocket_alloc(ET_INT8, 1, bytes.size());
        memcpy(pocket_data(v), bytes.data(), bytes.size());
        word w = as_word(v);
        release_slot(&w);
    }
    GlobalFree(g);
}
BENCHMARK(BM_MakePNG1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CBits2000(benchmark::State& st) {
    bench_workspace();
    HGLOBAL g = picture(2000, 2000, 32);
    for (auto _ : st) {
        auto* d = static_cast<uint8_t*>(GlobalLock(g));
        pocket* v = image_cbits_of_dib(d, GlobalSize(g));
        GlobalUnlock(g);
        word w = as_word(v);
        release_slot(&w);
    }
    GlobalFree(g);
}
BENCHMARK(BM_CBits2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
