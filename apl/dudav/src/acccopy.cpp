// The copy table: moving runs of n elements from one accessor's cursor to
// another's, converting on the way; same-representation runs are block moves.
#include "acccells.h"
#include <bit>

using namespace acc;

// Rows: source element type; columns: destination element type.
static constexpr cell copy_cells[ACC_TYPES][ACC_TYPES] = {
    //  chr8  bool  int8  int16 int32 flt   nest  wch8  wch16 wch32 cmpx  rats  dec   int64
    {SAME, D,    D,    D,    D,    D,    K1,   D,    D,    D,    D,    D,    D,    D},     // char8
    {D,    SAME, W,    W,    W,    W,    K1,   D,    D,    D,    W,    N,    W,    W},     // boolean
    {D,    L,    SAME, W,    W,    W,    K1,   D,    D,    D,    W,    N,    W,    W},     // int8
    {D,    L,    L,    SAME, W,    W,    K1,   D,    D,    D,    W,    N,    W,    W},     // int16
    {D,    L,    L,    L,    SAME, W,    K1,   D,    D,    D,    W,    N,    W,    W},     // int32
    {D,    L,    L,    L,    L,    SAME, K1,   D,    D,    D,    W,    N,    FD,   N},     // float64
    {I,    I,    I,    I,    I,    I,    SAME, I,    I,    I,    I,    N,    I,    N},     // nested
    {D,    D,    D,    D,    D,    D,    K1,   SAME, W,    W,    D,    D,    D,    D},     // wchar8
    {D,    D,    D,    D,    D,    D,    K1,   L,    SAME, W,    D,    D,    D,    D},     // wchar16
    {D,    D,    D,    D,    D,    D,    K1,   L,    L,    SAME, D,    D,    D,    D},     // wchar32
    {D,    L,    L,    L,    L,    F,    K1,   D,    D,    D,    SAME, N,    FD,   N},     // cmpx
    {D,    N,    N,    N,    N,    N,    N,    D,    D,    D,    N,    N,    N,    N},     // rats
    {D,    L,    L,    L,    L,    F,    K1,   D,    D,    D,    FC,   N,    SAME, N},     // decf_dpd
    {D,    N,    N,    N,    N,    N,    K1,   D,    D,    D,    N,    N,    N,    SAME},  // int64
};

// n bits from the source's bit position to the destination's, keeping the
// destination bits outside the run.
static void bit_run_copy(pos& d, pos& s, uint64_t n) {
    while (n && d.m != 0x80) {
        wr<ET_BOOLEAN>(d, rd<ET_BOOLEAN>(s));
        n--;
    }
    if (s.m == 0x80) {
        uint64_t bytes = n >> 3;
        memmove(d.p, s.p, bytes);
        d.p += bytes;
        s.p += bytes;
    } else {
        unsigned shift = unsigned(__builtin_clz(unsigned(s.m))) - 24;  // 1 ... 7
        for (uint64_t k = n >> 3; k; k--, s.p++) *d.p++ = uint8_t(s.p[0] << shift | s.p[1] >> (8 - shift));
    }
    for (n &= 7; n; n--) wr<ET_BOOLEAN>(d, rd<ET_BOOLEAN>(s));
}

// Eight Boolean elements (one data byte) as eight bytes 0 or 1, first element
// first in memory.
struct byte_spread_table {
    uint64_t of[256];
    constexpr byte_spread_table() : of{} {
        for (unsigned b = 0; b < 256; b++)
            for (unsigned k = 0; k < 8; k++) of[b] |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
    }
};
static constexpr byte_spread_table byte_spread{};
static_assert(std::endian::native == std::endian::little, "byte k of the word is element k");

// One converted element of a plain (non-allocating) copy.
template <cell c, unsigned Src, unsigned Dst> static inline ct<Dst> convert(ct<Src> v, const accessor* src) {
    if constexpr (c == W) {
        return widen<Dst>(v);
    } else if constexpr (c == L && Dst == ET_BOOLEAN) {
        if constexpr (Src == ET_FLOAT64)
            return v != 0;
        else if constexpr (Src == ET_CMPX)
            return v.re != 0;
        else if constexpr (Src == ET_DECF_DPD)
            return !dq_is_zero(v);
        else
            return uint8_t(v) == 1;  // the values are 0 or 1
    } else if constexpr (c == L) {
        return narrow_low<Dst, Src>(v);
    } else if constexpr (c == F) {
        if constexpr (Src == ET_CMPX)
            return v.re;
        else
            return dq_to_double(v);
    } else if constexpr (c == FC) {
        return make_complex(dec_to_double_checked(v, src));
    } else if constexpr (c == FD) {
        if constexpr (Src == ET_CMPX)
            return dq_from_double(v.re);
        else
            return dq_from_double(v);
    } else {
        static_assert(c == W, "no such copying cell");
    }
}

template <cell c, unsigned Src, unsigned Dst> static inline void copy_plain(accessor* dst, accessor* src, uint64_t n);

template <unsigned Src, unsigned Dst> static void copy_cell(accessor* dst, void* source, uint64_t n) {
    constexpr cell c = copy_cells[Src][Dst];
    accessor* src = static_cast<accessor*>(source);
    if constexpr (c == K1 && Src != ET_BOOLEAN) {
        // Each new scalar may move both arrays: cursors are read after it.
        for (; n; n--) {
            pos s = at(src);
            ct<Src> v = rd<Src>(s);
            back(src, s);
            pocket* q = box_copy<Src>(v);
            pos d = at(dst);
            wr<ET_NESTED>(d, as_word(q));
            back(dst, d);
        }
    } else {
        copy_plain<c, Src, Dst>(dst, src, n);
    }
}

template <cell c, unsigned Src, unsigned Dst> static inline void copy_plain(accessor* dst, accessor* src, uint64_t n) {
    pos s = at(src), d = at(dst);
    if constexpr (c == SAME && Src == ET_BOOLEAN) {
        if (n == 1)
            wr<ET_BOOLEAN>(d, rd<ET_BOOLEAN>(s));
        else
            bit_run_copy(d, s, n);
    } else if constexpr (c == SAME && Src == ET_NESTED) {
        for (; n; n--) {
            word w = rd<Src>(s);
            if (is_pocket_word(w)) add_ref(as_pocket(w));
            wr<Dst>(d, w);
        }
    } else if constexpr (c == SAME) {
        size_t bytes = n * sizeof(ct<Src>);
        memmove(d.p, s.p, bytes);
        d.p += bytes;
        s.p += bytes;
    } else if constexpr (c == K1) {  // Boolean: the shared scalars, no allocation
        for (; n; n--) wr<ET_NESTED>(d, as_word(shared_bit(rd<Src>(s))));
    } else if constexpr (c == I) {
        for (; n; n--) {
            pocket* q = scalar_item(rd<Src>(s), src, true);
            acc_value v = fetch_item<Dst>(src, q);
            wr<Dst>(d, value_of<Dst>(&v));
        }
    } else if constexpr (Src == ET_BOOLEAN) {
        // Expansion: a partial first byte bit by bit, then eight elements a byte.
        ct<Dst> zero_one[2] = {convert<c, Src, Dst>(0, src), convert<c, Src, Dst>(1, src)};
        for (; n && s.m != 0x80; n--) wr<Dst>(d, zero_one[rd<Src>(s)]);
        if constexpr (Dst == ET_INT8) {
            for (; n >= 8; n -= 8, d.p += 8) {
                uint64_t eight = byte_spread.of[*s.p++];
                memcpy(d.p, &eight, 8);
            }
        } else {
            for (; n >= 8; n -= 8) {
                unsigned b = *s.p++;
                for (int k = 7; k >= 0; k--) wr<Dst>(d, zero_one[(b >> k) & 1]);
            }
        }
        for (; n; n--) wr<Dst>(d, zero_one[rd<Src>(s)]);
    } else {
        for (; n; n--) wr<Dst>(d, convert<c, Src, Dst>(rd<Src>(s), src));
    }
    back(src, s);
    back(dst, d);
}

// Unsupported pairs fail only when something is to be moved.
static void copy_domain(accessor*, void*, uint64_t n) {
    if (n) signal_error(ERR_DOMAIN, 0, 0, "acc", 1172);
}
static void copy_nonce(accessor*, void*, uint64_t n) {
    if (n) signal_error(ERR_NONCE, 0, 0, "acc", 142);
}

template <unsigned Src, unsigned Dst> static constexpr acc_move_fn copy_entry() {
    if constexpr (copy_cells[Src][Dst] == D)
        return &copy_domain;
    else if constexpr (copy_cells[Src][Dst] == N)
        return &copy_nonce;
    else
        return &copy_cell<Src, Dst>;
}

#define COPY_ROW(s)                                                                               \
    {copy_entry<s, 0>(),  copy_entry<s, 1>(),  copy_entry<s, 2>(),  copy_entry<s, 3>(),           \
     copy_entry<s, 4>(),  copy_entry<s, 5>(),  copy_entry<s, 6>(),  copy_entry<s, 7>(),           \
     copy_entry<s, 8>(),  copy_entry<s, 9>(),  copy_entry<s, 10>(), copy_entry<s, 11>(),          \
     copy_entry<s, 12>(), copy_entry<s, 13>()}

const acc_move_fn copy_table[ACC_TYPES][ACC_TYPES] = {
    COPY_ROW(0),  COPY_ROW(1),  COPY_ROW(2),  COPY_ROW(3),  COPY_ROW(4),
    COPY_ROW(5),  COPY_ROW(6),  COPY_ROW(7),  COPY_ROW(8),  COPY_ROW(9),
    COPY_ROW(10), COPY_ROW(11), COPY_ROW(12), COPY_ROW(13),
};
