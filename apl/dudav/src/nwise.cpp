// N-wise reduction ⍺ f/ ⍵ and ⍺ f⌿ ⍵: windows of |⍺| cells along an axis.
// Sums, Boolean parities, sliding extremes and the windows themselves come
// from kernels of their own, which check for an interrupt between blocks of
// elements while their result is held on the temporaries stack (the
// interrupt releases it); any other operand runs slice by slice from a
// resumable frame, so that defined operands never deepen the machine stack.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include "arrutil.h"
#include "elemread.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "names.h"
#include "nwise.h"
#include "op.h"
#include "reduce.h"
#include "replicate.h"
#include "root.h"
#include "scan_kernels.h"
#include "si.h"
#include "structural.h"
#include "take.h"
#include "tokens.h"

namespace {

// Reference slots of the slice-by-slice frame: the derived function, the
// accumulated value, the argument with cells dropped, an unused slot, the
// each-derived operand (0 when the operand is a scalar primitive).
enum { NR_FUNCTION = 1, NR_ACC, NR_ARG, NR_SPARE, NR_EACH, NR_REFS = NR_EACH };
enum { NW_AXIS, NW_NEGATIVE, NW_WINDOWS, NW_STEPS, NW_WANTED, NW_WORDS };

// Above this window length an int32 window sum could leave the range in
// which float64 sums (the slice-by-slice path) are exact.
constexpr uint64_t INT32_EXACT_WINDOW = 4194304;  // tuned: 2^53 / 2^31

struct geometry {
    uint64_t outer, len, inner;
};
geometry geometry_of(pocket* a, unsigned axis) {
    geometry g{1, a->w[axis], 1};
    for (unsigned k = 0; k < axis; k++) g.outer *= a->w[k];
    for (unsigned k = axis + 1; k < pocket_rank(a); k++) g.inner *= a->w[k];
    return g;
}

// The argument's shape with the axis holding `extent`.
pocket* alloc_windows_result(unsigned type, unsigned axis, uint64_t extent) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t shape[15];
    unsigned r = pocket_rank(a);
    for (unsigned k = 0; k < r; k++) shape[k] = k == axis ? extent : a->w[k];
    return pocket_alloc_shaped(type, r, shape);
}

void finish_with(pocket* z) {
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    operator_finish(1);
}

inline bool bit_at(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }
inline void set_bit(uint8_t* d, uint64_t i, bool v) {
    if (v) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
    else d[i >> 3] &= uint8_t(~(0x80 >> (i & 7)));
}

// ---- sums: one running sum per lane, exact in int64 ----
template <class T> inline int64_t item(const void* d, uint64_t i) { return static_cast<const T*>(d)[i]; }
struct bit_item {};
template <> inline int64_t item<bit_item>(const void* d, uint64_t i) { return bit_at(static_cast<const uint8_t*>(d), i); }

// Z[o;j;i] = +/X[o;j+⍳w;i]. False when a sum leaves the range of Z's type.
template <class T, class Z> bool window_sums(const void* x, Z* z, const geometry& g, uint64_t w) {
    uint64_t windows = g.len + 1 - w;
    bool fits = true;
    element_poll poll;
    for (uint64_t o = 0; o < g.outer; o++) {
        uint64_t xb = o * g.len * g.inner, zb = o * windows * g.inner;
        for (uint64_t i = 0; i < g.inner; i++) {
            int64_t s = 0;
            const uint64_t inner = g.inner;
            for (uint64_t b = 0; b < w; b += POLL_ELEMENTS) {
                uint64_t e = w - b < POLL_ELEMENTS ? w : b + POLL_ELEMENTS;
                poll.done(e - b, "op", __LINE__);
                for (uint64_t k = b; k < e; k++) s += item<T>(x, xb + k * inner + i);
            }
            for (uint64_t b = 0; b < windows; b += POLL_ELEMENTS) {
                uint64_t e = windows - b < POLL_ELEMENTS ? windows : b + POLL_ELEMENTS;
                poll.done(e - b, "op", __LINE__);
                bool ok = true;
                for (uint64_t j = b; j < e; j++) {
                    if constexpr (sizeof(Z) == 4) ok &= s == int32_t(s);
                    z[zb + j * inner + i] = Z(s);
                    if (j + 1 < windows) s += item<T>(x, xb + (j + w) * inner + i) - item<T>(x, xb + j * inner + i);
                }
                fits &= ok;
            }
        }
    }
    return fits;
}

// The last axis of int32 data, the common case, in one tight loop per row.
bool int32_row_sums(const int32_t* x, int32_t* z, const geometry& g, uint64_t w) {
    uint64_t windows = g.len + 1 - w;
    int64_t bad = 0;
    element_poll poll;
    for (uint64_t o = 0; o < g.outer; o++) {
        const int32_t* r = x + o * g.len;
        int32_t* out = z + o * windows;
        int64_t s = 0;
        poll.blocks(0, w, "op", __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t k = b; k < e; k++) s += r[k];
        });
        poll.blocks(0, windows ? windows - 1 : 0, "op", __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t j = b; j < e; j++) {
                out[j] = int32_t(s);
                bad |= s ^ int64_t(int32_t(s));
                s += int64_t(r[j + w]) - r[j];
            }
        });
        if (windows) {
            out[windows - 1] = int32_t(s);
            bad |= s ^ int64_t(int32_t(s));
        }
    }
    return bad == 0;
}

template <class T> bool sums_of(const void* x, pocket* z, unsigned zt, const geometry& g, uint64_t w) {
    if (zt == ET_INT32) {
        if constexpr (std::is_same_v<T, int32_t>)
            if (g.inner == 1) return int32_row_sums(static_cast<const int32_t*>(x), static_cast<int32_t*>(pocket_data(z)), g, w);
        return window_sums<T, int32_t>(x, static_cast<int32_t*>(pocket_data(z)), g, w);
    }
    return window_sums<T, double>(x, static_cast<double*>(pocket_data(z)), g, w);
}

// With the rewrite switch on, float64 windows are differences of one running
// sum, as the scan rewrite computes them: large and small terms may cancel.
void float_running_differences(const double* x, double* z, const geometry& g, uint64_t w) {
    uint64_t windows = g.len + 1 - w;
    element_poll poll;
    for (uint64_t o = 0; o < g.outer; o++)
        for (uint64_t i = 0; i < g.inner; i++) {
            const double* r = x + o * g.len * g.inner + i;
            double* out = z + o * windows * g.inner + i;
            // t[j] is the running sum through cell j; t[-1] is 0
            double t_low = 0, t_high = 0;
            uint64_t high = 0;
            poll.done(w, "op", __LINE__);
            poll.blocks(0, windows, "op", __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t j = b; j < e; j++) {
                    while (high < j + w) t_high += r[high++ * g.inner];
                    if (j) t_low += r[(j - 1) * g.inner];
                    out[j * g.inner] = t_high - t_low;
                }
            });
        }
}

bool sum_kernel(unsigned axis, uint64_t w) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    geometry g = geometry_of(a, axis);
    if (t == ET_FLOAT64 && scan_rewrite_switch) {
        temps_node hold;
        temps_push(&hold, alloc_windows_result(ET_FLOAT64, axis, g.len + 1 - w));
        pocket* z = as_pocket(hold.pocket);
        a = as_pocket(Rarg.pocket);
        float_running_differences(static_cast<const double*>(pocket_data(a)), static_cast<double*>(pocket_data(z)), g, w);
        temps_pop(&hold);
        finish_with(z);
        return true;
    }
    bool small = t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || (t == ET_INT32 && w <= INT32_EXACT_WINDOW);
    if (!small) return false;
    for (unsigned zt : {unsigned(ET_INT32), unsigned(ET_FLOAT64)}) {
        temps_node hold;
        temps_push(&hold, alloc_windows_result(zt, axis, g.len + 1 - w));
        pocket* z = as_pocket(hold.pocket);
        a = as_pocket(Rarg.pocket);
        const void* x = pocket_data(a);
        bool ok = t == ET_BOOLEAN ? sums_of<bit_item>(x, z, zt, g, w)
                  : t == ET_INT8  ? sums_of<int8_t>(x, z, zt, g, w)
                  : t == ET_INT16 ? sums_of<int16_t>(x, z, zt, g, w)
                                  : sums_of<int32_t>(x, z, zt, g, w);
        temps_pop(&hold);
        if (ok) {
            finish_with(z);
            return true;
        }
        word zw = as_word(z);
        release_slot(&zw);
    }
    return false;
}

// ---- = and ≠ on Boolean data: the parity of each window ----
void parity_kernel(unsigned axis, uint64_t w, bool equal) {
    pocket* a = as_pocket(Rarg.pocket);
    geometry g = geometry_of(a, axis);
    uint64_t windows = g.len + 1 - w;
    temps_node hold;
    temps_push(&hold, alloc_windows_result(ET_BOOLEAN, axis, windows));
    pocket* z = as_pocket(hold.pocket);
    a = as_pocket(Rarg.pocket);
    const uint8_t* x = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    memset(out, 0, (g.outer * windows * g.inner + 7) / 8);
    // a=b on bits is 1≠a≠b: w-1 applications of = add w-1 ones to the parity
    bool flip = equal && ((w - 1) & 1);
    element_poll poll;
    for (uint64_t o = 0; o < g.outer; o++) {
        uint64_t xb = o * g.len * g.inner, zb = o * windows * g.inner;
        for (uint64_t i = 0; i < g.inner; i++) {
            bool p = false;
            poll.blocks(0, w, "op", __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t k = b; k < e; k++) p ^= bit_at(x, xb + k * g.inner + i);
            });
            poll.blocks(0, windows, "op", __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t j = b; j < e; j++) {
                    if (p != flip) set_bit(out, zb + j * g.inner + i, true);
                    if (j + 1 < windows) p ^= bit_at(x, xb + (j + w) * g.inner + i) ^ bit_at(x, xb + j * g.inner + i);
                }
            });
        }
    }
    temps_pop(&hold);
    finish_with(z);
}

// ---- ⌈ and ⌊: a ring of candidate indices per lane ----
template <class T> void sliding_extreme(const T* x, T* z, int64_t* ring, const geometry& g, uint64_t w, bool is_max) {
    uint64_t windows = g.len + 1 - w;
    element_poll poll;
    for (uint64_t o = 0; o < g.outer; o++)
        for (uint64_t i = 0; i < g.inner; i++) {
            const T* r = x + o * g.len * g.inner + i;
            T* out = z + o * windows * g.inner + i;
            // candidates strictly decreasing (maximum) or increasing (minimum)
            // from front to back; the front is the window's answer
            uint64_t front = 0, back = 0;
            auto beaten = [&](uint64_t k) {
                T v = r[k * g.inner], c = r[uint64_t(ring[back - 1]) * g.inner];
                return is_max ? v >= c : v <= c;
            };
            poll.blocks(0, g.len, "op", __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t k = b; k < e; k++) {
                    if (k >= w) {
                        out[(k - w) * g.inner] = r[uint64_t(ring[front]) * g.inner];
                        if (uint64_t(ring[front]) == k - w) front++;
                    }
                    while (back > front && beaten(k)) back--;
                    ring[back++] = int64_t(k);
                }
            });
            if (windows && w <= g.len) out[(windows - 1) * g.inner] = r[uint64_t(ring[front]) * g.inner];
        }
}

void extreme_kernel(unsigned axis, uint64_t w, bool is_max) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    geometry g = geometry_of(a, axis);
    uint64_t windows = g.len + 1 - w;
    pocket* z = alloc_windows_result(t, axis, windows);
    if (windows == 0 || w == 0) return finish_with(z);
    temps_node hold, hold_ring;
    temps_push(&hold, z);
    // the ring never holds more than one window of indices
    uint64_t cap = g.len + 1;
    temps_push(&hold_ring, pocket_alloc(ET_FLOAT64, 1, cap));
    pocket* ring = as_pocket(hold_ring.pocket);
    z = as_pocket(hold.pocket);
    a = as_pocket(Rarg.pocket);
    int64_t* rd = static_cast<int64_t*>(pocket_data(ring));
    const void* x = pocket_data(a);
    void* out = pocket_data(z);
    switch (t) {
        case ET_INT8: sliding_extreme(static_cast<const int8_t*>(x), static_cast<int8_t*>(out), rd, g, w, is_max); break;
        case ET_INT16: sliding_extreme(static_cast<const int16_t*>(x), static_cast<int16_t*>(out), rd, g, w, is_max); break;
        case ET_INT32: sliding_extreme(static_cast<const int32_t*>(x), static_cast<int32_t*>(out), rd, g, w, is_max); break;
        default: sliding_extreme(static_cast<const double*>(x), static_cast<double*>(out), rd, g, w, is_max); break;
    }
    temps_pop(&hold_ring);
    temps_pop(&hold);
    word rw = as_word(ring);
    release_slot(&rw);
    finish_with(z);
}

// ---- , : each window as a vector of its |⍺| items, reversed for ⍺<0 ----
void windows_kernel(unsigned axis, uint64_t w, bool reversed) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    geometry g = geometry_of(a, axis);
    uint64_t windows = g.len + 1 - w;
    temps_node res;
    temps_push(&res, alloc_windows_result(ET_NESTED, axis, windows));
    uint64_t count = g.outer * windows * g.inner;
    memset(pocket_data(as_pocket(res.pocket)), 0, (count ? count : 1) * sizeof(word));
    unsigned bytes = element_type_table[t].bytes;
    if (count == 0) {
        // the prototype: a window of fill items
        pocket* v = pocket_alloc(t, 1, w);
        v->w[0] = w;
        memset(pocket_data(v), 0, t == ET_BOOLEAN ? (w + 7) / 8 : w * bytes);
        if (element_type_table[t].class_bits & ETC_CHAR) {
            for (uint64_t k = 0; k < w; k++) {
                if (bytes == 1) static_cast<uint8_t*>(pocket_data(v))[k] = ' ';
                else if (bytes == 2) static_cast<uint16_t*>(pocket_data(v))[k] = ' ';
                else static_cast<uint32_t*>(pocket_data(v))[k] = ' ';
            }
        }
        static_cast<word*>(pocket_data(as_pocket(res.pocket)))[0] = as_word(v);
    }
    uint64_t zi = 0;
    for (uint64_t o = 0; o < g.outer; o++)
        for (uint64_t j = 0; j < windows; j++)
            for (uint64_t i = 0; i < g.inner; i++, zi++) {
                interrupt_poll_every(zi, "op", __LINE__);
                pocket* v = pocket_alloc(t, 1, w);
                v->w[0] = w;
                a = as_pocket(Rarg.pocket);
                const uint8_t* x = static_cast<const uint8_t*>(pocket_data(a));
                uint8_t* d = static_cast<uint8_t*>(pocket_data(v));
                if (t == ET_BOOLEAN) memset(d, 0, (w + 7) / 8);
                for (uint64_t k = 0; k < w; k++) {
                    uint64_t src = (o * g.len + j + (reversed ? w - 1 - k : k)) * g.inner + i;
                    if (t == ET_BOOLEAN) set_bit(d, k, bit_at(x, src));
                    else memcpy(d + k * bytes, x + src * bytes, bytes);
                }
                static_cast<word*>(pocket_data(as_pocket(res.pocket)))[zi] = as_word(v);
            }
    temps_pop(&res);
    finish_with(as_pocket(res.pocket));
}

// ---- slice by slice ----

bool scalar_primitive(word f) { return (f >= TK_PLUS && f <= TK_CIRCLE) || (f >= TK_OR && f <= TK_NOT_EQUAL); }

// Rarg -> Rslt: `count` cells of the axis from the start, or from the end
// when `from_end`.
void cells_of(int op, unsigned axis, uint64_t count, bool from_end) {
    uint64_t counts[TAKE_MAX_AXES] = {};
    counts[axis] = count;
    take_drop_kernel(op, 1u << axis, counts, from_end ? 1u << axis : 0u, 0, PROTO_INSTANTIATE);
}

// The frame's argument, counted, in Rarg; the cells (taken or dropped) in Rslt.
void cells_of_frame_argument(int op, uint64_t count) {
    pocket* f = si_top();
    release_register(Rarg);
    Rarg.pocket = counted_word(of_ref(f, NR_ARG));
    cells_of(op, unsigned(of_plain(f, NW_AXIS)), count, !of_plain(f, NW_NEGATIVE));
    release_register(Rarg);
}

word result_taken() {
    Rslt.accessor = 0;
    return take_slot(&Rslt.pocket);
}

// The loop of slices: parks the accumulated value, drops one cell from the
// argument, takes the next slice and applies `slice f accumulated`. Entered
// at the start or after a call, whose value is then in Rslt.
void slice_loop() {
    for (;;) {
        pocket* f = si_top();
        if (--of_plain(f, NW_STEPS) == 0) break;
        interrupt_poll("op", __LINE__);
        if (!Rslt.pocket) signal_error(ERR_VALUE, 0, 0, "op", 6590);
        f = si_top();
        release_slot(&of_ref(f, NR_ACC));
        of_ref(f, NR_ACC) = result_taken();
        cells_of_frame_argument(1, 1);
        f = si_top();
        release_slot(&of_ref(f, NR_ARG));
        of_ref(f, NR_ARG) = result_taken();
        cells_of_frame_argument(0, of_plain(si_top(), NW_WINDOWS));
        f = si_top();
        release_register(Larg);
        Larg.pocket = result_taken();
        Larg.accessor = 0;
        release_register(Rarg);
        Rarg.pocket = take_slot(&of_ref(f, NR_ACC));
        Rarg.accessor = 0;
        if (of_plain(f, NW_STEPS) == 1) result_expected = uint8_t(of_plain(f, NW_WANTED));
        word each = of_ref(f, NR_EACH);
        PFUNCTION = counted_word(each ? each : tp_word(of_ref(f, NR_FUNCTION), TP_LEFT));
        apply_function(0);
    }
    pocket* f = si_top();
    result_expected = uint8_t(of_plain(f, NW_WANTED));
    operator_frame_pop();
}

// |n| without overflow at the most negative integer.
uint64_t magnitude(int64_t n) { return n < 0 ? 0 - uint64_t(n) : uint64_t(n); }

// A scalar, integral ⍺ (tolerantly) as an integer.
int64_t window_argument() {
    pocket* a = as_pocket(Larg.pocket);
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(a) || pocket_element_count(a) != 1)
        signal_error(ERR_LENGTH, 0, 0, "op", 6473);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "op", 6473);
    const void* d = pocket_data(a);
    unsigned t = pocket_type(a);
    if (is_integer_type(t)) return element_int(d, t, 0);
    if (t != ET_FLOAT64) signal_error(ERR_DOMAIN, 0, 0, "op", 6473);
    double x = *static_cast<const double*>(d), r = std::nearbyint(x);
    if (std::fabs(x - r) > 1e-10 * (std::fabs(x) > 1 ? std::fabs(x) : 1) || std::fabs(r) >= 9.2e18)
        signal_error(ERR_DOMAIN, 0, 0, "op", 6473);
    return int64_t(r);
}

// The kernels for simple arrays: true when one gave the result.
bool nwise_kernels(word operand, unsigned axis, int64_t n) {
    pocket* a = as_pocket(Rarg.pocket);
    if (axis >= pocket_rank(a)) signal_error(ERR_RANK, 0, 0, "op", 6481);
    uint64_t w = magnitude(n), len = a->w[axis];
    if (w > len + 1) signal_error(ERR_LENGTH, 0, 0, "op", 6484);
    unsigned t = pocket_type(a);
    switch (operand) {
        case TK_PLUS: return sum_kernel(axis, w);
        case TK_EQUAL:
        case TK_NOT_EQUAL:
            if (t != ET_BOOLEAN) return false;
            parity_kernel(axis, w, operand == TK_EQUAL);
            return true;
        case TK_UPSTILE:
        case TK_DOWNSTILE:
            if (t == ET_BOOLEAN) return false;
            if (element_type_table[t].class_bits & ETC_CHAR) signal_error(ERR_DOMAIN, 0, 0, "op", 6401);
            // wider numbers (int64, decimal, rational) compare in the scalar
            // function itself: the slices serve them
            if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64) return false;
            extreme_kernel(axis, w, operand == TK_UPSTILE);
            return true;
        // a window of one item reduces to the item itself, not to its enclosed vector
        case TK_COMMA: if (w < 2) return false; windows_kernel(axis, w, n < 0); return true;
        default: return false;
    }
}

}  // namespace

void nwise_reduce(int resuming, unsigned code, unsigned axis) {
    if (resuming) {
        // the value of the call just made is the accumulated value
        release_register(Larg);
        release_register(Rarg);
        slice_loop();
        return;
    }
    int64_t n = window_argument();
    word operand = tp_word(PFUNCTION, TP_LEFT);
    // a name for a primitive (f←+) reduces as the primitive does
    while (is_token_pocket(operand) && (function_code(operand) == 0 || function_code(operand) == 69))
        operand = tp_word(operand, TP_LEFT);
    bool simple = is_pocket_word(Rarg.pocket) && pocket_is_array(as_pocket(Rarg.pocket)) &&
                  pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_SIMPLE_ARRAY &&
                  pocket_type(as_pocket(Rarg.pocket)) != ET_NESTED;
    if (simple && n != 0 && magnitude(n) < (uint64_t(1) << 31) && operand < SMALL_CODE_LIMIT &&
        nwise_kernels(operand, axis, n))
        return;

    // the slice-by-slice route
    release_register(Larg);
    if (is_space_value(Rarg.pocket)) signal_error(ERR_RANK, 0, 0, "op", 6522);
    pocket* a = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(a) || axis >= pocket_rank(a))
        signal_error(ERR_RANK, 0, 0, "op", 6529);
    uint64_t len = a->w[axis], w = magnitude(n);
    if (n == 0) {
        unsigned r = pocket_rank(a);
        for (unsigned k = 0; k < r; k++) result_accessor.shape[k] = k == axis ? len + 1 : a->w[k];
        if (len + 1 == 0) signal_error(ERR_LIMIT, 0, 0, "op", 6539);
        uint64_t total = 1;
        for (unsigned k = 0; k < r; k++)
            if (__builtin_mul_overflow(total, result_accessor.shape[k], &total)) signal_error(ERR_LIMIT, 0, 0, "op", 6539);
        result_accessor.rank = r;
        result_accessor.count = total;
        reduction_identity_result(operand);
        return;
    }
    if (len + 1 < w) signal_error(ERR_LENGTH, 0, 0, "op", 6562);
    if (w == 2 && n > 0 && pocket_rank(a) == 1 && reduce_pairs(operand)) return;
    uint64_t windows = len + 1 - w;
    uint8_t wanted = result_expected;
    pocket* f = operator_frame_push(code, NR_REFS, NW_WORDS);
    of_ref(f, NR_FUNCTION) = take_slot(&PFUNCTION);
    of_ref(f, NR_ARG) = counted_word(Rarg.pocket);
    of_plain(f, NW_AXIS) = axis;
    of_plain(f, NW_NEGATIVE) = n < 0;
    of_plain(f, NW_WINDOWS) = windows;
    of_plain(f, NW_STEPS) = w;
    of_plain(f, NW_WANTED) = wanted;
    if (!scalar_primitive(operand)) {
        // any other operand meets the slices item by item
        pocket* e = token_pocket_new(TK_EACH);
        f = si_top();
        pword(e, TP_LEFT) = counted_word(tp_word(of_ref(f, NR_FUNCTION), TP_LEFT));
        of_ref(f, NR_EACH) = as_word(e);
    }
    if (w > 1) result_expected = 1;
    cells_of_frame_argument(0, windows);
    slice_loop();
}

bool is_nwise_frame(pocket* frame) { return pword(frame, 4) == NR_REFS + 1; }
