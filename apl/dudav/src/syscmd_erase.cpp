// )ERASE, which expunges names of the current namespace word by word, and
// the member listings )EVENTS, )METHODS and )PROPS, which the object model
// owning the current namespace's object answers.
#include <algorithm>
#include <cstdint>
#include "error.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "nameclass.h"
#include "names.h"
#include "syscmd.h"
#include "text.h"

pocket* (*object_member_names_hook)(int which, pocket* space) = nullptr;

namespace {

constexpr const char* SRC = "syscmd";
// Longest member name listed; the object models name nothing longer.
constexpr uint64_t MEMBER_NAME_MAX = 1024;

uint32_t start_character(const char32_t* p) {
    while (*p == U' ') p++;
    return *p == SYSCMD_SENTINEL ? 0 : uint32_t(*p);
}

bool erasable(pocket* node) {
    switch (sn_class(node)) {
    case NC_VARIABLE: case NC_FUNCTION: case NC_OPERATOR: case 7: case 8: case NC_NAMESPACE: case 10: return true;
    case NC_UNDEFINED: return is_pocket_word(sn_value(node));
    default: return false;
    }
}

void report(const char* what, const char32_t* word, uint64_t n) {
    host_output_narrow(what);
    write_text_of_type(word, 9, n);
    host_output_narrow("\n");
}

// Names item i and j of the vector compared by their characters.
bool name_before(pocket* names, uint64_t i, uint64_t j) {
    pocket* a = as_pocket(static_cast<const word*>(pocket_data(names))[i]);
    pocket* b = as_pocket(static_cast<const word*>(pocket_data(names))[j]);
    uint64_t na = pocket_element_count(a), nb = pocket_element_count(b);
    for (uint64_t k = 0; k < na && k < nb; k++) {
        uint32_t x = char_array_item_code(a, k), y = char_array_item_code(b, k);
        if (x != y) return x < y;
    }
    return na < nb;
}

bool is_name_vector(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1)
        return false;
    pocket* a = as_pocket(v);
    for (uint64_t i = 0, n = pocket_element_count(a); i < n; i++) {
        word w = static_cast<const word*>(pocket_data(a))[i];
        if (!is_pocket_word(w) || !is_simple_char_array(as_pocket(w)) || pocket_rank(as_pocket(w)) > 1) return false;
    }
    return true;
}

void member_listing(const char32_t* position, int which) {
    uint32_t first = start_character(position);
    syscmd_output(nullptr, 8, 0, SYSOUT_NEW_LISTING);
    si_swap_localised_values(0);
    pocket* space = current_space();
    temps_node names, order;
    temps_push(&names, nullptr);
    temps_push(&order, nullptr);
    if (object_member_names_hook) {
        names.pocket = as_word(object_member_names_hook(which, space));
    } else if (space && (is_pocket_word(pword(space, NS_GUI)) || (ns_flags(space) & NSF_LINK_KEEPERS))) {
        // an object whose model is not there to be asked
        signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    }
    uint64_t listed = 0;
    if (is_name_vector(names.pocket)) {
        uint64_t n = pocket_element_count(as_pocket(names.pocket));
        pocket* o = pocket_alloc(ET_INT64, 1, n);
        order.pocket = as_word(o);
        int64_t* ix = static_cast<int64_t*>(pocket_data(o));
        for (uint64_t i = 0; i < n; i++) ix[i] = int64_t(i);
        // nothing allocates while sorting and writing: the pockets stay put
        pocket* list = as_pocket(names.pocket);
        std::stable_sort(ix, ix + n, [list](int64_t i, int64_t j) { return name_before(list, uint64_t(i), uint64_t(j)); });
        static char32_t text[MEMBER_NAME_MAX];
        for (uint64_t k = 0; k < n; k++) {
            pocket* name = as_pocket(static_cast<const word*>(pocket_data(list))[ix[k]]);
            uint64_t m = std::min<uint64_t>(pocket_element_count(name), MEMBER_NAME_MAX);
            if (!m || char_array_item_code(name, 0) < first) continue;
            for (uint64_t c = 0; c < m; c++) text[c] = char32_t(char_array_item_code(name, c));
            syscmd_output(text, 9, m, SYSOUT_TAB_AFTER);
            listed++;
        }
    }
    temps_release_above(names.link);
    si_swap_localised_values(1);
    if (!listed) syscmd_line_open = 0;
}

// The words of the argument, one at a time: false after the last.
bool next_word(char32_t** p, char32_t** start, uint64_t* n) {
    while (**p == U' ') (*p)++;
    if (**p == SYSCMD_SENTINEL || **p == 0) return false;
    *start = *p;
    while (**p != U' ' && **p != SYSCMD_SENTINEL && **p) (*p)++;
    *n = uint64_t(*p - *start);
    return true;
}

}  // namespace

void erase_command(char32_t* position) {
    // a label is a local of the function it labels: it is seen before the
    // global values are made visible (the first words of a long argument)
    static bool label[SYSCMD_LINE_MAX];
    char32_t *p = position, *start;
    uint64_t n, k = 0;
    while (next_word(&p, &start, &n) && k < SYSCMD_LINE_MAX) {
        pocket* node = symbol_lookup(start, n, ET_WCHAR32, lookup_no_insert, 0);
        label[k++] = node && sn_class(node) == NC_LABEL;
    }
    si_swap_localised_values(0);
    p = position;
    for (k = 0; next_word(&p, &start, &n); k++) {
        pocket* node = symbol_lookup(start, n, ET_WCHAR32, lookup_no_insert, 0);
        if ((k < SYSCMD_LINE_MAX && label[k]) || (node && sn_class(node) == NC_LABEL))
            report("not erased ", start, n);
        else if (node && erasable(node)) symbol_expunge(node);
        else report("not found ", start, n);
    }
    si_swap_localised_values(1);
    if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
}

void events_command(char32_t* position) { member_listing(position, 0); }
void methods_command(char32_t* position) { member_listing(position, 1); }
void props_command(char32_t* position) { member_listing(position, 2); }
