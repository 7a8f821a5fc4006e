// The rank operator's float64 kernel: one pass over the higher argument,
// each element combined with the item of the lower argument it meets.
#include "rank_rows.h"
#include <cstring>
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {

unsigned rank_of(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) ? pocket_rank(as_pocket(v)) : 0; }

// With `leading`, item i of `l` is used across the whole of block i; otherwise `l` is as long as a
// block and is run through again for each row. `low_left` keeps the operands in APL order, which
// matters for minus. The return is non-zero when some result is infinite or NaN.
template <class Op>
uint64_t combine(double* z, const double* h, const double* l, uint64_t rows, uint64_t block, bool leading,
                 bool low_left, Op op) {
    // exponent all ones marks an infinity or NaN: gathered without a branch
    uint64_t bad = 0;
    for (uint64_t i = 0; i < rows; i++) {
        double* zr = z + i * block;
        const double* hr = h + i * block;
        if (leading) {
            double x = l[i];
            if (low_left)
                for (uint64_t j = 0; j < block; j++) zr[j] = op(x, hr[j]);
            else
                for (uint64_t j = 0; j < block; j++) zr[j] = op(hr[j], x);
        } else if (low_left) {
            for (uint64_t j = 0; j < block; j++) zr[j] = op(l[j], hr[j]);
        } else {
            for (uint64_t j = 0; j < block; j++) zr[j] = op(hr[j], l[j]);
        }
        const uint64_t* bits = reinterpret_cast<const uint64_t*>(zr);
        // An exponent of 0x7FF plus 1 is 0x800, which shifts down to 1; the largest finite
        // exponent, 0x7FE, gives 0x7FF and shifts down to 0.
        for (uint64_t j = 0; j < block; j++) bad |= (((bits[j] >> 52) & 0x7FF) + 1) >> 11;
    }
    return bad;
}

}  // namespace

// `axes` lists the n axes of the higher-rank argument that the lower one lies along. Whatever this
// kernel cannot do returns 0 with both arguments intact.
int rank_rows_float(unsigned code, const uint32_t* axes, unsigned n) {
    if (code != TK_PLUS && code != TK_MINUS && code != TK_TIMES && code != TK_UPSTILE && code != TK_DOWNSTILE)
        return 0;
    word lw = Larg.pocket, rw = Rarg.pocket;
    unsigned lr = rank_of(lw), rr = rank_of(rw);
    if (!lr || !rr || n == 0) return 0;
    if (pocket_type(as_pocket(lw)) != ET_FLOAT64 || pocket_type(as_pocket(rw)) != ET_FLOAT64) return 0;
    bool low_left = lr <= rr;
    if (lr == rr) return 0;
    pocket* high = as_pocket(low_left ? rw : lw);
    unsigned hr = pocket_rank(high);
    // For a higher rank of 3 and n = 2, axes 0 1 are leading and 1 2 trailing; 0 2 is neither and
    // is declined, as its items do not fall into contiguous blocks.
    bool leading = true, trailing = true;
    for (unsigned i = 0; i < n; i++) {
        leading &= axes[i] == i;
        trailing &= axes[i] == hr - n + i;
    }
    if (!leading && !trailing) return 0;
    uint64_t low_count = 1, total = 1;
    for (unsigned i = 0; i < n; i++) low_count *= high->w[axes[i]];
    for (unsigned i = 0; i < hr; i++) total *= high->w[i];
    // Besides declining empty arrays, this keeps low_count from being 0 in the divisions below.
    if (total == 0) return 0;
    // The shape is copied out because `high` may be stale once the allocation has run.
    uint64_t shape[16];
    memcpy(shape, high->w, hr * sizeof(uint64_t));
    pocket* z = pocket_alloc_shaped(ET_FLOAT64, hr, shape);
    // the allocation may have moved the arguments: read them again
    const double* h = static_cast<const double*>(pocket_data(as_pocket(low_left ? Rarg.pocket : Larg.pocket)));
    const double* l = static_cast<const double*>(pocket_data(as_pocket(low_left ? Larg.pocket : Rarg.pocket)));
    double* zd = static_cast<double*>(pocket_data(z));
    // For shape 2 3 4, leading axis 0 gives 2 rows of 12, each with one low item; trailing axis 2
    // gives 6 rows of 4, each using all 4 low items.
    uint64_t rows = leading ? low_count : total / low_count, block = leading ? total / low_count : low_count;
    uint64_t bad;
    switch (code) {
        case TK_PLUS: bad = combine(zd, h, l, rows, block, leading, low_left, [](double a, double b) { return a + b; }); break;
        case TK_MINUS: bad = combine(zd, h, l, rows, block, leading, low_left, [](double a, double b) { return a - b; }); break;
        case TK_TIMES: bad = combine(zd, h, l, rows, block, leading, low_left, [](double a, double b) { return a * b; }); break;
        case TK_UPSTILE: bad = combine(zd, h, l, rows, block, leading, low_left, [](double a, double b) { return a > b ? a : b; }); break;
        default: bad = combine(zd, h, l, rows, block, leading, low_left, [](double a, double b) { return a < b ? a : b; }); break;
    }
    // One infinity or NaN discards the whole result. Rslt and the arguments have not been changed
    // yet, so the caller can compute the case another way.
    if (bad) {
        word dead = as_word(z);
        release_slot(&dead);
        return 0;
    }
    // The old result is released once the new one is complete; the arguments stay in their
    // registers for the caller.
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}
