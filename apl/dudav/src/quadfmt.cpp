// ⎕FMT: monadic, the display of a value as a character matrix; dyadic, the
// layout of items and columns under a format text, measured in one
// walk and written in a second.
#include <cstdint>
#include <cstring>
#include "quadfmt.h"
#include "accessor.h"
#include "display.h"
#include "error.h"
#include "format_phrase.h"
#include "interrupt_poll.h"
#include "root.h"

namespace {

constexpr int64_t POSITION_LIMIT = INT32_MAX;

// The walk: where the next field goes, how far the result reaches.
int64_t position = 0, right_end = 0;
uint64_t result_rows = 0;
bool filling = false;
// Fields and texts written or measured so far: the interrupt check's count.
// The result holds characters only, so it may be left half written.
uint64_t fields = 0;

inline void count_field() { interrupt_poll_every(++fields, "fmt", __LINE__); }

inline bool is_data_letter(char32_t l) {
    return l == U'A' || l == U'E' || l == U'F' || l == U'G' || l == U'I';
}

char32_t* result_row(uint64_t r) {
    pocket* p = as_pocket(Rslt.pocket);
    return static_cast<char32_t*>(pocket_data(p)) + r * p->w[1];
}

void move_to(int64_t p) {
    if (p < 0 || p > POSITION_LIMIT) format_error(ERR_FORMAT, __LINE__);
    position = p;
    if (p > right_end) right_end = p;
}

// A text, T or X phrase.
void apply_position_phrase() {
    const format_phrase_record& ph = format_phrase;
    if (ph.letter == U'T') return move_to(ph.width ? int64_t(ph.width) - 1 : right_end);
    if (ph.letter == U'X') return move_to(position + ph.width);
    if (filling)
        for (uint64_t r = 0; r < result_rows; r++) {
            count_field();
            char32_t* row = result_row(r) + position;
            for (uint32_t k = 0; k < ph.text.count; k++) row[k] = ph.text.text[k];
        }
    move_to(position + ph.width);
}

// The item with its rows and columns (a vector is one column).
struct item_view {
    pocket* p;
    uint64_t rows, cols;
};

item_view view_of(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) format_error(ERR_DOMAIN, __LINE__);
    const unsigned rank = pocket_rank(p);
    if (rank > 2) format_error(ERR_RANK, __LINE__);
    if (rank == 0) return item_view{p, 1, 1};
    if (rank == 1) return item_view{p, p->w[0], 1};
    return item_view{p, p->w[0], p->w[1]};
}

void format_one(char32_t letter, const format_value& v) {
    switch (letter) {
    case U'E': return format_field_E(v);
    case U'F': return format_field_FI(v, 1);
    case U'G': return format_field_G(v);
    default: return format_field_FI(v, 0);
    }
}

// Writes column c of the item under the current data phrase.
void fill_column(word* item_slot, uint64_t c) {
    pocket* p = as_pocket(*item_slot);
    const item_view it = view_of(p);
    const unsigned type = pocket_type(p);
    const char32_t letter = format_phrase.letter;
    const uint64_t cols = it.cols;
    if (!it.rows) return;
    if (letter == U'A' && is_char_type(type)) {
        for (uint64_t r = 0; r < it.rows; r++) {
            count_field();
            format_field = result_row(r) + position;
            format_field_A(element_as_char(p, type, r * cols + c));
        }
        return;
    }
    const bool decimal = (format_phrase.qualifiers & (FQ_K | FQ_O)) || type == ET_DECF_DPD;
    format_value v{};
    v.source_type = type;
    if (letter != U'A' && !decimal && type == ET_FLOAT64) {
        v.kind = FV_DOUBLE;
        for (uint64_t r = 0; r < it.rows; r++) {
            count_field();
            v.f = element_as_double(p, r * cols + c);
            format_field = result_row(r) + position;
            format_one(letter, v);
        }
        return;
    }
    if (letter != U'A' && !decimal && type >= ET_BOOLEAN && type <= ET_INT32) {
        v.kind = FV_INTEGER;
        for (uint64_t r = 0; r < it.rows; r++) {
            count_field();
            v.i = element_as_integer(p, type, r * cols + c);
            format_field = result_row(r) + position;
            format_one(letter, v);
        }
        return;
    }
    // Everything else through the element fetch, which refuses wrong kinds.
    unsigned target = letter == U'A' ? ET_WCHAR32
                      : decimal      ? ET_DECF_DPD
                      : (type == ET_INT64 || (type >= ET_BOOLEAN && type <= ET_INT32)) ? ET_INT32
                                                                                         : ET_FLOAT64;
    v.kind = target == ET_DECF_DPD ? FV_DECIMAL : target == ET_FLOAT64 ? FV_DOUBLE : FV_INTEGER;
    // the right register's own accessor when it reads the register: a fetch
    // that refuses an element leaves the register bound to it
    accessor local;
    accessor& a = item_slot == &Rarg.pocket ? right_accessor : local;
    acc_init_target(&a, item_slot, target);
    for (uint64_t r = 0; r < it.rows; r++) {
        count_field();
        acc_seek(&a, r * cols + c, 0);
        format_field = result_row(r) + position;
        switch (target) {
        case ET_WCHAR32: format_field_A(a.value.u32); break;
        case ET_DECF_DPD: v.d = a.value.dec; format_one(letter, v); break;
        case ET_FLOAT64: v.f = a.value.f64; format_one(letter, v); break;
        default: v.i = a.value.i32; format_one(letter, v); break;
        }
    }
    if (&a == &local) item_slot[2] = 0;  // the accessor dies here; the compactor must not visit it
}

void walk_item(word* item_slot) {
    const item_view it = view_of(as_pocket(*item_slot));
    if (!filling && it.rows > result_rows) result_rows = it.rows;
    for (uint64_t c = 0; c < it.cols; c++) {
        count_field();
        for (;;) {
            format_next_phrase();
            if (is_data_letter(format_phrase.letter)) break;
            apply_position_phrase();
        }
        if (filling) fill_column(item_slot, c);
        move_to(position + format_phrase.width);
    }
}

// Texts, T and X after the last data phrase, up to the next data phrase, a
// group or the start of the format text.
void walk_tail() {
    if (format_restarted) return;
    for (;;) {
        count_field();
        format_next_phrase();
        if (is_data_letter(format_phrase.letter) || format_group_event) return;
        apply_position_phrase();
        if (format_restarted) return;
    }
}

void walk(bool fill) {
    filling = fill;
    format_reader_reset();
    position = right_end = 0;
    pocket* r = as_pocket(Rarg.pocket);
    bool single = pocket_kind_of(r) != KIND_NESTED_ARRAY;
    uint64_t n = pocket_element_count(r);
    if (!single && n == 0) {
        // an empty nested vector has no items, whatever its prototype
        format_data_seen = true;
        return walk_tail();
    }
    if (!single) {
        const word* items = static_cast<const word*>(pocket_data(r));
        single = true;
        for (uint64_t i = 0; i < n && single; i++, count_field())
            single = is_pocket_word(items[i]) && pocket_kind_of(as_pocket(items[i])) == KIND_SIMPLE_ARRAY &&
                     pocket_rank(as_pocket(items[i])) == 0;
        if (!single && pocket_rank(r) > 1) format_error(ERR_RANK, __LINE__);
    }
    if (single) {
        walk_item(&Rarg.pocket);
    } else {
        for (uint64_t i = 0; i < n; i++) {
            count_field();
            word w = static_cast<const word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
            if (!is_pocket_word(w)) format_error(ERR_DOMAIN, __LINE__);
            temps_node item;
            temps_push(&item, add_ref(as_pocket(w)));
            walk_item(&item.pocket);
            temps_pop(&item);
            release_slot(&item.pocket);
        }
    }
    format_data_seen = true;
    walk_tail();
}

}  // namespace

void quad_fmt_dyadic() {
    release_register(Rslt);
    if (!is_pocket_word(Larg.pocket) || !is_pocket_word(Rarg.pocket)) format_error(ERR_DOMAIN, __LINE__);
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_PLACEHOLDER) resolve_value_default(&Rarg.pocket);
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY) format_error(ERR_DOMAIN, __LINE__);
    if (pocket_rank(l) != 1) format_error(ERR_RANK, __LINE__);
    const unsigned ltype = pocket_type(l);
    const uint64_t nl = pocket_element_count(l);
    if (nl && !is_char_type(ltype)) format_error(ERR_DOMAIN, __LINE__);
    // the format text, copied out of the heap in 32-bit characters
    temps_node text;
    temps_push(&text, pocket_alloc(ET_WCHAR32, 1, nl));
    l = as_pocket(Larg.pocket);
    char32_t* t = static_cast<char32_t*>(pocket_data(as_pocket(text.pocket)));
    for (uint64_t i = 0; i < nl; i++) t[i] = element_as_char(l, ltype, i);
    format_spec_set(t, nl);
    temps_pop(&text);
    release_slot(&text.pocket);

    result_rows = 0;
    walk(false);
    uint64_t shape[2] = {result_rows, uint64_t(right_end)};
    Rslt.pocket = as_word(pocket_alloc_shaped(ET_WCHAR32, 2, shape));
    char32_t* out = static_cast<char32_t*>(pocket_data(as_pocket(Rslt.pocket)));
    polled_blocks(shape[0] * shape[1], "fmt", __LINE__, [&](uint64_t b, uint64_t e) {
        for (uint64_t i = b; i < e; i++) out[i] = U' ';
    });
    walk(true);
    format_o_clear();
    format_phrase_clear();
}

void quad_fmt_monadic() {
    release_register(Rslt);
    display_capture(1);
    if (!is_pocket_word(Rslt.pocket)) return;
    pocket* r = as_pocket(Rslt.pocket);
    if (pocket_rank(r) == 2) return;
    // a scalar or vector display is one row
    uint64_t n = pocket_element_count(r);
    uint64_t shape[2] = {1, n};
    pocket* m = pocket_alloc_shaped(pocket_type(as_pocket(Rslt.pocket)), 2, shape);
    r = as_pocket(Rslt.pocket);
    memcpy(pocket_data(m), pocket_data(r), n * (pocket_type(r) == ET_WCHAR32 ? 4 : pocket_type(r) == ET_WCHAR16 ? 2 : 1));
    release_register(Rslt);
    Rslt.pocket = as_word(m);
}
