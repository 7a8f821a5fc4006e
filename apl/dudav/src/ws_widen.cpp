// Widening of 32-bit images: each block of 4-byte words becomes a block of
// 8-byte words in a fresh heap, carved in order. Numbers, flags and
// references are zero-extended (sizes sign-extended); name texts, array data
// and code-body tokens keep their bytes. An image of the other byte order is
// widened in its own order and then converted as a 64-bit image of that order
// is. Last, every old address becomes the new place of its block, whose new
// index the old block keeps in its first 8 bytes.
#include "ws_widen.h"
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "tokens.h"
#include "ws.h"
#include "ws_check.h"
#include "ws_order.h"
#include "ws_status.h"

namespace {

constexpr uint64_t ROOT_WORDS = 129;
// A code body's header is 12 bytes longer with 8-byte words: its positions move.
constexpr int BODY_HEADER_GROWTH = 12;

uint32_t get32(const uint8_t* b, uint64_t i, bool swap) {
    uint32_t v;
    memcpy(&v, b + 4 * i, 4);
    return swap ? __builtin_bswap32(v) : v;
}
word put(uint64_t v, bool swap) { return swap ? __builtin_bswap64(v) : v; }
// A flags word as a 64-bit image of that byte order stores it.
word put_flags(uint32_t f, bool swap) { return swap ? __builtin_bswap64(uint64_t(f) << 32) : f; }

// The block's flags in this machine's layout; false for a kind that cannot
// be widened.
bool native_flags(uint32_t f, uint64_t len, bool swap, uint64_t* out) {
    if (!swap) *out = f;
    else if (!foreign_flags_word(__builtin_bswap64(uint64_t(f) << 32), len, out)) return false;
    switch (unsigned(*out & 0xF)) {
    case KIND_ROOT_AREA: case KIND_ASSIGN_REF: case KIND_NOREF_11: case KIND_PAIR_RECORD: case KIND_ENTRY_TABLE:
        return false;
    default: return true;
    }
}

uint64_t name_fixed_words(uint64_t flags) { return (flags & SN_HAS_OWNER) ? 7 : 6; }

// Bytes of a name's text with its terminating 0 (added when the block has
// none), from `room` bytes.
uint64_t name_text_bytes(const uint8_t* text, uint64_t room, uint64_t flags) {
    unsigned unit = (flags & SN_WIDE) ? 2 : 1;
    uint64_t units = room / unit;
    for (uint64_t k = 0; k < units; k++) {
        bool zero = text[k * unit] == 0 && (unit == 1 || text[k * unit + 1] == 0);
        if (zero) return (k + 1) * unit;
    }
    return (units + 1) * unit;
}

// Data bytes a simple array of the type and count uses, or false when the
// block's `room` bytes do not hold them.
bool array_data_bytes(unsigned type, uint64_t count, uint64_t room, uint64_t* bytes) {
    unsigned b = element_type_table[type].log2_bits;
    if (b < 3) {
        if (count > (room * 8) >> b) return false;
        *bytes = ((count << b) + 7) / 8;
    } else {
        if (count > room >> (b - 3)) return false;
        *bytes = count << (b - 3);
    }
    return true;
}

struct widen_state {
    narrow_image* in;
    uint64_t* starts;  // one bit per old word: an in-use block begins there
    bool bad;
};

const uint8_t* old_block(const widen_state& s, uint64_t at) { return s.in->heap + 4 * at; }

// The words of the widened block at old word `at`, 0 when it cannot be
// widened.
uint64_t widened_words(const widen_state& s, uint64_t at, uint64_t len, uint64_t flags) {
    const uint8_t* b = old_block(s, at);
    bool swap = s.in->swap;
    switch (unsigned(flags & 0xF)) {
    case KIND_TREE_NODE: {
        uint64_t fixed = name_fixed_words(flags);
        if (len <= fixed) return len;
        return fixed + (name_text_bytes(b + 4 * fixed, 4 * (len - fixed), flags) + 7) / 8;
    }
    case KIND_CODE_BODY: {
        uint64_t lines = (flags >> 4) & 0xFFF;
        if (12 + 4 * lines > 4 * len) return 0;
        return (4 * len + BODY_HEADER_GROWTH + 7) / 8;
    }
    case KIND_SIMPLE_ARRAY: {
        unsigned rank = unsigned(flags >> 4) & 0xF, type = unsigned(flags >> 8) & 0xF;
        if (len < 3 + uint64_t(rank) || (flags & FLAG_MAPPED)) return 0;
        if ((element_type_table[type].class_bits & ETC_REFS) || type == ET_REFERENCE || type == ET_QUAD_OR) return 0;
        uint64_t count = 1;
        for (unsigned i = 0; i < rank; i++)
            if (__builtin_mul_overflow(count, uint64_t(get32(b, 3 + i, swap)), &count)) return 0;
        uint64_t bytes;
        if (!array_data_bytes(type, count, 4 * (len - 3 - rank), &bytes)) return 0;
        return 3 + rank + (bytes + 7) / 8;
    }
    default: return len;
    }
}

// Words that are strings of bytes in either order (a frame's bit fields, a
// function record's stamp that is no number): their 4 bytes stand first.
bool byte_string_word(uint64_t flags, uint64_t i) {
    unsigned kind = unsigned(flags & 0xF), cls = unsigned(flags >> 12) & 0xF;
    if (kind == KIND_INTERP_RECORD) return (cls == 2 && i == 8) || (cls == 3 && i == 10);
    return kind == KIND_EIGHT_REF && i == 7 && !(flags & 0x200000);
}

// Header and words [3, upto) of the old block, word for word.
void widen_words(const uint8_t* b, word* w, uint64_t new_len, uint64_t upto, uint64_t flags, bool swap) {
    w[0] = put(uint64_t(-int64_t(new_len)), swap);
    w[1] = put(get32(b, 1, swap), swap);
    w[2] = put_flags(get32(b, 2, swap), swap);
    for (uint64_t i = 3; i < upto; i++) {
        if (byte_string_word(flags, i)) memcpy(w + i, b + 4 * i, 4);
        else w[i] = put(get32(b, i, swap), swap);
    }
}

// A code body: its bytes after the header move up with it, and so does every
// position in it (line ends, keyword links).
void widen_code_body(const uint8_t* b, word* w, uint64_t len, uint64_t new_len, uint64_t flags, bool swap) {
    widen_words(b, w, new_len, 3, flags, swap);
    uint8_t* body = reinterpret_cast<uint8_t*>(w);
    memcpy(body + 24, b + 12, 4 * len - 12);
    uint64_t lines = (flags >> 4) & 0xFFF, bytes = new_len * 8;
    uint32_t* table = reinterpret_cast<uint32_t*>(body + 24);
    uint64_t last = 0;
    for (uint64_t i = 0; i < lines; i++) {
        uint32_t e = swap ? __builtin_bswap32(table[i]) : table[i];
        // this machine keeps the position in the top half, the other order in the bottom
        uint32_t at = swap ? (e & 0xFFFF) : (e >> 16);
        at = (at + BODY_HEADER_GROWTH) & 0xFFFF;
        e = swap ? (e & 0xFFFF0000u) | at : (e & 0xFFFFu) | at << 16;
        table[i] = swap ? __builtin_bswap32(e) : e;
        last = at;
    }
    unsigned indent = (flags & BODY_INDENT_FLAG) ? 1 : 0;
    uint64_t start = 24 + 4 * lines + indent;
    if (lines && last >= start && last < bytes)
        token_scan_back(body + start, body + last, BODY_HEADER_GROWTH, indent);
}

void widen_array(const uint8_t* b, word* w, uint64_t new_len, uint64_t flags, bool swap) {
    unsigned rank = unsigned(flags >> 4) & 0xF, type = unsigned(flags >> 8) & 0xF;
    widen_words(b, w, new_len, 3 + rank, flags, swap);
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) count *= get32(b, 3 + i, swap);
    uint64_t bytes = 0;
    array_data_bytes(type, count, (new_len - 3 - rank) * 8, &bytes);
    memcpy(w + 3 + rank, b + 4 * (3 + uint64_t(rank)), bytes);
}

// An old address becomes the new place of the block it names.
void relocate(word* slot, void* user) {
    auto* s = static_cast<widen_state*>(user);
    word v = *slot;
    uint64_t off = v - s->in->base, at = off / 4;
    if (v < s->in->base || (off & 3) || at >= s->in->words || !((s->starts[at >> 6] >> (at & 63)) & 1)) {
        s->bad = true;
        *slot = 0;
        return;
    }
    uint64_t index;
    memcpy(&index, old_block(*s, at), 8);
    *slot = WS_RECORDED_BASE + 8 * index;
}

int widen(widen_state& s, staged_image* out, uint64_t limit_bytes) {
    narrow_image* in = s.in;
    bool swap = in->swap;
    if (get32(in->heap, in->words, swap) != 0) return WS_NOT_A_WS;
    // sizes first: the chain, and the room the widened blocks take
    uint64_t total = 0;
    for (uint64_t i = 0; i < in->words;) {
        int64_t size = int32_t(get32(in->heap, i, swap));
        uint64_t len = uint64_t(size < 0 ? -size : size);
        if (len == 0 || len > in->words - i) return WS_NOT_A_WS;
        if (size < 0) {
            uint64_t flags, n;
            if (len < 3 || !native_flags(get32(in->heap, i + 2, swap), len, swap, &flags) ||
                !(n = widened_words(s, i, len, flags)))
                return WS_NOT_A_WS;
            total += n;
            s.starts[i >> 6] |= uint64_t(1) << (i & 63);
        }
        i += len;
    }
    if (total + 1 > limit_bytes / 8) return WS_TOO_LARGE;
    if (!staged_words_alloc(out, total)) return WS_TOO_LARGE;
    word* h = out->heap;
    out->words = total;
    out->base = WS_RECORDED_BASE;
    // the blocks, carved in order; fresh pages are zero, so padding is too
    uint64_t j = 0;
    for (uint64_t i = 0; i < in->words;) {
        int64_t size = int32_t(get32(in->heap, i, swap));
        uint64_t len = uint64_t(size < 0 ? -size : size);
        if (size < 0) {
            uint64_t flags;
            native_flags(get32(in->heap, i + 2, swap), len, swap, &flags);
            uint64_t n = widened_words(s, i, len, flags);
            const uint8_t* b = old_block(s, i);
            word* w = h + j;
            switch (unsigned(flags & 0xF)) {
            case KIND_TREE_NODE: {
                uint64_t fixed = name_fixed_words(flags);
                widen_words(b, w, n, len < fixed ? len : fixed, flags, swap);
                if (len > fixed) {
                    // a terminator the old block lacked is in the fresh words already
                    uint64_t room = 4 * (len - fixed), text = name_text_bytes(b + 4 * fixed, room, flags);
                    memcpy(w + fixed, b + 4 * fixed, text < room ? text : room);
                }
                break;
            }
            case KIND_CODE_BODY: widen_code_body(b, w, len, n, flags, swap); break;
            case KIND_SIMPLE_ARRAY: widen_array(b, w, n, flags, swap); break;
            default: widen_words(b, w, n, len, flags, swap); break;
            }
            j += n;
        }
        i += len;
    }
    // the root area: its first three words are the loader's own
    word* root = out->root;
    for (uint64_t r = 0; r < 3; r++) root[r] = 0;
    for (uint64_t r = 3; r < ROOT_WORDS; r++) {
        uint32_t v = get32(in->root, r, swap);
        // the carried flags of the other order are packed from the top bit down
        root[r] = swap && r == 45 ? put(uint64_t(v) << 32, true) : put(v, swap);
    }
    if (swap && !image_order_convert(h, total, root)) return WS_NOT_A_WS;
    // new indexes into the old blocks, now that they are read
    j = 0;
    for (uint64_t i = 0; i < in->words;) {
        int64_t size = int32_t(get32(in->heap, i, swap));
        uint64_t len = uint64_t(size < 0 ? -size : size);
        if (size < 0) {
            memcpy(in->heap + 4 * i, &j, 8);
            j += pocket_block_words(reinterpret_cast<pocket*>(h + j));
        }
        i += len;
    }
    // the registers are not the image's; the rest of the root and every block
    // have their references moved
    for (int r = RW_REGISTERS; r < RW_REGISTERS + 33; r++) root[r] = 0;
    for (int r = 0; r < int(ROOT_WORDS); r++)
        if (root_word_is_reference(r) && root[r] >= SMALL_VALUE_LIMIT) relocate(&root[r], &s);
    for (uint64_t k = 0; k < total && !s.bad; k += pocket_block_words(reinterpret_cast<pocket*>(h + k)))
        walk_references_of(relocate, reinterpret_cast<pocket*>(h + k), &s);
    return s.bad ? WS_NOT_A_WS : 0;
}

}  // namespace

int image_widen(narrow_image* in, staged_image* out, uint64_t limit_bytes) {
    out->heap = nullptr;
    out->memory = memory_region{};
    widen_state s{in, static_cast<uint64_t*>(calloc(in->words / 64 + 1, 8)), false};
    if (!s.starts) return WS_TOO_LARGE;
    int status = widen(s, out, limit_bytes);
    free(s.starts);
    if (status && out->heap) workspace_image_discard(out);
    return status;
}
