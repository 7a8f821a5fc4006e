// The fill table: writing n copies of one value at a destination accessor's
// cursor; the value is converted once and then filled as a block.
#include "acccells.h"

using namespace acc;

// Rows: type of the one value; columns: destination element type.
static constexpr cell fill_cells[ACC_TYPES][ACC_TYPES] = {
    //  chr8  bool  int8  int16 int32 flt   nest  wch8  wch16 wch32 cmpx  rats  dec   int64
    {SAME, D,    D,    D,    D,    D,    N,    D,    D,    D,    D,    D,    D,    N},     // char8
    {D,    SAME, W,    W,    W,    W,    N,    D,    D,    D,    W,    N,    W,    N},     // boolean
    {D,    L,    SAME, W,    W,    W,    N,    D,    D,    D,    W,    N,    W,    N},     // int8
    {D,    L,    L,    SAME, W,    W,    N,    D,    D,    D,    W,    N,    W,    N},     // int16
    {D,    L,    L,    L,    SAME, W,    N,    D,    D,    D,    W,    N,    W,    N},     // int32
    {D,    L,    L,    L,    L,    SAME, N,    D,    D,    D,    W,    N,    FD,   N},     // float64
    {D,    D,    D,    D,    D,    D,    SAME, D,    D,    D,    D,    N,    D,    N},     // nested
    {D,    D,    D,    D,    D,    D,    N,    SAME, W,    W,    D,    D,    D,    N},     // wchar8
    {D,    D,    D,    D,    D,    D,    N,    L,    SAME, W,    D,    D,    D,    N},     // wchar16
    {D,    D,    D,    D,    D,    D,    N,    L,    L,    SAME, D,    D,    D,    N},     // wchar32
    {D,    L,    L,    L,    L,    F,    N,    D,    D,    D,    SAME, N,    FD,   N},     // cmpx
    {D,    N,    N,    N,    N,    N,    N,    D,    D,    D,    N,    N,    N,    N},     // rats
    {D,    L,    L,    L,    L,    F,    N,    D,    D,    D,    FC,   N,    SAME, N},     // decf_dpd
    {N,    N,    N,    N,    N,    N,    N,    N,    N,    N,    N,    N,    N,    SAME},  // int64
};

// n bits set or cleared from the destination's bit position on, keeping the
// bits around the run.
static void bit_fill(pos& d, bool bit, uint64_t n) {
    for (; n && d.m != 0x80; n--) wr<ET_BOOLEAN>(d, bit);
    uint64_t bytes = n >> 3;
    memset(d.p, bit ? 0xFF : 0x00, bytes);
    d.p += bytes;
    for (n &= 7; n; n--) wr<ET_BOOLEAN>(d, bit);
}

// n copies of one element of the given size: a few by hand, then the filled
// part is copied onto what follows, doubling up to a cache-sized block.
constexpr size_t FILL_BLOCK_BYTES = 4096;  // tuned: the source block stays in L1
static void block_fill(pos& d, const void* element, size_t size, uint64_t n) {
    size_t total = size_t(n) * size;
    if (n < 8) {
        for (uint64_t k = 0; k < n; k++) memcpy(d.p + k * size, element, size);
    } else {
        memcpy(d.p, element, size);
        size_t done = size, block = size;
        while (done < total) {
            size_t k = total - done < block ? total - done : block;
            memcpy(d.p + done, d.p, k);
            done += k;
            if (block < FILL_BLOCK_BYTES) block = done;
        }
    }
    d.p += total;
}

template <unsigned Val, unsigned Dst> static void fill_cell(accessor* dst, void* value, uint64_t n) {
    constexpr cell c = fill_cells[Val][Dst];
    if (n == 0) return;
    ct<Val> v = value_of<Val>(value);
    pos d = at(dst);
    if constexpr (Dst == ET_BOOLEAN) {
        bool bit;
        if constexpr (c == SAME)
            bit = v & 1;
        else  // the low byte of the value as an integer (floats truncated, decimals rounded down)
            bit = narrow_low<ET_INT8, Val>(v) != 0;
        bit_fill(d, bit, n);
    } else if constexpr (Dst == ET_NESTED) {
        block_fill(d, &v, sizeof v, n);
        if (is_pocket_word(v)) as_pocket(v)->ref_count += n;
    } else {
        ct<Dst> x;
        if constexpr (c == SAME)
            x = v;
        else if constexpr (c == W)
            x = widen<Dst>(v);
        else if constexpr (c == L)
            x = narrow_low<Dst, Val>(v);
        else if constexpr (c == F && Val == ET_CMPX)
            x = v.re;
        else if constexpr (c == F)
            x = dq_to_double(v);
        else if constexpr (c == FC)
            x = make_complex(dec_to_double_checked(v, dst));
        else if constexpr (c == FD && Val == ET_CMPX)
            x = dq_from_double(v.re);
        else if constexpr (c == FD)
            x = dq_from_double(v);
        else
            static_assert(c == SAME, "no such filling cell");
        if constexpr (sizeof x == 1) {
            memset(d.p, x, n);
            d.p += n;
        } else {
            block_fill(d, &x, sizeof x, n);
        }
    }
    back(dst, d);
}

static void fill_domain(accessor*, void*, uint64_t n) {
    if (n) signal_error(ERR_DOMAIN, 0, 0, "acc", 1172);
}
static void fill_nonce(accessor*, void*, uint64_t n) {
    if (n) signal_error(ERR_NONCE, 0, 0, "acc", 142);
}

template <unsigned Val, unsigned Dst> static constexpr acc_move_fn fill_entry() {
    if constexpr (fill_cells[Val][Dst] == D)
        return &fill_domain;
    else if constexpr (fill_cells[Val][Dst] == N)
        return &fill_nonce;
    else
        return &fill_cell<Val, Dst>;
}

#define FILL_ROW(v)                                                                               \
    {fill_entry<v, 0>(),  fill_entry<v, 1>(),  fill_entry<v, 2>(),  fill_entry<v, 3>(),           \
     fill_entry<v, 4>(),  fill_entry<v, 5>(),  fill_entry<v, 6>(),  fill_entry<v, 7>(),           \
     fill_entry<v, 8>(),  fill_entry<v, 9>(),  fill_entry<v, 10>(), fill_entry<v, 11>(),          \
     fill_entry<v, 12>(), fill_entry<v, 13>()}

const acc_move_fn fill_table[ACC_TYPES][ACC_TYPES] = {
    FILL_ROW(0),  FILL_ROW(1),  FILL_ROW(2),  FILL_ROW(3),  FILL_ROW(4),
    FILL_ROW(5),  FILL_ROW(6),  FILL_ROW(7),  FILL_ROW(8),  FILL_ROW(9),
    FILL_ROW(10), FILL_ROW(11), FILL_ROW(12), FILL_ROW(13),
};
