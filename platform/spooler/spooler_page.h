// A printed page as the spooler keeps it: each row as runs of one colour,
// each run two 16-bit words (its length and its colour's place in the page's
// palette), so a job of many mostly white pages holds little memory (a full
// surface per page is fresh memory the system must clear, which costs more
// than the drawing). A page of more colours than a palette holds keeps its
// pixels as they are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct spooler_page {
    int width = 0, height = 0;
    std::vector<uint32_t> row_first;   // each row's first run, and the number of runs last
    std::vector<uint16_t> lengths;     // pixels of each run, rows left to right
    std::vector<uint16_t> shades;      // each run's colour in the palette
    std::vector<uint32_t> palette;     // 0xAARRGGBB
    std::vector<uint32_t> raw;         // the pixels themselves when the palette overflowed

    // The page of a surface, top row first; take leaves every pixel `blank`
    // when clear is set (one pass where keeping and clearing took two).
    static spooler_page from(const uint32_t* pixels, int width, int height);
    static spooler_page take(uint32_t* pixels, int width, int height, bool clear, uint32_t blank);
    size_t size() const { return size_t(width) * size_t(height); }
    size_t runs() const { return lengths.size(); }
    uint32_t operator[](size_t index) const;
    std::vector<uint32_t> pixels() const;
};
