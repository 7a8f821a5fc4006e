// Monadic , (ravel, and with an axis the merging of adjacent axes or a new
// unit axis) and monadic ⍪ (table). An unshared argument changes its shape
// where it lies: only its header moves, never its data.
#include <cmath>
#include <cstring>
#include "accessor.h"
#include "axis.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "ravel";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_INVALID_AXIS = 43;
constexpr int MSG_RANK_LIMIT = 46;

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static void argument_to_result() {
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = Rarg.cursor = Rarg.accessor = 0;
}

// Only the register holds it, and it is not a view of a mapped file. A count
// of 0 is not taken as unshared: uncounted holders may see such a pocket.
static bool changeable(const pocket* p) {
    return p->ref_count == 1 && !(pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (p->flags & FLAG_MAPPED));
}

// A namespace value in Rarg becomes the one item of a new nested array.
static void space_to_item(unsigned rank) {
    pocket* q = pocket_alloc(ET_NESTED, rank, 1);
    for (unsigned i = 0; i < rank; i++) q->w[i] = 1;
    static_cast<word*>(pocket_data(q))[0] = Rarg.pocket;
    Rarg.pocket = Rarg.cursor = Rarg.accessor = 0;
    release_register(Rslt);
    Rslt.pocket = as_word(q);
}

// Drops the first `drop` shape words: the header moves up over them, the
// words left in front become a free block, the data stays where it is.
static void reshape_in_place(unsigned drop, unsigned new_rank, const uint64_t* shape) {
    word* a = pw(as_pocket(Rarg.pocket));
    pocket* old = as_pocket(Rarg.pocket);
    int64_t size = old->size_words;  // negative: in use
    uint64_t refs = old->ref_count;
    uint64_t flags = (old->flags & ~uint64_t(0xF0)) | (uint64_t(new_rank) << 4);
    word* b = a + drop;
    b[0] = word(size + int64_t(drop));
    b[1] = refs;
    b[2] = flags;
    for (unsigned i = 0; i < new_rank; i++) b[3 + i] = shape[i];
    a[0] = word(-int64_t(drop));
    heap_free_block(a);
    Rarg.pocket = reinterpret_cast<word>(b);
    Rarg.cursor = Rarg.accessor = 0;
    argument_to_result();
}

// A new pocket of Rarg's type with this shape and Rarg's elements in order.
static void copy_shaped(unsigned rank, const uint64_t* shape_in) {
    uint64_t shape[MAX_RANK];
    memcpy(shape, shape_in, rank * sizeof(uint64_t));
    uint64_t n = shape_product_checked(rank, shape);
    unsigned type = pocket_type(as_pocket(Rarg.pocket));
    // an empty nested array still carries its prototype
    uint64_t stored = type == ET_NESTED && n == 0 ? 1 : n;
    release_register(Rslt);
    pocket* q = pocket_alloc(type, rank, stored);
    for (unsigned i = 0; i < rank; i++) q->w[i] = shape[i];
    pocket* p = as_pocket(Rarg.pocket);
    if (type == ET_NESTED) {
        word* d = static_cast<word*>(pocket_data(q));
        const word* s = static_cast<const word*>(pocket_data(p));
        for (uint64_t i = 0; i < stored; i++) {
            d[i] = s[i];
            if (is_pocket_word(s[i])) add_ref(as_pocket(s[i]));
        }
    } else {
        uint64_t bytes = type == ET_BOOLEAN ? (n + 7) / 8 : n * element_type_table[type].bytes;
        memcpy(pocket_data(q), pocket_data(p), bytes);
        q->flags |= p->flags & FLAG_SQUEEZED;
    }
    Rslt.pocket = as_word(q);
}

void ravel_copy_vector(uint64_t n) { copy_shaped(1, &n); }

void ravel_copy_matrix(uint64_t rows, uint64_t cols) {
    uint64_t shape[2] = {rows, cols};
    copy_shaped(2, shape);
}

void ravel_insert_unit_axis(unsigned p) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(a);
    if (r >= MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, SOURCE, 33);
    uint64_t shape[MAX_RANK];
    unsigned j = 0;
    for (unsigned i = 0; i <= r; i++) shape[i] = i == p ? 1 : a->w[j++];
    copy_shaped(r + 1, shape);
}

// The axis is read as floats, not through axis_to_index_list: a single
// fractional axis names where a new unit axis goes.
void ravel_with_axis() {
    unsigned r = pocket_rank(as_pocket(Rarg.pocket));
    temps_node hold;
    temps_push(&hold, as_pocket(axis_register));
    axis_register = 0;
    accessor a{};
    acc_init(&a, &hold.pocket, 0);
    axis_list_shape_check(&a);
    acc_set_target(&a, &hold.pocket, ET_FLOAT64, 0);
    unsigned m = unsigned(a.count);
    double x[MAX_RANK];
    for (unsigned i = 0; i < m; i++) {
        if (m > 1) a.routine(&a);
        x[i] = a.value.f64;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (m == 0) return ravel_insert_unit_axis(r);
    double io = index_origin();
    if (m == 1) {
        double near = acc_round_nearest(x[0]);
        if (std::fabs(x[0] - near) > ACC_TOLERANCE * std::fmax(std::fabs(x[0]), std::fabs(near))) {
            double d = x[0] - io;
            if (d <= -1 || d >= double(r)) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 69);
            return ravel_insert_unit_axis(unsigned(std::ceil(d)));
        }
    }
    // Whole axes: they must be adjacent and ascending, and merge into one.
    unsigned axes[MAX_RANK];
    for (unsigned i = 0; i < m; i++) {
        int64_t d = float_to_int64_tolerant(x[i], &a) - int64_t(io);
        axis_range_check(d, r);
        axes[i] = unsigned(d);
        if (i > 0 && axes[i] != axes[i - 1] + 1) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 86);
    }
    pocket* p = as_pocket(Rarg.pocket);
    uint64_t shape[MAX_RANK];
    unsigned j = 0;
    for (unsigned i = 0; i < axes[0]; i++) shape[j++] = p->w[i];
    shape[j++] = shape_product_checked(m, p->w + axes[0]);
    for (unsigned i = axes[m - 1] + 1; i < r; i++) shape[j++] = p->w[i];
    copy_shaped(j, shape);
}

void prim_ravel() {
    selassi_hook_begin();
    word v = Rarg.pocket;
    if (!is_array_word(v)) {
        if (!is_space_value(v)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 218);
        space_to_item(axis_register ? 0 : 1);
        if (!axis_register) return;
        // with an axis the namespace is an item of a scalar like any other
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
    }
    if (axis_register) return ravel_with_axis();
    pocket* p = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(p);
    if (r == 1) return argument_to_result();
    if (r >= 2) {
        uint64_t n = shape_product_checked(r, p->w);
        if (changeable(p)) return reshape_in_place(r - 1, 1, &n);
        return ravel_copy_vector(n);
    }
    if (v == g_root[RW_ZERO] || v == g_root[RW_ONE]) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(shared_constant(v == g_root[RW_ZERO] ? SC_VECTOR_0 : SC_VECTOR_1)));
        return;
    }
    unsigned type = pocket_type(p);
    if (changeable(p) && element_type_table[type].bytes <= 8 && element_type_table[type].align_words < 2 &&
        pocket_grow_in_place(p, type, 1, 1)) {
        // a one-word scalar borrows a word from the free block after it
        p = as_pocket(Rarg.pocket);
        p->w[1] = p->w[0];
        p->w[0] = 1;
        p->flags = (p->flags & ~uint64_t(0xF0)) | (uint64_t(1) << 4);
        Rarg.cursor = Rarg.accessor = 0;
        return argument_to_result();
    }
    ravel_copy_vector(1);
}

void prim_table() {
    selassi_hook_begin();
    word v = Rarg.pocket;
    if (!is_array_word(v)) {
        if (!is_space_value(v)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 287);
        return space_to_item(2);
    }
    pocket* p = as_pocket(v);
    unsigned r = pocket_rank(p);
    if (r == 0) return ravel_copy_matrix(1, 1);
    if (r == 1) return ravel_copy_matrix(p->w[0], 1);
    if (r == 2) return argument_to_result();
    uint64_t shape[2] = {p->w[0], shape_product_checked(r - 1, p->w + 1)};
    if (changeable(p)) return reshape_in_place(r - 2, 2, shape);
    ravel_copy_matrix(shape[0], shape[1]);
}
