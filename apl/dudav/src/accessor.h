// Element accessors: reading any array one element at a time as a type the
// reader chooses, building results one element at a time, and the four
// routine tables (fetch, store, copy, fill) that carry every type pair.
#pragma once
#include <cstring>
#include <cstddef>
#include <cstdint>
#include "decquad.h"
#include "pocket.h"

// Reading targets beyond the element types 0-13: whole numbers for the
// interpreter's own use, always held as 64-bit integers.
constexpr unsigned TARGET_NATURAL = 14;  // unsigned, DOMAIN ERROR when negative
constexpr unsigned TARGET_INTEGER = 15;  // signed
constexpr unsigned TARGET_INDEX = 16;    // unsigned, INDEX ERROR when negative or too large
constexpr unsigned ACC_TYPES = 14;
constexpr unsigned ACC_TARGETS = 17;

struct acc_complex {
    double re, im;
};

// One element in its target's natural form, from the first byte on. A nested
// value is the item's address, borrowed: the accessor holds no count for it.
union acc_value {
    uint8_t bytes[16];
    uint8_t u8;
    int8_t i8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    double f64;
    acc_complex c;
    decQuad dec;
    word item;
};
static_assert(sizeof(acc_value) == 16);

struct accessor;
using acc_routine = void (*)(accessor* a);
// Copy routines take the source accessor, fill routines the address of one value.
using acc_move_fn = void (*)(accessor* dst, void* src, uint64_t n);

struct accessor {
    acc_value value;       // current element; for a result, the next value to store
    uint8_t* cursor;       // next element to read or place to write (Boolean: its byte)
    uint8_t* data;         // first data element of the pocket
    acc_routine routine;   // fetch routine, or store routine of a result
    uint32_t target_type;  // reading: target code 0-16; result: type of the values handed over
    uint32_t source_type;  // reading: element type read; result: element type built
    uint32_t rank;
    uint32_t message_id;   // carried with a conversion error while a line runs; 0 none
    uint64_t count;        // number of elements
    uint8_t bit_mask;      // Boolean data: the current element's bit in the cursor's byte
    uint64_t shape[15];
};
// The compactor rewrites cursor and data of accessors bound to register slots
// and temporaries nodes as plain address words at these offsets.
static_assert(offsetof(accessor, cursor) == 16 && offsetof(accessor, data) == 24,
              "cursor and data are the address words the compactor moves");

// The standard accessors of the left-argument, right-argument and result registers.
extern accessor left_accessor, right_accessor, result_accessor;

// The element loops' reads and writes: the accessor's current value taken as
// a T, and a T written at the result accessor's cursor, which moves on.
template <class T> inline T acc_get(const accessor& a) {
    T v;
    memcpy(&v, &a.value, sizeof v);
    return v;
}
template <class T> inline void result_put(T v) {
    memcpy(result_accessor.cursor, &v, sizeof v);
    result_accessor.cursor += sizeof v;
}

// Routine tables: fetch [source element type][target code], store [result
// element type][value type], copy [source type][destination type], fill [value
// type][destination type].
extern const acc_routine fetch_table[ACC_TYPES][ACC_TARGETS];
extern const acc_routine store_table[ACC_TYPES][ACC_TYPES];
extern const acc_move_fn copy_table[ACC_TYPES][ACC_TYPES];
extern const acc_move_fn fill_table[ACC_TYPES][ACC_TYPES];

// The routine of an accessor whose value must not change between fetches
// (a single element or the prototype of an empty array).
void acc_keep_value(accessor* a);

// A register slot here is the first of the three words pocket, cursor and
// accessor of an interpreter register or a temporaries node.
void acc_init(accessor* a, word* slot, uint32_t message_id);
void acc_set_target(accessor* a, word* slot, unsigned target, uint32_t message_id);
void acc_init_target(accessor* a, word* slot, unsigned target);
void acc_init_target_msg(accessor* a, word* slot, unsigned target, uint32_t message_id);

// Positioning: the current element is the one before the cursor.
void acc_skip(accessor* a, uint64_t n, int forward, int no_fetch);
void acc_seek(accessor* a, uint64_t position, int no_fetch);
uint64_t acc_seek_index(accessor* a, const uint64_t* index);

// Results: the caller fills source_type, target_type, rank, count and shape.
void acc_build_result(accessor* a, word* slot);
void acc_build_result_register();

// Runs of elements: the fill routine for a source of at most one element
// (called with the source's value), else the copy routine (called with the
// source accessor); acc_transfer_source gives the argument that goes with it.
acc_move_fn acc_transfer_routine(accessor* dst, accessor* src);
inline void* acc_transfer_source(accessor* src) {
    return src->count <= 1 ? static_cast<void*>(&src->value) : static_cast<void*>(src);
}

// Conversion failures: error n, with the accessor's message while a line runs.
[[noreturn]] void acc_signal_error(uint32_t n, const accessor* a);

// ---- conversion helpers shared with arithmetic, indexing and system functions ----
// Relative tolerance of whole-number conversions; fixed, independent of ⎕CT.
constexpr double ACC_TOLERANCE = 1e-14;
int32_t float_to_int32_tolerant(double x, const accessor* a);
int float_to_unsigned64(double x, uint64_t* out);  // 0, 11 (not whole) or 3 (out of range)
int64_t float_to_int64_tolerant(double x, const accessor* a);
int64_t float_to_int64_by_magnitude(double x, const accessor* a);
double dec_to_double_checked(const decQuad& v, const accessor* a);
int64_t dec_to_int64_checked(const decQuad& v, const accessor* a);
uint64_t dec_to_unsigned64(const decQuad& v, uint32_t error, const accessor* a);
double imag_negligible(double re, const accessor* a, double im_magnitude);
bool is_near_zero(double x);
uint64_t float_to_index(double x, const accessor* a);
uint64_t float_to_natural(double x, const accessor* a);
uint64_t dec_to_index(const decQuad& v, const accessor* a);
inline acc_complex make_complex(double x) { return acc_complex{x, 0.0}; }
double acc_round_nearest(double x);  // halves to even

// ---- services of other subsystems ----
// Replaces a placeholder pocket in the slot by the value behind it; leaves the
// slot unchanged when no value can be had.
void resolve_value_pocket(word* slot, int mode, int flag);
// The value behind a placeholder the class code owns (a property's).
extern void (*resolve_placeholder_hook)(word* slot, int mode, int flag);
// The value behind a placeholder in the slot, fetched as a line uses it (mode 0, flag 1).
void resolve_value_default(word* slot);
