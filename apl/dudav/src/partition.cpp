// Dyadic ⊂: partitioned enclose (a Boolean left argument marks where pieces
// start) and partition (rising non-zero values start pieces), by ⎕ML.
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "catenate.h"
#include "structural.h"

// Splits the array in Rarg along one axis into a nested array of pieces, with Larg saying where
// each piece begins. Below migration level 3 Larg is read as Boolean cut marks and a piece keeps
// Rarg's rank; otherwise its integers are turned into run lengths and each piece is a vector. Both
// paths read the left argument once to size the result and again to cut, build each item in a
// temporary node, move it into the result, and end in finish, which hands the result to Rslt and
// releases both arguments.
static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// Rarg must already hold an array pocket, of rank at most MAX_RANK because callers pass arrays of
// that size.
static void shape_of_rarg(uint64_t* shape, unsigned* rank, unsigned* type) {
    pocket* p = as_pocket(Rarg.pocket);
    *rank = pocket_rank(p);
    *type = pocket_type(p);
    for (unsigned k = 0; k < *rank; k++) shape[k] = p->w[k];
}

// A new array of Rarg's type and the given shape, held in the node; a
// nested one stores at least one item and starts cleared.
static pocket* new_piece(temps_node* node, unsigned type, unsigned rank, const uint64_t* shape) {
    uint64_t n = shape_product_checked(rank, shape);
    // The extra slot of an empty nested array is where its prototype goes.
    uint64_t stored = n == 0 && type == ET_NESTED ? 1 : n;
    temps_push(node, pocket_alloc(type, rank, stored));
    pocket* q = as_pocket(node->pocket);
    for (unsigned k = 0; k < rank; k++) q->w[k] = shape[k];
    if (type == ET_NESTED) memset(pocket_data(q), 0, stored * sizeof(word));
    // Booleans are packed eight to a byte, so 10 items clear 2 bytes, including the unused bits of
    // the last one.
    if (type == ET_BOOLEAN) memset(pocket_data(q), 0, (n + 7) / 8);
    return q;
}

// The result vector (or array) of items, held in the node and cleared.
static void new_result(temps_node* node, unsigned rank, const uint64_t* shape) {
    new_piece(node, ET_NESTED, rank, shape);
}

// The item stored in an empty result: an array of Rarg's type and the shape
// given holding Rarg's prototype, normalised.
static void store_empty_prototype(temps_node* res, unsigned rank, const uint64_t* shape, unsigned type) {
    // The given shape must contain a zero, and res must be an empty nested array, whose single
    // stored slot receives the item.
    temps_node item;
    pocket* it = new_piece(&item, type, rank, shape);
    if (type == ET_NESTED) {
        array_prototype();
        it = as_pocket(item.pocket);
        static_cast<word*>(pocket_data(it))[0] = take_slot(&Rslt.pocket);
        Rslt.accessor = 0;
        nested_content_kind(&item.pocket);
    }
    temps_pop(&item);
    static_cast<word*>(pocket_data(as_pocket(res->pocket)))[0] = item.pocket;
}

// The result leaves the temporaries and passes to Rslt without a copy; the arguments are released
// last, since pieces are copied out of Rarg until then.
static void finish(temps_node* res) {
    temps_pop(res);
    release_register(Rslt);
    Rslt.pocket = res->pocket;
    release_register(Larg);
    release_register(Rarg);
}

// ---- partitioned enclose ----
void partitioned_enclose() {
    word l = Larg.pocket;
    if (is_array_word(l) && pocket_rank(as_pocket(l)) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 625);
    if (!is_array_word(Rarg.pocket)) {
        // A non-array right argument is wrapped as a rank 0 nested array, so the code below can
        // read a rank and type from it.
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = Rarg.pocket;
        Rarg.pocket = as_word(box);
        Rarg.accessor = 0;
    }
    unsigned a = unsigned(single_axis_index(1));
    accessor* left = &left_accessor;
    acc_init(left, &Larg.pocket, 0);
    if (left->rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 625);
    acc_set_target(left, &Larg.pocket, ET_BOOLEAN, 0);
    bool left_scalar = left->rank == 0;
    uint64_t left_count = left->count;

    if (pocket_rank(as_pocket(Rarg.pocket)) == 0) {
        // a scalar stands for as many copies as the left argument has items
        uint64_t n = left_scalar ? 1 : left_count;
        reshape_array(1, &n, PROTO_REFUSE);
        release_register(Rarg);
        Rarg.pocket = take_slot(&Rslt.pocket);
        Rslt.accessor = 0;
        // The reshaped argument is a vector, so its one axis replaces whichever was found above.
        a = 0;
    }
    uint64_t shape[MAX_RANK];
    unsigned rank, type;
    shape_of_rarg(shape, &rank, &type);
    // w is the length of the cut axis, u the number of elements per step along it, and v the
    // number of blocks before it. Shape 2 5 3 cut on its middle axis gives w=5, u=3, v=2.
    uint64_t w = shape[a], u = 1, v = 1;
    for (unsigned k = a + 1; k < rank; k++) u *= shape[k];
    for (unsigned k = 0; k < a; k++) v *= shape[k];
    if (!left_scalar && left_count != w) signal_error(ERR_LENGTH, 0, 0, SOURCE, 621);

    uint64_t pieces = 0;
    if (left_scalar) {
        // A scalar 1 cuts at every position, giving w pieces of length 1; a scalar 0 gives none.
        pieces = left->value.u8 ? w : 0;
    } else {
        for (uint64_t i = 0; i < w; i++) {
            left->routine(left);
            pieces += left->value.u8 != 0;
        }
        // Counting used up the accessor, so it is set again before the cutting loop reads the same
        // marks.
        acc_set_target(left, &Larg.pocket, ET_BOOLEAN, 0);
    }
    temps_node res, item;
    new_result(&res, 1, &pieces);
    if (pieces == 0) {
        shape[a] = 0;
        store_empty_prototype(&res, rank, shape, type);
        return finish(&res);
    }
    uint64_t next = 0;
    int64_t start = -1;
    // The extra turn at pos == w closes the last piece. Marks 0 1 0 0 1 give pieces of lengths 3
    // and 1; the item before the first mark is dropped because start is still -1.
    for (uint64_t pos = 0; pos <= w; pos++) {
        bool cut = pos == w;
        if (!cut) {
            left->routine(left);
            cut = left->value.u8 != 0;
        }
        if (!cut) continue;
        if (start >= 0) {
            uint64_t K = pos - uint64_t(start);
            shape[a] = K;
            pocket* it = new_piece(&item, type, rank, shape);
            // Rarg's address is fetched after new_piece has allocated, not kept across the
            // allocation.
            pocket* src = as_pocket(Rarg.pocket);
            if (v < 2) {
                copy_elements(it, 0, src, u * uint64_t(start), u * K * v);
            } else {
                // Each block before the axis gives one contiguous stretch. With shape 2 5 3, start
                // 1 and K 3, block m=1 copies 9 elements from offset 18 to offset 9.
                for (uint64_t m = 0; m < v; m++) copy_elements(it, m * u * K, src, u * (w * m + uint64_t(start)), u * K);
            }
            if (type == ET_NESTED && u * K * v == 0) fill_with_prototype(it, 1, src);
            if (type == ET_NESTED) nested_content_kind(&item.pocket);
            temps_pop(&item);
            static_cast<word*>(pocket_data(as_pocket(res.pocket)))[next++] = item.pocket;
        }
        start = int64_t(pos);
    }
    finish(&res);
}

// ---- partition ----
uint64_t partition_runs(uint64_t d) {
    accessor* left = &left_accessor;
    uint64_t pieces = 0, runs = 0;
    // Starting below zero lets a first non-zero value open a piece and a first zero open a skipped
    // run.
    int64_t prev = -1;
    for (uint64_t i = 0; i < d; i++) {
        left->routine(left);
        int64_t x = left->value.i32;
        if (x < 0) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 540);
        if (x != 0 && x > prev) pieces++, runs++;
        if (x == 0 && prev != 0) runs++;
        prev = x;
    }
    temps_node node;
    // The first pass counts runs by the same transitions that write them in the second, so the
    // vector is exactly filled.
    temps_push(&node, pocket_alloc(ET_INT32, 1, runs));
    as_pocket(node.pocket)->w[0] = runs;
    acc_set_target(left, &Larg.pocket, ET_INT32, 0);
    uint64_t k = 0;
    int32_t cur = 0;
    prev = -1;
    for (uint64_t i = 0; i < d; i++) {
        left->routine(left);
        int64_t x = left->value.i32;
        int32_t* out = static_cast<int32_t*>(pocket_data(as_pocket(node.pocket)));
        if (x == 0) {
            // A zero first closes any open piece, then counts downwards.
            if (cur > 0) out[k++] = cur, cur = 0;
            cur--;
        } else if (x > prev) {
            if (cur != 0) out[k++] = cur;
            cur = 1;
        } else {
            cur++;
        }
        prev = x;
    }
    if (cur != 0) static_cast<int32_t*>(pocket_data(as_pocket(node.pocket)))[k++] = cur;
    temps_pop(&node);
    // The old left argument is released only now because the accessor reads it in both passes.
    release_register(Larg);
    Larg.pocket = node.pocket;
    return pieces;
}

// t elements of one piece, a step apart in Rarg's ravel, into the item.
static void partition_copy_item(pocket* item, uint64_t start, uint64_t t, uint64_t step) {
    pocket* src = as_pocket(Rarg.pocket);
    if (step == 1) return copy_elements(item, 0, src, start, t);
    for (uint64_t i = 0; i < t; i++) copy_elements(item, i, src, start + i * step, 1);
}

void partition_ml3() {
    accessor* left = &left_accessor;
    acc_init(left, &Larg.pocket, 0);
    acc_set_target(left, &Larg.pocket, ET_INT32, 0);
    bool rarg_scalar = !is_array_word(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) == 0;
    if (left->rank > 1 || rarg_scalar) {
        // The axis has not been read yet on this path, so its register is released before the
        // error is raised.
        release_slot(&axis_register);
        signal_error(ERR_RANK, 0, 0, SOURCE, 428);
    }
    unsigned c = unsigned(single_axis_index(1));
    uint64_t shape[MAX_RANK];
    unsigned rank, type;
    shape_of_rarg(shape, &rank, &type);
    uint64_t d = shape[c];
    if (left->count > 1 && left->count != d) signal_error(ERR_LENGTH, 0, 0, SOURCE, 431);
    // The length check must come first, as this call overwrites Larg with the runs.
    uint64_t f = partition_runs(d);
    uint64_t u = 1, before = 1;
    for (unsigned k = c + 1; k < rank; k++) u *= shape[k];
    for (unsigned k = 0; k < c; k++) before *= shape[k];
    uint64_t out_shape[MAX_RANK];
    memcpy(out_shape, shape, rank * sizeof(uint64_t));
    out_shape[c] = f;
    temps_node res, item;
    new_result(&res, rank, out_shape);
    uint64_t total = shape_product_checked(rank, out_shape);
    // Reached when no piece starts or when another axis has length zero; the prototype item is
    // then an empty vector.
    if (total == 0) {
        uint64_t none = 0;
        store_empty_prototype(&res, 1, &none, type);
        return finish(&res);
    }
    uint64_t next = 0;
    uint64_t runs = as_pocket(Larg.pocket)->w[0];
    // Items are produced in the result's ravel order: leading block, piece, then position after
    // the axis.
    for (uint64_t bi = 0; bi < before; bi++) {
        uint64_t pos = 0;
        for (uint64_t j = 0; j < runs; j++) {
            int32_t run = static_cast<int32_t*>(pocket_data(as_pocket(Larg.pocket)))[j];
            if (run < 0) {
                // Widening before negation keeps the most negative 32-bit run from overflowing.
                pos += uint64_t(-int64_t(run));
                continue;
            }
            uint64_t t = uint64_t(run);
            for (uint64_t ai = 0; ai < u; ai++) {
                pocket* it = new_piece(&item, type, 1, &t);
                // With shape 2 7 3 cut on the middle axis, bi=1, pos=2, ai=1 starts at (7+2)*3+1 =
                // 28, and a piece of 2 takes elements 28 and 31.
                partition_copy_item(it, (bi * d + pos) * u + ai, t, u);
                if (type == ET_NESTED) nested_content_kind(&item.pocket);
                temps_pop(&item);
                static_cast<word*>(pocket_data(as_pocket(res.pocket)))[next++] = item.pocket;
            }
            pos += t;
        }
    }
    finish(&res);
}

void dyadic_partition() {
    // The two readings differ even on equal input: left 1 1 makes two pieces below level 3 and one
    // piece of length 2 otherwise.
    if (current_migration_level() < 3) return partitioned_enclose();
    partition_ml3();
}
