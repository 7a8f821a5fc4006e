// The index generator (monadic ⍳): the first n indices in the index origin,
// or for several lengths the array of each position's own index vector.
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "interrupt_poll.h"
#include "startup.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;
constexpr uint64_t INT32_LIMIT = 2147483647;
constexpr int INDEX_VECTOR_REGISTER = 5;

// The walk's state: the result's extents, the origin, and the next item.
static uint64_t walk_extent[MAX_RANK];
static unsigned walk_levels;
static int64_t walk_origin;
static uint64_t walk_next_item, walk_items;

static void set_result(pocket* p) { Rslt.pocket = as_word(p); }

static void* index_vector_data() { return pocket_data(as_pocket(reg(INDEX_VECTOR_REGISTER).pocket)); }

static void iota_store_item() {
    // the items not yet stored are zero words, which a release skips
    interrupt_poll_every(walk_next_item + 1, SOURCE, __LINE__);
    pocket* v = add_ref(as_pocket(reg(INDEX_VECTOR_REGISTER).pocket));
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[walk_next_item++] = as_word(v);
    // the next index goes into a fresh copy, now that this one is shared
    if (walk_next_item < walk_items) array_unshare(&reg(INDEX_VECTOR_REGISTER).pocket);
}

static void iota_walk_int(unsigned level) {
    for (uint64_t i = 0; i < walk_extent[level]; i++) {
        static_cast<int32_t*>(index_vector_data())[level] = int32_t(walk_origin + int64_t(i));
        if (level + 1 < walk_levels)
            iota_walk_int(level + 1);
        else
            iota_store_item();
    }
}

static void iota_walk_float(unsigned level) {
    for (uint64_t i = 0; i < walk_extent[level]; i++) {
        static_cast<double*>(index_vector_data())[level] = double(walk_origin) + double(i);
        if (level + 1 < walk_levels)
            iota_walk_float(level + 1);
        else
            iota_store_item();
    }
}

// ⍳n: written directly in the narrowest type that holds n−1+⎕IO.
static void index_vector(uint64_t n, int origin) {
    if (n == 0) return set_result(add_ref(shared_constant(SC_ZILDE)));
    uint64_t top = n - 1 + uint64_t(origin);
    unsigned type = top < 128 ? ET_INT8 : top < 32768 ? ET_INT16 : top <= INT32_LIMIT ? ET_INT32 : ET_FLOAT64;
    pocket* p = pocket_alloc(type, 1, n);
    void* d = pocket_data(p);
    // the result is in the register while it fills: an interrupt releases it
    set_result(p);
    polled_blocks(n, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
        switch (type) {
        case ET_INT8: { int8_t* x = static_cast<int8_t*>(d); for (uint64_t i = b; i < e; i++) x[i] = int8_t(i + origin); break; }
        case ET_INT16: { int16_t* x = static_cast<int16_t*>(d); for (uint64_t i = b; i < e; i++) x[i] = int16_t(i + origin); break; }
        case ET_INT32: { int32_t* x = static_cast<int32_t*>(d); for (uint64_t i = b; i < e; i++) x[i] = int32_t(i + origin); break; }
        default: { double* x = static_cast<double*>(d); for (uint64_t i = b; i < e; i++) x[i] = double(i + origin); break; }
        }
    });
}

void index_generator() {
    release_register(Rslt);
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, 740);
    pocket* p = as_pocket(v);
    unsigned rank = pocket_rank(p);
    if (rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 751);
    uint64_t c = rank == 0 ? 1 : p->w[0];
    if (c > MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 747);
    int origin = index_origin();

    if (c == 0) {
        switch (compat_5977) {
        case 0: return set_result(scalar_int_array(origin));
        case 2: signal_error(ERR_DOMAIN, 50, 0, SOURCE, 764);
        default: return set_result(add_ref(shared_constant(SC_ENCLOSED_ZILDE)));
        }
    }

    accessor* a = &right_accessor;
    acc_init(a, &Rarg.pocket, 0);
    acc_set_target(a, &Rarg.pocket, TARGET_NATURAL, 0);
    if (c == 1) return index_vector(a->value.u64, origin);

    uint64_t largest = 0;
    for (unsigned k = 0; k < c; k++) {
        a->routine(a);
        walk_extent[k] = a->value.u64;
        if (walk_extent[k] > largest) largest = walk_extent[k];
    }
    walk_levels = unsigned(c);
    uint64_t total = shape_product_checked(walk_levels, walk_extent);
    // an empty result still stores one item: its prototype
    pocket* r = pocket_alloc(ET_NESTED, walk_levels, total ? total : 1);
    for (unsigned k = 0; k < walk_levels; k++) r->w[k] = walk_extent[k];
    set_result(r);
    bool wide = largest > INT32_LIMIT;
    reg_slot& scratch = reg(INDEX_VECTOR_REGISTER);
    release_register(scratch);
    pocket* iv = pocket_alloc(wide ? ET_FLOAT64 : ET_INT32, 1, c);
    memset(pocket_data(iv), 0, c * (wide ? 8 : 4));
    scratch.pocket = as_word(iv);
    walk_next_item = 0;
    walk_items = total ? total : 1;
    walk_origin = origin;
    if (total == 0) {
        for (unsigned k = 0; k < walk_levels; k++) walk_extent[k] = 1;
        walk_origin = 0;
    }
    if (wide)
        iota_walk_float(0);
    else
        iota_walk_int(0);
    release_register(scratch);
}
