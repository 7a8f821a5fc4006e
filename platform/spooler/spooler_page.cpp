// Pages kept by runs of one colour: made from a drawn surface at the end of
// each page, read back pixel by pixel or whole.
#include "spooler_page.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t MOST_SHADES = 65536;   // a palette's room: its places are 16-bit
constexpr size_t RUN_MOST = 65535;      // a longer stretch of one colour takes two runs
constexpr size_t HASH_SLOTS = 1 << 17;  // tuned: twice the palette's room, a power of two

// The runs of a page gather here, kept between pages, before each list is
// allocated once at its size; the colour table finds a colour's place.
struct run_buffers {
    std::vector<uint16_t> lengths, shades;
    std::vector<uint32_t> row_first, palette;
    std::vector<uint32_t> slot_colour;   // HASH_SLOTS entries; a colour's place + 1 in slot_place, 0 empty
    std::vector<uint32_t> slot_place;
    std::vector<uint32_t> used_slots;    // to empty the table after a page
    std::vector<uint32_t> starts;        // where each run of the row in hand starts
};

// The colour's place in the palette, added when new; -1 when the palette is full.
__attribute__((noinline)) int64_t shade_of(run_buffers& b, uint32_t c) {
    size_t h = (c * 0x9E3779B1u) >> 15 & (HASH_SLOTS - 1);
    for (;; h = (h + 1) & (HASH_SLOTS - 1)) {
        if (b.slot_place[h] == 0) break;
        if (b.slot_colour[h] == c) return int64_t(b.slot_place[h] - 1);
    }
    if (b.palette.size() >= MOST_SHADES) return -1;
    b.palette.push_back(c);
    b.slot_colour[h] = c;
    b.slot_place[h] = uint32_t(b.palette.size());
    b.used_slots.push_back(uint32_t(h));
    return int64_t(b.palette.size() - 1);
}

void clear_table(run_buffers& b) {
    for (uint32_t h : b.used_slots) b.slot_place[h] = 0;
    b.used_slots.clear();
    b.palette.clear();
}

}  // namespace

spooler_page spooler_page::from(const uint32_t* px, int width, int height) {
    return take(const_cast<uint32_t*>(px), width, height, false, 0);
}

namespace {

// Where each run of a row starts, into starts (room for the row's width and
// eight more), the row's width after the last; answers the number of runs.
size_t row_starts_plain(const uint32_t* r, size_t w, uint32_t* starts) {
    size_t n = 1;
    starts[0] = 0;
    for (size_t x = 1; x < w; x++)
        if (r[x] != r[x - 1]) starts[n++] = uint32_t(x);
    starts[n] = uint32_t(w);
    return n;
}

// The places of the set bits of each byte value, one to a byte.
constexpr struct bit_places {
    uint64_t at[256] = {};
    uint8_t count[256] = {};
    constexpr bit_places() {
        for (unsigned m = 0; m < 256; m++) {
            for (unsigned b = 0, n = 0; b < 8; b++)
                if (m >> b & 1) at[m] |= uint64_t(b) << (8 * n++), count[m]++;
        }
    }
} BIT_PLACES;

// Eight pixels a step against their left neighbours; the starts found are
// written eight at a time and the end moved by their number, so the step has
// no branch that depends on the picture (a text row's runs are a few pixels).
__attribute__((target("avx2"))) size_t row_starts_avx2(const uint32_t* r, size_t w, uint32_t* starts) {
    size_t n = 1, x = 1;
    starts[0] = 0;
    for (; x + 8 <= w; x += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x - 1));
        unsigned m = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b)))) & 0xFF;
        __m128i places = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&BIT_PLACES.at[m]));
        __m256i at = _mm256_add_epi32(_mm256_cvtepu8_epi32(places), _mm256_set1_epi32(int(x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(starts + n), at);
        n += BIT_PLACES.count[m];
    }
    for (; x < w; x++)
        if (r[x] != r[x - 1]) starts[n++] = uint32_t(x);
    starts[n] = uint32_t(w);
    return n;
}

// n pixels of one colour, eight a store (the plain loop is not vectorised at
// this level).
inline void fill_pixels(uint32_t* px, size_t n, uint32_t v) {
    typedef uint32_t pixels8 __attribute__((vector_size(32)));
    const pixels8 e = {v, v, v, v, v, v, v, v};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) memcpy(px + i, &e, sizeof e);
    for (; i < n; i++) px[i] = v;
}

struct encoding {
    uint16_t* lengths;
    uint16_t* shades;
    uint32_t* row_first;
    uint32_t* starts;
    size_t runs = 0;
};

// Writes the page's runs (room for a run per pixel) and answers where the
// palette overflowed (the page's size when it did not). Each row's runs are
// found first, then named and measured, then the row's inked stretch is
// cleared at once.
template <size_t (*row_starts)(const uint32_t*, size_t, uint32_t*)>
size_t encode_rows(run_buffers& b, encoding& e, uint32_t* px, size_t w,
                                                         size_t h, bool clear, uint32_t blank) {
    size_t k = 0;
    uint16_t* lengths = e.lengths;
    uint16_t* shades = e.shades;
    uint32_t* starts = e.starts;
    // the two colours met last, the latest first: a text row alternates
    // between two, which then skip the table
    uint32_t colour0 = px[0], colour1 = px[0];
    uint32_t shade0 = uint32_t(shade_of(b, px[0])), shade1 = shade0;
    for (size_t y = 0; y < h; y++) {
        e.row_first[y] = uint32_t(k);
        uint32_t* r = px + y * w;
        size_t n = row_starts(r, w, starts);
        for (size_t t = 0; t < n; t++) {
            uint32_t i = starts[t], j = starts[t + 1];
            uint32_t v = r[i];
            bool hit0 = v == colour0, hit1 = v == colour1;
            if (!(hit0 | hit1)) [[unlikely]] {
                int64_t s = shade_of(b, v);
                if (s < 0) {
                    if (clear) fill_pixels(r, i, blank);
                    e.runs = k;
                    return y * w + i;
                }
                colour1 = colour0, shade1 = shade0;
                colour0 = v, shade0 = uint32_t(s);
            } else {
                // the second comes first: swapped by masks, as the pair alternates run by run
                uint32_t m = hit0 ? 0 : ~0u;
                uint32_t dc = (colour0 ^ colour1) & m, ds = (shade0 ^ shade1) & m;
                colour0 ^= dc, colour1 ^= dc, shade0 ^= ds, shade1 ^= ds;
            }
            uint32_t left = j - i;
            while (left > RUN_MOST) [[unlikely]] {
                lengths[k] = uint16_t(RUN_MOST);
                shades[k++] = uint16_t(shade0);
                left -= uint32_t(RUN_MOST);
            }
            lengths[k] = uint16_t(left);
            shades[k++] = uint16_t(shade0);
        }
        // runs are whole, so a blank first or last run has ink beside it
        if (clear && (n > 1 || r[0] != blank)) {
            size_t from = r[0] == blank ? starts[1] : 0, to = r[w - 1] == blank ? starts[n - 1] : w;
            fill_pixels(r + from, to - from, blank);
        }
    }
    e.row_first[h] = uint32_t(k);
    e.runs = k;
    return w * h;
}

// Each with its row scan inlined, the wide one built for the machines that have it.
__attribute__((flatten)) size_t encode_plain(run_buffers& b, encoding& e, uint32_t* px, size_t w, size_t h, bool clear, uint32_t blank) {
    return encode_rows<row_starts_plain>(b, e, px, w, h, clear, blank);
}

__attribute__((target("avx2"), flatten)) size_t encode_avx2(run_buffers& b, encoding& e, uint32_t* px, size_t w, size_t h,
                                                   bool clear, uint32_t blank) {
    return encode_rows<row_starts_avx2>(b, e, px, w, h, clear, blank);
}

size_t encode(run_buffers& b, uint32_t* px, size_t w, size_t h, bool clear, uint32_t blank, size_t* runs) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    encoding e{b.lengths.data(), b.shades.data(), b.row_first.data(), b.starts.data()};
    size_t at = w && h ? (avx2 ? encode_avx2 : encode_plain)(b, e, px, w, h, clear, blank) : 0;
    if (!w || !h) std::fill(b.row_first.begin(), b.row_first.begin() + ptrdiff_t(h + 1), 0);
    *runs = e.runs;
    return at;
}

}  // namespace

spooler_page spooler_page::take(uint32_t* px, int width, int height, bool clear, uint32_t blank) {
    static thread_local run_buffers b;
    if (b.slot_place.empty()) b.slot_colour.assign(HASH_SLOTS, 0), b.slot_place.assign(HASH_SLOTS, 0);
    spooler_page p;
    p.width = width < 0 ? 0 : width;
    p.height = height < 0 ? 0 : height;
    size_t w = size_t(p.width), h = size_t(p.height), n = p.size();
    // room for the worst case, a run per pixel; kept between pages
    if (b.lengths.size() < n) b.lengths.resize(n), b.shades.resize(n);
    if (b.row_first.size() < h + 1) b.row_first.resize(h + 1);
    if (b.starts.size() < w + 9) b.starts.resize(w + 9);
    size_t runs = 0;
    size_t full_at = encode(b, px, w, h, clear, blank, &runs);
    if (full_at < n) {
        // the pixels as they were: the runs so far, then the rest untouched
        p.raw.resize(n);
        size_t at = 0;
        for (size_t k = 0; k < runs; k++) {
            std::fill(p.raw.begin() + ptrdiff_t(at), p.raw.begin() + ptrdiff_t(at + b.lengths[k]),
                      b.palette[b.shades[k]]);
            at += b.lengths[k];
        }
        std::copy(px + full_at, px + n, p.raw.begin() + ptrdiff_t(full_at));
        if (clear) std::fill(px + full_at, px + n, blank);
    } else {
        p.row_first.assign(b.row_first.begin(), b.row_first.begin() + ptrdiff_t(h + 1));
        p.lengths.assign(b.lengths.begin(), b.lengths.begin() + ptrdiff_t(runs));
        p.shades.assign(b.shades.begin(), b.shades.begin() + ptrdiff_t(runs));
        p.palette = b.palette;
    }
    clear_table(b);
    return p;
}

uint32_t spooler_page::operator[](size_t index) const {
    if (!raw.empty()) return raw[index];
    size_t y = index / size_t(width), x = index % size_t(width);
    for (size_t k = row_first[y]; k < row_first[y + 1]; k++) {
        if (x < lengths[k]) return palette[shades[k]];
        x -= lengths[k];
    }
    return 0;
}

std::vector<uint32_t> spooler_page::pixels() const {
    if (!raw.empty()) return raw;
    std::vector<uint32_t> out(size());
    size_t at = 0;
    for (size_t k = 0; k < lengths.size(); k++) {
        std::fill(out.begin() + ptrdiff_t(at), out.begin() + ptrdiff_t(at + lengths[k]), palette[shades[k]]);
        at += lengths[k];
    }
    return out;
}
