// The rank operator's match kernel: ≡ and ≢ of cells, comparing cells of one
// exact type byte for byte without enclosing them.
#include "rank_rows.h"
#include <cstring>
#include "match.h"
#include "pocket.h"
#include "root.h"
#include "structural.h"

namespace {

// Types whose equal values have equal bytes. Float64 is left out because it needs ⎕CT and has two
// zeros.
bool exact_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 ||
           (element_type_table[t].class_bits & ETC_CHAR);
}

}  // namespace

// `negate` is 0 for ≡ and 1 for ≢; a return of 0 leaves the registers as they were.
int rank_match_cells(int negate, unsigned a, unsigned b) {
    if (!is_pocket_word(Larg.pocket) || !pocket_is_array(as_pocket(Larg.pocket)) || !is_pocket_word(Rarg.pocket) ||
        !pocket_is_array(as_pocket(Rarg.pocket)))
        return 0;
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned p = pocket_rank(l), q = pocket_rank(r);
    // Both frames are empty, so there is one comparison and a scalar result, with any types
    // allowed.
    if (a == p && b == q) {
        int m = arrays_match(l, r) != negate;
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(shared_constant(m ? SC_ONE : SC_ZERO)));
        return 1;
    }
    unsigned lt = pocket_type(l), rt = pocket_type(r);
    uint64_t s = 1;
    if (a) for (unsigned i = p - a; i < p; i++) s *= l->w[i];
    else for (unsigned i = q - b; i < q; i++) s *= r->w[i];
    if (lt == ET_NESTED || rt == ET_NESTED) return 0;
    // memcmp needs Boolean cells to begin and end on byte boundaries: 16 items make 2 bytes, 12
    // are declined.
    if ((lt == ET_BOOLEAN || rt == ET_BOOLEAN) && s % 8) return 0;
    // Cells of different shape cannot match, whatever their types, so the zeroed result already
    // holds the answer and no data is read.
    bool same_shape = a == b;
    for (unsigned i = 0; same_shape && i < a; i++) same_shape = l->w[p - a + i] == r->w[q - b + i];
    bool exact = lt == rt && exact_type(lt);
    // tolerant or mixed types compare as the general definition does
    if (same_shape && !exact) return 0;
    // After the frame check the frames are equal or one is empty, so the longer one shapes the
    // result.
    bool left_frame = p - a >= q - b;
    pocket* fr = left_frame ? l : r;
    unsigned frank = left_frame ? p - a : q - b;
    uint64_t shape[16], n = 1;
    for (unsigned i = 0; i < frank; i++) n *= (shape[i] = fr->w[i]);
    pocket* z = pocket_alloc_shaped(ET_BOOLEAN, frank, shape);
    uint8_t* zd = static_cast<uint8_t*>(pocket_data(z));
    memset(zd, 0, (n + 7) / 8);
    if (same_shape && n) {
        // the allocation may have moved the arguments
        l = as_pocket(Larg.pocket);
        r = as_pocket(Rarg.pocket);
        uint64_t bytes = lt == ET_BOOLEAN ? s / 8 : s * element_type_table[lt].bytes;
        const uint8_t* ld = static_cast<const uint8_t*>(pocket_data(l));
        const uint8_t* rd = static_cast<const uint8_t*>(pocket_data(r));
        // A step of 0 compares the single cell of an empty frame with each cell of the other side.
        // Empty cells have 0 bytes and compare equal.
        uint64_t lstep = p - a ? bytes : 0, rstep = q - b ? bytes : 0;
        for (uint64_t i = 0; i < n; i++)
            if (memcmp(ld + i * lstep, rd + i * rstep, bytes) == 0) zd[i >> 3] |= uint8_t(0x80 >> (i & 7));
    }
    if (negate) {
        for (uint64_t i = 0; i < (n + 7) / 8; i++) zd[i] = uint8_t(~zd[i]);
        // The flip also set the padding bits, which are cleared again: for n = 10 the last byte is
        // masked with 0xC0, keeping its top two bits.
        if (n % 8) zd[n / 8] &= uint8_t(0xFF00 >> (n % 8));
    }
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}
