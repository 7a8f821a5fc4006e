// Argument tests and result helpers shared by the tuning kernels of the
// extended I-beams: every kernel reads its arguments in place and raises its
// errors under the source name "ibeamx".
#pragma once
#include <cstdint>
#include <cstring>
#include "error.h"
#include "pocket.h"
#include "root.h"

// The argument pockets (nullptr when absent or not an array).
inline pocket* kx_left() {
    word v = Larg.pocket;
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}
inline pocket* kx_right() {
    word v = Rarg.pocket;
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}
inline bool kx_array(pocket* p) { return p && pocket_is_array(p); }
inline bool kx_vector(pocket* p) { return kx_array(p) && pocket_rank(p) == 1; }
inline bool kx_scalar(pocket* p) { return kx_array(p) && pocket_rank(p) == 0; }
inline bool kx_simple(pocket* p) { return kx_array(p) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY; }
// The element type, with nested arrays reported as ET_NESTED.
inline unsigned kx_type(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY ? ET_NESTED : pocket_type(p); }
inline bool kx_is(pocket* p, unsigned type) { return kx_array(p) && kx_type(p) == type; }
inline bool kx_int_type(unsigned t) { return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }
inline unsigned kx_bytes(unsigned t) { return element_type_table[t].bytes; }
template <class T> inline T* kx_data(pocket* p) { return static_cast<T*>(pocket_data(p)); }

[[noreturn]] inline void kx_fail(uint32_t error, int line) { signal_error(error, 0, 0, "ibeamx", line); }
// Refuses a left argument (SYNTAX ERROR) or demands one.
inline void kx_monadic(int line) { if (kx_left()) kx_fail(ERR_SYNTAX, line); }
inline pocket* kx_need_left(int line) {
    pocket* l = kx_left();
    if (!l) kx_fail(ERR_SYNTAX, line);
    return l;
}

// A fresh result in Rslt (the only place the heap keeps it current); Boolean
// data are cleared so that the bits after the last element stay zero.
pocket* kx_result(unsigned type, unsigned rank, const uint64_t* shape);
pocket* kx_result_vector(unsigned type, uint64_t n);
void kx_set_result(pocket* p);                  // counted, taken over
void kx_shared_result(pocket* p);               // a shared constant: a new reference

// An element of a simple integer-type array (Boolean, int8, int16, int32) as
// a signed integer.
int64_t kx_int_at(pocket* p, uint64_t i);
// Boolean bit i of packed data (first element in the highest bit).
inline unsigned kx_bit(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }
inline void kx_set_bit(uint8_t* d, uint64_t i, unsigned b) {
    uint8_t m = uint8_t(0x80 >> (i & 7));
    if (b) d[i >> 3] |= m; else d[i >> 3] &= uint8_t(~m);
}
// Clears the bits after the last of n elements.
void kx_clear_tail_bits(uint8_t* d, uint64_t n);
// True when the array may be changed in place: nothing else holds it (one
// reference, the register), it is not a shared constant, mapped or marked
// keep-type.
bool kx_private(pocket* p);
