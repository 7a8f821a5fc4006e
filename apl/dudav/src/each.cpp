// The each operator: scalar operands applied whole, and the resumable loop
// that applies any other operand item by item (or pair by pair).
#include <cfloat>
#include <cmath>
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "dfn.h"
#include "display.h"
#include "bitcount.h"
#include "reduce.h"
#include "evaluator.h"
#include "format_each.h"
#include "op.h"
#include "products.h"
#include "root.h"
#include "selassign.h"
#include "si.h"
#include "tokens.h"

namespace {

// Reference slots: 1 the derived function, 2 the nested result, 3 the right
// and 4 the left argument (0 when monadic). Plain words follow.
enum { EP_INDEX, EP_COUNT, EP_STATE, EP_PLAIN };
constexpr unsigned EACH_REFS = 4;
constexpr word STATE_CALLED = 1;

bool has_empty_axis(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (!pocket_is_array(p)) return false;
    for (unsigned k = 0; k < pocket_rank(p); k++)
        if (p->w[k] == 0) return true;
    return false;
}

// Scalar functions whose monadic form is itself scalar, so it already works
// item by item at every depth.
bool monadic_scalar(word c) { return c >= TK_PLUS && c <= TK_TILDE; }

// ---- f/¨ over numeric vectors, without a call per item ----
// Boolean data starts on a word boundary in its pocket.
uint64_t bits_set(const uint8_t* d, uint64_t n) { return bits_count(reinterpret_cast<const uint64_t*>(d), 0, n); }

template <class T> T item_max(const T* d, uint64_t n) {
    T m = d[0];
    for (uint64_t i = 1; i < n; i++) m = d[i] > m ? d[i] : m;
    return m;
}
template <class T> T item_min(const T* d, uint64_t n) {
    T m = d[0];
    for (uint64_t i = 1; i < n; i++) m = d[i] < m ? d[i] : m;
    return m;
}
// Integer sums are exact in 64 bits; float64 sums are +/'s own.
template <class T> int64_t item_sum_int(const T* d, uint64_t n) {
    int64_t s = 0;
    for (uint64_t i = 0; i < n; i++) s += d[i];
    return s;
}

// An item as a double: its maximum (max 1) or minimum (max 0).
double item_extreme(pocket* q, uint64_t n, int max) {
    const void* d = pocket_data(q);
    switch (pocket_type(q)) {
        case ET_BOOLEAN: {
            uint64_t ones = bits_set(static_cast<const uint8_t*>(d), n);
            return max ? (ones > 0) : (ones == n);
        }
        case ET_INT8: return max ? item_max(static_cast<const int8_t*>(d), n) : item_min(static_cast<const int8_t*>(d), n);
        case ET_INT16: return max ? item_max(static_cast<const int16_t*>(d), n) : item_min(static_cast<const int16_t*>(d), n);
        case ET_INT32: return max ? item_max(static_cast<const int32_t*>(d), n) : item_min(static_cast<const int32_t*>(d), n);
        default: return max ? item_max(static_cast<const double*>(d), n) : item_min(static_cast<const double*>(d), n);
    }
}

bool each_numeric_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64;
}

// Largest item length whose sum an int32 holds whatever the elements: the
// most negative element decides (−128 and −32768), so no sum can wrap.
constexpr uint64_t INT8_SUM_INT32_LENGTH = 16777216;
constexpr uint64_t INT16_SUM_INT32_LENGTH = 65536;

void store_number(pocket* z, uint64_t i, unsigned type, double v) {
    void* d = pocket_data(z);
    switch (type) {
        case ET_BOOLEAN:
            if (v != 0) static_cast<uint8_t*>(d)[i / 8] |= uint8_t(0x80 >> (i % 8));
            break;
        case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v); break;
        case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v); break;
        case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(v); break;
        default: static_cast<double*>(d)[i] = v; break;
    }
}

}  // namespace

int reduce_each_fast(unsigned code) {
    if (code < TK_PLUS || code > TK_NOT_EQUAL) return 0;
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_kind_of(a) != KIND_NESTED_ARRAY) return 0;
    uint64_t count = shape_product_checked(pocket_rank(a), a->w);
    if (count == 0) return 0;
    const word* items = static_cast<const word*>(pocket_data(a));
    unsigned t = ET_BOOLEAN;
    uint64_t shortest = UINT64_MAX, longest = 0;
    for (uint64_t i = 0; i < count; i++) {
        if (!is_pocket_word(items[i])) return 0;
        pocket* q = as_pocket(items[i]);
        if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) != 1) return 0;
        uint64_t n = q->w[0];
        if (n < shortest) shortest = n;
        if (n > longest) longest = n;
        if (n == 0) continue;
        unsigned qt = pocket_type(q);
        if (!each_numeric_type(qt)) return 0;
        if (element_type_table[qt].promotion_rank > element_type_table[t].promotion_rank) t = qt;
    }
    const bool fr645 = float_representation_now() != 1287;
    enum { SUM, MAX, MIN, ANY, ALL, EVEN_ZEROS, ODD_ONES } kind;
    unsigned type;
    switch (code) {
        case TK_PLUS:
            kind = SUM;
            if (t == ET_BOOLEAN)
                type = longest <= 127 ? ET_INT8 : longest <= 32767 ? ET_INT16 : longest <= 2147483647 ? ET_INT32 : ET_FLOAT64;
            else if (t == ET_INT8 && longest <= INT8_SUM_INT32_LENGTH)
                type = ET_INT32;
            else if (t == ET_INT16 && longest <= INT16_SUM_INT32_LENGTH)
                type = ET_INT32;
            else if (fr645)
                type = ET_FLOAT64;
            else
                return 0;
            break;
        case TK_UPSTILE:
        case TK_DOWNSTILE:
            kind = code == TK_UPSTILE ? MAX : MIN;
            if (shortest > 0)
                type = t;
            else if (t != ET_BOOLEAN && fr645)
                type = ET_FLOAT64;  // an empty item gives the largest float64 of the other sign
            else
                return 0;
            break;
        case TK_OR: if (t != ET_BOOLEAN) return 0; kind = ANY; type = ET_BOOLEAN; break;
        case TK_TIMES:
        case TK_AND: if (t != ET_BOOLEAN) return 0; kind = ALL; type = ET_BOOLEAN; break;
        case TK_EQUAL: if (t != ET_BOOLEAN) return 0; kind = EVEN_ZEROS; type = ET_BOOLEAN; break;
        case TK_NOT_EQUAL: if (t != ET_BOOLEAN) return 0; kind = ODD_ONES; type = ET_BOOLEAN; break;
        default: return 0;
    }
    pocket* z = pocket_alloc_shaped(type, pocket_rank(a), a->w);
    a = as_pocket(Rarg.pocket);  // the allocation may have moved it
    items = static_cast<const word*>(pocket_data(a));
    if (type == ET_BOOLEAN) memset(pocket_data(z), 0, (count + 7) / 8);
    bool finite = true;
    for (uint64_t i = 0; i < count; i++) {
        pocket* q = as_pocket(items[i]);
        uint64_t n = q->w[0];
        unsigned qt = pocket_type(q);
        const void* d = pocket_data(q);
        double v;
        switch (kind) {
            case SUM:
                if (n == 0) v = 0;
                else if (qt == ET_BOOLEAN) v = double(bits_set(static_cast<const uint8_t*>(d), n));
                else if (qt == ET_INT8) v = double(item_sum_int(static_cast<const int8_t*>(d), n));
                else if (qt == ET_INT16) v = double(item_sum_int(static_cast<const int16_t*>(d), n));
                else if (qt == ET_INT32) v = double(item_sum_int(static_cast<const int32_t*>(d), n));
                else v = float_sum(static_cast<const double*>(d), n);  // as +/ sums it
                finite = finite && std::isfinite(v);
                break;
            case MAX: v = n ? item_extreme(q, n, 1) : -DBL_MAX; break;
            case MIN: v = n ? item_extreme(q, n, 0) : DBL_MAX; break;
            case ANY: v = n && bits_set(static_cast<const uint8_t*>(d), n) > 0; break;
            case ALL: v = !n || bits_set(static_cast<const uint8_t*>(d), n) == n; break;
            case EVEN_ZEROS: v = n == 0 || ((n - bits_set(static_cast<const uint8_t*>(d), n)) % 2 == 0); break;
            default: v = n && bits_set(static_cast<const uint8_t*>(d), n) % 2 == 1; break;
        }
        store_number(z, i, type, v);
    }
    if (!finite) {
        word w = as_word(z);
        release_slot(&w);
        signal_error(ERR_DOMAIN, 0, 0, "op_template", 1016);
    }
    if (kind == SUM) squeeze_array(z);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}

// ⍕¨ on a simple vector: characters format as themselves, so a character
// vector is its own result; numbers go by chunks.
static int format_each_fast() {
    if (!is_pocket_word(Rarg.pocket)) return 0;
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_rank(a) != 1 || a->w[0] == 0) return 0;
    unsigned t = pocket_type(a);
    if (is_char_type(t)) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(a));
        release_register(Rarg);
    } else if (format_each_chunk_size(t)) {
        format_each_vector();
    } else {
        return 0;
    }
    release_slot(&PFUNCTION);
    return 1;
}

// The result's shape into the result accessor: the arguments' conformed
// shape, or the right argument's.
void each_result_shape(bool dyadic) {
    if (dyadic) {
        acc_init(&left_accessor, &Larg.pocket, 0);
        acc_init(&right_accessor, &Rarg.pocket, 0);
        scalar_args_conform();
        Larg.accessor = Rarg.accessor = 0;
    } else {
        pocket* r = as_pocket(Rarg.pocket);
        unsigned rank = pocket_is_array(r) ? pocket_rank(r) : 0;
        result_accessor.rank = rank;
        memcpy(result_accessor.shape, r->w, rank * sizeof(uint64_t));
        result_accessor.count = shape_product_checked(rank, result_accessor.shape);
    }
}

namespace {

void each_loop(int returned) {
    for (;;) {
        if (item_loop_next(TK_EACH, returned, EP_INDEX, EP_COUNT) < 0) break;
        returned = 1;
        pocket* f = operator_frame_top(TK_EACH);
        word g = tp_word(of_ref(f, 1), TP_LEFT);
        if (is_pocket_word(g)) add_ref(as_pocket(g));
        PFUNCTION = g;
        of_plain(f, EP_STATE) = STATE_CALLED;
        apply_function(0);
    }
    operator_finish(0);
}


// (f¨A)←V: each item's places that f selects, gathered in the shape of the
// each. The operands are primitives, which return at once: no frame.
void each_over_selection(bool dyadic) {
    word g = tp_word(PFUNCTION, TP_LEFT);
    if (is_pocket_word(g)) signal_error(ERR_NONCE, 0, 0, "each", __LINE__);  // only primitives select
    if (dyadic && pocket_kind_of(as_pocket(Larg.pocket)) == KIND_ASSIGN_REF) signal_error(ERR_DOMAIN, 0, 0, "op", 1155);
    each_result_shape(dyadic);
    uint64_t n = result_accessor.count;
    if (n == 0) signal_error(ERR_NONCE, 0, 0, "op", 984);  // a selection of nothing
    temps_node left, right, result, item;
    temps_push(&left, as_pocket(Larg.pocket));
    temps_push(&right, as_pocket(Rarg.pocket));
    Larg.pocket = Rarg.pocket = 0;
    pocket* z = pocket_alloc_shaped(ET_NESTED, result_accessor.rank, result_accessor.shape);
    memset(pocket_data(z), 0, n * sizeof(word));
    temps_push(&result, z);
    temps_push(&item, nullptr);
    for (uint64_t i = 0; i < n; i++) {
        if (left.pocket) array_item_at(&Larg.pocket, as_pocket(left.pocket), i);
        array_item_at(&item.pocket, as_pocket(right.pocket), i);
        word c = selassi_each_item(take_slot(&item.pocket), unsigned(g));
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[i] = c;
    }
    temps_pop(&item);
    temps_pop(&result);
    temps_pop(&right);
    temps_pop(&left);
    release_slot(&left.pocket);
    release_slot(&right.pocket);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = result.pocket;
}

}  // namespace

// ---- a dfn operand that runs every item in one frame (dfn.cpp) ----

// (the frame keeps the caller's next function in a last reference slot)
bool each_frame_calls(pocket* f, word fn) {
    return f && frame_class_of(f) == FC_MISC && frame_kind(f) == TK_EACH && pword(f, 4) == EACH_REFS + 1 &&
           of_plain(f, EP_STATE) == STATE_CALLED && is_token_pocket(of_ref(f, 1)) && tp_word(of_ref(f, 1), TP_LEFT) == fn;
}

bool each_frame_has_next(pocket* f) {
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != TK_EACH || pword(f, 4) != EACH_REFS + 1 ||
        !is_token_pocket(of_ref(f, 1)))
        return false;
    return each_frame_calls(f, tp_word(of_ref(f, 1), TP_LEFT)) && of_plain(f, EP_INDEX) + 1 < of_plain(f, EP_COUNT);
}

void each_frame_next(pocket* f) {
    uint64_t i = of_plain(f, EP_INDEX);
    static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))))[i] = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    of_plain(f, EP_INDEX) = ++i;
    // as the loop fetches them: by index from the frame, which may move
    if (of_ref(f, 4)) {
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), i);
        f = operator_frame_top(TK_EACH);
    }
    array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), i);
}

void each_apply(int resuming) {
    if (resuming) {
        if (empty_items_making(of_plain(operator_frame_top(TK_EACH), EP_STATE))) {
            empty_operand_items(TK_EACH, EP_STATE, true);
            each_loop(0);
        } else {
            each_loop(1);
        }
        return;
    }
    word g = tp_word(PFUNCTION, TP_LEFT);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_NONCE, 0, 0, "each", __LINE__);  // references travel as positions here
    if (selassi_chain_group()) {
        each_over_selection(dyadic);
        return;
    }
    if (!dyadic && g == TK_FORMAT && format_each_fast()) return;
    bool scalar = dyadic ? (g >= TK_PLUS && g <= TK_NOT_EQUAL && g != TK_TILDE) : monadic_scalar(g);
    if (scalar && !has_empty_axis(Larg.pocket) && !has_empty_axis(Rarg.pocket)) {
        release_slot(&PFUNCTION);
        PFUNCTION = g;
        apply_function(0);
        return;
    }
    if (!dyadic && is_token_pocket(g) && tp_word(g, TP_CODE) == TK_SLASH &&
        !(as_pocket(g)->flags & TP_TRAIN_FLAG) && !is_pocket_word(tp_word(g, TP_LEFT)) &&
        reduce_each_fast(unsigned(tp_word(g, TP_LEFT))))
        return;
    if (dyadic) {
        enclose_space_ref(&Larg.pocket);
        if (pocket_kind_of(as_pocket(Larg.pocket)) == KIND_ASSIGN_REF) signal_error(ERR_DOMAIN, 0, 0, "op", 1155);
    }
    enclose_space_ref(&Rarg.pocket);
    each_result_shape(dyadic);
    uint64_t n = result_accessor.count;
    operator_result_begin(TK_EACH, EACH_REFS + EP_PLAIN, EACH_REFS);
    pocket* f = operator_frame_top(TK_EACH);
    of_plain(f, EP_INDEX) = 0;
    // An empty result runs the operand once, on the prototypes.
    of_plain(f, EP_COUNT) = n ? n : 1;
    of_plain(f, EP_STATE) = 0;
    if (n == 0) empty_operand_items(TK_EACH, EP_STATE, false);
    each_loop(0);
}
