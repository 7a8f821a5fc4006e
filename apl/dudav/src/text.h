// Text routines over the data of character arrays and 16-bit platform strings
// (charutil.cpp), and the UTF-16 bridge with integer text (utf.cpp).
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- character kinds ----
// Tables are indexed by kind; kinds 0/1 and 2/4 behave alike and differ only
// in what the caller declares.
enum char_kind : unsigned {
    CK_CHAR8 = 0,     // 8-bit units, element type 0
    CK_WCHAR8 = 1,    // 8-bit units, element type 7
    CK_WCHAR16 = 2,   // 16-bit units, element type 8
    CK_WCHAR32 = 3,   // 32-bit units, element type 9
    CK_NATIVE16 = 4,  // zero-terminated 16-bit platform text, code 10
};
constexpr unsigned CHAR_KINDS = 5;

// Kind of an element-type code (0, 7, 8, 9 or 10).
inline unsigned char_kind_of(unsigned code) { return code == 0 ? 0u : code - 6u; }
inline unsigned char_table_index(unsigned first_kind, unsigned second_kind) {
    return first_kind * CHAR_KINDS + second_kind;
}

// Case folding of the case-insensitive routines: a-z only, to upper case.
inline uint32_t fold_upper(uint32_t c) { return (c - 0x61u < 26u) ? c - 0x20u : c; }

// ---- operation tables: member for kinds (a, b) at index 5a+b ----
// For copies the first kind is the destination's. Single-text operations
// ignore the second kind. Counts and results are in characters.
using chars_length_fn = uint64_t (*)(const void* s);
using chars_compare_fn = int (*)(const void* a, const void* b);
using chars_compare_n_fn = int (*)(const void* a, const void* b, uint64_t n);
using chars_find_fn = void* (*)(const void* s, uint32_t c);
using chars_find_n_fn = void* (*)(const void* s, uint32_t c, uint64_t n);
using chars_find_text_fn = void* (*)(const void* text, const void* pattern);
using chars_copy_fn = uint64_t (*)(void* dst, const void* src);
using chars_copy_n_fn = uint64_t (*)(void* dst, const void* src, uint64_t n);
using chars_trim_fn = void* (*)(void** start, uint64_t* count);

extern const chars_length_fn chars_length_table[25];
extern const chars_compare_fn chars_compare_table[25];
extern const chars_compare_fn chars_compare_ci_table[25];
extern const chars_compare_n_fn chars_compare_n_table[25];
extern const chars_compare_n_fn chars_compare_n_ci_table[25];
// a counted (n characters), b terminated
extern const chars_compare_n_fn chars_compare_counted_table[25];
extern const chars_compare_n_fn chars_compare_counted_ci_table[25];
extern const chars_find_fn chars_find_table[25];
extern const chars_find_fn chars_find_last_table[25];
extern const chars_find_n_fn chars_find_n_table[25];
extern const chars_find_n_fn chars_find_last_n_table[25];
extern const chars_find_text_fn chars_find_text_table[25];
extern const chars_copy_fn chars_copy_table[25];
extern const chars_copy_n_fn chars_copy_n_table[25];
extern const chars_copy_n_fn chars_copy_max_table[25];
extern const chars_copy_fn chars_append_table[25];
extern const chars_trim_fn chars_trim_blanks_table[25];

// ---- members called by name (8-bit text as char, read unsigned) ----
uint64_t str16_length(const char16_t* s);
int str16_compare(const char16_t* a, const char16_t* b);
int str32_compare(const char32_t* a, const char32_t* b);
int str16_compare_nocase(const char16_t* a, const char16_t* b);
int str32_compare_n(const char32_t* a, const char32_t* b, uint64_t n);
int str32_compare_str16_ci_n(const char32_t* a, const char16_t* b, uint64_t n);
int str16_compare_counted(const char16_t* a, const char16_t* b, uint64_t n);
int str32_compare_str16_max(const char32_t* a, const char16_t* b, uint64_t n);
int str32_compare_str16_ci_max(const char32_t* a, const char16_t* b, uint64_t n);
char32_t* str32_find_char(const char32_t* s, uint32_t c);
char32_t* str32_find_last_char(const char32_t* s, uint32_t c);
char16_t* str16_find_last_char(const char16_t* s, uint32_t c);
char32_t* str32_find_last_char_n(const char32_t* s, uint32_t c, uint64_t n);
uint64_t str16_copy(char16_t* dst, const char16_t* src);
uint64_t str8_to_str32(char32_t* dst, const char* src);
uint64_t str16_to_str8(char* dst, const char16_t* src);
uint64_t str8_to_str32_n(char32_t* dst, const char* src, uint64_t n);
uint64_t str32_to_str16_n(char16_t* dst, const char32_t* src, uint64_t n);
uint64_t str32_to_str16_max(char16_t* dst, const char32_t* src, uint64_t n);
uint64_t str16_copy_n(char16_t* dst, const char16_t* src, uint64_t n);  // bounded copy
uint64_t str16_append_to_str32(char32_t* dst, const char16_t* src);
char32_t* str32_trim_blanks(char32_t** start, uint64_t* count);
char16_t* str16_trim_blanks(char16_t** start, uint64_t* count);

// ---- entry points by element-type code (0, 7, 8, 9, 10) ----
uint64_t chars_copy_by_code(void* dst, unsigned dst_code, const void* src, unsigned src_code);
uint64_t chars_copy_n_by_code(void* dst, unsigned dst_code, const void* src, unsigned src_code,
                              uint64_t n);

// ---- entry points on character arrays ----
bool is_simple_char_array(const pocket* p);
// Address of the first element equal to c, or nullptr.
void* char_array_find(pocket* a, uint32_t c);
// -1 also when a is not a simple character array.
int char_array_compare_text(pocket* a, const void* text, unsigned text_code);
int char_array_compare_text_ci(pocket* a, const void* text, unsigned text_code);
int char_array_compare_prefix3_ci(pocket* a, const char16_t* text);
int char_array_compare_text_n_ci(pocket* a, const void* text, unsigned text_code, uint64_t n);

// ---- UTF-16 bridge (utf.cpp) ----
// A text comes from the character vector in *slot when slot is given and not
// empty (its address is taken again after every allocation), else from raw.
constexpr unsigned UTF_KEEP_NO_SQUEEZE = 2;
pocket* utf16_to_char32_array(const char16_t* raw, word* slot, uint64_t start, uint64_t count,
                              unsigned options);
uint64_t utf16z_to_utf32(char32_t* buf, uint64_t capacity, const char16_t* text);
uint64_t chars_copy_width(char16_t* buf, uint64_t capacity, const void* data, uint64_t n,
                          unsigned type, bool pairs_allowed);
uint64_t copy_chars_from_array(char16_t* buf, uint64_t capacity, pocket* a, bool pairs_allowed);

enum utf_text_form : unsigned {
    TEXT_FORM_LINES = 0,    // nested vector, one character vector per line
    TEXT_FORM_VECTOR = 1,
    TEXT_FORM_MATRIX = 2,   // one row per line, blank padded
    TEXT_FORM_SCALAR_OR_VECTOR = 3,
};
bool utf16_text_to_char_array(const char16_t* raw, word* slot, uint64_t count, unsigned form,
                              unsigned options);

void char_array_convert(word* slot, unsigned type, bool keep);
void char_items_convert(word* slot, unsigned type, bool keep);
uint32_t char_array_item_code(pocket* a, uint64_t index);

// Decimal text of v with a terminator; returns the characters before it (≤ 11).
int int_to_char16_text(char16_t* buf, int32_t v);
int int_to_char32_text(char32_t* buf, int32_t v);

// Monadic mix of Rarg into Rslt; the structural primitives define it, the
// line-matrix form of the text bridge uses it.
void mix_nested(int flag);
