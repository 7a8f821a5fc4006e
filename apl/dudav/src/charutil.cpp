// Character-array utilities: length, comparison, search, copy with width
// conversion, append and trim, once per pair of character kinds.
#include "text.h"
#include "error.h"
#include <type_traits>

namespace {

// The unit a kind is stored in; values are always read unsigned.
template <unsigned K>
using unit_t = std::conditional_t<(K <= 1), uint8_t, std::conditional_t<(K == 3), uint32_t, uint16_t>>;

// Never returns, so the copy loops need no exit after calling it and never store the character
// that failed.
[[noreturn, gnu::cold, gnu::noinline]] void narrowing_error(int line) {
    signal_error(ERR_DOMAIN, 0, 0, "char_macros", line);
}

// A character fits the destination when the destination is at least as wide
// as the source, or the value is within its range.
template <class D, class S>
inline bool fits(uint32_t c) {
    // ~D(0) is computed as an int for narrow units, so the outer cast is needed to get the unit's
    // maximum: 255 for 8 bits, where 0xFF fits and 0x100 does not.
    if constexpr (sizeof(D) >= sizeof(S)) return true;
    else return c <= uint32_t(D(~D(0)));
}

// Only for values already known to differ; equal ones would give 1.
inline int order(uint32_t a, uint32_t b) { return a < b ? -1 : 1; }

// Counts units of the stored width up to, but not including, the terminator.
template <class T>
uint64_t length(const void* s) {
    const T* p = static_cast<const T*>(s);
    uint64_t i = 0;
    while (p[i]) ++i;
    return i;
}

// A text that ends first sorts first.
template <class A, class B>
int compare(const void* a, const void* b) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0;; ++i) {
        uint32_t cb = y[i], ca = x[i];
        // B has ended: the result is 0 when A ends at the same place and 1 when A goes on.
        if (cb == 0) return ca != 0;
        // Covers A ending first as well, since its 0 is below any nonzero character of B and gives
        // -1.
        if (ca != cb) return order(ca, cb);
    }
}

template <class A, class B>
int compare_ci(const void* a, const void* b) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0;; ++i) {
        uint32_t cb = y[i], ca = x[i];
        if (cb == 0) return ca != 0;
        if (ca != cb) {
            // Folding is done only for characters that differ. An ended A has no test of its own,
            // so fold_upper must keep 0 distinct from every nonzero character or the loop would
            // run on past A's end. The order is that of the folded values, not of the originals.
            uint32_t fa = fold_upper(ca), fb = fold_upper(cb);
            if (fa != fb) return order(fa, fb);
        }
    }
}

// A character 0 is compared like any other and does not stop the loop, so both sides must be
// readable for n units or up to their first difference. With n = 0 the result is 0.
template <class A, class B>
int compare_n(const void* a, const void* b, uint64_t n) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t ca = x[i], cb = y[i];
        if (ca != cb) return order(ca, cb);
    }
    return 0;
}

// As compare_n, but characters that differ get a second chance after folding; the sign comes from
// the folded values.
template <class A, class B>
int compare_n_ci(const void* a, const void* b, uint64_t n) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t ca = x[i], cb = y[i];
        if (ca != cb) {
            uint32_t fa = fold_upper(ca), fb = fold_upper(cb);
            if (fa != fb) return order(fa, fb);
        }
    }
    return 0;
}

// A counted against a terminated B. A character 0 inside A is an ordinary
// character: while A has characters left, B ending makes A the greater.
template <class A, class B>
int compare_counted(const void* a, const void* b, uint64_t n) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0;; ++i) {
        // Tested before x[i] is read, because A need not have a terminator. Reading y[n] is within
        // B, since the n characters before it were all nonzero. "AB" with n = 2 against "ABC"
        // finds the C there and gives -1.
        if (i == n) return y[n] != 0 ? -1 : 0;
        uint32_t cb = y[i];
        if (cb == 0) return 1;
        uint32_t ca = x[i];
        if (ca != cb) return order(ca, cb);
    }
}

// Keeps the end rules of compare_counted; only the comparison of two present characters is folded.
template <class A, class B>
int compare_counted_ci(const void* a, const void* b, uint64_t n) {
    const A* x = static_cast<const A*>(a);
    const B* y = static_cast<const B*>(b);
    for (uint64_t i = 0;; ++i) {
        if (i == n) return y[n] != 0 ? -1 : 0;
        uint32_t cb = y[i];
        if (cb == 0) return 1;
        uint32_t ca = x[i];
        if (ca != cb) {
            uint32_t fa = fold_upper(ca), fb = fold_upper(cb);
            if (fa != fb) return order(fa, fb);
        }
    }
}

// The terminator is never reported, so searching for 0 finds nothing.
template <class T>
void* find(const void* s, uint32_t c) {
    const T* p = static_cast<const T*>(s);
    if (c == 0) return nullptr;
    // The unit is widened to 32 bits rather than c being narrowed, so a c beyond the unit's range
    // finds nothing: 0x141 does not match an 8-bit 0x41.
    for (; *p; ++p)
        if (uint32_t(*p) == c) return const_cast<T*>(p);
    return nullptr;
}

template <class T>
void* find_last(const void* s, uint32_t c) {
    const T* p = static_cast<const T*>(s);
    // The end is unknown until the terminator is reached, so one forward pass remembers the latest
    // match; null remains when there was none.
    const T* hit = nullptr;
    if (c == 0) return nullptr;
    for (; *p; ++p)
        if (uint32_t(*p) == c) hit = p;
    return const_cast<T*>(hit);
}

// The count alone sets the end, so unlike in find a character 0 can be searched for and found.
template <class T>
void* find_n(const void* s, uint32_t c, uint64_t n) {
    const T* p = static_cast<const T*>(s);
    for (uint64_t i = 0; i < n; ++i)
        if (uint32_t(p[i]) == c) return const_cast<T*>(p + i);
    return nullptr;
}

template <class T>
void* find_last_n(const void* s, uint32_t c, uint64_t n) {
    const T* p = static_cast<const T*>(s);
    // The test sees i before the decrement and the body sees it after, so i runs from n - 1 down
    // to 0 and n = 0 does not enter the loop, although i is unsigned.
    for (uint64_t i = n; i-- > 0;)
        if (uint32_t(p[i]) == c) return const_cast<T*>(p + i);
    return nullptr;
}

template <class T, class P>
void* find_text(const void* text, const void* pattern) {
    const T* t = static_cast<const T*>(text);
    const P* p = static_cast<const P*>(pattern);
    // An empty text gives null even for an empty pattern, whereas an empty pattern matches at the
    // start of any other text.
    if (t[0] == 0) return nullptr;
    // Each start is tried from the pattern's beginning: "aab" in "aaab" fails at s = 0 after two
    // matches and succeeds at s = 1.
    for (uint64_t s = 0; t[s]; ++s) {
        uint64_t j = 0;
        // t[s + j] reaching the terminator differs from a nonzero p[j], so the
        // scan never runs past the end of the text.
        while (p[j] && uint32_t(t[s + j]) == uint32_t(p[j])) ++j;
        if (p[j] == 0) return const_cast<T*>(t + s);
    }
    return nullptr;
}

// The destination needs room for the text and its terminator; the returned count leaves the
// terminator out. When a character does not fit, those before it have already been stored and no
// terminator follows them.
template <class D, class S>
uint64_t copy(void* dst, const void* src) {
    D* d = static_cast<D*>(dst);
    const S* s = static_cast<const S*>(src);
    uint64_t i = 0;
    for (;; ++i) {
        uint32_t c = s[i];
        if (c == 0) break;
        if (!fits<D, S>(c)) narrowing_error(268);
        d[i] = D(c);
    }
    d[i] = 0;
    return i;
}

// Copies exactly n characters, zeros included, and adds no terminator.
template <class D, class S>
uint64_t copy_n(void* dst, const void* src, uint64_t n) {
    D* d = static_cast<D*>(dst);
    const S* s = static_cast<const S*>(src);
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        if (!fits<D, S>(c)) narrowing_error(214);
        d[i] = D(c);
    }
    return n;
}

// The limit is tested before the width, so a character past it never fails.
template <class D, class S>
uint64_t copy_max(void* dst, const void* src, uint64_t n) {
    D* d = static_cast<D*>(dst);
    const S* s = static_cast<const S*>(src);
    uint64_t i = 0;
    for (;; ++i) {
        // Read before the limit is tested, so the source must be readable at s[n] when its first n
        // characters are all nonzero.
        uint32_t c = s[i];
        if (c == 0) {
            // The terminator is written only if it falls within the n units. With n = 3, "AB"
            // stores a terminator and returns 2, while "ABC" and "ABCD" both store three
            // characters without one and return 3.
            if (i < n) d[i] = 0;
            return i;
        }
        if (i == n) return i;
        if (!fits<D, S>(c)) narrowing_error(300);
        d[i] = D(c);
    }
}

// Appending keeps the low bits of a character that does not fit.
template <class D, class S>
uint64_t append(void* dst, const void* src) {
    // The destination must already be terminated and have room for both texts; the result is the
    // combined length.
    D* d = static_cast<D*>(dst);
    const S* s = static_cast<const S*>(src);
    uint64_t k = 0;
    while (d[k]) ++k;
    for (uint64_t i = 0; s[i]; ++i) d[k++] = D(s[i]);
    d[k] = 0;
    return k;
}

template <class T>
void* trim_blanks(void** start, uint64_t* count) {
    // Only the start and count change, the characters stay in place; only 0x20 counts as a blank.
    // Five characters "  AB " give a = 2 and e = 4: start moves by 2, count becomes 2 and the
    // result points just past the B. An all-blank text stops the second loop at once and gets
    // count 0.
    T* p = static_cast<T*>(*start);
    uint64_t n = *count, a = 0, e = n;
    while (a < n && p[a] == 0x20) ++a;
    while (e > a && p[e - 1] == 0x20) --e;
    *start = p + a;
    *count = e - a;
    return p + e;
}

}  // namespace

#define E2(op, a, b) &op<unit_t<a>, unit_t<b>>
// Drops the second kind, so functions on one text fill all five columns of a row with the same
// entry and can share the index scheme of the pair tables.
#define E1(op, a, b) &op<unit_t<a>>
#define KIND_ROW(E, op, a) E(op, a, 0), E(op, a, 1), E(op, a, 2), E(op, a, 3), E(op, a, 4)
// Rows follow the first kind and columns the second, five to a row. char_table_index must compute
// the same layout.
#define KIND_TABLE(E, op) \
    { KIND_ROW(E, op, 0), KIND_ROW(E, op, 1), KIND_ROW(E, op, 2), KIND_ROW(E, op, 3), KIND_ROW(E, op, 4) }

const chars_length_fn chars_length_table[25] = KIND_TABLE(E1, length);
const chars_compare_fn chars_compare_table[25] = KIND_TABLE(E2, compare);
const chars_compare_fn chars_compare_ci_table[25] = KIND_TABLE(E2, compare_ci);
const chars_compare_n_fn chars_compare_n_table[25] = KIND_TABLE(E2, compare_n);
const chars_compare_n_fn chars_compare_n_ci_table[25] = KIND_TABLE(E2, compare_n_ci);
const chars_compare_n_fn chars_compare_counted_table[25] = KIND_TABLE(E2, compare_counted);
const chars_compare_n_fn chars_compare_counted_ci_table[25] = KIND_TABLE(E2, compare_counted_ci);
const chars_find_fn chars_find_table[25] = KIND_TABLE(E1, find);
const chars_find_fn chars_find_last_table[25] = KIND_TABLE(E1, find_last);
const chars_find_n_fn chars_find_n_table[25] = KIND_TABLE(E1, find_n);
const chars_find_n_fn chars_find_last_n_table[25] = KIND_TABLE(E1, find_last_n);
// The row is the kind of the text searched, the column that of the pattern.
const chars_find_text_fn chars_find_text_table[25] = KIND_TABLE(E2, find_text);
// In the copy and append tables the row is the destination and the column the source; swapping
// them would read and write with the wrong widths.
const chars_copy_fn chars_copy_table[25] = KIND_TABLE(E2, copy);
const chars_copy_n_fn chars_copy_n_table[25] = KIND_TABLE(E2, copy_n);
const chars_copy_n_fn chars_copy_max_table[25] = KIND_TABLE(E2, copy_max);
const chars_copy_fn chars_append_table[25] = KIND_TABLE(E2, append);
const chars_trim_fn chars_trim_blanks_table[25] = KIND_TABLE(E1, trim_blanks);

#undef KIND_TABLE
#undef KIND_ROW
#undef E1
#undef E2

// ---- members called by name ----
using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;

uint64_t str16_length(const char16_t* s) { return length<u16>(s); }
int str16_compare(const char16_t* a, const char16_t* b) { return compare<u16, u16>(a, b); }
int str32_compare(const char32_t* a, const char32_t* b) { return compare<u32, u32>(a, b); }
int str16_compare_nocase(const char16_t* a, const char16_t* b) { return compare_ci<u16, u16>(a, b); }
int str32_compare_n(const char32_t* a, const char32_t* b, uint64_t n) { return compare_n<u32, u32>(a, b, n); }
int str32_compare_str16_ci_n(const char32_t* a, const char16_t* b, uint64_t n) {
    return compare_n_ci<u32, u16>(a, b, n);
}
int str16_compare_counted(const char16_t* a, const char16_t* b, uint64_t n) {
    return compare_counted<u16, u16>(a, b, n);
}
// Here n is the exact length of a, not an upper bound: a 0 inside a does not end it, and b must be
// terminated.
int str32_compare_str16_max(const char32_t* a, const char16_t* b, uint64_t n) {
    return compare_counted<u32, u16>(a, b, n);
}
int str32_compare_str16_ci_max(const char32_t* a, const char16_t* b, uint64_t n) {
    return compare_counted_ci<u32, u16>(a, b, n);
}
char32_t* str32_find_char(const char32_t* s, uint32_t c) { return static_cast<char32_t*>(find<u32>(s, c)); }
char32_t* str32_find_last_char(const char32_t* s, uint32_t c) {
    return static_cast<char32_t*>(find_last<u32>(s, c));
}
char16_t* str16_find_last_char(const char16_t* s, uint32_t c) {
    return static_cast<char16_t*>(find_last<u16>(s, c));
}
char32_t* str32_find_last_char_n(const char32_t* s, uint32_t c, uint64_t n) {
    return static_cast<char32_t*>(find_last_n<u32>(s, c, n));
}
uint64_t str16_copy(char16_t* d, const char16_t* s) { return copy<u16, u16>(d, s); }
// Bytes are read unsigned, so 0xE9 becomes character 0xE9 in the wider text; each byte makes one
// character and no multibyte decoding takes place.
uint64_t str8_to_str32(char32_t* d, const char* s) { return copy<u32, u8>(d, s); }
uint64_t str16_to_str8(char* d, const char16_t* s) { return copy<u8, u16>(d, s); }
uint64_t str8_to_str32_n(char32_t* d, const char* s, uint64_t n) { return copy_n<u32, u8>(d, s, n); }
uint64_t str32_to_str16_n(char16_t* d, const char32_t* s, uint64_t n) { return copy_n<u16, u32>(d, s, n); }
uint64_t str32_to_str16_max(char16_t* d, const char32_t* s, uint64_t n) { return copy_max<u16, u32>(d, s, n); }
// Runs copy_max, unlike the other copies named _n: it stops at the source's terminator and leaves
// the result unterminated when n characters were copied.
uint64_t str16_copy_n(char16_t* d, const char16_t* s, uint64_t n) { return copy_max<u16, u16>(d, s, n); }
uint64_t str16_append_to_str32(char32_t* d, const char16_t* s) { return append<u32, u16>(d, s); }
char32_t* str32_trim_blanks(char32_t** start, uint64_t* count) {
    return static_cast<char32_t*>(trim_blanks<u32>(reinterpret_cast<void**>(start), count));
}
char16_t* str16_trim_blanks(char16_t** start, uint64_t* count) {
    return static_cast<char16_t*>(trim_blanks<u16>(reinterpret_cast<void**>(start), count));
}

// ---- entry points by element-type code ----

// Only 0, 7, 8, 9 and 10 name a character kind; anything else is a fault of
// the caller, stopped before it indexes past a table.
static unsigned kind_of_code(unsigned code) {
    if (code == 0) return CK_CHAR8;
    // One unsigned comparison checks both ends: a code below 7 wraps to a huge value and fails.
    // Codes 7 to 10 become kinds 1 to 4.
    if (code - 7u <= 3u) return code - 6u;
    signal_error(ERR_INTERNAL, 0, 0, "char_macros", 0);
}

// The order matters, as the first code selects the table row; the copy entry points therefore pass
// the destination first.
static unsigned pair_of_codes(unsigned a, unsigned b) {
    return char_table_index(kind_of_code(a), kind_of_code(b));
}

uint64_t chars_copy_by_code(void* dst, unsigned dst_code, const void* src, unsigned src_code) {
    return chars_copy_table[pair_of_codes(dst_code, src_code)](dst, src);
}
uint64_t chars_copy_n_by_code(void* dst, unsigned dst_code, const void* src, unsigned src_code,
                              uint64_t n) {
    return chars_copy_n_table[pair_of_codes(dst_code, src_code)](dst, src, n);
}

// ---- entry points on character arrays ----

bool is_simple_char_array(const pocket* p) {
    // The null test must come first, before the kind is asked of p.
    if (p == nullptr || pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

void* char_array_find(pocket* a, uint32_t c) {
    if (!is_simple_char_array(a)) return nullptr;
    unsigned k = char_kind_of(pocket_type(a));
    // Uses the counted search, so the array needs no terminator and a 0 among its elements can be
    // found. Null means either no match or not a simple character array.
    return chars_find_n_table[char_table_index(k, k)](pocket_data(a), c, array_element_count(a));
}

// The table picks the exact or the case-folding comparison. Any other kind of array gives -1,
// which a caller cannot tell from an array that sorts first.
static int compare_array_text(pocket* a, const void* text, unsigned text_code, const chars_compare_n_fn* table) {
    if (!is_simple_char_array(a)) return -1;
    unsigned i = char_table_index(char_kind_of(pocket_type(a)), kind_of_code(text_code));
    return table[i](pocket_data(a), text, array_element_count(a));
}

int char_array_compare_text(pocket* a, const void* text, unsigned text_code) {
    return compare_array_text(a, text, text_code, chars_compare_counted_table);
}

int char_array_compare_text_ci(pocket* a, const void* text, unsigned text_code) {
    return compare_array_text(a, text, text_code, chars_compare_counted_ci_table);
}

int char_array_compare_text_n_ci(pocket* a, const void* text, unsigned text_code, uint64_t n) {
    if (!is_simple_char_array(a)) return -1;
    uint64_t count = array_element_count(a);
    // Limits the comparison to the elements present, so a shorter array is judged on its own
    // length: "AB" against "abc" with n = 3 compares two characters and gives 0, as does an empty
    // array.
    if (n > count) n = count;
    unsigned i = char_table_index(char_kind_of(pocket_type(a)), kind_of_code(text_code));
    return chars_compare_n_ci_table[i](pocket_data(a), text, n);
}

int char_array_compare_prefix3_ci(pocket* a, const char16_t* text) {
    // Code 10 maps to kind 4, whose 16-bit unit matches the char16_t text.
    return char_array_compare_text_n_ci(a, text, 10, 3);
}

