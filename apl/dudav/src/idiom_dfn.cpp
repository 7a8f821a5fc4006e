// Small dfns written so often that their text is an idiom: the sorts
// {⍵[⍋⍵]} and kin, the row search {(↓⍺)⍳↓⍵}, {} {⍺} {⍵} {⍺⍵} {0} and {0}¨,
// run without a dfn frame.
#include <cstring>
#include <utility>
#include "idiom.h"
#include "error.h"
#include "evaluator.h"
#include "grade.h"
#include "heap.h"
#include "index.h"
#include "op.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"
#include "util.h"
#include "exec.h"

namespace {

void result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
    Rslt.accessor = 0;
}

void move_to_result(reg_slot& r) {
    release_register(Rslt);
    Rslt.pocket = r.pocket;
    r.pocket = 0;
    r.accessor = 0;
}

// ⍵[g] or ⍵[g;] with the grade g of ⍵, by the primitives.
void sort_by_grade(int d, int rank) {
    temps_node omega;
    temps_push(&omega, add_ref(as_pocket(Rarg.pocket)));
    int32_t saved = grade_direction;
    grade_direction = d;
    grade_entry();
    grade_direction = saved;
    if (pocket_rank(as_pocket(omega.pocket)) != unsigned(rank)) signal_error(ERR_RANK, 0, 0, "ideval", 2639);
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_register(Larg);
    Larg.pocket = omega.pocket;
    omega.pocket = 0;
    temps_pop(&omega);
    // the elided second axis of ⍵[g;]
    if (rank == 2) pword(push_frame_by_class(5, FC_INDEX_ITEM, 0), 4) = 0;
    selection_origin = index_origin();
    index_select();
    if (pocket_kind_of(as_pocket(Rslt.pocket)) == KIND_NESTED_ARRAY) nested_content_kind(&Rslt.pocket);
}

void sort(int query_or_d, int rank) {
    release_register(Larg);  // the dfn ignores ⍺
    word w = Rarg.pocket;
    // another rank: ⍋ and the indexing raise what they raise
    if (idiom_is_array(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY &&
        pocket_rank(as_pocket(w)) == unsigned(rank) && sort_entry(query_or_d))
        return;
    sort_by_grade(query_or_d, rank);
}

pocket* float_of(int64_t v) { return float_scalar(double(v)); }

// The general form: (↓⍺)⍳↓⍵.
void matrix_iota_general() {
    idiom_apply_monadic(TK_DOWN_ARROW);
    std::swap(Larg.pocket, Rarg.pocket);
    Larg.accessor = Rarg.accessor = 0;
    idiom_apply_monadic(TK_DOWN_ARROW);
    std::swap(Larg.pocket, Rarg.pocket);
    Larg.accessor = Rarg.accessor = 0;
    idiom_apply(TK_IOTA);
    idiom_result_from_rarg();
}

}  // namespace

void idiom_matrix_iota() {
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_VALUE, 0, 0, "ideval", 1726);
    if (!idiom_is_array(Larg.pocket) || pocket_rank(as_pocket(Larg.pocket)) != 2 || !idiom_is_array(Rarg.pocket))
        return matrix_iota_general();
    pocket* a = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(w);
    int64_t miss = index_origin() + int64_t(a->w[0]);
    if (r == 0) return result(float_of(miss));
    if (r > 2) return matrix_iota_general();
    uint64_t rows = r == 2 ? w->w[0] : 1, cols = w->w[r - 1];
    if (a->w[0] == 0 || a->w[1] != cols) {
        if (r == 1) return result(float_of(miss));
        pocket* z = pocket_alloc(ET_FLOAT64, 1, rows);
        for (uint64_t i = 0; i < rows; i++) static_cast<double*>(pocket_data(z))[i] = double(miss);
        return result(z);
    }
    if (cols && rows) {
        // rows of equal length: ⍺⍳⍵ searches the major cells of ⍺
        dyadic_handler_table[TK_IOTA]();
        return;
    }
    matrix_iota_general();
}

int idiom_sort_up(int q) { return q ? 1 : (sort(1, 1), 0); }
int idiom_sort_down(int q) { return q ? 1 : (sort(-1, 1), 0); }
int idiom_sort_up_rows(int q) { return q ? 1 : (sort(1, 2), 0); }
int idiom_sort_down_rows(int q) { return q ? 1 : (sort(-1, 2), 0); }
int idiom_matrix_iota_fn(int q) { return q ? 1 : (idiom_matrix_iota(), 0); }

// {}: no result; a context that needs one says so itself.
int idiom_sink(int q) {
    if (q) return 1;
    release_register(Rslt);
    // reported where the walk stands, as for a dfn that returned nothing
    walk_cursor_restore();
    result_check();
    return 0;
}

int idiom_lev(int q) {
    if (q) return 1;
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_VALUE, 0, 0, "ideval", 691);
    move_to_result(Larg);
    return 0;
}

int idiom_dex(int q) {
    if (q) return 1;
    move_to_result(Rarg);
    return 0;
}

int idiom_pair(int q) {
    if (q) return 1;
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_VALUE, 0, 0, "ideval", 710);
    pocket* z = pocket_alloc(ET_NESTED, 1, 2);
    word* d = static_cast<word*>(pocket_data(z));
    d[0] = Larg.pocket;
    d[1] = Rarg.pocket;
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    result(z);
    nested_content_kind(&Rslt.pocket);
    return 0;
}

int idiom_zero(int q) {
    if (q) return 1;
    result(add_ref(shared_zero()));
    return 0;
}

// {0}¨: zeros of the shape each would give; anything but equal shapes or a
// scalar beside an array goes through each itself.
int idiom_zero_each(int q) {
    if (q) return !idiom_is_right_operand();
    enclose_space_ref(&Rarg.pocket);
    if (!idiom_is_array(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "ideval", 738);
    pocket* w = as_pocket(Rarg.pocket);
    pocket* shape_of = w;
    if (is_pocket_word(Larg.pocket)) {
        pocket* a = idiom_is_array(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
        bool same = a && pocket_rank(a) == pocket_rank(w) && !memcmp(a->w, w->w, 8 * pocket_rank(w));
        if (!a || !(same || pocket_rank(a) == 0 || pocket_rank(w) == 0)) {
            idiom_apply(idiom_derived(TK_EACH, TK_IDIOM_BASE + 8));
            idiom_result_from_rarg();
            return 0;
        }
        if (pocket_rank(w) == 0) shape_of = a;
    }
    uint64_t shape[16];
    unsigned r = pocket_rank(shape_of);
    memcpy(shape, shape_of->w, 8 * r);
    pocket* z = pocket_alloc_shaped(ET_BOOLEAN, r, shape);
    memset(pocket_data(z), 0, (pocket_element_count(z) + 7) / 8);
    result(z);
    return 0;
}
