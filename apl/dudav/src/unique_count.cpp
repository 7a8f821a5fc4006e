// (≢∪)⍵: the number of distinct items of a simple vector, counted with
// presence tables, a range bitmap or an open-addressing hash table, without
// building the unique vector.
#include <cstring>
#include "bitcount.h"
#include "error.h"
#include "match.h"
#include "op.h"
#include "reduce.h"
#include "root.h"
#include "sysvars.h"
#include "tokens.h"
#include "train_fused.h"
#include "util.h"

namespace {

// A scratch table of `bytes` bytes, cleared, held by the node.
uint8_t* scratch(temps_node* node, uint64_t bytes) {
    // The node belongs to the caller's frame and holds the table until drop_scratch, so each call
    // here needs a matching drop on the way out.
    temps_push(node, pocket_alloc(ET_INT8, 1, bytes));
    pocket* t = as_pocket(node->pocket);
    t->w[0] = bytes;
    memset(pocket_data(t), 0, bytes);
    return static_cast<uint8_t*>(pocket_data(t));
}

// Nodes are dropped in the reverse of the order they were pushed, as bucketed_count does with its
// three.
void drop_scratch(temps_node* node) {
    temps_pop(node);
    release_slot(&node->pocket);
}

uint64_t bits_set(const uint8_t* d, uint64_t bytes) {
    uint64_t c = 0, i = 0;
    // Whole words first, then the tail byte by byte: 19 bytes make two words and three single
    // bytes. memcpy spares the data any alignment need.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        memcpy(&w, d + i, 8);
        c += uint64_t(popcount64(w));
    }
    for (; i < bytes; i++) c += uint64_t(popcount64(d[i]));
    return c;
}

// Between two and four slots per item, at least 256.
uint64_t slot_count(uint64_t n) {
    // The result is a power of two, so hash_count can use c - 1 as its mask. For n = 128, v is 127
    // with top bit 6, giving 2^8 = 256 slots, two per item; for n = 129, v is 128 and 512 slots
    // follow. The 64 sets the floor of 256. n must be at least 1, since 0 would wrap.
    uint64_t v = (n - 1) | 64;
    return uint64_t(1) << (63 - __builtin_clzll(v) + 2);
}

// The key of an 8-byte item: its bit pattern, with −0 taken as 0 so that the
// two zeros are one value.
inline uint64_t key8(const uint64_t* d, uint64_t i, bool real) {
    uint64_t v = d[i];
    // For 64-bit integers that same pattern is the smallest value, not a zero, so it must stay
    // distinct; hence the flag.
    return real && v == 0x8000000000000000ull ? 0 : v;
}

// Open addressing with linear probing. c must be a power of two above the item count: slot_count
// leaves at least half the slots empty, so each probe ends at a match or a free slot. The marker
// denotes a free slot and also picks, for 4-byte items, what the slots hold: values, or item
// indexes when it is -1.
uint64_t hash_count(uint64_t c, unsigned width, int64_t marker, bool real) {
    temps_node table;
    temps_push(&table, pocket_alloc(ET_INT32, 1, c));
    pocket* t = as_pocket(table.pocket);
    t->w[0] = c;
    int32_t* slots = static_cast<int32_t*>(pocket_data(t));
    for (uint64_t i = 0; i < c; i++) slots[i] = int32_t(marker);
    // The data address is taken from Rarg after the table is allocated, so no pointer into the
    // argument is held across the allocation.
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0], mask = c - 1, count = 0;
    if (width == 4) {
        const int32_t* d = static_cast<const int32_t*>(pocket_data(a));
        int32_t m = int32_t(marker);
        if (marker != -1) {
            // value mode: the slots hold the values themselves
            for (uint64_t i = 0; i < n; i++) {
                int32_t v = d[i];
                uint64_t h = (uint32_t(v) * 0xA92D9B4Fu) & mask;
                while (slots[h] != v) {
                    if (slots[h] == m) {
                        slots[h] = v;
                        count++;
                        break;
                    }
                    h = (h + 1) & mask;
                }
            }
        } else {
            for (uint64_t i = 0; i < n; i++) {
                int32_t v = d[i];
                uint64_t h = (uint32_t(v) * 0xA92D9B4Fu) & mask;
                for (;;) {
                    // Slots hold item indexes here, which are never negative, so -1 can mean free
                    // even when -1 is among the values.
                    if (slots[h] == -1) {
                        slots[h] = int32_t(i);
                        count++;
                        break;
                    }
                    if (d[slots[h]] == v) break;
                    h = (h + 1) & mask;
                }
            }
        }
    } else {
        const uint64_t* d = static_cast<const uint64_t*>(pocket_data(a));
        for (uint64_t i = 0; i < n; i++) {
            uint64_t v = key8(d, i, real);
            uint64_t h = (v * 0xCDB1706871324149ull) & mask;
            for (;;) {
                if (slots[h] == -1) {
                    slots[h] = int32_t(i);
                    count++;
                    break;
                }
                // Both sides go through key8, so a stored −0 is matched by a later 0. The slot
                // keeps an index because an 8-byte value would not fit it.
                if (key8(d, uint64_t(slots[h]), real) == v) break;
                h = (h + 1) & mask;
            }
        }
    }
    drop_scratch(&table);
    return count;
}

// Ranges up to this many values are marked in a table of one byte per
// value: plain stores, no read-modify-write of shared bytes.
constexpr uint64_t BYTE_TABLE_RANGE = uint64_t(1) << 20;  // tuned
// A bitmap wider than this is split by the high bits of the values, so that
// each part's bitmap stays in the second-level cache.
constexpr unsigned BUCKET_BITS = 21;                        // tuned: 256 KB of bits
constexpr uint64_t BUCKETED_MIN_ITEMS = uint64_t(1) << 16;  // tuned

uint64_t byte_table_count(uint64_t n, int32_t lo, uint64_t range) {
    temps_node map;
    uint8_t* seen = scratch(&map, range);
    const int32_t* d = static_cast<const int32_t*>(pocket_data(as_pocket(Rarg.pocket)));
    // The unsigned difference is right even where a signed one would overflow: lo = -5 and an item
    // 3 give index 8.
    for (uint64_t i = 0; i < n; i++) seen[uint32_t(d[i]) - uint32_t(lo)] = 1;
    uint64_t count = 0;
    for (uint64_t v = 0; v < range; v++) count += seen[v];
    drop_scratch(&map);
    return count;
}

// The values, less the minimum, sorted by their high bits into buckets; each
// bucket's distinct values then counted in one cache-sized bitmap.
uint64_t bucketed_count(uint64_t n, int32_t lo, uint64_t range) {
    // A range of 2^21 + 1 values needs two buckets, the full 2^32 needs 2048.
    uint64_t buckets = ((range - 1) >> BUCKET_BITS) + 1;
    temps_node parts, starts, map;
    temps_push(&parts, pocket_alloc(ET_INT32, 1, n));
    as_pocket(parts.pocket)->w[0] = n;
    temps_push(&starts, pocket_alloc(ET_FLOAT64, 1, buckets + 1));
    as_pocket(starts.pocket)->w[0] = buckets + 1;
    uint8_t* bits = scratch(&map, (uint64_t(1) << BUCKET_BITS) / 8);
    uint64_t* at = static_cast<uint64_t*>(pocket_data(as_pocket(starts.pocket)));
    uint32_t* out = static_cast<uint32_t*>(pocket_data(as_pocket(parts.pocket)));
    const int32_t* d = static_cast<const int32_t*>(pocket_data(as_pocket(Rarg.pocket)));
    memset(at, 0, (buckets + 1) * 8);
    // Counts go one place up so that the running sum leaves each bucket's start in at[b]. Bucket
    // sizes 3, 0, 2 give 0 3 0 2, then 0 3 3 5; placing the items moves the starts on to 3 3 5.
    for (uint64_t i = 0; i < n; i++) at[((uint32_t(d[i]) - uint32_t(lo)) >> BUCKET_BITS) + 1]++;
    for (uint64_t b = 1; b <= buckets; b++) at[b] += at[b - 1];
    for (uint64_t i = 0; i < n; i++) {
        uint32_t v = uint32_t(d[i]) - uint32_t(lo);
        out[at[v >> BUCKET_BITS]++] = v;
    }
    // at[b] is now the end of bucket b
    uint64_t count = 0, begin = 0;
    constexpr uint32_t low = (uint32_t(1) << BUCKET_BITS) - 1;
    for (uint64_t b = 0; b < buckets; b++) {
        uint64_t end = at[b];
        for (uint64_t i = begin; i < end; i++) {
            // Items of one bucket share their high bits, so the low 21 alone tell them apart.
            uint32_t v = out[i] & low;
            uint8_t m = uint8_t(1u << (v & 7));
            count += !(bits[v >> 3] & m);
            bits[v >> 3] |= m;
        }
        // The next bucket needs an empty bitmap. Clearing just the bytes touched costs time by the
        // items, not by the bitmap's 256 KB.
        for (uint64_t i = begin; i < end; i++) bits[(out[i] & low) >> 3] = 0;
        begin = end;
    }
    drop_scratch(&map);
    drop_scratch(&starts);
    drop_scratch(&parts);
    return count;
}

uint64_t int32_count(uint64_t n) {
    pocket* a = as_pocket(Rarg.pocket);
    int32_t lo, hi;
    const int32_t* d = static_cast<const int32_t*>(pocket_data(a));
    if (n >= 16) {
        lo = min_int32_vec(d, n);
        hi = max_int32_vec(d, n);
    } else {
        vector_max_min(ET_INT32, n, d, &lo, &hi);
    }
    // Widened to 64 bits, as the range can reach 2^32.
    uint64_t range = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    if (range <= BYTE_TABLE_RANGE) return byte_table_count(n, lo, range);
    if (n >= BUCKETED_MIN_ITEMS) return bucketed_count(n, lo, range);
    uint64_t c = slot_count(n);
    // The bitmap starts at a multiple of 8, not at lo: for lo = -3 and hi = 12 it spans bytes -1
    // to 1, three in all. It is chosen when smaller than the hash table's 4 × c bytes.
    uint64_t bytes = uint64_t(int64_t(hi >> 3) - int64_t(lo >> 3) + 1);
    if (bytes < 4 * c) {
        temps_node map;
        uint8_t* b = scratch(&map, bytes);
        const int32_t* d = static_cast<const int32_t*>(pocket_data(as_pocket(Rarg.pocket)));
        int64_t base = lo >> 3;
        // With base -1, the item -3 lands in byte 0, bit 5: the shift rounds down and the mask
        // gives 0 to 7 for negative values too.
        for (uint64_t i = 0; i < n; i++) b[(d[i] >> 3) - base] |= uint8_t(1u << (d[i] & 7));
        uint64_t count = bits_set(b, bytes);
        drop_scratch(&map);
        return count;
    }
    // A marker must be a value absent from the data. Either extreme serves if the bounds exclude
    // it; when both occur, -1 switches hash_count to indexes.
    int64_t marker = lo != INT32_MIN ? INT32_MIN : hi != INT32_MAX ? INT32_MAX : -1;
    return hash_count(c, 4, marker, false);
}

}  // namespace

// False means the case is not handled here, and Rarg is left as it was; true means the count was
// delivered and Rarg released.
bool unique_count(word train) {
    if (tp_word(train, TP_LEFT) != TK_NOT_MATCH || tp_word(train, TP_CODE) != TK_DOWN_SHOE) return false;
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) return false;
    pocket* a = as_pocket(Rarg.pocket);
    // Rank is tested before kind and type, so a matrix of any of them is an error rather than a
    // false return.
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "op", 7437);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(a);
    switch (t) {
        case ET_BOOLEAN: case ET_CHAR8: case ET_INT8: case ET_WCHAR8: case ET_INT16: case ET_WCHAR16:
        case ET_INT32: case ET_WCHAR32: case ET_FLOAT64: case ET_INT64: break;
        default: return false;
    }
    uint64_t n = pocket_element_count(a), count;
    if (pocket_rank(a) == 0) {
        count = 1;
    } else if (n == 0) {
        count = 0;
    } else if (t == ET_BOOLEAN) {
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
        // The first item is the top bit of the first byte. A Boolean vector has at most two
        // distinct values, so the length of its opening run settles the count.
        bool first = d[0] >> 7;
        uint64_t run = bits_leading_run_length(n, d, !first, 0);
        count = run >= n ? 1 : 2;
    } else {
        unsigned bytes = element_type_table[t].bytes;
        if (bytes == 1) {
            uint8_t seen[256] = {};
            const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
            // Signed items are read as unsigned bytes: -1 marks entry 255. Only distinctness
            // matters, so the sign can be ignored.
            for (uint64_t i = 0; i < n; i++) seen[d[i]] = 1;
            count = 0;
            for (unsigned v = 0; v < 256; v++) count += seen[v];
        } else if (bytes == 2) {
            temps_node map;
            uint8_t* seen = scratch(&map, 65536);
            const uint16_t* d = static_cast<const uint16_t*>(pocket_data(as_pocket(Rarg.pocket)));
            for (uint64_t i = 0; i < n; i++) seen[d[i]] = 1;
            count = 0;
            for (unsigned v = 0; v < 65536; v++) count += seen[v];
            drop_scratch(&map);
        } else if (bytes == 4) {
            count = int32_count(n);
        } else if (bytes == 8 && (t == ET_FLOAT64 || t == ET_INT64)) {
            // tolerant equality is not a bit pattern's: only under ⎕CT 0
            if (current_ct() != 0) return false;
            count = hash_count(slot_count(n), 8, -1, t == ET_FLOAT64);
        } else {
            return false;
        }
    }
    count_result(count);
    // Rarg is released last because the counting functions read their data through it.
    release_register(Rarg);
    return true;
}
