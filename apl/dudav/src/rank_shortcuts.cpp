// The rank operator's shortcuts: f on every cell computed by one primitive on
// the whole arguments (with an axis, a reshape or an axis list), or by a kernel.
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "catenate.h"
#include "error.h"
#include "match.h"
#include "op.h"
#include "rank.h"
#include "rank_rows.h"
#include "replicate.h"
#include "root.h"
#include "structural.h"
#include "sysvars.h"
#include "take.h"
#include "tokens.h"

namespace {

constexpr int MSG_RANK_LIMIT = 46;

bool scalar_dyadic_code(word f) { return (f >= TK_PLUS && f <= TK_CIRCLE) || (f >= TK_OR && f <= TK_NOT_EQUAL); }

// The register's argument reshaped to the given extents.
void reshape_register(reg_slot& target, unsigned n, const uint64_t* extents) {
    Rarg.accessor = 0;
    if (&target == &Rarg) {
        reshape_array(n, extents, 0);
        release_register(Rarg);
        Rarg.pocket = take_slot(&Rslt.pocket);
        return;
    }
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = take_slot(&Rarg.pocket);
    Rarg.pocket = take_slot(&target.pocket);
    target.accessor = 0;
    reshape_array(n, extents, 0);
    release_register(Rarg);
    temps_pop(&hold);
    Rarg.pocket = hold.pocket;
    target.pocket = take_slot(&Rslt.pocket);
}

// f a scalar dyadic primitive: one call of the scalar function, the argument
// of lower rank matched with listed axes of the other.
void rank_scalar_dyadic(word code) {
    unsigned p = rank_of(Larg.pocket), q = rank_of(Rarg.pocket);
    unsigned a = unsigned(rank_spec.left), b = unsigned(rank_spec.right);
    if (a && b) {
        if (a != b) signal_error(ERR_RANK, 0, 0, "rank", 390);
        for (unsigned i = 0; i < a; i++)
            if (as_pocket(Larg.pocket)->w[p - a + i] != as_pocket(Rarg.pocket)->w[q - b + i])
                signal_error(ERR_LENGTH, 0, 0, "rank", 391);
    }
    uint32_t axes[MAX_RANK];
    uint64_t ext[MAX_RANK];
    unsigned n = 0;
    bool left_cell = a == p && a != 0, right_cell = b == q && b != 0;
    // a reshape beyond the largest rank: the cells are taken one by one
    if (((left_cell && b == 0) || (right_cell && a == 0)) && p + q > MAX_RANK) return rank_general(true);
    release_slot(&PFUNCTION);
    PFUNCTION = code;
    if (left_cell && b == 0 && q != 0) {
        for (unsigned i = 0; i < q; i++) ext[i] = as_pocket(Rarg.pocket)->w[i];
        for (unsigned i = 0; i < p; i++) ext[q + i] = as_pocket(Larg.pocket)->w[i];
        reshape_register(Larg, p + q, ext);
        for (unsigned i = 0; i < q; i++) axes[n++] = i;
    } else if (left_cell && b != 0 && q != b) {
        for (unsigned i = 0; i < p; i++) axes[n++] = q - p + i;
    } else if (right_cell && a == 0 && p != 0) {
        for (unsigned i = 0; i < p; i++) ext[i] = as_pocket(Larg.pocket)->w[i];
        for (unsigned i = 0; i < q; i++) ext[p + i] = as_pocket(Rarg.pocket)->w[i];
        reshape_register(Rarg, p + q, ext);
        for (unsigned i = 0; i < p; i++) axes[n++] = i;
    } else if (right_cell && a != 0 && p != a) {
        for (unsigned i = 0; i < q; i++) axes[n++] = p - q + i;
    } else if (a == 0 && p != 0 && b != 0 && q != b) {
        for (unsigned i = 0; i < p; i++) axes[n++] = i;
    } else if (b == 0 && q != 0 && a != 0 && p != a) {
        for (unsigned i = 0; i < q; i++) axes[n++] = i;
    } else {
        dyadic_scalar_apply();
        release_register(Larg);
        release_register(Rarg);
        release_slot(&PFUNCTION);
        return;
    }
    if (!rank_rows_float(unsigned(code), axes, n)) scalar_axis_apply(n, axes);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
}

// Monadic , (table 0) and ⍪ (table 1): the cells reshaped in place of order.
void rank_ravel(int table) {
    unsigned r = rank_of(Rarg.pocket), k = unsigned(rank_spec.monadic);
    uint64_t ext[MAX_RANK + 2];
    unsigned n = 0;
    for (unsigned i = 0; i < r - k; i++) ext[n++] = as_pocket(Rarg.pocket)->w[i];
    uint64_t rest = 1;
    if (table) {
        ext[n++] = k ? as_pocket(Rarg.pocket)->w[r - k] : 1;
        for (unsigned i = r - k + 1; i < r; i++) rest *= as_pocket(Rarg.pocket)->w[i];
    } else {
        for (unsigned i = r - k; i < r; i++) rest *= as_pocket(Rarg.pocket)->w[i];
    }
    ext[n++] = rest;
    if (n > MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, "rank", 350);
    Rarg.accessor = 0;
    reshape_array(n, ext, 0);
    release_register(Rarg);
    release_slot(&PFUNCTION);
}

// A / ⌿ \ ⍀ without an operand, as the left operand reaches us: its code.
word bare_code(word f) {
    if (f < SMALL_CODE_LIMIT) return f;
    if (is_token_pocket(f) && !(as_pocket(f)->flags & TP_TRAIN_FLAG) && !tp_word(f, TP_LEFT)) {
        word c = tp_word(f, TP_CODE);
        if (c >= TK_SLASH && c <= TK_SLOPE_BAR) return c;
    }
    return 0;
}

// The left argument of the structural shortcuts: a simple numeric scalar or
// vector of the listed types, a single cell.
bool simple_small_left(unsigned p) {
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket))) return false;
    pocket* l = as_pocket(Larg.pocket);
    unsigned t = pocket_type(l);
    if (!(t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64)) return false;
    return p <= 1 && unsigned(rank_spec.left) == p;
}

uint64_t item_count(word v) {
    pocket* p = as_pocket(v);
    return pocket_rank(p) ? pocket_element_count(p) : 1;
}


// Dyadic ↑ (drop 0) or ↓ (drop 1) on the cells: one call with a left
// argument that names every axis, the frame axes left whole.
void rank_take_drop(int drop) {
    unsigned r = rank_of(Rarg.pocket), c = unsigned(rank_spec.right);
    uint64_t n = item_count(Larg.pocket);
    if (n > c) signal_error(ERR_RANK, 0, 0, "rank", 465);
    pocket* v = pocket_alloc(ET_FLOAT64, 1, r);
    v->w[0] = r;
    double* d = static_cast<double*>(pocket_data(v));
    pocket* l = as_pocket(Larg.pocket);
    pocket* a = as_pocket(Rarg.pocket);
    for (unsigned i = 0; i < r; i++) {
        if (i < r - c) d[i] = drop ? 0 : double(a->w[i]);
        else if (i < r - c + n) d[i] = numeric_item(l, i - (r - c));
        else d[i] = drop ? 0 : double(a->w[i]);
    }
    release_register(Larg);
    Larg.pocket = as_word(v);
    release_slot(&PFUNCTION);
    if (drop) dyadic_drop();
    else dyadic_take();
    release_register(Larg);
    release_register(Rarg);
}

// Dyadic ⍉ on the cells: the frame axes stay, the cell axes move as L says.
void rank_transpose() {
    unsigned r = rank_of(Rarg.pocket), c = unsigned(rank_spec.right);
    pocket* l = as_pocket(Larg.pocket);
    if (item_count(Larg.pocket) != c) signal_error(ERR_LENGTH, 0, 0, "rank", 516);
    if (!is_shared(l)) squeeze_array(l);
    bool boolean = pocket_type(l) == ET_BOOLEAN;
    int io = current_io();
    uint32_t axes[MAX_RANK];
    for (unsigned i = 0; i < r - c; i++) axes[i] = i;
    for (unsigned j = 0; j < c; j++) {
        int x = small_int_item(l, j, 526);
        if (x < -128 || x > 127) signal_error(ERR_DOMAIN, 0, 0, "rank", 526);
        if (x < io || x >= io + int(c)) signal_error(ERR_RANK, 0, 0, "rank", boolean ? 525 : 524);
        axes[r - c + j] = (r - c) + unsigned(x - io);
    }
    release_slot(&PFUNCTION);
    release_register(Larg);
    Rarg.accessor = 0;
    transpose_core(axes);
    release_register(Rarg);
}

// L/ and L⌿ on the cells: one replicate along the cells' axis.
void rank_replicate(unsigned axis) {
    release_slot(&PFUNCTION);
    Larg.accessor = Rarg.accessor = 0;
    replicate_expand_axis(int(axis), 1, 0, PROTO_INSTANTIATE);
    release_register(Larg);
    release_register(Rarg);
}

// ⌹ with an empty frame: the shape of the empty result, checked as ⌹ would.
int rank_domino(bool dyadic) {
    unsigned q = rank_of(Rarg.pocket), b = unsigned(dyadic ? rank_spec.right : rank_spec.monadic);
    unsigned p = dyadic ? rank_of(Larg.pocket) : 0, a = dyadic ? unsigned(rank_spec.left) : 0;
    bool empty = false;
    for (unsigned i = 0; i < q - b; i++) empty |= as_pocket(Rarg.pocket)->w[i] == 0;
    for (unsigned i = 0; i < p - a; i++) empty |= as_pocket(Larg.pocket)->w[i] == 0;
    if (!empty) return 0;
    if (a > 2 || b > 2) signal_error(ERR_RANK, 0, 0, "rank", 180);
    const uint64_t* rc = as_pocket(Rarg.pocket)->w + (q - b);
    uint64_t r_rows = b ? rc[0] : 1, r_cols = b == 2 ? rc[1] : 1;
    uint64_t l_rows = r_rows;
    if (dyadic && a) l_rows = as_pocket(Larg.pocket)->w[p - a];
    else if (dyadic) l_rows = 1;
    if (l_rows != r_rows) signal_error(ERR_LENGTH, 0, 0, "rank", 181);
    if (r_rows < r_cols) signal_error(ERR_LENGTH, 0, 0, "rank", 182);
    // the longer frame, then the right cell's columns and the left cell's
    uint64_t ext[MAX_RANK + 2];
    unsigned n = 0;
    bool left_frame = dyadic && p - a > q - b;
    pocket* fr = as_pocket(left_frame ? Larg.pocket : Rarg.pocket);
    for (unsigned i = 0; i < (left_frame ? p - a : q - b); i++) ext[n++] = fr->w[i];
    if (b == 2) ext[n++] = r_cols;
    if (dyadic && a == 2) ext[n++] = as_pocket(Larg.pocket)->w[p - 1];
    else if (!dyadic && b == 2) ext[n++] = r_rows;
    if (n > MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, "rank", 350);
    release_slot(&PFUNCTION);
    release_register(Larg);
    Rarg.accessor = 0;
    reshape_array(n, ext, 0);
    release_register(Rarg);
    return 1;
}

// , and ⍪ on cells: the cell ranks must be within one of each other and the
// other cell axes agree; the joining itself is the general definition's.
void rank_catenate_check(word f) {
    unsigned p = rank_of(Larg.pocket), q = rank_of(Rarg.pocket);
    unsigned a = unsigned(rank_spec.left), b = unsigned(rank_spec.right);
    bool first = f == TK_COMMA_BAR;
    if (!a || !b) return;
    if ((a > b ? a - b : b - a) > 1) signal_error(ERR_RANK, 0, 0, "rank", first ? 124 : 72);
    const uint64_t* ls = as_pocket(Larg.pocket)->w + (p - a);
    const uint64_t* rs = as_pocket(Rarg.pocket)->w + (q - b);
    unsigned c = a > b ? a : b;
    // compare the cell axes other than the joining one (last for , first for ⍪)
    unsigned join = first ? 0 : c - 1;
    for (unsigned i = 0, il = 0, ir = 0; i < c; i++) {
        bool in_l = a == c || i != join, in_r = b == c || i != join;
        if (i != join && in_l && in_r && ls[il] != rs[ir])
            signal_error(ERR_LENGTH, 0, 0, "rank", first ? 125 : 73);
        il += in_l;
        ir += in_r;
    }
}

// , and ⍪ on cells as one catenation of the whole arguments, a single cell
// first repeated over the other argument's frame. 0 to decline.
int rank_catenate(word f) {
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket)) || !is_pocket_word(Rarg.pocket) ||
        !pocket_is_array(as_pocket(Rarg.pocket)))
        return 0;
    unsigned p = rank_of(Larg.pocket), q = rank_of(Rarg.pocket);
    unsigned a = unsigned(rank_spec.left), b = unsigned(rank_spec.right);
    unsigned lf = p - a, rf = q - b, fr = lf > rf ? lf : rf, c = a > b ? a : b;
    bool first = f == TK_COMMA_BAR, scalars = a == 0 && b == 0;
    // a new last axis for pairs of scalars, else the cells' last or first axis
    unsigned join = scalars ? fr : first ? fr : fr + c - 1;
    if (lf == rf || p == 0 || q == 0) {
        if (first) {
            if ((p > q ? p - q : q - p) > (scalars ? 0u : 1u)) return 0;
        } else if (!(p == 0 || q == 0 || scalars)) {
            // scalar cells beside non-scalar ones: the general definition
            if (a == 0 || b == 0) return 0;
        }
    }
    if (!scalars && lf != rf && lf && rf) return 0;
    if (lf != rf && !(p == 0 || q == 0)) {
        // one single cell: repeated over the other argument's frame
        bool left_single = lf == 0;
        unsigned other_cell = left_single ? b : a, single_rank = left_single ? p : q;
        if (other_cell == 0 && single_rank >= 2) return 0;
        if (fr + single_rank > MAX_RANK) return 0;
        uint64_t ext[MAX_RANK];
        pocket* framed = as_pocket(left_single ? Rarg.pocket : Larg.pocket);
        pocket* single = as_pocket(left_single ? Larg.pocket : Rarg.pocket);
        for (unsigned i = 0; i < fr; i++) ext[i] = framed->w[i];
        for (unsigned i = 0; i < single_rank; i++) ext[fr + i] = single->w[i];
        reshape_register(left_single ? Larg : Rarg, fr + single_rank, ext);
    }
    release_slot(&PFUNCTION);
    Larg.accessor = Rarg.accessor = 0;
    catenate_core(join, scalars);
    release_register(Larg);
    release_register(Rarg);
    return 1;
}

}  // namespace

// Dyadic dispatch: 1 when a shortcut gave the result.
int rank_dyadic_shortcut(word f) {

    unsigned p = rank_of(Larg.pocket), q = rank_of(Rarg.pocket);
    unsigned b = unsigned(rank_spec.right);
    if (scalar_dyadic_code(f)) return rank_scalar_dyadic(f), 1;
    if (f == TK_COMMA || f == TK_COMMA_BAR) {
        rank_catenate_check(f);
        return rank_catenate(f);
    }
    if (f == TK_DOMINO) return rank_domino(true);
    if (f == TK_IOTA) {
        if (!rank_index_of_cells(unsigned(rank_spec.left), b)) return 0;
        release_register(Larg);
        release_register(Rarg);
        release_slot(&PFUNCTION);
        return 1;
    }
    if (f == TK_MATCH || f == TK_NOT_MATCH) {
        if (!rank_match_cells(f == TK_NOT_MATCH, unsigned(rank_spec.left), b)) return 0;
        release_register(Larg);
        release_register(Rarg);
        release_slot(&PFUNCTION);
        return 1;
    }
    if (f == TK_SQUAD && rank_spec.left == 0 && b != q) {
        if (b == 0) signal_error(ERR_RANK, 0, 0, "rank", 545);
        if (p == 0 || !rank_squad_cells(b)) return 0;
        release_register(Larg);
        release_register(Rarg);
        release_slot(&PFUNCTION);
        return 1;
    }
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) return 0;
    if ((f == TK_UP_ARROW || f == TK_DOWN_ARROW) && b != 0 && simple_small_left(p))
        return rank_take_drop(f == TK_DOWN_ARROW), 1;
    if (f == TK_TRANSPOSE && simple_small_left(p)) return rank_transpose(), 1;
    word c = bare_code(f);
    if (c == TK_SLASH && b == 1 && simple_small_left(p)) return rank_replicate(q - 1), 1;
    if (c == TK_SLASH_BAR && b != 0 && simple_small_left(p)) return rank_replicate(q - b), 1;
    return 0;
}

// Monadic dispatch: 1 when a shortcut gave the result.
int rank_monadic_shortcut(word f) {
    unsigned c = unsigned(function_code(f));
    if (is_token_pocket(f) && !(as_pocket(f)->flags & TP_TRAIN_FLAG) && !tp_word(f, TP_LEFT)) {
        if (c == TK_SLASH || c == TK_SLOPE) signal_error(ERR_SYNTAX, 0, 0, "rank", c == TK_SLASH ? 905 : 906);
        if (c == TK_SLASH_BAR || c == TK_SLOPE_BAR)
            signal_error(ERR_SYNTAX, 0, 0, "rank", c == TK_SLASH_BAR ? 907 : 908);
    }
    if (f == TK_SLASH || f == TK_SLOPE) signal_error(ERR_SYNTAX, 0, 0, "rank", f == TK_SLASH ? 905 : 906);
    if (f == TK_SLASH_BAR || f == TK_SLOPE_BAR) signal_error(ERR_SYNTAX, 0, 0, "rank", f == TK_SLASH_BAR ? 907 : 908);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) return 0;
    if (f == TK_COMMA || f == TK_COMMA_BAR) {
        rank_ravel(f == TK_COMMA_BAR);
        return 1;
    }
    if (f == TK_DOMINO) return rank_domino(false);
    if (is_token_pocket(f) && !(as_pocket(f)->flags & TP_TRAIN_FLAG) && (c == TK_SLASH_BAR || c == TK_SLOPE_BAR) &&
        scalar_dyadic_code(tp_word(f, TP_LEFT)) && rank_spec.monadic != 0) {
        // g⌿ and g⍀ on the cells: the reduction or scan along their first axis
        pocket* a = as_pocket(Rarg.pocket);
        if (pocket_type(a) == ET_NESTED || !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC)) return 0;
        unsigned axis = pocket_rank(a) - unsigned(rank_spec.monadic);
        add_ref(as_pocket(f));
        release_slot(&PFUNCTION);
        PFUNCTION = f;
        if (c == TK_SLASH_BAR) reduce_along_axis(axis);
        else scan_along_axis(axis, take_slot(&Rarg.pocket));
        return 1;
    }
    if (f == TK_LEFT_SHOE) {
        release_slot(&PFUNCTION);
        Rarg.accessor = 0;
        enclose_cells(unsigned(rank_spec.monadic));
        release_register(Rarg);
        return 1;
    }
    if (f == TK_TRANSPOSE) {
        unsigned r = rank_of(Rarg.pocket), k = unsigned(rank_spec.monadic);
        uint32_t axes[MAX_RANK];
        for (unsigned i = 0; i < r; i++) axes[i] = i < r - k ? i : r - 1 - (i - (r - k));
        release_slot(&PFUNCTION);
        Rarg.accessor = 0;
        transpose_core(axes);
        release_register(Rarg);
        return 1;
    }
    if (f == TK_CIRCLE_BAR) {
        unsigned r = rank_of(Rarg.pocket), k = unsigned(rank_spec.monadic);
        release_slot(&PFUNCTION);
        if (k == 0) return move_register_to_result(Rarg), 1;
        Rarg.accessor = 0;
        reverse_along_axis(int(r - k), 0);
        release_register(Rarg);
        return 1;
    }
    return 0;
}
