// Dyadic grade: the cells of B become rows of collation keys taken from the
// places of their characters in A, and those rows are graded.
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "grade.h"
#include "heap.h"
#include "root.h"

static const char SRC[] = "grade";
static constexpr uint32_t EMPTY = 0xFFFFFFFFu;

// Open-addressed table of A's characters; each slot has a row of keys, one
// per axis of A, and the row after the last slot holds the unlisted keys.
struct collate_hash {
    uint32_t* slots;
    uint32_t* rows;
    unsigned s;
    uint64_t size;
};

static uint64_t hash_code(uint32_t c, unsigned s) {
    uint32_t h = 0;
    for (uint32_t v = c; v; v = s < 32 ? v >> s : 0) h += v;
    return h;
}

static uint64_t hash_find(const collate_hash& t, uint32_t c, bool insert) {
    uint64_t mask = t.size - 1, at = hash_code(c, t.s) & mask;
    for (uint64_t i = 0;; i++) {
        at = (at + i) & mask;
        if (t.slots[at] == c) return at;
        if (t.slots[at] == EMPTY) {
            if (!insert) return t.size;
            t.slots[at] = c;
            return at;
        }
    }
}

void collate_transform(temps_node* hold) {
    pocket* a = as_pocket(Larg.pocket);
    unsigned k = pocket_rank(a);
    uint64_t m = pocket_element_count(a);
    uint64_t shape_a[16];
    for (unsigned i = 0; i < k; i++) {
        shape_a[i] = a->w[i];
        if (shape_a[i] > EMPTY - 1) signal_error(ERR_LIMIT, 0, 0, SRC, 1171);
    }
    // at least 9/8 of m slots, a power of two so that probing wraps with a mask
    uint64_t want = m + m / 8 + 3;
    unsigned s = 0;
    while (s < 64 && (want >> s)) s++;
    if (s >= 64) signal_error(ERR_LIMIT, 0, 0, SRC, 1105);
    uint64_t size = uint64_t(1) << s;
    uint64_t words = (size + checked_multiply(size + 1, k) + 1) / 2 + 1;
    temps_push(hold, nullptr);
    hold->pocket = as_word(pocket_alloc(ET_INT64, 1, words));
    as_pocket(hold->pocket)->w[0] = words;

    // B's key matrix: n rows of k levels of e keys each
    pocket* b = as_pocket(Rarg.pocket);
    uint64_t n = b->w[0];
    uint64_t items = pocket_element_count(b);
    uint64_t e = n ? items / n : 0;
    checked_multiply(items, k);
    uint64_t cols = e * k;
    pocket* km = pocket_alloc_matrix(ET_WCHAR32, n, cols);
    release_register(Rslt);
    Rslt.pocket = as_word(km);

    collate_hash t;
    t.s = s;
    t.size = size;
    t.slots = static_cast<uint32_t*>(pocket_data(as_pocket(hold->pocket)));
    t.rows = t.slots + size;
    memset(t.slots, 0xFF, (size + (size + 1) * k) * sizeof(uint32_t));
    for (unsigned j = 0; j < k; j++) t.rows[size * k + j] = uint32_t(shape_a[k - 1 - j]);

    if (m) {
        acc_init_target(&left_accessor, &Larg.pocket, ET_WCHAR32);
        uint64_t counter[16] = {};
        for (uint64_t i = 0; i < m; i++) {
            left_accessor.routine(&left_accessor);
            uint64_t r = hash_find(t, left_accessor.value.u32, true);
            uint32_t* row = t.rows + r * k;
            for (unsigned j = 0; j < k; j++)
                if (counter[k - 1 - j] < row[j]) row[j] = uint32_t(counter[k - 1 - j]);
            for (unsigned ax = k; ax-- > 0;) {
                if (++counter[ax] < shape_a[ax]) break;
                counter[ax] = 0;
            }
        }
    }
    if (items) {
        acc_init_target(&right_accessor, &Rarg.pocket, ET_WCHAR32);
        uint32_t* out = static_cast<uint32_t*>(pocket_data(as_pocket(Rslt.pocket)));
        for (uint64_t cell = 0; cell < n; cell++) {
            uint32_t* row_out = out + cell * cols;
            for (uint64_t x = 0; x < e; x++) {
                right_accessor.routine(&right_accessor);
                const uint32_t* row = t.rows + hash_find(t, right_accessor.value.u32, false) * k;
                for (unsigned j = 0; j < k; j++) row_out[j * e + x] = row[j];
            }
        }
    }
    release_register(Larg);
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    temps_pop(hold);
    release_slot(&hold->pocket);
}

static bool simple_array(word w) {
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY;
}

void grade_dyadic() {
    if (!simple_array(Larg.pocket) || !simple_array(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1397);
    if (pocket_rank(as_pocket(Larg.pocket)) == 0 || pocket_rank(as_pocket(Rarg.pocket)) == 0)
        signal_error(ERR_RANK, 0, 0, SRC, 1398);
    if (grade_collate_shortcut()) return;
    temps_node hold;
    collate_transform(&hold);
    grade_entry();
    grade_result_finish();
}
