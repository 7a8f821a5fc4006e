// The handlers of dyadic ⍳, ∊, ∪, ∩, ~ and monadic ∪: argument checks, the
// item search, and the result built from its hits (set results by
// compressing and joining with the structural primitives).
#include <cstring>
#include <initializer_list>
#include "search.h"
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

// The two arguments held in nodes of their own, and the hits of the search.
struct search_nodes {
    temps_node table, probe, hits;
};

static void nodes_push(search_nodes* s, word table, word probe, uint64_t np) {
    temps_push(&s->table, add_ref(as_pocket(table)));
    temps_push(&s->probe, add_ref(as_pocket(probe)));
    temps_push(&s->hits, nullptr);
    s->hits.pocket = as_word(pocket_alloc(ET_INT64, 1, np ? np : 1));
}

static void nodes_drop(search_nodes* s) {
    temps_pop(&s->hits);
    temps_pop(&s->probe);
    temps_pop(&s->table);
    release_slot(&s->hits.pocket);
    release_slot(&s->probe.pocket);
    release_slot(&s->table.pocket);
}

static const int64_t* hits_of(search_nodes* s) {
    return static_cast<const int64_t*>(pocket_data(as_pocket(s->hits.pocket)));
}

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// A Boolean vector of the hits: bit j set when (hits[j] < n) equals found.
static pocket* hits_mask(search_nodes* s, uint64_t np, uint64_t n, bool found, int unique) {
    pocket* m = pocket_alloc(ET_BOOLEAN, 1, np);
    uint8_t* bits = static_cast<uint8_t*>(pocket_data(m));
    memset(bits, 0, (np + 7) / 8);
    const int64_t* h = hits_of(s);
    for (uint64_t j = 0; j < np; j++) {
        bool bit = unique ? h[j] == int64_t(j) : (h[j] < int64_t(n)) == found;
        if (bit) bits[j >> 3] |= uint8_t(0x80 >> (j & 7));
    }
    return m;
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

static void store_indices(pocket* out, const int64_t* h, uint64_t n, int64_t origin) {
    void* d = pocket_data(out);
    switch (pocket_type(out)) {
    case ET_INT8: for (uint64_t j = 0; j < n; j++) static_cast<int8_t*>(d)[j] = int8_t(h[j] + origin); break;
    case ET_INT16: for (uint64_t j = 0; j < n; j++) static_cast<int16_t*>(d)[j] = int16_t(h[j] + origin); break;
    case ET_INT32: for (uint64_t j = 0; j < n; j++) static_cast<int32_t*>(d)[j] = int32_t(h[j] + origin); break;
    default: for (uint64_t j = 0; j < n; j++) static_cast<double*>(d)[j] = double(h[j] + origin); break;
    }
}

// ---- the index type of a tolerant search ----
static bool floating_type(unsigned t) { return t == ET_FLOAT64 || t == ET_CMPX || t == ET_DECF_DPD; }
static bool numeric_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || floating_type(t);
}
static bool text_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
// Numbers widen boolean < int8 < int16 < int32 < float64 < cmpx, with a
// decimal taking the place of float64; characters by width; anything else
// (numbers with characters, nested, int64, rationals) compares as nested.
static unsigned common_type_of(unsigned r, unsigned l) {
    static const unsigned order[] = {ET_BOOLEAN, ET_INT8, ET_INT16, ET_INT32, ET_FLOAT64, ET_DECF_DPD, ET_CMPX,
                                     ET_CHAR8, ET_WCHAR8, ET_WCHAR16, ET_WCHAR32};
    if (!((numeric_type(r) && numeric_type(l)) || (text_type(r) && text_type(l)))) return ET_NESTED;
    auto place = [](unsigned t) {
        unsigned k = 0;
        while (order[k] != t) k++;
        return k;
    };
    return place(r) >= place(l) ? r : l;
}

// Whether ⍺⍳⍵ compares a floating type within a nonzero tolerance (after
// floating arguments are squeezed): its indices are then int32, or float64
// from 2^31, however small they are.
static bool tolerant_index_of() {
    for (reg_slot* r : {&Rarg, &Larg}) {
        pocket* p = as_pocket(r->pocket);
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && floating_type(pocket_type(p))) squeeze_array(p);
    }
    unsigned l = pocket_type(as_pocket(Larg.pocket)), r = pocket_type(as_pocket(Rarg.pocket));
    if (pocket_kind_of(as_pocket(Larg.pocket)) == KIND_NESTED_ARRAY) l = ET_NESTED;
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) r = ET_NESTED;
    unsigned common = common_type_of(r, l), other = common == r ? l : r;
    if (!floating_type(common) && !floating_type(other)) return false;
    if (current_fr() != 1287) return current_ct() != 0;
    decQuad dct;
    current_dct(&dct);
    return !dq_is_zero(dct);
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
    if (index_type != ET_FLOAT64 && tolerant_index_of()) index_type = ET_INT32;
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
    if (cell != 1 || !int_index_of(&Larg.pocket, &Rarg.pocket, nt, np, &out.pocket, origin)) {
        search_nodes s;
        nodes_push(&s, Larg.pocket, Rarg.pocket, np);
        search_first_hits(&s.table.pocket, &s.probe.pocket, cell, nt, np, &s.hits.pocket);
        store_indices(as_pocket(out.pocket), hits_of(&s), np, origin);
        nodes_drop(&s);
    }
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
    if (!int_membership(&Rarg.pocket, &Larg.pocket, nt, np, &out.pocket)) {
        search_nodes s;
        nodes_push(&s, Rarg.pocket, Larg.pocket, np);
        search_first_hits(&s.table.pocket, &s.probe.pocket, 1, nt, np, &s.hits.pocket);
        uint8_t* bits = static_cast<uint8_t*>(pocket_data(as_pocket(out.pocket)));
        memset(bits, 0, (np + 7) / 8);
        const int64_t* h = hits_of(&s);
        for (uint64_t j = 0; j < np; j++)
            if (h[j] < int64_t(nt)) bits[j >> 3] |= uint8_t(0x80 >> (j & 7));
        nodes_drop(&s);
    }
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
    search_nodes s;
    nodes_push(&s, Rarg.pocket, Rarg.pocket, n);
    search_unique_marks(&s.table.pocket, n, &s.hits.pocket);
    pocket* mask = hits_mask(&s, n, n, true, 1);
    nodes_drop(&s);
    compress_to_result(mask, Rarg);
}

// ⍺∪⍵, ⍺∩⍵ and ⍺~⍵ after their checks: the items of ⍺ (∩ ~) or of ⍵ (∪)
// kept by whether they are found among the other argument's.
// The registers are read again after each allocation: their pockets move.
static void set_search(reg_slot& table, reg_slot& probe, bool keep_found, bool join_left) {
    uint64_t nt = items_of(table.pocket), np = items_of(probe.pocket);
    search_nodes s;
    nodes_push(&s, table.pocket, probe.pocket, np);
    search_first_hits(&s.table.pocket, &s.probe.pocket, 1, nt, np, &s.hits.pocket);
    pocket* mask = hits_mask(&s, np, nt, keep_found, 0);
    nodes_drop(&s);
    compress_to_result(mask, probe);
    if (join_left) prefix_result(table);
}

void prim_union() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1963);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1 || pocket_rank(as_pocket(Rarg.pocket)) > 1)
        signal_error(ERR_RANK, 0, 0, SOURCE, 1964);
    set_search(Larg, Rarg, false, true);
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

void prim_intersection() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 3596);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1 || pocket_rank(as_pocket(Rarg.pocket)) > 1)
        signal_error(ERR_RANK, 0, 0, SOURCE, 3597);
    unsigned narrow = narrower_exact_type(pocket_type(as_pocket(Larg.pocket)), pocket_type(as_pocket(Rarg.pocket)));
    set_search(Rarg, Larg, true, false);
    if (narrow && pocket_type(as_pocket(Rslt.pocket)) != narrow && pocket_element_count(as_pocket(Rslt.pocket))) {
        // the result in the narrower argument's type
        temps_node wide;
        temps_push(&wide, as_pocket(Rslt.pocket));
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        pocket* p = iass_converted_copy(&wide, narrow);
        temps_pop(&wide);
        release_slot(&wide.pocket);
        set_result(p);
    }
}

void prim_without() {
    if (!is_array_word(Larg.pocket) || !is_array_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1610);
    if (pocket_rank(as_pocket(Larg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 1611);
    set_search(Rarg, Larg, false, false);
}
