// The one-pass scan of = ≠ ≡ ≢ ⍷ over simple character and integer data:
// every pair result is a Boolean, so each item is a map of {0,1} composed
// along the axis instead of the pair-by-pair quadratic pass.
#include "arrutil.h"
#include "elemread.h"
#include "error.h"
#include "interrupt_poll.h"
#include "root.h"
#include "scan_kernels.h"
#include "structural.h"
#include "tokens.h"

namespace {

// Element k of the argument as a number, or as a character marked apart:
// characters and numbers never match.
struct scalar_value {
    int64_t v;
    bool is_char;
};

bool readable_type(unsigned t) {
    switch (t) {
    case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32:
    case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: return true;
    default: return false;
    }
}

scalar_value value_at(const void* d, unsigned t, uint64_t k) {
    // Boolean, int8 to int32 or a character type here
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32) return {element_int(d, t, k), false};
    return {int64_t(element_char(d, t, k)), true};
}

// a f b for a scalar b that is the number 0 or 1 (the value of an earlier pair).
inline unsigned pair_with_bit(const scalar_value& a, unsigned b, unsigned negate) {
    return unsigned(!a.is_char && a.v == int64_t(b)) ^ negate;
}

// A map of {0,1} in two bits: bit 0 its value at 0, bit 1 its value at 1.
constexpr unsigned IDENTITY_MAP = 0b10;
inline unsigned apply_map(unsigned m, unsigned b) { return (m >> b) & 1; }
// m after g: the value of m at g's value.
inline unsigned compose(unsigned m, unsigned g) { return apply_map(m, g & 1) | apply_map(m, (g >> 1) & 1) << 1; }

}  // namespace

// Element j of a column is x0 f (x1 f (... f (x[j-1] f x[j]))). Every pair
// gives 0 or 1, so with g_k the map b ↦ x_k f b the element is
// (g_0 ∘ … ∘ g_(j-2)) applied to x[j-1] f x[j]: one composition per element.
// The first element of a column is the argument's own item.
int scan_equality_kernel(unsigned op, const scan_geometry& g, pocket** out) {
    if (op != TK_EQUAL && op != TK_NOT_EQUAL && op != TK_MATCH && op != TK_NOT_MATCH && op != TK_EPSILON_UNDERBAR)
        return 0;
    pocket* a = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(a);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !readable_type(t)) return 0;
    unsigned negate = op == TK_NOT_EQUAL || op == TK_NOT_MATCH;
    unsigned rank = pocket_rank(a);
    temps_node z;
    temps_push(&z, pocket_alloc_shaped(ET_NESTED, rank, as_pocket(Rarg.pocket)->w));
    word bits[2] = {g_root[RW_ZERO], g_root[RW_ONE]};
    uint64_t length = g.block / g.pitch, done = 0;  // done: for the interrupt checks
    // the Booleans first: nothing allocates, so the addresses stay
    {
        const void* d = pocket_data(as_pocket(Rarg.pocket));
        word* items = static_cast<word*>(pocket_data(as_pocket(z.pocket)));
        for (uint64_t w = 0; w < g.n; w += g.block) {
            for (uint64_t c = 0; c < g.pitch; c++) {
                interrupt_poll_every(++done, "op", __LINE__);
                unsigned m = IDENTITY_MAP;
                scalar_value prev = value_at(d, t, w + c);
                for (uint64_t j = 1; j < length; j++) {
                    interrupt_poll_every(++done, "op", __LINE__);
                    uint64_t p = w + c + j * g.pitch;
                    scalar_value x = value_at(d, t, p);
                    unsigned pair = unsigned(prev.is_char == x.is_char && prev.v == x.v) ^ negate;
                    word r = bits[apply_map(m, pair)];
                    add_ref(as_pocket(r));
                    items[p] = r;
                    // g_(j-1) joins the composition for the next element
                    m = compose(m, pair_with_bit(prev, 0, negate) | pair_with_bit(prev, 1, negate) << 1);
                    prev = x;
                }
            }
        }
    }
    // then each column's first item, made from the argument
    for (uint64_t w = 0; w < g.n; w += g.block) {
        for (uint64_t c = 0; c < g.pitch; c++) {
            interrupt_poll_every(w + c + 1, "op", __LINE__);
            temps_node item;
            temps_push(&item, nullptr);
            array_item_at(&item.pocket, as_pocket(Rarg.pocket), w + c);
            temps_pop(&item);
            static_cast<word*>(pocket_data(as_pocket(z.pocket)))[w + c] = item.pocket;
        }
    }
    nested_content_kind(&z.pocket);
    temps_pop(&z);
    *out = as_pocket(z.pocket);
    return 1;
}
