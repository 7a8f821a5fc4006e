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

struct index_slot {
    uint64_t hash;
    pocket* node;
};

index_slot* slots = nullptr;   // the table while an index is open
uint64_t slot_mask = 0;
// The table's and the names' blocks, kept between lists.
index_slot* table = nullptr;
uint64_t table_room = 0;
index_slot* pending = nullptr;
uint64_t pending_room = 0;

// Four characters (16 bits each: names hold no wider ones) per step, so
// that a short name costs two multiplications.
template <typename T>
uint64_t hash_units(const T* text, uint64_t n) {
    constexpr uint64_t K = 0xff51afd7ed558ccdull;
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w = uint64_t(uint16_t(text[i])) | uint64_t(uint16_t(text[i + 1])) << 16 |
                     uint64_t(uint16_t(text[i + 2])) << 32 | uint64_t(uint16_t(text[i + 3])) << 48;
        h = (h ^ w) * K;
        h ^= h >> 32;
    }
    if (i < n) {
        uint64_t w = 0;
        for (unsigned b = 0; i < n; i++, b += 16) w |= uint64_t(uint16_t(text[i])) << b;
        h = (h ^ w) * K;
    }
    // names that differ in one digit differ in few bits: mix them all
    h ^= h >> 33;
    h *= K;
    h ^= h >> 33;
    return h | (1ull << 63);   // 0 marks an empty slot
}

inline uint64_t first_slot(uint64_t h) { return h & slot_mask; }

void insert(uint64_t h, pocket* node) {
    uint64_t k = first_slot(h);
    while (slots[k].hash) k = (k + 1) & slot_mask;
    slots[k].hash = h;
    slots[k].node = node;
}

bool same_name(pocket* node, const char32_t* text, uint64_t n) {
    const char16_t* name = sn_name(node);
    for (uint64_t i = 0; i < n; i++)
        if (name[i] == 0 || uint32_t(name[i]) != uint32_t(text[i])) return false;
    return name[n] == 0;
}

// Room of at least want entries in *block (of *room), kept from one list to
// the next so that a second long list reuses pages already touched; a block
// four times too large is given back first. False when memory is short.
bool reserve(index_slot** block, uint64_t* room, uint64_t want) {
    if (*room >= want && *room / 4 <= want) return true;
    free(*block);
    *room = want;
    *block = static_cast<index_slot*>(malloc(want * sizeof(index_slot)));
    if (!*block) *room = 0;
    return *block != nullptr;
}

}  // namespace

bool name_index_open(uint64_t names) {
    name_index_close();
    if (names < INDEX_MIN_NAMES) return false;
    // the names in tree order first, then into their slots with the slots
    // fetched some names ahead: the inserts then wait on memory together
    uint64_t limit = names * INDEX_TREE_RATIO, n = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        // a name without class or value answers as no name does; leaving it
        // out keeps the index clear of nodes a search may purge
        if (sn_class(x) == NC_UNDEFINED && !sn_value(x)) continue;
        if (n == pending_room) {
            uint64_t more = pending_room ? 2 * pending_room : 1024;
            void* p = n < limit ? realloc(pending, more * sizeof(index_slot)) : nullptr;
            if (!p) return false;
            pending = static_cast<index_slot*>(p);
            pending_room = more;
        }
        const char16_t* name = sn_name(x);
        uint64_t length = 0;
        while (name[length]) length++;
        pending[n++] = {hash_units(name, length), x};
    }
    uint64_t size = 16;
    while (size < 2 * n) size *= 2;
    if (!reserve(&table, &table_room, size)) return false;
    memset(table, 0, size * sizeof(index_slot));
    slots = table;
    slot_mask = size - 1;
    for (uint64_t i = 0; i < n; i++) {
        if (i + INSERT_AHEAD < n) __builtin_prefetch(&slots[first_slot(pending[i + INSERT_AHEAD].hash)], 1);
        insert(pending[i].hash, pending[i].node);
    }
    return true;
}

bool name_index_active() { return slots != nullptr; }

uint64_t name_index_hash(const void* text, unsigned type, uint64_t n) {
    switch (type) {
    case ET_WCHAR16: return hash_units(static_cast<const uint16_t*>(text), n);
    case ET_WCHAR32: return hash_units(static_cast<const uint32_t*>(text), n);
    default: return hash_units(static_cast<const uint8_t*>(text), n);
    }
}

pocket* name_index_find(uint64_t h, const char32_t* text, uint64_t n) {
    for (uint64_t k = first_slot(h); slots[k].hash; k = (k + 1) & slot_mask)
        if (slots[k].hash == h && same_name(slots[k].node, text, n)) return follow_links(slots[k].node);
    return nullptr;
}

void name_index_prefetch(uint64_t h) { __builtin_prefetch(&slots[first_slot(h)]); }

void name_index_close() {
    slots = nullptr;
    slot_mask = 0;
}
