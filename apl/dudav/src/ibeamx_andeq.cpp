// The inner product L ∧.= R by direct comparison (9001) and, for many rows
// and columns, through identity numbers of the rows (9002). Both test that the
// arguments conform before reading them.
#include "ibeamx.h"
#include "elemread.h"
#include "ibeamx_args.h"

namespace {

bool char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
// Boolean is left out because its elements are packed bits, which the typed pointers of
// compare_rows cannot index.
bool small_int_type(unsigned t) { return t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }

// Element i as a comparable value: characters as unsigned code points,
// integers signed, floats as themselves.
double value_at(pocket* p, uint64_t i) {
    // A double holds every code point and every integer of up to 32 bits exactly, so comparing two
    // of these values with == loses nothing when the element types differ.
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    if (char_type(t)) return element_char(d, t, i);
    if (t == ET_BOOLEAN || small_int_type(t)) return double(element_int(d, t, i));
    return static_cast<const double*>(d)[i];
}

// Row i of a starts at i * n, and column j of b is read with a stride of c. The scan stops at the
// first difference, so q reaches n only when all pairs agree; with n = 0 that holds at once and
// the bit is set. Only ones are written, so o must arrive cleared, as kx_result leaves a Boolean
// result.
template <class A, class B>
void compare_rows(const A* a, const B* b, uint64_t r, uint64_t n, uint64_t c, uint8_t* o) {
    for (uint64_t i = 0; i < r; i++)
        for (uint64_t j = 0; j < c; j++) {
            uint64_t q = 0;
            while (q < n && a[i * n + q] == b[q * c + j]) q++;
            if (q == n) kx_set_bit(o, i * c + j, 1);
        }
}

// Second step of the type choice: the caller has fixed A, and the element width of the right
// argument now fixes B. The chars flag must describe both arguments, because it picks unsigned or
// signed reading. An int8 of -1 read as uint8 would be 255 and would no longer equal an int16 of
// -1.
template <class A>
void compare_with(const A* a, pocket* rp, uint64_t r, uint64_t n, uint64_t c, uint8_t* o, bool chars) {
    const void* b = pocket_data(rp);
    switch (kx_bytes(pocket_type(rp))) {
    case 1:
        if (chars) compare_rows(a, static_cast<const uint8_t*>(b), r, n, c, o);
        else compare_rows(a, static_cast<const int8_t*>(b), r, n, c, o);
        break;
    case 2:
        if (chars) compare_rows(a, static_cast<const uint16_t*>(b), r, n, c, o);
        else compare_rows(a, static_cast<const int16_t*>(b), r, n, c, o);
        break;
    default:
        if (chars) compare_rows(a, static_cast<const uint32_t*>(b), r, n, c, o);
        else compare_rows(a, static_cast<const int32_t*>(b), r, n, c, o);
        break;
    }
}

}  // namespace

void kx_and_equal(int identity) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_simple(l) || !kx_simple(r)) kx_fail(ERR_DOMAIN, __LINE__);
    unsigned rl = pocket_rank(l), rr = pocket_rank(r);
    if (rl + rr > 2 + 15 || (rl && rr && rl + rr - 2 > 15)) kx_fail(ERR_LIMIT, __LINE__);
    // The common length is the last axis of the left or, if that is a scalar, the first axis of
    // the right; two scalars give 1.
    uint64_t n = rl ? l->w[rl - 1] : rr ? r->w[0] : 1;
    if (rl && rr && l->w[rl - 1] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    uint64_t rows = 1, cols = 1;
    // All left axes but the last are flattened into rows, and all right axes but the first into
    // columns. A left shape of 2 3 4 gives 6 rows of n = 4. Writing k + 1 < rl keeps the unsigned
    // bound from wrapping for a scalar.
    for (unsigned k = 0; k + 1 < rl; k++) rows *= l->w[k];
    for (unsigned k = 1; k < rr; k++) cols *= r->w[k];
    unsigned tl = kx_type(l), tr = kx_type(r);
    bool chars = char_type(tl) && char_type(tr);
    bool ints = small_int_type(tl) && small_int_type(tr);
    // The identity flag matters only for pairs that are neither both characters nor both small
    // integers, such as floats or Booleans. They are taken only with at least 41 rows and 41
    // columns.
    bool large = identity && rows > 40 && cols > 40;
    if (!chars && !ints && !large) return;  // an unhandled pair gives no result
    uint64_t shape[30];
    unsigned k = 0;
    for (unsigned a = 0; a + 1 < rl; a++) shape[k++] = l->w[a];
    for (unsigned a = 1; a < rr; a++) shape[k++] = r->w[a];
    pocket* res = kx_result(ET_BOOLEAN, k, shape);
    // The allocation in kx_result may move arrays on the heap, so both arguments are fetched from
    // their registers again before their data are read.
    l = kx_left();
    r = kx_right();
    uint8_t* o = kx_data<uint8_t>(res);
    // a scalar argument stands for a row or column of n equal elements
    bool expand = rl == 0 || rr == 0;
    if (!chars && !ints) {
        if (char_type(tl) != char_type(tr)) return;
        for (uint64_t i = 0; i < rows; i++)
            for (uint64_t j = 0; j < cols; j++) {
                uint64_t q = 0;
                while (q < n && value_at(l, rl ? i * n + q : 0) == value_at(r, rr ? q * cols + j : 0)) q++;
                if (q == n) kx_set_bit(o, i * cols + j, 1);
            }
        return;
    }
    // A scalar has one element, so its index is held at 0 while q runs. The typed loops below
    // would step past it. A scalar 5 against the vector 5 5 has n = 2, matches twice and gives 1.
    if (expand) {
        for (uint64_t i = 0; i < rows; i++)
            for (uint64_t j = 0; j < cols; j++) {
                uint64_t q = 0;
                while (q < n && value_at(l, rl ? i * n + q : 0) == value_at(r, rr ? q * cols + j : 0)) q++;
                if (q == n) kx_set_bit(o, i * cols + j, 1);
            }
        return;
    }
    const void* a = pocket_data(l);
    // First step of the type choice, by the width of the left elements. Only character and small
    // integer types get this far, so the default case means four bytes.
    switch (kx_bytes(tl)) {
    case 1:
        if (chars) compare_with(static_cast<const uint8_t*>(a), r, rows, n, cols, o, true);
        else compare_with(static_cast<const int8_t*>(a), r, rows, n, cols, o, false);
        break;
    case 2:
        if (chars) compare_with(static_cast<const uint16_t*>(a), r, rows, n, cols, o, true);
        else compare_with(static_cast<const int16_t*>(a), r, rows, n, cols, o, false);
        break;
    default:
        if (chars) compare_with(static_cast<const uint32_t*>(a), r, rows, n, cols, o, true);
        else compare_with(static_cast<const int32_t*>(a), r, rows, n, cols, o, false);
        break;
    }
}
