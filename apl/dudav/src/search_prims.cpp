// The handlers of dyadic ⍳, ∊, ∪, ∩, ~ and monadic ∪: argument checks, the
// item search, and the result built from its hits (set results by
// compressing and joining with the structural primitives).
#include <cstring>
#include <initializer_list>
#include "search.h"
#include "search_state.h"
#include "catenate.h"
#include "error.h"
#include "indexassign.h"
#include "ix_rows.h"
#include "replicate.h"
#include "decquad.h"
#include "sysvars.h"
#include "util.h"

static const char* const SOURCE = "same";
constexpr unsigned MAX_RANK = 15;

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static uint64_t items_of(word v) { return pocket_element_count(as_pocket(v)); }

// The search of a table argument for the items of a probe argument, both
// held in nodes of their own (the driver may convert or squeeze them), its
// answer into the pocket in out_slot.
static void run_driver(int mode, word table, word probe, uint64_t cell, uint64_t nt, uint64_t np, word* out_slot) {
    temps_node t, p;
    temps_push(&t, add_ref(as_pocket(table)));
    temps_push(&p, add_ref(as_pocket(probe)));
    search_driver(mode, &t.pocket, mode == SEARCH_UNIQUE ? &t.pocket : &p.pocket, cell, nt, np, out_slot);
    temps_pop(&p);
    temps_pop(&t);
    release_slot(&p.pocket);
    release_slot(&t.pocket);
}

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// Rslt ← mask/array, through replicate with the argument registers parked.
static void compress_to_result(pocket* mask, reg_slot& array) {
    pocket* source = add_ref(as_pocket(array.pocket));
    temps_node parked[2];
    registers_park(parked, REG_LARG, 2);
    Larg.pocket = as_word(mask);
    Rarg.pocket = as_word(source);
    replicate_last_handler();
    release_register(Larg);
    release_register(Rarg);
    registers_unpark(parked, REG_LARG, 2);
}

// Rslt ← left,Rslt.
static void prefix_result(reg_slot& left) {
    pocket* source = add_ref(as_pocket(left.pocket));
    temps_node parked[2];
    registers_park(parked, REG_LARG, 2);
    Larg.pocket = as_word(source);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    prim_catenate();
    release_register(Larg);
    release_register(Rarg);
    registers_unpark(parked, REG_LARG, 2);
}

// The narrowest index type that holds the not-found index.
static unsigned index_result_type(uint64_t top) {
    return top <= 127 ? ET_INT8 : top <= 32767 ? ET_INT16 : top <= 2147483647 ? ET_INT32 : ET_FLOAT64;
}

void prim_index_of() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 2631);
    pocket* a = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned ra = pocket_rank(a), rr = pocket_rank(r);
    uint64_t cell = 1, nt = ra ? a->w[0] : 1, np = 1;
    unsigned res_rank = rr;
    uint64_t shape[MAX_RANK];
    if (ra != 1) {
        // the items are the major cells of ⍺
        if (ra == 0) signal_error(ERR_RANK, 0, 0, SOURCE, 2636);
        if (ra > rr + 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2637);
        for (unsigned k = 1; k < ra; k++)
            if (a->w[k] != r->w[rr - ra + k]) signal_error(ERR_LENGTH, 0, 0, SOURCE, 2640);
        cell = shape_product_checked(ra - 1, a->w + 1);
        res_rank = rr - ra + 1;
    }
    for (unsigned k = 0; k < res_rank; k++) np *= (shape[k] = r->w[k]);
    int64_t origin = index_origin();
    unsigned index_type = index_result_type(nt + uint64_t(origin));
    // a tolerant search of a floating type gives int32 indices, or float64
    // from 2^31, however small they are
    search_setup_arrays(as_pocket(Larg.pocket), as_pocket(Rarg.pocket), cell);
    if (index_type != ET_FLOAT64 && search_state.tolerant) index_type = ET_INT32;
    if (ra == 2 && rr == 2 && ix_rows_index_of(0)) {
        // the rows of records, hashed field by field; the result narrowed
        // as the general search gives it
        unsigned type = index_type;
        if (type == ET_INT32) return;
        pocket* z = pocket_alloc_shaped(type, 1, shape);
        const int32_t* v = static_cast<const int32_t*>(pocket_data(as_pocket(Rslt.pocket)));
        void* d = pocket_data(z);
        for (uint64_t j = 0; j < np; j++) {
            if (type == ET_INT8) static_cast<int8_t*>(d)[j] = int8_t(v[j]);
            else if (type == ET_INT16) static_cast<int16_t*>(d)[j] = int16_t(v[j]);
            else static_cast<double*>(d)[j] = v[j];
        }
        set_result(z);
        return;
    }
    temps_node out;
    temps_push(&out, pocket_alloc_shaped(index_type, res_rank, shape));
    search_state.result_origin = uint32_t(origin);
    run_driver(cell == 1 ? SEARCH_INDEX_OF : SEARCH_CELL_INDEX_OF, Larg.pocket, Rarg.pocket, cell, nt, np, &out.pocket);
    temps_pop(&out);
    set_result(as_pocket(out.pocket));
}

void prim_membership() {
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 3057);
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 3059);
    pocket* a = as_pocket(Larg.pocket);
    unsigned rank = pocket_rank(a);
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = a->w[k];
    uint64_t np = items_of(Larg.pocket), nt = items_of(Rarg.pocket);
    temps_node out;
    temps_push(&out, pocket_alloc_shaped(ET_BOOLEAN, rank, shape));
    run_driver(SEARCH_MEMBERSHIP, Rarg.pocket, Larg.pocket, 1, nt, np, &out.pocket);
    temps_pop(&out);
    set_result(as_pocket(out.pocket));
}

void prim_unique() {
    if (!is_array_word(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) == 0) return prim_ravel();
    if (pocket_rank(as_pocket(Rarg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 1252);
    uint64_t n = items_of(Rarg.pocket);
    if (n <= 1) {
        set_result(as_pocket(Rarg.pocket));
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        return;
    }
    temps_node mask;
    temps_push(&mask, pocket_alloc(ET_BOOLEAN, 1, n));
    run_driver(SEARCH_UNIQUE, Rarg.pocket, Rarg.pocket, 1, n, n, &mask.pocket);
    temps_pop(&mask);
    compress_to_result(as_pocket(mask.pocket), Rarg);
}

// ⍺∪⍵, ⍺∩⍵ and ⍺~⍵ after their checks: the items of ⍺ (∩ ~) or of ⍵ (∪)
// kept by whether they are found among the other argument's.
// The registers are read again after each allocation: their pockets move.
static void set_search(int mode, reg_slot& table, reg_slot& probe, bool join_left) {
    uint64_t nt = items_of(table.pocket), np = items_of(probe.pocket);
    temps_node mask;
    temps_push(&mask, pocket_alloc(ET_BOOLEAN, 1, np));
    run_driver(mode, table.pocket, probe.pocket, 1, nt, np, &mask.pocket);
    temps_pop(&mask);
    compress_to_result(as_pocket(mask.pocket), probe);
    if (join_left) prefix_result(table);
}

void prim_union() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1963);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1 || pocket_rank(as_pocket(Rarg.pocket)) > 1)
        signal_error(ERR_RANK, 0, 0, SOURCE, 1964);
    set_search(SEARCH_UNION, Larg, Rarg, true);
}

// The narrower of two exact simple types of one class: every item of an
// intersection equals an item of each argument, so it fits both. 0 when
// there is none (floating, nested, or numbers against characters).
static unsigned narrower_exact_type(unsigned a, unsigned b) {
    const unsigned exact = ETC_NUMERIC | ETC_CHAR;
    if (a == ET_NESTED || b == ET_NESTED || (element_type_table[a].class_bits & ETC_FLOAT) ||
        (element_type_table[b].class_bits & ETC_FLOAT) || a == ET_CMPX || b == ET_CMPX || a == ET_DECF_DPD ||
        b == ET_DECF_DPD || a == ET_RATS || b == ET_RATS)
        return 0;
    if ((element_type_table[a].class_bits & exact) != (element_type_table[b].class_bits & exact)) return 0;
    return element_type_table[a].promotion_rank <= element_type_table[b].promotion_rank ? a : b;
}

// Rslt in type: a Boolean set result where the search compared floats
// holds int8 items.
static void result_as(unsigned type) {
    if (pocket_type(as_pocket(Rslt.pocket)) == type) return;
    temps_node wide;
    temps_push(&wide, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    pocket* p = iass_converted_copy(&wide, type);
    temps_pop(&wide);
    release_slot(&wide.pocket);
    set_result(p);
}

static bool floating_word(word v) { return search_floating_type(pocket_type(as_pocket(v))); }

void prim_intersection() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 3596);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1 || pocket_rank(as_pocket(Rarg.pocket)) > 1)
        signal_error(ERR_RANK, 0, 0, SOURCE, 3597);
    unsigned narrow = narrower_exact_type(pocket_type(as_pocket(Larg.pocket)), pocket_type(as_pocket(Rarg.pocket)));
    bool boolean = pocket_type(as_pocket(Larg.pocket)) == ET_BOOLEAN;
    set_search(SEARCH_INTERSECTION, Rarg, Larg, false);
    // the arguments as the search left them (floats holding whole numbers
    // squeezed)
    if (boolean && (floating_word(Larg.pocket) || floating_word(Rarg.pocket))) result_as(ET_INT8);
    else if (narrow && pocket_element_count(as_pocket(Rslt.pocket))) result_as(narrow);  // the narrower argument's type
}

void prim_without() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1610);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 1611);
    bool boolean = pocket_type(as_pocket(Larg.pocket)) == ET_BOOLEAN;
    set_search(SEARCH_WITHOUT, Rarg, Larg, false);
    if (boolean && search_state.tolerant) result_as(ET_INT8);
}
