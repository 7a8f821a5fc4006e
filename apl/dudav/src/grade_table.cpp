// The collation table of A∘⍋ and A∘⍒ with a 16-bit character vector A: built
// once, cached in the derived function, and the grade that looks B up in it.
#include <algorithm>
#include <cstring>
#include "error.h"
#include "grade.h"
#include "grade_poll.h"
#include "heap.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "tokens.h"
#include "util.h"

static const char SRC[] = "grade";
static constexpr word CODE_BOUND_UP = 305, CODE_BOUND_DOWN = 306;
// A table holds ranks below 65535; more distinct characters leave it unusable.
static constexpr uint64_t TABLE_ENTRIES = 65536;

static bool table_usable(word table) {
    return is_pocket_word(table) && static_cast<const int16_t*>(pocket_data(as_pocket(table)))[0] != -1;
}

pocket* collate_table_new() {
    pocket* a = as_pocket(Larg.pocket);
    uint64_t len = pocket_rank(a) ? a->w[pocket_rank(a) - 1] : 1;
    if (len >= (uint64_t(1) << 31)) signal_error(ERR_LIMIT, 0, 0, SRC, 1270);
    // the table is read as 16-bit ranks: a squeeze before a compaction must not narrow it
    pocket* t = vector_alloc_unsqueezable(ET_INT16, TABLE_ENTRIES);
    t->w[0] = TABLE_ENTRIES;
    a = as_pocket(Larg.pocket);
    int16_t* d = static_cast<int16_t*>(pocket_data(t));
    memset(d, 0xFF, TABLE_ENTRIES * sizeof *d);
    const uint16_t* s = static_cast<const uint16_t*>(pocket_data(a));
    uint64_t rank = 0;
    for (uint64_t i = 0; i < len; i++) {
        if (d[s[i]] != -1) continue;
        d[s[i]] = int16_t(rank++);
        if (rank == 65535) {
            memset(d, 0xFF, TABLE_ENTRIES * sizeof *d);
            return t;
        }
    }
    for (uint64_t u = 0; u < TABLE_ENTRIES; u++)
        if (d[u] == -1) d[u] = int16_t(rank);
    return t;
}

// The derived function A∘⍋ (or ⍒) whose frame is the newest, with A the very
// array in Larg; 0 when the grade was not reached that way.
static word jot_grade_function() {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != TK_JOT || pword(f, 4) < 1) return 0;
    word fn = of_ref(f, 1);
    if (!is_token_pocket(fn) || tp_word(fn, TP_CODE) != TK_JOT) return 0;
    if (tp_word(fn, TP_RIGHT) != (grade_direction == 1 ? TK_UP_GRADE : TK_DOWN_GRADE)) return 0;
    return tp_word(fn, TP_LEFT) == Larg.pocket ? fn : 0;
}

// Cells of B compared by their characters' table entries; equal cells by position.
template <class C> static void sort_by_table(int64_t* s, uint64_t n, const C* b, uint64_t e, const uint16_t* table,
                                             bool up) {
    uint64_t steps = 0;  // shared by the sort's copies of the comparison
    std::sort(s, s + n, [=, &steps](int64_t x, int64_t y) {
        if (++steps % GRADE_POLL_ITEMS == 0) grade_poll();
        const C* p = b + uint64_t(x) * e;
        const C* q = b + uint64_t(y) * e;
        for (uint64_t k = 0; k < e; k++) {
            uint16_t ra = table[p[k]], rb = table[q[k]];
            if (ra != rb) return (ra < rb) == up;
        }
        return x < y;
    });
}

void grade_collate_table_sort(int direction, word table) {
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(table)));
    pocket* b = as_pocket(Rarg.pocket);
    uint64_t n = b->w[0];
    uint64_t e = n ? pocket_element_count(b) / n : 0;
    grade_index_vector(0);
    // nothing allocates from here on
    b = as_pocket(Rarg.pocket);
    int64_t* s = static_cast<int64_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const uint16_t* t = static_cast<const uint16_t*>(pocket_data(as_pocket(hold.pocket)));
    if (n && e) {
        if (pocket_type(b) == ET_WCHAR16) sort_by_table(s, n, static_cast<const uint16_t*>(pocket_data(b)), e, t, direction == 1);
        else sort_by_table(s, n, static_cast<const uint8_t*>(pocket_data(b)), e, t, direction == 1);
    }
    if (index_origin() == 1)
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) s[i] += 1;
        });
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

static bool narrow_chars(pocket* b) { return pocket_type(b) == ET_WCHAR8 || pocket_type(b) == ET_WCHAR16; }

int grade_collate_shortcut() {
    if (!jot_grade_function()) return 0;
    pocket* a = as_pocket(Larg.pocket);
    if (pocket_type(a) != ET_WCHAR16) {
        squeeze_array(a);
        if (pocket_type(a) != ET_WCHAR16) return 0;
    }
    if (!(pocket_rank(a) == 1 || (pocket_rank(a) == 2 && a->w[0] == 1))) return 0;
    if (!narrow_chars(as_pocket(Rarg.pocket))) return 0;
    pocket* t = collate_table_new();
    // the function is found again: the allocation may have moved it
    word fn = jot_grade_function();
    g_token_link_epoch++;
    tp_word(fn, TP_CODE) = grade_direction == 1 ? CODE_BOUND_UP : CODE_BOUND_DOWN;
    tp_word(fn, TP_RIGHT) = as_word(t);
    if (!table_usable(as_word(t))) return 0;
    grade_collate_table_sort(grade_direction, as_word(t));
    grade_result_finish();
    return 1;
}

void grade_bound_apply(int direction) {
    if (Larg.pocket) signal_error(ERR_SYNTAX, 24, 0, SRC, 1375);
    word b = Rarg.pocket;
    if (!is_pocket_word(b) || pocket_kind_of(as_pocket(b)) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, 1376);
    if (pocket_rank(as_pocket(b)) == 0) signal_error(ERR_RANK, 0, 0, SRC, 1377);
    word table = tp_word(PFUNCTION, TP_RIGHT);
    if (narrow_chars(as_pocket(b)) && table_usable(table)) {
        grade_collate_table_sort(direction, table);
    } else {
        grade_direction = direction;
        word a = tp_word(PFUNCTION, TP_LEFT);
        Larg.pocket = as_word(add_ref(as_pocket(a)));
        temps_node hold;
        collate_transform(&hold);
        grade_entry();
        release_register(Larg);
    }
    grade_result_finish();
    release_slot(&PFUNCTION);
    release_register(Rarg);
}
