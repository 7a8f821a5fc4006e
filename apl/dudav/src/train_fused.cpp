// Trains recognised as phrases and computed in one pass without their
// Boolean intermediates: counts and tests of a comparison (+/=) (∧/<)
// (1∊>) (0∊=), the first index of a comparison (⍳∘1 =) (1⍳⍨<), and the
// count of distinct items (≢∪). Each declines, touching nothing, on any case
// it does not serve; the train then runs its tines.
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>
#include "error.h"
#include "op.h"
#include "root.h"
#include "sysvars.h"
#include "tokens.h"
#include "train_fused.h"
#include "util.h"

namespace {

// The tests run in this order because `as_pocket` may be applied only to a word that has passed
// `is_pocket_word`, and the rank is read only once the pocket is known to be an array.
bool is_vector_or_scalar(word v) {
    return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v)) <= 1;
}

// A scalar has no shape word to read, so it counts as length 1. Scalars and one-item vectors are
// therefore extended alike by the callers, which tell them apart by rank where it matters.
uint64_t length_of(pocket* p) { return pocket_rank(p) ? p->w[0] : 1; }

// Compares identity, not value: a 1 held in some other pocket answers false and the phrase is
// declined. `*bit` is written only when the answer is true.
bool is_shared_bit(word v, int* bit) {
    if (v == as_word(shared_one())) return *bit = 1, true;
    if (v == as_word(shared_zero())) return *bit = 0, true;
    return false;
}


// Called only after the result is in Rslt. A path that returns false must not come here, since the
// tines run afterwards need both arguments.
void release_arguments() {
    release_register(Larg);
    release_register(Rarg);
}

// ---- element readers ----
enum class kind { none, integer, character, real };
// A type that falls to `none`, Boolean among them, is not served by the kernels, and the callers
// decline it.
kind kind_of(unsigned t) {
    switch (t) {
        case ET_INT8:
        case ET_INT16:
        case ET_INT32: return kind::integer;
        case ET_WCHAR8:
        case ET_WCHAR16: return kind::character;
        case ET_FLOAT64: return kind::real;
        default: return kind::none;
    }
}

template <class T> struct run {
    const T* d;
    // Multiplying the index by this step avoids a branch: with step 0, `at(7)` reads `d[0]`, with
    // step 1 it reads `d[7]`. `by_types` sets it from `length != 1`, so an empty side has step 1
    // and is never read, as n is then 0.
    uint64_t step;  // 0 for a side of length 1, repeated
    T at(uint64_t i) const { return d[i * step]; }
};

// The comparison g (19-24) on exact values.
template <class A, class B> inline bool compare(unsigned g, A a, B b) {
    // Any code outside the five named ones is taken as ≠, so callers check the range of g before
    // they get here. Integer callers widen both sides to int64 first, which keeps mixed widths and
    // signedness from altering the order.
    switch (g) {
        case TK_LESS: return a < b;
        case TK_LESS_EQ: return a <= b;
        case TK_EQUAL: return a == b;
        case TK_GREAT_EQ: return a >= b;
        case TK_GREATER: return a > b;
        default: return a != b;
    }
}

// The complementary comparison: ~a g b is a (complement g) b.
unsigned complement(unsigned g) {
    // Lets a search for a position where g fails be written as a search where another comparison
    // holds. It is also valid for `tcompare`, whose six cases form three exact opposite pairs.
    switch (g) {
        case TK_LESS: return TK_GREAT_EQ;
        case TK_LESS_EQ: return TK_GREATER;
        case TK_EQUAL: return TK_NOT_EQUAL;
        case TK_GREAT_EQ: return TK_LESS;
        case TK_GREATER: return TK_LESS_EQ;
        default: return TK_EQUAL;
    }
}

// Counting loops: no branch per element, the comparison fixed per loop.
template <unsigned G, class A, class B> uint64_t count_loop(run<A> l, run<B> r, uint64_t n) {
    uint64_t c = 0;
    // The three branches are both sides whole, left side repeated, and right side repeated. The
    // last also takes two sides of length 1, which is why it reads the left through `at` and not
    // through `d[i]`.
    if (l.step && r.step) {
        for (uint64_t i = 0; i < n; i++) c += compare(G, int64_t(l.d[i]), int64_t(r.d[i]));
    } else if (r.step) {
        // Reading the repeated item before the loop is valid even when n is 0, because a side with
        // step 0 has exactly one item.
        int64_t a = l.d[0];
        for (uint64_t i = 0; i < n; i++) c += compare(G, a, int64_t(r.d[i]));
    } else {
        int64_t b = r.d[0];
        for (uint64_t i = 0; i < n; i++) c += compare(G, int64_t(l.at(i)), b);
    }
    return c;
}

// These two must be declared ahead of the templates that call them. Their pointer arguments belong
// to no namespace, so a lookup at instantiation would not find the later definitions.
uint64_t count_int32_pair(unsigned g, const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n);
uint64_t first_int32_pair(unsigned g, const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n);

template <class A, class B> uint64_t count_holding(unsigned g, run<A> l, run<B> r, uint64_t n) {
    // A pair of int32 runs goes to the four-lane code, with each step passed on as a flag: true
    // for a whole run, false for a repeated item.
    if constexpr (std::is_same_v<A, int32_t> && std::is_same_v<B, int32_t>)
        return count_int32_pair(g, l.d, l.step, r.d, r.step, n);
    // < ≤ ≠ are counted as the rest of ≥ > =
    switch (g) {
        case TK_GREAT_EQ: return count_loop<TK_GREAT_EQ>(l, r, n);
        case TK_GREATER: return count_loop<TK_GREATER>(l, r, n);
        case TK_EQUAL: return count_loop<TK_EQUAL>(l, r, n);
        // Each position either satisfies a comparison or its complement, so subtracting from n is
        // exact. For 1 2 3 < 2 the ≥ count is 2, and 3 - 2 gives 1.
        case TK_LESS: return n - count_loop<TK_GREAT_EQ>(l, r, n);
        case TK_LESS_EQ: return n - count_loop<TK_GREATER>(l, r, n);
        default: return n - count_loop<TK_EQUAL>(l, r, n);
    }
}

// The first position at which a g b holds, n when none; exact values.
template <unsigned G, class A, class B> uint64_t first_loop(run<A> l, run<B> r, uint64_t n) {
    // Leaves at the first hit, so the cost depends on where the hit lies. An empty run returns 0,
    // which equals n and so reads as no hit.
    for (uint64_t i = 0; i < n; i++)
        if (compare(G, int64_t(l.at(i)), int64_t(r.at(i)))) return i;
    return n;
}
template <class A, class B> uint64_t first_holding(unsigned g, run<A> l, run<B> r, uint64_t n) {
    if constexpr (std::is_same_v<A, int32_t> && std::is_same_v<B, int32_t>)
        return first_int32_pair(g, l.d, l.step, r.d, r.step, n);
    // All six comparisons need their own loop here: unlike a count, the first position of < cannot
    // be worked out from the first position of ≥.
    switch (g) {
        case TK_LESS: return first_loop<TK_LESS>(l, r, n);
        case TK_LESS_EQ: return first_loop<TK_LESS_EQ>(l, r, n);
        case TK_EQUAL: return first_loop<TK_EQUAL>(l, r, n);
        case TK_GREAT_EQ: return first_loop<TK_GREAT_EQ>(l, r, n);
        case TK_GREATER: return first_loop<TK_GREATER>(l, r, n);
        default: return first_loop<TK_NOT_EQUAL>(l, r, n);
    }
}

// The number of leading positions at which the runs are equal, eight bytes
// at a time while both runs are whole.
template <class T> uint64_t common_prefix_length(run<T> l, run<T> r, uint64_t n) {
    // The result is also the first position at which the runs differ, or n when they don't, so it
    // can stand in for `first_holding` with ≠. Comparing raw bytes is valid because equal integers
    // or characters of one type have equal bytes.
    uint64_t i = 0;
    if (l.step && r.step) {
        constexpr uint64_t per = 8 / sizeof(T);
        // A block that differs ends this loop with i at the block's start, and the item loop at
        // the end finds the exact place. With int32 items `per` is 2: runs differing at item 5
        // stop here at i = 4, and the tail then answers 5.
        for (; i + per <= n; i += per)
            if (memcmp(l.d + i, r.d + i, 8)) break;
    } else {
        // One side is repeated, so its item is copied across eight bytes and compared with each
        // block of the other side. When both have length 1 the right one is walked as `v`; n is 1,
        // less than a block for the types used here, so the tail decides.
        const T* v = l.step ? l.d : r.d;
        T s = l.step ? r.d[0] : l.d[0];
        uint64_t pattern = 0;
        for (unsigned k = 0; k < 8 / sizeof(T); k++) memcpy(reinterpret_cast<char*>(&pattern) + k * sizeof(T), &s, sizeof(T));
        constexpr uint64_t per = 8 / sizeof(T);
        for (; i + per <= n; i += per) {
            uint64_t x;
            memcpy(&x, v + i, 8);
            if (x != pattern) break;
        }
    }
    for (; i < n; i++)
        if (l.at(i) != r.at(i)) break;
    return i;
}

// ---- int32 against int32, four lanes at a time ----
// The lanes' mask of a g b for g one of ≥ > = (the others are their rest).
template <unsigned G> inline __m128i lanes(__m128i a, __m128i b) {
    // SSE2 compares 32-bit lanes only for equality and signed greater-than. The ≥ mask is
    // therefore b > a with every bit flipped.
    if constexpr (G == TK_EQUAL) return _mm_cmpeq_epi32(a, b);
    else if constexpr (G == TK_GREATER) return _mm_cmpgt_epi32(a, b);
    else return _mm_xor_si128(_mm_cmpgt_epi32(b, a), _mm_set1_epi32(-1));  // ≥
}
// The first-index search needs a direct mask for all six comparisons, so the three that `lanes`
// leaves out are built here by swapping the operands or flipping the bits.
template <unsigned G> inline __m128i lanes_any(__m128i a, __m128i b) {
    if constexpr (G == TK_EQUAL || G == TK_GREATER || G == TK_GREAT_EQ) return lanes<G>(a, b);
    else if constexpr (G == TK_LESS) return _mm_cmpgt_epi32(b, a);
    else if constexpr (G == TK_LESS_EQ) return _mm_xor_si128(_mm_cmpgt_epi32(a, b), _mm_set1_epi32(-1));
    else return _mm_xor_si128(_mm_cmpeq_epi32(a, b), _mm_set1_epi32(-1));  // ≠
}
// When `whole` is false the index is ignored and item 0 fills all four lanes. The load is the
// unaligned form, so p + i need not lie on a 16-byte boundary.
inline __m128i load4(const int32_t* p, uint64_t i, bool whole) {
    return whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)) : _mm_set1_epi32(p[0]);
}

template <unsigned G> uint64_t count_int32(const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n) {
    uint64_t c = 0, i = 0;
    while (i + 4 <= n) {
        // lanes count down from 0; flushed before they could wrap
        __m128i acc = _mm_setzero_si128();
        // One pass covers at most 2^32 items, which is 2^30 additions per lane. A true lane is -1,
        // so no lane falls below -2^30, well inside int32.
        uint64_t stop = n - i > (uint64_t(1) << 32) ? i + (uint64_t(1) << 32) : n;
        for (; i + 4 <= stop; i += 4) acc = _mm_add_epi32(acc, lanes<G>(load4(a, i, aw), load4(b, i, bw)));
        alignas(16) int32_t part[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), acc);
        // Each lane holds minus its number of hits. It is widened before being negated and added
        // to the 64-bit total.
        for (int k = 0; k < 4; k++) c += uint64_t(-int64_t(part[k]));
    }
    // Finishes the last n mod 4 items. With n = 10 the lanes have covered items 0 to 7, and 8 and
    // 9 are compared here.
    for (; i < n; i++) c += compare(G, a[aw ? i : 0], b[bw ? i : 0]);
    return c;
}

// Scans in rounds of sixteen to learn that a hit exists, then finds its exact place one item at a
// time.
template <unsigned G> uint64_t first_int32(const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n) {
    uint64_t i = 0;
    // sixteen items a round: one test of the four masks together
    for (; i + 16 <= n; i += 16) {
        __m128i m = _mm_or_si128(_mm_or_si128(lanes_any<G>(load4(a, i, aw), load4(b, i, bw)),
                                              lanes_any<G>(load4(a, i + 4, aw), load4(b, i + 4, bw))),
                                 _mm_or_si128(lanes_any<G>(load4(a, i + 8, aw), load4(b, i + 8, bw)),
                                              lanes_any<G>(load4(a, i + 12, aw), load4(b, i + 12, bw))));
        // The break leaves i at the start of the round, so the loop below rescans those items. A
        // hit at item 21 stops the second round at i = 16, and the rescan returns 21. The same
        // loop handles a tail of fewer than sixteen items.
        if (_mm_movemask_epi8(m)) break;
    }
    for (; i < n; i++)
        if (compare(G, a[aw ? i : 0], b[bw ? i : 0])) return i;
    return n;
}

// Turns the run-time code into a template argument, so the comparison is settled outside the loop.
// As in `count_holding`, < ≤ ≠ come from subtracting the count of their complement from n.
uint64_t count_int32_pair(unsigned g, const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n) {
    switch (g) {
        case TK_GREAT_EQ: return count_int32<TK_GREAT_EQ>(a, aw, b, bw, n);
        case TK_GREATER: return count_int32<TK_GREATER>(a, aw, b, bw, n);
        case TK_EQUAL: return count_int32<TK_EQUAL>(a, aw, b, bw, n);
        case TK_LESS: return n - count_int32<TK_GREAT_EQ>(a, aw, b, bw, n);
        case TK_LESS_EQ: return n - count_int32<TK_GREATER>(a, aw, b, bw, n);
        default: return n - count_int32<TK_EQUAL>(a, aw, b, bw, n);
    }
}

uint64_t first_int32_pair(unsigned g, const int32_t* a, bool aw, const int32_t* b, bool bw, uint64_t n) {
    switch (g) {
        case TK_LESS: return first_int32<TK_LESS>(a, aw, b, bw, n);
        case TK_LESS_EQ: return first_int32<TK_LESS_EQ>(a, aw, b, bw, n);
        case TK_EQUAL: return first_int32<TK_EQUAL>(a, aw, b, bw, n);
        case TK_GREAT_EQ: return first_int32<TK_GREAT_EQ>(a, aw, b, bw, n);
        case TK_GREATER: return first_int32<TK_GREATER>(a, aw, b, bw, n);
        default: return first_int32<TK_NOT_EQUAL>(a, aw, b, bw, n);
    }
}

// ---- tolerant comparison of doubles ----
inline bool teq(double a, double b, double ct) {
    // Equal values leave early, which also makes two infinities of one sign equal, since their
    // difference would be NaN.
    if (a == b) return true;
    double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    // The allowance scales with the larger magnitude. With ct = 0.1, 95 and 100 are equal because
    // 5 <= 10. With ct below 1, a nonzero finite number never equals 0, as its difference from 0
    // is its whole magnitude.
    return std::fabs(a - b) <= ct * m;
}
// Tolerant equality outranks order: values that are `teq` satisfy ≤ and ≥ and fail < and >. With
// ct = 0.1, 95 < 100 is false and 95 ≤ 100 is true.
inline bool tcompare(unsigned g, double a, double b, double ct) {
    switch (g) {
        case TK_LESS: return !(b <= a || teq(a, b, ct));
        case TK_LESS_EQ: return a <= b || teq(a, b, ct);
        case TK_EQUAL: return teq(a, b, ct);
        case TK_GREAT_EQ: return a >= b || teq(a, b, ct);
        case TK_GREATER: return !(a <= b || teq(a, b, ct));
        default: return !teq(a, b, ct);
    }
}

template <class T> double as_double(const void* d, uint64_t i) { return double(static_cast<const T*>(d)[i]); }
// Any type not listed is read as a double, so callers must have established that the side is
// integer or real. Int32 and narrower integers convert to double exactly.
double real_at(unsigned t, const void* d, uint64_t i) {
    switch (t) {
        case ET_INT8: return as_double<int8_t>(d, i);
        case ET_INT16: return as_double<int16_t>(d, i);
        case ET_INT32: return as_double<int32_t>(d, i);
        default: return as_double<double>(d, i);
    }
}

// Dispatches f<A, B>(run<A>, run<B>) over the two integer or character types.
template <class F> uint64_t by_types(unsigned lt, unsigned rt, pocket* l, pocket* r, uint64_t nl, uint64_t nr, F f) {
    // The types are fixed in two stages: the outer switch picks the left run and calls `right`,
    // which picks the right run and calls f. Both defaults read uint16, so `exact_pair` must have
    // accepted the types beforehand. Pairs mixing integers with characters are compiled too, but
    // that check keeps them from running.
    auto right = [&](auto a) -> uint64_t {
        auto go = [&](auto b) { return f(a, b); };
        switch (rt) {
            case ET_INT8: return go(run<int8_t>{static_cast<const int8_t*>(pocket_data(r)), nr != 1});
            case ET_INT16: return go(run<int16_t>{static_cast<const int16_t*>(pocket_data(r)), nr != 1});
            case ET_INT32: return go(run<int32_t>{static_cast<const int32_t*>(pocket_data(r)), nr != 1});
            case ET_WCHAR8: return go(run<uint8_t>{static_cast<const uint8_t*>(pocket_data(r)), nr != 1});
            default: return go(run<uint16_t>{static_cast<const uint16_t*>(pocket_data(r)), nr != 1});
        }
    };
    switch (lt) {
        case ET_INT8: return right(run<int8_t>{static_cast<const int8_t*>(pocket_data(l)), nl != 1});
        case ET_INT16: return right(run<int16_t>{static_cast<const int16_t*>(pocket_data(l)), nl != 1});
        case ET_INT32: return right(run<int32_t>{static_cast<const int32_t*>(pocket_data(l)), nl != 1});
        case ET_WCHAR8: return right(run<uint8_t>{static_cast<const uint8_t*>(pocket_data(l)), nl != 1});
        default: return right(run<uint16_t>{static_cast<const uint16_t*>(pocket_data(l)), nl != 1});
    }
}

// Whether the pair of types and the comparison are served exactly: integers
// with every comparison, characters with = and ≠.
bool exact_pair(unsigned lt, unsigned rt, unsigned g) {
    // A mixture of integers and characters, or an ordering of characters, answers false, which
    // leaves the result or the error to another path.
    kind a = kind_of(lt), b = kind_of(rt);
    if (a == kind::integer && b == kind::integer) return true;
    return a == kind::character && b == kind::character && (g == TK_EQUAL || g == TK_NOT_EQUAL);
}

}  // namespace

void count_result(uint64_t n) {
    // Besides counts, this writes the 0 or 1 of the Boolean phrases and the index of the search.
    // It allocates, so callers finish reading the arguments' data first.
    release_register(Rslt);
    if (n <= 2147483647u) {
        Rslt.pocket = as_word(scalar_int_array(int32_t(n)));
    } else {
        // One int32 past its maximum would wrap, so larger counts are stored as a scalar double,
        // which is exact up to 2^53.
        pocket* z = pocket_alloc(ET_FLOAT64, 0, 1);
        *static_cast<double*>(pocket_data(z)) = double(n);
        z->flags |= 0x2000;  // already as narrow as it goes
        Rslt.pocket = as_word(z);
    }
    Rslt.accessor = 0;
}

bool fused_comparison_reduce(unsigned r, unsigned g) {
    if (!is_vector_or_scalar(Larg.pocket) || !is_vector_or_scalar(Rarg.pocket)) return false;
    pocket* l = as_pocket(Larg.pocket);
    pocket* x = as_pocket(Rarg.pocket);
    uint64_t nl = length_of(l), nr = length_of(x);
    // A side of length 1 extends to any length, 0 included; lengths such as 3 and 5 are an error.
    // This is signalled before the types are looked at, so it also arises for types that would be
    // declined.
    if (nl != nr && nl != 1 && nr != 1) signal_error(ERR_LENGTH, 0, 0, "op", 7293);
    // With lengths 1 and 0 this gives 0, so extending a single item against an empty vector
    // compares nothing.
    uint64_t n = nl == 1 ? nr : nl;
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || pocket_kind_of(x) != KIND_SIMPLE_ARRAY) return false;
    unsigned lt = pocket_type(l), rt = pocket_type(x);
    if (!exact_pair(lt, rt, g)) return false;
    // Must be noted before r is rewritten below. 1∊ is the same test as ∨/, while 0∊ is the
    // opposite of ∧/, so it runs as ∧ and is flipped at the end.
    bool negate = r == 0;
    if (r == 1) r = TK_OR;
    if (r == 0) r = TK_AND;
    uint64_t value;
    if (r == TK_PLUS) {
        value = by_types(lt, rt, l, x, nl, nr, [&](auto a, auto b) { return count_holding(g, a, b, n); });
    } else {
        // ∧/a g b is ~∨/a (complement g) b: both stop at the first deciding position
        unsigned h = r == TK_AND ? complement(g) : g;
        bool same = lt == rt;
        // For 1 2 3 < 2 under ∧, h is ≥ and the first hit is position 1, so some comparison failed
        // and ∧ gives 0. Under 0∊ that 0 is then flipped to 1.
        uint64_t first = by_types(lt, rt, l, x, nl, nr, [&](auto a, auto b) -> uint64_t {
            if constexpr (std::is_same_v<decltype(a), decltype(b)>) {
                // the equality of same-typed runs reads eight bytes at a time
                if (same && h == TK_NOT_EQUAL) return common_prefix_length(a, b, n);
            }
            return first_holding(h, a, b, n);
        });
        // With n = 0 the search returns 0, which is not below n. Empty arguments thus give 0 for ∨
        // and 1 for ∧, the identity of each.
        bool any = first < n;
        value = r == TK_AND ? !any : any;
    }
    if (negate) value = !value;
    count_result(value);
    return true;
}

bool train_comparison_reduce(word train, int selector) {
    if (!is_vector_or_scalar(Larg.pocket) || !is_vector_or_scalar(Rarg.pocket)) return false;
    word left = tp_word(train, TP_LEFT);
    unsigned r, g;
    if (selector == 2) {
        // A nested train keeps its tines in the same slots that an operator's parts occupy, so the
        // flag is tested before the slots are read as operand and operator.
        if (!is_token_pocket(left) || (as_pocket(left)->flags & TP_TRAIN_FLAG)) return false;
        word c = tp_word(left, TP_CODE), f = tp_word(left, TP_LEFT);
        // Both / and ⌿ are accepted because arguments of rank at most 1 have no second axis for
        // them to differ on.
        if ((c != TK_SLASH && c != TK_SLASH_BAR) || (f != TK_PLUS && f != TK_OR && f != TK_AND)) return false;
        r = unsigned(f);
        g = unsigned(tp_word(train, TP_CODE));
    } else {
        int bit;
        // The fork has the shape bit, ∊, comparison. The bit itself becomes r, giving the codes 0
        // and 1 that `fused_comparison_reduce` expects.
        if (!is_shared_bit(left, &bit) || tp_word(train, TP_CODE) != TK_EPSILON) return false;
        r = unsigned(bit);
        g = unsigned(tp_word(train, TP_RIGHT));
    }
    // Anything but a comparison has to be turned away here, because the switches further down
    // would treat it as ≠.
    if (g < TK_LESS || g > TK_NOT_EQUAL) return false;
    if (!fused_comparison_reduce(r, g)) return false;
    release_arguments();
    return true;
}

bool fused_first_index(word train, int selector) {
    if (!is_vector_or_scalar(Larg.pocket) || !is_vector_or_scalar(Rarg.pocket)) return false;
    int x;
    unsigned g;
    if (selector == 2) {
        word left = tp_word(train, TP_LEFT);
        if (!is_token_pocket(left) || (as_pocket(left)->flags & TP_TRAIN_FLAG)) return false;
        // In the atop the left tine is ⍳∘X, so ⍳ is the left operand, ∘ the operator and X the
        // right operand.
        if (tp_word(left, TP_LEFT) != TK_IOTA || tp_word(left, TP_CODE) != TK_JOT) return false;
        if (!is_shared_bit(tp_word(left, TP_RIGHT), &x)) return false;
        g = unsigned(tp_word(train, TP_CODE));
    } else {
        word middle = tp_word(train, TP_CODE);
        if (!is_token_pocket(middle) || (as_pocket(middle)->flags & TP_TRAIN_FLAG)) return false;
        // In the fork X is the left tine and the middle one is ⍳⍨, which swaps its arguments so
        // that the comparison result is the vector searched.
        if (tp_word(middle, TP_LEFT) != TK_IOTA || tp_word(middle, TP_CODE) != TK_COMMUTE) return false;
        if (!is_shared_bit(tp_word(train, TP_LEFT), &x)) return false;
        g = unsigned(tp_word(train, TP_RIGHT));
    }
    if (g < TK_LESS || g > TK_NOT_EQUAL) return false;
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    uint64_t nl = length_of(l), nr = length_of(r);
    if (nl != nr && nl != 1 && nr != 1) signal_error(ERR_LENGTH, 0, 0, "op", 7117);
    uint64_t n = nl == 1 ? nr : nl;
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) return false;
    unsigned lt = pocket_type(l), rt = pocket_type(r);
    kind a = kind_of(lt), b = kind_of(rt);
    // Unlike the reductions, this search also takes doubles, alone or mixed with integers.
    bool numeric = (a == kind::integer || a == kind::real) && (b == kind::integer || b == kind::real);
    if (!numeric && !exact_pair(lt, rt, g)) return false;
    // a scalar comparison has no index; only once the comparison itself is
    // known to succeed, so that its own errors come first as they would
    if (pocket_rank(l) == 0 && pocket_rank(r) == 0) signal_error(ERR_RANK, 0, 0, "op", 7116);
    // searching for 0 is searching for 1 with the complementary comparison
    unsigned h = x ? g : complement(g);
    uint64_t s;
    // Testing with g although h is searched makes no difference: the complement of = is ≠ and the
    // reverse, so both are accepted or refused together.
    if (exact_pair(lt, rt, g)) {
        bool same = lt == rt;
        s = by_types(lt, rt, l, r, nl, nr, [&](auto a, auto b) -> uint64_t {
            if constexpr (std::is_same_v<decltype(a), decltype(b)>) {
                if (same && h == TK_NOT_EQUAL) return common_prefix_length(a, b, n);
            }
            return first_holding(h, a, b, n);
        });
    } else {
        double ct = lt == ET_FLOAT64 || rt == ET_FLOAT64 ? current_ct() : 0;
        const void* ld = pocket_data(l);
        const void* rd = pocket_data(r);
        uint64_t ls = nl != 1, rs = nr != 1;
        // s is declared outside the loop since it is the answer: it stays at n when nothing
        // matches.
        for (s = 0; s < n; s++) {
            double p = real_at(lt, ld, s * ls), q = real_at(rt, rd, s * rs);
            // A zero tolerance takes the plain comparison. Otherwise h still negates g exactly,
            // because `tcompare` keeps the opposite pairs exact.
            if (ct == 0 ? compare(h, p, q) : tcompare(h, p, q, ct)) break;
        }
    }
    // With index origin 1 and three items, a hit at position 1 gives 2 and no hit gives 4, one
    // past the last index, as ⍳ answers for an absent item.
    count_result(s + uint64_t(index_origin()));
    release_arguments();
    return true;
}
