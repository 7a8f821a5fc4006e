// I-beam 1159: sets the fix time and fixed-by name of the named definitions
// from a table laid out as ⎕AT gives it (columns 2 and 4). Every row is
// checked before the first stamp changes.
#include <cstring>
#include <ctime>
#include "accessor.h"
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "quadat.h"
#include "root.h"
#include "text.h"

// Works in two passes over the names in Rarg. The first looks up each definition, checks the date
// and the name in its row of Larg, and keeps the seconds and a flag byte per row in two temporary
// arrays. The second visits the flagged rows only, builds the name vector, looks the definition up
// again and stores both. The flag array then becomes the result if one is wanted, so 1 0 1 means
// that the second name got no stamp.
static const char SRC[] = "quadat";
constexpr int32_t MSG_INVALID_DATE = 45;

static bool leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month is tested before it indexes the table. For 2024 2 29 the limit is 28 + 1, so the day
// passes; in 2100, which is no leap year, it fails.
static bool valid_date(int64_t y, int64_t m, int64_t d) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    return d <= days[m - 1] + (m == 2 && leap_year(y) ? 1 : 0);
}

[[noreturn]] static void invalid_date(int n, int line) { signal_error(uint32_t(n), MSG_INVALID_DATE, 0, SRC, line); }

// Item k of the left argument's row (column col, 0-based), not counted.
static word stamp_item(const name_rows& rows, uint64_t k, unsigned col) {
    // With a single name the row number is ignored, so a four-item vector and a one-row matrix
    // read alike. Otherwise row 2, column 3 is item 2 × 4 + 3 = 11.
    pocket* a = as_pocket(Larg.pocket);
    const word* items = static_cast<const word*>(pocket_data(a));
    return items[(rows.single ? 0 : k * 4) + col];
}

// The fix time of a row as seconds since 1970, checked.
static int64_t checked_time(word item) {
    if (!is_pocket_word(item) || !pocket_is_array(as_pocket(item))) invalid_date(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(item);
    // Length is tested before rank: a scalar gives a length error, a 1 by 7 matrix a rank error.
    if (pocket_element_count(p) != 7) invalid_date(ERR_LENGTH, __LINE__);
    if (pocket_rank(p) != 1) invalid_date(ERR_RANK, __LINE__);
    if (pocket_type(p) == ET_NESTED || !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC))
        invalid_date(ERR_DOMAIN, __LINE__);
    // The accessor reads through a slot that holds its own count, released once the seven items
    // are copied out.
    temps_node hold;
    temps_push(&hold, add_ref(p));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, MSG_INVALID_DATE);
    int64_t v[7];
    for (int i = 0; i < 7; i++) {
        a.routine(&a);
        v[i] = a.value.i64;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // The seventh item must be 0, as the result carries whole seconds only.
    if (v[0] < 1970 || v[0] > INT16_MAX || !valid_date(v[0], v[1], v[2]) || v[3] < 0 || v[3] > 23 || v[4] < 0 ||
        v[4] > 59 || v[5] < 0 || v[5] > 59 || v[6] != 0)
        invalid_date(ERR_DOMAIN, __LINE__);
    // tm counts years from 1900 and months from 0, so 2024 3 5 becomes 124, 2, 5. The items are
    // taken as local time, and tm_isdst of -1 leaves it to mktime to decide whether daylight
    // saving applies.
    tm local{};
    local.tm_year = int(v[0] - 1900);
    local.tm_mon = int(v[1] - 1);
    local.tm_mday = int(v[2]);
    local.tm_hour = int(v[3]);
    local.tm_min = int(v[4]);
    local.tm_sec = int(v[5]);
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    // Refuses both the -1 of a failed conversion and second 0 itself, so a time that passes is at
    // least 1.
    if (t < 1) invalid_date(ERR_DOMAIN, __LINE__);
    return int64_t(t);
}

// What passes is a character scalar or a non-empty vector, and fixed_by_vector relies on that when
// it copies a single element for anything not of rank 1.
static void check_fixed_by(word item) {
    if (!is_pocket_word(item) || !is_simple_char_array(as_pocket(item))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(item);
    if (pocket_element_count(p) == 0) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
}

// A counted vector of the name in row k: a scalar becomes a one-item vector.
static word fixed_by_vector(const name_rows& rows, uint64_t k) {
    pocket* p = as_pocket(stamp_item(rows, k, 3));
    if (pocket_rank(p) == 1) return as_word(add_ref(p));
    unsigned type = pocket_type(p);
    pocket* v = pocket_alloc(type, 1, 1);
    p = as_pocket(stamp_item(rows, k, 3));   // the allocation may have moved it
    memcpy(pocket_data(v), pocket_data(p), element_type_table[type].bytes);
    return as_word(v);
}

// A vector of four items is accepted only for a single name; otherwise the shape must be the
// number of names by 4. A scalar fails on its count of 1.
static void check_left(const name_rows& rows) {
    pocket* a = as_pocket(Larg.pocket);
    if (!pocket_is_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    unsigned rank = pocket_rank(a);
    if (rank > 2) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (pocket_type(a) != ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (rank < 2) {
        if (!rows.single || pocket_element_count(a) != 4) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    } else if (pocket_shape(a)[0] != rows.count || pocket_shape(a)[1] != 4) {
        signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    }
}

// The stored name and time of one definition; the old name is released.
static void store_stamp(word def, int64_t when, word name) {
    pocket* d = as_pocket(def);
    int time_word = is_function_record(d) ? FR_FIX_TIME : DW_FIX_TIME;
    int name_word = is_function_record(d) ? FR_FIXED_BY : DW_FIX_USER;
    // The flag is set on function records only; the other kind of definition has just its two
    // words written.
    if (is_function_record(d)) d->flags |= FR_HAS_STAMP;
    pword(d, time_word) = word(when);
    // The count of the new name moves into the definition. The old name is released last, when the
    // slot no longer refers to it.
    word old = pword(d, name_word);
    pword(d, name_word) = name;
    release_word(old);
}

void set_fix_stamps() {
    name_rows rows = names_argument(Rarg.pocket);
    check_left(rows);
    bool wanted = shy_result_wanted();
    // the seconds of each row that gets a stamp; 0 for the others
    temps_node times, set;
    temps_push(&times, pocket_alloc(ET_INT64, 1, rows.count));
    temps_push(&set, pocket_alloc(ET_INT8, 1, rows.count));
    // Only the flags need clearing, as the first pass writes every item of the times.
    memset(pocket_data(as_pocket(set.pocket)), 0, rows.count);
    for (uint64_t k = 0; k < rows.count; k++) {
        definition_kind kind;
        word def = definition_of(name_row_node(Rarg.pocket, k), &kind);
        int64_t when = 0;
        // A name of any other kind has its left row left unchecked and its flag at 0.
        if (kind == DK_DEFINED || kind == DK_DIRECT) {
            // A definition with hidden source still has its row checked, so bad data signals an
            // error, but it is not stamped and yields 0.
            bool hidden = kind == DK_DEFINED && record_source_hidden(as_pocket(def));
            when = checked_time(stamp_item(rows, k, 1));
            check_fixed_by(stamp_item(rows, k, 3));
            if (!hidden) static_cast<int8_t*>(pocket_data(as_pocket(set.pocket)))[k] = 1;
        }
        static_cast<int64_t*>(pocket_data(as_pocket(times.pocket)))[k] = when;
    }
    for (uint64_t k = 0; k < rows.count; k++) {
        if (!static_cast<int8_t*>(pocket_data(as_pocket(set.pocket)))[k]) continue;
        // The name comes first because building it may allocate and move pockets; the definition
        // is looked up after that, so its address is current.
        word name = fixed_by_vector(rows, k);
        definition_kind kind;
        word def = definition_of(name_row_node(Rarg.pocket, k), &kind);
        store_stamp(def, static_cast<int64_t*>(pocket_data(as_pocket(times.pocket)))[k], name);
    }
    // Popped in the reverse order of the pushes. The flag array keeps its count, which moves to
    // Rslt or is released below.
    temps_pop(&set);
    temps_pop(&times);
    release_slot(&times.pocket);
    if (wanted) {
        release_register(Rslt);
        Rslt.pocket = set.pocket;
    } else {
        release_slot(&set.pocket);
    }
}
