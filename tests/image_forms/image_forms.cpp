// Re-encoding saved images as other machines write them (see image_forms.h).
#include "image_forms.h"
#include <algorithm>
#include <cstring>
#include <map>
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "quadavu.h"
#include "root.h"
#include "tokens.h"
#include "ws_check.h"

namespace image_forms {
namespace {

uint64_t rev(uint64_t v) { return __builtin_bswap64(v); }

// Fields from bit 0 up (this machine) placed from the top bit down; dropped
// fields are lost.
uint32_t fields_to_top(uint32_t v, const std::vector<int>& widths) {
    // Example with widths 4, 12, 16: 0x00050023 holds 3, 2 and 5 from the bottom up, and comes out
    // as 0x30020005, the same fields from the top down.
    uint32_t out = 0;
    int top = 32;
    for (int w : widths) {
        int a = w < 0 ? -w : w;
        top -= a;
        // A negative width still uses up its bits on both sides, but leaves zeros in the result.
        if (w > 0) out |= (v & uint32_t((uint64_t(1) << a) - 1)) << top;
        v = uint32_t(uint64_t(v) >> a);
    }
    return out;
}
// One row for each value of the low four flag bits, the block's kind. Bits past the end of a row
// are dropped, and an empty row turns the flags into 0.
const std::vector<std::vector<int>> layouts = {
    {4, 4, 8, 16}, {4, 6, 1, 1, 4, 8, 1, 2, 1, 1, 1, 1, 1}, {4, 12, 12, 4}, {4, 16, 1, 1, 2, 2, 1, 1, 4}, {},
    {4, 8, 4, 1, 1, -10, 4}, {4, 16, 4, 4, 4}, {4, 4, 4, 1, 1, 1, 1, -16}, {4, 4}, {4, 3, 1, -16, 4, 4},
    {4, 12}, {}, {}, {4, 4, 1, 1, -2, 4, 16}, {4, 12, 1, 7}, {4, 4, 4, 1, 1, 1, 1, -16}};
uint32_t big_flags32(uint64_t flags) { return fields_to_top(uint32_t(flags), layouts[flags & 0xF]); }
// Bit 0 becomes bit 7, so 0x01 turns into 0x80.
uint8_t byte_bits_reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++) r = uint8_t(r << 1 | ((b >> i) & 1));
    return r;
}
uint64_t bit_reversed(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 64; i++) r = r << 1 | ((v >> i) & 1);
    return r;
}
// Swaps the bytes within each unit in place; the units themselves keep their order.
void reverse_units(uint8_t* d, uint64_t units, unsigned unit) {
    for (uint64_t i = 0; i < units; i++)
        for (unsigned a = 0, b = unit - 1; a < b; a++, b--) std::swap(d[i * unit + a], d[i * unit + b]);
}
// Bytes of each element a byte-order change reverses, by element type.
const unsigned element_unit[16] = {0, 0, 0, 2, 4, 8, 0, 0, 2, 4, 8, 0, 16, 8, 0, 0};

// The root is 129 words of 8 bytes, so the heap begins at byte 40 + 1032 = 1072.
constexpr uint64_t HEADER = 40, ROOT = 1032;

}  // namespace

// The fields go into the upper half before the bytes are reversed, so in memory the four
// meaningful bytes come first and four zero bytes follow. Flag bits from 32 up are lost.
uint64_t big_flags(uint64_t flags) { return rev(uint64_t(big_flags32(flags)) << 32); }

// Converts one used block of n words in place. The flags are read first because all further
// choices depend on them, and the header is overwritten right after.
void encode_block(word* w, uint64_t n) {
    uint64_t flags = w[2];
    unsigned kind = flags & 0xF;
    w[0] = rev(w[0]), w[1] = rev(w[1]), w[2] = big_flags(flags);
    switch (kind) {
    case 1: {
        // Bit 31 means one more word stands before the name's text.
        uint64_t first = (flags & (1ull << 31)) ? 7 : 6;
        for (uint64_t i = 3; i < first && i < n; i++) w[i] = rev(w[i]);
        // Without bit 27 the text is single bytes, which have no order to change.
        if (!(flags & (1ull << 27)) || n == 6) break;
        uint16_t* c = reinterpret_cast<uint16_t*>(w + first);
        for (uint64_t i = 0; i < (n - first) * 4; i++) {
            // Stops after the terminator, so whatever lies behind it in the last word stays as it
            // was.
            bool last = c[i] == 0;
            c[i] = __builtin_bswap16(c[i]);
            if (last) break;
        }
        break;
    }
    case 3:
        // Word 7 counts as a number only with flag 0x200000; otherwise its bytes keep their order.
        for (uint64_t i = 3; i < n; i++)
            if (i != 7 || (flags & 0x200000)) w[i] = rev(w[i]);
        break;
    case 7:
        for (uint64_t i = 3; i < n; i++) w[i] = rev(w[i]);
        break;
    case 15: {
        unsigned rank = (flags >> 4) & 0xF, type = (flags >> 8) & 0xF;
        uint64_t count = 1;
        // Each dimension is multiplied in before it is reversed, since afterwards this machine can
        // no longer read it. Rank 0 leaves the count at 1.
        for (unsigned i = 0; i < rank; i++) count *= w[3 + i], w[3 + i] = rev(w[3 + i]);
        uint8_t* d = reinterpret_cast<uint8_t*>(w + 3 + rank);
        // A complex element is two numbers, each reversed on its own. A unit of 0 marks types
        // whose bytes stay put.
        if (element_unit[type]) reverse_units(d, count * (type == ET_CMPX ? 2 : 1), element_unit[type]);
        break;
    }
    case 14: {
        uint32_t* e = reinterpret_cast<uint32_t*>(w + 3);
        // Each line entry has its fields moved to the top before its bytes are swapped; what
        // follows the table is not touched.
        for (uint64_t i = 0; i < ((flags >> 4) & 0xFFF); i++) e[i] = __builtin_bswap32(fields_to_top(e[i], {4, 12, 16}));
        break;
    }
    case 5: {
        for (uint64_t i = 3; i < n; i++) w[i] = rev(w[i]);
        unsigned cls = (flags >> 12) & 0xF;
        uint64_t at = cls == 2 ? 8 : cls == 3 ? 10 : 0;
        if (at && at < n) {
            uint8_t* b = reinterpret_cast<uint8_t*>(w + at);
            // The loop above has already reversed this word, so reversing it again restores its
            // byte order, and then the bits turn round within each byte.
            w[at] = rev(w[at]);
            for (int i = 0; i < 8; i++) b[i] = byte_bits_reversed(b[i]);
        }
        break;
    }
    default:
        for (uint64_t i = 3; i < n; i++) w[i] = rev(w[i]);
    }
}

std::vector<uint8_t> big_endian_image(std::vector<uint8_t> b) {
    b[7] = 0x24;
    word* root = reinterpret_cast<word*>(b.data() + HEADER);
    // Root word 45 is a set of bits: reversing all 64 and then the bytes leaves the bytes in place
    // with the bits of each one turned round. Words 0 to 2 are left alone.
    for (int i = 3; i < 129; i++) root[i] = rev(i == 45 ? bit_reversed(root[i]) : root[i]);
    word* h = reinterpret_cast<word*>(b.data() + HEADER + ROOT);
    // The last word closes the heap and is not a block, so the walk stops before it.
    uint64_t words = (b.size() - HEADER - ROOT) / 8 - 1;
    for (uint64_t i = 0; i < words;) {
        // A negative size marks a used block and a positive one a free block. The length is taken
        // before the conversion overwrites it, and must not be 0 or the walk would stand still.
        int64_t s = int64_t(h[i]);
        uint64_t n = uint64_t(s < 0 ? -s : s);
        if (s < 0) encode_block(h + i, n);
        else h[i] = rev(h[i]);
        i += n;
    }
    return b;
}

namespace {

// The state shared by the passes of narrow_image_file: places are worked out first, references
// moved next, and the blocks written to out last, already in the target's byte order.
struct narrowing {
    std::vector<word> heap;         // the 64-bit words, references moved to their 32-bit places
    std::map<uint64_t, uint64_t> at;  // 64-bit index of a block -> its 32-bit index
    uint64_t base64, base32;
    bool big;
    std::vector<uint32_t> out;
};

uint64_t name_fixed(uint64_t flags) { return (flags & SN_HAS_OWNER) ? 7 : 6; }
// Counts the terminator too: a wide name of two characters takes (2 + 1) * 2 = 6 bytes.
uint64_t name_text_bytes(const word* p, uint64_t n, uint64_t flags) {
    uint64_t fixed = name_fixed(flags);
    if (n <= fixed) return 0;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(p + fixed);
    unsigned unit = (flags & SN_WIDE) ? 2 : 1;
    uint64_t k = 0;
    while (k * unit < (n - fixed) * 8 && (t[k * unit] || (unit == 2 && t[k * unit + 1]))) k++;
    return (k + 1) * unit;
}
uint64_t array_bytes(const word* p) {
    uint64_t flags = p[2];
    unsigned rank = (flags >> 4) & 0xF, type = (flags >> 8) & 0xF;
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) count *= p[3 + i];
    unsigned b = element_type_table[type].log2_bits;
    // Elements smaller than a byte are packed and rounded up, so 13 single bits take 2 bytes;
    // 16-bit elements take count * 2.
    return b < 3 ? ((count << b) + 7) / 8 : count << (b - 3);
}
// Gives the block's length in 32-bit words. It must agree exactly with what narrow_block writes,
// because the places of all later blocks are summed from it.
uint64_t narrowed_words(const word* p, uint64_t n) {
    uint64_t flags = p[2];
    switch (flags & 0xF) {
    case KIND_TREE_NODE: {
        uint64_t fixed = name_fixed(flags);
        return n <= fixed ? n : fixed + (name_text_bytes(p, n, flags) + 3) / 4;
    }
    // The three header words shrink but the bytes behind them do not, so each of the other n - 3
    // words becomes two: 10 words turn into 17.
    case KIND_CODE_BODY: return 2 * n - 3;
    case KIND_SIMPLE_ARRAY: return 3 + ((flags >> 4) & 0xF) + (array_bytes(p) + 3) / 4;
    default: return n;
    }
}

void move_reference(word* w, void* user) {
    // A reference is the heap's base plus 8 times a word index, and becomes the new base plus 4
    // times the new index. One that does not hit the start of a used block makes at() throw.
    auto* s = static_cast<narrowing*>(user);
    *w = s->base32 + 4 * s->at.at((*w - s->base64) / 8);
}

void emit(narrowing& s, uint32_t v) { s.out.push_back(s.big ? __builtin_bswap32(v) : v); }
// Copies bytes as they are, so the caller must already have put them in the target's order. The
// last word is filled up with zeros: 5 bytes take two words.
void emit_bytes(narrowing& s, const void* bytes, uint64_t n) {
    if (!n) return;
    uint64_t words = (n + 3) / 4, first = s.out.size();
    s.out.resize(first + words, 0);
    memcpy(s.out.data() + first, bytes, n);
}

void narrow_block(narrowing& s, word* p, uint64_t n) {
    uint64_t flags = p[2];
    unsigned kind = flags & 0xF, rank = (flags >> 4) & 0xF;
    uint64_t m = narrowed_words(p, n);
    emit(s, uint32_t(-int32_t(m)));
    emit(s, uint32_t(p[1]));
    // Bypasses emit, because the big-endian form moves the fields as well as the bytes.
    s.out.push_back(s.big ? __builtin_bswap32(big_flags32(flags)) : uint32_t(flags));
    // The words up to here are numbers, written one for one with their upper halves dropped; text,
    // code or array data comes after them.
    uint64_t plain = kind == KIND_TREE_NODE ? std::min(n, name_fixed(flags))
                     : kind == KIND_CODE_BODY ? 3
                     : kind == KIND_SIMPLE_ARRAY ? 3 + rank
                                                 : n;
    unsigned cls = (flags >> 12) & 0xF;
    for (uint64_t i = 3; i < plain; i++) {
        bool bits = kind == KIND_INTERP_RECORD && ((cls == 2 && i == 8) || (cls == 3 && i == 10));
        bool stamp = kind == KIND_EIGHT_REF && i == 7 && !(flags & 0x200000);
        if (s.big && bits) {
            uint8_t b[4];
            for (int k = 0; k < 4; k++) b[k] = byte_bits_reversed(uint8_t(p[i] >> (8 * k)));
            emit_bytes(s, b, 4);
        } else if (stamp) {
            // Passed on as raw bytes, with no swap even in the big-endian form, just as
            // encode_block leaves this word alone.
            emit_bytes(s, &p[i], 4);
        } else {
            emit(s, uint32_t(p[i]));
        }
    }
    if (kind == KIND_TREE_NODE && n > plain) {
        std::vector<uint8_t> t(reinterpret_cast<uint8_t*>(p + plain),
                               reinterpret_cast<uint8_t*>(p + plain) + name_text_bytes(p, n, flags));
        if (s.big && (flags & SN_WIDE)) reverse_units(t.data(), t.size() / 2, 2);
        emit_bytes(s, t.data(), t.size());
    } else if (kind == KIND_CODE_BODY) {
        uint8_t* body = reinterpret_cast<uint8_t*>(p);
        uint64_t lines = (flags >> 4) & 0xFFF;
        uint32_t* table = reinterpret_cast<uint32_t*>(body + 24);
        unsigned indent = (flags & BODY_INDENT_FLAG) ? 1 : 0;
        // Has to run before the loop below: its end comes from the last line's offset, which must
        // still be the old one.
        if (lines) token_scan_back(body + 24 + 4 * lines + indent, body + (table[lines - 1] >> 16), -12, indent);
        for (uint64_t i = 0; i < lines; i++) {
            // The upper 16 bits are the line's offset from the start of the block. The header
            // shrinks from 24 bytes to 12, so an offset of 40 becomes 28.
            table[i] -= 12u << 16;
            if (s.big) table[i] = __builtin_bswap32(fields_to_top(table[i], {4, 12, 16}));
        }
        emit_bytes(s, body + 24, 8 * n - 24);
    } else if (kind == KIND_SIMPLE_ARRAY) {
        uint64_t bytes = array_bytes(p);
        std::vector<uint8_t> d(reinterpret_cast<uint8_t*>(p + plain), reinterpret_cast<uint8_t*>(p + plain) + bytes);
        unsigned type = (flags >> 8) & 0xF;
        // The byte count already covers both halves of complex elements, so no doubling is needed
        // here.
        if (s.big && element_unit[type]) reverse_units(d.data(), bytes / element_unit[type], element_unit[type]);
        emit_bytes(s, d.data(), bytes);
    }
}

// The file header's numbers are written low byte first in both narrow forms, whatever the order of
// the heap.
void put_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> narrow_image_file(const std::vector<uint8_t>& b, bool big, uint32_t base) {
    narrowing s;
    s.big = big;
    s.base32 = base;
    s.base64 = 0;
    // The address the heap was saved at, stored low byte first from byte 8; references are
    // measured from it.
    for (int i = 7; i >= 0; i--) s.base64 = s.base64 << 8 | b[8 + i];
    s.heap.assign(reinterpret_cast<const word*>(b.data() + HEADER + ROOT),
                  reinterpret_cast<const word*>(b.data() + b.size()));
    uint64_t words = s.heap.size() - 1, j = 0;
    auto len = [&](uint64_t i) { int64_t v = int64_t(s.heap[i]); return uint64_t(v < 0 ? -v : v); };
    // Places for all used blocks must be known before any reference is moved, since a reference
    // may point forward. Free blocks get no place and so drop out of the image.
    for (uint64_t i = 0; i < words; i += len(i))
        if (int64_t(s.heap[i]) < 0) s.at[i] = j, j += narrowed_words(&s.heap[i], len(i));
    // references first, while the visitors read this machine's layout
    std::vector<word> root(reinterpret_cast<const word*>(b.data() + HEADER),
                           reinterpret_cast<const word*>(b.data() + HEADER + ROOT));
    // Cleared before the next loop, so that no register is taken for a reference and looked up.
    for (int r = RW_REGISTERS; r < RW_REGISTERS + 33; r++) root[r] = 0;
    // Values below the limit are no addresses, even in a word that can hold a reference.
    for (int r = 0; r < 129; r++)
        if (root_word_is_reference(r) && root[r] >= SMALL_VALUE_LIMIT) move_reference(&root[r], &s);
    // Works on the copy in s.heap. The block sizes stay in 64-bit units, so len still steps
    // correctly here and in the writing pass.
    for (uint64_t i = 0; i < words; i += len(i))
        if (int64_t(s.heap[i]) < 0) walk_references_of(move_reference, reinterpret_cast<pocket*>(&s.heap[i]), &s);
    for (uint64_t i = 0; i < words; i += len(i))
        if (int64_t(s.heap[i]) < 0) narrow_block(s, &s.heap[i], len(i));
    // The closing word of the heap, which the passes above left out.
    emit(s, 0);
    std::vector<uint8_t> out(HEADER + 129 * 4 + s.out.size() * 4);
    memcpy(out.data(), b.data(), HEADER);
    out[7] = big ? 0x04 : 0x84;
    put_le(out.data() + 8, base, 8);
    put_le(out.data() + 16, s.out.size() * 4, 8);
    put_le(out.data() + 24, 129 * 4, 8);
    uint32_t* r32 = reinterpret_cast<uint32_t*>(out.data() + HEADER);
    for (int r = 0; r < 129; r++) {
        // Reversing all 64 bits and keeping the upper half turns round the low 32 bits: bit 0
        // lands in bit 31.
        uint32_t v = r == 45 && big ? uint32_t(bit_reversed(root[r]) >> 32) : uint32_t(root[r]);
        r32[r] = big ? __builtin_bswap32(v) : v;
    }
    memcpy(out.data() + HEADER + 129 * 4, s.out.data(), s.out.size() * 4);
    return out;
}

namespace {
// Gives the first match in the table, or -1 for a character the table lacks.
int avu_index(uint32_t c) {
    for (int i = 0; i < 256; i++)
        if (avu_default_table[i] == c) return i;
    return -1;
}
// Names the 8-bit edition keeps as plain bytes.
bool kept_name(const std::vector<uint16_t>& name) {
    for (const char* k : {" NetUsingHandle", " NetSavedType", " FULLNAME"})
        if (name.size() == strlen(k) && std::equal(name.begin(), name.end(), k)) return true;
    return false;
}
}  // namespace

std::vector<uint8_t> eight_bit_image(std::vector<uint8_t> b) {
    b[7] &= uint8_t(~0x04);
    word* h = reinterpret_cast<word*>(b.data() + 1072);
    uint64_t words = (b.size() - 1072) / 8 - 1;
    for (uint64_t i = 0; i < words;) {
        int64_t s = int64_t(h[i]);
        uint64_t n = uint64_t(s < 0 ? -s : s);
        pocket* p = reinterpret_cast<pocket*>(h + i);
        unsigned type = pocket_type(p);
        if (s < 0 && pocket_kind_of(p) == KIND_SIMPLE_ARRAY &&
            (type == ET_WCHAR8 || type == ET_WCHAR16 || type == ET_WCHAR32) && !(p->flags & FLAG_NO_SQUEEZE)) {
            uint64_t count = pocket_element_count(p);
            // The translation is built on the side, so an array with even one character outside
            // the table keeps its wide form untouched.
            std::vector<uint8_t> at(count);
            bool all = true;
            for (uint64_t k = 0; k < count && all; k++) {
                uint32_t c = type == ET_WCHAR8    ? static_cast<uint8_t*>(pocket_data(p))[k]
                             : type == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(p))[k]
                                                  : static_cast<uint32_t*>(pocket_data(p))[k];
                int x = avu_index(c);
                all = x >= 0;
                at[k] = uint8_t(x);
            }
            if (all) {
                // The array's length in words once each character is a single byte, which may be
                // less than the block has.
                uint64_t need = pocket_size_words(ET_CHAR8, pocket_rank(p), count);
                memset(pocket_data(p), 0, (n - 3 - pocket_rank(p)) * 8);
                if (count) memcpy(pocket_data(p), at.data(), count);
                // Puts the new element type into bits 8 to 11 and clears the squeezed mark.
                p->flags = (p->flags & ~uint64_t(0xF00 | FLAG_SQUEEZED)) | uint64_t(ET_CHAR8) << 8;
                if (need < n) {
                    // The block is split where it ends now: 10 words of which 6 are needed become
                    // a used block of 6 and a free one of 4, so a walk over the heap still adds
                    // up.
                    p->size_words = -int64_t(need);
                    h[i + need] = n - need;  // the rest is free
                }
            }
        }
        if (s < 0 && pocket_kind_of(p) == KIND_TREE_NODE && (p->flags & SN_WIDE) && n > 6) {
            uint64_t first = (p->flags & SN_HAS_OWNER) ? 7 : 6;
            const uint16_t* name = reinterpret_cast<const uint16_t*>(h + i + first);
            std::vector<uint16_t> wide;
            for (uint64_t k = 0; k < (n - first) * 4 && name[k]; k++) wide.push_back(name[k]);
            std::vector<uint8_t> at;
            bool all = true;
            // Code 0xFFFF would not be found in the table, so this mark is narrowed by hand to
            // 0xFF.
            if (wide.size() == 1 && wide[0] == 0xFFFF && !h[i + SN_VALUE]) at.push_back(0xFF);  // a tree's header
            else if (kept_name(wide)) at.assign(wide.begin(), wide.end());
            else
                for (uint16_t c : wide) {
                    int x = avu_index(c);
                    // Index 0 is refused as well as -1, because a zero byte would end the name
                    // early.
                    all = all && x > 0;
                    at.push_back(uint8_t(x));
                }
            if (all) {
                // Names keep their block size. Clearing the text area first supplies the
                // terminator, as the bytes take half the room of the wide text.
                memset(h + i + first, 0, (n - first) * 8);
                memcpy(h + i + first, at.data(), at.size());
                p->flags &= ~SN_WIDE;
            }
        }
        // n is the length from before any split, so the step also passes the free piece just made.
        i += n;
    }
    return b;
}

}  // namespace image_forms
