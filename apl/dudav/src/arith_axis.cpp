// A f[k] B for a dyadic scalar function: the lower-rank argument is extended
// along the axes k of the other, then the ordinary dyadic driver runs.
#include "op.h"
#include "arith.h"
#include "axis.h"
#include "error.h"
#include "evaluator.h"
#include "match.h"
#include "structural.h"

namespace {
inline unsigned rank_of(word v) {
    return is_pocket_word(v) && pocket_is_array(as_pocket(v)) ? pocket_rank(as_pocket(v)) : 0;
}
inline uint64_t extent(word v, unsigned k) { return as_pocket(v)->w[k]; }
}  // namespace

void scalar_axis_apply(unsigned count, const uint32_t* axes_in) {
    unsigned lr = rank_of(Larg.pocket), rr = rank_of(Rarg.pocket);
    bool left_low = lr <= rr;  // equal ranks: the right argument is the higher one
    unsigned high_rank = left_low ? rr : lr;
    unsigned n = left_low ? lr : rr;
    uint32_t axes[AXIS_LIST_MAX];
    if (axes_in) {
        if (count > AXIS_LIST_MAX) signal_error(ERR_RANK, 0, 0, "arith", 1957);
        for (unsigned i = 0; i < count; i++) axes[i] = axes_in[i];
    } else {
        count = axis_to_index_list(axes, high_rank);
    }
    if (count != n) signal_error(ERR_RANK, 0, 0, "arith", 1957);
    if (n == 0) {
        dyadic_scalar_apply();
        return;
    }
    // L and H are parked while the extension is built
    temps_node low, high;
    reg_slot& low_reg = left_low ? Larg : Rarg;
    reg_slot& high_reg = left_low ? Rarg : Larg;
    temps_push(&low, as_pocket(low_reg.pocket));
    temps_push(&high, as_pocket(high_reg.pocket));
    low_reg.pocket = high_reg.pocket = 0;
    low_reg.accessor = high_reg.accessor = 0;

    axis_mask(n, axes);
    for (unsigned i = n; i-- > 0;)
        if (extent(low.pocket, i) != extent(high.pocket, axes[i])) signal_error(ERR_LENGTH, 0, 0, "arith", 1981);

    bool trailing = true;
    for (unsigned i = 0; i < n; i++)
        if (axes[i] != high_rank - n + i) trailing = false;
    uint32_t perm[AXIS_LIST_MAX];
    uint64_t target[AXIS_LIST_MAX];
    if (trailing) {
        for (unsigned j = 0; j < high_rank; j++) target[j] = extent(high.pocket, j);
    } else {
        uint32_t used = 0;
        for (unsigned i = 0; i < n; i++) used |= 1u << axes[i];
        unsigned j = 0;
        for (unsigned a = 0; a < high_rank; a++)
            if (!(used & (1u << a))) perm[j++] = a;
        for (unsigned i = 0; i < n; i++) perm[j++] = axes[i];
        for (unsigned k = 0; k < high_rank; k++) target[k] = extent(high.pocket, perm[k]);
    }
    // the lower argument cycled to the target shape, then its axes brought
    // back into the higher argument's order
    Rarg.pocket = low.pocket;
    low.pocket = 0;
    reshape_array(high_rank, target, PROTO_KEEP);
    release_register(Rarg);
    if (!trailing) {
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        transpose_core(perm);
        release_register(Rarg);
    }
    low.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    low_reg.pocket = low.pocket;
    high_reg.pocket = high.pocket;
    temps_pop(&high);
    temps_pop(&low);
    dyadic_scalar_apply();
    release_register(Larg);
    release_register(Rarg);
}
