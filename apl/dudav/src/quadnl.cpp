// ⎕NL: the names of the current namespace by name class, optionally only
// those that begin with given letters, as a matrix or a nested vector.
#include <cstring>
#include "nameclass.h"
#include "accessor.h"
#include "error.h"
#include "names.h"
#include "text.h"
#include "oo.h"
#include "oo_internal_names.h"
#include "net_names.h"

namespace {

const char SRC[] = "qsym";
constexpr uint64_t NSF_DOTNET = 0x10;   // the namespace stands for .NET

// A class item x selects the code ⌊x×10 scaled up a hair, so that 2.1 read
// back from its double gives 21 and not 20.
const double CLASS_SCALE = 10 * 1.00000000000001;
constexpr unsigned CLASS_CODES = 256;
constexpr uint32_t LETTER_UNITS = 0x10000;

struct nl_selection {
    uint8_t classes[CLASS_CODES];
    bool nested;
    bool by_letter;
    uint32_t low, high;                     // smallest and largest letter
    uint64_t letters[LETTER_UNITS / 64];    // the left argument's characters
};

void select_classes(nl_selection* s) {
    memset(s->classes, 0, sizeof s->classes);
    s->nested = false;
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, 473);
    uint64_t n = pocket_element_count(r);
    if (n == 0) return;
    // Rarg's own accessor: the compactor follows the one bound to the
    // register, which must not point into this frame once it has returned
    accessor& a = right_accessor;
    acc_init_target(&a, &Rarg.pocket, ET_FLOAT64);
    for (uint64_t i = 0; i < n; i++) {
        a.routine(&a);
        double x = a.value.f64;
        if (x < 0) {
            s->nested = true;
            x = -x;
        }
        if (x == 1 || x == 2 || x == 3 || x == 4 || x == 8 || x == 9) {
            unsigned c = unsigned(x) * 10;
            memset(s->classes + c, 1, 10);
        } else if (x != 0 && x != 14) {
            double c = x * CLASS_SCALE;
            if (c < CLASS_CODES) s->classes[unsigned(c)] = 1;
        }
    }
}

void select_letters(nl_selection* s, bool has_left) {
    s->by_letter = has_left;
    s->low = 0;
    s->high = UINT32_MAX;
    if (!has_left) return;
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, 478);
    if (!is_simple_char_array(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, 479);
    memset(s->letters, 0, sizeof s->letters);
    s->low = UINT32_MAX;
    s->high = 0;
    uint64_t n = pocket_element_count(l);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_array_item_code(l, i);
        // names hold 16-bit characters only
        if (c >= LETTER_UNITS) continue;
        s->letters[c / 64] |= uint64_t(1) << (c % 64);
        if (c < s->low) s->low = c;
        if (c > s->high) s->high = c;
    }
}

// 1 when the node is listed, 0 when not, -1 when no later name can be
// (names are visited in order, so a first letter past the largest ends the
// walk).
int listed(pocket* node, const nl_selection* s, uint64_t space_flags) {
    uint32_t first = sn_name(node)[0];
    // a name that begins with a blank is the interpreter's own, hidden from APL
    if ((node->flags & SN_WIDE ? first : first & 0xFF) == u' ') return 0;
    if (s->by_letter) {
        if (first > s->high) return -1;
        if (!(s->letters[first / 64] >> (first % 64) & 1)) return 0;
    }
    // a property's accessors and wrappers are its class's own business
    if (is_property_internal_name(node)) return 0;
    pocket* target = follow_links(node);
    // a property is held as its class's reader function; it is a property
    int code = sn_class(target) == NC_FUNCTION && is_property_node(target)
                   ? 23
                   : name_class_of(sn_value(target), int(sn_class(target)) * 10, 1, space_flags);
    return code >= 0 && code < int(CLASS_CODES) && s->classes[code];
}

uint64_t name_units(pocket* node) {
    const char16_t* t = sn_name(node);
    uint64_t n = 0;
    while (t[n]) n++;
    return n;
}

uint64_t current_space_flags() {
    pocket* ns = current_space();
    return ns && is_namespace_pocket(ns) ? ns_flags(ns) : 0;
}

void result_of(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// One name per row, padded with blanks.
void names_matrix(const nl_selection* s) {
    uint64_t flags = current_space_flags();
    uint64_t count = 0, longest = 0;
    pocket* start = nullptr;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        int k = listed(x, s, flags);
        if (k < 0) break;
        if (!k) continue;
        if (!start) start = x;
        count++;
        uint64_t n = name_units(x);
        if (n > longest) longest = n;
    }
    temps_node hold;
    temps_push(&hold, start ? add_ref(start) : nullptr);
    pocket* m = pocket_alloc_matrix(ET_WCHAR16, count, longest);
    char16_t* row = static_cast<char16_t*>(pocket_data(m));
    uint64_t filled = 0;
    for (pocket* x = as_pocket(hold.pocket); filled < count; x = symtree_next(x)) {
        if (listed(x, s, flags) <= 0) continue;
        uint64_t n = name_units(x);
        memcpy(row, sn_name(x), n * sizeof(char16_t));
        for (uint64_t i = n; i < longest; i++) row[i] = u' ';
        row += longest;
        filled++;
    }
    if (hold.pocket) as_pocket(hold.pocket)->ref_count--;
    temps_pop(&hold);
    result_of(m);
}

// A vector of names. The tree's order is the order of a grade of the names
// and a tree holds each name once: the vector is sorted and unique as built.
void names_vector(const nl_selection* s) {
    uint64_t flags = current_space_flags();
    uint64_t count = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        int k = listed(x, s, flags);
        if (k < 0) break;
        count += uint64_t(k);
    }
    temps_node result, at;
    temps_push(&result, pocket_alloc(ET_NESTED, 1, count));
    if (count == 0) {
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[0] = as_word(add_ref(shared_empty_char()));
    }
    temps_push(&at, nullptr);
    uint64_t filled = 0;
    for (pocket* x = symtree_next(nullptr); filled < count; x = symtree_next(x)) {
        if (listed(x, s, flags) <= 0) continue;
        at.pocket = as_word(add_ref(x));
        pocket* name = symbol_name_vector(x);
        x = as_pocket(at.pocket);
        x->ref_count--;
        at.pocket = 0;
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[filled++] = as_word(name);
    }
    temps_pop(&at);
    temps_pop(&result);
    result_of(as_pocket(result.pocket));
}

// ---- an instance: its own names and those of the levels below ----
// The trees of the instance's levels from the one searched now on; a name
// of a lower level counts when it is public and no earlier tree has it.
constexpr int MAX_LEVEL_TREES = 32;
struct level_walk {
    pocket* trees[MAX_LEVEL_TREES];
    pocket* at[MAX_LEVEL_TREES];
    int n;
};

int level_trees(pocket** trees) {
    pocket* space = current_space();
    if (!space || !is_namespace_pocket(space) || !(ns_flags(space) & NSF_INSTANCE)) return 0;
    word now = root_slot(RS_CURRENT_TREE);
    int n = 0;
    bool past = false;
    for (pocket* l = oo_next_class_level(oo_first_level(space)); l; l = oo_next_class_level(oo_level_next(l))) {
        word t = pword(l, LV_TREE);
        if (t == now) past = true;
        else if (past && is_pocket_word(t) && n + 1 < MAX_LEVEL_TREES) trees[1 + n++] = as_pocket(t);
    }
    if (!n || !is_pocket_word(now)) return 0;
    trees[0] = as_pocket(now);
    return n + 1;
}

int node_order(pocket* a, pocket* b) {
    const char16_t* x = sn_name(a);
    const char16_t* y = sn_name(b);
    while (*x && *x == *y) x++, y++;
    return int(uint16_t(*x)) - int(uint16_t(*y));
}

// The next listed node of tree i from node x on (x itself included).
pocket* listed_from(level_walk& w, int i, pocket* x, const nl_selection* s, uint64_t flags) {
    for (; x; x = symtree_next_in(w.trees[i], x)) {
        int k = listed(x, s, flags);
        if (k < 0) return nullptr;
        if (k && (i == 0 || (x->flags & SN_ATTR30))) return x;
    }
    return nullptr;
}

void walk_start(level_walk& w, int n, pocket** trees, const nl_selection* s, uint64_t flags) {
    w.n = n;
    for (int i = 0; i < n; i++) {
        w.trees[i] = trees[i];
        w.at[i] = listed_from(w, i, symtree_next_in(trees[i], nullptr), s, flags);
    }
}

// The least name of the cursors; every cursor at that name moves on. Nothing allocates.
pocket* walk_next(level_walk& w, const nl_selection* s, uint64_t flags) {
    pocket* best = nullptr;
    for (int i = 0; i < w.n; i++)
        if (w.at[i] && (!best || node_order(w.at[i], best) < 0)) best = w.at[i];
    if (!best) return nullptr;
    for (int i = 0; i < w.n; i++)
        if (w.at[i] && node_order(w.at[i], best) == 0 && w.at[i] != best)
            w.at[i] = listed_from(w, i, symtree_next_in(w.trees[i], w.at[i]), s, flags);
    for (int i = 0; i < w.n; i++)
        if (w.at[i] == best) w.at[i] = listed_from(w, i, symtree_next_in(w.trees[i], best), s, flags);
    return best;
}

// The listed names of the levels in order, as a nested vector of the nodes
// (counted), or nullptr when the space keeps one tree only.
pocket* level_names(const nl_selection* s, uint64_t* longest) {
    pocket* trees[MAX_LEVEL_TREES];
    int n = level_trees(trees);
    if (!n) return nullptr;
    uint64_t flags = current_space_flags();
    level_walk w;
    walk_start(w, n, trees, s, flags);
    uint64_t count = 0;
    *longest = 0;
    for (pocket* x = walk_next(w, s, flags); x; x = walk_next(w, s, flags)) {
        count++;
        if (name_units(x) > *longest) *longest = name_units(x);
    }
    pocket* v = pocket_alloc(ET_NESTED, 1, count);
    // the trees stay put: the slot and the levels hold them, and the walk
    // starts again after the allocation
    n = level_trees(trees);
    walk_start(w, n, trees, s, flags);
    uint64_t k = 0;
    for (pocket* x = walk_next(w, s, flags); x && k < count; x = walk_next(w, s, flags))
        static_cast<word*>(pocket_data(v))[k++] = as_word(add_ref(x));
    if (!count) static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
    return v;
}

void level_names_result(const nl_selection* s) {
    uint64_t longest;
    pocket* v = level_names(s, &longest);
    temps_node hv;
    temps_push(&hv, v);
    uint64_t count = pocket_element_count(v);
    word* e = static_cast<word*>(pocket_data(v));
    if (count && pocket_kind_of(as_pocket(e[0])) != KIND_TREE_NODE) count = 0;
    if (!s->nested) {
        pocket* m = pocket_alloc_matrix(ET_WCHAR16, count, longest);
        char16_t* row = static_cast<char16_t*>(pocket_data(m));
        e = static_cast<word*>(pocket_data(as_pocket(hv.pocket)));
        for (uint64_t i = 0; i < count; i++, row += longest) {
            pocket* x = as_pocket(e[i]);
            uint64_t n = name_units(x);
            memcpy(row, sn_name(x), n * sizeof(char16_t));
            for (uint64_t j = n; j < longest; j++) row[j] = u' ';
        }
        temps_pop(&hv);
        release_word(hv.pocket);
        result_of(m);
        return;
    }
    // the nodes give way to their names in place
    for (uint64_t i = 0; i < count; i++) {
        pocket* name = symbol_name_vector(as_pocket(static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i]));
        word* cell = &static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i];
        word old = *cell;
        *cell = as_word(name);
        release_word(old);
    }
    temps_pop(&hv);
    result_of(as_pocket(hv.pocket));
}

// ---- a namespace that stands for a .NET type: the bridge's names ----
// The kinds of .NET member the selected classes stand for.
uint64_t net_member_mask(const nl_selection* s) {
    auto any = [&](unsigned c) {
        for (unsigned k = c * 10; k < c * 10 + 10; k++)
            if (s->classes[k]) return true;
        return false;
    };
    return (any(2) ? 4 : 0) | (any(3) ? 256 : 0) | (any(8) ? 8 : 0) | (any(9) ? 512 : 0);
}

bool letter_selected(const nl_selection* s, word name) {
    if (!s->by_letter) return true;
    pocket* p = as_pocket(name);
    if (!pocket_element_count(p)) return false;
    uint32_t c = char_array_item_code(p, 0);
    return c < LETTER_UNITS && (s->letters[c / 64] >> (c % 64) & 1);
}

bool net_type_names_result(const nl_selection* s) {
    pocket* space = current_space();
    if (!net_type_names_hook || !space || !is_namespace_pocket(space) || !(ns_flags(space) & NSF_DOTNET)) return false;
    uint64_t mask = net_member_mask(s);
    pocket* names = mask ? net_type_names_hook(mask) : nullptr;
    if (!names) return false;
    temps_node hn;
    temps_push(&hn, names);
    uint64_t n = pocket_element_count(names), count = 0, longest = 0;
    for (uint64_t i = 0; i < n; i++) {
        word it = static_cast<word*>(pocket_data(as_pocket(hn.pocket)))[i];
        if (!is_pocket_word(it) || !is_simple_char_array(as_pocket(it)) || !letter_selected(s, it)) continue;
        count++;
        if (pocket_element_count(as_pocket(it)) > longest) longest = pocket_element_count(as_pocket(it));
    }
    pocket* r = s->nested ? pocket_alloc(ET_NESTED, 1, count) : pocket_alloc_matrix(ET_WCHAR16, count, longest);
    if (s->nested && !count) static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(shared_empty_char()));
    uint64_t k = 0;
    for (uint64_t i = 0; i < n && k < count; i++) {
        word it = static_cast<word*>(pocket_data(as_pocket(hn.pocket)))[i];
        if (!is_pocket_word(it) || !is_simple_char_array(as_pocket(it)) || !letter_selected(s, it)) continue;
        pocket* t = as_pocket(it);
        if (s->nested) {
            static_cast<word*>(pocket_data(r))[k++] = as_word(add_ref(t));
            continue;
        }
        char16_t* row = static_cast<char16_t*>(pocket_data(r)) + k++ * longest;
        uint64_t m = pocket_element_count(t);
        for (uint64_t j = 0; j < longest; j++) row[j] = j < m ? char16_t(char_array_item_code(t, j)) : u' ';
    }
    temps_pop(&hn);
    release_slot(&hn.pocket);
    result_of(r);
    return true;
}

void name_list(bool has_left) {
    nl_selection s;
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 473);
    if (has_left && !is_pocket_word(Larg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 479);
    if (pocket_rank(as_pocket(Rarg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SRC, 473);
    select_letters(&s, has_left);
    select_classes(&s);
    release_register(Rarg);
    if (has_left) release_register(Larg);
    pocket* trees[MAX_LEVEL_TREES];
    if (net_type_names_result(&s)) return;
    if (level_trees(trees)) level_names_result(&s);
    else if (s.nested) names_vector(&s);
    else names_matrix(&s);
}

}  // namespace

void quad_nl_monadic() { name_list(false); }
void quad_nl_dyadic() { name_list(true); }
