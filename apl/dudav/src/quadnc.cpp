// ⎕NC, ⎕EX and ⎕SIZE: one driver reads the list of names (a name, a matrix
// of names, or a nested vector of names) and applies each function's step.
#include <cstring>
#include "nameclass.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "names.h"
#include "oo.h"
#include "nspath.h"
#include "text.h"
#include "tokens.h"
#include "traverse.h"

namespace {

const char SRC[] = "quadsym";

// A step: the node found (nullptr when none), else the special-name code of
// the text and whether the text is a well-formed name path.
using name_step = double (*)(pocket* node, int code, int well_formed);
double nc_step(pocket* node, int code, int well_formed);


// Where name k of the list lies: the array, its first position and length
// before the blanks at either end are dropped.
struct name_place {
    pocket* array;
    uint64_t from, length;
};

// Names are the rows (or the whole) of Rarg, or the items of nested Rarg,
// each checked when first placed (in order, so the first bad item is the
// one reported).
inline name_place place_of(uint64_t k, uint64_t length, bool items) {
    pocket* a = as_pocket(Rarg.pocket);
    if (!items) return {a, k * length, length};
    word w = static_cast<word*>(pocket_data(a))[k];
    if (!is_pocket_word(w) || !is_simple_char_array(as_pocket(w))) signal_error(ERR_DOMAIN, 0, 0, SRC, 322);
    pocket* item = as_pocket(w);
    if (pocket_rank(item) > 1) signal_error(ERR_RANK, 0, 0, SRC, 323);
    return {item, 0, pocket_element_count(item)};
}

// The place without its blanks at either end.
name_place trimmed(name_place p) {
    const void* d = pocket_data(p.array);
    unsigned t = pocket_type(p.array);
    while (p.length && name_text_unit(d, t, p.from) == ' ') p.from++, p.length--;
    while (p.length && name_text_unit(d, t, p.from + p.length - 1) == ' ') p.length--;
    return p;
}

// Copies the trimmed name into text; its length, or PATH_TEXT_MAX when the
// name is longer than any the lookup takes.
uint64_t text_of(name_place p, char32_t* text) {
    if (p.length >= PATH_TEXT_MAX) return PATH_TEXT_MAX;
    const void* d = pocket_data(p.array);
    unsigned t = pocket_type(p.array);
    for (uint64_t i = 0; i < p.length; i++) text[i] = name_text_unit(d, t, p.from + i);
    return p.length;
}

// The node a name text stands for: a plain name from the index when there
// is one (hash is the text's) or straight from the current tree, a dotted or
// ⎕ name through the full lookup.
pocket* find_name(const char32_t* text, uint64_t n, uint64_t hash) {
    if (n == 0 || n >= PATH_TEXT_MAX) return nullptr;
    if (name_index_active()) {
        // every name in the index is a plain name: a text without a path
        // or ⎕ character is found there or nowhere
        uint64_t i = 0;
        while (i < n && text[i] != U'.' && text[i] != U'⎕' && text[i] != U'#') i++;
        if (i == n) return name_index_find(hash, text, n);
    }
    if (name_length(text, ET_WCHAR32, n) == n) return symbol_lookup(text, n, ET_WCHAR32, lookup_no_insert, 0);
    return lookup_name_text(text, n, ET_WCHAR32, 0);
}

// Looks up one name and applies the step: a system variable counts as no
// name at all.
double apply_step(name_step step, const char32_t* text, uint64_t n, uint64_t hash) {
    pocket* node = find_name(text, n, hash);
    if (node && sn_class(node) == NC_SYSTEM) return step(nullptr, 0, 0);
    if (node) return step(node, 0, 0);
    int well_formed = 0;
    int code = n < PATH_TEXT_MAX ? special_name_code(text, ET_WCHAR32, n, &well_formed, 0) : 0;
    return step(nullptr, code, well_formed);
}

double nc_decimal_step(pocket* node, int code, int well_formed);

// Stores one step's answer as item k of the result.
void store_answer(temps_node& result, unsigned result_type, uint64_t k, double v) {
    void* d = pocket_data(as_pocket(result.pocket));
    if (result_type == ET_FLOAT64) static_cast<double*>(d)[k] = v;
    else static_cast<int32_t*>(d)[k] = int32_t(v);
}

// The indexed path asks memory for what a name needs in stages, this many
// names apart (tuned: one fetch outlasts a few names' work): the item of a
// nested list four stages before the name's turn, its index slot three, its
// node two and the node's value one, so that no stage waits on the last.
constexpr int64_t AHEAD = 8;
constexpr int64_t RING = 4 * AHEAD;

struct name_ahead {
    name_place place;
    const void* text;   // the trimmed name in its array
    uint64_t hash;
    bool plain;
    pocket* node;   // the likely node, its name not yet compared
};

inline void prefetch_block(const void* p) {
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}

// Per ASCII character: bit 0 when a plain name may start with it, bit 1
// when one may go on with it. A plain name is well formed, not special, and
// found in the index when it has a definition.
// Other characters of a byte have none.
struct plain_table {
    uint8_t bits[256] = {};
    plain_table() {
        const uint8_t* b = ascii_name_bits();
        for (int c = 0; c < 128; c++) bits[c] = (c == '#' || c == '.') ? 0 : b[c];
    }
};

// Built on first use: the tokeniser's tables are ready by then.
const uint8_t* plain_bits() {
    static const plain_table table;
    return table.bits;
}

// Trims the name at a.place, then finds its start, hash and plainness.
template <typename T>
void scan_name(name_ahead& a, const uint8_t* plain) {
    const T* t = static_cast<const T*>(pocket_data(a.place.array)) + a.place.from;
    uint64_t n = a.place.length;
    while (n && t[0] == ' ') t++, n--;
    while (n && t[n - 1] == ' ') n--;
    a.place.from = uint64_t(t - static_cast<const T*>(pocket_data(a.place.array)));
    a.place.length = n;
    a.text = t;
    a.hash = name_hash_units(t, n);
    // a name too long for the lookup goes the full way, which refuses it;
    // every character is looked at, so that the loop needs no early exit
    // (bit 1 stays while the first may start a name and the rest go on with one)
    unsigned ok = n && n < PATH_TEXT_MAX && uint32_t(t[0]) < 256 && (plain[t[0]] & 1) ? 2 : 0;
    if constexpr (sizeof(T) == 1) {
        for (uint64_t i = 1; i < n; i++) ok &= plain[t[i]];
    } else {
        for (uint64_t i = 1; i < n; i++) ok &= uint32_t(t[i]) < 256 ? plain[t[i] & 255] : 0;
    }
    a.plain = ok != 0;
}

// The step for a plain name: the index alone decides it.
double plain_step(name_step step, const name_ahead& a) {
    pocket* node = name_index_confirm(a.node, a.hash, a.text, pocket_type(a.place.array), a.place.length);
    if (!node) return step(nullptr, 0, 1);
    return step(sn_class(node) == NC_SYSTEM ? nullptr : node, 0, 0);
}

void run_indexed(name_step step, unsigned result_type, int64_t names, uint64_t length, bool items,
                 temps_node& result) {
    bool values = step == nc_decimal_step;
    const uint8_t* plain = plain_bits();
    name_ahead ring[RING];
    char32_t text[PATH_TEXT_MAX];
    for (int64_t k = -4 * AHEAD; k < names; k++) {
        int64_t j = k + 4 * AHEAD;
        if (items && j < names) {
            word w = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[j];
            if (is_pocket_word(w)) prefetch_block(as_pocket(w));
        }
        j -= AHEAD;
        if (j >= 0 && j < names) {
            name_ahead& a = ring[j % RING];
            a.place = items ? place_of(uint64_t(j), length, items)
                            : name_place{as_pocket(Rarg.pocket), uint64_t(j) * length, length};
            switch (pocket_type(a.place.array)) {
            case ET_WCHAR16: scan_name<uint16_t>(a, plain); break;
            case ET_WCHAR32: scan_name<uint32_t>(a, plain); break;
            default: scan_name<uint8_t>(a, plain); break;
            }
            name_index_prefetch(a.hash);
        }
        j -= AHEAD;
        if (j >= 0 && j < names) {
            name_ahead& a = ring[j % RING];
            a.node = name_index_peek(a.hash);
            if (a.node) prefetch_block(a.node);
        }
        j -= AHEAD;
        if (values && j >= 0 && j < names && ring[j % RING].node) {
            word v = sn_value(ring[j % RING].node);
            if (is_pocket_word(v)) __builtin_prefetch(as_pocket(v));
        }
        if (k < 0) continue;
        name_ahead& a = ring[k % RING];
        double v;
        if (a.plain) {
            v = plain_step(step, a);
        } else {
            uint64_t n = text_of(a.place, text);
            v = apply_step(step, text, n, a.hash);
        }
        store_answer(result, result_type, uint64_t(k), v);
    }
}

bool plain_member_name(const char32_t* text, uint64_t n) {
    return text[0] != U'⎕' && name_length(text, ET_WCHAR32, n) == n;
}

// The step's answer for a plain name as the member search of the current
// space reaches it (0 when it reaches nothing); from outside, public members
// only and no constructor or destructor.
double member_answer(name_step step, const char32_t* text, uint64_t n, bool from_outside) {
    // the search takes a node by the name: one made here leaves the tree
    // again when the hold goes
    temps_node hold;
    temps_push(&hold, add_ref(symbol_lookup(text, n, ET_WCHAR32, new_symbol_node, 0)));
    pocket* node = as_pocket(hold.pocket);
    double v = 0;
    if (sn_class(node) == NC_UNDEFINED) {
        pocket* m = oo_member_search_hook(node);
        bool seen = m && m != node && sn_class(m) != NC_SYSTEM;
        if (seen && from_outside)
            seen = (m->flags & SN_PUBLIC) &&
                   !((m->flags & SN_PROPERTY_MARKS) == SN_NOT_BY_NAME && sn_class(m) == NC_FUNCTION);
        if (seen) v = step(m, 0, 0);
    }
    temps_pop(&hold);
    _relpref(&hold.pocket);
    return v;
}

// In the code of a class or instance a plain name the current tree lacks
// may still be a member at a base level or of the class chain, and so may
// the last name of a dotted one that reaches an object: ⎕NC answers what
// evaluating the name would reach. Only the names answered 0 are
// looked at again, so that a plain name found at once costs nothing more.
void member_pass(name_step step, unsigned result_type, uint64_t names, uint64_t length, bool items,
                 temps_node& result) {
    char32_t text[PATH_TEXT_MAX];
    bool in_object = is_oo_space(current_space());
    for (uint64_t k = 0; k < names; k++) {
        void* d = pocket_data(as_pocket(result.pocket));
        double v = result_type == ET_FLOAT64 ? static_cast<double*>(d)[k] : static_cast<int32_t*>(d)[k];
        if (v != 0) continue;
        uint64_t n = text_of(trimmed(place_of(k, length, items)), text);
        if (n == 0 || n >= PATH_TEXT_MAX) continue;
        if (plain_member_name(text, n)) {
            if (!in_object) continue;
            double m = member_answer(step, text, n, false);
            if (m != 0) store_answer(result, result_type, k, m);
            continue;
        }
        // a dotted name: the last name as a member of the object the rest
        // reaches, public ones only, as a dotted reference sees them
        uint64_t i = n;
        while (i && text[i - 1] != U'.') i--;
        if (!i || i == n || !plain_member_name(text + i, n - i)) continue;
        push_space_frame();
        const char32_t* last;
        uint64_t last_n;
        double m = 0;
        if (walk_path_text(text, n, 0, 0, &last, &last_n) >= 0 && last_n == n - i && is_oo_space(current_space()))
            m = member_answer(step, text + i, n - i, true);
        pop_space_frame();
        if (m != 0) store_answer(result, result_type, k, m);
    }
}

// Applies the step to every name into a new vector of result_type in Rslt.
// indexed: the step neither allocates nor changes a tree, so a long list
// may be looked up through an index.
void run_steps(name_step step, unsigned result_type, uint64_t names, uint64_t length, bool items, bool indexed) {
    // an index left open by an error must not serve this list
    name_index_close();
    temps_node result;
    temps_push(&result, pocket_alloc(result_type, 1, names));
    if (indexed && name_index_open(names)) {
        run_indexed(step, result_type, int64_t(names), length, items, result);
    } else {
        char32_t text[PATH_TEXT_MAX];
        for (uint64_t k = 0; k < names; k++) {
            uint64_t n = text_of(trimmed(place_of(k, length, items)), text);
            store_answer(result, result_type, k, apply_step(step, text, n, 0));
        }
    }
    name_index_close();
    if ((step == nc_step || step == nc_decimal_step) && oo_member_search_hook)
        member_pass(step, result_type, names, length, items, result);
    temps_pop(&result);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = result.pocket;
}

// Rarg: a simple character array after nested lists are mixed.
void name_list_driver(name_step step, unsigned result_type) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 392);
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) {
        mix_right_argument();
        if (!is_simple_char_array(as_pocket(Rarg.pocket))) signal_error(ERR_DOMAIN, 0, 0, SRC, 388);
    }
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, 392);
    if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 368);
    unsigned rank = pocket_rank(a);
    if (rank > 2) signal_error(ERR_RANK, 0, 0, SRC, 406);
    uint64_t names = rank == 2 ? pocket_shape(a)[0] : 1;
    uint64_t length = rank == 0 ? 1 : pocket_shape(a)[rank - 1];
    run_steps(step, result_type, names, length, false, step == nc_step);
}

double nc_step(pocket* node, int code, int well_formed) {
    if (node) {
        // these whole classes are what their sub-classes give: the value
        // need not be read
        unsigned c = sn_class(follow_links(node));
        if (c == NC_FUNCTION && is_property_node(follow_links(node))) return 2;
        if (c == NC_LABEL || c == NC_VARIABLE || c == NC_FUNCTION || c == NC_OPERATOR || c == NC_NAMESPACE) return c;
        return symbol_name_class(node, 0, 1) / 10;
    }
    if (code) {
        int c = special_name_class(code);
        return c < 0 ? -1 : c / 10;
    }
    return well_formed ? 0 : -1;
}

// Nested ⎕NC: decimal classes (2.1, 3.2 ...), hidden members included.
double nc_decimal_step(pocket* node, int code, int well_formed) {
    if (node) return symbol_name_class(node, 0, 0) / 10.0;
    if (code) {
        int c = special_name_class(code);
        return c < 0 ? -1 : c / 10.0;
    }
    return well_formed ? 0 : -1;
}

double ex_step(pocket* node, int code, int well_formed) {
    if (node) {
        if (sn_class(node) == NC_LABEL) return 0;
        symbol_expunge(node);
        return 1;
    }
    if (code) return 0;
    // a name without a definition is as good as expunged
    return well_formed ? 1 : 0;
}

double size_of_value(word v) {
    if (!is_pocket_word(v)) return 0;
    release_register(reg(OBJECT_SIZE_REGISTER));
    reg(OBJECT_SIZE_REGISTER).pocket = as_word(add_ref(as_pocket(v)));
    uint64_t size = object_size_walk(nullptr);
    release_register(reg(OBJECT_SIZE_REGISTER));
    return double(size);
}

double size_step(pocket* node, int code, int) {
    if (node) return double(object_size_of(node));
    if (code) return size_of_value(special_name_value(code));
    return 0;
}

// ⎕NC of a nested vector: one name per item. Nothing changes while the
// names are looked up, so the items are checked as they are reached.
void nc_nested() {
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, 309);
    run_steps(nc_decimal_step, ET_FLOAT64, pocket_element_count(a), 0, true, true);
}

// A shy result: a system function applied at its statement's end, with
// nothing to use its value, leaves none.
bool result_used() { return shy_result_wanted(); }

}  // namespace

void quad_nc() {
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) {
        nc_nested();
        return;
    }
    name_list_driver(nc_step, ET_INT32);
}

void quad_ex() {
    bool wanted = result_used();
    name_list_driver(ex_step, ET_INT32);
    if (!wanted) release_register(Rslt);
}

void quad_size() { name_list_driver(size_step, ET_FLOAT64); }
