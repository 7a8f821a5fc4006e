// The rank operator's index-of kernel: ⍳⍤1 0 searches each row of the left
// argument for its scalar of the right in place, without enclosing rows.
#include <cmath>
#include <cstring>
#include "bitcount.h"
#include "match.h"
#include "pocket.h"
#include "rank.h"
#include "rank_rows.h"
#include "root.h"
#include "sysvars.h"
#include "util.h"

namespace {

inline bool bit_at(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }

// The narrowest integer type that holds every index up to `top`.
unsigned index_type(uint64_t top) {
    // The switch in store_index must cover the same four types. A top of 127 gives int8, 128 gives
    // int16, and past 2147483647 the indices become doubles.
    return top <= 127 ? ET_INT8 : top <= 32767 ? ET_INT16 : top <= 2147483647u ? ET_INT32 : ET_FLOAT64;
}

// `t` has to be the type `z` was allocated with, and `v` no larger than the top given to
// index_type, or the narrowing casts would lose digits.
void store_index(pocket* z, unsigned t, uint64_t i, uint64_t v) {
    void* d = pocket_data(z);
    switch (t) {
        case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v); break;
        case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v); break;
        case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(v); break;
        default: static_cast<double*>(d)[i] = double(v); break;
    }
}

// The first position of `row` equal to `v`, n when none.
template <class T> uint64_t first_of(const T* row, uint64_t n, T v) {
    for (uint64_t j = 0; j < n; j++)
        if (row[j] == v) return j;
    return n;
}

// float64: tolerant under a non-zero ⎕CT; under ⎕CT 0 exact, with ¯0 and 0
// one value (a comparison of numbers, not of bit patterns).
uint64_t first_real(const double* row, uint64_t n, double v, double ct) {
    // Number equality makes ¯0 match 0; comparing the 8 bytes as first_of does for integers would
    // not.
    if (ct == 0) return first_of(row, n, v);
    for (uint64_t j = 0; j < n; j++) {
        double x = row[j];
        if (x == v) return j;
        double m = std::fabs(x) > std::fabs(v) ? std::fabs(x) : std::fabs(v);
        // The margin scales with the larger magnitude: with ct 1E¯14 and values near 1000000 it is
        // about 1E¯8. A search for 0 therefore finds zeros and not merely small numbers.
        if (std::fabs(x - v) <= ct * m) return j;
    }
    return n;
}

}  // namespace

// Returning 0 declines the case with registers untouched, so the general definition can still run.
// It relies on rank_spec_parse having checked the frames: a right argument that is not a scalar
// has one item for each row of the left.
int rank_index_of_cells(unsigned a, unsigned b) {
    if (a != 1 || b != 0) return 0;
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket))) return 0;
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) return 0;
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned p = pocket_rank(l);
    if (p < 2) return 0;
    unsigned lt = pocket_type(l), rt = pocket_type(r);
    // The last axis is the row searched and the axes before it count the rows: shape 2 3 4 gives n
    // = 4 and rows = 6.
    uint64_t n = l->w[p - 1], rows = 1;
    for (unsigned k = 0; k + 1 < p; k++) rows *= l->w[k];
    // A step of 0 makes a scalar right argument serve every row.
    uint64_t rstep = pocket_rank(r) ? 1 : 0;
    uint64_t io = uint64_t(index_origin());
    int bit = -1;
    if (lt == ET_BOOLEAN) {
        // Identity with a shared scalar tells which bit to look for; other right arguments to a
        // Boolean left are declined.
        if (r == shared_one()) bit = 1;
        else if (r == shared_zero()) bit = 0;
        else return 0;
    } else {
        // The search compares stored elements directly, so both sides need one type: int8 against
        // int16 is declined even where the values agree.
        if (lt != rt) return 0;
        switch (lt) {
            case ET_INT8: case ET_WCHAR8: case ET_CHAR8: case ET_INT16: case ET_WCHAR16:
            case ET_INT32: case ET_WCHAR32: case ET_FLOAT64: case ET_NESTED: break;
            default: return 0;
        }
        if (pocket_kind_of(l) != pocket_kind_of(r)) return 0;
    }
    // An item not found yields n + io, the largest result possible, so that sets the type: n = 127
    // fits int8 under origin 0 but needs int16 under origin 1.
    unsigned zt = index_type(n + io);
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k + 1 < p; k++) shape[k] = l->w[k];
    temps_node hold;
    // The result stays registered as a temporary through the loop because arrays_match may move
    // pockets; it is reached through hold.pocket each time, not through a saved pointer.
    temps_push(&hold, pocket_alloc_shaped(zt, p - 1, shape));
    double ct = lt == ET_FLOAT64 ? current_ct() : 0;
    for (uint64_t i = 0; i < rows; i++) {
        l = as_pocket(Larg.pocket);
        r = as_pocket(Rarg.pocket);
        uint64_t at;
        if (bit >= 0) {
            // the first bit of the value: the run of the other value before it
            uint64_t start = i * n;
            // Rows are packed without padding, so one may start inside a byte: i = 2 with n = 5
            // starts at bit 10, which is byte 1, offset 2.
            const uint8_t* d = static_cast<const uint8_t*>(pocket_data(l)) + (start >> 3);
            at = n ? bits_leading_run_length(n, d, bit, unsigned(start & 7)) : 0;
            if (at > n) at = n;
        } else {
            const uint8_t* ld = static_cast<const uint8_t*>(pocket_data(l));
            const uint8_t* rd = static_cast<const uint8_t*>(pocket_data(r));
            uint64_t k = i * rstep;
            // Nested items are given width 0 to reach the default case; by their word size they
            // could be taken for doubles. After the type check above, width 8 means float64.
            switch (element_type_table[lt].bytes * (lt == ET_NESTED ? 0 : 1)) {
                case 1: at = first_of(reinterpret_cast<const uint8_t*>(ld) + i * n, n, rd[k]); break;
                case 2: at = first_of(reinterpret_cast<const uint16_t*>(ld) + i * n, n, reinterpret_cast<const uint16_t*>(rd)[k]); break;
                case 4: at = first_of(reinterpret_cast<const uint32_t*>(ld) + i * n, n, reinterpret_cast<const uint32_t*>(rd)[k]); break;
                case 8: at = first_real(reinterpret_cast<const double*>(ld) + i * n, n, reinterpret_cast<const double*>(rd)[k], ct); break;
                default: {
                    // nested items by match; the match may move the arguments
                    at = n;
                    for (uint64_t j = 0; j < n; j++) {
                        word x = static_cast<const word*>(pocket_data(as_pocket(Larg.pocket)))[i * n + j];
                        word y = static_cast<const word*>(pocket_data(as_pocket(Rarg.pocket)))[k];
                        // Identical words match at once; arrays_match is called just when both are
                        // pockets.
                        if (x == y || (is_pocket_word(x) && is_pocket_word(y) && arrays_match(as_pocket(x), as_pocket(y)))) {
                            at = j;
                            break;
                        }
                    }
                }
            }
        }
        // With n = 4 and origin 1, a hit at position 2 stores 3 and a miss stores 5.
        store_index(as_pocket(hold.pocket), zt, i, at + io);
    }
    temps_pop(&hold);
    pocket* z = as_pocket(hold.pocket);
    // The type was chosen for the worst case, so the indices actually found may fit a narrower
    // one.
    if (zt == ET_FLOAT64) squeeze_array(z);
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    return 1;
}
