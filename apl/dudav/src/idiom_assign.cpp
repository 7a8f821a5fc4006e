// X,←Y, X⍪←Y and X↓⍨←Y changing the variable's array where it lies: appends
// grow its block (a moved array keeps spare room behind it for the next
// ones), the drop shortens it. Anything else is the modified assignment.
#include <cstring>
#include "idiom.h"
#include "elemread.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "search_retain.h"
#include "si.h"
#include "tokens.h"
#include "constants.h"

namespace {

// Spare room a moved array keeps: 100 words for a small one, a tenth for a
// large one (tuned: single appends in a loop then move rarely).
constexpr uint64_t SMALL_ARRAY_WORDS = 1000, SMALL_RESERVE_WORDS = 100, LARGE_RESERVE_DIVISOR = 10;

void general(word fn) {
    idiom_apply(idiom_derived(TK_LEFT_ARROW, fn));
    idiom_result_from_rarg();
}

pocket* target_node() {
    word l = Larg.pocket;
    if (!is_pocket_word(l) || pocket_kind_of(as_pocket(l)) != KIND_TREE_NODE) return nullptr;
    pocket* n = follow_links(as_pocket(l));
    return sn_class(n) == NC_VARIABLE ? n : nullptr;
}

// The types the target's type holds without conversion.
bool fits(unsigned target, unsigned source) {
    static const uint16_t takes[16] = {
        /* char8 */ 1u << ET_CHAR8,
        /* boolean */ 1u << ET_BOOLEAN,
        /* int8 */ 1u << ET_BOOLEAN | 1u << ET_INT8,
        /* int16 */ 1u << ET_BOOLEAN | 1u << ET_INT8 | 1u << ET_INT16,
        /* int32 */ 1u << ET_BOOLEAN | 1u << ET_INT8 | 1u << ET_INT16 | 1u << ET_INT32,
        /* float64 */ 1u << ET_BOOLEAN | 1u << ET_INT8 | 1u << ET_INT16 | 1u << ET_INT32 | 1u << ET_FLOAT64,
        /* nested */ 1u << ET_NESTED,
        /* wchar8 */ 1u << ET_WCHAR8,
        /* wchar16 */ 1u << ET_WCHAR8 | 1u << ET_WCHAR16,
        /* wchar32 */ 1u << ET_WCHAR8 | 1u << ET_WCHAR16 | 1u << ET_WCHAR32,
        0, 0, 0, 0, 0, 0};
    return (takes[target] >> source) & 1;
}

// Whether a numeric scalar's value is held by an array of type t.
bool scalar_fits(unsigned t, pocket* y) {
    unsigned ty = pocket_type(y);
    if (ty < ET_BOOLEAN || ty > ET_FLOAT64 || t < ET_BOOLEAN || t > ET_FLOAT64) return false;
    double v = element_double(pocket_data(y), ty, 0, 0);
    switch (t) {
    case ET_BOOLEAN: return v == 0 || v == 1;
    case ET_INT8: return v >= -128 && v <= 127 && v == int8_t(v);
    case ET_INT16: return v >= -32768 && v <= 32767 && v == int16_t(v);
    case ET_INT32: return v >= -2147483648.0 && v <= 2147483647.0 && v == int32_t(v);
    default: return true;
    }
}

unsigned type_of(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY ? ET_NESTED : pocket_type(p); }

// Element i of a simple array as a number (integer types and float64) or
// as a code point.
double number_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32) return element_char(pocket_data(p), t, i);
    return element_double(pocket_data(p), t, i, 0);
}

void store_at(pocket* p, uint64_t i, double v) {
    void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: {
        uint8_t m = uint8_t(0x80 >> (i & 7));
        uint8_t& b = static_cast<uint8_t*>(d)[i >> 3];
        b = v != 0 ? uint8_t(b | m) : uint8_t(b & ~m);
        break;
    }
    case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v); break;
    case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v); break;
    case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(v); break;
    case ET_FLOAT64: static_cast<double*>(d)[i] = v; break;
    case ET_CHAR8: case ET_WCHAR8: static_cast<uint8_t*>(d)[i] = uint8_t(v); break;
    case ET_WCHAR16: static_cast<uint16_t*>(d)[i] = uint16_t(v); break;
    default: static_cast<uint32_t*>(d)[i] = uint32_t(v); break;
    }
}

// The array of the variable (the node held in `held`) made room for
// `added` more elements (g more rows), unshared and in the workspace heap.
pocket* room_for(temps_node* held, uint64_t d, uint64_t added, uint64_t g) {
    pocket* node = as_pocket(held->pocket);
    pocket* a = as_pocket(sn_value(node));
    unsigned type = type_of(a), r = pocket_rank(a);
    uint64_t n = d + added;
    if (n < d) return nullptr;
    bool own = !(a->flags & FLAG_MAPPED) && in_workspace_heap(a);
    if (own && pocket_grow_in_place(a, type, r, n)) return as_pocket(sn_value(node));
    // moved: a new block with spare room behind the data
    uint64_t words = pocket_size_words(type, r, n);
    uint64_t spare = words <= SMALL_ARRAY_WORDS ? SMALL_RESERVE_WORDS : words / LARGE_RESERVE_DIVISOR;
    uint64_t per_word = type == ET_BOOLEAN ? 64 : type == ET_NESTED ? 1 : 8 / element_type_table[type].bytes;
    uint64_t shape[16];
    memcpy(shape, a->w, 8 * r);
    uint64_t cell = d / (shape[0] ? shape[0] : 1);
    uint64_t extra_rows = cell ? spare * per_word / cell : 0;
    uint64_t rows = shape[0];
    shape[0] += g + extra_rows;
    pocket* z = pocket_alloc_shaped(type, r, shape);
    // the allocation may have moved the node and the array, and narrowed it
    node = as_pocket(held->pocket);
    a = as_pocket(sn_value(node));
    if (type_of(a) != type) {
        word zw = as_word(z);
        release_slot(&zw);
        return nullptr;
    }
    if (type == ET_NESTED) memset(pocket_data(z), 0, 8 * (pocket_element_count(z) ? pocket_element_count(z) : 1));
    else if (type == ET_BOOLEAN) memset(pocket_data(z), 0, (pocket_element_count(z) + 7) / 8);
    copy_elements(z, 0, a, 0, d);
    z->w[0] = rows;
    word old = sn_value(node);
    sn_value(node) = as_word(z);
    release_slot(&old);
    return z;
}

void finish_assign(word value_left) {
    (void)value_left;
    parse_is_assign_token();
    if (value_wanted_flag) {
        release_register(Rslt);
        Rslt.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
    } else {
        release_register(Rarg);
    }
}

// X,←Y or X⍪←Y where a search table is kept for X or X is marked: the
// catenation makes the grown array, which stays marked, and the kept tables
// are brought up to date for it instead of being built again at the next
// search (for a matrix, by rows).
void append_kept(pocket* node, word fn) {
    temps_node old, grown, held;
    temps_push(&held, add_ref(node));
    temps_push(&old, add_ref(as_pocket(sn_value(node))));
    // tables are kept by major cells: a vector's items or a matrix's rows
    pocket* o = as_pocket(old.pocket);
    uint64_t first_new = pocket_rank(o) ? o->w[0] : pocket_element_count(o);
    general(fn);
    node = as_pocket(held.pocket);
    temps_push(&grown, is_pocket_word(sn_value(node)) ? add_ref(as_pocket(sn_value(node))) : nullptr);
    // a marked array stays marked as it grows; the mark goes only on an
    // array the name alone holds (and this node)
    if ((as_pocket(old.pocket)->flags & FLAG_HASH_MARK) && is_pocket_word(grown.pocket) &&
        pocket_is_array(as_pocket(grown.pocket)) && as_pocket(grown.pocket)->ref_count == 2)
        as_pocket(grown.pocket)->flags |= FLAG_HASH_MARK;
    if (is_pocket_word(grown.pocket) && pocket_is_array(as_pocket(grown.pocket)))
        search_table_extend(&old.pocket, &grown.pocket, first_new);
    temps_pop(&grown);
    release_slot(&grown.pocket);
    temps_pop(&old);
    release_slot(&old.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
}

// A namespace or instance appended to a nested vector becomes its last
// item, as the catenation of its enclosure would make it.
bool append_space_in_place(pocket* node) {
    pocket* a = as_pocket(sn_value(node));
    if (type_of(a) != ET_NESTED || pocket_rank(a) != 1) return false;
    // search tables kept for it grow with the catenation's road
    if (search_table_held(as_word(a)) || (a->flags & FLAG_HASH_MARK)) return false;
    uint64_t d = pocket_element_count(a);
    if (d == 0) return false;
    temps_node held;
    temps_push(&held, add_ref(node));
    a = room_for(&held, d, 1, 1);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!a) return false;
    static_cast<word*>(pocket_data(a))[d] = as_word(add_ref(as_pocket(Rarg.pocket)));
    a->w[0] += 1;
    finish_assign(0);
    return true;
}

// X,←Y or X⍪←Y (table) in place: false, with nothing changed, where the
// catenation itself must run.
bool append_in_place(bool table) {
    pocket* node = target_node();
    if (!node || !idiom_is_array(sn_value(node))) return false;
    if (is_pocket_word(Rarg.pocket) && !idiom_is_array(Rarg.pocket) && is_space_value(Rarg.pocket))
        return append_space_in_place(node);
    if (!idiom_is_array(Rarg.pocket)) return false;
    pocket* a = as_pocket(sn_value(node));
    pocket* y = as_pocket(Rarg.pocket);
    unsigned ta = type_of(a);
    // narrowed now, so that its type cannot change under the copy below;
    // a shared scalar is read instead: it may be a loop variable's own,
    // whose type the loop's quick step relies on
    if (!fits(ta, type_of(y)) && pocket_kind_of(y) == KIND_SIMPLE_ARRAY) {
        if (y->ref_count > 1 && pocket_rank(y) == 0) {
            if (!scalar_fits(ta, y)) return false;
        } else {
            squeeze_array(y);
            if (!fits(ta, type_of(y))) return false;
        }
    } else if (!fits(ta, type_of(y))) {
        return false;
    }
    unsigned r = pocket_rank(a), ry = pocket_rank(y);
    uint64_t d = pocket_element_count(a), e = pocket_element_count(y), g;
    bool spread = false;
    if (table) {
        if (r == 0) return false;
        uint64_t cell = 1;
        for (unsigned k = 1; k < r; k++) cell *= a->w[k];
        if (ry == 0) {
            g = 1, e = cell, spread = true;
        } else if (ry == r - 1) {
            if (memcmp(y->w, a->w + 1, 8 * ry)) return false;
            g = 1;
        } else if (ry == r) {
            if (memcmp(y->w + 1, a->w + 1, 8 * (r - 1))) return false;
            g = y->w[0];
        } else {
            return false;
        }
    } else {
        if (r != 1 || ry > 1) return false;
        g = e;
    }
    if (d == 0) return false;
    if (e == 0) {
        finish_assign(0);
        return true;
    }
    temps_node held;
    temps_push(&held, add_ref(node));
    a = room_for(&held, d, e, g);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!a) return false;
    y = as_pocket(Rarg.pocket);
    if (type_of(y) == ta && !spread) {
        copy_elements(a, d, y, 0, e);
    } else if (ta == ET_NESTED) {
        for (uint64_t i = 0; i < e; i++) copy_elements(a, d + i, y, 0, 1);
    } else {
        for (uint64_t i = 0; i < e; i++) store_at(a, d + i, number_at(y, spread ? 0 : i));
    }
    // values its type holds keep a narrowest array narrowest
    a->w[0] += g;
    finish_assign(0);
    return true;
}

// Search tables are kept for the target, or it is marked.
bool append_keeps_tables(bool table) {
    pocket* node = target_node();
    if (!node || !idiom_is_array(sn_value(node)) || !idiom_is_array(Rarg.pocket)) return false;
    return (search_table_held(sn_value(node)) || (as_pocket(sn_value(node))->flags & FLAG_HASH_MARK)) &&
           (table || pocket_rank(as_pocket(sn_value(node))) == 1);
}

int append(int query, bool table) {
    if (query) {
        if (!idiom_default_accept()) return 0;
        assign_target_pending = 1;
        return 1;
    }
    word fn = table ? TK_COMMA_BAR : TK_COMMA;
    if (append_keeps_tables(table)) return append_kept(target_node(), fn), 0;
    if (!append_in_place(table)) general(fn);
    return 0;
}

// X↓⍨←c where a search table is kept for X or X is marked: the drop makes
// the shorter array, which stays marked; tables kept for X forget the major
// cells dropped from either end and are kept for it, or go.
void drop_kept(pocket* node) {
    temps_node old, kept, held;
    temps_push(&held, add_ref(node));
    temps_push(&old, add_ref(as_pocket(sn_value(node))));
    // the count, when it is one whole number
    pocket* y = idiom_is_array(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    bool counted = y && pocket_kind_of(y) == KIND_SIMPLE_ARRAY && pocket_rank(y) <= 1 &&
                   pocket_element_count(y) == 1 && pocket_type(y) <= ET_FLOAT64 && pocket_type(y) != ET_CHAR8 &&
                   pocket_rank(as_pocket(old.pocket)) >= 1;
    double c = counted ? number_at(y, 0) : 0;
    counted = counted && c == double(int64_t(c));
    uint64_t n = pocket_rank(as_pocket(old.pocket)) ? as_pocket(old.pocket)->w[0] : 0;
    uint64_t drop = counted ? (c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c)) : 0;
    uint64_t keep = drop < n ? n - drop : 0;
    idiom_apply(idiom_derived(TK_LEFT_ARROW, idiom_derived(TK_COMMUTE, TK_DOWN_ARROW)));
    idiom_result_from_rarg();
    node = as_pocket(held.pocket);
    temps_push(&kept, is_pocket_word(sn_value(node)) ? add_ref(as_pocket(sn_value(node))) : nullptr);
    if ((as_pocket(old.pocket)->flags & FLAG_HASH_MARK) && is_pocket_word(kept.pocket) &&
        pocket_is_array(as_pocket(kept.pocket)) && as_pocket(kept.pocket)->ref_count == 2)
        as_pocket(kept.pocket)->flags |= FLAG_HASH_MARK;
    // a count of any other form: the tables are not brought along
    search_table_trim(&old.pocket, &kept.pocket, keep, counted, c <= 0);
    temps_pop(&kept);
    release_slot(&kept.pocket);
    temps_pop(&old);
    release_slot(&old.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
}

}  // namespace

int idiom_append(int q) { return append(q, false); }

int idiom_append_only_in_place(int table) {
    value_wanted_flag = 0;
    return !append_keeps_tables(table) && append_in_place(table);
}
int idiom_append_table(int q) { return append(q, true); }

// X↓⍨←-c: the last c major cells dropped where the array lies.
int idiom_drop_assign(int query) {
    if (query) {
        if (!idiom_default_accept()) return 0;
        assign_target_pending = 1;
        return 1;
    }
    pocket* node = target_node();
    word v = node ? sn_value(node) : 0;
    pocket* y = idiom_is_array(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    bool fast = v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
                pocket_rank(as_pocket(v)) >= 1 && y && pocket_kind_of(y) == KIND_SIMPLE_ARRAY &&
                pocket_rank(y) <= 1 && pocket_element_count(y) == 1 && pocket_type(y) != ET_CMPX &&
                pocket_type(y) != ET_DECF_DPD && pocket_type(y) <= ET_FLOAT64 && pocket_type(y) != ET_CHAR8;
    fast = fast && as_pocket(v)->ref_count == 1 && !(as_pocket(v)->flags & FLAG_MAPPED) && in_workspace_heap(as_pocket(v));
    if (!fast && v && idiom_is_array(v) && (search_table_held(v) || (as_pocket(v)->flags & FLAG_HASH_MARK)))
        return drop_kept(node), 0;
    double c = fast ? number_at(y, 0) : 0;
    if (!fast || !(c < 0) || c != double(int64_t(c))) {
        idiom_apply(idiom_derived(TK_LEFT_ARROW, idiom_derived(TK_COMMUTE, TK_DOWN_ARROW)));
        idiom_result_from_rarg();
        return 0;
    }
    pocket* a = as_pocket(v);
    uint64_t L = a->w[0], drop = uint64_t(-int64_t(c));
    uint64_t keep = drop < L ? L - drop : 0, cell = 1;
    for (unsigned k = 1; k < pocket_rank(a); k++) cell *= a->w[k];
    pocket_truncate_words(pw(a), pocket_size_words(pocket_type(a), pocket_rank(a), keep * cell));
    a->w[0] = keep;
    if (pocket_type(a) == ET_BOOLEAN) clear_slack_bits(a);
    a->flags &= ~FLAG_SQUEEZED;
    finish_assign(0);
    return 0;
}
