// The rank operator's squad kernel: scalar indices, one per cell, each
// selecting a major cell of its cell, copied whole without enclosing cells.
#include "rank_rows.h"
#include <cstring>
#include "enclose.h"
#include "error.h"
#include "match.h"
#include "pocket.h"
#include "rank.h"
#include "root.h"
#include "structural.h"
#include "sysvars.h"

namespace {

// Every index checked before anything is copied.
void check_indices(pocket* l, uint64_t n, uint64_t d, int io) {
    unsigned t = pocket_type(l);
    if (t == ET_BOOLEAN) {
        // all ones under origin 1; under origin 0 a one needs a second major cell
        const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(l));
        bool any_zero = false, any_one = false;
        for (uint64_t i = 0; i < n; i++) {
            bool b = (bits[i >> 3] >> (7 - (i & 7))) & 1;
            any_zero |= !b;
            any_one |= b;
        }
        if (io == 1 && any_zero) signal_error(ERR_INDEX, 0, 0, "rank_template", 12);
        if (io == 0 && d <= 1 && any_one) signal_error(ERR_INDEX, 0, 0, "rank_template", 18);
        return;
    }
    int32_t lo[2] = {}, hi[2] = {};
    vector_max_min(t, n, pocket_data(l), lo, hi);
    int64_t mn = t == ET_INT8 ? *reinterpret_cast<int8_t*>(lo) : t == ET_INT16 ? *reinterpret_cast<int16_t*>(lo) : lo[0];
    int64_t mx = t == ET_INT8 ? *reinterpret_cast<int8_t*>(hi) : t == ET_INT16 ? *reinterpret_cast<int16_t*>(hi) : hi[0];
    if (mn < io || mx > int64_t(d) - 1 + io) signal_error(ERR_INDEX, 0, 0, "rank", t == ET_INT8 ? 574 : t == ET_INT16 ? 575 : 576);
}

}  // namespace

int rank_squad_cells(unsigned b) {
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned lt = pocket_type(l);
    if (!(lt == ET_BOOLEAN || lt == ET_INT8 || lt == ET_INT16 || lt == ET_INT32)) return 0;
    unsigned q = pocket_rank(r), fr = q - b;
    uint64_t frames = 1, m = 1;
    for (unsigned i = 0; i < fr; i++) frames *= r->w[i];
    for (unsigned i = fr + 1; i < q; i++) m *= r->w[i];
    uint64_t d = r->w[fr];
    // empty selections keep the prototypes the general definition gives them
    if (frames == 0 || m == 0) return 0;
    if (d == 0) signal_error(ERR_INDEX, 0, 0, "rank", 574);
    int io = current_io();
    check_indices(l, frames, d, io);
    uint64_t shape[16];
    unsigned zr = 0;
    for (unsigned i = 0; i < q; i++)
        if (i != fr) shape[zr++] = r->w[i];
    pocket* z = pocket_alloc_shaped(pocket_type(r), zr, shape);
    if (pocket_type(z) == ET_BOOLEAN) memset(pocket_data(z), 0, (frames * m + 7) / 8);
    // the allocation may have moved the arguments
    l = as_pocket(Larg.pocket);
    r = as_pocket(Rarg.pocket);
    for (uint64_t f = 0; f < frames; f++) {
        uint64_t k = uint64_t(int64_t(numeric_item(l, f)) - io);
        copy_elements(z, f * m, r, (f * d + k) * m, m);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    if (pocket_type(z) == ET_NESTED) nested_content_kind(&Rslt.pocket);
    return 1;
}
