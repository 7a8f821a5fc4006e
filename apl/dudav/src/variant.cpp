// The variant operator: f⍠options runs f under a frame that holds the
// options, and f pulls them from that frame through an option table.
#include "variant.h"
#include "utf8form.h"
#include "error.h"
#include "evaluator.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "tokens.h"
#include "wrapcall.h"

namespace {

constexpr const char* SOURCE = "variant";
constexpr int32_t MSG_VARIANT = 2;          // Invalid use of variant%ls
constexpr int32_t MSG_BAD_VALUE = 25;       // Invalid use of variant: bad option value
constexpr unsigned VARIANT_REFS = 1;        // the derived function f⍠options

// System functions that take options, by token code (239 less their name code).
constexpr word OPTION_TAKERS[] = {
    239 - 0x5A,  // ⎕FCREATE
    239 - 0x4D,  // ⎕FSTIE
    239 - 0x4C,  // ⎕FTIE
    239 - 0x49,  // ⎕ED
    239 - 0x24,  // ⎕NEW
    239 - 0x1C,  // ⎕FCOPY
    239 - 0x1B,  // ⎕FCHK
    239 - 0x1A,  // ⎕XML
    239 - 0x17,  // ⎕NINFO
};

bool takes_options(word f) {
    if (f < SMALL_CODE_LIMIT) {
        for (word c : OPTION_TAKERS)
            if (f == c) return true;
        return false;
    }
    pocket* p = as_pocket(f);
    if (pocket_kind_of(p) == KIND_TOKEN_POCKET) {
        word code = tp_word(f, TP_CODE);
        return code >= 249 && code <= 252;  // ⎕R ⎕S and the variant itself: options in layers
    }
    return pocket_kind_of(p) == 6 && ((p->flags >> 20) & 0xF) == 4;  // an external method
}

// A namespace-qualified operand stands for the function it qualifies.
word qualified_function(word f) {
    while (is_token_pocket(f) && tp_word(f, TP_CODE) == 69) f = tp_word(f, TP_LEFT);
    return f;
}

bool is_variant_kind(unsigned k) { return k == 251 || k == 252; }

bool is_simple_text(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_rank(p) > 1) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

bool is_space(pocket* p) { return is_namespace_pocket(p) || is_namespace_ref(p); }

// A nested vector of two items whose first is a name.
bool is_pair(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_type(p) != ET_NESTED || pocket_rank(p) != 1 || p->w[0] != 2) return false;
    return is_simple_text(static_cast<word*>(pocket_data(p))[0]);
}

uint64_t text_length(pocket* p) { return pocket_rank(p) == 0 ? 1 : p->w[0]; }

char32_t text_char(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
        default: return static_cast<const uint8_t*>(d)[i];
    }
}

// One name-value pair: both held counted on the temporaries stack while the
// callback runs (it may allocate, and the pair's owner may go).
void hand_pair(word pair, const variant_option_entry* table, variant_option_callback callback, void* context) {
    temps_node name_node, value_node;
    word* items = static_cast<word*>(pocket_data(as_pocket(pair)));
    temps_push(&name_node, add_ref(as_pocket(items[0])));
    items = static_cast<word*>(pocket_data(as_pocket(pair)));
    temps_push(&value_node, add_ref(as_pocket(items[1])));
    int32_t id = variant_option_lookup(table, name_node.pocket, 0);
    callback(id, &value_node.pocket, context);
    temps_pop(&value_node);
    temps_pop(&name_node);
    release_slot(&value_node.pocket);
    release_slot(&name_node.pocket);
}

// The options of one variant frame, held on the temporaries stack.
void apply_frame_options(word options, const variant_option_entry* table, int has_principal,
                         variant_option_callback callback, void* context) {
    temps_node held;
    temps_push(&held, add_ref(as_pocket(options)));
    pocket* p = as_pocket(held.pocket);
    if (pocket_rank(p) == 0 || is_space(p)) {
        if (!has_principal)
            signal_error(ERR_DOMAIN, MSG_VARIANT, 0, SOURCE, 176, u": no principal option defined for this function");
        callback(0, &held.pocket, context);
    } else if (pocket_rank(p) != 1 || pocket_type(p) != ET_NESTED) {
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, 185);
    } else if (is_pair(held.pocket)) {
        hand_pair(held.pocket, table, callback, context);
    } else {
        for (uint64_t i = 0; i < as_pocket(held.pocket)->w[0]; i++) {
            word item = static_cast<word*>(pocket_data(as_pocket(held.pocket)))[i];
            if (!is_pair(item)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 226);
            hand_pair(item, table, callback, context);
        }
    }
    temps_pop(&held);
    release_slot(&held.pocket);
}

}  // namespace

void variant_apply(int resuming, unsigned code) {
    if (resuming) {
        operator_frame_top(code);
        operator_frame_pop();
        return;
    }
    word operand = tp_word(PFUNCTION, TP_LEFT);
    if (operand_is_value(operand, 0)) signal_error(ERR_DOMAIN, MSG_VARIANT, 0, SOURCE, 60, u"");
    operand = qualified_function(operand);
    if (!takes_options(operand)) signal_error(ERR_DOMAIN, MSG_VARIANT, 0, SOURCE, 60, u"");
    word options = tp_word(PFUNCTION, TP_RIGHT);
    if (options < SMALL_CODE_LIMIT || operand_is_value(options, 0) == 0) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 85);
    bool is_code = operand < SMALL_CODE_LIMIT;
    pocket* f = operator_frame_push(code, VARIANT_REFS, 0);
    if (is_code) {
        of_ref(f, 1) = PFUNCTION;  // the reference moves in
        PFUNCTION = operand;
        apply_function(0);
    } else {
        // the push may have moved the operand: read it again
        operand = tp_word(PFUNCTION, TP_LEFT);
        operand = qualified_function(operand);
        wrapped_call_start(counted_word(operand));
    }
    operator_frame_top(code);
    operator_frame_pop();
}

void variant_apply_options(pocket* frame, const variant_option_entry* table, int has_principal,
                           variant_option_callback callback, void* context) {
    // frames move when the heap compacts: count down from the top instead of
    // holding a frame across the callbacks
    unsigned depth = 0;
    for (pocket* f = si_top(); f && f != frame; f = frame_link(f)) depth++;
    for (;;) {
        pocket* f = si_top();
        for (unsigned i = 0; f && i < depth; i++) f = frame_link(f);
        if (!f || frame_class_of(f) != FC_MISC) return;
        unsigned k = frame_kind(f);
        if (is_variant_kind(k)) {
            word derived = of_ref(f, 1);
            apply_frame_options(tp_word(derived, TP_RIGHT), table, has_principal, callback, context);
        } else if (k != 69 && k != 138) {
            return;
        }
        depth++;
    }
}

int32_t variant_option_lookup(const variant_option_entry* table, word name, int value_flag) {
    pocket* p = as_pocket(name);
    uint64_t n = text_length(p);
    for (const variant_option_entry* e = table; e->name; e++) {
        if (e->length != n) continue;
        uint64_t i = 0;
        while (i < n && char32_t(e->name[i]) == text_char(p, i)) i++;
        if (i == n) return e->id;
    }
    // ": '" name "': invalid option" — built in a fixed buffer: no destructors
    // on a path the error leaves by
    constexpr uint64_t CAP = 200;  // longer names are cut in the message
    char16_t message[CAP + 40];
    uint64_t at = 0;
    message[at++] = u':';
    message[at++] = u' ';
    message[at++] = u'\'';
    for (uint64_t i = 0; i < n && at < CAP; i++) {
        char32_t c = text_char(p, i);
        at += utf16_encode_char(c, message + at);
    }
    const char16_t* tail = value_flag ? u"': invalid value" : u"': invalid option";
    for (const char16_t* t = tail; *t; t++) message[at++] = *t;
    message[at] = 0;
    signal_error(ERR_DOMAIN, MSG_VARIANT, 0, SOURCE, 334, message);
}

int32_t variant_value_lookup(const variant_option_entry* table, word value) {
    if (!is_simple_text(value)) signal_error(ERR_DOMAIN, MSG_BAD_VALUE, 0, SOURCE, 356);
    return variant_option_lookup(table, value, 1);
}
