// Name classes: the decimal class of a value and of a symbol node, the special
// names of a dfn, and the removal of a name's definition.
#include "nameclass.h"
#include "oo.h"
#include "ap.h"
#include "dfn.h"
#include "fnbody.h"
#include "fncall.h"
#include "names.h"
#include "op.h"
#include "si.h"
#include "tokens.h"
#include "idiom.h"
#include "tracestep.h"

namespace {

// Word 3 of a member record leads to the namespace of a field.
constexpr int MEMBER_TARGET = 3, MEMBER_DETAIL = 6, MEMBER_STATE = 7;
constexpr uint64_t MEMBER_IS_SPACE = 0x10000000;

// Ten times the namespace sub-class of what value designates: 9.4 a class,
// 9.5 an interface, 9.2 an instance or GUI object, 9.1 a plain namespace.
int space_sub_class(word value) {
    pocket* ns = space_of_ref(value);
    if (!ns || !is_namespace_pocket(ns)) return 91;
    uint64_t f = ns_flags(ns);
    if (f & NSF_CLASS) return 94;
    if (f & NSF_INTERFACE) return 95;
    if ((f & NSF_INSTANCE) || pword(ns, NS_GUI)) return 92;
    return 91;
}

// Ten times the decimal class of a function (base 30) or operator (base 40)
// value: 1 traditional, 2 dfn, 3 primitive or derived, 6 anything else.
int callable_class(word v, int base) {
    // a token code stands for a primitive function
    if (!is_pocket_word(v)) {
        if (base == 30 && v >= TK_IDIOM_BASE && v < TK_FUNCTION_POCKET) return idiom_name_class(unsigned(v));
        return base == 30 ? 33 : 46;
    }
    pocket* p = as_pocket(v);
    if (is_function_record(p)) return base + 1;
    if (is_dfn_record(p)) return base + 2;
    if (pocket_kind_of(p) == KIND_TOKEN_POCKET) {
        // a wrapper is what it wraps; an operator read without its operands
        // is held bare, its code the operator itself
        word code = pword(p, TP_CODE);
        if (!code) return callable_class(pword(p, TP_LEFT), base);
        if (code == EXTFN_CODE) return base + 6;
        if (base == 40 && is_pocket_word(code) && !pword(p, TP_LEFT) && !pword(p, TP_RIGHT))
            return callable_class(code, base);
        return base + 3;
    }
    return base + 6;
}

// A member of a class, by the tag of its record.
int member_class(word v, int hide) {
    if (!is_pocket_word(v)) return 21;
    pocket* p = as_pocket(v);
    if (((p->flags >> 4) & 0xFFF) == 0x11 && pocket_block_words(p) > MEMBER_DETAIL && pword(p, MEMBER_DETAIL)) {
        if (!is_pocket_word(pword(p, MEMBER_TARGET))) return 21;
        p = as_pocket(pword(p, MEMBER_TARGET));
    }
    switch ((p->flags >> 4) & 0xFFF) {
    case 4: case 5: case 7: case 8: case 9: case 10: case 18: case 19: return hide ? 0 : 26;
    case 6: return 86;
    case 12: case 14: return 23;
    case 13: return 81;
    case 17:
        if (pocket_block_words(p) > MEMBER_STATE && (pword(p, MEMBER_STATE) & MEMBER_IS_SPACE))
            return space_sub_class(pword(p, MEMBER_TARGET));
        return 22;
    default: return 21;
    }
}

inline unsigned unit_bytes(unsigned type) { return type == ET_WCHAR32 ? 4 : type == ET_WCHAR16 ? 2 : 1; }

// Whether an ASCII character may start a name (bit 0) or continue one (bit
// 1), as the tokeniser's character classes say.
struct ascii_name_table {
    uint8_t bits[128];
    ascii_name_table() {
        for (uint32_t c = 0; c < 128; c++) {
            uint8_t k = char_token_class(c);
            bits[c] = uint8_t((k == 's') | ((k == 's' || k == 'p') << 1));
        }
    }
};
// Built on first use: the tokeniser's tables are ready by then.
const ascii_name_table& ascii_names() {
    static const ascii_name_table table;
    return table;
}

// A name of ASCII letters, digits and the like only: well formed without
// the full path scan (most names in a long list are such).
bool plain_ascii_name(const void* text, unsigned type, uint64_t length) {
    if (length == 0) return false;
    const uint8_t* bits = ascii_names().bits;
    for (uint64_t i = 0; i < length; i++) {
        uint32_t c = name_text_unit(text, type, i);
        if (c >= 128 || !(bits[c] & (i ? 2 : 1))) return false;
    }
    return true;
}

// The one-character special names and their codes; a pair of equal
// characters has its character's code plus 5.
int single_code(uint32_t c) {
    switch (c) {
    case U'⍺': return 1;
    case U'⍵': return 2;
    case U'∇': return 3;
    case U'#': return 4;
    case U'.': return 5;
    default: return 0;
    }
}

// The innermost dfn frame a special name reads, or nullptr.
pocket* special_frame() {
    pocket* space;
    return meta_frame(&space);
}

}  // namespace

const uint8_t* ascii_name_bits() { return ascii_names().bits; }

int name_class_of(word value, int class10, int hide, uint64_t space_flags) {
    switch (class10) {
    case 20: return is_pocket_word(value) && pocket_kind_of(as_pocket(value)) == KIND_PLACEHOLDER ? 26 : 21;
    case 30: case 40: return callable_class(value, class10);
    case 70: return hide ? 0 : 36;
    case 80: return member_class(value, hide);
    case 90: return space_sub_class(value);
    // no .NET bridge: a typed value is a plain namespace
    case 100: return 91;
    default: return class10;
    }
}

int symbol_name_class(pocket* node, int hide_flag, int hide) {
    node = follow_links(node);
    int c = int(sn_class(node)) * 10;
    if (hide_flag && !(node->flags & SN_ATTR30)) return 0;
    if (c == NC_SYSTEM * 10) return c;
    // a property is held as its class's reader function; it is a property
    if (c == NC_FUNCTION * 10 && is_property_node(node)) return 23;
    // the space's flags hide a traditional function inside a class; there
    // are no classes, so no space hides anything
    return name_class_of(sn_value(node), c, hide, 0);
}

int special_name_length(const void* text, unsigned type, uint64_t length) {
    if (length == 0 || !single_code(name_text_unit(text, type, 0))) return 0;
    if (length >= 2 && name_text_unit(text, type, 1) == name_text_unit(text, type, 0)) return 2;
    return 1;
}

int special_name_code(const void* text, unsigned type, uint64_t length, int* well_formed, int trim) {
    if (trim) {
        while (length && name_text_unit(text, type, 0) == ' ') {
            text = static_cast<const uint8_t*>(text) + unit_bytes(type);
            length--;
        }
        while (length && name_text_unit(text, type, length - 1) == ' ') length--;
    }
    if (well_formed) *well_formed = plain_ascii_name(text, type, length) || name_path_length(text, type, length) == length;
    if (length == 0 || uint64_t(special_name_length(text, type, length)) != length) return 0;
    uint32_t c = name_text_unit(text, type, 0);
    return length == 1 ? single_code(c) : single_code(c) + 5;
}

word special_name_value(int code) {
    pocket* f = special_frame();
    if (!f) return 0;
    switch (code) {
    case 1: return pword(f, DW_ALPHA);
    case 2: return pword(f, DW_OMEGA);
    case 6: return pword(f, DW_AA);
    case 7: return (pword(f, DW_FLAGS) & DF_HELD_RESULT) ? 0 : pword(f, DW_WW);  // a held result is no operand
    default: return 0;
    }
}

int special_name_class(int code) {
    pocket* f = special_frame();
    if (!f) return -10;
    switch (code) {
    case 1:
        if (pword(f, DW_FLAGS) & DF_ALPHA_FN) return name_class_of(pword(f, DW_ALPHA), 30, 1, 0);
        [[fallthrough]];
    case 2: case 6: case 7: {
        word v = special_name_value(code);
        return name_class_of(v, int(value_name_class(v)) * 10, 1, 0);
    }
    case 3: return 32;
    case 8: return pword(f, DW_KIND) == 2 ? 0 : 42;
    default: return -10;
    }
}

void symbol_expunge(pocket* node) {
    // A count held across the value's release: a function's value holds a
    // count of its node, and giving that back would run the node's release
    // test on the now undefined node and free it here. Given back after, the
    // held count runs that test once: a node nothing else holds leaves its tree.
    temps_node hold;
    temps_push(&hold, add_ref(node));
    sn_set_class(node, NC_UNDEFINED);
    release_slot(&sn_value(node));
    temps_pop(&hold);
    _relpref(&hold.pocket);
}
