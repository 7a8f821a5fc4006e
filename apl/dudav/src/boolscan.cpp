// Packed Boolean scans: + ∨ ∧ < ≤ = ≠ - and the closed forms of ⍱ ⍲ ≥ >,
// along any axis; whole rows of bytes go through 256-entry tables.
// Every pass works in blocks of elements and stops between them for a due
// interrupt; the caller then lets the unfinished result go and takes it.
#include <cstring>
#include "error.h"
#include "interrupt_poll.h"
#include "root.h"
#include "scan_kernels.h"
#include "tokens.h"
#include "util.h"

namespace {

// Counts the elements done since the last check; true when an interrupt is
// due at a check, which comes every POLL_ELEMENTS elements.
struct poll_count {
    uint64_t since = 0;
    bool stop(uint64_t done) {
        if ((since += done) < POLL_ELEMENTS) return false;
        since = 0;
        return interrupts_allowed && weak_interrupt_waiting();
    }
};

// f(b, e) over [from, to) in blocks of POLL_ELEMENTS; false when it stopped.
template <class F> bool blocks(uint64_t from, uint64_t to, poll_count& poll, F f) {
    for (uint64_t b = from; b < to; b += POLL_ELEMENTS) {
        uint64_t e = to - b < POLL_ELEMENTS ? to : b + POLL_ELEMENTS;
        if (poll.stop(e - b)) return false;
        f(b, e);
    }
    return true;
}

inline int bit_at(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }
inline void set_bit(uint8_t* d, uint64_t i) { d[i >> 3] |= uint8_t(0x80 >> (i & 7)); }

// Table entry b: the scan of the 8 bits of b as one row, bit 7 first; for ≠
// and = also with an incoming carry of 1.
struct byte_tables {
    uint8_t less[256], or_[256], and_[256], ne[2][256], eq[2][256];
    byte_tables() {
        for (int b = 0; b < 256; b++) {
            int lt = 0, o = 0, a = 1, seen = 0;
            int p[2] = {0, 1}, q[2] = {1, 0};
            uint8_t r_lt = 0, r_or = 0, r_and = 0, r_ne[2] = {0, 0}, r_eq[2] = {0, 0};
            for (int k = 0; k < 8; k++) {
                int x = (b >> (7 - k)) & 1;
                lt = !seen && x;
                seen |= x;
                o |= x;
                a &= x;
                uint8_t m = uint8_t(0x80 >> k);
                if (lt) r_lt |= m;
                if (o) r_or |= m;
                if (a) r_and |= m;
                for (int c = 0; c < 2; c++) {
                    // ≠ starts from carry c; = starts from its carry with its own rule
                    p[c] ^= x;
                    q[c] = q[c] == x;
                    if (k == 0) q[c] = c ? x : !x;  // first element: the carry is the previous result
                    if (p[c]) r_ne[c] |= m;
                    if (q[c]) r_eq[c] |= m;
                }
            }
            less[b] = r_lt, or_[b] = r_or, and_[b] = r_and;
            for (int c = 0; c < 2; c++) ne[c][b] = r_ne[c], eq[c][b] = r_eq[c];
        }
    }
};
const byte_tables& tables() {
    static const byte_tables t;
    return t;
}

// One element step of a column: state s (previous result, or a flag for
// < and ≤), input x; answers the result.
inline int step(unsigned op, int* s, int prev, int x) {
    switch (op) {
    case TK_OR: return prev | x;
    case TK_AND: return prev & x;
    case TK_NOT_EQUAL: return prev ^ x;
    case TK_EQUAL: return prev == x;
    case TK_LESS:
        // only the first 1 of the column remains
        if (*s) return 0;
        *s = x;
        return x;
    default:  // ≤: the argument up to its first 0, then 1s
        if (*s) return 1;
        *s = !x;
        return x;
    }
}

// A single row of whole bytes (or rows that each fill whole bytes).
bool byte_rows(unsigned op, const uint8_t* x, uint8_t* z, uint64_t n, uint64_t row, poll_count& poll) {
    const byte_tables& t = tables();
    uint64_t bytes_per_row = (row + 7) / 8, rows = n / row;
    for (uint64_t r = 0; r < rows; r++) {
        if (poll.stop(row)) return false;
        const uint8_t* xs = x + r * bytes_per_row;
        uint8_t* zs = z + r * bytes_per_row;
        uint64_t i = 0;
        switch (op) {
        case TK_OR:
            while (i < bytes_per_row && !xs[i]) zs[i++] = 0;
            if (i < bytes_per_row) zs[i] = t.or_[xs[i]], i++;
            memset(zs + i, 0xFF, bytes_per_row - i);
            break;
        case TK_AND:
            while (i < bytes_per_row && xs[i] == 0xFF) zs[i++] = 0xFF;
            if (i < bytes_per_row) zs[i] = t.and_[xs[i]], i++;
            memset(zs + i, 0, bytes_per_row - i);
            break;
        case TK_LESS:
            while (i < bytes_per_row && !xs[i]) zs[i++] = 0;
            if (i < bytes_per_row) zs[i] = t.less[xs[i]], i++;
            memset(zs + i, 0, bytes_per_row - i);
            break;
        case TK_NOT_EQUAL: {
            int c = 0;
            if (!blocks(0, bytes_per_row, poll, [&](uint64_t b, uint64_t e) {
                    for (i = b; i < e; i++) zs[i] = t.ne[c][xs[i]], c = zs[i] & 1;
                }))
                return false;
            break;
        }
        default: {  // =
            int c = 1;
            if (!blocks(0, bytes_per_row, poll, [&](uint64_t b, uint64_t e) {
                    for (i = b; i < e; i++) zs[i] = t.eq[c][xs[i]], c = zs[i] & 1;
                }))
                return false;
            break;
        }
        }
    }
    return true;
}

// Rows along the last axis that do not start on bytes: each row is read
// eight bits at a time from its own bit offset, looked up with the running
// state, and written back at that offset. A row's last part has fewer than
// eight bits: its lookup is still right for them (a scan is a prefix
// operation) and the bits past the row are masked off.
bool unaligned_rows(unsigned op, const uint8_t* x, uint8_t* z, uint64_t total, uint64_t n, poll_count& poll) {
    const byte_tables& t = tables();
    uint64_t bytes = (total + 7) / 8;
    for (uint64_t start = 0; start < total; start += n) {
        int state = op == TK_EQUAL ? 1 : op == TK_AND ? 1 : 0;
        for (uint64_t p = start, end = start + n; p < end; p += 8) {
            if (p != start && ((p - start) & (POLL_ELEMENTS - 1)) == 0 && poll.stop(POLL_ELEMENTS)) return false;
            unsigned k = end - p < 8 ? unsigned(end - p) : 8, o = unsigned(p & 7);
            uint64_t at = p >> 3;
            unsigned w = unsigned(x[at]) << 8;
            if (o && at + 1 < bytes) w |= x[at + 1];
            uint8_t b = uint8_t(w >> (8 - o)), r;
            uint8_t keep = uint8_t(0xFF00 >> k);
            switch (op) {
                case TK_OR:
                    r = state ? 0xFF : t.or_[b];
                    state |= (b & keep) != 0;
                    break;
                case TK_AND:
                    r = state ? t.and_[b] : 0;
                    state &= (b & keep) == keep;
                    break;
                case TK_LESS:
                    r = state ? 0 : t.less[b];
                    state |= (b & keep) != 0;
                    break;
                case TK_LESS_EQ:
                    // ≤ is the complement of < on the complement
                    r = uint8_t(~(state ? 0 : t.less[uint8_t(~b)]));
                    state |= (uint8_t(~b) & keep) != 0;
                    break;
                case TK_NOT_EQUAL:
                    r = t.ne[state][b];
                    state = (r >> (8 - k)) & 1;
                    break;
                default:  // =
                    r = t.eq[state][b];
                    state = (r >> (8 - k)) & 1;
                    break;
            }
            r &= keep;
            z[at] |= uint8_t(r >> o);
            if (o && uint8_t(r << (8 - o))) z[at + 1] |= uint8_t(r << (8 - o));
        }
        if (poll.stop(n)) return false;
    }
    return true;
}

// ⍱ ⍲ ≥ > from the length f of the leading run of 0s (⍱ ≥) or 1s (⍲ >):
// alternating results before f, then one value at f and one after it.
bool by_run(unsigned op, const uint8_t* x, uint8_t* z, const scan_geometry& g, poll_count& poll) {
    int zeros = op == TK_NOR || op == TK_GREAT_EQ;
    int tail = op == TK_NAND || op == TK_GREAT_EQ;
    uint64_t length = g.block / g.pitch;
    for (uint64_t w = 0; w < g.n; w += g.block)
        for (uint64_t j = 0; j < g.pitch; j++) {
            uint64_t f = 0;
            if (!blocks(0, length, poll, [&](uint64_t, uint64_t e) {
                    while (f < e && bit_at(x, w + j + f * g.pitch) == !zeros) f++;
                }))
                return false;
            if (!blocks(0, length, poll, [&](uint64_t b, uint64_t e) {
                    for (uint64_t k = b; k < e; k++) {
                        int r = k < f ? int(k & 1) ^ !zeros : k == f ? int(f & 1) != zeros : int(f & 1) != tail;
                        if (r) set_bit(z, w + j + k * g.pitch);
                    }
                }))
                return false;
        }
    return true;
}

template <class R> bool counts(unsigned op, const uint8_t* x, R* z, const scan_geometry& g, poll_count& poll) {
    for (uint64_t w = 0; w < g.n; w += g.block) {
        for (uint64_t k = 0; k < g.pitch; k++) z[w + k] = R(bit_at(x, w + k));
        if (!blocks(g.pitch, g.block, poll, [&](uint64_t b, uint64_t e) {
                for (uint64_t k = b; k < e; k++) {
                    R v = R(bit_at(x, w + k));
                    z[w + k] = op == TK_MINUS && ((k / g.pitch) & 1) ? R(z[w + k - g.pitch] - v) : R(z[w + k - g.pitch] + v);
                }
            }))
            return false;
    }
    return true;
}

// After a pass that stopped: the unfinished result goes and the interrupt is taken.
[[noreturn]] void stop(pocket* z) {
    word w = as_word(z);
    release_slot(&w);
    take_weak_interrupt("op", __LINE__);
    __builtin_unreachable();
}

pocket* new_result(unsigned type) {
    pocket* a = as_pocket(Rarg.pocket);
    pocket* z = pocket_alloc_shaped(type, pocket_rank(a), a->w);
    if (type == ET_BOOLEAN) memset(pocket_data(z), 0, (pocket_element_count(z) + 7) / 8);
    return z;
}

}  // namespace

int scan_boolean_kernel(unsigned op, const scan_geometry& g, pocket** out) {
    if (pocket_type(as_pocket(Rarg.pocket)) != ET_BOOLEAN) return 0;
    uint64_t length = g.block / g.pitch;
    if (op == TK_PLUS || op == TK_MINUS) {
        // the narrowest type that holds the longest count
        unsigned t = length <= 127 ? ET_INT8 : length <= 32767 ? ET_INT16 : length <= 2147483647 ? ET_INT32 : ET_FLOAT64;
        pocket* z = new_result(t);
        const uint8_t* x = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
        void* d = pocket_data(z);
        poll_count poll;
        bool done;
        switch (t) {
        case ET_INT8: done = counts(op, x, static_cast<int8_t*>(d), g, poll); break;
        case ET_INT16: done = counts(op, x, static_cast<int16_t*>(d), g, poll); break;
        case ET_INT32: done = counts(op, x, static_cast<int32_t*>(d), g, poll); break;
        default: done = counts(op, x, static_cast<double*>(d), g, poll); break;
        }
        if (!done) stop(z);
        *out = z;
        return 1;
    }
    bool by_table = op == TK_OR || op == TK_AND || op == TK_LESS || op == TK_LESS_EQ || op == TK_EQUAL || op == TK_NOT_EQUAL;
    bool run = op == TK_NOR || op == TK_NAND || op == TK_GREAT_EQ || op == TK_GREATER;
    if (!by_table && !run) return 0;
    pocket* z = new_result(ET_BOOLEAN);
    const uint8_t* x = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(z));
    poll_count poll;
    bool done = true;
    if (run) {
        done = by_run(op, x, d, g, poll);
    } else if (op != TK_LESS_EQ && g.pitch == 1 && (g.n == g.block || length % 8 == 0)) {
        done = byte_rows(op, x, d, g.n, length, poll);
        // the tables fill whole bytes: the bits past the last element stay clear
        if (g.n & 7) d[g.n >> 3] &= uint8_t(0xFF00 >> (g.n & 7));
    } else if (g.pitch == 1) {
        done = unaligned_rows(op, x, d, g.n, length, poll);
    } else if (g.pitch % 8 == 0 && op != TK_LESS && op != TK_LESS_EQ) {
        // rows of whole bytes: each result row from the one before, byte by byte
        uint64_t row = g.pitch / 8, cell = g.block / 8;
        memcpy(d, x, g.n / 8);
        for (uint64_t w = 0; done && w < g.n / 8; w += cell)
            done = blocks(w + row, w + cell, poll, [&](uint64_t b, uint64_t e) {
                for (uint64_t i = b; i < e; i++) {
                    uint8_t prev = d[i - row], v = x[i];
                    d[i] = op == TK_OR ? prev | v : op == TK_AND ? prev & v : op == TK_NOT_EQUAL ? prev ^ v : uint8_t(~(prev ^ v));
                }
            });
    } else {
        for (uint64_t w = 0; done && w < g.n; w += g.block)
            for (uint64_t j = 0; done && j < g.pitch; j++) {
                int s = 0, prev = bit_at(x, w + j);
                if (op == TK_LESS) s = prev;
                if (op == TK_LESS_EQ) s = !prev;
                if (prev) set_bit(d, w + j);
                uint64_t length_after = length - 1;
                done = blocks(0, length_after, poll, [&](uint64_t b, uint64_t e) {
                    for (uint64_t k = w + j + (b + 1) * g.pitch, last = w + j + (e + 1) * g.pitch; k < last; k += g.pitch) {
                        prev = step(op, &s, prev, bit_at(x, k));
                        if (prev) set_bit(d, k);
                    }
                });
            }
    }
    if (!done) stop(z);
    *out = z;
    return 1;
}
