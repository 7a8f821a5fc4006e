// The rank operator f⍤k: the rank-argument and frame checks, the dispatch to
// the shortcuts, and the general definition (f applied to enclosed cells
// through each, the results mixed).
#include <cstring>
#include <initializer_list>
#include "accessor.h"
#include "arrutil.h"
#include "enclose.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "op.h"
#include "rank.h"
#include "root.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"

rank_spec_record rank_spec;

namespace {

constexpr int MSG_FRAMES_MATCH = 52;

int effective_rank(int k, unsigned r) {
    if (k >= 0) return k < int(r) ? k : int(r);
    return int(r) + k > 0 ? int(r) + k : 0;
}

}  // namespace

unsigned rank_of(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) ? pocket_rank(as_pocket(v)) : 0; }

// An item of a simple numeric array as a double (int64 and float64 read as
// such; other types are not asked for).
double numeric_item(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) return static_cast<const double*>(pocket_data(p))[i];
    return double(element_int(pocket_data(p), t, i));
}

// One item of the rank argument or of a transpose's axes: an integer that
// fits 32 bits, as its narrowest type would hold it.
int small_int_item(pocket* p, uint64_t i, unsigned line) {
    unsigned t = pocket_type(p);
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64) {
        double v = numeric_item(p, i);
        if (v >= INT32_MIN && v <= INT32_MAX && v == double(int64_t(v))) return int(v);
    }
    signal_error(ERR_DOMAIN, 0, 0, "rank", line);
}

static void rank_spec_parse(bool dyadic) {
    word k = tp_word(PFUNCTION, TP_RIGHT);
    if (!operand_is_value(k, 1)) signal_error(ERR_SYNTAX, 0, 0, "rank", 769);
    while (is_token_pocket(k) && tp_word(k, TP_CODE) == TK_NSREF) k = tp_word(k, TP_LEFT);
    if (!is_pocket_word(k) || !pocket_is_array(as_pocket(k))) signal_error(ERR_DOMAIN, 0, 0, "rank", 770);
    pocket* p = as_pocket(k);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, "rank", 771);
    uint64_t n = pocket_rank(p) ? p->w[0] : 1;
    if (n < 1 || n > 3) signal_error(ERR_LENGTH, 0, 0, "rank", 773);
    if (!is_shared(p)) squeeze_array(p);
    int v[3];
    for (uint64_t i = 0; i < n; i++) v[i] = small_int_item(p, i, 780);
    if (n == 1) rank_spec = {v[0], v[0], v[0]};
    else if (n == 2) rank_spec = {v[1], v[0], v[1]};
    else rank_spec = {v[0], v[1], v[2]};
    if (!dyadic) {
        rank_spec.monadic = effective_rank(rank_spec.monadic, rank_of(Rarg.pocket));
        return;
    }
    unsigned p_rank = rank_of(Larg.pocket), q_rank = rank_of(Rarg.pocket);
    rank_spec.left = effective_rank(rank_spec.left, p_rank);
    rank_spec.right = effective_rank(rank_spec.right, q_rank);
    unsigned lf = p_rank - unsigned(rank_spec.left), rf = q_rank - unsigned(rank_spec.right);
    if (lf == 0 || rf == 0) return;
    if (lf != rf) signal_error(ERR_RANK, 0, 0, "rank", 802);
    for (unsigned i = 0; i < lf; i++)
        if (as_pocket(Larg.pocket)->w[i] != as_pocket(Rarg.pocket)->w[i])
            signal_error(ERR_LENGTH, MSG_FRAMES_MATCH, 0, "rank", 803);
}

// Rarg -> Rslt: the argument's cells of rank k enclosed, as ⊂[last k axes]
// would (a rank-0 enclosure of a nested array encloses each item).
void enclose_cells(unsigned k) {
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v)) || (k == 0 && pocket_type(as_pocket(v)) != ET_NESTED))
        return move_register_to_result(Rarg);
    unsigned r = pocket_rank(as_pocket(v)), axes[MAX_RANK];
    for (unsigned i = 0; i < k; i++) axes[i] = r - k + i;
    enclose_axis_cells(axes, k);
}

// The register's argument replaced by its enclosed cells.
static void enclose_register_cells(reg_slot& target, unsigned k) {
    if (&target != &Rarg) {
        // Rarg is parked while the other argument passes through it
        temps_node hold;
        temps_push(&hold, is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr);
        hold.pocket = Rarg.pocket;
        Rarg.pocket = target.pocket;
        Rarg.accessor = 0;
        target.pocket = 0;
        target.accessor = 0;
        enclose_cells(k);
        target.pocket = take_slot(&Rslt.pocket);
        temps_pop(&hold);
        Rarg.pocket = hold.pocket;
        return;
    }
    Rarg.accessor = 0;
    enclose_cells(k);
    Rarg.pocket = take_slot(&Rslt.pocket);
}

static void rank_general_finish() {
    operator_frame_top(TK_RANK);
    operator_frame_pop();
    release_register(Rarg);
    Rarg.pocket = take_slot(&Rslt.pocket);
    Rslt.accessor = 0;
    mix_nested(PROTO_INSTANTIATE);
    release_register(Rarg);
}

// The general definition: ↑ (or ⊃ from ⎕ML 2, the same mix) of f¨ over the
// enclosed cells. The each runs under a frame of our own so that a defined
// operand comes back through the machine to rank_general_finish.
void rank_general(bool dyadic) {
    Rslt.accessor = 0;
    enclose_register_cells(Rarg, unsigned(dyadic ? rank_spec.right : rank_spec.monadic));
    if (dyadic) enclose_register_cells(Larg, unsigned(rank_spec.left));
    pocket* f = operator_frame_push(TK_RANK, 1, 0);
    of_ref(f, 1) = PFUNCTION;
    PFUNCTION = 0;
    pocket* e = token_pocket_new(TK_EACH);
    word g = tp_word(of_ref(si_top(), 1), TP_LEFT);
    if (is_pocket_word(g)) add_ref(as_pocket(g));
    pword(e, TP_LEFT) = g;
    PFUNCTION = as_word(e);
    apply_function(0);
    // a primitive operand returns here; a defined one comes back through the machine
    rank_general_finish();
}

void rank_apply(int resuming) {
    if (resuming) return rank_general_finish();
    for (int r : {REG_LARG, REG_RARG})
        if (is_pocket_word(reg(r).pocket) && pocket_kind_of(as_pocket(reg(r).pocket)) == KIND_PLACEHOLDER)
            resolve_value_default(&reg(r).pocket);
    bool dyadic = is_pocket_word(Larg.pocket);
    rank_spec_parse(dyadic);
    word f = tp_word(PFUNCTION, TP_LEFT);
    if (operand_is_value(f, 1)) signal_error(ERR_SYNTAX, 0, 0, "rank", 863);
    while (is_token_pocket(f) && tp_word(f, TP_CODE) == TK_NSREF) f = tp_word(f, TP_LEFT);
    if (dyadic ? rank_dyadic_shortcut(f) : rank_monadic_shortcut(f)) return;
    rank_general(dyadic);
}
