// The atop ?⍴ with a left argument: ?⍺⍴⍵ for a scalar ⍵, drawn straight into
// the result without building ⍺⍴⍵, in the order the roll would draw.
#include <cmath>
#include "accessor.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "random.h"
#include "root.h"
#include "tokens.h"

namespace {

constexpr unsigned MAX_RANK = 15;
constexpr int MSG_RANK_LIMIT = 46;

// ⍵ as a whole number above 0, or 0 when the general path must answer.
int64_t roll_limit(word w) {
    // A word that is not a pocket, a nested array or a ⍵ of any rank but 0 gives 0, and
    // random_fill_train then declines.
    if (!is_pocket_word(w)) return 0;
    pocket* p = as_pocket(w);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 0) return 0;
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) {
        double v = *static_cast<const double*>(d);
        // The bound keeps the conversion to int64_t defined, and a NaN fails the first comparison:
        // 6.0 gives 6, 6.5 gives 0.
        return v >= 1 && v < 0x1p62 && v == std::floor(v) ? int64_t(v) : 0;
    }
    // a Boolean and a 64-bit integer take the general path
    return t == ET_INT8 || t == ET_INT16 || t == ET_INT32 ? element_int(d, t, 0) : 0;
}

// Picks a type that holds every draw from origin to origin + n - 1. With origin 1, n = 127 reaches
// 127 and fits ET_INT8, while n = 128 reaches 128 and needs ET_INT16.
unsigned fill_type(int64_t n, int64_t origin) {
    if (n == 2) return origin == 0 ? ET_BOOLEAN : ET_INT8;
    if (n >= 128 && n <= 32767) return ET_INT16;
    if (n >= 32768 && n <= 2147483647) return ET_INT32;
    if (n > 2147483647) return ET_FLOAT64;
    return ET_INT8;
}

template <class T> void fill(pocket* z, uint64_t count, int64_t n) {
    T* d = static_cast<T*>(pocket_data(z));
    for (uint64_t i = 0; i < count; i++) d[i] = T(rand_roll_io(n));
}

}  // namespace

// Returns 0 with both arguments untouched when the general path must answer, and 1 once Rslt holds
// the array.
int random_fill_train(word train) {
    if (tp_word(train, TP_LEFT) != TK_QUERY || tp_word(train, TP_CODE) != TK_RHO) return 0;
    int64_t n = roll_limit(Rarg.pocket);
    if (n <= 0) return 0;
    release_register(Rarg);
    pocket* l = as_pocket(Larg.pocket);
    unsigned rank = pocket_is_array(l) ? pocket_rank(l) : 0;
    if (rank > 1) signal_error(ERR_RANK, 0, 0, "op", 6993);
    // A scalar ⍺ counts as a shape of one item; an empty one gives no items and so a scalar
    // result.
    uint64_t items = rank ? l->w[0] : 1;
    if (items > MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, "op", 6994);
    uint64_t shape[MAX_RANK];
    acc_init_target(&left_accessor, &Larg.pocket, TARGET_NATURAL);
    for (uint64_t i = 0; i < items; i++) {
        left_accessor.routine(&left_accessor);
        shape[i] = left_accessor.value.u64;
    }
    release_register(Larg);
    uint64_t count = shape_product_checked(unsigned(items), shape);
    // Must precede the limit test and fill_type, which depend on the generator and roll_origin it
    // loads.
    rl_load_state();
    // Tested once here because rand_roll_io, called for each element, does not test n.
    if (n > rand_range_limit()) signal_error(ERR_DOMAIN, 20, 0, "rand", 299);
    unsigned type = fill_type(n, roll_origin);
    pocket* z = pocket_alloc_shaped(type, unsigned(items), shape);
    release_register(Rslt);
    // rand_fill_bits finds its target through Rslt, so the array must be there before the draws.
    Rslt.pocket = as_word(z);
    switch (type) {
        case ET_BOOLEAN: rand_fill_bits(count); break;
        case ET_INT8: fill<int8_t>(z, count, n); break;
        case ET_INT16: fill<int16_t>(z, count, n); break;
        case ET_INT32: fill<int32_t>(z, count, n); break;
        default: fill<double>(z, count, n); break;
    }
    rl_store_state();
    return 1;
}
