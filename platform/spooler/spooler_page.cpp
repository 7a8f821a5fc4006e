// Pages kept by runs of one colour: made from a drawn surface at the end of
// each page, read back pixel by pixel or whole.
#include "spooler_page.h"

#include <algorithm>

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
};

// The run of v that starts at i ends before the answer (at most at end).
inline __attribute__((always_inline)) size_t run_end(const uint32_t* px, size_t i, size_t end, uint32_t v) {
    // most runs of a text row end within a few pixels
    size_t j = i + 1, first = std::min(end, i + 8);
    while (j < first && px[j] == v) j++;
    if (j < first) return j;
    // blank stretches pass sixteen pixels a step, in wide vectors where the machine has them
    while (j + 16 <= end) {
        uint32_t diff = 0;
        for (int k = 0; k < 16; k++) diff |= px[j + size_t(k)] ^ v;
        if (diff) break;
        j += 16;
    }
    while (j < end && px[j] == v) j++;
    return j;
}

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

// Writes the page's runs into the buffers (room for a run per pixel) and
// answers where the palette overflowed (the page's size when it did not).
__attribute__((target_clones("avx2", "default"))) size_t encode(run_buffers& b, uint32_t* px, size_t w, size_t h,
                                                                  bool clear, uint32_t blank, size_t* runs) {
    uint16_t* lengths = b.lengths.data();
    uint16_t* shades = b.shades.data();
    uint32_t* row_first = b.row_first.data();
    size_t k = 0;
    // the two colours met last (a text row alternates between two) skip the table
    uint32_t last_colour[2] = {0, 0};
    int64_t last_shade[2] = {-1, -1};
    for (size_t y = 0; y < h; y++) {
        row_first[y] = uint32_t(k);
        size_t i = y * w, end = i + w;
        while (i < end) {
            uint32_t v = px[i];
            size_t j = run_end(px, i, std::min(end, i + RUN_MOST), v);
            int64_t s;
            if (last_colour[0] == v && last_shade[0] >= 0) {
                s = last_shade[0];
            } else if (last_colour[1] == v && last_shade[1] >= 0) {
                s = last_shade[1];
                std::swap(last_colour[0], last_colour[1]), std::swap(last_shade[0], last_shade[1]);
            } else if ((s = shade_of(b, v)) < 0) {
                *runs = k;
                return i;
            } else {
                last_colour[1] = last_colour[0], last_shade[1] = last_shade[0];
                last_colour[0] = v, last_shade[0] = s;
            }
            lengths[k] = uint16_t(j - i);
            shades[k++] = uint16_t(s);
            if (clear && v != blank)
                for (size_t q = i; q < j; q++) px[q] = blank;
            i = j;
        }
    }
    row_first[h] = uint32_t(k);
    *runs = k;
    return w * h;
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
