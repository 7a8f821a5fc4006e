// Roll and deal: the handler entries that bracket them with the generator
// state, roll's three kernels and its switch to fractions, and deal with its
// permutation.
#include <cstring>
#include "accessor.h"
#include "arith.h"
#include "decquad.h"
#include "error.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "random.h"
#include "root.h"
#include "text.h"

static const char SRC[] = "rand";

// ---- roll ----
// With ⎕IO 0 an int8 array of 2s asks for random bits: one bit per element.
static bool roll_random_bits() {
    if (roll_origin != 0 || !is_pocket_word(Rarg.pocket)) return false;
    pocket* p = as_pocket(Rarg.pocket);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_type(p) != ET_INT8 || pocket_rank(p) == 0) return false;
    uint64_t n = array_element_count(p);
    const int8_t* d = static_cast<const int8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (d[i] != 2) return false;
    pocket* r = pocket_alloc_shaped(ET_BOOLEAN, pocket_rank(p), pocket_shape(p));
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    rand_fill_bits(n);
    return true;
}

void roll_entry() {
    rl_load_state();
    if (!roll_random_bits()) roll_handler();
    rl_store_state();
}

// The kernel named by every roll record: the result type tells which one runs.
void roll_kernel(uint64_t count) {
    switch (result_accessor.source_type) {
    case ET_INT8: case ET_INT16: case ET_INT32: roll_kernel_int(count); return;
    case ET_FLOAT64: roll_kernel_float(count); return;
    default: roll_kernel_decimal(count); return;
    }
}

// Tuned: elements drawn between two interrupt checks of a long roll.
constexpr uint64_t ROLL_POLL_ELEMENTS = uint64_t(1) << 20;

// Drawn in blocks with a check before each: an interrupted roll stores no
// random state, as if it had not run.
template <class In, class Out> static void roll_ints(const In* in, Out* out, uint64_t n, bool single) {
    for (uint64_t at = 0; at < n; at += ROLL_POLL_ELEMENTS) {
        interrupt_poll(SRC, __LINE__);
        uint64_t end = n - at < ROLL_POLL_ELEMENTS ? n : at + ROLL_POLL_ELEMENTS;
        if (single) {
            int64_t v = in[0];
            for (uint64_t i = at; i < end; i++) out[i] = Out(rand_roll_io(v));
        } else {
            for (uint64_t i = at; i < end; i++) out[i] = Out(rand_roll_io(in[i]));
        }
    }
}
template <class In> static void roll_into(unsigned type, const In* in, void* out, uint64_t n, bool single) {
    switch (type) {
    case ET_INT8: roll_ints(in, static_cast<int8_t*>(out), n, single); return;
    case ET_INT16: roll_ints(in, static_cast<int16_t*>(out), n, single); return;
    default: roll_ints(in, static_cast<int32_t*>(out), n, single); return;
    }
}
template <class In> static void min_max(const In* d, uint64_t n, int64_t* lo, int64_t* hi) {
    In a = d[0], b = d[0];
    for (uint64_t i = 1; i < n; i++) {
        a = d[i] < a ? d[i] : a;
        b = d[i] > b ? d[i] : b;
    }
    *lo = a;
    *hi = b;
}

void roll_kernel_int(uint64_t count) {
    pocket* arg = as_pocket(Rarg.pocket);
    unsigned in_type = pocket_type(arg);
    const void* in = pocket_data(arg);
    int64_t lo, hi;
    switch (in_type) {
    case ET_INT8: min_max(static_cast<const int8_t*>(in), count, &lo, &hi); break;
    case ET_INT16: min_max(static_cast<const int16_t*>(in), count, &lo, &hi); break;
    default: min_max(static_cast<const int32_t*>(in), count, &lo, &hi); break;
    }
    if (lo < 0) signal_error(ERR_DOMAIN, 17, 0, SRC, 178);
    if (hi > rand_range_limit()) signal_error(ERR_DOMAIN, 20, 0, SRC, 179);
    if (lo == 0) { roll_switch_to_fraction(count); return; }
    int64_t top = hi - (roll_origin == 0 ? 1 : 0);
    unsigned type = top <= 127 ? ET_INT8 : top <= 32767 ? ET_INT16 : ET_INT32;
    pocket* r = as_pocket(Rslt.pocket);
    void* out = pocket_data(r);
    bool single = lo == hi;
    switch (in_type) {
    case ET_INT8: roll_into(type, static_cast<const int8_t*>(in), out, count, single); break;
    case ET_INT16: roll_into(type, static_cast<const int16_t*>(in), out, count, single); break;
    default: roll_into(type, static_cast<const int32_t*>(in), out, count, single); break;
    }
    if (type != pocket_type(r)) {
        // written narrower in place: the tail goes back to the heap
        r->flags = (r->flags & ~uint64_t(0xF00)) | (uint64_t(type) << 8);
        uint64_t keep = pocket_size_words(type, pocket_rank(r), count);
        if (pocket_block_words(r) > keep + 1) pocket_truncate_words(pw(r), keep);
    }
}

// A 0 among integers makes the whole result fractional. The integer kernel
// finds it before drawing, so nothing has been produced yet.
void roll_switch_to_fraction(uint64_t count) {
    unsigned type = float_representation_now() == 1287 ? ET_DECF_DPD : ET_FLOAT64;
    release_register(Rslt);
    result_accessor.source_type = result_accessor.target_type = type;
    acc_build_result(&result_accessor, &Rslt.pocket);
    acc_set_target(&right_accessor, &Rarg.pocket, ET_INT64, 17);
    if (type == ET_FLOAT64) roll_kernel_float(count);
    else roll_kernel_decimal(count);
}

static void roll_read_as_integers() {
    // re-targeted so that a value that is no whole number carries roll's message
    acc_set_target(&right_accessor, &Rarg.pocket, ET_INT64, 17);
}

void roll_kernel_float(uint64_t count) {
    roll_read_as_integers();
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < count; i++) {
        r->routine(r);
        int64_t n = r->value.i64;
        double x = n != 0 ? double(rand_below(n)) : rand_fraction();
        memcpy(result_accessor.cursor, &x, sizeof x);
        result_accessor.cursor += sizeof x;
    }
}

static decQuad rand_decimal_element() {
    if (rand_range_limit() < INT64_MAX) return dq_from_double(rand_fraction());
    static const decQuad e17 = dq_from_string("1E17"), e_34 = dq_from_string("1E-34");
    constexpr int64_t E17 = 100000000000000000;
    int64_t d, c;
    do {
        d = rand_roll_io(E17) - roll_origin;
        c = rand_roll_io(E17) - roll_origin;
    } while (d == 0 && c == 0);
    return dq_multiply(dq_add(dq_multiply(dq_from_int64(d), e17), dq_from_int64(c)), e_34);
}

void roll_kernel_decimal(uint64_t count) {
    roll_read_as_integers();
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < count; i++) {
        r->routine(r);
        int64_t n = r->value.i64;
        decQuad x = n != 0 ? dq_from_int64(rand_below(n)) : rand_decimal_element();
        memcpy(result_accessor.cursor, &x, sizeof x);
        result_accessor.cursor += sizeof x;
    }
}

// ---- deal ----
void deal_entry() {
    rl_load_state();
    deal();
    rl_store_state();
}

static int64_t single_integer(reg_slot& r, uint32_t message) {
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(r.pocket)));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, message);
    int64_t x = a.value.i64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return x;
}

static bool single_element(word w) {
    return is_pocket_word(w) && pocket_is_array(as_pocket(w)) && array_element_count(as_pocket(w)) == 1;
}

template <class T> static inline T deal_value(int64_t v);
template <> inline int32_t deal_value<int32_t>(int64_t v) { return int32_t(v); }
template <> inline double deal_value<double>(int64_t v) { return double(v); }
template <> inline decQuad deal_value<decQuad>(int64_t v) { return dq_from_int64(v); }

// Both passes check for an interrupt every block; the generator state is
// stored only when the deal ends.
template <class T> static void permute(T* d, int64_t n) {
    polled_blocks(uint64_t(n), SRC, __LINE__, [&](uint64_t b, uint64_t e) {
        for (uint64_t k = b; k < e; k++) d[k] = deal_value<T>(roll_origin + int64_t(k));
    });
    roll_origin = 0;
    for (int64_t i = 0; i < n; i++) {
        interrupt_poll_every(uint64_t(i) + 1, SRC, __LINE__);
        int64_t j = rand_below(n - i);
        T t = d[i];
        d[i] = d[i + j];
        d[i + j] = t;
    }
}

void deal_permutation() {
    pocket* r = as_pocket(Rslt.pocket);
    int64_t n = int64_t(pocket_shape(r)[0]);
    switch (pocket_type(r)) {
    case ET_INT32: permute(static_cast<int32_t*>(pocket_data(r)), n); return;
    case ET_FLOAT64: permute(static_cast<double*>(pocket_data(r)), n); return;
    default: permute(static_cast<decQuad*>(pocket_data(r)), n); return;
    }
}

// Draws until n distinct values are kept. A slot of the table holds -1 or
// the result position of a drawn value, which is read back to recognise a
// repeat, so the table costs one word per slot whatever the result type.
template <class T> static bool deal_same(const T& a, const T& b) { return a == b; }
template <> bool deal_same<decQuad>(const decQuad& a, const decQuad& b) {
    return !dq_is_nan(a) && !dq_is_nan(b) && dq_compare(a, b) == 0;
}

// Folds the value's k-bit pieces together: draws from a small range spread
// over the low bits, those from a huge one over all of them.
static uint64_t deal_slot(uint64_t t, unsigned k, uint64_t mask) {
    uint64_t h = 0;
    for (; t != 0; t = k < 64 ? t >> k : 0) h += t;
    return h & mask;
}

template <class T> static void deal_sample(T* out, int64_t n, int64_t m, int64_t* table, unsigned k) {
    uint64_t mask = (uint64_t(1) << k) - 1;
    int64_t kept = 0;
    uint64_t draws = 0;
    while (kept < n) {
        // a long run of repeats (n near m) still answers an interrupt
        if ((++draws & 0xFFFF) == 0 && weak_interrupt_waiting()) take_weak_interrupt("same", __LINE__);
        int64_t t = rand_roll_io(m);
        T x = deal_value<T>(t);
        uint64_t s = deal_slot(uint64_t(t), k, mask);
        bool repeat = false;
        for (uint64_t j = 1; table[s] != -1; j++) {
            if (deal_same(out[table[s]], x)) { repeat = true; break; }
            s = (s + j) & mask;
        }
        if (repeat) continue;
        table[s] = kept;
        out[kept++] = x;
    }
}

void deal() {
    static const char SAME[] = "same";
    if (!single_element(Larg.pocket) || !single_element(Rarg.pocket)) signal_error(ERR_LENGTH, 0, 0, SAME, 5864);
    int64_t m = single_integer(Rarg, 27), n = single_integer(Larg, 18);
    if (m < 0) signal_error(ERR_DOMAIN, 27, 0, SAME, 5865);
    if (n < 0) signal_error(ERR_DOMAIN, 18, 0, SAME, 5866);
    if (n > m) signal_error(ERR_DOMAIN, 19, 0, SAME, 5870);
    unsigned type = m > 9007199254740991 ? ET_DECF_DPD : m > 2147483647 ? ET_FLOAT64 : ET_INT32;
    if (n > 0 && m > rand_range_limit()) signal_error(ERR_DOMAIN, 20, 0, SRC, 299);
    pocket* r = pocket_alloc(type, 1, uint64_t(n));
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    if (n == m) { deal_permutation(); return; }
    if (n == 0) return;
    // k: the bit length of n + n/8 + 3, so the table is at most about 8/9 full
    uint64_t want = uint64_t(n) + uint64_t(n) / 8 + 3;
    unsigned k = 64 - unsigned(__builtin_clzll(want));
    if (k >= 64) signal_error(ERR_LIMIT, 0, 0, SAME, 5892);
    temps_node table;
    temps_push(&table, pocket_alloc(ET_INT64, 1, uint64_t(1) << k));
    int64_t* t = static_cast<int64_t*>(pocket_data(as_pocket(table.pocket)));
    memset(t, 0xFF, (size_t(1) << k) * sizeof(int64_t));
    void* out = pocket_data(as_pocket(Rslt.pocket));
    switch (type) {
    case ET_INT32: deal_sample(static_cast<int32_t*>(out), n, m, t, k); break;
    case ET_FLOAT64: deal_sample(static_cast<double*>(out), n, m, t, k); break;
    default: deal_sample(static_cast<decQuad*>(out), n, m, t, k); break;
    }
    temps_pop(&table);
    release_slot(&table.pocket);
}
