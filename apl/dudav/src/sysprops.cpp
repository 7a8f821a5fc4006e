// The system-property table, its placeholder records and the reading of a
// placeholder's value when a name holding one is used.
#include "sysprops.h"
#include <cstring>
#include <string>
#include "dmx.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "text.h"

namespace {

constexpr int PLACEHOLDER_WORDS = 6;
constexpr int PW_INDEX = 4, PW_OWNER = 5;   // the heap visits word 5 of this sub-kind
constexpr word PH_FLAG_PROPERTY = 0x10000;

pocket* zero_prototype() { return add_ref(shared_zero()); }
pocket* empty_char_prototype() { return add_ref(shared_empty_char()); }
pocket* empty_nested_prototype() {
    pocket* r = pocket_alloc(ET_NESTED, 1, 0);
    r->w[0] = 0;
    static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(shared_empty_numeric()));
    return r;
}

struct property_row {
    const char16_t* name;
    pocket* (*value)(word owner, int row);
    pocket* (*prototype)();
};

const property_row rows[SYSTEM_PROPERTY_ROWS] = {
    {u"", nullptr, nullptr},
    {u"Message", dmx_owner_property, empty_char_prototype},
    {u"EN", dmx_owner_property, zero_prototype},
    {u"ENX", dmx_owner_property, zero_prototype},
    {u"InternalLocation", dmx_owner_property, empty_nested_prototype},
    {u"HelpURL", dmx_owner_property, empty_char_prototype},
    {u"OSError", dmx_owner_property, empty_char_prototype},
    {u"DM", dmx_owner_property, empty_nested_prototype},
    {u"Category", dmx_owner_property, empty_char_prototype},
    {u"Vendor", dmx_owner_property, empty_char_prototype},
    {u"EM", dmx_owner_property, empty_char_prototype},
};

void check_row(int row) {
    if (row < 0 || row >= SYSTEM_PROPERTY_ROWS) signal_error(ERR_DOMAIN, 0, 0, "sysprops", __LINE__);
}

bool is_property_placeholder(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_SYSTEM_PROPERTY;
}

uint32_t char_at(const pocket* p, uint64_t i) {
    const void* d = pocket_data(const_cast<pocket*>(p));
    switch (pocket_type(p)) {
    case ET_CHAR8: case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    default: return static_cast<const uint32_t*>(d)[i];
    }
}

}  // namespace

void system_property_define(int row, word owner) {
    check_row(row);
    temps_node ho;
    temps_push(&ho, is_pocket_word(owner) ? add_ref(as_pocket(owner)) : nullptr);
    word* b = getspace(PLACEHOLDER_WORDS);
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | (word(PH_SYSTEM_PROPERTY) << 4) | PH_FLAG_PROPERTY;
    memset(b + 3, 0, (PLACEHOLDER_WORDS - 3) * sizeof(word));
    b[PW_INDEX] = word(uint32_t(row));
    temps_node hp;
    temps_push(&hp, as_pocket(word(b)));
    pword(as_pocket(hp.pocket), PW_OWNER) = ho.pocket;   // the count moves in
    ho.pocket = 0;
    const char16_t* name = rows[row].name;
    pocket* node = symbol_lookup(name, std::char_traits<char16_t>::length(name), ET_WCHAR16, new_symbol_node, 0);
    release_slot(&sn_value(node));
    sn_value(node) = hp.pocket;
    sn_set_class(node, NC_VARIABLE);
    temps_pop(&hp);
    temps_pop(&ho);
}

pocket* system_property_value(pocket* placeholder) {
    int row = int(uint32_t(pword(placeholder, PW_INDEX)));
    check_row(row);
    if (!rows[row].value) return add_ref(shared_empty_numeric());
    return rows[row].value(pword(placeholder, PW_OWNER), row);
}

pocket* system_property_prototype(int row) {
    check_row(row);
    return rows[row].prototype ? rows[row].prototype() : add_ref(shared_empty_numeric());
}

const char16_t* system_property_name(int row) {
    check_row(row);
    return rows[row].name;
}

// The first row, in index order, whose name begins with the text: a shorter
// text names the first row it starts, a longer one no row, and the empty
// text the row with no name.
int system_property_index_of_name(word name) {
    if (!is_pocket_word(name) || !is_simple_char_array(as_pocket(name))) return -1;
    pocket* p = as_pocket(name);
    uint64_t n = pocket_element_count(p);
    for (int r = 0; r < SYSTEM_PROPERTY_ROWS; r++) {
        const char16_t* s = rows[r].name;
        uint64_t i = 0;
        while (i < n && s[i] && s[i] == char_at(p, i)) i++;
        if (i == n) return r;
    }
    return -1;
}

int system_property_index(word value) {
    return is_property_placeholder(value) ? int(uint32_t(pword(as_pocket(value), PW_INDEX))) : -1;
}

word system_property_owner(word value) {
    return is_property_placeholder(value) ? pword(as_pocket(value), PW_OWNER) : 0;
}

void system_property_resolve(word* slot) {
    if (!is_property_placeholder(*slot)) return;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(*slot)));
    pocket* v = system_property_value(as_pocket(hold.pocket));
    temps_pop(&hold);
    release_slot(&hold.pocket);
    word old = *slot;
    *slot = as_word(v);
    release_word(old);
}
