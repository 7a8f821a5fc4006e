// The name listings )FNS, )OPS, )VARS, )OBS (and )OBJECTS) and )CLASSES, and
// the small writers and readers the thread commands share.
#include <cstdio>
#include <cstdint>
#include "fncall.h"
#include "names.h"
#include "oo.h"
#include "oo_internal_names.h"
#include "syscmd.h"

namespace {

// The first character of the argument, 0 when there is none.
uint32_t start_character(const char32_t* p) {
    while (*p == U' ') p++;
    return *p == SYSCMD_SENTINEL ? 0 : uint32_t(*p);
}

// The namespace a name of class 9 stands for, or nullptr.
pocket* named_space(pocket* node) {
    word v = sn_value(node);
    return is_pocket_word(v) ? space_of_ref(v) : nullptr;
}

// Global values are listed: the localised ones are swapped out meanwhile.
// Nothing here allocates, so the nodes stay put during the walk.
void list_command(const char32_t* position, unsigned name_class, uint64_t mask) {
    uint32_t first = start_character(position);
    syscmd_output(nullptr, 8, 0, SYSOUT_NEW_LISTING);
    si_swap_localised_values(0);
    uint64_t listed = list_names_of_class(name_class, first, UINT32_MAX, mask);
    si_swap_localised_values(1);
    // an empty listing leaves no empty line behind
    if (!listed) syscmd_line_open = 0;
}

}  // namespace

uint64_t list_names_of_class(unsigned name_class, uint32_t first, uint32_t last, uint64_t mask) {
    uint64_t listed = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        if (sn_class(x) != name_class) continue;
        const char16_t* name = sn_name(x);
        uint32_t unit = uint32_t(name[0]);
        if (unit < first || unit > last) continue;
        if (is_property_internal_name(x)) continue;
        // a property is held as a function node but is of name class 2
        if (name_class == NC_FUNCTION && is_property_node(x)) continue;
        if (mask) {
            pocket* ns = named_space(x);
            if (!ns || !(ns_flags(ns) & mask)) continue;
        }
        uint64_t n = 0;
        while (name[n]) n++;
        syscmd_output(name, 8, n, SYSOUT_TAB_AFTER);
        listed++;
    }
    return listed;
}

void fns_command(char32_t* position) { list_command(position, NC_FUNCTION, 0); }
void ops_command(char32_t* position) { list_command(position, NC_OPERATOR, 0); }
void vars_command(char32_t* position) { list_command(position, NC_VARIABLE, 0); }
void obs_command(char32_t* position) { list_command(position, NC_NAMESPACE, 0); }
void classes_command(char32_t* position) { list_command(position, NC_NAMESPACE, NSF_CLASS); }

void write_label_number(const char16_t* label, int number) {
    // "%ls %d" in at most 49 characters
    constexpr int LABEL_TEXT_MAX = 49;
    char16_t text[LABEL_TEXT_MAX + 1];
    int n = 0;
    for (; label[n] && n < LABEL_TEXT_MAX; n++) text[n] = label[n];
    char digits[16];
    int d = snprintf(digits, sizeof digits, " %d", number);
    for (int k = 0; k < d && n < LABEL_TEXT_MAX; k++) text[n++] = char16_t(digits[k]);
    syscmd_output(text, 8, uint64_t(n), SYSOUT_NEW_LISTING);
}

int64_t parse_decimal_digits(int64_t value, const char32_t* next, const char32_t* end) {
    // a number past 32 bits names nothing: it is refused like a non-digit
    // rather than allowed to overflow
    for (; next < end; next++) {
        if (*next < U'0' || *next > U'9') return -1;
        value = value * 10 + (*next - U'0');
        if (value > INT32_MAX) return -1;
    }
    return value;
}
