// f/¨⍺⊂⍵ and ≢¨⍺⊂⍵ for a Boolean ⍺ and a vector ⍵, computed from the bits
// of ⍺ without building the pieces.
#include <cmath>
#include <cstring>
#include <type_traits>
#include "error.h"
#include "arith.h"
#include "reduce.h"
#include "op.h"
#include "root.h"
#include "sysvars.h"
#include "tokens.h"
#include "train_fused.h"
#include "util.h"

namespace {

// Items are packed from the high bit down: item 10 sits in byte 1 at shift 7 - 2 = 5, the mask
// 0x20.
inline bool bit_at(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }

// The starts of the pieces: the positions of the 1s of ⍺, in order.
struct piece_walk {
    const uint8_t* bits;
    uint64_t n, pos;
    // the next 1 at or after pos, n when none; byte by byte for short
    // pieces, a word at a time across long runs of 0s
    uint64_t next() {
        while (pos < n) {
            // The word is tested against zero only, so byte order does not matter, and pos + 64 <=
            // n keeps the 8-byte read inside the bits.
            if ((pos & 63) == 0 && pos + 64 <= n) {
                uint64_t w;
                memcpy(&w, bits + (pos >> 3), 8);
                if (w == 0) {
                    pos += 64;
                    continue;
                }
            }
            // The step past the 1 just found makes the following call look for the one after it.
            if (bit_at(bits, pos)) return pos++;
            pos++;
        }
        return n;
    }
};

uint64_t ones_in(const uint8_t* d, uint64_t n) {
    uint64_t c = 0, i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t w;
        memcpy(&w, d + (i >> 3), 8);
        c += uint64_t(popcount64(w));
    }
    // The last n mod 64 items are taken singly, so padding bits after item n are not counted.
    for (; i < n; i++) c += bit_at(d, i);
    return c;
}

// Calls f(start, end) for each piece in order.
template <class F> void each_piece(const uint8_t* bits, uint64_t n, F f) {
    // Items before the first 1 belong to no piece, and the last piece ends at n. With bits 0 1 0 0
    // 1 the calls are f(1,4) and f(4,5); with no 1 there is no call. Since s < e, f never gets an
    // empty piece.
    piece_walk w{bits, n, 0};
    uint64_t s = w.next();
    while (s < n) {
        uint64_t e = w.next();
        f(s, e);
        s = e;
    }
}

pocket* new_vector(unsigned type, uint64_t n) {
    pocket* z = pocket_alloc(type, 1, n);
    z->w[0] = n;
    return z;
}

void into_result(pocket* z) {
    // The old result is released before the slot is overwritten; z's reference passes to Rslt, so
    // the caller must not release it.
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
}

// Boolean pieces: the bits of each answer, or the count of 1s for +.
void boolean_pieces(unsigned mode, uint64_t pieces) {
    pocket* z = new_vector(mode == TK_PLUS ? ET_INT32 : ET_BOOLEAN, pieces);
    const uint8_t* p = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    const uint8_t* x = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint64_t n = as_pocket(Larg.pocket)->w[0], k = 0;
    uint8_t* zb = static_cast<uint8_t*>(pocket_data(z));
    int32_t* zi = static_cast<int32_t*>(pocket_data(z));
    // The loop sets bits with OR and leaves 0s alone, so the bytes must start clear. The counts
    // for + are stored whole and need no clearing.
    if (mode != TK_PLUS) memset(zb, 0, (pieces + 7) / 8);
    each_piece(p, n, [&](uint64_t s, uint64_t e) {
        uint64_t ones = 0;
        for (uint64_t i = s; i < e; i++) ones += bit_at(x, i);
        uint64_t len = e - s;
        bool v;
        switch (mode) {
            case TK_PLUS: zi[k++] = int32_t(ones); return;
            case TK_TIMES:
            case TK_DOWNSTILE:
            case TK_AND: v = ones == len; break;
            case TK_UPSTILE:
            case TK_OR: v = ones != 0; break;
            // An = reduction of bits gives 1 when the number of 0s is even: 1 0 0 has two and
            // gives 1. The default case, ≠, is the parity of the 1s.
            case TK_EQUAL: v = ((len - ones) & 1) == 0; break;
            default: v = ones & 1; break;
        }
        if (v) zb[k >> 3] |= uint8_t(0x80 >> (k & 7));
        k++;
    });
    if (mode == TK_PLUS) squeeze_array(z);
    into_result(z);
}

template <class T> void number_pieces(unsigned mode, uint64_t pieces, unsigned type) {
    // A maximum or minimum is one of the items, so it fits their type. Sums and products are
    // formed in double, where an integer type could overflow.
    bool keeps_type = mode == TK_UPSTILE || mode == TK_DOWNSTILE;
    pocket* z = new_vector(keeps_type ? type : ET_FLOAT64, pieces);
    const uint8_t* p = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    const T* x = static_cast<const T*>(pocket_data(as_pocket(Rarg.pocket)));
    uint64_t n = as_pocket(Larg.pocket)->w[0], k = 0;
    T* zt = static_cast<T*>(pocket_data(z));
    double* zd = static_cast<double*>(pocket_data(z));
    // Flags left by earlier arithmetic are taken and dropped here, so the test after the loop
    // concerns this loop.
    fp_flags_take();
    each_piece(p, n, [&](uint64_t s, uint64_t e) {
        // from the right, as the reduction itself runs
        if (keeps_type) {
            // x[e - 1] exists because pieces are not empty. The loop then runs from e - 2 down to
            // s: with s = 2 and e = 5 it starts from x[4] and visits x[3] and x[2].
            T m = x[e - 1];
            for (uint64_t i = e - 1; i-- > s;) m = mode == TK_UPSTILE ? (x[i] > m ? x[i] : m) : (x[i] < m ? x[i] : m);
            zt[k++] = m;
        } else {
            if constexpr (std::is_same_v<T, double>) {
                // a float sum in the reduction's own order
                if (mode == TK_PLUS) {
                    zd[k++] = float_sum(x + s, e - s);
                    return;
                }
            }
            double a = double(x[e - 1]);
            for (uint64_t i = e - 1; i-- > s;) a = mode == TK_PLUS ? double(x[i]) + a : double(x[i]) * a;
            zd[k++] = a;
        }
    });
    // overflow and invalid (divide by zero cannot arise from + and ×)
    if (!keeps_type && fp_flags_take()) {
        // signal_error does not return, and z is held by nothing else yet, so it is released
        // first.
        word zw = as_word(z);
        release_slot(&zw);
        unsigned base = mode == TK_PLUS ? 761 : 770;
        unsigned by_type = type == ET_INT8 ? 0 : type == ET_INT16 ? 1 : type == ET_INT32 ? 2 : 3;
        signal_error(ERR_DOMAIN, 0, 0, "op_template", int(base + by_type));
    }
    squeeze_array(z);
    into_result(z);
}

}  // namespace

// Returns true once Rslt holds the answer. On false the arguments are still in their registers for
// the general code, though a numeric left one may have been squeezed.
bool partition_reduce(unsigned mode) {
    pocket* p = as_pocket(Larg.pocket);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, "op", 6769);
    // a scalar on either side is extended by the general code
    pocket* x = as_pocket(Rarg.pocket);
    if (pocket_rank(p) == 0 || pocket_rank(x) != 1) return false;
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    if (pocket_type(p) != ET_BOOLEAN) {
        if (!(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC)) return false;
        // A wider numeric ⍺ may still hold nothing but 0s and 1s, so it is squeezed and its type
        // looked at again.
        squeeze_array(p);
        p = as_pocket(Larg.pocket);
        if (pocket_type(p) != ET_BOOLEAN) return false;
    }
    x = as_pocket(Rarg.pocket);
    if (p->w[0] != x->w[0]) signal_error(ERR_LENGTH, 0, 0, "op", 6773);
    uint64_t n = p->w[0];
    // Counting first gives the exact result length, which keeps the index k of the loops below
    // inside the result.
    uint64_t pieces = ones_in(static_cast<const uint8_t*>(pocket_data(p)), n);
    // Tally needs the lengths of the pieces and not their items, so it is answered before the kind
    // and type of ⍵ are looked at.
    if (mode == TK_NOT_MATCH) {
        pocket* z = new_vector(ET_INT32, pieces);
        p = as_pocket(Larg.pocket);
        int32_t* zi = static_cast<int32_t*>(pocket_data(z));
        uint64_t k = 0;
        if (n > 2147483647u) {
            word zw = as_word(z);
            release_slot(&zw);
            return false;
        }
        each_piece(static_cast<const uint8_t*>(pocket_data(p)), n, [&](uint64_t s, uint64_t e) { zi[k++] = int32_t(e - s); });
        squeeze_array(z);
        into_result(z);
        return true;
    }
    if (pocket_kind_of(x) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(x);
    if (t == ET_BOOLEAN) {
        boolean_pieces(mode, pieces);
        return true;
    }
    if (mode != TK_PLUS && mode != TK_TIMES && mode != TK_UPSTILE && mode != TK_DOWNSTILE) return false;
    switch (t) {
        case ET_INT8: number_pieces<int8_t>(mode, pieces, t); return true;
        case ET_INT16: number_pieces<int16_t>(mode, pieces, t); return true;
        case ET_INT32: number_pieces<int32_t>(mode, pieces, t); return true;
        case ET_FLOAT64: number_pieces<double>(mode, pieces, t); return true;
        default: return false;
    }
}

bool partition_train_shortcut(word train) {
    if (current_ml() > 2) return false;
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket))) return false;
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) return false;
    // With higher ranks turned away here, the rank error in partition_reduce cannot arise on this
    // route.
    if (pocket_rank(as_pocket(Larg.pocket)) > 1 || pocket_rank(as_pocket(Rarg.pocket)) > 1) return false;
    if (tp_word(train, TP_CODE) != TK_LEFT_SHOE) return false;
    word each = tp_word(train, TP_LEFT);
    if (!is_token_pocket(each) || (as_pocket(each)->flags & TP_TRAIN_FLAG) || tp_word(each, TP_CODE) != TK_EACH) return false;
    word f = tp_word(each, TP_LEFT);
    unsigned mode;
    // A bare ≢ is a token code and not a pocket, so it is compared before f is examined as a
    // derived function such as +/.
    if (f == TK_NOT_MATCH) {
        mode = TK_NOT_MATCH;
    } else {
        if (!is_token_pocket(f) || (as_pocket(f)->flags & TP_TRAIN_FLAG) || tp_word(f, TP_CODE) != TK_SLASH) return false;
        word g = tp_word(f, TP_LEFT);
        switch (g) {
            case TK_PLUS: case TK_TIMES: case TK_UPSTILE: case TK_DOWNSTILE:
            case TK_OR: case TK_AND: case TK_EQUAL: case TK_NOT_EQUAL: break;
            default: return false;
        }
        mode = unsigned(g);
    }
    // The arguments are released after success only; when this returns false the general code
    // still needs them.
    if (!partition_reduce(mode)) return false;
    release_register(Larg);
    release_register(Rarg);
    return true;
}
