// Tuning kernels that select, rearrange or enclose cells: major cells by an
// index array (9003, 9008, 9019, 9100-9102), elements of every row (9005,
// 9009), the enclosed cells of a rank (9078), byte reversal (9016), the
// transpose by gathering or scattering (9023), doubling (9048) and windows
// (9049). Indices are tested before anything is copied.
#include "enclose.h"
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "rank.h"
#include "util.h"

namespace {


// Every index of p lies in origin to origin+n-1 (p of an integer type).
bool indices_fit(pocket* p, int64_t origin, uint64_t n) {
    uint64_t c = pocket_element_count(p);
    for (uint64_t i = 0; i < c; i++) {
        int64_t x = kx_int_at(p, i) - origin;
        if (x < 0 || uint64_t(x) >= n) return false;
    }
    return true;
}

// The major cells of the array in `from` named by the indices in `by`
// (origin subtracted), shape (⍴I),1↓⍴X, into Rslt. Indices already tested.
void copy_major_cells(reg_slot& from, reg_slot& by, int64_t origin) {
    pocket* x = as_pocket(from.pocket);
    pocket* ix = as_pocket(by.pocket);
    unsigned ri = pocket_rank(ix), rx = pocket_rank(x);
    if (ri + rx - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < ri; k++) shape[k] = ix->w[k];
    uint64_t cell = 1;
    for (unsigned k = 1; k < rx; k++) shape[ri + k - 1] = x->w[k], cell = checked_multiply(cell, x->w[k]);
    checked_multiply(pocket_element_count(ix), cell);
    pocket* res = kx_result(kx_type(x), ri + rx - 1, shape);
    x = as_pocket(from.pocket);
    ix = as_pocket(by.pocket);
    uint64_t c = pocket_element_count(ix);
    for (uint64_t i = 0; i < c; i++)
        copy_elements(res, i * cell, x, uint64_t(kx_int_at(ix, i) - origin) * cell, cell);
}

// From every row of the left argument, the elements named by the right.
void copy_row_elements(int64_t origin) {
    pocket* x = kx_left();
    pocket* ix = kx_right();
    unsigned ri = pocket_rank(ix), rx = pocket_rank(x);
    if (ri + rx - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    uint64_t shape[MAX_RANK];
    uint64_t rows = 1, h = x->w[rx - 1];
    for (unsigned k = 0; k + 1 < rx; k++) shape[k] = x->w[k], rows = checked_multiply(rows, x->w[k]);
    for (unsigned k = 0; k < ri; k++) shape[rx - 1 + k] = ix->w[k];
    uint64_t c = pocket_element_count(ix);
    checked_multiply(rows, c);
    if (!indices_fit(ix, origin, h)) kx_fail(ERR_INDEX, __LINE__);
    pocket* res = kx_result(kx_type(x), ri + rx - 1, shape);
    x = kx_left();
    ix = kx_right();
    for (uint64_t r = 0; r < rows; r++)
        for (uint64_t i = 0; i < c; i++)
            copy_elements(res, r * c + i, x, r * h + uint64_t(kx_int_at(ix, i) - origin), 1);
}

// A simple index array of int8, int16 or int32.
bool index_type(pocket* p) {
    unsigned t = kx_array(p) ? kx_type(p) : ET_NESTED;
    return t == ET_INT8 || t == ET_INT16 || t == ET_INT32;
}

}  // namespace

// 9003: L[R;...] in the index origin.
void kx_major_cells() {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(l) || pocket_rank(l) == 0) kx_fail(ERR_RANK, __LINE__);
    if (!kx_simple(l)) kx_fail(ERR_DOMAIN, __LINE__);
    if (!index_type(r)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) + pocket_rank(l) - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    int64_t io = index_origin();
    if (!indices_fit(r, io, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    copy_major_cells(Larg, Rarg, io);
}

// 9008: as 9003 for a Boolean left argument.
void kx_bool_major_cells() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) == 0) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_array(r)) kx_fail(ERR_NONCE, __LINE__);
    if (pocket_rank(r) + pocket_rank(l) - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    if (!index_type(r)) kx_fail(ERR_NONCE, __LINE__);
    int64_t io = index_origin();
    if (!indices_fit(r, io, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    copy_major_cells(Larg, Rarg, io);
}

// 9005: from every row of L the elements named by R, in origin 0 only.
void kx_row_select() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) == 0) kx_fail(ERR_RANK, __LINE__);
    if (!kx_simple(l)) kx_fail(ERR_DOMAIN, __LINE__);
    unsigned size = kx_bytes(kx_type(l));
    if (size != 1 && size != 2 && size != 4 && size != 8) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!index_type(r)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) + pocket_rank(l) - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    int64_t io = index_origin();
    if (!indices_fit(r, io, l->w[pocket_rank(l) - 1])) kx_fail(ERR_INDEX, __LINE__);
    if (io != 0) kx_fail(ERR_NONCE, __LINE__);
    copy_row_elements(0);
}

// 9009: as 9005 for a Boolean left argument, in either origin.
void kx_bool_row_select() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) == 0) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_BOOLEAN)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!index_type(r)) kx_fail(ERR_DOMAIN, __LINE__);
    copy_row_elements(index_origin());
}

// 9100, 9101, 9102: the major cells of R named by the indices of L (origin
// 0); every variant tests its indices.
void kx_cell_select(int) {
    pocket* l = kx_need_left(__LINE__);
    if (!index_type(l)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_simple(r)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) == 0) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) == ET_BOOLEAN) {
        uint64_t cell = 1;
        for (unsigned k = 1; k < pocket_rank(r); k++) cell *= r->w[k];
        if (cell % 8) kx_fail(ERR_NONCE, __LINE__);
    }
    if (pocket_rank(l) + pocket_rank(r) - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    if (!indices_fit(l, 0, r->w[0])) kx_fail(ERR_INDEX, __LINE__);
    copy_major_cells(Rarg, Larg, 0);
}

// 9019: L[R;;...] in the index origin, for an integer index array.
void kx_first_axis_select() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_rank(l) == 0) kx_fail(ERR_RANK, __LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_simple(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(l) + pocket_rank(r) - 1 > MAX_RANK) kx_fail(ERR_LIMIT, __LINE__);
    int64_t io = index_origin();
    if (!indices_fit(r, io, l->w[0])) kx_fail(ERR_INDEX, __LINE__);
    if (kx_type(l) == ET_NESTED && pocket_element_count(r) == 0) kx_fail(ERR_NONCE, __LINE__);
    copy_major_cells(Larg, Rarg, io);
}

// 9078: the rank-k cells of R, each enclosed.
void kx_enclose_cells() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_array(l) || !kx_int_type(kx_type(l))) kx_fail(ERR_DOMAIN, __LINE__);
    int64_t k = kx_int_at(l, 0);
    if (k < -128 || k > 127) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    int64_t rank = kx_array(r) ? pocket_rank(r) : 0;
    int64_t cell = k > rank ? rank : k >= 0 ? k : rank + k < 0 ? 0 : rank + k;
    if (kx_array(r) && cell < rank) {
        uint64_t frame = 1, each = 1;
        for (int64_t a = 0; a < rank; a++) (a < rank - cell ? frame : each) *= r->w[a];
        if (frame == 0 || each == 0) kx_fail(ERR_NONCE, __LINE__);
    }
    enclose_cells(unsigned(cell));
}

// 9016: ⌽ of a one-byte vector whose length is a multiple of 4.
void kx_reverse_bytes() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_simple(r) || kx_bytes(kx_type(r)) != 1 || kx_type(r) == ET_BOOLEAN) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) != 1) kx_fail(ERR_DOMAIN, __LINE__);
    if (r->w[0] % 4) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = r->w[0];
    pocket* res = kx_result_vector(kx_type(r), n);
    const uint32_t* s = kx_data<uint32_t>(kx_right());
    uint32_t* d = kx_data<uint32_t>(res);
    for (uint64_t i = 0; i < n / 4; i++) d[i] = __builtin_bswap32(s[n / 4 - 1 - i]);
}

// 9023: ⍉ of a matrix of 1-, 2-, 4- or 8-byte simple elements, gathering by
// source rows (1) or scattering by result rows.
void kx_transpose() {
    pocket* l = kx_left();
    if (l && l != shared_zero() && l != shared_one()) kx_fail(ERR_DOMAIN, __LINE__);
    bool gather = l == shared_one();
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 2) kx_fail(ERR_RANK, __LINE__);
    unsigned t = kx_type(r), size = kx_bytes(t);
    // nested items would be copied without counting their references
    if (t == ET_NESTED || t == ET_BOOLEAN || (size != 1 && size != 2 && size != 4 && size != 8))
        kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t rows = r->w[0], cols = r->w[1];
    uint64_t shape[2] = {cols, rows};
    pocket* res = kx_result(t, 2, shape);
    const char* s = kx_data<char>(kx_right());
    char* d = kx_data<char>(res);
    if (gather) {
        for (uint64_t j = 0; j < cols; j++)
            for (uint64_t i = 0; i < rows; i++) memcpy(d + (j * rows + i) * size, s + (i * cols + j) * size, size);
    } else {
        for (uint64_t i = 0; i < rows; i++)
            for (uint64_t j = 0; j < cols; j++) memcpy(d + (j * rows + i) * size, s + (i * cols + j) * size, size);
    }
}

// 9048: every int32 element doubled, by adding (0) or shifting (1).
void kx_double() {
    pocket* l = kx_need_left(__LINE__);
    if (l != shared_zero() && l != shared_one()) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    bool shift = l == shared_one();
    uint64_t n = r->w[0];
    pocket* res = kx_result_vector(ET_INT32, n);
    const uint32_t* s = kx_data<uint32_t>(kx_right());
    uint32_t* d = kx_data<uint32_t>(res);
    if (shift)
        for (uint64_t i = 0; i < n; i++) d[i] = s[i] << 1;
    else
        for (uint64_t i = 0; i < n; i++) d[i] = s[i] + s[i];
}

// 9049: the windows of a consecutive elements of a simple vector.
void kx_windows() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_array(l) || pocket_element_count(l) != 1) kx_fail(ERR_LENGTH, __LINE__);
    if (!kx_int_type(kx_type(l))) kx_fail(ERR_DOMAIN, __LINE__);
    int64_t a = kx_int_at(l, 0);
    if (a == 0) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    if (!kx_simple(r)) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t c = r->w[0];
    if (a < 0 || uint64_t(a) > c + 1) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = c - uint64_t(a) + 1;
    uint64_t shape[2] = {n, uint64_t(a)};
    checked_multiply(n, uint64_t(a));
    pocket* res = a == 1 ? kx_result(kx_type(r), 1, shape) : kx_result(kx_type(r), 2, shape);
    r = kx_right();
    for (uint64_t i = 0; i < n; i++) copy_elements(res, i * uint64_t(a), r, i, uint64_t(a));
}
