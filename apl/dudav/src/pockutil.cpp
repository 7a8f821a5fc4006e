// Array pockets: the element-type property table, the size rule, the array
// allocators, the scalar and string constructors and copy on write.
#include <cstring>
#include "pocket.h"
#include "heap.h"
#include "root.h"
#include "error.h"
#include "interrupt_poll.h"
#include "util.h"
#include "text.h"
#include "decquad.h"

// class, bytes, log2 bits, log2 bytes, character class, alignment words, promotion rank, 0
const element_type_row element_type_table[16] = {
    {1, 1, 3, 0, 3, 1, 8, 0},        // char8
    {2, 0, 0, 0, 0, 1, 0, 0},        // boolean
    {2, 1, 3, 0, 0, 1, 1, 0},        // int8
    {2, 2, 4, 1, 0, 1, 2, 0},        // int16
    {2, 4, 5, 2, 0, 1, 3, 0},        // int32
    {18, 8, 6, 3, 0, 1, 6, 0},       // float64
    {4, 8, 6, 3, 0, 1, 12, 0},       // nested
    {1, 1, 3, 0, 2, 1, 9, 0},        // wchar8
    {1, 2, 4, 1, 3, 1, 10, 0},       // wchar16
    {1, 4, 5, 2, 4, 1, 11, 0},       // wchar32
    {18, 16, 7, 4, 0, 1, 7, 0},      // cmpx
    {6, 16, 7, 4, 0, 1, 5, 0},       // rats
    {18, 16, 7, 4, 0, 2, 6, 0},      // decf_dpd
    {2, 8, 6, 3, 0, 1, 4, 0},        // int64
    {1, 0, 2, 0, 6, 0, 14, 0},       // reference
    {30, 0, 62, 0, 255, 63, 129, 0}, // quad-OR
};

const char* const element_type_name[16] = {
    "char8", "boolean", "int8",  "int16", "int32", "float64",  "nested",    "wchar8",
    "wchar16", "wchar32", "cmpx", "rats", "decf_dpd", "int64", "reference", "quad-OR",
};

namespace {
struct flags_template_table {
    uint32_t v[14][16];
    constexpr flags_template_table() : v{} {
        for (unsigned t = 0; t < 14; t++)
            for (unsigned r = 0; r < 16; r++)
                v[t][r] = t << 8 | r << 4 | (t == ET_NESTED ? KIND_NESTED_ARRAY : KIND_SIMPLE_ARRAY);
    }
};
constexpr flags_template_table flags_template{};
}  // namespace

const uint32_t pocket_flags_template[14][16] = {
#define ROW(t) {                                                                                 \
    flags_template.v[t][0], flags_template.v[t][1], flags_template.v[t][2], flags_template.v[t][3], \
    flags_template.v[t][4], flags_template.v[t][5], flags_template.v[t][6], flags_template.v[t][7], \
    flags_template.v[t][8], flags_template.v[t][9], flags_template.v[t][10], flags_template.v[t][11], \
    flags_template.v[t][12], flags_template.v[t][13], flags_template.v[t][14], flags_template.v[t][15]}
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6),
    ROW(7), ROW(8), ROW(9), ROW(10), ROW(11), ROW(12), ROW(13),
#undef ROW
};

// ---- sizes ----

uint64_t pocket_size_words(unsigned type, unsigned rank, uint64_t count) {
    unsigned b = element_type_table[type].log2_bits;
    uint64_t data;
    if (b < 6) {
        unsigned s = 6 - b;
        data = (count >> s) + ((count & ((uint64_t(1) << s) - 1)) != 0);
    } else {
        // the word count must stay below 2^63: the top b-5 bits of count must be clear
        if (count >> (69 - b)) signal_error(ERR_LIMIT, 0, 0, "memory3", 190);
        data = count << (b - 6);
    }
    uint64_t size = data + rank + 3 + (type == ET_NESTED && count == 0);
    if (int64_t(size) < 0) signal_error(ERR_LIMIT, 0, 0, "memory3", 199);
    return size;
}

uint64_t checked_multiply(uint64_t a, uint64_t b) {
    uint64_t r;
    if (__builtin_mul_overflow(a, b, &r)) signal_error(ERR_LIMIT, 0, 0, "pockutil", 305);
    return r;
}

uint64_t shape_product_checked(unsigned rank, const uint64_t* shape) {
    uint64_t r = 1;
    for (unsigned i = 0; i < rank; i++) {
        if (__builtin_mul_overflow(r, shape[i], &r)) {
            // an empty axis further on makes the array empty, not too large
            for (unsigned j = i + 1; j < rank; j++)
                if (shape[j] == 0) return 0;
            signal_error(ERR_LIMIT, 0, 0, "pockutil", 355);
        }
    }
    return r;
}

// ---- allocation ----

// The items of a large array of references are cleared in blocks. A Ctrl-C
// that comes meanwhile gives the block back and is taken as the allocation
// would have taken it had it come just before.
static void clear_references(word* b, uint64_t from, uint64_t n) {
    for (uint64_t at = from; at < n; at += POLL_ELEMENTS) {
        if (at > from && weak_interrupt_waiting() && interrupts_allowed && !g_alloc_no_interrupt) {
            heap_free_block(b);
            *weak_interrupt_pending_flag = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "pockutil", __LINE__);
        }
        uint64_t end = n - at < POLL_ELEMENTS ? n : at + POLL_ELEMENTS;
        memset(b + at, 0, (end - at) * sizeof(word));
    }
}

pocket* pocket_alloc(unsigned type, unsigned rank, uint64_t count) {
    uint64_t n = pocket_size_words(type, rank, count);
    const element_type_row& row = element_type_table[type];
    word* b = heap_alloc_aligned(n, rank, row.align_words);
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 1;
    p->flags = pocket_flags_template[type][rank];
    b[3] = count;
    if (row.class_bits & ETC_REFS) clear_references(b, 3 + rank, n);
    return p;
}

pocket* scalar_pocket_at_rover(unsigned type) {
    const element_type_row& row = element_type_table[type];
    // three header words and one of data
    if (row.align_words >= 2 || (row.class_bits & ETC_REFS) || row.bytes > 8) return nullptr;
    word* b = getspace_at_rover(4);
    if (!b) return nullptr;
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 1;
    p->flags = pocket_flags_template[type][0];
    b[3] = 0;
    return p;
}

pocket* pocket_alloc_matrix(unsigned type, uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc(type, 2, checked_multiply(rows, cols));
    p->w[0] = rows;
    p->w[1] = cols;
    return p;
}

pocket* pocket_alloc_shaped(unsigned type, unsigned rank, const uint64_t* shape) {
    // the shape may lie in a pocket that the allocation moves: copy it first
    uint64_t s[16];
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) {
        s[i] = shape[i];
        count *= s[i];
    }
    pocket* p = pocket_alloc(type, rank, count);
    for (unsigned i = 0; i < rank; i++) p->w[i] = s[i];
    return p;
}

pocket* pocket_alloc_unsqueezable(unsigned type, unsigned rank, uint64_t count) {
    pocket* p = pocket_alloc(type, rank, count);
    p->flags |= FLAG_NO_SQUEEZE;
    return p;
}

pocket* vector_alloc_unsqueezable(unsigned type, uint64_t count) {
    return pocket_alloc_unsqueezable(type, 1, count);
}

// ---- scalars ----

// A new scalar whose one data word is written whole, so no stale bits remain.
static pocket* new_scalar(unsigned type, uint64_t data_word) {
    const element_type_row& row = element_type_table[type];
    // three header words and one of data, taken straight from the heap
    if (row.align_words < 2 && !(row.class_bits & ETC_REFS) && row.bytes <= 8) {
        pocket* p = reinterpret_cast<pocket*>(getspace(4));
        p->ref_count = 1;
        p->flags = pocket_flags_template[type][0];
        p->w[0] = data_word;
        return p;
    }
    pocket* p = pocket_alloc(type, 0, 1);
    p->w[0] = data_word;
    return p;
}

static pocket* new_int_scalar(int32_t v) {
    pocket* p;
    if (v < -32768 || v > 32767) p = new_scalar(ET_INT32, uint32_t(v));
    else if (v < -128 || v > 127) p = new_scalar(ET_INT16, uint16_t(v));
    else p = new_scalar(ET_INT8, uint8_t(v));
    p->flags |= FLAG_SQUEEZED;
    return p;
}

pocket* cached_int_scalar(int64_t v) {
    word cache = g_root[RW_INT_CACHE];
    if (cache && v >= g_heap.cache_lo && v <= g_heap.cache_hi) {
        pocket* c = as_pocket(cache);
        uint64_t i = uint64_t(v - g_heap.cache_lo);
        if (i < c->w[0]) {
            word item = c->w[1 + i];
            if (item) return add_ref(as_pocket(item));
        }
    }
    if (v == 0 && g_root[RW_ZERO]) return add_ref(shared_zero());
    if (v == 1 && g_root[RW_ONE]) return add_ref(shared_one());
    return nullptr;
}

pocket* scalar_int_array(int32_t v) {
    if (pocket* c = cached_int_scalar(v)) return c;
    return new_int_scalar(v);
}

static inline bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

pocket* int_scalar_from_i64(int64_t v) {
    if (fits32(v)) return scalar_int_array(int32_t(v));
    pocket* p = new_scalar(ET_INT64, uint64_t(v));
    p->flags |= FLAG_SQUEEZED;
    return p;
}

static pocket* squeezed_float(double x) {
    uint64_t bits;
    memcpy(&bits, &x, 8);
    pocket* p = new_scalar(ET_FLOAT64, bits);
    p->flags |= FLAG_SQUEEZED;
    return p;
}

pocket* number_scalar_from_i64(int64_t v) {
    if (fits32(v)) return scalar_int_array(int32_t(v));
    return squeezed_float(double(v));
}

pocket* int_scalar_from_u64(uint64_t v) {
    if (v <= 2147483647u) return scalar_int_array(int32_t(v));
    return squeezed_float(double(v));
}

pocket* float_scalar(double x) {
    uint64_t bits;
    memcpy(&bits, &x, 8);
    return new_scalar(ET_FLOAT64, bits);
}

pocket* cmpx_scalar(double re, double im) {
    pocket* p = pocket_alloc(ET_CMPX, 0, 1);
    memcpy(&p->w[0], &re, 8);
    memcpy(&p->w[1], &im, 8);
    return p;
}

// Sources of 16-byte values are read before allocating: they may lie in a
// pocket that the allocation moves.
pocket* decf_scalar(const void* bytes16) {
    word v[2];
    memcpy(v, bytes16, 16);
    pocket* p = pocket_alloc(ET_DECF_DPD, 0, 1);
    p->w[0] = v[0];
    p->w[1] = v[1];
    return p;
}

pocket* decimal_scalar_from_u64(uint64_t v) {
    decQuad d = dq_from_uint64(v);
    pocket* p = decf_scalar(&d);
    squeeze_array(p);
    return p;
}

pocket* scalar_from_typed_value(unsigned tag, const void* value) {
    pocket* p;
    if (tag == ET_FLOAT64) {
        uint64_t bits;
        memcpy(&bits, value, 8);
        p = new_scalar(ET_FLOAT64, bits);
    } else if (tag == ET_CMPX || tag == ET_DECF_DPD) {
        word v[2];
        memcpy(v, value, 16);
        p = pocket_alloc(tag, 0, 1);
        p->w[0] = v[0];
        p->w[1] = v[1];
    } else {
        signal_error(ERR_DOMAIN, 0, 0, "pockutil", 807);
    }
    squeeze_array(p);
    return p;
}

pocket* wchar32_scalar(uint32_t cp) { return new_scalar(ET_WCHAR32, cp); }

// ---- character vectors ----
// The sources are C text outside the heap; text inside a pocket goes through
// a routine that holds its pocket (symbol_name_vector).

static pocket* empty_char_vector() {
    if (root_slot(RS_EMPTY_CHAR)) return add_ref(shared_empty_char());
    return pocket_alloc(ET_WCHAR8, 1, 0);  // only before the first CLEAR WS
}

pocket* wide_string_array(const char16_t* s) {
    if (!s || !*s) return empty_char_vector();
    uint64_t n = 0;
    while (s[n]) n++;
    pocket* p = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(&p->w[1], s, n * 2);
    return p;
}

pocket* narrow_string_array(const char* s) {
    if (!s || !*s) return empty_char_vector();
    uint64_t n = strlen(s);
    pocket* p = pocket_alloc(ET_WCHAR8, 1, n);
    memcpy(&p->w[1], s, n);
    return p;
}

pocket* ucs4_string_array(const char32_t* s) {
    if (!s || !*s) return empty_char_vector();
    uint64_t n = 0;
    while (s[n]) n++;
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(&p->w[1], s, n * 4);
    return p;
}

// Symbol nodes keep their name after the value cell, or after the owner cell
// when bit 31 is set; bit 27 marks 16-bit text, else 8-bit codes.
static word* node_name(pocket* node) { return pw(node) + ((node->flags & 0x80000000u) ? 7 : 6); }

pocket* symbol_name_vector(pocket* node) {
    bool wide = node->flags & 0x8000000u;
    uint64_t n = 0;
    if (wide) {
        const char16_t* t = reinterpret_cast<const char16_t*>(node_name(node));
        while (t[n]) n++;
    } else {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(node_name(node));
        while (t[n]) n++;
    }
    if (n == 0) return empty_char_vector();
    // the allocation may move the node: hold it where the compactor sees it
    temps_node hold;
    add_ref(node);
    temps_push(&hold, node);
    pocket* p = pocket_alloc(ET_WCHAR16, 1, n);
    node = as_pocket(hold.pocket);
    temps_pop(&hold);
    node->ref_count--;  // it was alive before: no release step
    char16_t* d = reinterpret_cast<char16_t*>(&p->w[1]);
    if (wide) {
        memcpy(d, node_name(node), n * 2);
    } else {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(node_name(node));
        for (uint64_t i = 0; i < n; i++) d[i] = t[i];
    }
    return p;
}

// ---- copy on write ----

static void add_ref_slot(word* ref, void*) {
    if (*ref >= SMALL_VALUE_LIMIT) as_pocket(*ref)->ref_count++;
}

void array_unshare(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned kind = pocket_kind_of(p);
    bool mapped = kind == KIND_SIMPLE_ARRAY && (p->flags & FLAG_MAPPED);
    if (p->ref_count < 2 && !mapped) return;
    uint64_t n = pocket_block_words(p);
    unsigned rank = 0, align = 1;
    if (kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY) {
        rank = pocket_rank(p);
        align = element_type_table[pocket_type(p)].align_words;
    }
    word* b = heap_alloc_aligned(n, rank, align);
    p = as_pocket(*slot);  // the allocation may have moved it
    memcpy(b + 1, pw(p) + 1, (n - 1) * sizeof(word));
    pocket* copy = reinterpret_cast<pocket*>(b);
    copy->ref_count = 1;
    if (kind == KIND_SIMPLE_ARRAY) copy->flags &= ~FLAG_MAPPED;
    // the items are now shared by the old pocket and the copy
    if (kind == KIND_NESTED_ARRAY) {
        uint64_t items = shape_product_checked(rank, copy->w);
        if (items == 0) items = 1;  // the prototype
        word* d = copy->w + rank;
        for (uint64_t i = 0; i < items; i++)
            if (d[i] >= SMALL_VALUE_LIMIT) as_pocket(d[i])->ref_count++;
    } else if (kind != KIND_SIMPLE_ARRAY) {
        walk_references_of(add_ref_slot, copy, nullptr);
    }
    if (p->ref_count == 1) {
        word old = *slot;
        _relpref(&old);
    } else {
        p->ref_count--;
    }
    *slot = as_word(copy);
}
