// FrameRgn: the pixels of a region within the given distance of its edge,
// painted with a brush in the context's mix mode (XOR frames erase themselves).
#include "gdi_frame.h"

#include <algorithm>

#include "gdi_internal.h"

using namespace gdi_in;

namespace {

spans intersect(const spans& a, const spans& b) {
    spans out;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
        if (lo < hi) out.push_back({lo, hi});
        (a[i].second < b[j].second) ? i++ : j++;
    }
    return out;
}

spans subtract(const spans& a, const spans& b) {
    spans out;
    for (auto s : a) {
        int at = s.first;
        for (auto c : b) {
            if (c.second <= at || c.first >= s.second) continue;
            if (c.first > at) out.push_back({at, c.first});
            at = std::max(at, c.second);
        }
        if (at < s.second) out.push_back({at, s.second});
    }
    return out;
}

}  // namespace

int FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height) {
    dc_rec* d = dc_of(dc);
    region* g = rec<region>(rgn, HK_REGION);
    brush_rec* b = rec<brush_rec>(brush, HK_BRUSH);
    if (!d || !g || !b || width < 1 || height < 1) return 0;
    with_rop2 rop(d);
    for (auto& row : g->rows) {
        // what is left unpainted: pixels with width pixels of the region on
        // either side and height rows above and below
        spans inner;
        for (auto s : row.second)
            if (s.second - s.first > 2 * width) inner.push_back({s.first + width, s.second - width});
        for (int dy = -height; dy <= height && !inner.empty(); dy++) {
            auto other = g->rows.find(row.first + dy);
            if (other == g->rows.end()) {
                inner.clear();
                break;
            }
            inner = intersect(inner, other->second);
        }
        for (auto s : subtract(row.second, inner))
            if (!b->null) brush_span(d, b, row.first, s.first, s.second);
    }
    return 1;
}
