// The quick road of a niladic constructor that only gives instance fields
// constant scalars: its assignments are made here, without a frame, when
// nothing of its run could be seen (no stop, trace, monitor, profile or
// step, no error it could meet, no allocation); else the machine calls it.
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "profile.h"
#include "tokens.h"

int template_local_nodes(pocket* function, pocket** out, int max, pocket** result, pocket** args);
bool oo_has_base_levels(pocket* space);

namespace {

constexpr unsigned CTOR_ASSIGNS_MAX = 8;   // tuned: a longer line takes the machine
constexpr int CTOR_LOCALS_MAX = 64;        // tuned: as many localised names as are checked
// the keyword codes of :Access and :Implements: declarations that do nothing when run
constexpr unsigned KW_ACCESS = 43, KW_IMPLEMENTS = 44;

bool is_placeholder_def(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
}

// A value whose release runs nothing and frees at most its own block.
bool plain_old(word v) {
    return !is_pocket_word(v) || (as_pocket(v)->flags & (0xF | FLAG_MAPPED)) == KIND_SIMPLE_ARRAY;
}

// A line of declarations only.
bool declaration_line(pocket* body, unsigned i) {
    const uint8_t* bytes = body_bytes(body);
    uint64_t a = body_line_start(body, i), z = body_line_last(body, i);
    if (z < a + 5 || bytes[a + 5] != TK_KEYWORD || (bytes[a + 4] != KW_ACCESS && bytes[a + 4] != KW_IMPLEMENTS))
        return false;
    for (uint64_t b = a + 1; b <= z; b++)
        if (bytes[b] == TK_DIAMOND) return false;
    return true;
}

// The niladic constructor its monadic caller (Z←CALLER X ⋄ name ⋄ Z←0)
// calls, found as the caller's run finds it in the class; nullptr when the
// function is not such a caller.
pocket* niladic_of_caller(pocket* caller, pocket* ctree) {
    if (!is_function_record(caller) || is_dfn_record(caller)) return nullptr;
    if ((record_header_flags(caller) & ~HF_ALWAYS) != (HF_VALID | HF_RESULT | HF_RIGHT)) return nullptr;
    word bw = pword(caller, FR_BODY), lw = pword(caller, FR_NAME_LIST);
    if (!is_pocket_word(bw) || !is_pocket_word(lw)) return nullptr;
    pocket* body = as_pocket(bw);
    if (body_line_count(body) != 3) return nullptr;
    for (unsigned i = 0; i < 3; i++)
        if (body_line_marks(body, i) || (i && body_label_code(body, i))) return nullptr;
    uint64_t a = body_line_start(body, 1);
    const uint8_t* bytes = body_bytes(body);
    if (body_line_last(body, 1) != a + 1 || bytes[a + 1] < TK_FIRST_NAME) return nullptr;
    pocket* list = as_pocket(lw);
    unsigned k = bytes[a + 1] - TK_FIRST_NAME;
    if (k >= pocket_block_words(list) - 3) return nullptr;
    word e = pword(list, 3 + k);
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return nullptr;
    pocket* name = as_pocket(e);
    bool wide = name->flags & SN_WIDE;
    const char16_t* t = sn_name(name);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(t);
    uint64_t len = 0;
    while (wide ? t[len] : b[len]) len++;
    pocket* node = symbol_lookup_in_tree(ctree, t, len, wide ? ET_WCHAR16 : ET_WCHAR8, true);
    if (!node || sn_class(node) != NC_FUNCTION || (node->flags & SN_PROPERTY_MARKS) != SN_NOT_BY_NAME) return nullptr;
    word f = sn_value(node);
    return is_pocket_word(f) ? as_pocket(f) : nullptr;
}

struct field_assign {
    pocket* node;
    word value;
};

}  // namespace

bool oo_quick_constructor(word fw, word instance) {
    if (deferred_values_enabled || tracer_stepping || profile_active) return false;
    if (!is_pocket_word(fw) || !is_pocket_word(instance)) return false;
    pocket* inst = as_pocket(instance);
    // one level, its own tree: the tree its code runs in
    if (!is_namespace_pocket(inst) || !(ns_flags(inst) & NSF_INSTANCE) || oo_has_base_levels(inst)) return false;
    pocket* cls = class_of_space(inst);
    if (!cls || base_class_of(cls) || is_pocket_word(pword(inst, NS_GUI))) return false;
    word itree = pword(inst, NS_TREE), ctree = pword(cls, NS_TREE);
    if (!is_pocket_word(itree) || !is_pocket_word(ctree)) return false;
    pocket* fn = niladic_of_caller(as_pocket(fw), as_pocket(ctree));
    if (!fn || !is_function_record(fn) || is_dfn_record(fn)) return false;
    if ((record_header_flags(fn) & ~(HF_SHY | HF_ALWAYS)) != HF_VALID) return false;
    word bw = pword(fn, FR_BODY), lw = pword(fn, FR_NAME_LIST);
    if (!is_pocket_word(bw) || !is_pocket_word(lw)) return false;
    pocket* body = as_pocket(bw);
    unsigned last = body_line_count(body) - 1;
    if (body_line_count(body) < 2 || last > 8) return false;
    for (unsigned i = 0; i <= last; i++) {
        if (body_line_marks(body, i) || (i && body_label_code(body, i))) return false;
        if (i && i < last && !declaration_line(body, i)) return false;
    }
    pocket* locals[CTOR_LOCALS_MAX];
    pocket* result = nullptr;
    pocket* args[2] = {nullptr, nullptr};
    int nlocals = template_local_nodes(fn, locals, CTOR_LOCALS_MAX, &result, args);
    if (nlocals < 0 || result) return false;
    pocket* list = as_pocket(lw);
    uint64_t names = pocket_block_words(list) - 3;
    // the last line, read leftwards: name←constant, statements apart by ⋄
    const uint8_t* start = body_bytes(body) + body_line_start(body, last);
    const uint8_t* q = body_bytes(body) + body_line_last(body, last);
    if (*q == TK_COMMENT) q -= 3;
    field_assign todo[CTOR_ASSIGNS_MAX];
    unsigned count = 0;
    for (;;) {
        if (q <= start || count == CTOR_ASSIGNS_MAX) return false;
        word v;
        if (*q == TK_PRIMCONST) {
            unsigned k = q[-1];
            if (k >= names) return false;
            v = pword(list, 3 + k);
            q -= 2;
        } else if (*q == TK_NONE || *q == 1) {
            v = g_root[*q == TK_NONE ? RW_ZERO : RW_ONE];
            q -= 1;
        } else {
            return false;
        }
        // a simple scalar, stored as it is
        if (!is_pocket_word(v) || (as_pocket(v)->flags & 0xFF) != KIND_SIMPLE_ARRAY) return false;
        if (*q != TK_LEFT_ARROW || q[-1] < TK_FIRST_NAME) return false;
        unsigned k = q[-1] - TK_FIRST_NAME;
        q -= 2;
        if (k >= names) return false;
        word e = pword(list, 3 + k);
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
        pocket* name = as_pocket(e);
        if (sn_class(name) == NC_SYSTEM) return false;
        for (int i = 0; i < nlocals; i++)
            if (locals[i] == name) return false;
        bool wide = name->flags & SN_WIDE;
        const char16_t* t = sn_name(name);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(t);
        uint64_t len = 0;
        while (wide ? t[len] : b[len]) len++;
        unsigned type = wide ? ET_WCHAR16 : ET_WCHAR8;
        // an instance field of the class, held plainly by the instance
        pocket* def = symbol_lookup_in_tree(as_pocket(ctree), t, len, type, true);
        if (!def || !is_placeholder_def(sn_value(def))) return false;
        pocket* node = symbol_lookup_in_tree(as_pocket(itree), t, len, type, true);
        if (!node || (node->flags & SN_PROPERTY_MARKS)) return false;
        unsigned c = sn_class(node);
        word old = sn_value(node);
        if (c == NC_UNDEFINED ? is_pocket_word(old) : (c != NC_VARIABLE || !plain_old(old))) return false;
        todo[count++] = {node, v};
        if (*q == TK_DIAMOND) {
            q--;
            continue;
        }
        if (q != start) return false;
        break;
    }
    // the statements run from the left
    for (unsigned i = count; i-- > 0;) {
        pocket* node = todo[i].node;
        word old = sn_value(node);
        add_ref(as_pocket(todo[i].value));
        sn_value(node) = todo[i].value;
        release_word(old);
        if (sn_class(node) == NC_UNDEFINED) sn_set_class(node, NC_VARIABLE);
    }
    return true;
}
