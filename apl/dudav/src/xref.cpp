// I-beam 20: the whole workspace heap as data: a picture of the words of
// every pocket and which pocket refers to which. The pockets are numbered in
// a side table (the root area 0, then the in-use blocks in address order) and
// the answer is gathered outside the workspace before any of it is made
// there, so no reference count is ever touched and an interrupt or a WS FULL
// leaves the workspace as it was.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"
#include "structural.h"
#include "util.h"

namespace {

struct xref_state {
    uint64_t n;              // pockets, the root area included
    uint64_t* address;       // of pockets 1..n-1, ascending (index k-1)
    uint64_t* rows;          // shown words of each pocket
    uint64_t* first_row;     // where each picture starts in words
    uint64_t* words;         // every picture's words one after another
    uint64_t* ref_count;     // form 1: referring slots of each pocket
    uint64_t* ref_first;
    uint32_t* refs;          // form 1: the pocket numbers, pocket by pocket
    uint8_t* matrix;         // form 0: n × n bits
    uint64_t filled;         // counter used while gathering
    int mode, form;
    int64_t origin;
    bool failed;
};
// Kept from call to call and freed at the start of the next, so that an
// error while the answer is made leaks nothing lasting.
xref_state st;

void drop_state() {
    free(st.address);
    free(st.rows);
    free(st.first_row);
    free(st.words);
    free(st.ref_count);
    free(st.ref_first);
    free(st.refs);
    free(st.matrix);
    st = xref_state{};
}

void* take(uint64_t bytes) {
    void* p = calloc(bytes ? bytes : 1, 1);
    if (!p) st.failed = true;
    return p;
}

// The number of the pocket at a, or -1 when a is no in-use block's start.
int64_t number_of(word a) {
    uint64_t lo = 0, hi = st.n - 1;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (st.address[mid] < a) lo = mid + 1;
        else hi = mid;
    }
    return lo < st.n - 1 && st.address[lo] == a ? int64_t(lo) + 1 : -1;
}

pocket* pocket_number(uint64_t k) { return reinterpret_cast<pocket*>(st.address[k - 1]); }

uint64_t shown_words(uint64_t k) {
    if (k == 0) {
        switch (st.mode) {
        case 0: return ROOT_AREA_WORDS;
        case -3: return 1;
        default: return 3;
        }
    }
    pocket* p = pocket_number(k);
    switch (st.mode) {
    case 0: return pocket_block_words(p);
    case -1: return 3 + (pocket_is_array(p) ? pocket_rank(p) : 0);
    case -2: return 3;
    default: return 1;
    }
}

const word* words_of(uint64_t k) {
    return k == 0 ? g_root : pw(pocket_number(k));
}

void count_block(pocket* p, void*) { st.n++, (void)p; }
void note_block(pocket* p, void*) { st.address[st.filled++] = as_word(p); }

// The slots of pocket k, each to f with the slot's word offset in the pocket
// (beyond the shown words for slots outside it).
struct slot_visit {
    uint64_t k;
    const word* base;
    void (*f)(uint64_t k, uint64_t offset, word value);
};
slot_visit* visiting;
void visit_slot(word* slot, void*) {
    uint64_t offset = uint64_t(slot - visiting->base);
    visiting->f(visiting->k, offset, *slot);
}
void for_each_slot(uint64_t k, void (*f)(uint64_t, uint64_t, word)) {
    slot_visit v{k, words_of(k), f};
    visiting = &v;
    if (k == 0) visit_root_area(visit_slot, 0, nullptr);
    else walk_references_of(visit_slot, pocket_number(k), nullptr);
}

void count_ref(uint64_t k, uint64_t, word value) {
    if (number_of(value) >= 0) st.ref_count[k]++;
}
void record_ref(uint64_t k, uint64_t offset, word value) {
    int64_t j = number_of(value);
    if (j < 0) return;
    if (st.form == 0) st.matrix[(k * st.n + uint64_t(j)) / 8] |= uint8_t(0x80 >> ((k * st.n + uint64_t(j)) % 8));
    else st.refs[st.ref_first[k] + st.filled++] = uint32_t(j);
    // the picture shows the number in place of the address
    if (st.mode == 0 && offset < st.rows[k]) st.words[st.first_row[k] + offset] = uint64_t(j + st.origin);
}

void options() {
    st.mode = 0, st.form = 0;
    word v = Rarg.pocket;
    if (v == as_word(shared_empty_numeric())) return;
    pocket* r = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!r || !pocket_is_array(r) || pocket_kind_of(r) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(r)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, "xref", __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "xref", 410);
    if (r->w[0] != 2) signal_error(ERR_LENGTH, 0, 0, "xref", 412);
    int64_t x[2];
    for (int i = 0; i < 2; i++) {
        const void* d = pocket_data(r);
        double y;
        switch (pocket_type(r)) {
        case ET_BOOLEAN: y = (static_cast<const uint8_t*>(d)[0] >> (7 - i)) & 1; break;
        case ET_INT8: y = static_cast<const int8_t*>(d)[i]; break;
        case ET_INT16: y = static_cast<const int16_t*>(d)[i]; break;
        case ET_INT32: y = static_cast<const int32_t*>(d)[i]; break;
        case ET_FLOAT64: y = static_cast<const double*>(d)[i]; break;
        default: signal_error(ERR_DOMAIN, 0, 0, "xref", __LINE__);
        }
        if (y != double(int64_t(y))) y = 99;
        x[i] = int64_t(y);
    }
    if (x[0] > 0 || x[0] < -3) signal_error(ERR_DOMAIN, 0, 0, "xref", 417);
    if (x[1] < -1 || x[1] > 1) signal_error(ERR_DOMAIN, 0, 0, "xref", 426);
    st.mode = int(x[0]), st.form = int(x[1]);
}

// Gathers everything outside the workspace; allocates nothing in it.
void gather() {
    st.origin = index_origin();
    st.n = 1;
    heap_for_each_pocket(count_block, nullptr);
    uint64_t n = st.n;
    if (n > 0xFFFFFFFFu) signal_error(ERR_LIMIT, 0, 0, "xref", 75);
    st.address = static_cast<uint64_t*>(take((n - 1) * 8));
    st.rows = static_cast<uint64_t*>(take(n * 8));
    st.first_row = static_cast<uint64_t*>(take(n * 8));
    if (st.failed) return;
    st.filled = 0;
    heap_for_each_pocket(note_block, nullptr);
    uint64_t total = 0;
    for (uint64_t k = 0; k < n; k++) {
        st.rows[k] = shown_words(k);
        st.first_row[k] = total;
        total += st.rows[k];
    }
    st.words = static_cast<uint64_t*>(take(total * 8));
    if (st.failed) return;
    for (uint64_t k = 0; k < n; k++) memcpy(st.words + st.first_row[k], words_of(k), st.rows[k] * 8);
    if (st.form == 0) {
        st.matrix = static_cast<uint8_t*>(take((n * n + 7) / 8));
    } else if (st.form == 1) {
        st.ref_count = static_cast<uint64_t*>(take(n * 8));
        st.ref_first = static_cast<uint64_t*>(take(n * 8));
        if (st.failed) return;
        uint64_t refs = 0;
        for (uint64_t k = 0; k < n; k++) {
            for_each_slot(k, count_ref);
            st.ref_first[k] = refs;
            refs += st.ref_count[k];
        }
        st.refs = static_cast<uint32_t*>(take(refs * 4));
    }
    if (st.failed || st.form == -1) return;
    for (uint64_t k = 0; k < n; k++) {
        st.filled = 0;
        for_each_slot(k, record_ref);
    }
}

word* item_slot(word holder, uint64_t i) { return static_cast<word*>(pocket_data(as_pocket(holder))) + i; }

}  // namespace

void xref_ibeam() {
    drop_state();
    options();
    if (!heap_is_workspace()) signal_error(ERR_DOMAIN, 0, 0, "xref", __LINE__);
    gather();
    if (st.failed) signal_error(ERR_WS_FULL, 0, 0, "xref", __LINE__);
    uint64_t n = st.n;
    // the answer, made in the workspace from what was gathered
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    pocket* pictures = pocket_alloc(ET_NESTED, 1, n);
    *item_slot(Rslt.pocket, 0) = as_word(pictures);
    for (uint64_t k = 0; k < n; k++) {
        pocket* m = pocket_alloc_matrix(ET_BOOLEAN, st.rows[k], 64);
        memcpy(pocket_data(m), st.words + st.first_row[k], st.rows[k] * 8);
        *item_slot(*item_slot(Rslt.pocket, 0), k) = as_word(m);
    }
    pocket* refs;
    if (st.form == 0) {
        refs = pocket_alloc_matrix(ET_BOOLEAN, n, n);
        memcpy(pocket_data(refs), st.matrix, (n * n + 7) / 8);
        *item_slot(Rslt.pocket, 1) = as_word(refs);
    } else if (st.form == 1) {
        refs = pocket_alloc(ET_NESTED, 1, n);
        *item_slot(Rslt.pocket, 1) = as_word(refs);
        for (uint64_t k = 0; k < n; k++) {
            pocket* list = pocket_alloc(ET_INT32, 1, st.ref_count[k]);
            memcpy(pocket_data(list), st.refs + st.ref_first[k], st.ref_count[k] * 4);
            *item_slot(*item_slot(Rslt.pocket, 1), k) = as_word(list);
        }
    } else {
        constexpr int SC_NULL_OBJECT = 8;   // ⎕NULL
        *item_slot(Rslt.pocket, 1) = as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
    }
    drop_state();
}
