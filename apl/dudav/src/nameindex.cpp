// A hashed index of the current namespace's names, built for one long list of
// names (⎕NC) so that each name costs one probe instead of a tree descent.
#include <cstdlib>
#include <cstring>
#include "nameclass.h"
#include "names.h"

namespace {

// Below this many names the tree's own search is as quick (tuned).
constexpr uint64_t INDEX_MIN_NAMES = 256;
// A tree this many times larger than the list costs more to index than the
// searches save (tuned).
constexpr uint64_t INDEX_TREE_RATIO = 8;

// Inserts fetch their slot this many names ahead (tuned).
constexpr uint64_t INSERT_AHEAD = 16;
// The walk fetches the node this many places ahead in its queue (tuned).
constexpr uint64_t WALK_AHEAD = 16;

struct index_slot {
    uint64_t hash;
    pocket* node;
};

// A table slot holds a node's address (8-byte aligned, below 2^47) shifted
// down 3 bits in its low 44 bits and the top 20 bits of the name's hash
// above them: eight bytes, so that the table of a first long list takes few
// fresh pages. 0 marks an empty slot (every hash has its top bit set).
using packed_slot = uint64_t;
constexpr unsigned TAG_SHIFT = 44;
constexpr uint64_t ADDRESS_LIMIT = 1ull << 47;

inline packed_slot pack(uint64_t h, pocket* node) { return (h >> TAG_SHIFT << TAG_SHIFT) | (uint64_t(node) >> 3); }
inline bool same_tag(packed_slot s, uint64_t h) { return ((s ^ h) >> TAG_SHIFT) == 0; }
inline pocket* slot_node(packed_slot s) {
    return reinterpret_cast<pocket*>((s & ((1ull << TAG_SHIFT) - 1)) << 3);
}

packed_slot* slots = nullptr;   // the table while an index is open
uint64_t slot_mask = 0;
// The table's and the names' blocks, kept between lists.
packed_slot* table = nullptr;
uint64_t table_room = 0;
index_slot* pending = nullptr;
uint64_t pending_room = 0;

inline uint64_t first_slot(uint64_t h) { return h & slot_mask; }

void insert(uint64_t h, pocket* node) {
    uint64_t k = first_slot(h);
    while (slots[k]) k = (k + 1) & slot_mask;
    slots[k] = pack(h, node);
}

template <typename T>
bool same_name(pocket* node, const T* text, uint64_t n) {
    const char16_t* name = sn_name(node);
    for (uint64_t i = 0; i < n; i++)
        if (name[i] == 0 || uint32_t(name[i]) != uint32_t(text[i])) return false;
    return name[n] == 0;
}

template <typename T>
pocket* find(uint64_t h, const T* text, uint64_t n) {
    for (uint64_t k = first_slot(h); slots[k]; k = (k + 1) & slot_mask)
        if (same_tag(slots[k], h) && same_name(slot_node(slots[k]), text, n)) return follow_links(slot_node(slots[k]));
    return nullptr;
}

// Room of at least want entries in *block (of *room), kept from one list to
// the next so that a second long list reuses pages already touched; a block
// four times too large is given back first. False when memory is short.
template <typename T>
bool reserve(T** block, uint64_t* room, uint64_t want) {
    if (*room >= want && *room / 4 <= want) return true;
    free(*block);
    *room = want;
    *block = static_cast<T*>(malloc(want * sizeof(T)));
    if (!*block) *room = 0;
    return *block != nullptr;
}

// Room for one more name in pending; false when there is no memory or the
// tree is too large for the list to pay for its index.
bool pending_grow(uint64_t n, uint64_t limit) {
    if (n < pending_room) return true;
    uint64_t more = pending_room ? 2 * pending_room : 1024;
    void* p = n < limit ? realloc(pending, more * sizeof(index_slot)) : nullptr;
    if (!p) return false;
    pending = static_cast<index_slot*>(p);
    pending_room = more;
    return true;
}

inline void prefetch_node(pocket* p) {
    __builtin_prefetch(p);
    __builtin_prefetch(reinterpret_cast<const char*>(p) + 64);
}

}  // namespace

bool name_index_open(uint64_t names) {
    name_index_close();
    if (names < INDEX_MIN_NAMES) return false;
    // The tree is read level by level, pending being the queue: the nodes a
    // few places ahead in it are known and fetched while this one is read,
    // so that the fetches overlap instead of each waiting on the last as a
    // walk in name order would.
    uint64_t limit = names * INDEX_TREE_RATIO, head = 0, tail = 0, indexed = 0;
    pocket* header = as_pocket(root_slot(RS_CURRENT_TREE));
    if (header && pword(header, SN_LEFT)) {
        if (!pending_grow(0, limit)) return false;
        pending[tail++] = {0, sn_left(header)};
    }
    for (; head < tail; head++) {
        if (head + WALK_AHEAD < tail) prefetch_node(pending[head + WALK_AHEAD].node);
        pocket* x = pending[head].node;
        for (int side = 0; side < 2; side++) {
            word child = side ? (sn_is_thread(x) ? 0 : pword(x, SN_RIGHT)) : pword(x, SN_LEFT);
            if (!child) continue;
            if (!pending_grow(tail, limit)) return false;
            pending[tail++] = {0, as_pocket(child)};
        }
        // a name without class or value answers as no name does; leaving it
        // out (its hash 0) keeps the index clear of nodes a search may purge
        if (sn_class(x) == NC_UNDEFINED && !sn_value(x)) continue;
        // a node its slot cannot hold leaves the list to the tree's search
        if (uint64_t(x) >= ADDRESS_LIMIT || (uint64_t(x) & 7)) return false;
        const char16_t* name = sn_name(x);
        uint64_t length = 0;
        while (name[length]) length++;
        pending[head].hash = name_hash_units(name, length);
        indexed++;
    }
    uint64_t size = 16;
    while (size < 2 * indexed) size *= 2;
    if (!reserve(&table, &table_room, size)) return false;
    memset(table, 0, size * sizeof(packed_slot));
    slots = table;
    slot_mask = size - 1;
    for (uint64_t i = 0; i < tail; i++) {
        if (i + INSERT_AHEAD < tail) __builtin_prefetch(&slots[first_slot(pending[i + INSERT_AHEAD].hash)], 1);
        if (pending[i].hash) insert(pending[i].hash, pending[i].node);
    }
    return true;
}

bool name_index_active() { return slots != nullptr; }

pocket* name_index_find(uint64_t h, const char32_t* text, uint64_t n) { return find(h, text, n); }

template <typename T>
pocket* confirm(pocket* likely, uint64_t h, const T* text, uint64_t n) {
    // no slot holds the hash: no name has it
    if (!likely) return nullptr;
    if (same_name(likely, text, n)) return sn_class(likely) == NC_LINK ? follow_links(likely) : likely;
    return find(h, text, n);
}

pocket* name_index_confirm(pocket* likely, uint64_t h, const void* text, unsigned type, uint64_t n) {
    switch (type) {
    case ET_WCHAR16: return confirm(likely, h, static_cast<const uint16_t*>(text), n);
    case ET_WCHAR32: return confirm(likely, h, static_cast<const uint32_t*>(text), n);
    default: return confirm(likely, h, static_cast<const uint8_t*>(text), n);
    }
}

void name_index_prefetch(uint64_t h) { __builtin_prefetch(&slots[first_slot(h)]); }

pocket* name_index_peek(uint64_t h) {
    for (uint64_t k = first_slot(h); slots[k]; k = (k + 1) & slot_mask)
        if (same_tag(slots[k], h)) return slot_node(slots[k]);
    return nullptr;
}

void name_index_close() {
    slots = nullptr;
    slot_mask = 0;
}
