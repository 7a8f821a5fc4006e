// The pocket record: the header every workspace object begins with, its kinds,
// the element types with their property table, and the array allocator.
#pragma once
#include <cstdint>
#include <cstddef>

using word = uint64_t;

// A pocket is a run of 8-byte words; w[0] is the size word (negative while in
// use), w[1] the reference count, w[2] the flags word, w[3..] shape then data.
struct pocket {
    int64_t size_words;
    uint64_t ref_count;
    uint64_t flags;
    word w[];  // word 3 onwards: index i here is pocket word 3+i
};

// Words below this value are small constants (0 = none, token codes), never pockets.
constexpr word SMALL_VALUE_LIMIT = 512;

inline word* pw(pocket* p) { return reinterpret_cast<word*>(p); }
inline word& pword(pocket* p, size_t i) { return reinterpret_cast<word*>(p)[i]; }
// Item k of a pocket list (a name list, a table of words): the items begin at word 3.
inline word& pocket_item(pocket* p, size_t k) { return pword(p, 3 + k); }
inline pocket* as_pocket(word v) { return reinterpret_cast<pocket*>(v); }
inline word as_word(const pocket* p) { return reinterpret_cast<word>(p); }
inline bool is_pocket_word(word v) { return v >= SMALL_VALUE_LIMIT; }

// ---- pocket kinds (flags bits 0-3) ----
enum pocket_kind : unsigned {
    KIND_ROOT_AREA = 0,
    KIND_TREE_NODE = 1,
    KIND_POCKET_LIST = 2,
    KIND_EIGHT_REF = 3,
    KIND_ASSIGN_REF = 4,
    KIND_INTERP_RECORD = 5,
    KIND_VARIANT = 6,
    KIND_NESTED_ARRAY = 7,
    KIND_SMALL_REF = 8,
    KIND_TOKEN_POCKET = 9,
    KIND_PLACEHOLDER = 10,
    KIND_NOREF_11 = 11,
    KIND_PAIR_RECORD = 12,
    KIND_ENTRY_TABLE = 13,
    KIND_CODE_BODY = 14,  // a function's tokens with their line table (fnbody.h)
    KIND_SIMPLE_ARRAY = 15,
};

// ---- flags word bits ----
constexpr uint64_t FLAG_NO_SQUEEZE = 0x1000;
constexpr uint64_t FLAG_SQUEEZED = 0x2000;
constexpr uint64_t FLAG_HELD = 0x4000;
constexpr uint64_t FLAG_MAPPED = 0x10000;
constexpr uint64_t FLAG_PAD_SHIFT = 17;  // bits 17-18: compaction padding words
constexpr uint64_t FLAG_PAD_MASK = 0x60000;

inline unsigned pocket_kind_of(const pocket* p) { return unsigned(p->flags & 0xF); }
inline unsigned pocket_rank(const pocket* p) { return unsigned((p->flags >> 4) & 0xF); }
// The number of elements of an array: the product of its shape (1 for a scalar).
inline uint64_t pocket_element_count(const pocket* p) {
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}
inline uint64_t array_element_count(pocket* p) { return pocket_element_count(p); }
inline unsigned pocket_type(const pocket* p) { return unsigned((p->flags >> 8) & 0xF); }
inline bool pocket_is_array(const pocket* p) {
    unsigned k = pocket_kind_of(p);
    return k == KIND_SIMPLE_ARRAY || k == KIND_NESTED_ARRAY;
}
inline uint64_t* pocket_shape(pocket* p) { return p->w; }
inline void* pocket_data(pocket* p) { return p->w + pocket_rank(p); }
inline uint64_t pocket_block_words(const pocket* p) {
    return uint64_t(p->size_words < 0 ? -p->size_words : p->size_words);
}

// ---- element types (flags bits 8-11) ----
enum element_type : unsigned {
    ET_CHAR8 = 0,
    ET_BOOLEAN = 1,
    ET_INT8 = 2,
    ET_INT16 = 3,
    ET_INT32 = 4,
    ET_FLOAT64 = 5,
    ET_NESTED = 6,
    ET_WCHAR8 = 7,
    ET_WCHAR16 = 8,
    ET_WCHAR32 = 9,
    ET_CMPX = 10,
    ET_RATS = 11,
    ET_DECF_DPD = 12,
    ET_INT64 = 13,
    ET_REFERENCE = 14,
    ET_QUAD_OR = 15,
};

// Class bits of the property table.
constexpr uint8_t ETC_CHAR = 1, ETC_NUMERIC = 2, ETC_REFS = 4, ETC_NESTCLASS = 8, ETC_FLOAT = 16;

struct element_type_row {
    uint8_t class_bits;
    uint8_t bytes;
    uint8_t log2_bits;
    uint8_t log2_bytes;
    uint8_t char_class;
    uint8_t align_words;
    uint8_t promotion_rank;
    uint8_t byte7;
};
extern const element_type_row element_type_table[16];
extern const char* const element_type_name[16];
extern const uint32_t pocket_flags_template[14][16];

// ---- allocation and constructors (pockutil / memory3) ----
uint64_t pocket_size_words(unsigned type, unsigned rank, uint64_t count);
pocket* pocket_alloc(unsigned type, unsigned rank, uint64_t count);
pocket* pocket_alloc_matrix(unsigned type, uint64_t rows, uint64_t cols);
pocket* pocket_alloc_shaped(unsigned type, unsigned rank, const uint64_t* shape);
pocket* pocket_alloc_unsqueezable(unsigned type, unsigned rank, uint64_t count);
// A simple scalar of the type taken only where nothing moves (heap.h's
// getspace_at_rover), its value word 0; nullptr when that cannot be.
pocket* scalar_pocket_at_rover(unsigned type);
pocket* vector_alloc_unsqueezable(unsigned type, uint64_t count);
uint64_t checked_multiply(uint64_t a, uint64_t b);
uint64_t shape_product_checked(unsigned rank, const uint64_t* shape);

pocket* scalar_int_array(int32_t v);
// The small-integer cache's scalar of v (counted), or the shared 0 or 1;
// nullptr when there is none. Never allocates.
pocket* cached_int_scalar(int64_t v);
pocket* int_scalar_from_i64(int64_t v);
pocket* number_scalar_from_i64(int64_t v);
pocket* int_scalar_from_u64(uint64_t v);
pocket* float_scalar(double x);
pocket* cmpx_scalar(double re, double im);
pocket* decf_scalar(const void* bytes16);
pocket* decimal_scalar_from_u64(uint64_t v);
pocket* scalar_from_typed_value(unsigned tag, const void* value);
pocket* wchar32_scalar(uint32_t cp);

pocket* wide_string_array(const char16_t* s);
inline pocket* make_wstr_array(const char16_t* s) { return wide_string_array(s); }
pocket* narrow_string_array(const char* s);
pocket* ucs4_string_array(const char32_t* s);
pocket* symbol_name_vector(pocket* node);

void array_unshare(word* slot);

// Narrowest element type in place (1 when the type changed).
int squeeze_array(pocket* p);
