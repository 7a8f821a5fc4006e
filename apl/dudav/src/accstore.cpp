// The store table: writing one value of each type into a result of each
// element type. Narrowing here is unchecked: the caller chose the result type
// from the values it writes.
#include "acccells.h"

using namespace acc;

// Rows: element type of the result; columns: type of the value handed over.
static constexpr cell store_cells[ACC_TYPES][ACC_TYPES] = {
    //  chr8  bool  int8  int16 int32 flt   nest  wch8  wch16 wch32 cmpx  rats  dec   int64
    {SAME, D,    D,    D,    D,    D,    I,    N,    N,    N,    D,    D,    D,    N},     // char8
    {D,    SAME, L,    L,    L,    L,    IB,   D,    D,    D,    L,    N,    L,    N},     // boolean
    {D,    W,    SAME, L,    L,    L,    I,    D,    D,    D,    L,    N,    L,    N},     // int8
    {D,    W,    W,    SAME, L,    L,    I,    D,    D,    D,    L,    N,    L,    N},     // int16
    {D,    W,    W,    W,    SAME, L,    I,    D,    D,    D,    L,    N,    L,    N},     // int32
    {D,    W,    W,    W,    W,    SAME, I,    D,    D,    D,    F,    N,    F,    W},     // float64
    {K1,   K1,   K1,   K1,   K1,   K1,   SAME, N,    N,    N,    K1,   N,    K1,   N},     // nested
    {N,    D,    C,    C,    C,    D,    I,    SAME, L,    L,    D,    D,    D,    N},     // wchar8
    {N,    D,    C,    C,    C,    D,    I,    W,    SAME, L,    D,    D,    D,    N},     // wchar16
    {N,    D,    C,    C,    C,    D,    I,    W,    W,    SAME, D,    D,    D,    N},     // wchar32
    {D,    W,    W,    W,    W,    W,    I,    D,    D,    D,    SAME, N,    FC,   N},     // cmpx
    {D,    N,    N,    N,    N,    N,    N,    D,    D,    D,    N,    N,    N,    N},     // rats
    {D,    W,    W,    W,    W,    FD,   I,    D,    D,    D,    FD,   N,    SAME, W},     // decf_dpd
    {D,    N,    N,    N,    N,    N,    N,    D,    D,    D,    N,    N,    N,    SAME},  // int64
};

template <unsigned Res, unsigned Val> static void store_cell(accessor* a) {
    constexpr cell c = store_cells[Res][Val];
    if constexpr (c == K1) {
        // The new pocket goes into the result with the reference it has; no add_ref follows,
        // unlike the nested SAME cell below, whose item is already held elsewhere.
        pocket* q = box_new<Val>(value_of<Val>(&a->value));
        pos at_ = at(a);  // read after the allocation, which may have moved the result
        wr<ET_NESTED>(at_, as_word(q));
        back(a, at_);
    } else if constexpr (c == I) {
        pocket* q = scalar_item(a->value.item, a, false);
        unsigned qt = pocket_type(q);
        item_as_value(a, q);
        // Second dispatch, in the same row but by the item's own type: an int8 item for an int32
        // result goes on to store_table[4][2], a W cell. That routine does the writing and the
        // cursor work.
        store_table[Res][qt](a);
    } else if constexpr (c == IB) {
        word w = a->value.item;
        uint8_t bit;
        // The two shared root words are recognised by identity, which saves unpacking the item. A
        // 0 or 1 held in another pocket takes the longer way below.
        if (w == g_root[RW_ZERO]) {
            bit = 0;
        } else if (w == g_root[RW_ONE]) {
            bit = 1;
        } else {
            pocket* q = scalar_item(w, a, false);
            item_as_value(a, q);
            unsigned qt = pocket_type(q);
            if (qt != ET_BOOLEAN) {
                store_table[ET_BOOLEAN][qt](a);
                // The routine just called has already written the element and dealt with the
                // cursor; going on would write a second one.
                return;
            }
            bit = a->value.u8;
        }
        pos at_ = at(a);
        wr<ET_BOOLEAN>(at_, bit);
        back(a, at_);
    } else {
        ct<Val> v = value_of<Val>(&a->value);
        ct<Res> x;
        if constexpr (c == SAME) {
            if constexpr (Val == ET_NESTED) {
                // The result becomes one more holder of the pocket, so it is counted before the
                // word is stored. Words that are not pockets have no count.
                if (is_pocket_word(v)) add_ref(as_pocket(v));
            }
            x = v;
        } else if constexpr (c == W) {
            x = widen<Res>(v);
        } else if constexpr (c == L) {
            x = narrow_low<Res, Val>(v);
        } else if constexpr (c == C) {
            // An int8 of -1 thus becomes 0xFF in wchar8 and 0xFFFF in wchar16.
            x = ct<Res>(v);  // sign-extended, then the width's low bits
        } else if constexpr (c == F) {
            // The imaginary part is dropped without a test, so 3 with imaginary part 4 is stored
            // as 3; the fetch table would check it first.
            if constexpr (Val == ET_CMPX)
                x = v.re;
            else
                x = dq_to_double(v);
        } else if constexpr (c == FC) {
            // Unlike the decimal to float64 case above, this conversion is checked and may signal
            // an error.
            x = make_complex(dec_to_double_checked(v, a));
        } else if constexpr (c == FD) {
            if constexpr (Val == ET_CMPX)
                x = dq_from_double(v.re);
            else
                x = dq_from_double(v);
        } else {
            static_assert(c == SAME, "no such writing cell");
        }
        // The cursor is taken only once the conversion is done, so an error signalled there leaves
        // the element unwritten.
        pos at_ = at(a);
        wr<Res>(at_, x);
        back(a, at_);
    }
}

static void store_domain(accessor* a) { fail_domain(a); }
static void store_nonce(accessor*) { fail_nonce(); }

// Keeps store_cell from being instantiated for D and N cells, which have no branch there.
template <unsigned Res, unsigned Val> static constexpr acc_routine store_entry() {
    if constexpr (store_cells[Res][Val] == D)
        return &store_domain;
    else if constexpr (store_cells[Res][Val] == N)
        return &store_nonce;
    else
        return &store_cell<Res, Val>;
}

// Only the 14 element types appear as columns; natural, integer and index exist as fetch targets
// alone.
#define STORE_ROW(r)                                                                              \
    {store_entry<r, 0>(),  store_entry<r, 1>(),  store_entry<r, 2>(),  store_entry<r, 3>(),       \
     store_entry<r, 4>(),  store_entry<r, 5>(),  store_entry<r, 6>(),  store_entry<r, 7>(),       \
     store_entry<r, 8>(),  store_entry<r, 9>(),  store_entry<r, 10>(), store_entry<r, 11>(),      \
     store_entry<r, 12>(), store_entry<r, 13>()}

const acc_routine store_table[ACC_TYPES][ACC_TYPES] = {
    STORE_ROW(0),  STORE_ROW(1),  STORE_ROW(2),  STORE_ROW(3),  STORE_ROW(4),
    STORE_ROW(5),  STORE_ROW(6),  STORE_ROW(7),  STORE_ROW(8),  STORE_ROW(9),
    STORE_ROW(10), STORE_ROW(11), STORE_ROW(12), STORE_ROW(13),
};
