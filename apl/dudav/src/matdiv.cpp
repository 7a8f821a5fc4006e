// Matrix divide and matrix inverse (⌹): argument checks, the working type,
// the work matrix built in the result array (normal equations for tall
// systems) and the solve in place.
#include <cstring>
#include "matalg.h"
#include "matalg_template.h"
#include "../../../kernels/dense_lu.h"
#include "accessor.h"
#include "arith.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "sysvars.h"

namespace {

[[noreturn]] void fail(uint32_t n, int line) { signal_error(n, 0, 0, "darith", line); }

bool simple_numeric(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC);
}

// Rows and columns of an argument read as a matrix (a vector is a column).
void matrix_extent(pocket* p, uint64_t* rows, uint64_t* cols) {
    // A scalar reads as 1 by 1 and a vector of n as n by 1. Higher ranks must be rejected
    // beforehand, since their further axes would be ignored.
    unsigned r = pocket_rank(p);
    *rows = r == 0 ? 1 : p->w[0];
    *cols = r == 2 ? p->w[1] : 1;
}

// R's rows (from its accessor) into the work matrix, each followed by L's row
// or the identity row.
template <class E> void divide_setup_square(typename E::T* out, uint64_t r, uint64_t e, bool with_left) {
    using T = typename E::T;
    // Both accessors must stand at their first element, because each call delivers the next one in
    // row order. With r = 2 and e = 1 the rows become R0 R1 L0 and R2 R3 L1, so this loop order
    // cannot be changed.
    uint64_t w = r + e;
    for (uint64_t i = 0; i < r; i++) {
        T* row = out + i * w;
        for (uint64_t j = 0; j < r; j++) {
            right_accessor.routine(&right_accessor);
            row[j] = acc_get<T>(right_accessor);
        }
        for (uint64_t j = 0; j < e; j++) {
            if (with_left) {
                left_accessor.routine(&left_accessor);
                row[r + j] = acc_get<T>(left_accessor);
            } else {
                row[r + j] = i == j ? E::one() : E::zero();
            }
        }
    }
}

// The normal equations of a tall system: Rᴴ R beside Rᴴ L (or Rᴴ).
template <class E>
void divide_setup_tall(typename E::T* out, const typename E::T* R, const typename E::T* L, uint64_t r, uint64_t c,
                       uint64_t e) {
    using T = typename E::T;
    // For R the column 1 2 3 and L the column 2 4 6, the work row is 14 28, whose solution is 2.
    uint64_t w = c + e;
    for (uint64_t i = 0; i < c; i++) {
        matalg_poll();
        // Only the upper triangle is summed; the product is Hermitian, so the conjugate of each
        // sum fills the mirrored cell.
        for (uint64_t j = i; j < c; j++) {
            T s = E::zero();
            for (uint64_t k = 0; k < r; k++) s = E::add(s, E::mul(E::conj(R[k * c + i]), R[k * c + j]));
            out[i * w + j] = s;
            out[j * w + i] = E::conj(s);
        }
        for (uint64_t j = 0; j < e; j++) {
            if (L) {
                T s = E::zero();
                for (uint64_t k = 0; k < r; k++) s = E::add(s, E::mul(E::conj(R[k * c + i]), L[k * e + j]));
                out[i * w + c + j] = s;
            } else {
                // Without L the right side is the identity, with e equal to r, so the product is
                // just the conjugate transpose and needs no summing.
                out[i * w + c + j] = E::conj(R[j * c + i]);
            }
        }
    }
}

// The solve overwrites the work matrix, and its answer must end up packed at the front, because
// matrix_divide keeps only the first c × e elements.
template <class E> bool solve_work(pocket* z, uint64_t c, uint64_t w, pocket* scales) {
    auto* a = static_cast<typename E::T*>(pocket_data(z));
    auto* s = static_cast<typename E::S*>(pocket_data(scales));
    return matalg_solve<E>(a, c, w, s, 1);
}

// float64: the blocked elimination once the system is large enough.
bool solve_work_f64(pocket* z, uint64_t c, uint64_t w, pocket* scales) {
    double* a = static_cast<double*>(pocket_data(z));
    double* s = static_cast<double*>(pocket_data(scales));
    if (c < DENSE_LU_MIN_ORDER || !dense_lu_available()) return matalg_solve<mat_f64>(a, c, w, s, 1);
    // The shortcut may finish the whole job, so it is tried before any scaling. Otherwise the row
    // scales must be computed first, as the dense solver takes both them and the doubled value.
    if (matalg_lower_shortcut<mat_f64>(a, c, w, 1)) return true;
    int doubled = matalg_row_scales<mat_f64>(a, c, w, c, s);
    return dense_lu_solve(a, c, w, s, doubled) != 0;
}

}  // namespace

// The I-beams live beside ⌹, which every program links.
static const int matalg_ibeams_ready = (matalg_ibeams_install(), 1);

// Arguments are checked before the old result is released: domain and rank of R, then those of L,
// then the lengths. The work matrix is then built in Rslt, solved in place and cut down to the
// answer.
void matrix_divide() {
    bool with_left = is_pocket_word(Larg.pocket);
    pocket* R = as_pocket(Rarg.pocket);
    if (!pocket_is_array(R) || !simple_numeric(R)) fail(ERR_DOMAIN, 1148);
    if (pocket_rank(R) > 2) fail(ERR_RANK, 1154);
    unsigned rank_r = pocket_rank(R), rank_l = 0;
    uint64_t r, c, rl, e;
    matrix_extent(R, &r, &c);
    // One complex argument makes the whole computation complex. Decimal is chosen later, only for
    // non-complex arguments under 1287.
    unsigned type = pocket_type(R) == ET_CMPX ? ET_CMPX : ET_FLOAT64;
    if (with_left) {
        pocket* L = as_pocket(Larg.pocket);
        if (!pocket_is_array(L) || !simple_numeric(L)) fail(ERR_DOMAIN, 1166);
        if (pocket_rank(L) > 2) fail(ERR_RANK, 1170);
        rank_l = pocket_rank(L);
        matrix_extent(L, &rl, &e);
        if (pocket_type(L) == ET_CMPX) type = ET_CMPX;
    } else {
        rl = r;
        e = r;
    }
    // Both sides need the same number of rows, and R may not be wider than tall: 3 by 2 is
    // accepted, 2 by 3 is a LENGTH ERROR.
    if (rl != r || r < c) fail(ERR_LENGTH, 1185);
    if (type != ET_CMPX && current_fr() == 1287) type = ET_DECF_DPD;
    // Room for the coefficients and right sides together, more than the answer needs; the product
    // is checked for overflow.
    uint64_t room = checked_multiply(c, c + e);

    // result shape: (1↓⍴R),(1↓⍴L), the identity standing for a monadic L
    uint64_t shape[2];
    unsigned rank = 0;
    if (rank_r == 2) shape[rank++] = c;
    // A 5 by 3 R with a 5 by 2 L gives 3 by 2, and with a vector L just 3. A vector R of 5 alone
    // gives 5, while a scalar R alone gives a scalar.
    if (with_left ? rank_l == 2 : rank_r >= 1) shape[rank++] = e;

    // Clears conditions left by earlier arithmetic, so the check at the end sees only what this
    // division raised.
    fp_flags_take();
    dec_take_status();
    // The shape is already that of the answer while the data area holds the larger work matrix;
    // the two agree only after the truncation below.
    pocket* z = pocket_alloc(type, rank, room);
    for (unsigned k = 0; k < rank; k++) z->w[k] = shape[k];
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    temps_node hold_scales;
    // One scale per row of the system. Complex systems use real float64 scales.
    temps_push(&hold_scales, pocket_alloc(type == ET_DECF_DPD ? ET_DECF_DPD : ET_FLOAT64, 1, c));

    // A square system is read once in order, so elements stream straight from the accessors
    // without converted copies.
    if (r == c) {
        acc_init(&right_accessor, &Rarg.pocket, 0);
        acc_set_target(&right_accessor, &Rarg.pocket, type, 0);
        if (with_left) {
            acc_init(&left_accessor, &Larg.pocket, 0);
            acc_set_target(&left_accessor, &Larg.pocket, type, 0);
        }
        void* out = pocket_data(as_pocket(Rslt.pocket));
        switch (type) {
        case ET_FLOAT64: divide_setup_square<mat_f64>(static_cast<double*>(out), r, e, with_left); break;
        case ET_CMPX: divide_setup_square<mat_cmpx>(static_cast<acc_complex*>(out), r, e, with_left); break;
        default: divide_setup_square<mat_dec>(static_cast<decQuad*>(out), r, e, with_left); break;
        }
    } else {
        temps_node hold_r, hold_l;
        // The normal equations revisit R for every pair of columns, so whole converted copies are
        // made. Data pointers are fetched only after both allocations.
        temps_push(&hold_r, matalg_converted(&Rarg.pocket, type));
        temps_push(&hold_l, with_left ? matalg_converted(&Larg.pocket, type) : nullptr);
        void* out = pocket_data(as_pocket(Rslt.pocket));
        const void* rd = pocket_data(as_pocket(hold_r.pocket));
        const void* ld = with_left ? pocket_data(as_pocket(hold_l.pocket)) : nullptr;
        switch (type) {
        case ET_FLOAT64:
            divide_setup_tall<mat_f64>(static_cast<double*>(out), static_cast<const double*>(rd),
                                       static_cast<const double*>(ld), r, c, e);
            break;
        case ET_CMPX:
            divide_setup_tall<mat_cmpx>(static_cast<acc_complex*>(out), static_cast<const acc_complex*>(rd),
                                        static_cast<const acc_complex*>(ld), r, c, e);
            break;
        default:
            divide_setup_tall<mat_dec>(static_cast<decQuad*>(out), static_cast<const decQuad*>(rd),
                                       static_cast<const decQuad*>(ld), r, c, e);
            break;
        }
        temps_pop(&hold_l);
        release_slot(&hold_l.pocket);
        temps_pop(&hold_r);
        release_slot(&hold_r.pocket);
    }
    Rarg.accessor = 0;
    Larg.accessor = 0;

    pocket* work = as_pocket(Rslt.pocket);
    pocket* scales = as_pocket(hold_scales.pocket);
    switch (type) {
    case ET_FLOAT64:
        if (!solve_work_f64(work, c, c + e, scales)) fail(ERR_DOMAIN, 1220);
        break;
    case ET_CMPX:
        if (!solve_work<mat_cmpx>(work, c, c + e, scales)) fail(ERR_DOMAIN, 1208);
        break;
    default:
        if (!solve_work<mat_dec>(work, c, c + e, scales)) fail(ERR_DOMAIN, 1214);
        break;
    }
    // The arguments are given up only once the solve has succeeded; a failed solve signals with
    // them still in place.
    release_register(Rarg);
    release_register(Larg);
    work = as_pocket(Rslt.pocket);
    // Drops the unused tail of the work area. With c = 3 and e = 1, 12 elements shrink to 3.
    pocket_truncate_words(pw(work), pocket_size_words(type, rank, c * e));
    temps_pop(&hold_scales);
    release_slot(&hold_scales.pocket);
    // Each working type has its own status source, so only the matching one is consulted; any
    // condition it reports becomes a DOMAIN ERROR.
    if (type == ET_DECF_DPD) {
        if (dec_take_status()) signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
    } else if (fp_flags_take()) {
        signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
    }
}

// A simple numeric array as a new array of the working type, its shape kept.
pocket* matalg_converted(word* slot, unsigned type) {
    pocket* src = as_pocket(*slot);
    unsigned rank = pocket_rank(src);
    // Missing axes count as 1, so a scalar has one element. The rank must not exceed 2, the size
    // of this array.
    uint64_t shape[2] = {rank > 0 ? src->w[0] : 1, rank > 1 ? src->w[1] : 1};
    uint64_t n = checked_multiply(shape[0], shape[1]);
    temps_node hold;
    temps_push(&hold, pocket_alloc(type, rank, n));
    pocket* z = as_pocket(hold.pocket);
    for (unsigned k = 0; k < rank; k++) z->w[k] = shape[k];
    // a conversion error leaves the new array to the error's clean-up
    matalg_read_elements(slot, type, pocket_data(z), n);
    // The reference leaves the temporaries list without being released, so the caller becomes the
    // owner.
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}

// The slot must be the first of at least three words, as with an argument register: the two behind
// the pocket are cleared after a converting read.
void matalg_read_elements(word* slot, unsigned type, void* out, uint64_t n) {
    pocket* src = as_pocket(*slot);
    unsigned size = element_type_table[type].bytes;
    // Data already in the working type is copied in one block, without touching the accessor or
    // the words behind the slot.
    if (pocket_kind_of(src) == KIND_SIMPLE_ARRAY && pocket_type(src) == type) {
        memcpy(out, pocket_data(src), n * size);
        return;
    }
    if (n == 0) return;
    // A single reader is shared by all calls and set up afresh each time, so one read must finish
    // before another starts.
    static accessor reader;
    acc_init(&reader, slot, 0);
    acc_set_target(&reader, slot, type, 0);
    uint8_t* o = static_cast<uint8_t*>(out);
    for (uint64_t i = 0; i < n; i++) {
        reader.routine(&reader);
        memcpy(o + i * size, &reader.value, size);
    }
    slot[1] = 0;
    slot[2] = 0;
}
