// The sort idioms ⍵[⍋⍵] and ⍵[⍒⍵]: the cells of the argument moved into
// sorted order, by counting where the cells are small, without an index
// vector to apply afterwards.
#include <cstring>
#include "error.h"
#include "grade.h"
#include "grade_poll.h"
#include "heap.h"
#include "root.h"
#include "util.h"

namespace {

constexpr const char* SRC = "grade";
// Tuned: values whose cells are written between interrupt checks.
constexpr uint64_t SORT_POLL_VALUES = 4096;

unsigned item_bits(unsigned type) {
    switch (type) {
    case ET_BOOLEAN: return 1;
    case ET_CHAR8: case ET_WCHAR8: case ET_INT8: return 8;
    case ET_INT16: case ET_WCHAR16: return 16;
    case ET_INT32: case ET_WCHAR32: return 32;
    case ET_INT64: case ET_FLOAT64: return 64;
    default: return 128;
    }
}

// A result of Rarg's type and shape, in Rslt.
pocket* new_like_rarg() {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t shape[16];
    unsigned r = pocket_rank(a);
    for (unsigned k = 0; k < r; k++) shape[k] = a->w[k];
    pocket* z = pocket_alloc_shaped(pocket_type(a), r, shape);
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    return z;
}

// Boolean vector: the zeros then the ones (⍋), or the other way round.
void sort_bool(int direction) {
    pocket* z = new_like_rarg();
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0], ones = 0;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    for (uint64_t i = 0; i < n / 8; i++) ones += unsigned(__builtin_popcount(d[i]));
    for (uint64_t i = n / 8 * 8; i < n; i++) ones += (d[i >> 3] >> (7 - (i & 7))) & 1;
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    memset(out, 0, (n + 7) / 8);
    uint64_t from = direction == 1 ? n - ones : 0, to = direction == 1 ? n : ones;
    for (uint64_t i = from; i < to; i++) out[i >> 3] |= uint8_t(0x80 >> (i & 7));
}

// Cells of one or two bytes: count each key, then write each key's cell as
// often as it occurs. A key stands for one cell content, so any cell with the
// key serves as its value.
void sort_small(int direction, unsigned cell_bytes) {
    uint64_t keys = cell_bytes == 1 ? 256 : 65536;
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = as_word(pocket_alloc(ET_INT64, 1, 2 * keys));
    pocket* z = new_like_rarg();
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t* count = static_cast<uint64_t*>(pocket_data(as_pocket(hold.pocket)));
    uint64_t* first = count + keys;
    memset(count, 0, keys * 8);
    uint64_t n = a->w[0];
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) {
            uint64_t k = grade_cell_key(a, j);
            if (!count[k]++) first[k] = j;
        }
    });
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    for (uint64_t s = 0; s < keys; s++) {
        if (s % SORT_POLL_VALUES == 0) grade_poll();
        uint64_t k = direction == 1 ? s : keys - 1 - s;
        const uint8_t* cell = d + first[k] * cell_bytes;
        for (uint64_t c = count[k]; c; c--, out += cell_bytes) memcpy(out, cell, cell_bytes);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// int16 and int32 vectors whose range is below twice their length: one
// count per value.
template <class V> int sort_count(int direction) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    const V* v = static_cast<const V*>(pocket_data(a));
    int64_t lo = v[0], hi = v[0];
    grade_blocks(1, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; i++) {
            if (v[i] < lo) lo = v[i];
            if (v[i] > hi) hi = v[i];
        }
    });
    uint64_t range = uint64_t(hi - lo) + 1;
    if (range >= 2 * n) return 0;
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = as_word(pocket_alloc(ET_INT64, 1, range));
    pocket* z = new_like_rarg();
    a = as_pocket(Rarg.pocket);
    v = static_cast<const V*>(pocket_data(a));
    uint64_t* count = static_cast<uint64_t*>(pocket_data(as_pocket(hold.pocket)));
    memset(count, 0, range * 8);
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; i++) count[v[i] - lo]++;
    });
    V* out = static_cast<V*>(pocket_data(z));
    for (uint64_t s = 0; s < range; s++) {
        if (s % SORT_POLL_VALUES == 0) grade_poll();
        uint64_t k = direction == 1 ? s : range - 1 - s;
        V x = V(lo + int64_t(k));
        for (uint64_t c = count[k]; c; c--) *out++ = x;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return 1;
}

// Wider cells: the stable grade, then the cells gathered in its order, so
// that cells with one key (-0 and 0) keep their order.
void sort_gather(int direction, uint64_t cell_bytes) {
    int32_t saved = grade_direction;
    grade_direction = direction;
    grade_entry();
    grade_direction = saved;
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    pocket* z = new_like_rarg();
    pocket* g = as_pocket(hold.pocket);
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    int64_t io = index_origin();
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    const void* gd = pocket_data(g);
    unsigned gt = pocket_type(g);
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; i++) {
            int64_t j = gt == ET_INT8 ? static_cast<const int8_t*>(gd)[i]
                        : gt == ET_INT16 ? static_cast<const int16_t*>(gd)[i]
                        : gt == ET_INT32 ? static_cast<const int32_t*>(gd)[i]
                                         : int64_t(static_cast<const double*>(gd)[i]);
            memcpy(out + i * cell_bytes, d + uint64_t(j - io) * cell_bytes, cell_bytes);
        }
    });
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

}  // namespace

int sort_entry(int direction) {
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_rank(a) == 0) signal_error(ERR_RANK, 0, 0, SRC, 1069);
    uint64_t n = a->w[0], count = pocket_element_count(a);
    if (n == 0 || count == 0) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(a));
        Rslt.accessor = 0;
        return 1;
    }
    unsigned type = pocket_type(a);
    if (type == ET_NESTED || pocket_kind_of(a) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, 1072);
    uint64_t c = count / n;
    if (type == ET_BOOLEAN && c == 1) {
        sort_bool(direction);
        return 1;
    }
    unsigned bits = item_bits(type);
    if (bits > 64 || (type == ET_BOOLEAN && c % 8)) return 0;
    uint64_t cell_bytes = c * bits / 8;
    if (cell_bytes <= 2) {
        sort_small(direction, unsigned(cell_bytes));
        return 1;
    }
    if (pocket_rank(a) == 1 && type == ET_INT32 && sort_count<int32_t>(direction)) return 1;
    if (cell_bytes == 4 || cell_bytes == 8) {
        sort_gather(direction, cell_bytes);
        return 1;
    }
    return 0;
}
