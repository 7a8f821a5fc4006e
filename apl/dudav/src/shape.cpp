// Shape (monadic ⍴), reshape (dyadic ⍴, also the general way to build an
// array of a given shape from another's items), tally and tally of each item.
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "interrupt_poll.h"
#include "names.h"
#include "structural.h"

static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;
constexpr uint64_t INT32_LIMIT = 2147483647;

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

static void set_shared_result(int entry) { set_result(add_ref(shared_constant(entry))); }

// ---- shape ----
void shape_of() {
    release_register(Rslt);
    word v = Rarg.pocket;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 342);
    if (!is_array_word(v) || pocket_rank(as_pocket(v)) == 0) return set_shared_result(SC_ZILDE);
    pocket* p = as_pocket(v);
    unsigned rank = pocket_rank(p);
    if (rank == 1 && p->w[0] <= 2) return set_shared_result(SC_VECTOR_0 + int(p->w[0]));
    uint64_t shape[MAX_RANK];
    bool wide = false;
    for (unsigned k = 0; k < rank; k++) {
        shape[k] = p->w[k];
        wide |= shape[k] > INT32_LIMIT;
    }
    pocket* q = pocket_alloc(wide ? ET_FLOAT64 : ET_INT32, 1, rank);
    if (wide) {
        double* d = static_cast<double*>(pocket_data(q));
        for (unsigned k = 0; k < rank; k++) d[k] = double(shape[k]);
    } else {
        int32_t* d = static_cast<int32_t*>(pocket_data(q));
        for (unsigned k = 0; k < rank; k++) d[k] = int32_t(shape[k]);
    }
    set_result(q);
}

// ---- tally ----
pocket* scalar_from_count(uint64_t n) {
    if (n <= INT32_LIMIT) return scalar_int_array(int32_t(n));
    pocket* p = float_scalar(double(n));
    p->flags |= FLAG_SQUEEZED;
    return p;
}

uint64_t tally_of(pocket* p) {
    if (!pocket_is_array(p) || pocket_rank(p) == 0) return 1;
    return p->w[0];
}

void prim_tally() {
    release_register(Rslt);
    set_result(scalar_from_count(tally_of(as_pocket(Rarg.pocket))));
}

static uint64_t shape_of_pocket(pocket* p, uint64_t* shape) {
    unsigned rank = pocket_rank(p);
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    return shape_product_checked(rank, shape);
}

// The tallies of the items of the nested Rarg, as int32 or (wide) float64.
static void tally_items(bool wide) {
    uint64_t shape[MAX_RANK] = {};
    pocket* p = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(p);
    uint64_t n = shape_of_pocket(p, shape);
    release_register(Rslt);
    pocket* q = pocket_alloc(wide ? ET_FLOAT64 : ET_INT32, rank, n);
    for (unsigned k = 0; k < rank; k++) q->w[k] = shape[k];
    Rslt.pocket = as_word(q);
    for (uint64_t i = 0; i < n; i++) {
        word item = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
        if (pocket_kind_of(as_pocket(item)) == KIND_PLACEHOLDER) {
            // replaced inside Rarg by its value; the resolver may allocate,
            // so the item waits in a node and Rarg is read again after it
            array_unshare(&Rarg.pocket);
            temps_node hold;
            temps_push(&hold, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i])));
            resolve_value_default(&hold.pocket);
            word* cell = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket))) + i;
            word old = *cell;
            *cell = hold.pocket;
            hold.pocket = old;
            temps_pop(&hold);
            release_slot(&hold.pocket);
            item = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
        }
        uint64_t t = tally_of(as_pocket(item));
        void* d = pocket_data(as_pocket(Rslt.pocket));
        if (wide) {
            static_cast<double*>(d)[i] = double(t);
        } else if (t > INT32_LIMIT) {
            return tally_items(true);
        } else {
            static_cast<int32_t*>(d)[i] = int32_t(t);
        }
    }
}

void tally_each() {
    release_register(Rslt);
    word v = Rarg.pocket;
    if (!is_array_word(v)) return set_shared_result(SC_ONE);
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return tally_items(false);
    uint64_t shape[MAX_RANK] = {};
    unsigned rank = pocket_rank(p);
    uint64_t n = shape_of_pocket(p, shape);
    pocket* q = pocket_alloc(ET_BOOLEAN, rank, n);
    for (unsigned k = 0; k < rank; k++) q->w[k] = shape[k];
    // every bit 1, to the end of the block
    uint64_t words = pocket_block_words(q) - 3 - rank;
    memset(pocket_data(q), 0xFF, words * sizeof(word));
    set_result(q);
}

// ---- reshape ----
void reshape_handler() { reshape_dyadic(PROTO_INSTANTIATE); }

void reshape_dyadic(int mode) {
    word l = Larg.pocket;
    if (is_array_word(l) && pocket_rank(as_pocket(l)) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2831);
    accessor* a = &left_accessor;
    acc_init(a, &Larg.pocket, 0);
    if (a->rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2831);
    if (a->count > MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 2833);
    acc_set_target(a, &Larg.pocket, TARGET_NATURAL, 0);
    uint64_t extents[MAX_RANK];
    unsigned n = unsigned(a->count);
    for (unsigned k = 0; k < n; k++) {
        if (n > 1) a->routine(a);
        extents[k] = a->value.u64;
    }
    reshape_array(n, extents, mode);
}

// Rarg's reader, with its own element type as target.
static accessor* right_reader() {
    accessor* r = &right_accessor;
    acc_init(r, &Rarg.pocket, 0);
    acc_set_target(r, &Rarg.pocket, r->source_type, 0);
    return r;
}

// A pattern of 1, 2, 4 or 8 bytes stored q times from d on.
// Tuned: elements a reshape copies between interrupt checks.
constexpr uint64_t RESHAPE_POLL_ELEMENTS = uint64_t(1) << 24;

static void word_fill(uint8_t* d, uint64_t pattern, unsigned width, uint64_t q) {
    switch (width) {
    case 1: memset(d, int(pattern & 0xFF), q); break;
    case 2: { uint16_t x = uint16_t(pattern); for (uint64_t i = 0; i < q; i++) memcpy(d + 2 * i, &x, 2); break; }
    case 4: { uint32_t x = uint32_t(pattern); for (uint64_t i = 0; i < q; i++) memcpy(d + 4 * i, &x, 4); break; }
    default: for (uint64_t i = 0; i < q; i++) memcpy(d + 8 * i, &pattern, 8); break;
    }
}

void reshape_array(unsigned n, const uint64_t* extents_in, int mode) {
    // Internal callers are trusted with the count, but a longer list would
    // overrun the copy below: refused as any rank above 15 is.
    check_result_rank(n, 2833);
    uint64_t extents[MAX_RANK];  // the caller's list may lie in a pocket that moves
    memcpy(extents, extents_in, n * sizeof(uint64_t));
    selassi_hook_begin();
    release_register(Rslt);  // before anything is allocated
    uint64_t total = shape_product_checked(n, extents);

    // A namespace (or other non-array) is its own enclosure: an item.
    if (!is_array_word(Rarg.pocket)) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = Rarg.pocket;
        Rarg.pocket = as_word(box);
        Rarg.accessor = 0;
    }
    accessor* r = right_reader();
    if (total > r->count && squeeze_array(as_pocket(Rarg.pocket))) r = right_reader();

    int flag = 0;
    if (total == 0 || r->count == 0) {
        flag = fill_element();
        if (is_pocket_word(Rslt.pocket) && is_namespace_pocket(as_pocket(Rslt.pocket)) &&
            (ns_flags(as_pocket(Rslt.pocket)) & NSF_CLASS)) {
            pocket* box = pocket_alloc(ET_NESTED, 0, 1);
            box->w[0] = Rslt.pocket;
            Rslt.pocket = as_word(box);
        }
        if (total == 0) flag = 0;
        release_register(Rarg);
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        r = right_reader();
    }
    unsigned type = r->source_type;
    uint64_t stored = total;
    if (total == 0) {
        if (type == ET_NESTED) {
            stored = 1;  // the one item of an empty nested array: its prototype
        } else if (n == 1) {
            bool numeric = element_type_table[type].class_bits & ETC_NUMERIC;
            return set_shared_result(numeric ? SC_ZILDE : SC_EMPTY_CHAR);
        }
    }

    word src = Rarg.pocket;
    if (src == g_root[RW_ZERO] || src == g_root[RW_ONE]) {
        // every empty numeric argument arrives here as the shared 0
        int ones = src == g_root[RW_ONE];
        pocket* q = pocket_alloc(ET_BOOLEAN, n, total);
        for (unsigned k = 0; k < n; k++) q->w[k] = extents[k];
        if (total) memset(pocket_data(q), ones ? 0xFF : 0x00, (total - 1) / 8 + 1);
        set_result(q);
        return prototype_finish(flag, mode);
    }

    accessor* w = &result_accessor;
    w->source_type = w->target_type = type;
    w->rank = n;
    memcpy(w->shape, extents, n * sizeof(uint64_t));
    w->count = stored;
    acc_build_result(w, &Rslt.pocket);
    uint64_t have = r->count;
    pocket* q = as_pocket(Rslt.pocket);

    if (have >= stored) {
        acc_transfer_routine(w, r)(w, acc_transfer_source(r), stored);
        q = as_pocket(Rslt.pocket);
        if (type == ET_NESTED && (stored < have || (n == 0 && is_space_value(static_cast<word*>(pocket_data(q))[0]))))
            nested_content_kind(&Rslt.pocket);
        return prototype_finish(flag, mode);
    }

    unsigned size = element_type_table[type].bytes;
    uint64_t pattern_bytes = type == ET_BOOLEAN ? (have % 8 == 0 ? have / 8 : 0) : have * size;
    if (type != ET_NESTED && (pattern_bytes == 1 || pattern_bytes == 2 || pattern_bytes == 4 || pattern_bytes == 8)) {
        // short patterns: whole-word fills of the pattern's width, then the rest
        uint64_t pattern = 0;
        memcpy(&pattern, pocket_data(as_pocket(Rarg.pocket)), pattern_bytes);
        uint64_t reps = stored / have, rest = stored % have;
        uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
        for (uint64_t done = 0; done < reps; done += RESHAPE_POLL_ELEMENTS) {
            interrupt_poll("shape", __LINE__);
            uint64_t k = reps - done < RESHAPE_POLL_ELEMENTS ? reps - done : RESHAPE_POLL_ELEMENTS;
            word_fill(d + done * pattern_bytes, pattern, unsigned(pattern_bytes), k);
        }
        uint64_t rest_bytes = type == ET_BOOLEAN ? (rest + 7) / 8 : rest * size;
        memcpy(d + reps * pattern_bytes, &pattern, rest_bytes);
        return prototype_finish(flag, mode);
    }

    // Doubling copy: the argument once, then the result's own prefix behind
    // itself. Nothing here allocates, so a plain reader over the result serves.
    acc_transfer_routine(w, r)(w, acc_transfer_source(r), have);
    accessor self{};
    self.source_type = self.target_type = type;
    self.data = static_cast<uint8_t*>(pocket_data(q));
    self.count = stored;
    acc_move_fn copy = copy_table[type][type];
    // The result is copied in blocks with an interrupt check after each,
    // counted across the doubling steps, whose first ones are all shorter
    // than a block (a nested one is made with every item zero, so it may go
    // half filled).
    uint64_t block = RESHAPE_POLL_ELEMENTS, since = 0;
    for (uint64_t m = have; m < stored;) {
        uint64_t k = stored - m < m ? stored - m : m;
        self.cursor = self.data;
        self.bit_mask = 0x80;
        for (uint64_t done = 0; done < k;) {
            uint64_t b = k - done < block - since ? k - done : block - since;
            copy(w, &self, b);
            done += b;
            if ((since += b) < block) continue;
            since = 0;
            if (m + done < stored && weak_interrupt_waiting()) take_weak_interrupt("shape", __LINE__);
        }
        m += k;
    }
    if (as_pocket(Rarg.pocket)->flags & FLAG_SQUEEZED) q->flags |= FLAG_SQUEEZED;
    prototype_finish(flag, mode);
}
