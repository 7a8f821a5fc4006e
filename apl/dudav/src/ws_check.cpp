// Checking a saved image before it is used: the block chain, the structure
// of every pocket that the walkers and the interpreter read, references,
// counts, symbol trees and what every workspace's root area must hold.
#include "ws_check.h"
#include "utf8form.h"
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <cmath>
#include <locale.h>
#include <wctype.h>
#include "constants.h"
#include "dfn.h"
#include "display.h"
#include "externalise.h"
#include "file_links.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "idiom.h"
#include "iosys.h"
#include "iosys_objects.h"
#include "linerender.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "sysnames.h"
#include "sysvars.h"
#include "tokens.h"
#include "tokforms.h"
#include "ws.h"
#include "ws_check_image.h"
#include "ws_load.h"
#include "ws_upgrade.h"

bool (*image_small_ref_sound)(pocket* p, uint64_t words) = nullptr;

namespace ws_image {

// The block a reference names, or nullptr when it names none.
pocket* referenced_block(image_check& c, word v) {
    if (v < c.base || ((v - c.base) & 7)) return nullptr;
    uint64_t i = (v - c.base) / 8;
    if (i >= c.words || !is_start(c, i)) return nullptr;
    return reinterpret_cast<pocket*>(c.heap + i);
}

// A node's name lies in it, ends and is not empty.
bool name_sound(pocket* node) {
    uint64_t len = pocket_block_words(node);
    uint64_t at = (node->flags & SN_HAS_OWNER) ? 7 : 6;
    if (len <= at) return false;
    if (node->flags & SN_WIDE) {
        const char16_t* s = reinterpret_cast<const char16_t*>(reinterpret_cast<word*>(node) + at);
        uint64_t n = (len - at) * 4;
        if (!s[0]) return false;
        for (uint64_t i = 1; i < n; i++)
            if (!s[i]) return true;
        return false;
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(reinterpret_cast<word*>(node) + at);
    uint64_t n = (len - at) * 8;
    if (!s[0]) return false;
    return memchr(s, 0, n) != nullptr;
}

}  // namespace ws_image
using namespace ws_image;

namespace {
constexpr uint64_t TALLY_ONE = uint64_t(1) << 32;
constexpr uint64_t SYSVAR_NAME_COUNT = 24;  // as the root area's list is built
constexpr uint64_t WEAK_TABLE_TAG = 0x5EA5;




void check_reference(word* w, void* user) {
    auto* c = static_cast<image_check*>(user);
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* t = referenced_block(*c, v);
    if (!t) {
        c->bad = true;
        *w = 0;  // nothing may follow it before the image is refused
        return;
    }
    if (!c->uncounted) t->flags += TALLY_ONE;
}

}  // namespace

bool image_array_fits(pocket* p, uint64_t len) {
    unsigned r = pocket_rank(p);
    if (3 + uint64_t(r) > len) return false;
    if (p->flags & FLAG_MAPPED) return false;  // its data would lie outside the image
    uint64_t n = 1;
    for (unsigned i = 0; i < r; i++) {
        if (p->w[i] && n > ~uint64_t(0) / p->w[i]) return false;
        n *= p->w[i];
    }
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY && t != ET_NESTED && t != ET_REFERENCE && t != ET_QUAD_OR)
        return false;
    uint64_t b = element_type_table[t].log2_bits;
    if (b > 12) return false;
    uint64_t data;
    if (b < 6) data = (n >> (6 - b)) + ((n & ((uint64_t(1) << (6 - b)) - 1)) != 0);
    else {
        if (n > (~uint64_t(0) >> (b - 6 + 1))) return false;
        data = n << (b - 6);
    }
    uint64_t need = data + r + 3 + (t == ET_NESTED && n == 0);
    return need == len;
}

namespace {
inline bool array_fits(pocket* p, uint64_t len) { return image_array_fits(p, len); }

// A node of six words holds no name: the shared constants' tree is made of
// them.
inline bool is_constant_node(pocket* p) {
    return pocket_block_words(p) == 6 && !(p->flags & (SN_WIDE | SN_HAS_OWNER));
}


// A copy that brought a reference without its namespace once saved the
// namespace's name node with an owner word but without the flag that says
// so (the name then reads empty): such a node gets its flag back.
void mend_owner_flag(pocket* node, uint64_t len) {
    if (pocket_kind_of(node) != KIND_TREE_NODE || (node->flags & (SN_HAS_OWNER | SN_THREAD)) != 0 ||
        !(node->flags & SN_WIDE) || len <= uint64_t(SN_OWNER) + 1 || pword(node, SN_OWNER) != 0)
        return;
    node->flags |= SN_HAS_OWNER;
    if (!name_sound(node)) node->flags &= ~SN_HAS_OWNER;
}

// No number is a NaN or an infinity, which no arithmetic makes and the
// searches and comparisons take for no number at all.
bool numbers_finite(pocket* p, uint64_t len) {
    unsigned t = pocket_type(p);
    if (t != ET_FLOAT64 && t != ET_CMPX) return true;
    uint64_t first = 3 + pocket_rank(p);
    for (uint64_t i = first; i < len; i++) {
        double d;
        memcpy(&d, reinterpret_cast<word*>(p) + i, 8);
        if (!std::isfinite(d)) return false;
    }
    return true;
}

// The structure a walker or the interpreter reads without further checks.
bool block_sound(pocket* p, uint64_t len, bool current) {
    if (p->flags >> 32) return false;  // the upper half is always clear at rest
    if (p->ref_count >> 32) return false;  // the pocket walk keeps counts in 32 bits
    unsigned k = pocket_kind_of(p);
    switch (k) {
    case KIND_ROOT_AREA: return false;
    case KIND_NESTED_ARRAY: return array_fits(p, len);
    case KIND_SIMPLE_ARRAY: {
        // its elements are not walked: references there would go uncounted
        unsigned t = pocket_type(p);
        if (t == ET_NESTED || t == ET_REFERENCE || t == ET_QUAD_OR) return false;
        return array_fits(p, len) && (!current || numbers_finite(p, len));
    }
    // kinds this build never makes: in one of its own images they are damage
    case KIND_VARIANT:
    case KIND_NOREF_11:
    case KIND_ENTRY_TABLE: return !current;
    case KIND_CODE_BODY: {
        // a code body: its line table and every line's end lie inside it,
        // in order
        uint64_t lines = (p->flags >> 4) & 0xFFF, bytes = len * 8;
        uint64_t first = 24 + 4 * lines;
        if (first > bytes) return false;
        const uint32_t* table = reinterpret_cast<const uint32_t*>(p->w);
        uint64_t last = first - 1;
        for (uint64_t i = 0; i < lines; i++) {
            uint64_t end = table[i] >> 16;
            if (end < last || end >= bytes) return false;
            last = end;
        }
        return true;
    }
    case KIND_INTERP_RECORD: {
        // records with a counted payload hold all of it
        unsigned cls = unsigned(p->flags >> 12) & 0xF;
        if (len <= 4) return true;
        uint64_t count = pword(p, 4);
        // the reference words a namespace reads are all counted in, so that
        // each is checked and moved (a dfn record's likewise, below); an
        // older layout's flags word follows its payloads, and the upgrade
        // brings it to today's
        if ((p->flags & 0xFFFF) == NS_RECORD_FLAGS) {
            if (current && (len < uint64_t(NS_WORDS) || count != NS_COUNTED_WORDS)) return false;
            if (!current && (count > len || len <= uint64_t(NS_TREE) + count)) return false;
        }
        if (cls == 4) return count <= (len - 5) / 3;
        if (cls == 5 || cls == 9) return count <= len - uint64_t(MISC_HEADER_WORDS);
        return true;
    }
    case KIND_EIGHT_REF:
        // a function record of the current layout, or of the one before the
        // source word (brought up to date after the load)
        if (record_layout_version(p) == FR_OLD_VERSION) return len >= uint64_t(FR_OLD_WORDS);
        return len >= uint64_t(FR_WORDS) && record_layout_version(p) == FR_VERSION;
    case KIND_POCKET_LIST: return ((p->flags >> 4) & 0xFFF) <= len - 3;
    case KIND_TREE_NODE: return is_constant_node(p) || name_sound(p);
    case KIND_SMALL_REF: return !image_small_ref_sound || image_small_ref_sound(p, len);
    case KIND_PAIR_RECORD:
        if (((p->flags >> 8) & 0xFF) == 6 && len > 3 && pword(p, 3) > len) return false;
        return true;
    default: return true;
    }
}

}  // namespace

bool root_word_is_reference(int i) {
    if (i == RW_HELD || i == RW_TOKEN_VECTOR || i == RW_SI_HEAD || i == RW_ZERO || i == RW_ONE ||
        i == RW_EMPTY_NUM || i == RW_HELD2 || i == RW_INT_CACHE || i == RW_PFUNCTION || i == RW_OPERAND)
        return true;
    int k = i - RW_SLOT_BASE;
    if (k < -1 || k > 78) return false;
    return k != 33 && k != 34 && k != 49;
}

namespace {

bool is_kind(image_check& c, word v, unsigned kind) {
    if (v < SMALL_VALUE_LIMIT) return false;
    pocket* p = referenced_block(c, v);
    return p && pocket_kind_of(p) == kind;
}

bool is_holder(image_check& c, word v) {
    if (!is_kind(c, v, KIND_NESTED_ARRAY)) return false;
    pocket* p = referenced_block(c, v);
    return pocket_rank(p) == 1 && pocket_type(p) == ET_NESTED;
}

bool is_space_record(image_check& c, word v) {
    if (!is_kind(c, v, KIND_INTERP_RECORD)) return false;
    pocket* p = referenced_block(c, v);
    uint64_t tag = p->flags & 0xFFFF;
    return (tag == NS_RECORD_FLAGS || tag == NS_OLD_RECORD_FLAGS || tag == NS_REF_FLAGS) &&
           pocket_block_words(p) > 6;
}

// The system variables' names: a list with a node of the system class for
// each variable, which localising and ⎕TRAP reach without a further check.
bool sysvar_names_sound(image_check& c, word v) {
    if (!is_kind(c, v, KIND_POCKET_LIST)) return false;
    pocket* list = referenced_block(c, v);
    uint64_t count = (list->flags >> 4) & 0xFFF;
    if (count < SYSVAR_NAME_COUNT || pocket_block_words(list) < 3 + count) return false;
    for (uint64_t i = 0; i < SYSVAR_NAME_COUNT; i++) {
        word w = pocket_item(list, i);
        if (!is_kind(c, w, KIND_TREE_NODE) || sn_class(referenced_block(c, w)) != NC_SYSTEM) return false;
    }
    return true;
}

// ---- token pockets ----
// What a word of a token pocket may hold, as the evaluator fills it.
enum : uint8_t {
    TW_EMPTY = 1,      // 0: an operand still to come, a monadic operator's right
    TW_FUNCTION = 2,   // a primitive, system function or idiom code, or a function pocket
    TW_ARRAY = 4,      // an array operand
    TW_SPACE = 8,      // a namespace or a reference to one
    TW_JOT = 16,       // ∘ of an outer product
    TW_POCKET = 32,    // any pocket (the owner of an external function)
    TW_OPERAND = TW_EMPTY | TW_FUNCTION | TW_ARRAY,
};

// The special words some codes keep, checked on their own.
enum tp_extra : uint8_t { TX_NONE, TX_FUNCTION_SIDE, TX_CLOSURE, TX_FUNCTIONS, TX_EXTERNAL, TX_COLLATE };

struct token_rule {
    word code;
    uint8_t left, right;
    tp_extra extra;
};

constexpr word FNARRAY_TOKEN = 230, EXTERNAL_TOKEN = 232, OO_CAST_TOKEN = 164;
constexpr word GRADE_BOUND_UP = 305, GRADE_BOUND_DOWN = 306;
constexpr uint64_t COLLATE_TABLE_ENTRIES = 65536;  // as the grade's cache is built
constexpr uint64_t EXTERNAL_NUMBERS = 4;          // an external function's numbers

// Every code a token pocket that is not a train holds at rest: an operator
// the dispatcher runs (a monadic one has no right operand), or one of the
// evaluator's own forms. Anything else (a system function's code, a frame's
// kind) would be run as an operator.
constexpr token_rule token_rules[] = {
    {0, TW_FUNCTION, TW_EMPTY, TX_NONE},  // a function as a value
    {TK_JOT, TW_OPERAND, TW_OPERAND, TX_FUNCTION_SIDE},
    {TK_LEFT_ARROW, TW_FUNCTION, TW_EMPTY, TX_NONE},  // modified assignment
    {TK_SLASH, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_SLASH_BAR, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_SLOPE, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_SLOPE_BAR, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_DOT, TW_OPERAND | TW_JOT, TW_OPERAND, TX_NONE},
    {TK_NSREF, TW_FUNCTION, TW_SPACE, TX_NONE},  // a function carried with its namespace
    {TK_EACH, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_POWER_OP, TW_OPERAND, TW_OPERAND, TX_NONE},
    {TK_AMPERSAND, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_COMMUTE, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_IBEAM, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_RANK, TW_OPERAND, TW_OPERAND, TX_NONE},
    {TK_KEY, TW_OPERAND, TW_EMPTY, TX_NONE},
    {TK_AXIS, TW_FUNCTION, TW_ARRAY, TX_NONE},
    {TK_LEFT_BRACE, TW_FUNCTION, TW_POCKET, TX_CLOSURE},  // a dfn with the names it captured
    {OO_CAST_TOKEN, TW_SPACE, TW_SPACE, TX_NONE},
    {FNARRAY_TOKEN, TW_OPERAND, TW_ARRAY, TX_FUNCTIONS},
    {EXTERNAL_TOKEN, TW_EMPTY | TW_POCKET, TW_EMPTY | TW_ARRAY, TX_EXTERNAL},
    {TK_QUAD_R, TW_OPERAND, TW_OPERAND, TX_NONE},
    {TK_QUAD_S, TW_OPERAND, TW_OPERAND, TX_NONE},
    {251, TW_OPERAND, TW_OPERAND, TX_NONE},  // the variant operator, in both its codes
    {TK_VARIANT_OP, TW_OPERAND, TW_OPERAND, TX_NONE},
    {GRADE_BOUND_UP, TW_ARRAY, TW_EMPTY | TW_ARRAY, TX_COLLATE},  // A∘⍋ with its table cached
    {GRADE_BOUND_DOWN, TW_ARRAY, TW_EMPTY | TW_ARRAY, TX_COLLATE},
};

// A small function code: a primitive function, a system function or an idiom.
bool function_code_sound(word v) {
    return (v >= TK_PLUS && v <= TK_CIRCLE) || (v >= TK_TILDE && v <= TK_NOT_EQUAL) ||
           (v >= TK_MATCH && v <= TK_SQUAD) || (v >= TK_SLASH && v <= TK_SLOPE_BAR) || v == TK_LEFT_TACK ||
           v == TK_RIGHT_TACK || (v >= TK_FIRST_SYSFN && v <= TK_LAST_SYSFN) ||
           (v >= TK_IDIOM_BASE && v < TK_IDIOM_BASE + IDIOM_COUNT);
}

bool is_dfn_block(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && (p->flags & 0xFFFF) == DFN_RECORD_TAG;
}

bool is_function_block(pocket* p) {
    unsigned k = pocket_kind_of(p);
    return k == KIND_EIGHT_REF || k == KIND_TOKEN_POCKET || is_dfn_block(p);
}

bool is_array_block(pocket* p) {
    unsigned k = pocket_kind_of(p);
    return k == KIND_SIMPLE_ARRAY || k == KIND_NESTED_ARRAY;
}

bool token_word_sound(image_check& c, word v, uint8_t allowed) {
    if (v == 0) return allowed & TW_EMPTY;
    if (v < SMALL_CODE_LIMIT)
        return ((allowed & TW_FUNCTION) && function_code_sound(v)) || ((allowed & TW_JOT) && v == TK_JOT);
    pocket* p = referenced_block(c, v);
    if (!p) return false;
    if (allowed & TW_POCKET) return true;
    if ((allowed & TW_FUNCTION) && is_function_block(p)) return true;
    if ((allowed & TW_ARRAY) && is_array_block(p)) return true;
    uint64_t tag = p->flags & 0xFFFF;
    return (allowed & TW_SPACE) && (tag == NS_RECORD_FLAGS || tag == NS_OLD_RECORD_FLAGS || tag == NS_REF_FLAGS);
}

// The words a few codes keep besides their operands.
bool token_extra_sound(image_check& c, pocket* q, tp_extra extra) {
    pocket* right = pword(q, TP_RIGHT) >= SMALL_CODE_LIMIT ? referenced_block(c, pword(q, TP_RIGHT)) : nullptr;
    switch (extra) {
    case TX_FUNCTION_SIDE: {
        // a composition binds a function to an array or to a function
        pocket* left = pword(q, TP_LEFT) >= SMALL_CODE_LIMIT ? referenced_block(c, pword(q, TP_LEFT)) : nullptr;
        return !(left && is_array_block(left) && right && is_array_block(right));
    }
    case TX_CLOSURE: {
        // the dfn itself, and the record of what it captured
        pocket* dfn = referenced_block(c, pword(q, TP_LEFT));
        return dfn && is_dfn_block(dfn) && right && pocket_kind_of(right) == KIND_INTERP_RECORD &&
               frame_class_of(right) == FC_LOCALS;
    }
    case TX_FUNCTIONS: {
        // an array of functions, one for every item or one for all
        if (!right || pocket_kind_of(right) != KIND_NESTED_ARRAY || pocket_type(right) != ET_NESTED) return false;
        uint64_t n = pocket_element_count(right);
        if (n == 0) return false;
        const word* items = static_cast<const word*>(pocket_data(right));
        for (uint64_t i = 0; i < n; i++)
            if (!token_word_sound(c, items[i], TW_FUNCTION)) return false;
        return true;
    }
    case TX_EXTERNAL: {
        // its name and its numbers
        if (!right) return true;
        if (pocket_kind_of(right) != KIND_NESTED_ARRAY || pocket_type(right) != ET_NESTED ||
            pocket_element_count(right) < 2)
            return false;
        pocket* numbers = referenced_block(c, static_cast<const word*>(pocket_data(right))[1]);
        return numbers && pocket_kind_of(numbers) == KIND_SIMPLE_ARRAY && pocket_type(numbers) == ET_INT32 &&
               pocket_element_count(numbers) >= EXTERNAL_NUMBERS;
    }
    case TX_COLLATE: {
        // the characters the grade collates by, and the table made of them
        pocket* left = referenced_block(c, pword(q, TP_LEFT));
        if (!left) return false;
        unsigned t = pocket_type(left);
        if (pocket_kind_of(left) != KIND_SIMPLE_ARRAY || (t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32))
            return false;
        return !right || (pocket_kind_of(right) == KIND_SIMPLE_ARRAY && pocket_type(right) == ET_INT16 &&
                          pocket_element_count(right) == COLLATE_TABLE_ENTRIES);
    }
    default: return true;
    }
}

// A token pocket the evaluator could have made: a train of functions (an
// array on the left of a fork), a defined operator with its operands, or a
// code of the table with the words its row allows.
bool token_pocket_sound(image_check& c, pocket* q, uint64_t len) {
    if (len < STREAM_TOKEN_POCKET_WORDS) return false;
    word code = pword(q, TP_CODE), left = pword(q, TP_LEFT), right = pword(q, TP_RIGHT);
    if (q->flags & TP_TRAIN_FLAG)
        return token_word_sound(c, left, TW_OPERAND) && token_word_sound(c, code, TW_EMPTY | TW_FUNCTION) &&
               token_word_sound(c, right, TW_EMPTY | TW_FUNCTION);
    if (code >= SMALL_CODE_LIMIT) {
        pocket* op = referenced_block(c, code);
        return op && (pocket_kind_of(op) == KIND_EIGHT_REF || is_dfn_block(op)) &&
               token_word_sound(c, left, TW_OPERAND) && token_word_sound(c, right, TW_OPERAND);
    }
    for (const token_rule& r : token_rules)
        if (r.code == code)
            return token_word_sound(c, left, r.left) && token_word_sound(c, right, r.right) &&
                   token_extra_sound(c, q, r.extra);
    return false;
}

// Derived functions are built from their operands up: no token pocket is
// reached again through its own words (the walks down an operator chain
// would follow such a ring for ever). A depth-first walk over the token
// pockets' links, with the pockets on its path marked.
bool token_links_acyclic(image_check& c, uint64_t blocks) {
    uint64_t cells = c.words / 64 + 1;
    uint64_t* marks = static_cast<uint64_t*>(calloc(2 * cells, 8));  // on the path, then finished
    struct step {
        pocket* p;
        int next;
    };
    step* stack = static_cast<step*>(malloc((blocks + 1) * sizeof(step)));
    if (!marks || !stack) {
        free(marks);
        free(stack);
        return false;
    }
    auto index = [&](pocket* p) { return uint64_t(reinterpret_cast<word*>(p) - c.heap); };
    auto marked = [&](pocket* p, uint64_t half) { return (marks[half * cells + (index(p) >> 6)] >> (index(p) & 63)) & 1; };
    auto flip = [&](pocket* p, uint64_t half) { marks[half * cells + (index(p) >> 6)] ^= uint64_t(1) << (index(p) & 63); };
    bool ok = true;
    word* h = c.heap;
    for (uint64_t i = 0; ok && i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* top = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(top) != KIND_TOKEN_POCKET || marked(top, 1)) continue;
        uint64_t depth = 0;
        stack[depth++] = {top, 0};
        flip(top, 0);
        while (ok && depth) {
            step& s = stack[depth - 1];
            if (s.next == 3) {
                flip(s.p, 0);
                flip(s.p, 1);
                depth--;
                continue;
            }
            word v = pword(s.p, TP_LEFT + s.next++);
            pocket* q = v >= SMALL_CODE_LIMIT ? referenced_block(c, v) : nullptr;
            if (!q || pocket_kind_of(q) != KIND_TOKEN_POCKET || marked(q, 1)) continue;
            if (marked(q, 0) || depth > blocks) ok = false;
            else {
                flip(q, 0);
                stack[depth++] = {q, 0};
            }
        }
    }
    free(marks);
    free(stack);
    return ok;
}

// A localisation record: each entry names a name node, or is empty (not
// yet filled). A function's template has every entry filled, each of a type
// the calls know.
bool is_locals_record(pocket* q) {
    return pocket_kind_of(q) == KIND_INTERP_RECORD && frame_class_of(q) == FC_LOCALS && frame_kind(q) == 0;
}

bool locals_sound(image_check& c, pocket* q, bool is_template) {
    uint64_t len = pocket_block_words(q);
    if (len <= 4) return !is_template;
    uint64_t n = frame_count(q);
    for (uint64_t k = 0; k < n; k++) {
        word node = pword(q, 5 + 3 * k), type = pword(q, 7 + 3 * k);
        if (!node && !is_template) continue;
        if (!is_kind(c, node, KIND_TREE_NODE)) return false;
        if (is_template && !template_type_known(type)) return false;
    }
    return true;
}

// A class's constructors, which ⎕NEW reads without further checks: each a
// vector of the constructor, its base call and perhaps its arity.
bool constructors_sound(image_check& c, pocket* ns) {
    if (!(pword(ns, NS_FLAGS) & NSF_CLASS) || !pword(ns, NS_CLASS)) return true;
    auto nested = [](pocket* p) {
        return p && pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_type(p) == ET_NESTED;
    };
    pocket* info = referenced_block(c, pword(ns, NS_CLASS));
    if (!nested(info)) return false;
    if (pocket_element_count(info) <= uint64_t(CI_CONSTRUCTORS)) return true;
    word lw = static_cast<const word*>(pocket_data(info))[CI_CONSTRUCTORS];
    if (lw < SMALL_VALUE_LIMIT) return lw == 0;
    pocket* list = referenced_block(c, lw);
    if (!list || !pocket_is_array(list)) return false;
    uint64_t n = pocket_element_count(list);
    if (n && !nested(list)) return false;
    for (uint64_t i = 0; i < n; i++) {
        pocket* pair = referenced_block(c, static_cast<const word*>(pocket_data(list))[i]);
        if (!nested(pair) || pocket_element_count(pair) < 2) return false;
    }
    return true;
}

// A frame of the state indicator that lists a defined function's line
// holds that function's record.
bool frame_sound(image_check& c, pocket* f) {
    if (frame_class_of(f) != FC_CONTEXT) return true;
    unsigned kind = frame_kind(f);
    if (kind != CK_SUSPENDED && kind != CK_PENDENT) return true;
    return pocket_block_words(f) >= uint64_t(CONTEXT_FRAME_WORDS) && is_kind(c, pword(f, CF_FUNCTION), KIND_EIGHT_REF);
}

// The system variables a block or holder of the image holds are values an
// assignment could have left.
bool sysvar_items_sound(image_check& c, word v, int root_slot) {
    pocket* h = referenced_block(c, v);
    if (!h || pocket_kind_of(h) != KIND_NESTED_ARRAY || pocket_rank(h) != 1) return true;
    uint64_t n = pocket_shape(h)[0];
    const word* items = static_cast<const word*>(pocket_data(h));
    for (int id = 0; id < SYSVAR_IDS; id++) {
        int slot = RS_SYSVAR_RECORD;
        unsigned item;
        if (sysvar_block_item(id) >= 0) item = unsigned(sysvar_block_item(id));
        else if (!sysvar_holder_place(id, &slot, &item)) continue;
        if (slot != root_slot || item >= n) continue;
        pocket* p = referenced_block(c, items[item]);
        if (p && !sysvar_stored_value_sound(id, p)) return false;
    }
    return true;
}

// A dfn record: its code, where its braces stand in it, its names.
bool dfn_sound(image_check& c, pocket* q) {
    // every reference word is counted in, so that each was checked and moved
    if (pocket_block_words(q) <= uint64_t(DW_FIX_TIME) || pword(q, DW_REFS) != DFN_REF_WORDS) return false;
    code_view k;
    if (!code_of(c, pword(q, DW_CODE), &k) || !k.lines) return false;
    word nl = pword(q, DW_NAMES), node = pword(q, DW_NAME_NODE);
    if (nl && !is_kind(c, nl, KIND_POCKET_LIST)) return false;
    if (node && !is_kind(c, node, KIND_TREE_NODE)) return false;
    uint64_t kind = pword(q, DW_KIND);
    if (kind != 2 && kind != 4 && kind != 5) return false;
    if (!code_sound(c, k, nl ? referenced_block(c, nl) : nullptr, false)) return false;
    const uint8_t* d = k.d;
    auto is_keyword_at = [&](uint64_t at) { return at >= 4 && at + 1 < k.bytes && d[at + 1] == TK_KEYWORD; };
    uint64_t open = pword(q, DW_OPEN), start;
    if (!is_keyword_at(open) || d[open] != KW_DFN_OPEN_BRACE) return false;
    uint64_t first, last;
    line_of(k, 0, &first, &last);
    line_of(k, k.lines - 1, &start, &last);
    if (open - 3 <= first || open > last) return false;
    uint64_t body_start = pword(q, DW_BODY_START);
    if (body_start && !is_keyword_at(body_start)) return false;
    // the links from the { reach its }
    uint64_t close = open;
    for (unsigned guard = 0;; guard++) {
        uint64_t next = uint64_t(d[close - 2]) << 8 | d[close - 1];
        if (!next || next == open || guard > 65536 || !is_keyword_at(next)) return false;
        close = next;
        unsigned code = d[close];
        if (code == KW_DFN_CLOSE || code == KW_DFN_CLOSE_MONADIC_OP || code == KW_DFN_CLOSE_DYADIC_OP) break;
    }
    return true;
}


void mark_member(image_check& c, pocket* p) {
    uint64_t i = uint64_t(reinterpret_cast<word*>(p) - c.heap);
    c.members[i >> 6] |= uint64_t(1) << (i & 63);
}

// A tree's header: the search starts there and always turns left, past its
// name U+FFFF, which no name passes.
bool header_sound(image_check& c, pocket* h) {
    if (!h || pocket_kind_of(h) != KIND_TREE_NODE || (h->flags & SN_THREAD)) return false;
    // an 8-bit image's names are made wide after the check
    if (!c.ordered && !(h->flags & SN_WIDE)) return pword(h, SN_RIGHT) == 0 && pocket_block_words(h) > 7;
    if (!(h->flags & SN_WIDE)) return false;
    uint64_t at = (h->flags & SN_HAS_OWNER) ? 7 : 6;
    const char16_t* s = reinterpret_cast<const char16_t*>(reinterpret_cast<word*>(h) + at);
    return pword(h, SN_RIGHT) == 0 && s[0] == 0xFFFF && s[1] == 0;
}

// A name as the tree search reads it: 16-bit characters that end inside
// the node, not empty, without the header's U+FFFF.
const char16_t* tree_name(const image_check& c, pocket* node) {
    uint64_t len = pocket_block_words(node);
    uint64_t at = (node->flags & SN_HAS_OWNER) ? 7 : 6;
    if (len <= at) return nullptr;
    if (!(node->flags & SN_WIDE)) {
        if (c.ordered) return nullptr;
        // an 8-bit name, made wide after the check (the order is not compared)
        const uint8_t* b = reinterpret_cast<const uint8_t*>(reinterpret_cast<word*>(node) + at);
        if (!b[0] || !memchr(b, 0, (len - at) * 8)) return nullptr;
        return reinterpret_cast<const char16_t*>(b);
    }
    const char16_t* s = reinterpret_cast<const char16_t*>(reinterpret_cast<word*>(node) + at);
    uint64_t n = (len - at) * 4;
    for (uint64_t i = 0; i < n; i++) {
        if (!s[i]) return i ? s : nullptr;
        if (s[i] == 0xFFFF) return nullptr;
    }
    return nullptr;
}

// Whether Unicode has the character for a letter (without the table, as
// before: every character the tokeniser does not class).
bool unicode_letter(uint32_t c) {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return !utf8 || iswalpha_l(wint_t(c), utf8);
}

// A name the interpreter could have entered: a name, a system name, the
// root's #, ⎕ and ⍞ themselves, or an internal name (a blank before a name).
// Letters beyond ASCII that the tokeniser does not class are let pass
// (another edition's names hold some); its glyphs, ASCII's other
// characters and what is no letter at all are not.
bool name_well_formed(const char16_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    if (n == 1 && (s[0] == u'#' || s[0] == u'\u2395' || s[0] == u'\u235E')) return true;
    uint64_t from = s[0] == u' ' || s[0] == u'\u2395' ? 1 : 0;
    if (n <= from) return false;
    for (uint64_t i = from; i < n; i++) {
        uint8_t k = char_token_class(s[i]);
        if (k == 's' || (k == 'p' && i > from)) continue;
        if (s[i] < 128 || k != TK_ERR_UNI) return false;
        uint32_t c = s[i];
        if (utf16_high(c) && utf16_low(s[i + 1])) c = utf16_join(c, s[++i]);
        if (!unicode_letter(c)) return false;
    }
    return true;
}

// A file-backed variable is named by its file's path, which is no APL name.
bool holds_file_backed(image_check& c, pocket* node) {
    if (pocket_block_words(node) <= uint64_t(SN_VALUE) || pword(node, SN_VALUE) < SMALL_VALUE_LIMIT) return false;
    pocket* v = referenced_block(c, pword(node, SN_VALUE));
    return v && pocket_kind_of(v) == KIND_PLACEHOLDER && (v->flags & 0xFFFF) == FILE_BACKED_FLAGS;
}

// Every named node of an image of this build holds a name as above (a
// tree's header holds U+FFFF alone), or is a file-backed variable's.
bool node_named_well(image_check& c, pocket* node) {
    if (!c.current || is_constant_node(node)) return true;
    uint64_t len = pocket_block_words(node);
    uint64_t at = (node->flags & SN_HAS_OWNER) ? 7 : 6;
    if (!(node->flags & SN_WIDE) || len <= at) return false;
    const char16_t* s = reinterpret_cast<const char16_t*>(reinterpret_cast<word*>(node) + at);
    if (s[0] == 0xFFFF && s[1] == 0) return true;
    const char16_t* name = tree_name(c, node);
    return name && (name_well_formed(name) || holds_file_backed(c, node));
}

int name_order(const char16_t* x, const char16_t* y) {
    while (*x && *x == *y) x++, y++;
    return int(uint16_t(*x)) - int(uint16_t(*y));
}

// A name's class is one the interpreter knows, and a function or operator
// holds no array (a variable may hold a function's representation, which is
// the function's record).
bool value_fits_class(image_check& c, pocket* node) {
    unsigned cls = sn_class(node);
    if (cls == 5 || cls == 6 || cls == 11 || cls == 12) return false;
    if (pocket_block_words(node) <= uint64_t(SN_VALUE) || pword(node, SN_VALUE) < SMALL_VALUE_LIMIT) return true;
    pocket* v = referenced_block(c, pword(node, SN_VALUE));
    if (!v) return true;
    unsigned k = pocket_kind_of(v);
    switch (cls) {
    case NC_FUNCTION:
    case NC_OPERATOR:
        // a function is a defined function's or a dfn's record or a token
        // pocket (a derived or native function): what else would read as a
        // native function
        return k == KIND_EIGHT_REF || k == KIND_INTERP_RECORD || k == KIND_TOKEN_POCKET ||
               (k == KIND_VARIANT && !c.current);
    case NC_NAMESPACE: return k == KIND_INTERP_RECORD;
    default: return true;
    }
}

// A variable's value, or an item of its nested value, that is a record is a
// namespace or a reference to one (a dfn's, for its representation): an array whose kind
// turned into a record's would show as another value. Every nested array
// reached is walked once; `walked` has a bit per word, `stack` room for
// every block.
bool item_record_sound(pocket* p) {
    uint64_t tag = p->flags & 0xFFFF;
    return tag == NS_RECORD_FLAGS || tag == NS_OLD_RECORD_FLAGS || tag == NS_REF_FLAGS || tag == DFN_RECORD_TAG;
}

bool value_items_sound(image_check& c, pocket* v, uint64_t* walked, pocket** stack, uint64_t blocks) {
    uint64_t depth = 0;
    auto push = [&](pocket* q) {
        if (pocket_kind_of(q) != KIND_NESTED_ARRAY || pocket_type(q) != ET_NESTED) return true;
        uint64_t i = uint64_t(reinterpret_cast<word*>(q) - c.heap);
        if ((walked[i >> 6] >> (i & 63)) & 1) return true;
        walked[i >> 6] |= uint64_t(1) << (i & 63);
        if (depth >= blocks) return false;
        stack[depth++] = q;
        return true;
    };
    if (!push(v)) return false;
    while (depth) {
        pocket* q = stack[--depth];
        uint64_t n = pocket_element_count(q), first = 3 + pocket_rank(q);
        if (n == 0) n = 1;  // the prototype
        for (uint64_t i = 0; i < n; i++) {
            word w = pword(q, first + i);
            if (w < SMALL_VALUE_LIMIT) continue;
            pocket* t = referenced_block(c, w);
            if (!t) return false;
            unsigned k = pocket_kind_of(t);
            if (k == KIND_INTERP_RECORD && !item_record_sound(t)) return false;
            if (!push(t)) return false;
        }
    }
    return true;
}

// Every variable's value, walked as above.
bool variables_sound(image_check& c, uint64_t blocks) {
    uint64_t* walked = static_cast<uint64_t*>(calloc(c.words / 64 + 1, 8));
    pocket** stack = static_cast<pocket**>(malloc((blocks + 1) * sizeof(pocket*)));
    bool ok = walked && stack;
    word* h = c.heap;
    for (uint64_t i = 0; ok && i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* node = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(node) != KIND_TREE_NODE || is_constant_node(node) || sn_class(node) != NC_VARIABLE ||
            pocket_block_words(node) <= uint64_t(SN_VALUE) || pword(node, SN_VALUE) < SMALL_VALUE_LIMIT)
            continue;
        pocket* v = referenced_block(c, pword(node, SN_VALUE));
        if (v && pocket_kind_of(v) == KIND_INTERP_RECORD && !item_record_sound(v)) ok = false;
        if (ok && v) ok = value_items_sound(c, v, walked, stack, blocks);
    }
    free(walked);
    free(stack);
    return ok;
}

// The tree under a header is a threaded search tree: from the header, left
// links and right links that are no threads reach each node once, in the
// order of their names; a node that is no thread has a right link, and a
// thread leads to the node next in that order (the last to the header).
bool tree_sound(image_check& c, pocket* header, pocket** stack, pocket** seen, uint64_t blocks) {
    constexpr uint64_t SEEN = uint64_t(1) << 63;
    if (!header_sound(c, header)) return false;
    mark_member(c, header);
    bool ok = true;
    uint64_t depth = 0, marked = 0;
    pocket* node = pword(header, SN_LEFT) ? referenced_block(c, pword(header, SN_LEFT)) : nullptr;
    bool go_left = pword(header, SN_LEFT) != 0;
    pocket* prev = nullptr;
    const char16_t* prev_name = nullptr;
    for (;;) {
        while (ok && go_left) {
            if (!node || pocket_kind_of(node) != KIND_TREE_NODE || (node->flags & SEEN) || marked >= blocks ||
                depth >= blocks || pocket_block_words(node) <= uint64_t(SN_RIGHT)) {
                ok = false;
                break;
            }
            node->flags |= SEEN;
            seen[marked++] = node;
            stack[depth++] = node;
            word left = pword(node, SN_LEFT);
            go_left = left != 0;
            node = go_left ? referenced_block(c, left) : nullptr;
        }
        if (!ok || !depth) break;
        node = stack[--depth];
        const char16_t* name = tree_name(c, node);
        if (!name || (c.ordered && prev_name && name_order(prev_name, name) >= 0)) ok = false;
        // (another edition's names are read through its character table
        // later; the heap's own, in memory, were entered by the interpreter)
        if (ok && c.current && !name_well_formed(name) && !holds_file_backed(c, node)) ok = false;
        if (ok && !value_fits_class(c, node)) ok = false;
        if (ok && prev && (prev->flags & SN_THREAD) && referenced_block(c, pword(prev, SN_RIGHT)) != node) ok = false;
        if (!ok) break;
        prev = node, prev_name = name;
        mark_member(c, node);
        word right = pword(node, SN_RIGHT);
        if (node->flags & SN_THREAD) {
            go_left = false;
        } else {
            if (!right) {
                ok = false;
                break;
            }
            node = referenced_block(c, right);
            go_left = true;
        }
    }
    if (ok && prev && (prev->flags & SN_THREAD) && referenced_block(c, pword(prev, SN_RIGHT)) != header) ok = false;
    for (uint64_t k = 0; k < marked; k++) seen[k]->flags &= ~SEEN;
    return ok;
}

// Every namespace's tree, every other tree, and the tree the root area
// names current.
bool trees_sound(image_check& c, uint64_t blocks, word* root) {
    pocket** stack = static_cast<pocket**>(malloc((blocks + 1) * 2 * sizeof(pocket*)));
    if (!stack) return false;
    pocket** seen = stack + blocks + 1;  // the nodes marked, to unmark them
    bool ok = true;
    word* h = c.heap;
    for (uint64_t i = 0; ok && i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* ns = reinterpret_cast<pocket*>(h + i);
        uint64_t tag = ns->flags & 0xFFFF;
        if (pocket_kind_of(ns) != KIND_INTERP_RECORD || (tag != NS_RECORD_FLAGS && tag != NS_OLD_RECORD_FLAGS) ||
            pocket_block_words(ns) <= uint64_t(NS_TREE))
            continue;
        // only the null namespace has no tree
        if (!pword(ns, NS_TREE)) {
            if (c.current && tag == NS_RECORD_FLAGS && !(pword(ns, NS_FLAGS) & NSF_NULL)) ok = false;
            continue;
        }
        ok = tree_sound(c, referenced_block(c, pword(ns, NS_TREE)), stack, seen, blocks);
    }
    // and every other tree: a class's members, say
    for (uint64_t i = 0; ok && i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* p = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(p) == KIND_TREE_NODE && !is_constant_node(p) && !pword(p, SN_RIGHT) && header_sound(c, p))
            ok = tree_sound(c, p, stack, seen, blocks);
    }
    if (ok && root && root[RW_SLOT_BASE + RS_CURRENT_TREE])
        ok = tree_sound(c, referenced_block(c, root[RW_SLOT_BASE + RS_CURRENT_TREE]), stack, seen, blocks);
    free(stack);
    return ok;
}


// ---- the shared constants' tree ----

constexpr int CONST_DEPTH_LIMIT = 100;  // deeper than any balanced tree of 2^64 nodes
constexpr uint64_t CONST_THREAD = 0x800;  // the older form's right link to the successor
constexpr uint64_t CONST_SEEN = uint64_t(1) << 63;

inline bool is_shared_constant(pocket* p) {
    return p->size_words == -6 && (p->flags & 0xF00F) == CONST_NODE_FLAGS;
}

// The array a node holds, as the table's order reads it (through a forwarding pocket).
pocket* constant_array_of(image_check& c, pocket* node) {
    pocket* a = referenced_block(c, pword(node, 5));
    if (a && pocket_kind_of(a) == KIND_PLACEHOLDER)
        a = pocket_block_words(a) > 3 ? referenced_block(c, pword(a, 3)) : nullptr;
    return a;
}

// The table's order over the image's words (references all move alike on load).
int image_constant_compare(pocket* a, pocket* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    if (a->size_words != b->size_words) return a->size_words < b->size_words ? 1 : -1;
    uint64_t n = pocket_block_words(a);
    for (uint64_t i = 2; i < n; i++)
        if (pw(a)[i] != pw(b)[i]) return pw(a)[i] > pw(b)[i] ? 1 : -1;
    return 0;
}

struct constant_walk {
    image_check* c;
    pocket* prev;
    uint64_t visited;
};

// Today's form: the subtree's height, or -1 when a link leads to no node of
// the table, to one met before, or the balance, the order or the depth is
// not what insertion and removal rely on.
int constant_subtree(constant_walk& k, word link, int depth) {
    if (!link) return 0;
    pocket* n = referenced_block(*k.c, link);
    if (depth >= CONST_DEPTH_LIMIT || !n || !is_shared_constant(n) || (n->flags & (CONST_SEEN | CONST_THREAD)) ||
        (n->flags & CONST_BALANCE_MASK) == CONST_OUT_OF_TREE)
        return -1;
    n->flags |= CONST_SEEN;
    k.visited++;
    int hl = constant_subtree(k, pword(n, 3), depth + 1);
    if (hl < 0) return -1;
    pocket* a = constant_array_of(*k.c, n);
    if (k.prev && image_constant_compare(a, constant_array_of(*k.c, k.prev)) != 1) return -1;
    k.prev = n;
    int hr = constant_subtree(k, pword(n, 4), depth + 1);
    if (hr < 0) return -1;
    unsigned b = unsigned(n->flags >> CONST_BALANCE_SHIFT) & 3;
    if ((b == 3 ? -1 : int(b)) != hr - hl) return -1;
    return 1 + (hl > hr ? hl : hr);
}

// An older form: links lead to nodes of the table, each met once (its
// order and balance are mended after the load).
bool constant_links_sound(image_check& c, pocket* header, uint64_t blocks) {
    pocket** stack = static_cast<pocket**>(malloc((blocks + 1) * sizeof(pocket*)));
    if (!stack) return false;
    uint64_t depth = 0;
    bool ok = true;
    auto reach = [&](word link) {
        if (!link) return;
        pocket* n = referenced_block(c, link);
        if (!n || !is_shared_constant(n) || (n->flags & CONST_SEEN) || depth > blocks) {
            ok = false;
            return;
        }
        n->flags |= CONST_SEEN;
        stack[depth++] = n;
    };
    reach(pword(header, 3));
    while (ok && depth) {
        pocket* n = stack[--depth];
        reach(pword(n, 3));
        if (!(n->flags & CONST_THREAD)) reach(pword(n, 4));
        else if (referenced_block(c, pword(n, 4)) != header) {
            pocket* t = referenced_block(c, pword(n, 4));
            if (!t || !is_shared_constant(t)) ok = false;
        }
    }
    free(stack);
    return ok;
}

// The constants every workspace registers (root slot 6), item by item: the
// primitives hand them out by place and never look at what they hold, so
// each must be the very value the workspace's clear builds.
constexpr uint64_t CONSTANT_LIST_ITEMS = 15;  // as the workspace's clear builds the list

struct constant_item {
    unsigned kind;
    int rank;          // -1: none (the empty namespace)
    uint64_t length;   // of a vector
    uint8_t classes;   // element-type classes that may hold it (0: any)
    int64_t number;    // the value of a numeric scalar or one-item vector
    const char* text;  // the characters of a character array; of a nested
                       // scalar, "" or nullptr: its item is '' or ⍬
};

const constant_item constant_items[CONSTANT_LIST_ITEMS] = {
    {KIND_SIMPLE_ARRAY, 0, 0, ETC_NUMERIC, 0, nullptr},    // 0
    {KIND_SIMPLE_ARRAY, 0, 0, ETC_NUMERIC, 1, nullptr},    // 1
    {KIND_SIMPLE_ARRAY, 1, 0, ETC_NUMERIC, 0, nullptr},    // ⍬
    {KIND_SIMPLE_ARRAY, 1, 0, ETC_CHAR, 0, ""},            // ''
    {KIND_SIMPLE_ARRAY, 1, 1, ETC_NUMERIC, 0, nullptr},    // ,0
    {KIND_SIMPLE_ARRAY, 1, 1, ETC_NUMERIC, 1, nullptr},    // ,1
    {KIND_SIMPLE_ARRAY, 1, 1, ETC_NUMERIC, 2, nullptr},    // ,2
    {KIND_SIMPLE_ARRAY, 0, 0, ETC_CHAR, 0, " "},           // the blank
    {KIND_INTERP_RECORD, -1, 0, 0, 0, nullptr},            // the empty namespace
    {KIND_NESTED_ARRAY, 0, 0, 0, 0, ""},                   // ⊂''
    {KIND_NESTED_ARRAY, 0, 0, 0, 0, nullptr},              // ⊂⍬
    {KIND_SIMPLE_ARRAY, 0, 0, ETC_NUMERIC, -1, nullptr},   // ¯1
    {KIND_SIMPLE_ARRAY, 1, 6, ETC_CHAR, 0, "Tavrel"},      // the vendor's name
    {KIND_SIMPLE_ARRAY, 1, 26, ETC_CHAR, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},  // the letters
    {KIND_SIMPLE_ARRAY, 1, 10, ETC_CHAR, 0, "0123456789"},  // the digits
};

// A simple array whose elements are exactly these characters, or this one
// number (an integral float too). Its shape is checked before. The
// characters of an image in another character set are translated later.
bool simple_value_is(const image_check& c, pocket* a, const constant_item& want) {
    unsigned t = pocket_type(a);
    uint64_t n = pocket_rank(a) ? pocket_shape(a)[0] : 1;
    if (pocket_block_words(a) < 3 + pocket_rank(a) + (n * element_type_table[t].bytes + 7) / 8) return false;
    if (want.text) {
        if (!c.ordered) return true;
        for (uint64_t i = 0; i < n; i++)
            if (element_as_char(a, t, i) != uint8_t(want.text[i])) return false;
        return true;
    }
    for (uint64_t i = 0; i < n; i++) {
        if (t == ET_FLOAT64 ? element_as_double(a, i) != double(want.number)
                            : (!(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX || t == ET_RATS ||
                               t == ET_DECF_DPD || element_as_integer(a, t, i) != want.number))
            return false;
    }
    return true;
}

bool constant_list_sound(image_check& c, word v) {
    if (!is_kind(c, v, KIND_POCKET_LIST)) return false;
    pocket* list = referenced_block(c, v);
    if (((list->flags >> 4) & 0xFFF) != CONSTANT_LIST_ITEMS || pocket_block_words(list) < 3 + CONSTANT_LIST_ITEMS)
        return false;
    for (uint64_t i = 0; i < CONSTANT_LIST_ITEMS; i++) {
        pocket* node = referenced_block(c, pocket_item(list, i));
        if (!node || !is_shared_constant(node)) return false;
        pocket* a = referenced_block(c, pword(node, 5));
        const constant_item& want = constant_items[i];
        if (!a || pocket_kind_of(a) != want.kind) return false;
        if (want.rank < 0) {
            uint64_t tag = a->flags & 0xFFFF;
            if (tag != NS_RECORD_FLAGS && (c.current || tag != NS_OLD_RECORD_FLAGS)) return false;
            continue;
        }
        if (pocket_rank(a) != unsigned(want.rank) || (want.rank == 1 && pocket_shape(a)[0] != want.length)) return false;
        if (want.kind == KIND_NESTED_ARRAY) {
            if (pocket_type(a) != ET_NESTED || pocket_block_words(a) < 4) return false;
            pocket* item = referenced_block(c, pword(a, 3));
            uint8_t cls = want.text ? ETC_CHAR : ETC_NUMERIC;
            if (!item || pocket_kind_of(item) != KIND_SIMPLE_ARRAY || pocket_rank(item) != 1 ||
                pocket_shape(item)[0] != 0 || !(element_type_table[pocket_type(item)].class_bits & cls))
                return false;
            continue;
        }
        if (want.classes && !(element_type_table[pocket_type(a)].class_bits & want.classes)) return false;
        if (!simple_value_is(c, a, want)) return false;
    }
    return true;
}

// The tree root slot 5 names. In a whole workspace of today's form every
// node not marked out of the tree is in it, and those out of it have no
// links: removal looks for the one and frees the other.
bool constants_sound(image_check& c, word* root, uint64_t blocks, bool whole) {
    word hw = root ? root[RW_SLOT_BASE + RS_CONST_TREE] : 0;
    if (hw < SMALL_VALUE_LIMIT) return !whole;
    pocket* header = referenced_block(c, hw);
    // Slot 5 is the header's one holder: a header that outlives it leaves its
    // nodes in a tree that is not the table's when their holders go.
    if (!header || pocket_kind_of(header) != KIND_TREE_NODE || (header->flags & 0xF000) ||
        pocket_block_words(header) <= 4 || header->ref_count != 1)
        return false;
    bool ok;
    constant_walk k{&c, nullptr, 0};
    if (c.current) ok = constant_subtree(k, pword(header, 3), 0) >= 0;
    else ok = constant_links_sound(c, header, blocks);
    word* h = c.heap;
    uint64_t in_tree = 0;
    for (uint64_t i = 0; i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* p = reinterpret_cast<pocket*>(h + i);
        if (!is_shared_constant(p)) continue;
        p->flags &= ~CONST_SEEN;
        if (!c.current) continue;
        // the tree holds each of its nodes once
        if ((p->flags & CONST_BALANCE_MASK) != CONST_OUT_OF_TREE) {
            in_tree++;
            if (p->ref_count == 0) ok = false;
        } else if (pword(p, 3) || pword(p, 4)) ok = false;
    }
    if (ok && c.current && whole && in_tree != k.visited) ok = false;
    return ok;
}
}  // namespace

bool workspace_image_check(staged_image* s, bool whole) {
    image_check c{s->heap, s->words, s->base, nullptr, nullptr, false, false, !image_chars_differ(s->header), false};
    word* h = s->heap;
    uint64_t n = s->words;
    if (h[n] != 0) return false;
    c.starts = static_cast<uint64_t*>(calloc(n / 64 + 1, 8));
    c.members = static_cast<uint64_t*>(calloc(n / 64 + 1, 8));
    if (!c.starts || !c.members) {
        free(c.starts);
        free(c.members);
        return false;
    }
    bool ok = true;
    // a file of today's revision and this build's form has today's layouts (an image made in
    // memory, with no file header, holds what the heap holds)
    bool current = s->header[0] == WS_IMAGE_MAGIC && image_header_revision(s->header) == WS_REVISION &&
                   s->header[7] == ARCH_THIS_BUILD;
    c.current = current && c.ordered;
    // the block chain lands exactly on the end word
    uint64_t i = 0, blocks = 0;
    while (i < n && ok) {
        int64_t sz = int64_t(h[i]);
        uint64_t len = sz < 0 ? uint64_t(-sz) : uint64_t(sz);
        if (sz == 0 || sz == INT64_MIN || len > n - i) ok = false;
        else if (sz < 0) {
            if (len >= 3) mend_owner_flag(reinterpret_cast<pocket*>(h + i), len);
            if (len < 3 || !block_sound(reinterpret_cast<pocket*>(h + i), len, current)) ok = false;
            else c.starts[i >> 6] |= uint64_t(1) << (i & 63), blocks++;
        }
        i += len;
    }
    if (ok && i != n) ok = false;
    bool chain_sound = ok;
    // every reference names an in-use block of the image
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        c.uncounted = (q->flags & 0xFFFF) == WEAK_TABLE_TAG;
        // an externalised value lies in a section of the file, not the heap:
        // the sections' own check ties it to its record
        word outside = 0;
        if (is_externalised_record(q)) outside = pword(q, 3), pword(q, 3) = 0;
        walk_references_of(check_reference, q, &c);
        if (is_externalised_record(q)) pword(q, 3) = outside;
        c.uncounted = false;
        if (c.bad) ok = false;
    }
    // a function record's body is a code body, and its lines' names a list
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(q) == KIND_EIGHT_REF &&
            (!is_kind(c, pword(q, FR_BODY), KIND_CODE_BODY) || !is_kind(c, pword(q, FR_NAME_LIST), KIND_POCKET_LIST)))
            ok = false;
        // and its text is well formed, as is every dfn's
        code_view k;
        if (ok && pocket_kind_of(q) == KIND_EIGHT_REF)
            ok = code_of(c, pword(q, FR_BODY), &k) && code_sound(c, k, referenced_block(c, pword(q, FR_NAME_LIST)), true);
        if (ok && pocket_kind_of(q) == KIND_INTERP_RECORD && (q->flags & 0xFFFF) == DFN_RECORD_TAG) ok = dfn_sound(c, q);
        if (ok && pocket_kind_of(q) == KIND_TOKEN_POCKET) ok = token_pocket_sound(c, q, pocket_block_words(q));
        if (ok && is_locals_record(q)) ok = locals_sound(c, q, false);
        if (ok && c.current && pocket_kind_of(q) == KIND_INTERP_RECORD && (q->flags & 0xFFFF) == NS_RECORD_FLAGS)
            ok = constructors_sound(c, q);
        if (ok && pocket_kind_of(q) == KIND_EIGHT_REF && record_layout_version(q) == FR_VERSION &&
            pword(q, FR_TEMPLATE))
            ok = is_kind(c, pword(q, FR_TEMPLATE), KIND_INTERP_RECORD) &&
                 is_locals_record(referenced_block(c, pword(q, FR_TEMPLATE))) &&
                 locals_sound(c, referenced_block(c, pword(q, FR_TEMPLATE)), true);
    }
    // the links of symbol trees lead to tree nodes or nowhere
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(q) != KIND_TREE_NODE) continue;
        uint64_t len = pocket_block_words(q);
        for (int k = 3; k <= 4 && ok; k++)
            if (uint64_t(k) < len && pword(q, k) && !is_kind(c, pword(q, k), KIND_TREE_NODE)) ok = false;
        // an owner is a namespace or a reference to one
        if (ok && (q->flags & SN_HAS_OWNER) && pword(q, SN_OWNER) && !is_kind(c, pword(q, SN_OWNER), KIND_INTERP_RECORD))
            ok = false;
        // a shared constant's node holds its value
        if (ok && len == 6 && ((q->flags >> 12) & 0xF) == 0xC && !referenced_block(c, pword(q, 5))) ok = false;
        if (ok && !node_named_well(c, q)) ok = false;
    }
    // registers are reset by the load; what else the root area holds is checked
    for (int r = RW_REGISTERS; r < RW_REGISTERS + 33; r++) s->root[r] = 0;
    for (int r = 0; ok && r < 129; r++) {
        if (!root_word_is_reference(r)) continue;
        check_reference(&s->root[r], &c);
        if (c.bad) ok = false;
    }
    // what the interpreter takes for granted in every workspace
    if (ok && whole) {
        word* rt = s->root;
        ok = is_space_record(c, rt[RW_SLOT_BASE + RS_ROOT_SPACE]) &&
             is_space_record(c, rt[RW_SLOT_BASE + RS_CURRENT_SPACE]) &&
             header_sound(c, referenced_block(c, rt[RW_SLOT_BASE + RS_CURRENT_TREE])) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_CONST_TREE], KIND_TREE_NODE) &&
             constant_list_sound(c, rt[RW_SLOT_BASE + RS_CONST_LIST]) &&
             // a workspace saved without its session has no session holder
             (!rt[RW_SLOT_BASE + RS_SESSION_HOLDER] || is_holder(c, rt[RW_SLOT_BASE + RS_SESSION_HOLDER])) &&
             is_holder(c, rt[RW_SLOT_BASE + RS_WS_HOLDER]) &&
             is_holder(c, rt[RW_SLOT_BASE + RS_SYSVAR_RECORD]) && is_kind(c, rt[RW_ZERO], KIND_SIMPLE_ARRAY) &&
             is_kind(c, rt[RW_ONE], KIND_SIMPLE_ARRAY) && is_kind(c, rt[RW_EMPTY_NUM], KIND_SIMPLE_ARRAY) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_EMPTY_CHAR], KIND_SIMPLE_ARRAY) &&
             sysvar_names_sound(c, rt[RW_SLOT_BASE + RS_SYSVAR_NAMES]);
    }
    // the system variables of the workspace and of every namespace
    if (ok) {
        for (int slot : {RS_SESSION_HOLDER, RS_WS_HOLDER, RS_SYSVAR_RECORD})
            if (ok && whole && s->root[RW_SLOT_BASE + slot])
                ok = sysvar_items_sound(c, s->root[RW_SLOT_BASE + slot], slot);
        for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
            if (int64_t(h[i]) >= 0) continue;
            pocket* q = reinterpret_cast<pocket*>(h + i);
            if (pocket_kind_of(q) == KIND_INTERP_RECORD && (q->flags & 0xFFFF) == NS_RECORD_FLAGS &&
                pocket_block_words(q) > uint64_t(NS_SYSVARS))
                ok = sysvar_items_sound(c, pword(q, NS_SYSVARS), RS_SYSVAR_RECORD);
        }
    }
    // the state indicator is a chain of records that ends
    if (ok && whole) {
        word f = s->root[RW_SI_HEAD];
        uint64_t frames = 0;
        while (ok && f) {
            if (!is_kind(c, f, KIND_INTERP_RECORD) || ++frames > blocks) ok = false;
            else {
                pocket* p = referenced_block(c, f);
                ok = frame_sound(c, p);
                f = pocket_block_words(p) > 3 ? pword(p, 3) : 0;
            }
        }
        if (ok && frames == 0) ok = false;
    }
    // no block is held by more references than it counts (a block that
    // counts fewer would be freed while still in use)
    for (i = 0; chain_sound && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        uint64_t found = q->flags >> 32;
        q->flags &= 0xFFFFFFFFu;
        if (found > q->ref_count) ok = false;
        // what the temporaries of the saving code held is not in the image:
        // counts of the pockets without release floors become exact
        unsigned k = pocket_kind_of(q);
        if (k != KIND_INTERP_RECORD && k != KIND_TREE_NODE && k != KIND_PLACEHOLDER && k != KIND_SMALL_REF)
            q->ref_count = found;
    }
    // a namespace reference leads to a namespace (or nowhere, once it is gone)
    for (i = 0; ok && c.current && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if ((q->flags & 0xFFFF) != NS_REF_FLAGS || pocket_block_words(q) <= uint64_t(REF_TARGET)) continue;
        word t = pword(q, REF_TARGET);
        if (t == 0) continue;
        pocket* target = referenced_block(c, t);
        uint64_t tag = target ? target->flags & 0xFFFF : 0;
        if (tag != NS_RECORD_FLAGS && tag != NS_OLD_RECORD_FLAGS) ok = false;
    }
    if (ok) ok = token_links_acyclic(c, blocks);
    if (ok && chain_sound) ok = trees_sound(c, blocks, whole ? s->root : nullptr);
    if (ok) ok = constants_sound(c, s->root, blocks, whole);
    if (ok) ok = variables_sound(c, blocks);
    // a named node outside every tree (a system name a list holds) has no
    // links: with links, its going would take it out of a tree it is not in
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(q) == KIND_TREE_NODE && !is_constant_node(q) && !((c.members[i >> 6] >> (i & 63)) & 1) &&
            (pword(q, SN_LEFT) || pword(q, SN_RIGHT) || (q->flags & SN_THREAD)))
            ok = false;
    }
    free(c.starts);
    free(c.members);
    return ok;
}
