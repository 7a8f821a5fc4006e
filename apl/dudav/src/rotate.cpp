// Monadic ⌽ ⊖ (reverse) and dyadic ⌽ ⊖ (rotate) along one axis: simple data
// moved as raw bytes, words and bits, nested items shared by reference.
#include <cstring>
#include "accessor.h"
#include "catenate.h"
#include "error.h"
#include "interrupt_poll.h"
#include "evaluator.h"
#include "structural.h"
#include "take.h"
#include "util.h"

static const char* const SOURCE = "mixed";

// Counts the elements of many short runs and takes an interrupt check once
// they add up to a block. The result is zeroed when made (nested items too),
// so one left half made is released soundly.
static inline void poll_after(uint64_t& since, uint64_t elements) {
    if ((since += elements) >= POLL_ELEMENTS) {
        since = 0;
        interrupt_poll(SOURCE, __LINE__);
    }
}

static void move_register(reg_slot& to, reg_slot& from) {
    release_register(to);
    to.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// Outer blocks before the axis, its extent, cells after it.
struct axis_view {
    uint64_t outer, n, inner;
};
static axis_view view_of(pocket* p, unsigned axis) {
    axis_view v{1, 1, 1};
    unsigned r = pocket_rank(p);
    for (unsigned k = 0; k < r; k++) {
        if (k < axis) v.outer *= p->w[k];
        else if (k == axis) v.n = p->w[k];
        else v.inner *= p->w[k];
    }
    return v;
}

// A new array of Rarg's type and shape in Rslt (squeezed when Rarg is).
static pocket* result_like_argument() {
    release_register(Rslt);
    pocket* a = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(a);
    uint64_t shape[15];
    for (unsigned k = 0; k < rank; k++) shape[k] = a->w[k];
    pocket* q = pocket_alloc_shaped(pocket_type(a), rank, shape);
    Rslt.pocket = as_word(q);
    // Boolean data are written bit by bit in places: no stray bits after the last
    if (pocket_type(q) == ET_BOOLEAN) {
        uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
        polled_blocks((shape_product_checked(rank, shape) + 7) / 8, SOURCE, __LINE__,
                      [&](uint64_t b, uint64_t e) { memset(d + b, 0, e - b); });
    }
    a = as_pocket(Rarg.pocket);
    if (a->flags & FLAG_SQUEEZED) q->flags |= FLAG_SQUEEZED;
    return q;
}

// ---- bits ----
static inline int get_bit(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }
static inline void put_bit(uint8_t* d, uint64_t i, int b) {
    uint8_t m = uint8_t(0x80 >> (i & 7));
    d[i >> 3] = b ? d[i >> 3] | m : d[i >> 3] & uint8_t(~m);
}
// n bits from bit s of src to bit t of dst: single bits up to a byte
// boundary of the destination, then whole destination bytes (assembled from
// two source bytes when the source is not aligned), then the tail.
static void bit_copy(uint8_t* dst, uint64_t t, const uint8_t* src, uint64_t s, uint64_t n) {
    for (; n && (t & 7); n--) put_bit(dst, t++, get_bit(src, s++));
    uint64_t bytes = n >> 3;
    unsigned sh = unsigned(s & 7);
    const uint8_t* sp = src + (s >> 3);
    uint8_t* dp = dst + (t >> 3);
    polled_blocks(bytes, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
        if (sh == 0) memcpy(dp + b, sp + b, e - b);
        else
            for (uint64_t i = b; i < e; i++) dp[i] = uint8_t(sp[i] << sh | sp[i + 1] >> (8 - sh));
    });
    t += bytes * 8, s += bytes * 8, n &= 7;
    for (; n; n--) put_bit(dst, t++, get_bit(src, s++));
}

// Bit order reversed within each 2-bit group, each 4-bit group, the byte.
struct bit_reverse_tables {
    uint8_t in2[256], in4[256], in8[256];
    constexpr bit_reverse_tables() : in2{}, in4{}, in8{} {
        for (unsigned b = 0; b < 256; b++) {
            unsigned r8 = 0;
            for (unsigned k = 0; k < 8; k++) r8 |= ((b >> k) & 1) << (7 - k);
            in8[b] = uint8_t(r8);
            in4[b] = uint8_t((r8 >> 4) | (r8 << 4));
            in2[b] = uint8_t(((b & 0x55) << 1) | ((b & 0xAA) >> 1));
        }
    }
};
static constexpr bit_reverse_tables bit_rev{};

// n bits from bit s of src reversed into bit t of dst: the whole bytes
// covering the run are byte- and bit-reversed into place, then shifted.
void reverse_bit_run(uint8_t* dst, uint64_t t, const uint8_t* src, uint64_t s, uint64_t n) {
    if (n == 0) return;
    if ((s & 7) == 0 && (t & 7) == 0) {
        // reversed padded bytes hold the run's last bit first, after pad bits
        uint64_t bytes = (n + 7) / 8, pad = bytes * 8 - n;
        const uint8_t* sp = src + (s >> 3);
        uint8_t* dp = dst + (t >> 3);
        uint8_t last = dp[bytes - 1];
        if (pad == 0) {
            polled_blocks(bytes, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t i = b; i < e; i++) dp[i] = bit_rev.in8[sp[bytes - 1 - i]];
            });
            return;
        }
        // dst byte i = reversed byte (bytes-1-i) shifted left by pad, with
        // the bits of the next reversed byte coming in from the right
        polled_blocks(bytes, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; i++) {
                unsigned hi = bit_rev.in8[sp[bytes - 1 - i]];
                unsigned lo = i + 1 < bytes ? bit_rev.in8[sp[bytes - 2 - i]] : 0;
                dp[i] = uint8_t(hi << pad | lo >> (8 - pad));
            }
        });
        // keep the bits of the last byte beyond the run
        uint8_t keep = uint8_t(0xFF >> (8 - pad));
        dp[bytes - 1] = uint8_t((dp[bytes - 1] & ~keep) | (last & keep));
        return;
    }
    for (uint64_t i = 0; i < n; i++) put_bit(dst, t + i, get_bit(src, s + n - 1 - i));
}

// j blocks of n cells of e bits each, reversed cell-wise within each block.
void reverse_bits(uint8_t* dst, const uint8_t* src, uint64_t j, uint64_t e, uint64_t n) {
    uint64_t since = 0;
    if (e > 1) {
        for (uint64_t b = 0; b < j; b++) {
            uint64_t base = b * n * e;
            for (uint64_t i = 0; i < n; i++) {
                poll_after(since, e);
                bit_copy(dst, base + i * e, src, base + (n - 1 - i) * e, e);
            }
        }
        return;
    }
    if (n == 2 || n == 4 || n == 8) {
        const uint8_t* table = n == 2 ? bit_rev.in2 : n == 4 ? bit_rev.in4 : bit_rev.in8;
        uint64_t bytes = (j + 8 / n - 1) / (8 / n);
        polled_blocks(bytes, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; i++) dst[i] = table[src[i]];
        });
        return;
    }
    if (n % 8 == 0) {
        uint64_t bytes = n / 8;
        for (uint64_t b = 0; b < j; b++) {
            poll_after(since, n);
            const uint8_t* s = src + b * bytes;
            uint8_t* d = dst + b * bytes;
            for (uint64_t i = 0; i < bytes; i++) d[i] = bit_rev.in8[s[bytes - 1 - i]];
        }
        return;
    }
    for (uint64_t b = 0; b < j; b++) {
        poll_after(since, n);
        reverse_bit_run(dst, b * n, src, b * n, n);
    }
}

// ---- reverse ----
// n cells of f bytes from s to d in reverse order.
static void reverse_run(uint8_t* d, const uint8_t* s, uint64_t n, uint64_t f) {
    switch (f) {
    case 1: {
        uint64_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t x;
            memcpy(&x, s + n - i - 8, 8);
            x = __builtin_bswap64(x);
            memcpy(d + i, &x, 8);
        }
        for (; i < n; i++) d[i] = s[n - 1 - i];
        break;
    }
    case 2: {
        uint64_t i = 0;
        for (; i + 2 <= n; i += 2) {
            uint32_t x;
            memcpy(&x, s + 2 * (n - i - 2), 4);
            x = x >> 16 | x << 16;
            memcpy(d + 2 * i, &x, 4);
        }
        for (; i < n; i++) memcpy(d + 2 * i, s + 2 * (n - 1 - i), 2);
        break;
    }
    case 4: {
        uint64_t i = 0;
        for (; i + 2 <= n; i += 2) {
            uint64_t x;
            memcpy(&x, s + 4 * (n - i - 2), 8);
            x = x >> 32 | x << 32;
            memcpy(d + 4 * i, &x, 8);
        }
        for (; i < n; i++) memcpy(d + 4 * i, s + 4 * (n - 1 - i), 4);
        break;
    }
    case 8:
        for (uint64_t i = 0; i < n; i++) memcpy(d + 8 * i, s + 8 * (n - 1 - i), 8);
        break;
    default:
        for (uint64_t i = 0; i < n; i++) memcpy(d + f * i, s + f * (n - 1 - i), f);
        break;
    }
}

// j blocks of n cells of f bytes each. A long block goes in pieces, each the
// mirror of the source's opposite piece, with interrupt checks between them.
static void reverse_bytes(uint8_t* d, const uint8_t* s, uint64_t j, uint64_t n, uint64_t f) {
    uint64_t since = 0;
    for (uint64_t b = 0; b < j; b++, s += n * f, d += n * f) {
        for (uint64_t i0 = 0; i0 < n; i0 += POLL_ELEMENTS) {
            poll_after(since, n - i0 < POLL_ELEMENTS ? n - i0 : POLL_ELEMENTS);
            uint64_t i1 = n - i0 < POLL_ELEMENTS ? n : i0 + POLL_ELEMENTS;
            reverse_run(d + i0 * f, s + (n - i1) * f, i1 - i0, f);
        }
    }
}

void reverse_along_axis(int axis, int default_last) {
    selassi_hook_begin();
    unsigned k = axis < 0 ? single_axis_index(default_last) : unsigned(axis);
    word v = Rarg.pocket;
    if (!is_array_word(v)) return move_register(Rslt, Rarg);
    pocket* a = as_pocket(v);
    axis_view av = view_of(a, k);
    if (pocket_rank(a) == 0 || av.n < 2 || av.outer * av.n * av.inner < 2) return move_register(Rslt, Rarg);
    pocket* q = result_like_argument();
    a = as_pocket(Rarg.pocket);
    unsigned type = pocket_type(a);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(a));
    if (type == ET_NESTED) {
        word* dw = reinterpret_cast<word*>(d);
        const word* sw = reinterpret_cast<const word*>(s);
        uint64_t e = av.inner, n = av.n, since = 0;
        for (uint64_t b = 0; b < av.outer; b++, sw += n * e, dw += n * e)
            for (uint64_t i = 0; i < n; i++) {
                poll_after(since, e);
                for (uint64_t x = 0; x < e; x++) {
                    word item = sw[(n - 1 - i) * e + x];
                    if (is_pocket_word(item)) add_ref(as_pocket(item));
                    dw[i * e + x] = item;
                }
            }
        return;
    }
    if (type == ET_BOOLEAN) {
        if (av.inner % 8 == 0) reverse_bytes(d, s, av.outer, av.n, av.inner / 8);
        else reverse_bits(d, s, av.outer, av.inner, av.n);
        return;
    }
    reverse_bytes(d, s, av.outer, av.n, av.inner * element_type_table[type].bytes);
}

void reverse_last() { reverse_along_axis(-1, 1); }
void reverse_first() { reverse_along_axis(-1, 0); }

// ---- rotate ----
// k reduced into 0..n-1 (a negative multiple of n gives 0).
static uint64_t reduce_amount(int64_t k, uint64_t n) {
    if (k >= 0) return uint64_t(k) % n;
    uint64_t r = (0 - uint64_t(k)) % n;
    return r == 0 ? 0 : n - r;
}

// move_elements' long runs, Boolean and nested ones, in blocks.
__attribute__((noinline)) static void move_elements_polled(uint8_t* d, uint64_t to, const uint8_t* s, uint64_t from,
                                                           uint64_t count, unsigned type) {
    if (type == ET_BOOLEAN) return bit_copy(d, to, s, from, count);
    if (type == ET_NESTED) {
        const word* sw = reinterpret_cast<const word*>(s) + from;
        word* dw = reinterpret_cast<word*>(d) + to;
        polled_blocks(count, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; i++) {
                if (is_pocket_word(sw[i])) add_ref(as_pocket(sw[i]));
                dw[i] = sw[i];
            }
        });
        return;
    }
    unsigned size = element_type_table[type].bytes;
    polled_blocks(count, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
        memcpy(d + (to + b) * size, s + (from + b) * size, (e - b) * size);
    });
}

// Elements [from, from+count) of src to position to of dst, all of type type.
static inline void move_elements(uint8_t* d, uint64_t to, const uint8_t* s, uint64_t from, uint64_t count,
                                 unsigned type) {
    if (count == 0) return;
    if (type != ET_BOOLEAN && type != ET_NESTED && count <= POLL_ELEMENTS) {
        unsigned size = element_type_table[type].bytes;
        memcpy(d + to * size, s + from * size, count * size);
        return;
    }
    move_elements_polled(d, to, s, from, count, type);
}

void rotate_array(int default_last) {
    selassi_hook_begin();
    accessor* la = &left_accessor;
    acc_init(la, &Larg.pocket, 0);
    acc_set_target(la, &Larg.pocket, TARGET_INTEGER, 0);
    unsigned k = single_axis_index(default_last);
    if (!is_array_word(Rarg.pocket)) {
        // a namespace stands for a scalar: amounts are still checked
        for (uint64_t i = 1; i < la->count; i++) la->routine(la);
        return move_register(Rslt, Rarg);
    }
    pocket* a = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(a);
    uint64_t amounts = la->count;
    if (amounts == 1 && la->value.i64 == 0) return move_register(Rslt, Rarg);
    if (amounts != 1) {
        if (int(la->rank) != int(rank) - 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2631);
        for (unsigned x = 0, y = 0; x < rank; x++) {
            if (x == k) continue;
            if (la->shape[y++] != a->w[x]) signal_error(ERR_LENGTH, 0, 0, SOURCE, 2644);
        }
    }
    axis_view av = view_of(a, k);
    uint64_t count = rank == 0 ? 1 : av.outer * av.n * av.inner;
    // Every amount is read (a bad one is reported) into an int64 list, kept
    // in a temporaries node as the result allocation may move it.
    temps_node list;
    temps_push(&list, nullptr);
    if (amounts != 1) {
        pocket* p = pocket_alloc(ET_INT64, 1, amounts);
        p->w[0] = amounts;
        list.pocket = as_word(p);
        acc_init(la, &Larg.pocket, 0);
        acc_set_target(la, &Larg.pocket, TARGET_INTEGER, 0);
        int64_t* out = static_cast<int64_t*>(pocket_data(p));
        for (uint64_t i = 0; i < amounts; i++) {
            la->routine(la);
            out[i] = la->value.i64;
        }
    }
    int64_t single = amounts == 1 ? la->value.i64 : 0;
    if (count <= 1 || av.n < 2) {
        temps_pop(&list);
        release_slot(&list.pocket);
        return move_register(Rslt, Rarg);
    }
    pocket* q = result_like_argument();
    a = as_pocket(Rarg.pocket);
    unsigned type = pocket_type(a);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(a));
    const int64_t* amt = amounts == 1 ? nullptr : static_cast<const int64_t*>(pocket_data(as_pocket(list.pocket)));
    uint64_t n = av.n, e = av.inner, block = n * e;
    uint64_t since = 0;
    if (amounts == 1 || e == 1) {
        for (uint64_t b = 0; b < av.outer; b++) {
            poll_after(since, block);
            uint64_t r = reduce_amount(amt ? amt[b] : single, n);
            uint64_t base = b * block;
            move_elements(d, base, s, base + r * e, (n - r) * e, type);
            move_elements(d, base + (n - r) * e, s, base, r * e, type);
        }
    } else {
        // per-column amounts on an inner axis: element by element
        for (uint64_t b = 0; b < av.outer; b++) {
            uint64_t base = b * block;
            for (uint64_t i = 0; i < n; i++) {
                poll_after(since, e);
                for (uint64_t x = 0; x < e; x++) {
                    uint64_t r = reduce_amount(amt[b * e + x], n);
                    uint64_t from = (i + r) % n;
                    move_elements(d, base + i * e + x, s, base + from * e + x, 1, type);
                }
            }
        }
    }
    temps_pop(&list);
    release_slot(&list.pocket);
}

void rotate_last() { rotate_array(1); }
void rotate_first() { rotate_array(0); }
