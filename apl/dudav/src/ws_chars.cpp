// Character conversion of images of the 8-bit edition, done on the staged
// image before it meets the heap: each block is written anew, character
// arrays and names at their converted sizes, and every reference moved to
// the new place of the block it names. The heap's own 8-bit buffers (a copy
// puts an image beside them) are never touched.
#include "ws_chars.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "heap.h"
#include "names.h"
#include "root.h"
#include "ws_check.h"
#include "ws_load.h"

namespace {

// Names copied byte for byte: they are not ⎕AV text.
const char* const kept_names[] = {" NetUsingHandle", " NetSavedType", " FULLNAME"};

uint64_t name_start(const pocket* p) { return (p->flags & SN_HAS_OWNER) ? 7 : 6; }

// A buffer that is never squeezed is filled in place by its type: it keeps it.
bool is_narrow_char_array(const pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_CHAR8 && !(p->flags & FLAG_NO_SQUEEZE);
}
bool is_narrow_name(const pocket* p) {
    return pocket_kind_of(p) == KIND_TREE_NODE && !(p->flags & SN_WIDE) &&
           pocket_block_words(p) > name_start(p);
}
const uint8_t* name_bytes(const pocket* p) {
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<const word*>(p) + name_start(p));
}
uint64_t name_length(const pocket* p) {
    uint64_t room = (pocket_block_words(p) - name_start(p)) * 8, len = 0;
    const uint8_t* b = name_bytes(p);
    while (len < room && b[len]) len++;
    return len;
}
// A tree's header node: no value, its name's first byte with the low seven
// bits set. It takes the 16-bit header name.
bool is_header_name(const pocket* p) {
    return pword(const_cast<pocket*>(p), SN_VALUE) == 0 && (name_bytes(p)[0] & 0x7F) == 0x7F;
}

unsigned char_type_for(uint32_t widest) { return widest < 0x100 ? ET_WCHAR8 : widest < 0x10000 ? ET_WCHAR16 : ET_WCHAR32; }

uint32_t widest_code(const pocket* p, const uint32_t* codes) {
    const uint8_t* b = static_cast<const uint8_t*>(pocket_data(const_cast<pocket*>(p)));
    uint32_t w = 0;
    for (uint64_t i = 0, n = pocket_element_count(p); i < n; i++) w = std::max(w, codes[b[i]]);
    return w;
}

// The words the block takes once converted.
uint64_t converted_words(const pocket* p, const uint32_t* codes) {
    if (is_narrow_char_array(p))
        return pocket_size_words(char_type_for(widest_code(p, codes)), pocket_rank(p), pocket_element_count(p));
    if (is_narrow_name(p)) {
        uint64_t cells = is_header_name(p) ? 2 : name_length(p) + 1;
        return name_start(p) + (2 * cells + 7) / 8;
    }
    return pocket_block_words(p);
}

void convert_array(const pocket* p, word* to, uint64_t words, const uint32_t* codes) {
    unsigned rank = pocket_rank(p), type = char_type_for(widest_code(p, codes));
    memcpy(to, p, (3 + rank) * 8);
    to[0] = word(-int64_t(words));
    pocket* q = reinterpret_cast<pocket*>(to);
    // the narrowest type is chosen here: nothing narrower is left to find
    q->flags = (q->flags & ~uint64_t(0xF00)) | uint64_t(type) << 8 | FLAG_SQUEEZED;
    const uint8_t* b = static_cast<const uint8_t*>(pocket_data(const_cast<pocket*>(p)));
    void* d = pocket_data(q);
    uint64_t n = pocket_element_count(p);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = codes[b[i]];
        if (type == ET_WCHAR8) static_cast<uint8_t*>(d)[i] = uint8_t(c);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(d)[i] = uint16_t(c);
        else static_cast<uint32_t*>(d)[i] = c;
    }
}

void convert_name(const pocket* p, word* to, uint64_t words, const uint32_t* codes) {
    uint64_t first = name_start(p);
    memcpy(to, p, first * 8);
    to[0] = word(-int64_t(words));
    reinterpret_cast<pocket*>(to)->flags |= SN_WIDE;
    char16_t* out = reinterpret_cast<char16_t*>(to + first);
    if (is_header_name(p)) {
        out[0] = 0xFFFF;
        return;
    }
    const uint8_t* name = name_bytes(p);
    uint64_t len = name_length(p);
    bool kept = false;
    for (const char* k : kept_names) kept |= strlen(k) == len && !memcmp(k, name, len);
    for (uint64_t k = 0; k < len; k++) out[k] = char16_t(kept ? name[k] : codes[name[k]]);
}

// Old block starts (word offsets) and their new ones, both ascending.
struct block_map {
    uint64_t *from, *to, count, base, words;
};

void move_reference(word* ref, void* user) {
    auto* m = static_cast<block_map*>(user);
    word v = *ref;
    if (v < m->base || v - m->base >= m->words * 8) return;
    uint64_t i = (v - m->base) / 8;
    uint64_t* at = std::lower_bound(m->from, m->from + m->count, i);
    // the image's check made every reference name a block start
    if (at != m->from + m->count && *at == i) *ref = m->base + m->to[at - m->from] * 8;
}

uint64_t block_length(const word* h, uint64_t i) {
    int64_t s = int64_t(h[i]);
    return uint64_t(s < 0 ? -s : s);
}

}  // namespace

bool image_chars_convert(staged_image* s, const uint32_t* codes) {
    word* h = s->heap;
    uint64_t n = s->words, blocks = 0, total = 0;
    for (uint64_t i = 0; i < n; i += block_length(h, i))
        if (int64_t(h[i]) < 0) {
            blocks++;
            total += converted_words(reinterpret_cast<pocket*>(h + i), codes);
        }
    staged_image fresh;
    if (!staged_words_alloc(&fresh, total)) return false;
    block_map map{static_cast<uint64_t*>(malloc((blocks + 1) * 8)), static_cast<uint64_t*>(malloc((blocks + 1) * 8)),
                  0, s->base, n};
    if (!map.from || !map.to) {
        free(map.from), free(map.to);
        workspace_image_discard(&fresh);
        return false;
    }
    word* out = fresh.heap;
    uint64_t at = 0;
    for (uint64_t i = 0; i < n; i += block_length(h, i)) {
        if (int64_t(h[i]) >= 0) continue;
        const pocket* p = reinterpret_cast<const pocket*>(h + i);
        uint64_t words = converted_words(p, codes);
        if (is_narrow_char_array(p)) convert_array(p, out + at, words, codes);
        else if (is_narrow_name(p)) convert_name(p, out + at, words, codes);
        else memcpy(out + at, p, words * 8);
        map.from[map.count] = i;
        map.to[map.count++] = at;
        at += words;
    }
    out[at] = 0;
    for (uint64_t i = 0; i < at; i += block_length(out, i))
        walk_references_of(move_reference, reinterpret_cast<pocket*>(out + i), &map);
    for (int r = 0; r < 129; r++)
        if (root_word_is_reference(r) && s->root[r] >= SMALL_VALUE_LIMIT) move_reference(&s->root[r], &map);
    free(map.from), free(map.to);
    workspace_image_discard(s);
    s->heap = out;
    s->memory = fresh.memory;
    s->words = at;
    return true;
}

void image_space_names_resort(pocket* ns) {
    if (pocket_kind_of(ns) != KIND_INTERP_RECORD || !is_namespace_pocket(ns) ||
        pocket_block_words(ns) <= uint64_t(NS_TREE))
        return;
    if (is_pocket_word(pword(ns, NS_TREE))) symtree_sort_names(&pword(ns, NS_TREE));
}
