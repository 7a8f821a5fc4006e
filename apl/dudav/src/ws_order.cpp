// Byte order of loaded images: a workspace written on a big-endian machine
// is turned, block by block and in place, into this machine's form. Numbers
// are reversed by their width; flags words are rebuilt field by field, since
// the other machine's compiler allocates bit fields from the top bit down.
// Every plain word of our records is a 64-bit value and is reversed whole.
#include "ws_order.h"
#include "names.h"

namespace {

constexpr int8_t D = -1;  // marks the next width as a dropped field
struct layout {
    int8_t w[16];
    unsigned n;
};
// Field widths by kind in declaration order; a negative width is dropped.
const layout kind_layouts[16] = {
    {{4, 4, 8, 16}, 4},                                   // 0 root area
    {{4, 6, 1, 1, 4, 8, 1, 2, 1, 1, 1, 1, 1}, 13},        // 1 name node
    {{4, 12, 12, 4}, 4},                                  // 2
    {{4, 16, 1, 1, 2, 2, 1, 1, 4}, 9},                    // 3 defined function
    {{}, 0},                                              // 4
    {{4, 8, 4, 1, 1, -10, 4}, 7},                         // 5 interpreter record
    {{4, 16, 4, 4, 4}, 5},                                // 6
    {{4, 4, 4, 1, 1, 1, 1, -16}, 8},                      // 7 nested array
    {{4, 4}, 2},                                          // 8
    {{4, 3, 1, -16, 4, 4}, 6},                            // 9 token pocket (bit 6 marks a train)
    {{4, 12}, 2},                                         // 10 placeholder
    {{}, 0},                                              // 11
    {{}, 0},                                              // 12
    {{4, 4, 1, 1, -2, 4, 16}, 7},                         // 13 entry table
    {{4, 12, 1, 7}, 4},                                   // 14 code body
    {{4, 4, 4, 1, 1, 1, 1, -16}, 8},                      // 15 simple array
};
// A code body's line entry: marks, label code, position of the line's end.
const int8_t line_entry_layout[] = {4, 12, 16};
// The packed word of an entry table's entry.
const int8_t entry_packed_layout[] = {4, 10, 18};

inline uint64_t rev64(uint64_t v) { return __builtin_bswap64(v); }
inline uint32_t rev32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t rev16(uint16_t v) { return __builtin_bswap16(v); }
inline uint8_t bits_of_byte_reversed(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
uint64_t bit_reverse64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 64; i++, v >>= 1) r = r << 1 | (v & 1);
    return r;
}

// A defined function whose layout nibble is 0 (explicit mapping: converted
// bit <- bit of F).
uint32_t function_flags_nibble0(uint32_t f) {
    uint32_t out = (f >> 28) & 0xF;
    out |= ((f >> 16) & 0x7FF) << 4;
    out |= ((f >> 27) & 1) << 20;
    out |= ((f >> 15) & 1) << 21;
    out |= ((f >> 13) & 3) << 22;
    out |= ((f >> 11) & 3) << 24;
    out |= ((f >> 10) & 1) << 26;
    return out | 1u << 28;
}

void reverse_words(word* p, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; i++) p[i] = rev64(p[i]);
}

// The element data of a simple array, by element type.
void swap_array_data(pocket* p, uint64_t words) {
    unsigned rank = pocket_rank(p), type = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    uint64_t room = (words - 3 - rank) * 8;  // bytes the block holds for data
    unsigned unit = 0;
    switch (type) {
    case ET_INT16: case ET_WCHAR16: unit = 2; break;
    case ET_INT32: case ET_WCHAR32: unit = 4; break;
    case ET_FLOAT64: case ET_INT64: case ET_CMPX: unit = 8; break;  // a complex number's halves apart
    case ET_DECF_DPD: unit = 16; break;
    default: return;  // bytes, bits and references
    }
    uint64_t units = n * (type == ET_CMPX ? 2 : 1);
    if (units > room / unit) units = room / unit;
    for (uint64_t i = 0; i < units; i++) {
        uint8_t* e = d + i * unit;
        for (unsigned a = 0, b = unit - 1; a < b; a++, b--) {
            uint8_t t = e[a];
            e[a] = e[b];
            e[b] = t;
        }
    }
}

// An entry table's entries (our records never hold one; kept to the other
// machine's layout).
void swap_entry_table(pocket* p, uint64_t words) {
    uint8_t* b = reinterpret_cast<uint8_t*>(p);
    uint16_t* c16 = reinterpret_cast<uint16_t*>(b + 24);
    c16[0] = rev16(c16[0]);
    c16[1] = rev16(c16[1]);
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    if (cls > 4) return;
    uint64_t size = cls == 0 || cls == 3 ? 40 : 48, bytes = words * 8;
    for (uint64_t i = 0, at = 32; i < c16[0] && at + size <= bytes; i++, at += size) {
        uint8_t* e = b + at;
        if (cls == 0)
            for (int k = 0; k < 6; k++) reinterpret_cast<uint16_t*>(e)[k] = rev16(reinterpret_cast<uint16_t*>(e)[k]);
        else
            for (int k = 0; k < 6; k++) reinterpret_cast<uint32_t*>(e)[k] = rev32(reinterpret_cast<uint32_t*>(e)[k]);
        uint64_t* packed = reinterpret_cast<uint64_t*>(e + (cls == 0 ? 16 : 24));
        *packed = fields_from_top(uint32_t(rev64(*packed) >> 32), entry_packed_layout, 3);
    }
}

// A code body: its line entries; the token bytes are bytes.
void swap_code_body(pocket* p, uint64_t words) {
    uint64_t lines = (p->flags >> 4) & 0xFFF;
    uint32_t* e = reinterpret_cast<uint32_t*>(p->w);
    if (lines > (words - 3) * 2) lines = (words - 3) * 2;
    for (uint64_t i = 0; i < lines; i++) e[i] = fields_from_top(rev32(e[i]), line_entry_layout, 3);
}

// A name node's fixed words and, for a 16-bit name, its characters.
void swap_name_node(pocket* p, uint64_t words) {
    uint64_t first = (p->flags & SN_HAS_OWNER) ? 7 : 6;
    reverse_words(pw(p), 3, first < words ? first : words);
    if (!(p->flags & SN_WIDE) || words == 6 || words <= first) return;
    uint16_t* c = reinterpret_cast<uint16_t*>(pw(p) + first);
    for (uint64_t i = 0; i < (words - first) * 4; i++) {
        c[i] = rev16(c[i]);
        if (!c[i]) break;
    }
}

void swap_record(pocket* p, uint64_t words) {
    reverse_words(pw(p), 3, words);
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    // a frame's unset word is a byte string of bit fields
    int bits = cls == 2 ? 8 : cls == 3 ? 10 : 0;
    if (bits && uint64_t(bits) < words) {
        word& w = pword(p, bits);
        w = rev64(w);
        uint8_t* b = reinterpret_cast<uint8_t*>(&w);
        for (int i = 0; i < 8; i++) b[i] = bits_of_byte_reversed(b[i]);
    }
}

bool swap_block(pocket* p, uint64_t words) {
    p->ref_count = rev64(p->ref_count);
    uint64_t flags;
    if (!foreign_flags_word(p->flags, words, &flags)) return false;
    p->flags = flags;
    word* w = pw(p);
    switch (pocket_kind_of(p)) {
    case KIND_TREE_NODE: swap_name_node(p, words); break;
    case KIND_EIGHT_REF: {
        // every word is a reference but the stamp, which is converted only
        // when the record has one
        word stamp = words > 7 ? w[7] : 0;
        reverse_words(w, 3, words);
        if (words > 7 && !(flags & 0x200000)) w[7] = stamp;
        break;
    }
    case KIND_NESTED_ARRAY:
    case KIND_SIMPLE_ARRAY: {
        unsigned rank = pocket_rank(p);
        if (3 + uint64_t(rank) > words) return false;
        reverse_words(w, 3, 3 + rank);
        if (pocket_kind_of(p) == KIND_NESTED_ARRAY) reverse_words(w, 3 + rank, words);
        else swap_array_data(p, words);
        break;
    }
    case KIND_ENTRY_TABLE: if (words > 4) swap_entry_table(p, words); break;
    case KIND_CODE_BODY: swap_code_body(p, words); break;
    case KIND_INTERP_RECORD: swap_record(p, words); break;
    default: reverse_words(w, 3, words); break;  // kinds 2, 6, 8, 9, 10
    }
    return true;
}

}  // namespace

uint32_t fields_from_top(uint32_t value, const int8_t* widths, unsigned n) {
    uint32_t out = 0;
    int top = 32, at = 0;
    for (unsigned i = 0; i < n; i++) {
        int w = widths[i] < 0 ? -widths[i] : widths[i];
        top -= w;
        if (top < 0) break;
        uint32_t field = uint32_t((uint64_t(value) >> top) & ((uint64_t(1) << w) - 1));
        if (widths[i] > 0) out |= field << at;
        at += w;
    }
    return out;
}

bool foreign_flags_word(word stored, uint64_t words, uint64_t* out) {
    uint64_t big = rev64(stored);
    uint32_t f = uint32_t(big >> 32);
    unsigned kind = f >> 28;
    const layout& l = kind_layouts[kind];
    if (!l.n) return false;
    unsigned nibble = f & 0xF;
    if (kind == KIND_EIGHT_REF) {
        // layouts 1 to 5 share the field order; 0 has its own
        if (nibble == 0) return *out = function_flags_nibble0(f), true;
        if (nibble > 5) return *out = 0, true;
        uint32_t v = fields_from_top(f, l.w, l.n);
        // in a block of 10 words a last field of 1 becomes 2
        if (words == 10 && (v >> 28) == 1) v = (v & 0x0FFFFFFF) | 2u << 28;
        return *out = v, true;
    }
    *out = fields_from_top(f, l.w, l.n);
    return true;
}

bool image_order_convert(word* heap, uint64_t words, word* root) {
    for (int i = 3; i < 129; i++) root[i] = rev64(root[i]);
    // the carried flags are packed from the top bit down
    root[45] = bit_reverse64(root[45]);
    uint64_t i = 0;
    while (i < words) {
        heap[i] = rev64(heap[i]);
        int64_t size = int64_t(heap[i]);
        if (size == 0) return false;
        uint64_t n = uint64_t(size < 0 ? -size : size);
        if (n < 1 || n > words - i) return false;
        if (size < 0) {
            if (n < 3 || !swap_block(reinterpret_cast<pocket*>(heap + i), n)) return false;
        }
        i += n;
    }
    heap[words] = rev64(heap[words]);
    return true;
}
