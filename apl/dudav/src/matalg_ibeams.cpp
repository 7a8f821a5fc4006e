// The matrix-algebra I-beams 8410 to 8419: echelon form, LU, QR, singular
// value and eigen decompositions and the determinant. Each reads its argument
// as a matrix, builds its result arrays and runs a kernel on them in place.
#include <cstring>
#include "matalg.h"
#include "matalg_eigen.h"
#include "matalg_svd.h"
#include "matalg_template.h"
#include "arith.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"
#include "sysvars.h"

namespace {

// Runs the matrix kernels on Rarg in one of three working types: double, complex or decimal.
// Results are placed in Rslt and work space on the temporaries stack, so that each array has an
// owner while later ones are allocated; kernels take raw addresses, which are therefore fetched
// after those allocations. The decompositions fill a nested vector item by item and lift the
// items' marks at the end. Arithmetic flags are cleared before the work and checked after it, so
// an overflow inside a kernel surfaces as an error once the scratch arrays are gone.
[[noreturn]] void fail(uint32_t n, int line) { signal_error(n, 0, 0, "darith", line); }

// The rank is the argument's own, while m and n are its extent as a matrix: a scalar has rank 0
// and is 1 × 1.
struct matrix_arg {
    unsigned rank, type;
    uint64_t m, n;
};

// The argument's extent (a vector is a row or a column) and working type.
matrix_arg read_arg(int rank_line, bool vector_is_row) {
    // A scalar keeps the 1 × 1 set here. A five-element vector becomes 1 × 5 or 5 × 1 as the
    // caller asks.
    pocket* A = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(A)) fail(ERR_DOMAIN, rank_line);
    matrix_arg a{pocket_rank(A), ET_FLOAT64, 1, 1};
    if (a.rank > 2) fail(ERR_RANK, rank_line);
    if (a.rank == 2) {
        a.m = A->w[0];
        a.n = A->w[1];
    } else if (a.rank == 1) {
        (vector_is_row ? a.n : a.m) = A->w[0];
    }
    // The product is discarded; the call is made for its check, since callers go on to multiply
    // the two extents unchecked.
    checked_multiply(a.m, a.n);
    // Complex data wins over the ⎕FR setting, so a complex argument is worked in binary even under
    // 1287.
    if (pocket_type(A) == ET_CMPX)
        a.type = ET_CMPX;
    else if (current_fr() == 1287)
        a.type = ET_DECF_DPD;
    return a;
}

// Taking the flags also resets them. Without this, a flag left by earlier arithmetic would be
// blamed on the kernel.
void status_clear() {
    fp_flags_take();
    dec_take_status();
}

// Infinities or NaNs made on the way, binary or decimal, are DOMAIN ERROR.
void status_check(unsigned type) {
    // The binary flags are tested for decimal work too; the decimal status is read for that type
    // alone.
    if (fp_flags_take()) signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
    if (type == ET_DECF_DPD && dec_take_status()) signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
}

pocket* new_matrix(unsigned type, uint64_t rows, uint64_t cols) { return pocket_alloc_matrix(type, rows, cols); }

// Booleans are packed from the high bit down, so a lone true is 0x80.
pocket* boolean_scalar(bool b) {
    pocket* p = pocket_alloc(ET_BOOLEAN, 0, 1);
    *static_cast<uint8_t*>(pocket_data(p)) = b ? 0x80 : 0;
    return p;
}

// The result: a nested vector in Rslt whose items are filled one by one; until
// then each item is the shared zero, so that the vector is always whole.
void result_vector(uint64_t k) {
    pocket* z = pocket_alloc(ET_NESTED, 1, k);
    z->w[0] = k;
    word* d = static_cast<word*>(pocket_data(z));
    // Each placeholder carries its own reference, which set_item gives back when it replaces the
    // item.
    for (uint64_t i = 0; i < k; i++) d[i] = as_word(add_ref(shared_zero()));
    release_register(Rslt);
    Rslt.pocket = as_word(z);
}
// Looked up from Rslt on every call, so no caller holds an address across a later allocation.
word* items() { return static_cast<word*>(pocket_data(as_pocket(Rslt.pocket))); }
// While the kernels work, the items are marked squeezed so that a compaction
// does not narrow them under the kernels' feet; finish_items lifts the mark.
void set_item(uint64_t i, pocket* p) {
    // The vector takes over the caller's reference to p. The new item is stored before the old one
    // is released, so the slot does not point at a released array in between.
    p->flags |= FLAG_SQUEEZED;
    word old = items()[i];
    items()[i] = as_word(p);
    release_slot(&old);
}
pocket* item(uint64_t i) { return as_pocket(items()[i]); }
// Callers have replaced every placeholder by now, so the shared zero's flags are not touched. It
// must follow the last kernel, or the protection would end too early.
void finish_items() {
    pocket* z = as_pocket(Rslt.pocket);
    for (uint64_t i = 0; i < z->w[0]; i++) item(i)->flags &= ~FLAG_SQUEEZED;
}
template <class T> T* item_data(uint64_t i) { return static_cast<T*>(pocket_data(item(i))); }

// A scratch array of n bytes held on the temporaries stack.
void scratch(temps_node* node, uint64_t bytes) { temps_push(node, pocket_alloc(ET_FLOAT64, 1, (bytes + 7) / 8)); }
template <class T> T* scratch_data(temps_node* node) { return static_cast<T*>(pocket_data(as_pocket(node->pocket))); }
// Nodes form a stack: callers release them in the reverse order of their pushes. The node leaves
// the stack before its array is released.
void scratch_release(temps_node* node) {
    temps_pop(node);
    release_slot(&node->pocket);
}

// Scales are real magnitudes, so complex rows need 8 bytes each, like doubles, and decimal rows
// 16.
unsigned scale_bytes(unsigned type) { return type == ET_DECF_DPD ? 16 : 8; }

// Shrinks an array in place to a new shape.
void reshape_smaller(pocket* p, unsigned rank, const uint64_t* shape) {
    // Elements are not moved. The kept ones must already be packed row by row at the front for the
    // new shape, and the new count must not exceed the old.
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; k++) n *= shape[k];
    pocket_truncate_words(pw(p), pocket_size_words(pocket_type(p), pocket_rank(p), n));
    for (unsigned k = 0; k < rank && k < pocket_rank(p); k++) p->w[k] = shape[k];
}

// ---- 8410 ----
void mat_row_echelon() {
    // A vector is a row here, unlike in the LU, QR and singular value entries, where it is a
    // column.
    matrix_arg a = read_arg(1099, true);
    status_clear();
    pocket* z = matalg_converted(&Rarg.pocket, a.type);
    // The converted copy goes into Rslt before the scratch allocation, so that the register owns
    // it by then. The kernel overwrites it in place, leaving Rarg alone.
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    temps_node sc;
    scratch(&sc, a.m * scale_bytes(a.type));
    void* d = pocket_data(as_pocket(Rslt.pocket));
    switch (a.type) {
    case ET_FLOAT64: matalg_solve<mat_f64>(static_cast<double*>(d), a.m, a.n, scratch_data<double>(&sc), 0); break;
    case ET_CMPX: matalg_solve<mat_cmpx>(static_cast<acc_complex*>(d), a.m, a.n, scratch_data<double>(&sc), 0); break;
    default: matalg_solve<mat_dec>(static_cast<decQuad*>(d), a.m, a.n, scratch_data<decQuad>(&sc), 0); break;
    }
    scratch_release(&sc);
    status_check(a.type);
}

// ---- 8411, 8412 ----
template <class E> bool run_lu(bool with_p, uint64_t m, uint64_t n, temps_node* work, temps_node* sc, temps_node* perm) {
    using T = typename E::T;
    // Item 1 enters as the converted argument and is overwritten with a factor; item 0 receives
    // the m × m factor. The work array is passed when no permutation is returned.
    return matalg_lu<E>(item_data<T>(0), item_data<T>(1), with_p ? nullptr : scratch_data<T>(work), with_p, m, n,
                        scratch_data<typename E::S>(sc), scratch_data<uint64_t>(perm));
}

void mat_lu(bool with_p) {
    matrix_arg a = read_arg(1247, false);
    status_clear();
    result_vector(with_p ? 3 : 2);
    set_item(1, matalg_converted(&Rarg.pocket, a.type));
    set_item(0, new_matrix(a.type, a.m, a.m));
    temps_node work, sc, perm;
    // With a permutation the kernel gets a null work pointer, so 8 bytes merely keep the pushes
    // and releases the same in both cases.
    scratch(&work, with_p ? 8 : checked_multiply(a.m * a.m, element_type_table[a.type].bytes));
    scratch(&sc, a.m * scale_bytes(a.type));
    scratch(&perm, a.m * 8);
    bool ok;
    switch (a.type) {
    case ET_FLOAT64: ok = run_lu<mat_f64>(with_p, a.m, a.n, &work, &sc, &perm); break;
    case ET_CMPX: ok = run_lu<mat_cmpx>(with_p, a.m, a.n, &work, &sc, &perm); break;
    default: ok = run_lu<mat_dec>(with_p, a.m, a.n, &work, &sc, &perm); break;
    }
    // The kernel's refusal becomes DOMAIN ERROR; the type selects just the reported line.
    if (!ok) fail(ERR_DOMAIN, a.type == ET_FLOAT64 ? 1323 : a.type == ET_CMPX ? 1305 : 1314);
    if (with_p) {
        pocket* P = new_matrix(ET_BOOLEAN, a.m, a.m);
        uint8_t* bits = static_cast<uint8_t*>(pocket_data(P));
        // The loop below sets ones and writes no zeros, so the bits must start clear.
        memset(bits, 0, (a.m * a.m + 7) / 8);
        const uint64_t* pv = scratch_data<uint64_t>(&perm);
        for (uint64_t j = 0; j < a.m; j++) {
            // Row j has its one in column pv[j]. With m = 3, j = 1 and pv[1] = 2, k is 5, which is
            // mask 0x04 in byte 0.
            uint64_t k = j * a.m + pv[j];
            bits[k / 8] |= uint8_t(0x80 >> (k % 8));
        }
        set_item(2, P);
    }
    scratch_release(&perm);
    scratch_release(&sc);
    scratch_release(&work);
    finish_items();
    status_check(a.type);
}

// ---- 8413, 8414 ----
void mat_qr(bool economy) {
    matrix_arg a = read_arg(1346, false);
    // This also rejects an empty vector, which reads as 0 × 1.
    if (a.m < a.n) fail(ERR_DOMAIN, 1352);
    status_clear();
    result_vector(2);
    set_item(1, matalg_converted(&Rarg.pocket, a.type));
    // Q is allocated m × m even for the economy form and cut down after the kernel has run.
    set_item(0, new_matrix(a.type, a.m, a.m));
    switch (a.type) {
    case ET_FLOAT64: matalg_qr<mat_f64>(item_data<double>(0), item_data<double>(1), a.m, a.n, economy); break;
    case ET_CMPX:
        matalg_qr<mat_cmpx>(item_data<acc_complex>(0), item_data<acc_complex>(1), a.m, a.n, economy);
        break;
    default: matalg_qr<mat_dec>(item_data<decQuad>(0), item_data<decQuad>(1), a.m, a.n, economy); break;
    }
    // A 5 × 2 argument ends with Q cut from 5 × 5 to 5 × 2 and R from 5 × 2 to 2 × 2. R has kept
    // the argument's rank, so a vector's R becomes a one-element vector and a scalar's needs no
    // change.
    if (economy) {
        uint64_t q[2] = {a.m, a.n};
        reshape_smaller(item(0), 2, q);
        pocket* R = item(1);
        if (pocket_rank(R) == 2) {
            uint64_t r[2] = {a.n, a.n};
            reshape_smaller(R, 2, r);
        } else if (pocket_rank(R) == 1) {
            uint64_t r[1] = {a.n};
            reshape_smaller(R, 1, r);
        }
    }
    finish_items();
    status_check(a.type);
}

// ---- 8415, 8416 ----
template <class E> bool run_svd(uint64_t m, uint64_t n, temps_node* rec, uint64_t* rank) {
    using T = typename E::T;
    // The converted argument in item 1 is replaced by S; items 0 and 2 receive U and V. A null
    // rank pointer asks for the full form.
    return matalg_svd<E>(item_data<T>(0), item_data<T>(1), item_data<T>(2), m, n,
                         scratch_data<norm_sort_record<typename E::S>>(rec), rank);
}

void mat_svd(bool economy) {
    matrix_arg a = read_arg(1424, false);
    status_clear();
    result_vector(4);
    set_item(1, matalg_converted(&Rarg.pocket, a.type));
    if (economy && pocket_rank(item(1)) != 2) {
        // the economy S is a matrix whatever the argument's rank
        pocket* M = new_matrix(a.type, a.m, a.n);
        // A vector's elements are already in the row order of an m × 1 matrix, so a plain copy
        // serves. The source is still item 1, which set_item then releases.
        memcpy(pocket_data(M), pocket_data(item(1)), a.m * a.n * element_type_table[a.type].bytes);
        set_item(1, M);
    }
    set_item(0, new_matrix(a.type, a.m, a.m));
    set_item(2, new_matrix(a.type, a.n, a.n));
    temps_node rec;
    // The sort records must cover the longer side, whichever way the matrix lies.
    uint64_t count = a.m > a.n ? a.m : a.n;
    scratch(&rec, checked_multiply(count, a.type == ET_DECF_DPD ? 48 : 32));
    uint64_t k = 0;
    bool converged;
    switch (a.type) {
    case ET_FLOAT64: converged = run_svd<mat_f64>(a.m, a.n, &rec, economy ? &k : nullptr); break;
    case ET_CMPX: converged = run_svd<mat_cmpx>(a.m, a.n, &rec, economy ? &k : nullptr); break;
    default: converged = run_svd<mat_dec>(a.m, a.n, &rec, economy ? &k : nullptr); break;
    }
    scratch_release(&rec);
    // The kernel's k sets the kept size: for a 4 × 3 argument and k = 2, the items become 4 × 2, 2
    // × 2 and 3 × 2.
    if (economy) {
        uint64_t u[2] = {a.m, k}, s[2] = {k, k}, v[2] = {a.n, k};
        reshape_smaller(item(0), 2, u);
        reshape_smaller(item(1), 2, s);
        reshape_smaller(item(2), 2, v);
    }
    // Failure to converge is reported to the user as a 0 in the last item, not as an error.
    set_item(3, boolean_scalar(converged));
    finish_items();
    status_check(a.type);
}

// ---- 8417, 8418 ----
void mat_eigen(bool with_vectors) {
    pocket* A = as_pocket(Rarg.pocket);
    if (!pocket_is_array(A)) fail(ERR_DOMAIN, 1909);
    unsigned rank = pocket_rank(A);
    if (rank > 2) fail(ERR_RANK, 1907);
    uint64_t n = 1;
    if (rank == 2) {
        // A matrix must be square; a scalar or one-element vector passes as 1 × 1.
        if (A->w[0] != A->w[1]) fail(ERR_DOMAIN, 1909);
        n = A->w[0];
    } else if (rank == 1) {
        if (A->w[0] == 0) {
            result_vector(2);
            pocket* v = pocket_alloc(ET_CMPX, 1, 0);
            v->w[0] = 0;
            set_item(0, v);
            set_item(1, new_matrix(ET_CMPX, 0, 0));
            finish_items();
            return;
        }
        if (A->w[0] != 1) fail(ERR_DOMAIN, 1912);
    }
    uint64_t nn = checked_multiply(n, n);
    // The work is in complex doubles whatever ⎕FR says, so there is no decimal status to clear.
    fp_flags_take();
    result_vector(with_vectors ? 3 : 2);
    // The eigenvalue vector starts with n × n elements because it doubles as the solver's matrix.
    // The solver leaves the eigenvalues in the first n, and the rest is cut off below: for n = 3,
    // nine elements shrink to three.
    pocket* values = pocket_alloc(ET_CMPX, 1, nn);
    values->w[0] = nn;
    set_item(0, values);
    matalg_read_elements(&Rarg.pocket, ET_CMPX, pocket_data(item(0)), nn);
    if (with_vectors) set_item(1, new_matrix(ET_CMPX, n, n));
    temps_node w1, w2;
    temps_push(&w1, pocket_alloc(ET_CMPX, 1, nn));
    temps_push(&w2, pocket_alloc(ET_CMPX, 1, nn));
    // A null first argument skips all eigenvector work. The addresses are taken here, after the
    // last allocation the solver depends on.
    bool converged = eigen_solve(with_vectors ? item_data<acc_complex>(1) : nullptr, item_data<acc_complex>(0),
                                 scratch_data<acc_complex>(&w1), scratch_data<acc_complex>(&w2), n);
    scratch_release(&w2);
    scratch_release(&w1);
    uint64_t shape[1] = {n};
    reshape_smaller(item(0), 1, shape);
    set_item(with_vectors ? 2 : 1, boolean_scalar(converged));
    finish_items();
    status_check(ET_CMPX);
}

// ---- 8419 ----
template <class E> typename E::T determinant(uint64_t n, temps_node* a, temps_node* sc, temps_node* u, temps_node* v,
                                             temps_node* rec) {
    using T = typename E::T;
    using S = typename E::S;
    T* A = scratch_data<T>(a);
    S* scales = scratch_data<S>(sc);
    // Up to order 5 the determinant is computed directly. Beyond that it is the product of the
    // singular values, with the sign or phase taken from U and V.
    if (n <= 5) return matalg_det<E>(A, n, scales);
    T* U = scratch_data<T>(u);
    T* V = scratch_data<T>(v);
    matalg_svd<E>(U, A, V, n, n, scratch_data<norm_sort_record<S>>(rec), nullptr);
    T du = matalg_det<E>(U, n, scales), dv = matalg_det<E>(V, n, scales);
    T sign;
    if constexpr (E::type == ET_CMPX) {
        // det A = det U × ΠS × conj(det V)
        acc_complex p = complex_multiply(du, complex_conjugate(dv));
        // U and V are unitary, so p should have magnitude 1; dividing by its magnitude removes
        // rounding error and keeps the phase.
        double mag = complex_magnitude(p);
        sign = acc_complex{p.re / mag, p.im / mag};
    } else if constexpr (E::type == ET_DECF_DPD) {
        sign = dec_is_positive(dec_mul(du, dv)) ? E::one() : E::neg(E::one());
    } else {
        // Just the sign of du × dv is used, so rounding in the two determinants does not reach the
        // result.
        sign = du * dv > 0 ? 1.0 : -1.0;
    }
    T d = sign;
    // A's diagonal now holds the singular values. With 3, 2, 1, 1, 1, 1 and sign -1 the result is
    // -6.
    for (uint64_t i = 0; i < n; i++) d = E::mul(d, A[i * n + i]);
    return d;
}

void mat_det() {
    pocket* A = as_pocket(Rarg.pocket);
    if (!pocket_is_array(A)) fail(ERR_DOMAIN, 1998);
    unsigned rank = pocket_rank(A);
    if (rank > 2) fail(ERR_RANK, 1993);
    uint64_t n = 1;
    if (rank == 2) {
        // Non-square matrices are refused here, and below so are vectors of other than one
        // element, the empty one included.
        if (A->w[0] != A->w[1]) fail(ERR_DOMAIN, 1998);
        n = A->w[0];
    } else if (rank == 1 && A->w[0] != 1) {
        fail(ERR_DOMAIN, 1998);
    }
    matrix_arg a{rank, ET_FLOAT64, n, n};
    if (pocket_type(A) == ET_CMPX)
        a.type = ET_CMPX;
    else if (current_fr() == 1287)
        a.type = ET_DECF_DPD;
    uint64_t nn = checked_multiply(n, n);
    unsigned bytes = element_type_table[a.type].bytes;
    status_clear();
    temps_node ta, sc, u, v, rec;
    // The kernels overwrite their input, so they get a flat copy and Rarg stays intact.
    temps_push(&ta, pocket_alloc(a.type, 1, nn));
    matalg_read_elements(&Rarg.pocket, a.type, pocket_data(as_pocket(ta.pocket)), nn);
    scratch(&sc, n * scale_bytes(a.type));
    bool big = n > 5;
    scratch(&u, big ? nn * bytes : 8);
    scratch(&v, big ? nn * bytes : 8);
    scratch(&rec, big ? n * (a.type == ET_DECF_DPD ? 48 : 32) : 8);
    pocket* z = pocket_alloc(a.type, 0, 1);
    release_register(Rslt);
    // The result's register owns z before the value is computed and stored through out.
    Rslt.pocket = as_word(z);
    void* out = pocket_data(z);
    switch (a.type) {
    case ET_FLOAT64: *static_cast<double*>(out) = determinant<mat_f64>(n, &ta, &sc, &u, &v, &rec); break;
    case ET_CMPX: *static_cast<acc_complex*>(out) = determinant<mat_cmpx>(n, &ta, &sc, &u, &v, &rec); break;
    default: *static_cast<decQuad*>(out) = determinant<mat_dec>(n, &ta, &sc, &u, &v, &rec); break;
    }
    scratch_release(&rec);
    scratch_release(&v);
    scratch_release(&u);
    scratch_release(&sc);
    scratch_release(&ta);
    status_check(a.type);
}

// The dispatcher's entries take no arguments, so each wrapper fixes the flag: 8411 returns the
// permutation, 8414 and 8416 the economy forms, and 8417 the eigenvectors.
void ib8410() { mat_row_echelon(); }
void ib8411() { mat_lu(true); }
void ib8412() { mat_lu(false); }
void ib8413() { mat_qr(false); }
void ib8414() { mat_qr(true); }
void ib8415() { mat_svd(false); }
void ib8416() { mat_svd(true); }
void ib8417() { mat_eigen(true); }
void ib8418() { mat_eigen(false); }
void ib8419() { mat_det(); }

}  // namespace

void matalg_ibeams_install() {
    ibeam_install(8410, ib8410);
    ibeam_install(8411, ib8411);
    ibeam_install(8412, ib8412);
    ibeam_install(8413, ib8413);
    ibeam_install(8414, ib8414);
    ibeam_install(8415, ib8415);
    ibeam_install(8416, ib8416);
    ibeam_install(8417, ib8417);
    ibeam_install(8418, ib8418);
    ibeam_install(8419, ib8419);
}
