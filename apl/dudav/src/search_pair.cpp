// The type-pair hash kernels: one search where a float64 or complex side
// meets float64, complex, 1-, 2- or 4-byte integers or Booleans, in a single
// loop per pair of types over an open-addressed table of prime size
// (search_pair.h).
#include "interrupt_poll.h"
#include "search_pair.h"
#include <cfloat>
#include <cmath>
#include <cstring>
#include "search_state.h"
#include "search_retain.h"
#include "accessor.h"
#include "elemread.h"
#include "error.h"
#include "root.h"

static const char* const SOURCE = "same";

uint64_t pair_kernel_runs = 0;

static inline void poll_interrupt() {
    interrupt_poll(SOURCE, __LINE__);
}

// ---- table sizes ----
static uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) {
    return uint64_t((unsigned __int128)a * b % m);
}

static uint64_t pow_mod(uint64_t a, uint64_t e, uint64_t m) {
    uint64_t r = 1;
    for (a %= m; e; e >>= 1, a = mul_mod(a, a, m))
        if (e & 1) r = mul_mod(r, a, m);
    return r;
}

// Deterministic for every 64-bit number with these bases.
static bool is_prime(uint64_t n) {
    static const uint64_t bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2) return false;
    for (uint64_t b : bases)
        if (n % b == 0) return n == b;
    uint64_t d = n - 1;
    int s = 0;
    while (!(d & 1)) d >>= 1, s++;
    for (uint64_t b : bases) {
        uint64_t x = pow_mod(b, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; r++) {
            x = mul_mod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

uint64_t pair_table_size(uint64_t k) {
    static uint64_t sizes[62];
    if (k > 61) k = 61;
    if (!sizes[k]) {
        uint64_t p = (uint64_t(1) << (k < 10 ? 10 : k)) + 1;
        while (!is_prime(p)) p += 2;
        sizes[k] = p;
    }
    return sizes[k];
}

uint64_t pair_slots_for(uint64_t n) {
    unsigned b = 0;
    for (uint64_t v = 2 * n; v; v >>= 1) b++;
    return pair_table_size(n ? b : 0);
}

// ---- keys ----
uint64_t pair_key_mask(double t) {
    if (!(t > 0)) return ~uint64_t(0);
    // A key keeps the sign, the exponent and m mantissa bits: a run of equal
    // keys (a bucket) is then at least 16 times as wide as the window of
    // values tolerantly equal to any one value, widened for the rounding of
    // its ends, so that window meets at most the buckets of its two ends.
    double e = 2 * t + 8 * 0x1p-53;
    int m = 0;
    while (m < 52 && std::ldexp(1.0, -(m + 1)) >= 16 * e) m++;
    if (m < PAIR_MIN_MANTISSA_BITS) return 0;
    return ~uint64_t(0) << (52 - m);
}

int pair_grid_bits(double t) {
    if (!(t > 0)) return 0;
    // A cell is at least twice as wide as the box a probe looks in, at the
    // smallest scale the box can meet (see cmpx_model), so a probe meets at
    // most two cells a side in each of at most two binades.
    double need = 12 * t + 0x1p-47;
    int g = 0;
    while (g < 60 && std::ldexp(1.0, -(g + 1)) >= need) g++;
    return g < PAIR_MIN_MANTISSA_BITS ? 0 : g;
}

static inline uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}

static inline double no_negative_zero(double x) { return x == 0 ? 0.0 : x; }

// h mod d by multiplying with a 128-bit reciprocal, exact for every 64-bit
// h and d: a division per probe would cost more than the rest of the walk.
struct slot_divisor {
    uint64_t d;
    unsigned __int128 m;
    explicit slot_divisor(uint64_t slots) : d(slots), m(~(unsigned __int128)0 / slots + 1) {}
    uint64_t mod(uint64_t h) const {
        unsigned __int128 low = m * h;
        unsigned __int128 bottom = ((low & ~uint64_t(0)) * d) >> 64;
        return uint64_t((bottom + (low >> 64) * d) >> 64);
    }
};

static inline uint64_t pair_hash(uint64_t kr, uint64_t ki) {
    return (kr & 0xFFFFFFFFu) * 17 + (kr >> 32) * 2294967341u + (ki & 0xFFFFFFFFu) * 43 + (ki >> 32) * 2394967363u;
}

// ---- reading items ----
struct cz {
    double re, im;
};

struct read_bool {
    static constexpr unsigned type = ET_BOOLEAN;
    static double at(const void* d, uint64_t i) {
        return double((static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1);
    }
};
template <class T, unsigned TYPE> struct read_num {
    static constexpr unsigned type = TYPE;
    static double at(const void* d, uint64_t i) { return double(static_cast<const T*>(d)[i]); }
};
using read_i8 = read_num<int8_t, ET_INT8>;
using read_i16 = read_num<int16_t, ET_INT16>;
using read_i32 = read_num<int32_t, ET_INT32>;
using read_f64 = read_num<double, ET_FLOAT64>;
struct read_cmpx {
    static constexpr unsigned type = ET_CMPX;
    static cz at(const void* d, uint64_t i) { return static_cast<const cz*>(d)[i]; }
};

// ---- the search of one call ----
struct pair_ctx {
    void* slots;    // L slots of the model's layout
    uint64_t size;  // L
    slot_divisor div{1031};
    const void* td;  // table data
    const void* pd;  // probe data
    uint64_t nt, np;
    double t, c1, c2;  // tolerance; a real probe's window ends x×c1, x×c2
    uint64_t mask;     // real keys
    int grid;          // complex keys: cell bits below a binade
    double reach;      // complex keys: a probe's box half-width per unit of magnitude
};

// Real items: a slot holds the value beside its table index, so a walk never
// leaves the table. Keys drop the low mantissa bits (pair_key_mask).
struct real_model {
    using value = double;
    struct slot {
        double v;
        int64_t i;  // −1: empty
    };
    static constexpr int64_t WORDS = 2;
    static constexpr int64_t SCHEME = 0;
    template <class R> static value read(const void* d, uint64_t i) { return no_negative_zero(R::at(d, i)); }
    static bool same(value a, value b) { return a == b; }
    static bool close(value v, value x, double t) {
        if (v == x) return true;
        double a = std::fabs(v), b = std::fabs(x);
        return std::fabs(v - x) <= t * (a > b ? a : b);
    }
    template <bool TOL> static uint64_t home(const pair_ctx& c, value v) {
        return c.div.mod(pair_hash(bits_of(v) & c.mask, 0));
    }
    // The homes of the keys a match of x can have: its own, or the keys of
    // the two ends of its window.
    template <bool TOL> static int probe_homes(const pair_ctx& c, value x, uint64_t* h) {
        if (!TOL) {
            h[0] = c.div.mod(pair_hash(bits_of(x), 0));
            return 1;
        }
        double lo = x * c.c1, hi = x * c.c2;
        if (std::isinf(hi) && !std::isinf(x)) hi = std::copysign(1.7976931348623157e308, x);
        uint64_t k1 = bits_of(no_negative_zero(lo)) & c.mask, k2 = bits_of(no_negative_zero(hi)) & c.mask;
        h[0] = c.div.mod(pair_hash(k1, 0));
        if (k2 == k1) return 1;
        h[1] = c.div.mod(pair_hash(k2, 0));
        return 2;
    }
    static constexpr int MAX_HOMES = 2;
    template <bool TOL, class F> static void each_probe_home(const pair_ctx& c, value x, F&& f) {
        uint64_t h[2];
        int n = probe_homes<TOL>(c, x, h);
        for (int k = 0; k < n; k++)
            if (f(h[k])) return;
    }
};

// Complex items (a real one has a zero imaginary part). Exact keys are the
// bits of both parts. A tolerant key is a cell of a grid laid over both parts
// whose spacing follows the binade of the larger part's magnitude; a probe
// looks in every cell, of the one or two binades its matches can lie in,
// that meets the box of half-width reach × its magnitude around it. The box
// holds every tolerantly equal value, whatever the directions of the two.
struct cmpx_model {
    using value = cz;
    struct slot {
        double re, im;
        int64_t i;  // −1: empty
    };
    static constexpr int64_t WORDS = 3;
    static constexpr int64_t SCHEME = 1;
    template <class R> static value read(const void* d, uint64_t i) {
        if constexpr (R::type == ET_CMPX) {
            cz z = R::at(d, i);
            return {no_negative_zero(z.re), no_negative_zero(z.im)};
        } else {
            return {no_negative_zero(R::at(d, i)), 0.0};
        }
    }
    static bool same(value a, value b) { return a.re == b.re && a.im == b.im; }
    static bool close(value a, value b, double t) {
        if (a.re == b.re && a.im == b.im) return true;
        double dr = std::fabs(a.re - b.re), di = std::fabs(a.im - b.im);
        double big = std::fmax(std::fmax(std::fabs(a.re), std::fabs(a.im)), std::fmax(std::fabs(b.re), std::fabs(b.im)));
        // each part of the difference is within its norm, and a norm within
        // √2 times the larger part: 1.5 leaves room for rounding
        if (!(std::fmax(dr, di) <= 1.5 * t * big)) return false;
        double ma = std::hypot(a.re, a.im), mb = std::hypot(b.re, b.im);
        return std::hypot(a.re - b.re, a.im - b.im) <= t * (ma > mb ? ma : mb);
    }
    static inline uint64_t cell_hash(int64_t e, int64_t a, int64_t b) {
        uint64_t h = uint64_t(a) * 0x9E3779B97F4A7C15ull ^ uint64_t(b) * 0xC2B2AE3D27D4EB4Full ^
                     uint64_t(e) * 0x165667B19E3779F9ull;
        return h ^ (h >> 31);
    }
    static constexpr int64_t ZERO_CELL = INT64_MIN;
    static constexpr int64_t ODD_CELL = INT64_MIN + 1;  // infinite or NaN parts: keyed exactly
    static inline double larger_part(value z) { return std::fmax(std::fabs(z.re), std::fabs(z.im)); }
    // 2*k for k from ¯1022 to 1023
    static inline double power_of_two(int k) {
        uint64_t b = uint64_t(k + 1023) << 52;
        double d;
        memcpy(&d, &b, 8);
        return d;
    }
    // x × 2*scale is exact: it stays within 2*62 and above the normal range
    static inline int64_t cell_of(double x, int scale) {
        double y = scale <= 1023 ? x * power_of_two(scale) : x * power_of_two(scale - 1023) * power_of_two(1023);
        return int64_t(std::floor(y));
    }
    static inline int binade(double m) {
        int e = int((bits_of(m) >> 52) & 0x7FF);
        return e ? e - 1023 : std::ilogb(m);
    }
    // Cells are 2*-grid of the binade, but never below the smallest step
    // between two doubles.
    static inline int scale_of(const pair_ctx& c, int e) { return c.grid - e < 1074 ? c.grid - e : 1074; }
    static inline double bounded(double x) { return std::fmin(std::fmax(x, -DBL_MAX), DBL_MAX); }
    template <bool TOL> static uint64_t home(const pair_ctx& c, value z) {
        if (!TOL) return c.div.mod(pair_hash(bits_of(z.re), bits_of(z.im)));
        double m = larger_part(z);
        if (m == 0) return c.div.mod(cell_hash(ZERO_CELL, 0, 0));
        if (!std::isfinite(m)) return c.div.mod(cell_hash(ODD_CELL, int64_t(bits_of(z.re)), int64_t(bits_of(z.im))));
        int e = binade(m), s = scale_of(c, e);
        return c.div.mod(cell_hash(e, cell_of(z.re, s), cell_of(z.im, s)));
    }
    // Calls f with the home of every cell a match of z can lie in; stops
    // when f answers true.
    template <bool TOL, class F> static void each_probe_home(const pair_ctx& c, value z, F&& f) {
        if (!TOL) {
            f(c.div.mod(pair_hash(bits_of(z.re), bits_of(z.im))));
            return;
        }
        double m = larger_part(z);
        if (m == 0 || !std::isfinite(m)) {
            f(home<true>(c, z));
            return;
        }
        // a few units in the last place of m, and of the smallest numbers,
        // for the rounding of the box's ends
        double r = c.reach * m + m * 0x1p-50 + 0x1p-1073;
        double lo = m - r;
        int e0 = binade(lo > 0 ? lo : DBL_TRUE_MIN), e1 = binade(bounded(m + r));
        for (int e = e0; e <= e1; e++) {
            int s = scale_of(c, e);
            int64_t a0 = cell_of(bounded(z.re - r), s), a1 = cell_of(bounded(z.re + r), s);
            int64_t b0 = cell_of(bounded(z.im - r), s), b1 = cell_of(bounded(z.im + r), s);
            for (int64_t a = a0; a <= a1; a++)
                for (int64_t b = b0; b <= b1; b++)
                    if (f(c.div.mod(cell_hash(e, a, b)))) return;
        }
    }
    // The homes as each_probe_home gives them, the first MAX_HOMES of them
    // kept; answers their count.
    static constexpr int MAX_HOMES = 8;
    template <bool TOL> static int probe_homes(const pair_ctx& c, value z, uint64_t* h) {
        int n = 0;
        each_probe_home<TOL>(c, z, [&](uint64_t s) {
            if (n < MAX_HOMES) h[n] = s;
            n++;
            return false;
        });
        return n;
    }
};

// ---- the answers ----
// Index-of writes the origin-adjusted index in the result's type; the
// others one bit per probe item (found for ∊ and ∩, not found for ∪ and ~,
// kept for unique).
struct pair_out {
    int mode;
    unsigned type;
    void* data;
    int64_t origin;
    uint8_t byte = 0;
    void index(uint64_t j, int64_t i) { search_store_index(type, data, j, i + origin); }
    void bit(uint64_t j, bool b) {
        byte = uint8_t(byte | (b ? 0x80 >> (j & 7) : 0));
        if ((j & 7) == 7) {
            static_cast<uint8_t*>(data)[j >> 3] = byte;
            byte = 0;
        }
    }
    void finish(uint64_t np) {
        if (mode != SEARCH_INDEX_OF && (np & 7)) static_cast<uint8_t*>(data)[np >> 3] = byte;
    }
};

// ---- the kernel ----
// Tuned: items handled per batch, their slots fetched ahead while the
// batch's keys are made.
constexpr uint64_t PAIR_BATCH = 16;

template <class MD> struct pair_table {
    using slot = typename MD::slot;
    using value = typename MD::value;
    slot* s;
    uint64_t size;
    uint64_t next(uint64_t i) const { return i + 1 == size ? 0 : i + 1; }
    // Enters item i unless an exactly equal item is there; the index of the
    // item the walk ended at.
    int64_t enter(uint64_t home, value v, int64_t i) const {
        for (uint64_t k = home;; k = next(k)) {
            slot& e = s[k];
            if (e.i < 0) {
                store(e, v, i);
                return i;
            }
            if (MD::same(slot_value(e), v)) return e.i;
        }
    }
    static value slot_value(const slot& e) {
        if constexpr (MD::WORDS == 2) return e.v;
        else return {e.re, e.im};
    }
    static void store(slot& e, value v, int64_t i) {
        if constexpr (MD::WORDS == 2) e.v = v;
        else e.re = v.re, e.im = v.im;
        e.i = i;
    }
    // The smallest index below best on the run from home whose item
    // matches x; best when none. With first_only the first match will do.
    template <bool TOL> int64_t walk(uint64_t home, value x, int64_t best, bool first_only, double t) const {
        for (uint64_t k = home;; k = next(k)) {
            const slot& e = s[k];
            if (e.i < 0) return best;
            if (e.i < best && (TOL ? MD::close(slot_value(e), x, t) : MD::same(slot_value(e), x))) {
                best = e.i;
                if (first_only) return best;
            }
        }
    }
};

// The walks of every home a match of x can lie on (h holds the nh homes of
// x, or the first of them when there are more).
template <class MD, bool TOL>
static int64_t look_up(const pair_ctx& c, const pair_table<MD>& tb, typename MD::value x, const uint64_t* h, int nh,
                       int64_t best, bool first_only) {
    int64_t none = best;
    if (nh > MD::MAX_HOMES) {
        MD::template each_probe_home<TOL>(c, x, [&](uint64_t home) {
            best = tb.template walk<TOL>(home, x, best, first_only, c.t);
            return first_only && best != none;
        });
        return best;
    }
    for (int k = 0; k < nh; k++) {
        if (k > 0 && first_only && best != none) break;
        best = tb.template walk<TOL>(h[k], x, best, first_only, c.t);
    }
    return best;
}

template <class MD, class TR, class PR, bool TOL>
static void table_kernel(const pair_ctx& c, int mode, bool build, bool self, pair_out& out) {
    using value = typename MD::value;
    pair_table<MD> tb{static_cast<typename MD::slot*>(c.slots), c.size};
    constexpr int H = MD::MAX_HOMES;
    value v[PAIR_BATCH];
    uint64_t home[PAIR_BATCH], probe[PAIR_BATCH][H];
    int nh[PAIR_BATCH];
    if (build && !self) {
        for (uint64_t i0 = 0; i0 < c.nt; i0 += PAIR_BATCH) {
            if ((i0 & 0xFFFF) == 0) poll_interrupt();
            uint64_t n = c.nt - i0 < PAIR_BATCH ? c.nt - i0 : PAIR_BATCH;
            for (uint64_t k = 0; k < n; k++) {
                v[k] = MD::template read<TR>(c.td, i0 + k);
                home[k] = MD::template home<TOL>(c, v[k]);
                __builtin_prefetch(&tb.s[home[k]], 1);
            }
            for (uint64_t k = 0; k < n; k++) tb.enter(home[k], v[k], int64_t(i0 + k));
        }
    }
    int64_t none = int64_t(c.nt);
    bool first_only = mode != SEARCH_INDEX_OF;
    bool found_bit = mode == SEARCH_MEMBERSHIP || mode == SEARCH_INTERSECTION;
    auto answer = [&](uint64_t j, int64_t r) {
        if (mode == SEARCH_INDEX_OF) out.index(j, r);
        else if (mode == SEARCH_UNIQUE) out.bit(j, r == int64_t(j));
        else out.bit(j, (r != none) == found_bit);
    };
    if (PR::type == ET_BOOLEAN) {
        // a Boolean probe has two values: each is looked up once
        int64_t r[2];
        for (int b = 0; b < 2; b++) {
            value x;
            if constexpr (MD::WORDS == 2) x = double(b);
            else x = {double(b), 0.0};
            uint64_t h[H];
            int n = MD::template probe_homes<TOL>(c, x, h);
            r[b] = look_up<MD, TOL>(c, tb, x, h, n, none, first_only);
        }
        for (uint64_t j = 0; j < c.np; j++) answer(j, r[int(read_bool::at(c.pd, j))]);
        out.finish(c.np);
        return;
    }
    for (uint64_t j0 = 0; j0 < c.np; j0 += PAIR_BATCH) {
        if ((j0 & 0xFFFF) == 0) poll_interrupt();
        uint64_t n = c.np - j0 < PAIR_BATCH ? c.np - j0 : PAIR_BATCH;
        for (uint64_t k = 0; k < n; k++) {
            v[k] = MD::template read<PR>(c.pd, j0 + k);
            nh[k] = MD::template probe_homes<TOL>(c, v[k], probe[k]);
            __builtin_prefetch(&tb.s[probe[k][0]]);
            if (self) {
                home[k] = MD::template home<TOL>(c, v[k]);
                __builtin_prefetch(&tb.s[home[k]], 1);
            }
        }
        for (uint64_t k = 0; k < n; k++) {
            int64_t j = int64_t(j0 + k), r;
            if (mode == SEARCH_UNIQUE) {
                // kept when it matches no item kept before it
                r = look_up<MD, TOL>(c, tb, v[k], probe[k], nh[k], none, true);
                if (r == none) r = tb.enter(home[k], v[k], j);
                else r = none;
            } else if (self) {
                // x⍳x: entered before it is looked for, so that it finds at
                // least itself
                r = tb.enter(home[k], v[k], j);
                if (TOL) r = look_up<MD, TOL>(c, tb, v[k], probe[k], nh[k], r, false);
            } else {
                r = look_up<MD, TOL>(c, tb, v[k], probe[k], nh[k], none, first_only);
            }
            answer(uint64_t(j), r);
        }
    }
    out.finish(c.np);
}

// Few probes against a long table: each probe is entered at every home
// a match of it can have, in a table of their own small enough to stay in
// cache, and the table argument is read once in order, each item walking
// from its own home only. The first item a probe meets is the smallest
// index that matches it. Scratch after the slots: per probe the probe it
// repeats (itself when new, −1 when it found no room) and its answer.
template <class MD, class TR, class PR, bool TOL>
static void few_probe_kernel(const pair_ctx& c, int mode, bool, bool, pair_out& out) {
    pair_table<MD> tb{static_cast<typename MD::slot*>(c.slots), c.size};
    int64_t* first = reinterpret_cast<int64_t*>(static_cast<typename MD::slot*>(c.slots) + c.size);
    int64_t* best = first + c.np;
    int64_t none = int64_t(c.nt);
    // open: probes entered and not yet answered
    uint64_t open = 0, entries = 0;
    bool full = false;
    for (uint64_t j = 0; j < c.np; j++) {
        best[j] = none;
        first[j] = -1;
        if (full) continue;
        auto v = MD::template read<PR>(c.pd, j);
        first[j] = int64_t(j);
        uint64_t entered = 0;
        MD::template each_probe_home<TOL>(c, v, [&](uint64_t home) {
            // the table stays less than half full; probes past that point
            // are left to a scan of their own
            if (2 * (entries + 1) >= c.size) {
                full = true;
                return true;
            }
            int64_t r = tb.enter(home, v, int64_t(j));
            if (r != int64_t(j)) {
                // an exact repeat has the same homes: it answers as the first
                first[j] = r;
                return true;
            }
            entries++;
            entered++;
            return false;
        });
        if (full) first[j] = -1;
        if (entered) open++;
    }
    for (uint64_t i = 0; i < c.nt && open; i++) {
        if ((i & 0xFFFF) == 0) poll_interrupt();
        auto v = MD::template read<TR>(c.td, i);
        for (uint64_t k = MD::template home<TOL>(c, v);; k = tb.next(k)) {
            const auto& e = tb.s[k];
            if (e.i < 0) break;
            if (best[e.i] == none &&
                (TOL ? MD::close(v, pair_table<MD>::slot_value(e), c.t) : MD::same(v, pair_table<MD>::slot_value(e)))) {
                best[e.i] = int64_t(i);
                open--;
            }
        }
    }
    bool found_bit = mode == SEARCH_MEMBERSHIP || mode == SEARCH_INTERSECTION;
    for (uint64_t j = 0; j < c.np; j++) {
        int64_t r;
        if (first[j] >= 0) {
            r = best[first[j]];
        } else {
            auto x = MD::template read<PR>(c.pd, j);
            r = 0;
            for (; r < none; r++) {
                if ((r & 0xFFFF) == 0) poll_interrupt();
                auto v = MD::template read<TR>(c.td, uint64_t(r));
                if (TOL ? MD::close(v, x, c.t) : MD::same(v, x)) break;
            }
        }
        if (mode == SEARCH_INDEX_OF) out.index(j, r);
        else out.bit(j, (r != none) == found_bit);
    }
    out.finish(c.np);
}

// The kernel of a pair of types: by a table of the table argument's items,
// or with FEW by a table of the probes.
template <class MD, class TR, class PR, bool TOL, bool FEW>
static void pair_kernel(const pair_ctx& c, int mode, bool build, bool self, pair_out& out) {
    if constexpr (FEW) few_probe_kernel<MD, TR, PR, TOL>(c, mode, build, self, out);
    else table_kernel<MD, TR, PR, TOL>(c, mode, build, self, out);
}

typedef void (*pair_kernel_fn)(const pair_ctx&, int, bool, bool, pair_out&);

template <class MD, class TR, bool TOL, bool FEW> static pair_kernel_fn kernel_for_probe(unsigned pt) {
    switch (pt) {
    case ET_BOOLEAN: return pair_kernel<MD, TR, read_bool, TOL, FEW>;
    case ET_INT8: return pair_kernel<MD, TR, read_i8, TOL, FEW>;
    case ET_INT16: return pair_kernel<MD, TR, read_i16, TOL, FEW>;
    case ET_INT32: return pair_kernel<MD, TR, read_i32, TOL, FEW>;
    case ET_FLOAT64: return pair_kernel<MD, TR, read_f64, TOL, FEW>;
    default: return nullptr;
    }
}

// The kernel of a pair of raw element types and a variant, or null. Real
// items: float64 meets float64, and a float64 side meets int8, int16, int32
// or a Boolean probe. Complex items: a complex side meets complex, float64,
// int8, int16, int32 or a Boolean probe.
template <bool TOL, bool FEW> static pair_kernel_fn kernel_for(unsigned tt, unsigned pt) {
    bool int_table = tt == ET_INT8 || tt == ET_INT16 || tt == ET_INT32;
    if (tt == ET_CMPX) {
        if (pt == ET_CMPX) return pair_kernel<cmpx_model, read_cmpx, read_cmpx, TOL, FEW>;
        return kernel_for_probe<cmpx_model, read_cmpx, TOL, FEW>(pt);
    }
    if (pt == ET_CMPX) {
        switch (tt) {
        case ET_INT8: return pair_kernel<cmpx_model, read_i8, read_cmpx, TOL, FEW>;
        case ET_INT16: return pair_kernel<cmpx_model, read_i16, read_cmpx, TOL, FEW>;
        case ET_INT32: return pair_kernel<cmpx_model, read_i32, read_cmpx, TOL, FEW>;
        case ET_FLOAT64: return pair_kernel<cmpx_model, read_f64, read_cmpx, TOL, FEW>;
        default: return nullptr;
        }
    }
    if (tt == ET_FLOAT64) return kernel_for_probe<real_model, read_f64, TOL, FEW>(pt);
    if (int_table && pt == ET_FLOAT64) {
        switch (tt) {
        case ET_INT8: return pair_kernel<real_model, read_i8, read_f64, TOL, FEW>;
        case ET_INT16: return pair_kernel<real_model, read_i16, read_f64, TOL, FEW>;
        default: return pair_kernel<real_model, read_i32, read_f64, TOL, FEW>;
        }
    }
    return nullptr;
}

// Tuned: searches with at most this many probes, and with a table at least
// this many times as long, take the few-probe kernels: their table of
// probes stays in the fastest cache.
constexpr uint64_t FEW_PROBE_LIMIT = 4096;
// Slots of the table of probes per probe: room for every home a probe can
// have, twice over.
constexpr uint64_t FEW_REAL_HOMES = real_model::MAX_HOMES, FEW_CMPX_HOMES = cmpx_model::MAX_HOMES;
constexpr uint64_t FEW_PROBE_RATIO = 8;

// ---- the table pocket ----
// Word 0 names the kind for the kept-table list, then the L slots (two words
// each for real items, three for complex ones), then the key scheme (real or
// complex), the tolerance the keys were made under and the tag.
enum { PT_HEAD = 1, PT_TRAILER = 3 };

static int64_t* table_words(pocket* p) { return static_cast<int64_t*>(pocket_data(p)); }

// The slot count of a table of the scheme, or 0 when the pocket is not one.
static uint64_t table_slots(pocket* p, int64_t scheme) {
    if (pocket_type(p) != ET_INT64 || pocket_rank(p) != 1) return 0;
    uint64_t n = p->w[0];
    int64_t words = scheme == cmpx_model::SCHEME ? cmpx_model::WORDS : real_model::WORDS;
    if (n < PT_HEAD + PT_TRAILER + 1 || (n - PT_HEAD - PT_TRAILER) % words) return 0;
    const int64_t* w = table_words(p);
    if (w[n - 1] != PAIR_TABLE_TAG || w[n - 3] != scheme) return 0;
    uint64_t size = (n - PT_HEAD - PT_TRAILER) / words;
    return size & 1 ? size : 0;
}

static double table_tolerance(pocket* p) {
    double t;
    memcpy(&t, &table_words(p)[p->w[0] - 2], 8);
    return t;
}

static bool table_fits(word t, int64_t scheme, double tol) {
    if (!t || !is_pocket_word(t)) return false;
    pocket* p = as_pocket(t);
    return table_slots(p, scheme) && table_tolerance(p) == tol;
}

static void set_up_keys(pair_ctx& c, double t) {
    c.t = t;
    double e = 2 * t + 8 * 0x1p-53;
    c.c1 = 1 - e;
    c.c2 = 1 + e;
    c.mask = t > 0 ? pair_key_mask(t) : ~uint64_t(0);
    c.grid = pair_grid_bits(t);
    c.reach = 1.5 * t;
}

int pair_search(int mode, word* ts, word* ps, uint64_t nt, uint64_t np, word* out_slot) {
    if (mode > SEARCH_UNIQUE) return 0;
    const search_state_record& st = search_state;
    bool tol = !st.exact && st.tolerance > 0;
    pocket* tp = as_pocket(*ts);
    pocket* pp = as_pocket(*ps);
    unsigned tt = pocket_type(tp), pt = pocket_type(pp);
    bool unique = mode == SEARCH_UNIQUE;
    bool retain = !unique && search_table_wanted(*ts);
    // a table kept for later searches is worth its build whatever the count
    bool few = !unique && !retain && *ts != *ps && np <= FEW_PROBE_LIMIT && np * FEW_PROBE_RATIO <= nt;
    pair_kernel_fn fn = few ? (tol ? kernel_for<true, true>(tt, pt) : kernel_for<false, true>(tt, pt))
                            : (tol ? kernel_for<true, false>(tt, pt) : kernel_for<false, false>(tt, pt));
    if (!fn) return 0;
    double t = tol ? st.tolerance : 0.0;
    int64_t scheme = tt == ET_CMPX || pt == ET_CMPX ? cmpx_model::SCHEME : real_model::SCHEME;
    bool keys = scheme == cmpx_model::SCHEME ? pair_grid_bits(t) != 0 : pair_key_mask(t) != 0;
    if (tol && !keys) return 0;
    int64_t words = scheme == cmpx_model::SCHEME ? cmpx_model::WORDS : real_model::WORDS;
    temps_node table;
    word kept = retain ? search_table_find(*ts, TABLE_KIND_PAIR) : 0;
    bool build = !table_fits(kept, scheme, t);
    temps_push(&table, build ? nullptr : add_ref(as_pocket(kept)));
    uint64_t probe_slots = pair_slots_for(np * (scheme == cmpx_model::SCHEME ? FEW_CMPX_HOMES : FEW_REAL_HOMES));
    if (few) {
        // the probes' slots, then two words per probe
        table.pocket = as_word(pocket_alloc_unsqueezable(ET_INT64, 1, PT_HEAD + probe_slots * words + 2 * np));
        polled_memset(table_words(as_pocket(table.pocket)) + PT_HEAD, 0xFF, probe_slots * words * 8, SOURCE, __LINE__);
    } else if (build) {
        uint64_t size = pair_slots_for(nt);
        pocket* p = pocket_alloc_unsqueezable(ET_INT64, 1, PT_HEAD + size * words + PT_TRAILER);
        table.pocket = as_word(p);
        int64_t* w = table_words(p);
        w[0] = int64_t(search_table_word(TABLE_KIND_PAIR, STRATEGY_TYPE_PAIR));
        // every slot's index word −1 (the value words too: they are not read)
        polled_memset(w + PT_HEAD, 0xFF, size * words * 8, SOURCE, __LINE__);
        int64_t* tail = w + PT_HEAD + size * words;
        tail[0] = scheme;
        memcpy(&tail[1], &t, 8);
        tail[2] = PAIR_TABLE_TAG;
    }
    // no allocation from here on: the data pointers stay good
    pocket* tab = as_pocket(table.pocket);
    pair_ctx c;
    c.slots = table_words(tab) + PT_HEAD;
    c.size = few ? probe_slots : table_slots(tab, scheme);
    c.div = slot_divisor(c.size);
    c.td = pocket_data(as_pocket(*ts));
    c.pd = pocket_data(as_pocket(*ps));
    c.nt = nt;
    c.np = np;
    set_up_keys(c, t);
    // x⍳x and unique enter the items as they are probed
    bool self = build && (unique || (*ts == *ps && mode == SEARCH_INDEX_OF));
    pocket* o = as_pocket(*out_slot);
    pair_out out{mode, pocket_type(o), pocket_data(o), int64_t(st.result_origin)};
    pair_kernel_runs++;
    fn(c, mode, build, self, out);
    if (retain && build) search_table_keep(ts, &table.pocket);
    temps_pop(&table);
    release_slot(&table.pocket);
    return 1;
}

// Items from to n−1 entered under their index less shift.
template <class MD, class R, bool TOL>
static void enter_items(const pair_ctx& c, uint64_t from, uint64_t n, uint64_t shift) {
    pair_table<MD> tb{static_cast<typename MD::slot*>(c.slots), c.size};
    for (uint64_t i = from; i < n; i++) {
        auto v = MD::template read<R>(c.td, i);
        tb.enter(MD::template home<TOL>(c, v), v, int64_t(i - shift));
    }
}

template <class MD, bool TOL>
static bool enter_grown(const pair_ctx& c, unsigned type, uint64_t from, uint64_t n, uint64_t shift = 0) {
    switch (type) {
    case ET_INT8: enter_items<MD, read_i8, TOL>(c, from, n, shift); return true;
    case ET_INT16: enter_items<MD, read_i16, TOL>(c, from, n, shift); return true;
    case ET_INT32: enter_items<MD, read_i32, TOL>(c, from, n, shift); return true;
    case ET_FLOAT64: enter_items<MD, read_f64, TOL>(c, from, n, shift); return true;
    default:
        if constexpr (MD::SCHEME == cmpx_model::SCHEME) {
            if (type == ET_CMPX) {
                enter_items<MD, read_cmpx, TOL>(c, from, n, shift);
                return true;
            }
        }
        return false;
    }
}

// Items from to n−1 of array entered into the kept table under their index
// less shift; with refill the table is emptied first. 0 when it cannot take
// the array's items.
static int pair_table_enter(pocket* table, pocket* array, uint64_t from, uint64_t n, uint64_t shift, bool refill) {
    if (pocket_kind_of(array) != KIND_SIMPLE_ARRAY || pocket_rank(array) != 1) return 0;
    unsigned type = pocket_type(array);
    bool cmpx = table_slots(table, cmpx_model::SCHEME) != 0;
    uint64_t size = cmpx ? table_slots(table, cmpx_model::SCHEME) : table_slots(table, real_model::SCHEME);
    if (!size) return 0;
    if (type != ET_INT8 && type != ET_INT16 && type != ET_INT32 && type != ET_FLOAT64 && !(cmpx && type == ET_CMPX))
        return 0;
    // the table stays less than half full
    if (2 * (n - shift) >= size || n > array->w[0]) return 0;
    pair_ctx c;
    c.slots = table_words(table) + PT_HEAD;
    c.size = size;
    c.div = slot_divisor(size);
    c.td = pocket_data(array);
    double t = table_tolerance(table);
    set_up_keys(c, t);
    bool tol = t > 0;
    if (refill) memset(c.slots, 0xFF, size * (cmpx ? cmpx_model::WORDS : real_model::WORDS) * 8);
    if (cmpx) return tol ? enter_grown<cmpx_model, true>(c, type, from, n, shift)
                         : enter_grown<cmpx_model, false>(c, type, from, n, shift);
    return tol ? enter_grown<real_model, true>(c, type, from, n, shift)
               : enter_grown<real_model, false>(c, type, from, n, shift);
}

int pair_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end) {
    if (pocket_kind_of(array) != KIND_SIMPLE_ARRAY || pocket_rank(array) != 1 || keep > array->w[0]) return 0;
    // the slots lie by the values' keys, not by index: the table is filled
    // again, in place, with the kept items under their new indices
    uint64_t off = from_end ? 0 : array->w[0] - keep;
    return pair_table_enter(table, array, off, off + keep, off, true);
}
