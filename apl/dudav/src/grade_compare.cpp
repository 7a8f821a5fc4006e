// The comparison stage of grade: one quicksort with an insertion pass, run
// over the index vector with the order of each element type written in.
#include <cstring>
#include <type_traits>
#include <utility>
#include "decquad.h"
#include "error.h"
#include "grade.h"
#include "grade_poll.h"
#include "refarith.h"
#include "root.h"

static const char SRC[] = "grade";

// Sorts s[0..n-1] by the strict total order before(x, y). Parts of at most
// five items are left to one insertion pass that finishes them all. An
// interrupt is taken every GRADE_POLL_ITEMS comparisons of a partition's
// scans and items of the insertion pass.
template <class Before> static void sort_indices(int64_t* s, uint64_t n, Before before) {
    uint64_t steps = 0;
    if (n > 4) {
        int64_t stack[64][2];  // the shorter part is taken first: log2 n pairs at most
        int depth = 0;
        int64_t lo = 0, hi = int64_t(n) - 1;
        for (;;) {
            int64_t mid = lo + (hi - lo) / 2;
            if (before(s[mid], s[lo])) std::swap(s[mid], s[lo]);
            if (before(s[hi], s[mid])) {
                std::swap(s[mid], s[hi]);
                if (before(s[mid], s[lo])) std::swap(s[mid], s[lo]);
            }
            int64_t p = s[mid];
            int64_t i = lo + 1, j = hi - 1;
            while (i <= j) {
                while (before(s[i], p)) {
                    i++;
                    if (++steps % GRADE_POLL_ITEMS == 0) grade_poll();
                }
                while (before(p, s[j])) {
                    j--;
                    if (++steps % GRADE_POLL_ITEMS == 0) grade_poll();
                }
                if (i > j) break;
                if (i < j) std::swap(s[i], s[j]);
                i++;
                j--;
            }
            bool left_long = j - lo > 4, right_long = hi - i > 4;
            if (left_long && right_long) {
                if (j - lo > hi - i) {
                    stack[depth][0] = lo; stack[depth][1] = j; depth++;
                    lo = i;
                } else {
                    stack[depth][0] = i; stack[depth][1] = hi; depth++;
                    hi = j;
                }
            } else if (left_long) {
                hi = j;
            } else if (right_long) {
                lo = i;
            } else if (depth) {
                depth--;
                lo = stack[depth][0];
                hi = stack[depth][1];
            } else {
                break;
            }
        }
    }
    if (n < 2) return;
    uint64_t best = 0, top = n - 1 < 4 ? n - 1 : 4;
    for (uint64_t k = 1; k <= top; k++)
        if (before(s[k], s[best])) best = k;
    std::swap(s[0], s[best]);
    for (uint64_t k = 2; k < n; k++) {
        if (k % GRADE_POLL_ITEMS == 0) grade_poll();
        int64_t x = s[k];
        uint64_t q = k;
        while (before(x, s[q - 1])) q--;
        memmove(s + q + 1, s + q, (k - q) * sizeof *s);
        s[q] = x;
    }
}

// Cells of c items compared item by item; ties go to the lower position.
template <class T, class Less> struct cell_order {
    const T* d;
    uint64_t c;
    bool up;
    Less less;
    bool operator()(int64_t x, int64_t y) const {
        const T* a = d + uint64_t(x) * c;
        const T* b = d + uint64_t(y) * c;
        for (uint64_t k = 0; k < c; k++) {
            if (less(a[k], b[k])) return up;
            if (less(b[k], a[k])) return !up;
        }
        return x < y;
    }
};

template <class T> struct plain_less {
    bool operator()(T a, T b) const { return a < b; }
};
// Numeric comparison: 1.0 and 1.00, and -0 and 0, are equal.
struct decimal_less {
    bool operator()(const decQuad& a, const decQuad& b) const { return dq_compare(a, b) < 0; }
};

template <class T, class Less = plain_less<T>> static void sort_cells_of(int64_t* s, uint64_t n, const void* d,
                                                                         uint64_t c, bool up) {
    cell_order<T, Less> order{static_cast<const T*>(d), c, up, Less{}};
    if (c == 1) {
        // one item per cell: the same order without the cell loop
        const T* v = static_cast<const T*>(d);
        Less less;
        if (up) sort_indices(s, n, [v, less](int64_t x, int64_t y) {
            return less(v[x], v[y]) || (!less(v[y], v[x]) && x < y);
        });
        else sort_indices(s, n, [v, less](int64_t x, int64_t y) {
            return less(v[y], v[x]) || (!less(v[x], v[y]) && x < y);
        });
        return;
    }
    sort_indices(s, n, order);
}

// Boolean cells whose bit count is not a multiple of 8: bits, first item in
// the most significant bit, 0 before 1.
static void sort_bit_cells(int64_t* s, uint64_t n, const uint8_t* d, uint64_t c, bool up) {
    auto bit = [d](uint64_t k) { return (d[k >> 3] >> (7 - (k & 7))) & 1; };
    sort_indices(s, n, [=](int64_t x, int64_t y) {
        for (uint64_t k = 0; k < c; k++) {
            int a = bit(uint64_t(x) * c + k), b = bit(uint64_t(y) * c + k);
            if (a != b) return (a < b) == up;
        }
        return x < y;
    });
}

void grade_compare_sort() {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    uint64_t c = pocket_element_count(a) / n;
    unsigned type = pocket_type(a);
    bool up = grade_direction == 1;
    bool nested = pocket_kind_of(a) == KIND_NESTED_ARRAY || type == ET_NESTED;
    bool unordered = nested || type == ET_CMPX || type == ET_RATS || type == ET_INT64;
    if (pocket_rank(a) > 1 && c != 1 && unordered) {
        // these cells have no order; a single cell needs no comparison
        if (n > 1) signal_error(ERR_DOMAIN, 0, 0, SRC, 134);
        return;
    }
    if (nested) {
        net_grade(up ? 0 : 1);
        return;
    }
    if (type == ET_CMPX || type == ET_RATS) signal_error(ERR_DOMAIN, 0, 0, SRC, 332);
    int64_t* s = static_cast<int64_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const void* d = pocket_data(a);
    switch (type) {
    case ET_BOOLEAN:
        if (c % 8 == 0) sort_cells_of<uint8_t>(s, n, d, c / 8, up);
        else sort_bit_cells(s, n, static_cast<const uint8_t*>(d), c, up);
        return;
    case ET_CHAR8: case ET_WCHAR8: sort_cells_of<uint8_t>(s, n, d, c, up); return;
    case ET_INT8: sort_cells_of<int8_t>(s, n, d, c, up); return;
    case ET_INT16: sort_cells_of<int16_t>(s, n, d, c, up); return;
    case ET_INT32: sort_cells_of<int32_t>(s, n, d, c, up); return;
    case ET_FLOAT64: sort_cells_of<double>(s, n, d, c, up); return;
    case ET_WCHAR16: sort_cells_of<uint16_t>(s, n, d, c, up); return;
    case ET_WCHAR32: sort_cells_of<uint32_t>(s, n, d, c, up); return;
    case ET_INT64: sort_cells_of<int64_t>(s, n, d, c, up); return;
    case ET_DECF_DPD: sort_cells_of<decQuad, decimal_less>(s, n, d, c, up); return;
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, 332);
    }
}
