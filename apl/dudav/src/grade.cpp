// The front of ⍋ and ⍒: argument checks, the choice between the key kernels
// and the comparison stage, the index vector and the narrowing of results.
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "grade.h"
#include "grade_poll.h"
#include "heap.h"
#include "root.h"
#include "util.h"

// Monadic grade runs through grade_entry, which takes its argument from Rarg, picks one way of
// ordering the major cells and returns once that way has run. The direction travels in the global
// grade_direction, so a handler sets it before entering. On the comparison path the indices start
// as 64-bit integers in Rslt, are sorted from zero, get the index origin added and are narrowed
// last.
static const char SRC[] = "grade";

// 1 grades up and -1 grades down.
int32_t grade_direction = 1;

// Radix kernels pay for their digit counts and work area only from these
// numbers of cells on (keys of 2, 4 and 8 bytes); tuned.
static const double RADIX_FROM_2 = 6000, RADIX_FROM_4 = 12000, RADIX_FROM_8 = 21000;

// top is the largest index to be stored, not the count: 127 items from origin 1 still fit one
// byte, 128 need two. Past 32 bits the result type is float.
unsigned grade_index_type(uint64_t top) {
    if (top <= 127) return ET_INT8;
    if (top <= 32767) return ET_INT16;
    if (top <= 2147483647u) return ET_INT32;
    return ET_FLOAT64;
}

static void set_rslt(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// With whole set there is one index per element, otherwise one per major cell; a scalar counts as
// one cell. The values start at 0 whatever the index origin.
void grade_index_vector(int whole) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t count = whole ? pocket_element_count(a) : (pocket_rank(a) ? a->w[0] : 1);
    if (count > (uint64_t(1) << 53) - 1) signal_error(ERR_DOMAIN, 0, 0, SRC, 411);
    pocket* r = pocket_alloc(ET_INT64, 1, count);
    r->w[0] = count;
    set_rslt(r);
    int64_t* d = static_cast<int64_t*>(pocket_data(r));
    for (uint64_t i = 0; i < count; i++) d[i] = int64_t(i);
}

void grade_result_finish() {
    pocket* r = as_pocket(Rslt.pocket);
    // Anything but 64-bit integers is left alone, so the indices must still have that type on
    // arrival.
    if (pocket_type(r) != ET_INT64) return;
    uint64_t n = pocket_element_count(r);
    void* d = pocket_data(r);
    if (n <= 2147483647u) {
        // forward copy into the low half: item i lands before item i is read again
        const int64_t* s = static_cast<const int64_t*>(d);
        // Both pointers share one buffer, so blocks must run in ascending order: item 5 writes
        // bytes 20 to 23, part of source item 2, which has already been read.
        int32_t* t = static_cast<int32_t*>(d);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) t[i] = int32_t(s[i]);
        });
        r->flags = (r->flags & ~uint64_t(0xF00)) | (uint64_t(ET_INT32) << 8);
        uint64_t keep = pocket_size_words(ET_INT32, pocket_rank(r), n);
        // The tail is given back only when more than one word would be spare.
        if (pocket_block_words(r) > keep + 1) pocket_truncate_words(pw(r), keep);
    } else {
        int64_t* s = static_cast<int64_t*>(d);
        double* t = static_cast<double*>(d);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) t[i] = double(s[i]);
        });
        r->flags = (r->flags & ~uint64_t(0xF00)) | (uint64_t(ET_FLOAT64) << 8);
    }
    if (n <= 32767) squeeze_array(as_pocket(Rslt.pocket));
}

// All empty cells are equal: the identity order in both directions.
static void grade_empty_cells(uint64_t n, int io) {
    // An empty result has top 0 and so takes the one-byte type.
    uint64_t top = n ? n - 1 + uint64_t(io) : 0;
    unsigned t = grade_index_type(top);
    pocket* r = pocket_alloc(t, 1, n);
    r->w[0] = n;
    set_rslt(r);
    void* d = pocket_data(r);
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; i++) {
            uint64_t v = i + uint64_t(io);
            switch (t) {
            case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v); break;
            case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v); break;
            case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(v); break;
            default: static_cast<double*>(d)[i] = double(v); break;
            }
        }
    });
}

static void grade_by_comparison(int io) {
    grade_index_vector(0);
    grade_compare_sort();
    // The origin is added while the items are still 64-bit, since finishing changes their type: 2
    // 0 1 becomes 3 1 2.
    if (io == 1) {
        pocket* r = as_pocket(Rslt.pocket);
        int64_t* d = static_cast<int64_t*>(pocket_data(r));
        uint64_t n = pocket_element_count(r);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) d[i] += 1;
        });
    }
    grade_result_finish();
}

void grade_entry() {
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) {
        // the accessor refuses what holds no array; what it reads is a scalar
        acc_init(&right_accessor, &Rarg.pocket, 0);
        signal_error(ERR_RANK, 0, 0, SRC, 1012);
    }
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_type(a) == ET_CMPX) {
        // real numbers stored as complex grade as their narrowest type
        if (!squeeze_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1007);
        // The argument is read again from the register after squeezing.
        a = as_pocket(Rarg.pocket);
    }
    if (pocket_rank(a) == 0) signal_error(ERR_RANK, 0, 0, SRC, 1012);
    int io = index_origin();
    uint64_t n = a->w[0];
    const uint64_t limit = uint64_t(1) << 53;
    // Testing n alone first keeps the sum from wrapping.
    if (n >= limit || n + uint64_t(io) >= limit) signal_error(ERR_LIMIT, 0, 0, SRC, 957);
    uint64_t count = pocket_element_count(a);
    if (count == 0) { grade_empty_cells(n, io); return; }
    unsigned type = pocket_type(a);
    // Items per major cell: a 3 by 4 matrix has 12 / 3 = 4. The empty case has returned, so n is
    // not zero here.
    uint64_t c = count / n;
    if (type == ET_BOOLEAN && c == 1) { grade_bool(grade_direction); return; }
    if (type == ET_NESTED || pocket_kind_of(a) == KIND_NESTED_ARRAY) { grade_by_comparison(io); return; }
    unsigned key = grade_key_bytes(a, c);
    double dn = double(n);
    if (key == 1) { grade_keys(grade_direction, 1); return; }
    // A zero return means counting did not deliver, and the choice goes on below.
    if ((key == 2 || key == 4) && grade_count(grade_direction)) return;
    // With 8000 cells, 2-byte keys go to the radix kernel while 4-byte keys fall through to
    // comparison, as does any other key size.
    if ((key == 2 && dn >= RADIX_FROM_2) || (key == 4 && dn >= RADIX_FROM_4) || (key == 8 && dn >= RADIX_FROM_8)) {
        grade_keys(grade_direction, key);
        return;
    }
    grade_by_comparison(io);
}

void grade_up_handler() { grade_direction = 1; grade_entry(); }
void grade_down_handler() { grade_direction = -1; grade_entry(); }
void grade_up_dyadic_handler() { grade_direction = 1; grade_dyadic(); }
void grade_down_dyadic_handler() { grade_direction = -1; grade_dyadic(); }
