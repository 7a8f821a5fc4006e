// The scalar drivers: conformance and singleton extension, the choice of a
// kernel record, the overflow restart into the next record, the carrying of a
// function into nested arguments, and the handler entries of the primitives.
#include "arith.h"
#include "arith_direct.h"
#include "parallel.h"
#include <cfenv>
#include <cstring>
#include "arrutil.h"
#include "refarith.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "tokens.h"

// The restart point is armed in one activation and resumed from a kernel below it.
extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

// The two tolerances are working copies for the kernels. They are refreshed just before a record
// marked tolerant runs and may be stale at other times. The float representation here is the one
// the tables were last set for, which can lag behind the namespace until the next scalar call
// compares them.
double tolerance_float = 1e-14;
decQuad tolerance_decimal = dq_zero();
uint32_t float_representation = 645;
// One buffer serves the monadic and the dyadic driver. A kernel may jump through it only while the
// record runner that armed it is still active.
fast_jmp_buf overflow_restart_point;

// ---- system variables (the store of the current namespace) ----
double comparison_tolerance() { return current_ct(); }

decQuad decimal_comparison_tolerance() {
    decQuad t;
    current_dct(&t);
    return t;
}

uint32_t float_representation_now() { return uint32_t(current_fr()); }

// The tables follow the ⎕FR of the current namespace, whoever changed it.
static inline void follow_float_representation() {
    // A value other than 645 or 1287 leaves the present tables in force, and an unchanged one
    // costs only the comparison.
    uint32_t fr = float_representation_now();
    if (fr != float_representation && (fr == 645 || fr == 1287)) set_float_representation(fr);
}

// ---- numeric helpers (fp_flags_take lives in fpstatus.cpp) ----
int32_t int32_checked_add(int32_t a, int32_t b) {
    // None of the three checked operations hands back a wrapped value: 2147483647 plus 1 leaves
    // through the restart, and the whole array is computed again by the next record. A kernel that
    // uses them therefore needs overflow_retry set in the record its run starts with.
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) scalar_overflow_restart();
    return r;
}
int32_t int32_checked_subtract(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) scalar_overflow_restart();
    return r;
}
int32_t int32_checked_multiply(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) scalar_overflow_restart();
    return r;
}

// ---- loop context services ----
void scalar_overflow_restart() {
    // Inside a worker's chunk this leaves for the run, which restarts once all chunks are done.
    parallel_overflow_escape();
    // The partly filled result is given up here, because the next record builds a fresh one,
    // possibly of another type. The jump never returns to the kernel.
    Rslt.accessor = 0;
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    fast_longjmp(overflow_restart_point, 1);
}

int post_check_prologue(const scalar_kernel_record* record) {
    // The flags taken here are thrown away. This has to come before the kernel so that the post
    // check does not judge what earlier work left behind.
    if (!record->post_check) return 0;
    fp_flags_take();
    dq_status_take();
    return 1;
}

int register_reference_count(pocket* p) {
    int n = 0;
    // Looks at registers 2 to 11 alone; a pocket held by two of them counts twice.
    for (int r = 2; r <= 11; r++)
        if (reg(r).pocket == as_word(p)) n++;
    return n;
}

// Settles only the count, rank and shape of the result. A one-element side takes the shape of the
// other, even an empty one. Between two one-element sides the higher rank wins, so a scalar with a
// 1 by 1 matrix gives a 1 by 1 matrix.
void scalar_args_conform() {
    const accessor& l = left_accessor;
    const accessor& r = right_accessor;
    const accessor* from;
    if (l.count == 1) {
        from = (r.count == 1 && l.rank > r.rank) ? &l : &r;
    } else if (r.count == 1) {
        from = &l;
    } else {
        // Rank is compared before length: a vector of 3 with a 3 by 1 matrix is a RANK ERROR,
        // vectors of 3 and 4 are a LENGTH ERROR.
        if (l.rank != r.rank) signal_error(ERR_RANK, 0, 0, "arith", 84);
        for (unsigned k = 0; k < l.rank; k++)
            if (l.shape[k] != r.shape[k]) signal_error(ERR_LENGTH, 0, 0, "arith", 86);
        from = &l;
    }
    result_accessor.count = from->count;
    result_accessor.rank = from->rank;
    memcpy(result_accessor.shape, from->shape, from->rank * sizeof(uint64_t));
}

// ---- items of the arguments in a pervasion ----
static uint64_t element_count(pocket* p) {
    if (!pocket_is_array(p)) return 1;  // a namespace or reference is one element
    // Starting from 1 gives a scalar one element, and a single zero in the shape makes the count
    // 0.
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// A nested result whose items are all simple numeric scalars becomes a simple array.
static void simplify_scalar_items(word* slot) {
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return;
    uint64_t n = element_count(p);
    // With no items there is nothing to choose a type from, so an empty array stays nested.
    if (n == 0) return;
    // The first pass only decides. The type starts at Boolean and rises whenever an item has a
    // higher promotion rank; the first item that does not qualify ends the attempt with the slot
    // unchanged and nothing allocated.
    unsigned type = ET_BOOLEAN;
    const word* items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(items[i])) return;
        pocket* q = as_pocket(items[i]);
        if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) != 0) return;
        unsigned t = pocket_type(q);
        if (t >= ACC_TYPES || !(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_RATS || t == ET_INT64)
            return;
        unsigned rt = element_type_table[t].promotion_rank, rr = element_type_table[type].promotion_rank;
        if (rt == rr && t != type) return;  // float64 beside decimal: left nested
        if (rt > rr) type = t;
    }
    pocket* s = pocket_alloc(type, pocket_rank(p), n);
    p = as_pocket(*slot);  // the allocation may have moved it
    for (unsigned k = 0; k < pocket_rank(p); k++) s->w[k] = p->w[k];
    accessor a;
    a.data = a.cursor = static_cast<uint8_t*>(pocket_data(s));
    a.bit_mask = 0x80;
    a.source_type = type;
    a.message_id = 0;
    // Read again for the same reason as p: the pointer of the first pass may be stale.
    items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) {
        pocket* q = as_pocket(items[i]);
        unsigned t = pocket_type(q);
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(q));
        // An item may be narrower than the value field, so the bytes of the item before it are
        // cleared first.
        memset(&a.value, 0, sizeof a.value);
        // A Boolean scalar keeps its value in the top bit of its first byte, so it is unpacked
        // rather than copied.
        if (t == ET_BOOLEAN)
            a.value.u8 = (d[0] & 0x80) != 0;
        else
            memcpy(&a.value, d, element_type_table[t].bytes);
        a.target_type = t;
        // Chosen by the new array's type and the item's type, so each item is converted as it is
        // stored.
        store_table[type][t](&a);
    }
    // The slot takes the new array before the old one is released and so never refers to a freed
    // pocket.
    word old = *slot;
    *slot = as_word(s);
    _relpref(&old);
}

// ---- pervasion frames ----
// Payload words of the dyadic frame (three counted) and of the monadic one (two).
enum { DP_LEFT, DP_RIGHT, DP_RESULT, DP_INDEX, DP_COUNT, DP_CODE, DP_WORDS };
enum { MP_ARG, MP_RESULT, MP_INDEX, MP_COUNT, MP_CODE, MP_WORDS };

static word* pervasion_payload() {
    pocket* f = si_top();
    // The pervasion's own frame must be on top: work on an item has to pop whatever it pushed
    // before this is called again.
    if (!f || frame_tag(f) != frame_tag_of(FC_MISC, MK_VALUE)) system_error(402);
    return frame_payload(f);
}

// A nested result of the shape in result_accessor, placed in the frame.
static void pervasion_result(int word_index) {
    pocket* r = pocket_alloc(ET_NESTED, result_accessor.rank, result_accessor.count);
    for (unsigned k = 0; k < result_accessor.rank; k++) r->w[k] = result_accessor.shape[k];
    // The payload is looked up after the allocation, which may move pockets; an address taken
    // earlier could be stale.
    pervasion_payload()[word_index] = as_word(r);
}

static void take_register(reg_slot& r, word* into) {
    *into = r.pocket;
    // The reference moves without being counted again. Left in the register, it would be released
    // a second time.
    r.pocket = 0;
    r.accessor = 0;
}

// Rslt moves into element index of the frame's result.
static void store_item_result(int result_word, int index_word) {
    word* f = pervasion_payload();
    pocket* res = as_pocket(f[result_word]);
    // Expects the finished item in Rslt and moves its reference into the result. For an empty
    // result the one item goes to element 0, as the prototype. The index is then advanced, ready
    // for the test at next_item.
    static_cast<word*>(pocket_data(res))[f[index_word]] = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    f[index_word]++;
}

// ---- kernels ----
static void store_nothing(accessor*) {}

// On equal promotion ranks the right type is taken.
static inline unsigned promoted_type(unsigned l, unsigned r) {
    return element_type_table[l].promotion_rank > element_type_table[r].promotion_rank ? l : r;
}

static void load_tolerances() {
    tolerance_float = comparison_tolerance();
    tolerance_decimal = decimal_comparison_tolerance();
    // Under 1287 the decimal tolerance rules, and the float copy is derived from it.
    if (float_representation == 1287) tolerance_float = dq_to_double(tolerance_decimal);
}

__attribute__((noinline)) static void run_dyadic_record(scalar_kernel_record* records, uint64_t index) {
    // Volatile keeps the value across the jump. Starting from record 5, an overflow comes back
    // here and goes on with 6, and another one during 6 goes on with 7. Whether the point is armed
    // depends on the first record alone. Everything below is done anew after each jump.
    volatile uint64_t current = index;
    if (records[index].overflow_retry && fast_setjmp(overflow_restart_point)) current = current + 1;
    const scalar_kernel_record* r = &records[current];
    if (r->tolerant) load_tolerances();
    uint64_t n = result_accessor.count;
    // A conversion type of ET_NESTED means that the arguments are read as they are. After a
    // restart the accessors are set again, since the next record may want another type.
    if (n != 0 && r->conversion_type != ET_NESTED) {
        acc_set_target(&left_accessor, &Larg.pocket, r->conversion_type, 0);
        acc_set_target(&right_accessor, &Rarg.pocket, r->conversion_type, 0);
    }
    if (result_accessor.rank == 0 && r->result_type == ET_BOOLEAN) {
        // A Boolean scalar is one of the two shared scalars: nothing to allocate.
        result_accessor.routine = store_nothing;
        // With store_nothing as the routine, the answer stays in the value field. The field is
        // cleared beforehand, then read to pick the shared scalar, which gains a reference because
        // Rslt now holds it too.
        result_accessor.value.u64 = 0;
        r->kernel(1);
        Rslt.pocket = as_word(add_ref(result_accessor.value.u8 ? shared_one() : shared_zero()));
        return;
    }
    // The direct path replaces both the building of the result and the record's kernel.
    if (direct_path_applies(r)) {
        direct_path(r);
        Rslt.accessor = 0;
        return;
    }
    result_accessor.source_type = result_accessor.target_type = r->result_type;
    acc_build_result(&result_accessor, &Rslt.pocket);
    if (post_check_prologue(r)) {
        r->kernel(n);
        r->post_check();
    } else {
        r->kernel(n);
    }
    Rslt.accessor = 0;
}

static void dyadic_kernel(unsigned c) {
    scalar_fn_descriptor* d = &scalar_fn_descriptor_tables.dyadic[c];
    // The pre-check may finish the call itself, choose a record or leave the choice to the types.
    // A verdict above 1 counts back from the top record: with the top at 40, a verdict of 3 runs
    // record 37.
    uint32_t v = d->pre_check ? d->pre_check(c) : VERDICT_BY_TYPE;
    if (v == VERDICT_DONE) return;
    uint64_t index = v > 1 ? d->top_record - v
                           : d->kernel_index[promoted_type(left_accessor.source_type, right_accessor.source_type)];
    run_dyadic_record(scalar_fn_descriptor_tables.dyadic_records, index);
}

static bool is_object(pocket* p) { return !pocket_is_array(p); }

// The argument accessors. A .NET object has no identity the accessor reads (it
// refuses the namespace): it counts as one element of rank 0, and the bridge or
// the pervasion takes it as it is.
static void init_argument(accessor* a, reg_slot& r) {
    word w = r.pocket;
    if (!is_pocket_word(w) || pocket_is_array(as_pocket(w)) || !net_object_value(w)) {
        acc_init(a, &r.pocket, 0);
        return;
    }
    // The shape is left unset, since nothing reads it at rank 0.
    a->count = 1;
    a->rank = 0;
}

// Walks nested arguments with frames instead of recursion. Each round of the outer loop treats the
// pair in Larg and Rarg: a simple pair goes to a kernel, a nested one is moved into a new frame
// and its first items are loaded. The inner loop stores a finished item, then loads the next pair
// or pops the frame, whose result becomes an item one level up. For 1 + (1 2)(3 4), depth rises to
// 1, the kernel runs twice, and the popped frame leaves two vectors in Rslt.
void dyadic_scalar_apply() {
    follow_float_representation();
    unsigned c = unsigned(PFUNCTION);
    unsigned depth = 0;
    // Stays set for the rest of the call, so every level finished after a reference is tried for
    // simplification.
    bool reference_seen = false;
    for (;;) {
        init_argument(&left_accessor, Larg);
        init_argument(&right_accessor, Rarg);
        scalar_args_conform();
        pocket* lp = as_pocket(Larg.pocket);
        pocket* rp = as_pocket(Rarg.pocket);
        bool pervade = false;
        if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY) {
            // A reference against several elements pervades as well, so that it is paired with
            // each of them in turn.
            if (pocket_kind_of(lp) == KIND_NESTED_ARRAY || pocket_kind_of(rp) == KIND_NESTED_ARRAY ||
                (is_object(rp) && left_accessor.count > 1) || (is_object(lp) && right_accessor.count > 1)) {
                pervade = true;
            } else {
                // Here neither side is nested and at least one is a reference. If refarith_dyadic
                // does not settle the pair, only the fill, equal and not-equal functions may go on
                // to a kernel.
                reference_seen = true;
                if (refarith_dyadic(c)) goto item_done;
                if (c != SC_FILL && c != TK_EQUAL && c != TK_NOT_EQUAL) signal_error(ERR_DOMAIN, 0, 0, "arith", 156);
            }
        }
        if (pervade) {
            depth++;
            push_slots_frame(MK_VALUE, DP_WORDS, 3);
            pervasion_result(DP_RESULT);
            // Fetched only now, because building the result allocates and may move the frame.
            word* f = pervasion_payload();
            take_register(Larg, &f[DP_LEFT]);
            take_register(Rarg, &f[DP_RIGHT]);
            f[DP_CODE] = c;
            // The original code is already saved in the frame, so the change to SC_FILL lasts only
            // for this level and those below. The count of 1 makes an empty result still compute
            // one item.
            if (result_accessor.count == 0) c = SC_FILL;  // the prototype: zeros of the items' shape
            f[DP_COUNT] = result_accessor.count ? result_accessor.count : 1;
            f[DP_INDEX] = 0;
            goto next_item;
        }
        dyadic_kernel(c);
    item_done:
        for (;;) {
            // Without a frame the kernel's result is the final one, and the arguments stay in
            // their registers for the caller.
            if (depth == 0) return;
            release_register(Larg);
            release_register(Rarg);
            store_item_result(DP_RESULT, DP_INDEX);
        next_item:
            word* f = pervasion_payload();
            if (f[DP_INDEX] < f[DP_COUNT]) {
                // Both sides get the same index, so a one-element side is also asked for indexes
                // past its own end. The payload is fetched again for the right side because taking
                // the left item may have moved the frame.
                uint64_t i = f[DP_INDEX];
                array_item_at(&Larg.pocket, as_pocket(f[DP_LEFT]), i);
                array_item_at(&Rarg.pocket, as_pocket(pervasion_payload()[DP_RIGHT]), i);
                break;
            }
            c = unsigned(f[DP_CODE]);
            Rslt.accessor = 0;
            // The result leaves the frame before the pop and its slot is zeroed, so that the pop
            // cannot release it.
            Rslt.pocket = f[DP_RESULT];
            f[DP_RESULT] = 0;
            pop_frame();
            // Equal and not-equal, and calls that met a reference, can yield a nested array of
            // plain scalars; it is made simple before it becomes an item of the level above.
            if (c == TK_EQUAL || c == TK_NOT_EQUAL || reference_seen) simplify_scalar_items(&Rslt.pocket);
            depth--;
            if (depth == 0) return;
        }
    }
}

__attribute__((noinline)) static void run_monadic_record(scalar_kernel_record* records, uint64_t index) {
    // Restarts as the dyadic runner does, moving on one record for each overflow. The result type
    // is set below the restart point because it belongs to the record, not to the call.
    volatile uint64_t current = index;
    if (records[index].overflow_retry && fast_setjmp(overflow_restart_point)) current = current + 1;
    const scalar_kernel_record* r = &records[current];
    result_accessor.source_type = result_accessor.target_type = r->result_type;
    if (r->conversion_type != ET_NESTED) acc_set_target(&right_accessor, &Rarg.pocket, r->conversion_type, 0);
    acc_build_result(&result_accessor, &Rslt.pocket);
    uint64_t n = result_accessor.count;
    if (post_check_prologue(r)) {
        r->kernel(n);
        r->post_check();
    } else {
        r->kernel(n);
    }
    Rslt.accessor = 0;
}

// Uses the same frame walk as the dyadic driver, with one argument. The pre-check runs anew for
// every item and ahead of the accessor setup, so it sees the bare register.
void monadic_scalar_apply() {
    follow_float_representation();
    unsigned c = unsigned(PFUNCTION);
    unsigned depth = 0;
    for (;;) {
        scalar_fn_descriptor* d = &scalar_fn_descriptor_tables.monadic[c];
        uint32_t v = d->pre_check ? d->pre_check(c) : VERDICT_BY_TYPE;
        if (v != VERDICT_DONE) {
            init_argument(&right_accessor, Rarg);
            result_accessor.count = right_accessor.count;
            result_accessor.rank = right_accessor.rank;
            memcpy(result_accessor.shape, right_accessor.shape, right_accessor.rank * sizeof(uint64_t));
            pocket* p = as_pocket(Rarg.pocket);
            unsigned kind = pocket_kind_of(p);
            if (kind == KIND_SIMPLE_ARRAY) {
                // A nonzero verdict counts back from the top record; zero leaves the choice to the
                // argument's type.
                uint64_t index = v ? d->top_record - v : d->kernel_index[right_accessor.source_type];
                run_monadic_record(scalar_fn_descriptor_tables.monadic_records, index);
            } else if (kind == KIND_NESTED_ARRAY) {
                depth++;
                push_slots_frame(MK_VALUE, MP_WORDS, 2);
                pervasion_result(MP_RESULT);
                word* f = pervasion_payload();
                take_register(Rarg, &f[MP_ARG]);
                f[MP_CODE] = c;
                // An empty argument computes a fill item as its prototype, except under plus,
                // which runs as itself on that item.
                if (result_accessor.count == 0 && c != TK_PLUS) c = SC_FILL;
                f[MP_COUNT] = result_accessor.count ? result_accessor.count : 1;
                f[MP_INDEX] = 0;
                goto next_item;
            } else {
                refarith_monadic(c);
            }
        }
        for (;;) {
            if (depth == 0) return;
            // Reached with the item's result in Rslt, whether it came from a kernel, the
            // pre-check, refarith_monadic or a frame just popped.
            release_register(Rarg);
            store_item_result(MP_RESULT, MP_INDEX);
        next_item:
            word* f = pervasion_payload();
            if (f[MP_INDEX] < f[MP_COUNT]) {
                array_item_at(&Rarg.pocket, as_pocket(f[MP_ARG]), f[MP_INDEX]);
                break;
            }
            c = unsigned(f[MP_CODE]);
            Rslt.accessor = 0;
            Rslt.pocket = f[MP_RESULT];
            f[MP_RESULT] = 0;
            pop_frame();
            depth--;
        }
    }
}

// ---- handler entries ----
void scalar_monadic_handler() { monadic_scalar_apply(); }
void scalar_dyadic_handler() { dyadic_scalar_apply(); }

void roll_handler() {
    word code = PFUNCTION;
    // The driver reads its function code from PFUNCTION, so roll is put there for the call and the
    // former code is restored afterwards.
    PFUNCTION = SC_ROLL;
    monadic_scalar_apply();
    PFUNCTION = code;
}
