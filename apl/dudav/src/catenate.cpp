// Dyadic , and ⍪: catenation along an existing axis and lamination along a
// new one, the kernel both share, and the reader of one integral axis.
#include <cmath>
#include <cstring>
#include "accessor.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "cat";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_INVALID_AXIS = 43;
constexpr int MSG_RANK_LIMIT = 46;
// Below this many result elements a wider type is not worth a squeeze (tuned).
constexpr uint64_t SQUEEZE_MIN_COUNT = 16;

// Tuned: bytes, and elements converted one by one, a catenation copies
// between interrupt checks.
constexpr uint64_t CATENATE_POLL_BYTES = uint64_t(1) << 26;
constexpr uint64_t CATENATE_POLL_ELEMENTS = uint64_t(1) << 24;

// The data of the array in the slot, bytes long, copied to d in blocks with
// an interrupt check between them.
static void copy_polled(uint8_t* d, const word* slot, uint64_t bytes) {
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(as_pocket(*slot)));
    for (uint64_t done = 0; done < bytes;) {
        if (done && weak_interrupt_waiting()) take_weak_interrupt(SOURCE, __LINE__);
        uint64_t k = bytes - done < CATENATE_POLL_BYTES ? bytes - done : CATENATE_POLL_BYTES;
        memcpy(d + done, s + done, k);
        done += k;
    }
}

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static void move_to_result(reg_slot& from) {
    release_register(Rslt);
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

// ---- argument check ----
void catenate_check_args() {
    if (!is_array_word(Larg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 274);
    word r = Rarg.pocket;
    if (is_pocket_word(r) && pocket_kind_of(as_pocket(r)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 283);
    if (!is_array_word(r)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 285);
}

// ---- axes ----
// The axis register moved into a counted temporaries node and read through an
// accessor of our own; the caller pops and releases the node.
static void axis_reader(temps_node* hold, accessor* a, unsigned target) {
    temps_push(hold, as_pocket(axis_register));
    axis_register = 0;
    acc_init(a, &hold->pocket, MSG_INVALID_AXIS);
    if (a->count == 1) acc_set_target(a, &hold->pocket, target, MSG_INVALID_AXIS);
}

static void axis_done(temps_node* hold) {
    temps_pop(hold);
    release_slot(&hold->pocket);
}

unsigned single_axis_index(int default_last) {
    word v = Rarg.pocket;
    unsigned r = is_array_word(v) ? pocket_rank(as_pocket(v)) : 0;
    if (axis_register == 0) return default_last && r > 0 ? r - 1 : 0;
    temps_node hold;
    accessor a{};
    axis_reader(&hold, &a, ET_INT16);
    if (a.rank > 1) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, SOURCE, 368);
    if (a.count != 1) signal_error(ERR_LENGTH, MSG_INVALID_AXIS, 0, SOURCE, 369);
    int64_t d = int64_t(a.value.i16) - index_origin();
    if (d < 0 || d >= int64_t(r)) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 371);
    axis_done(&hold);
    return unsigned(d);
}

void prim_catenate() {
    catenate_check_args();
    unsigned rl = pocket_rank(as_pocket(Larg.pocket)), rr = pocket_rank(as_pocket(Rarg.pocket));
    unsigned hi = rl > rr ? rl : rr;
    if (axis_register == 0) return catenate_core(hi > 0 ? hi - 1 : 0, 0);
    temps_node hold;
    accessor a{};
    axis_reader(&hold, &a, ET_FLOAT64);
    if (a.rank > 1 || a.count != 1) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, SOURCE, 319);
    double x = a.value.f64;
    if (index_origin() == 0) x += 1;
    if (!(x > 0)) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, SOURCE, 321);
    if (x >= 2147483646.0) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, SOURCE, 322);
    // An axis within an absolute 1e-14 of a whole number names that axis;
    // anything else lies between two axes and laminates.
    int64_t up = int64_t(x + 1e-14), down = int64_t(x - 1e-14);
    unsigned k = up != down ? unsigned(up - 1) : unsigned(up);
    int laminate = up == down;
    if (k >= hi + unsigned(laminate)) signal_error(ERR_RANK, MSG_INVALID_AXIS, 0, SOURCE, 327);
    axis_done(&hold);
    catenate_core(k, laminate);
}

void prim_catenate_first() {
    if (axis_register != 0) return prim_catenate();
    catenate_check_args();
    catenate_core(0, 0);
}

// ---- the kernel ----
enum type_class { CLASS_CHAR, CLASS_NUMBER, CLASS_NESTED };
static type_class class_of(unsigned t) {
    if (t == ET_NESTED) return CLASS_NESTED;
    return (element_type_table[t].class_bits & ETC_CHAR) ? CLASS_CHAR : CLASS_NUMBER;
}
static unsigned order_of(unsigned t) { return element_type_table[t].promotion_rank; }

static uint64_t saturating_product(uint64_t a, uint64_t b) {
    uint64_t p;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}

// Bytes that n elements of a type take (Boolean rounded up to whole bytes).
static uint64_t data_bytes(unsigned type, uint64_t n) {
    return type == ET_BOOLEAN ? (n + 7) / 8 : n * element_type_table[type].bytes;
}

// The result type of step "type" of the kernel; may squeeze an argument.
static unsigned result_type(uint64_t e, uint64_t l, uint64_t count) {
    pocket* L = as_pocket(Larg.pocket);
    pocket* R = as_pocket(Rarg.pocket);
    unsigned tl = pocket_type(L), tr = pocket_type(R);
    if (l == 0) return tl;
    if (e == 0) return tr;
    if (tl == tr) return tl;
    if (class_of(tl) != class_of(tr) || class_of(tl) == CLASS_NESTED) return ET_NESTED;
    if (count >= SQUEEZE_MIN_COUNT) {
        // A long argument keeps its narrow type when the other, far shorter
        // one merely holds a wider type than its values need.
        unsigned ol = order_of(tl), orr = order_of(tr);
        if (ol >= orr && e < l / 8 && squeeze_array(L)) tl = pocket_type(L);
        if (orr >= ol && l < e / 8 && squeeze_array(R)) tr = pocket_type(R);
        if (L == shared_zero() || L == shared_one()) tl = ET_BOOLEAN;
        if (R == shared_zero() || R == shared_one()) tr = ET_BOOLEAN;
        if (tl == tr) return tl;
    }
    unsigned ol = order_of(tl), orr = order_of(tr);
    if (ol == orr) return (tl == ET_DECF_DPD || tr == ET_DECF_DPD) ? unsigned(ET_DECF_DPD) : tl;
    return ol > orr ? tl : tr;
}

// Replaces the scalar in the register by its fill element.
static void scalar_to_fill(reg_slot& slot) {
    bool left = &slot == &Larg;
    if (left) {
        // fill_element works on Rarg: the two change places around it
        word t = Larg.pocket;
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = t;
        Larg.accessor = Rarg.accessor = Larg.cursor = Rarg.cursor = 0;
    }
    fill_element();
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    if (left) {
        word t = Larg.pocket;
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = t;
    }
}

void catenate_core(unsigned k, int laminate) {
    pocket* L = as_pocket(Larg.pocket);
    pocket* R = as_pocket(Rarg.pocket);
    unsigned rl = pocket_rank(L), rr = pocket_rank(R);
    unsigned hi = rl > rr ? rl : rr, lo = rl > rr ? rr : rl;
    if (hi == 0) laminate = 1, k = 0;
    unsigned rank = hi + unsigned(laminate);
    if (rank > MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, SOURCE, 36);
    if (lo > 0 && (laminate ? hi != lo : hi - lo > 1)) signal_error(ERR_RANK, 0, 0, SOURCE, 47);

    // Both arguments seen at the result's rank: a missing axis is inserted
    // at k with length 1; a scalar takes the other's shape.
    uint64_t sl[MAX_RANK] = {}, sr[MAX_RANK] = {}, shape[MAX_RANK] = {};
    for (int side = 0; side < 2; side++) {
        pocket* p = side ? R : L;
        uint64_t* s = side ? sr : sl;
        unsigned r = pocket_rank(p);
        if (r == 0) continue;
        unsigned j = 0;
        for (unsigned i = 0; i < rank; i++) s[i] = (r < rank && i == k) ? 1 : p->w[j++];
    }
    if (rl == 0) {
        for (unsigned i = 0; i < rank; i++) sl[i] = rr == 0 ? 1 : sr[i];
        sl[k] = 1;
    }
    if (rr == 0) {
        for (unsigned i = 0; i < rank; i++) sr[i] = sl[i];
        sr[k] = 1;
    }
    for (unsigned i = 0; i < rank; i++) {
        if (i == k) {
            if (__builtin_add_overflow(sl[i], sr[i], &shape[i])) signal_error(ERR_LIMIT, 0, 0, SOURCE, 78);
        } else {
            if (rl != 0 && rr != 0 && sl[i] != sr[i]) signal_error(ERR_LENGTH, 0, 0, SOURCE, 82);
            shape[i] = rl != 0 ? sl[i] : sr[i];
        }
    }
    uint64_t tail = 1;
    for (unsigned i = k + 1; i < rank; i++) tail = saturating_product(tail, shape[i]);
    uint64_t e = saturating_product(sl[k], tail), l = saturating_product(sr[k], tail);

    // An argument that contributes nothing is not copied.
    if (l == 0 && e != 0 && rank == rl) return move_to_result(Larg);
    if (e == 0 && l != 0 && rank == rr) return move_to_result(Rarg);

    uint64_t count = shape_product_checked(rank, shape);
    unsigned type = result_type(e, l, count);
    L = as_pocket(Larg.pocket);
    R = as_pocket(Rarg.pocket);
    release_register(Rslt);

    uint64_t stored = count;
    if (count == 0) {
        if (type != ET_NESTED) {
            accessor* w = &result_accessor;
            w->source_type = w->target_type = type;
            w->rank = rank;
            memcpy(w->shape, shape, rank * sizeof(uint64_t));
            w->count = 0;
            acc_build_result(w, &Rslt.pocket);
            return;
        }
        // The prototype of the empty nested result: one element of the
        // chosen argument fills its prototype slot.
        bool from_right = rl != 0 && rr != 0 && rl == rr && !laminate && sl[k] == 0 && sr[k] != 0;
        e = from_right ? 0 : 1;
        l = from_right ? 1 : 0;
        if (!from_right && rl == 0) scalar_to_fill(Larg);
        if (from_right && rr == 0) scalar_to_fill(Rarg);
        stored = 1;
        L = as_pocket(Larg.pocket);
        R = as_pocket(Rarg.pocket);
    }
    uint64_t n = stored / (e + l);
    unsigned tl = pocket_type(L), tr = pocket_type(R);

    // Raw bytes: equal types, no conversion, the data of each cell in one run.
    bool same = count != 0 && tl == type && tr == type && type != ET_NESTED && rank == rl &&
                (type != ET_BOOLEAN || (n == 1 && e % 8 == 0));
    if (same && n == 1 && (rr != 0 || l == 1)) {
        if (!(L->flags & FLAG_MAPPED) && pocket_grow_in_place(L, type, rank, count)) {
            // A←A,x appends where A lies when nothing else holds A.
            L = as_pocket(Larg.pocket);
            R = as_pocket(Rarg.pocket);
            memcpy(L->w, shape, rank * sizeof(uint64_t));
            if (type == ET_BOOLEAN)
                memcpy(static_cast<uint8_t*>(pocket_data(L)) + e / 8, pocket_data(R), data_bytes(type, l));
            else
                memcpy(static_cast<uint8_t*>(pocket_data(L)) + data_bytes(type, e), pocket_data(R), data_bytes(type, l));
            L->flags &= ~FLAG_SQUEEZED;
            return move_to_result(Larg);
        }
        pocket* q = pocket_alloc(type, rank, count);
        memcpy(q->w, shape, rank * sizeof(uint64_t));
        Rslt.pocket = as_word(q);  // plain bytes: an interrupt may let it go half made
        uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
        copy_polled(d, &Larg.pocket, data_bytes(type, e));
        copy_polled(d + data_bytes(type, e), &Rarg.pocket, data_bytes(type, l));
        return;
    }
    if (same && rr != 0 && type != ET_BOOLEAN) {
        // Cell by cell, each side's run copied whole.
        pocket* q = pocket_alloc(type, rank, count);
        L = as_pocket(Larg.pocket);
        R = as_pocket(Rarg.pocket);
        memcpy(q->w, shape, rank * sizeof(uint64_t));
        Rslt.pocket = as_word(q);
        uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
        const uint8_t* a = static_cast<const uint8_t*>(pocket_data(L));
        const uint8_t* b = static_cast<const uint8_t*>(pocket_data(R));
        uint64_t be = data_bytes(type, e), bl = data_bytes(type, l), since_check = 0;
        for (uint64_t c = 0; c < n; c++) {
            memcpy(d, a, be), d += be, a += be;
            memcpy(d, b, bl), d += bl, b += bl;
            since_check += be + bl;
            if (since_check >= CATENATE_POLL_BYTES) {
                since_check = 0;
                interrupt_poll("catenate", __LINE__);
            }
        }
        return;
    }

    // General path: both sides read converted to the result type; an
    // argument of one element repeats.
    accessor* ra = &right_accessor;
    accessor* la = &left_accessor;
    acc_init(ra, &Rarg.pocket, 0);
    acc_set_target(ra, &Rarg.pocket, type, 0);
    acc_init(la, &Larg.pocket, 0);
    acc_set_target(la, &Larg.pocket, type, 0);
    accessor* w = &result_accessor;
    w->source_type = w->target_type = type;
    w->rank = rank;
    memcpy(w->shape, shape, rank * sizeof(uint64_t));
    w->count = stored;
    acc_build_result(w, &Rslt.pocket);
    acc_move_fn fl = acc_transfer_routine(w, la);
    acc_move_fn fr = acc_transfer_routine(w, ra);
    // the items of a nested result must all be in place before it can go
    uint64_t since_check = 0, poll_at = type == ET_NESTED ? UINT64_MAX : CATENATE_POLL_ELEMENTS;
    // a long run goes in pieces of at most poll_at elements
    auto run = [&](acc_move_fn f, accessor* from, uint64_t count) {
        for (uint64_t k; count; count -= k) {
            k = count < poll_at ? count : poll_at;
            f(w, acc_transfer_source(from), k);
            since_check += k;
            if (since_check >= poll_at) {
                since_check = 0;
                interrupt_poll("catenate", __LINE__);
            }
        }
    };
    if (e > poll_at || l > poll_at) {
        for (uint64_t c = 0; c < n; c++) {
            run(fl, la, e);
            run(fr, ra, l);
        }
    } else {
        for (uint64_t c = 0; c < n; c++) {
            if (e) fl(w, acc_transfer_source(la), e);
            if (l) fr(w, acc_transfer_source(ra), l);
            since_check += e + l;
            if (since_check >= poll_at) {
                since_check = 0;
                interrupt_poll("catenate", __LINE__);
            }
        }
    }
    Rslt.accessor = 0;
    if (count == 0) nested_content_kind(&Rslt.pocket);
}
