// Character conversion of images of the 8-bit edition: character arrays of
// ⎕AV positions become Unicode arrays of the narrowest type, in place where
// the block has room and as new arrays otherwise; names become 16-bit names.
// Blocks that are replaced have every reference to them moved to their
// successors in one walk of the heap, and the symbol trees are sorted again,
// since translated names may sort differently.
#include "ws_chars.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"

namespace {

const uint32_t* g_codes;

// Names copied byte for byte: they are not ⎕AV text.
const char* const kept_names[] = {" NetUsingHandle", " NetSavedType", " FULLNAME"};

uint64_t name_start(const pocket* p) { return (p->flags & SN_HAS_OWNER) ? 7 : 6; }

// A buffer that is never squeezed is filled in place by its type: it keeps it.
bool is_narrow_char_array(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_CHAR8 && !(p->flags & FLAG_NO_SQUEEZE);
}
bool is_narrow_name(pocket* p) {
    return pocket_kind_of(p) == KIND_TREE_NODE && !(p->flags & SN_WIDE) &&
           pocket_block_words(p) > name_start(p);
}
bool wanted(pocket* p) { return is_narrow_char_array(p) || is_narrow_name(p); }

uint64_t data_room(pocket* p) { return (pocket_block_words(p) - 3 - pocket_rank(p)) * 8; }

// Translates in place when the block has room: 1 when done, 0 when the
// array needs a larger block.
int array_in_place(pocket* p) {
    uint64_t n = pocket_element_count(p);
    uint8_t* b = static_cast<uint8_t*>(pocket_data(p));
    uint32_t widest = 0;
    for (uint64_t i = 0; i < n; i++) widest = std::max(widest, g_codes[b[i]]);
    p->flags &= ~FLAG_SQUEEZED;
    if (widest < 256) {
        for (uint64_t i = 0; i < n; i++) b[i] = uint8_t(g_codes[b[i]]);
        p->flags = (p->flags & ~uint64_t(0xF00)) | uint64_t(ET_WCHAR8) << 8;
    } else if (widest < 65536 && 2 * n <= data_room(p)) {
        uint16_t* w = reinterpret_cast<uint16_t*>(b);
        for (uint64_t i = n; i-- > 0;) w[i] = uint16_t(g_codes[b[i]]);
        p->flags = (p->flags & ~uint64_t(0xF00)) | uint64_t(ET_WCHAR16) << 8;
    } else if (4 * n <= data_room(p)) {
        uint32_t* w = reinterpret_cast<uint32_t*>(b);
        for (uint64_t i = n; i-- > 0;) w[i] = g_codes[b[i]];
        p->flags = (p->flags & ~uint64_t(0xF00)) | uint64_t(ET_WCHAR32) << 8;
    } else {
        return 0;
    }
    squeeze_array(p);
    return 1;
}

// The old blocks, held by the list on this node (the heap may move them
// while successors are made).
temps_node* g_olds;
pocket* old_at(uint64_t i) { return as_pocket(static_cast<word*>(pocket_data(as_pocket(g_olds->pocket)))[i]); }

// A new array of 32-bit characters (squeezed) holding old block i's translated.
pocket* array_translated(uint64_t i) {
    uint64_t shape[15];
    pocket* p = old_at(i);
    unsigned rank = pocket_rank(p);
    memcpy(shape, pocket_shape(p), rank * sizeof(uint64_t));
    pocket* q = pocket_alloc_shaped(ET_WCHAR32, rank, shape);
    p = old_at(i);
    uint64_t n = pocket_element_count(p);
    const uint8_t* b = static_cast<const uint8_t*>(pocket_data(p));
    uint32_t* w = static_cast<uint32_t*>(pocket_data(q));
    for (uint64_t k = 0; k < n; k++) w[k] = g_codes[b[k]];
    squeeze_array(q);
    return q;
}

// A new node of 16-bit name for old node i (its words and links still the
// old node's).
pocket* node_translated(uint64_t i) {
    pocket* p = old_at(i);
    uint64_t first = name_start(p), room = (pocket_block_words(p) - first) * 8;
    uint64_t len = 0;
    while (len < room && reinterpret_cast<const uint8_t*>(pw(p) + first)[len]) len++;
    word* b = getspace(first + (2 * (len + 1) + 7) / 8);
    p = old_at(i);
    const uint8_t* name = reinterpret_cast<const uint8_t*>(pw(p) + first);
    bool kept = false;
    for (const char* k : kept_names) kept |= strlen(k) == len && !memcmp(k, name, len);
    pocket* q = reinterpret_cast<pocket*>(b);
    q->ref_count = 0;
    q->flags = p->flags | SN_WIDE;
    for (uint64_t k = 3; k < first; k++) b[k] = 0;
    char16_t* out = reinterpret_cast<char16_t*>(b + first);
    uint64_t cells = (pocket_block_words(q) - first) * 4;
    for (uint64_t k = 0; k < cells; k++) out[k] = 0;
    for (uint64_t k = 0; k < len; k++) out[k] = char16_t(kept ? name[k] : g_codes[name[k]]);
    return q;
}

struct moved {
    word from, to;
};
moved* g_moves;
uint64_t g_move_count;

void move_reference(word* ref, void*) {
    word v = *ref;
    moved key{v, 0};
    moved* m = std::lower_bound(g_moves, g_moves + g_move_count, key,
                                [](const moved& a, const moved& b) { return a.from < b.from; });
    if (m != g_moves + g_move_count && m->from == v) *ref = m->to;
}

bool is_namespace_record(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           pocket_block_words(p) > uint64_t(NS_TREE);
}

}  // namespace

void image_chars_to_unicode(const uint32_t* codes) {
    g_codes = codes;
    temps_node old_list, new_list;
    uint64_t n = heap_gather_pockets(wanted, &old_list);
    if (!n) return;
    g_olds = &old_list;
    temps_push(&new_list, pocket_alloc(ET_NESTED, 1, n));
    memset(pocket_data(as_pocket(new_list.pocket)), 0, n * sizeof(word));
    // the successors; a heap that moves meanwhile moves both lists with it
    uint64_t replaced = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* p = old_at(i);
        pocket* q = nullptr;
        if (is_narrow_char_array(p)) {
            if (!array_in_place(p)) q = array_translated(i);
        } else {
            q = node_translated(i);
        }
        if (!q) continue;
        q->ref_count = 1;
        static_cast<word*>(pocket_data(as_pocket(new_list.pocket)))[i] = as_word(q);
        replaced++;
    }
    if (replaced) {
        // nothing allocates from here to the end of the walk
        g_moves = static_cast<moved*>(malloc(replaced * sizeof(moved)));
        if (!g_moves) system_error(1);
        g_move_count = 0;
        word* olds = static_cast<word*>(pocket_data(as_pocket(old_list.pocket)));
        word* news = static_cast<word*>(pocket_data(as_pocket(new_list.pocket)));
        for (uint64_t i = 0; i < n; i++) {
            if (!news[i]) continue;
            pocket* p = as_pocket(olds[i]);
            pocket* q = as_pocket(news[i]);
            // a successor takes over the counted words and holders of its
            // block (the old list among them)
            if (pocket_kind_of(p) == KIND_TREE_NODE)
                for (uint64_t k = 3; k < name_start(p); k++) pword(q, k) = pword(p, k), pword(p, k) = 0;
            q->ref_count += p->ref_count;
            g_moves[g_move_count++] = {olds[i], news[i]};
        }
        std::sort(g_moves, g_moves + g_move_count, [](const moved& a, const moved& b) { return a.from < b.from; });
        for_each_reference(move_reference, nullptr);
        // the replaced blocks are held by nothing now
        for (uint64_t i = 0; i < g_move_count; i++) heap_free_block(reinterpret_cast<word*>(g_moves[i].from));
        free(g_moves);
        g_moves = nullptr;
    }
    temps_release_to_mark(&old_list);
    // translated names may sort differently
    temps_node spaces;
    uint64_t k = heap_gather_pockets(is_namespace_record, &spaces);
    for (uint64_t i = 0; i < k; i++) {
        pocket* ns = as_pocket(static_cast<word*>(pocket_data(as_pocket(spaces.pocket)))[i]);
        if (is_pocket_word(pword(ns, NS_TREE))) symtree_sort_names(&pword(ns, NS_TREE));
    }
    temps_release_to_mark(&spaces);
}
