// Scan kernels for + × ⌈ ⌊ and the -\ alternating sum over int8, int16,
// int32 and float64: one pass each, running along the axis in place.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "arith.h"
#include "error.h"
#include "interrupt_poll.h"
#include "util.h"
#include "root.h"
#include "scan_kernels.h"
#include "tokens.h"

namespace {

// Set when run_columns stopped for a due interrupt: its caller lets the
// result go, then takes the interrupt.
bool stopped_for_interrupt = false;
bool stop_due() { return stopped_for_interrupt = interrupts_allowed && weak_interrupt_waiting(); }

// Element k of a block has the predecessor k - pitch; the first pitch
// elements of a block start their columns. Long runs check for an interrupt
// every POLL_ELEMENTS elements.
template <class R, class T, class Step> bool run_columns(const T* x, R* z, const scan_geometry& g, Step step) {
    uint64_t since = 0;
    for (uint64_t w = 0; w < g.n; w += g.block) {
        if ((since += g.block) >= POLL_ELEMENTS) {
            since = 0;
            if (stop_due()) return false;
        }
        const T* xs = x + w;
        R* zs = z + w;
        for (uint64_t k = 0; k < g.pitch; k++) zs[k] = R(xs[k]);
        for (uint64_t k0 = g.pitch; k0 < g.block; k0 += POLL_ELEMENTS) {
            if (k0 != g.pitch && stop_due()) return false;
            uint64_t k1 = g.block - k0 < POLL_ELEMENTS ? g.block : k0 + POLL_ELEMENTS;
            if (g.pitch == 1) {
                R acc = zs[k0 - 1];
                for (uint64_t k = k0; k < k1; k++) {
                    if (!step(acc, xs[k], k, &acc)) return false;
                    zs[k] = acc;
                }
            } else {
                for (uint64_t k = k0; k < k1; k++)
                    if (!step(zs[k - g.pitch], xs[k], k / g.pitch, zs + k)) return false;
            }
        }
    }
    return true;
}

template <class T> pocket* new_like(unsigned type) {
    pocket* a = as_pocket(Rarg.pocket);
    return pocket_alloc_shaped(type, pocket_rank(a), a->w);
}

void drop(pocket* z) {
    word w = as_word(z);
    release_slot(&w);
}

// After a run that stopped: the unfinished result goes and the interrupt is taken.
void take_stop(pocket* z) {
    if (!stopped_for_interrupt) return;
    stopped_for_interrupt = false;
    drop(z);
    take_weak_interrupt("op", __LINE__);
}

// Integer sums and products into int32; an overflow answers false and the
// scan runs again in float64.
template <class T> pocket* int_scan(unsigned op, const scan_geometry& g) {
    pocket* z = new_like<T>(ET_INT32);
    const T* x = static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket)));
    int32_t* d = static_cast<int32_t*>(pocket_data(z));
    bool ok;
    if (op == TK_PLUS) {
        ok = run_columns(x, d, g, [](int32_t a, T b, uint64_t, int32_t* r) { return !__builtin_add_overflow(a, int32_t(b), r); });
    } else if (op == TK_TIMES) {
        ok = run_columns(x, d, g, [](int32_t a, T b, uint64_t, int32_t* r) { return !__builtin_mul_overflow(a, int32_t(b), r); });
    } else {
        // -\ as +⍀ of the argument with alternate signs: odd axis positions subtract
        ok = run_columns(x, d, g, [](int32_t a, T b, uint64_t pos, int32_t* r) {
            return pos & 1 ? !__builtin_sub_overflow(a, int32_t(b), r) : !__builtin_add_overflow(a, int32_t(b), r);
        });
    }
    take_stop(z);
    if (ok) return z;
    drop(z);
    return nullptr;
}

template <class T> pocket* float_scan(unsigned op, const scan_geometry& g) {
    pocket* z = new_like<T>(ET_FLOAT64);
    const T* x = static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket)));
    double* d = static_cast<double*>(pocket_data(z));
    if (op == TK_PLUS)
        run_columns(x, d, g, [](double a, T b, uint64_t, double* r) { return *r = a + double(b), true; });
    else if (op == TK_TIMES)
        run_columns(x, d, g, [](double a, T b, uint64_t, double* r) { return *r = a * double(b), true; });
    else if (op == TK_DIVIDE)
        // ×⍀ of the argument raised to 1 ¯1 1 ¯1 …: the odd positions divide
        run_columns(x, d, g, [](double a, T b, uint64_t pos, double* r) { return *r = pos & 1 ? a * (1.0 / double(b)) : a * double(b), true; });
    else
        run_columns(x, d, g, [](double a, T b, uint64_t pos, double* r) { return *r = pos & 1 ? a - double(b) : a + double(b), true; });
    take_stop(z);
    // an infinite sum is the primitive's own error: the general pass reports it
    for (uint64_t i = 0; i < g.n; i++)
        if (!std::isfinite(d[i])) {
            drop(z);
            return nullptr;
        }
    return z;
}

template <class T> pocket* extreme_scan(unsigned op, unsigned type, const scan_geometry& g) {
    pocket* z = new_like<T>(type);
    const T* x = static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket)));
    T* d = static_cast<T*>(pocket_data(z));
    if (op == TK_UPSTILE)
        run_columns(x, d, g, [](T a, T b, uint64_t, T* r) { return *r = a > b ? a : b, true; });
    else
        run_columns(x, d, g, [](T a, T b, uint64_t, T* r) { return *r = a < b ? a : b, true; });
    take_stop(z);
    return z;
}

template <class T> pocket* typed_scan(unsigned op, unsigned type, const scan_geometry& g, bool fr645) {
    if (op == TK_UPSTILE || op == TK_DOWNSTILE) return extreme_scan<T>(op, type, g);
    if constexpr (sizeof(T) < 8) {
        if (op == TK_DIVIDE) return fr645 ? float_scan<T>(op, g) : nullptr;
        if (pocket* z = int_scan<T>(op, g)) return z;
    }
    // decimal data takes the general pass, whose records widen to decimal
    return fr645 ? float_scan<T>(op, g) : nullptr;
}

}  // namespace

bool scan_no_zero(unsigned type, uint64_t count, const void* data) {
    switch (type) {
    case ET_INT8: return std::find(static_cast<const int8_t*>(data), static_cast<const int8_t*>(data) + count, 0) == static_cast<const int8_t*>(data) + count;
    case ET_INT16: return std::find(static_cast<const int16_t*>(data), static_cast<const int16_t*>(data) + count, 0) == static_cast<const int16_t*>(data) + count;
    case ET_INT32: return std::find(static_cast<const int32_t*>(data), static_cast<const int32_t*>(data) + count, 0) == static_cast<const int32_t*>(data) + count;
    case ET_FLOAT64: {
        const double* d = static_cast<const double*>(data);
        for (uint64_t i = 0; i < count; i++)
            if (d[i] == 0) return false;  // minus zero too
        return true;
    }
    default: return false;
    }
}

int scan_typed_kernel(unsigned op, const scan_geometry& g, pocket** out) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    bool fr645 = float_representation_now() == 645;
    if (op != TK_PLUS && op != TK_TIMES && op != TK_UPSTILE && op != TK_DOWNSTILE && op != TK_MINUS &&
        !(op == TK_DIVIDE && scan_rewrite_switch))
        return 0;
    if (t == ET_FLOAT64 && !fr645) return 0;
    uint64_t length = g.block / g.pitch;
    if (op == TK_DIVIDE && !scan_no_zero(t, g.n, pocket_data(a))) return 0;
    if (op == TK_MINUS && !scan_rewrite_switch) {
        // the exact rewrite of -\ serves the integer types while the sums stay exact
        if (t == ET_FLOAT64) return 0;
        if (t == ET_INT16 && length > 274877000000ull) return 0;  // tuned: sums stay below 2^53
        if (t == ET_INT32 && length > 4194304) return 0;          // tuned: sums stay below 2^53
    }
    pocket* z = nullptr;
    switch (t) {
    case ET_INT8: z = typed_scan<int8_t>(op, t, g, fr645); break;
    case ET_INT16: z = typed_scan<int16_t>(op, t, g, fr645); break;
    case ET_INT32: z = typed_scan<int32_t>(op, t, g, fr645); break;
    case ET_FLOAT64: z = typed_scan<double>(op, t, g, fr645); break;
    default: return 0;
    }
    if (!z) return 0;
    *out = z;
    return 1;
}

namespace {

// Element p is x[p-A×pitch] f (… f (x[p-pitch] f x[p])), evaluated from the
// right in double precision; the result is held on the temporaries stack so
// that an interrupt releases it.
template <class T, class Op> void pairwise(const scan_geometry& g, temps_node* z, Op op) {
    for (uint64_t p = 0; p < g.n; p++) {
        interrupt_poll("op", __LINE__);
        // the addresses are read again after the interrupt test, which may compact
        const T* x = static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket)));
        double* d = static_cast<double*>(pocket_data(as_pocket(z->pocket)));
        uint64_t position = (p % g.block) / g.pitch;
        double acc = double(x[p]);
        for (uint64_t k = 1; k <= position; k++) acc = op(double(x[p - k * g.pitch]), acc);
        d[p] = acc;
    }
}

template <class T> bool pairwise_scan(unsigned op, const scan_geometry& g, temps_node* z) {
    if (op == TK_MINUS) pairwise<T>(g, z, [](double a, double b) { return a - b; });
    else pairwise<T>(g, z, [](double a, double b) { return a / b; });
    const double* d = static_cast<const double*>(pocket_data(as_pocket(z->pocket)));
    for (uint64_t i = 0; i < g.n; i++)
        if (!std::isfinite(d[i])) return false;
    return true;
}

}  // namespace

int scan_pairwise_kernel(unsigned op, const scan_geometry& g, pocket** out) {
    if (op != TK_MINUS && op != TK_DIVIDE) return 0;
    if (float_representation_now() != 645) return 0;
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64) return 0;
    if (op == TK_MINUS && t != ET_FLOAT64) return 0;
    // a zero divisor is the primitive's own case (0÷0, DOMAIN ERROR): the general pass meets it
    if (op == TK_DIVIDE && !scan_no_zero(t, g.n, pocket_data(a))) return 0;
    temps_node z;
    temps_push(&z, pocket_alloc_shaped(ET_FLOAT64, pocket_rank(a), a->w));
    bool ok;
    switch (t) {
    case ET_INT8: ok = pairwise_scan<int8_t>(op, g, &z); break;
    case ET_INT16: ok = pairwise_scan<int16_t>(op, g, &z); break;
    case ET_INT32: ok = pairwise_scan<int32_t>(op, g, &z); break;
    default: ok = pairwise_scan<double>(op, g, &z); break;
    }
    temps_pop(&z);
    if (!ok) {
        release_slot(&z.pocket);
        return 0;
    }
    *out = as_pocket(z.pocket);
    return 1;
}
