// Function application: the pending function in PFUNCTION is called on the
// argument registers through the handler tables; namespace arguments pass the
// per-code rule first. Also the per-code use tables of deferred values.
#include <cstring>
#include <initializer_list>
#include "aplmon.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "exec.h"
#include "fncall.h"
#include "nspath.h"
#include "names.h"
#include "sysvars.h"
#include "op.h"
#include "dfn.h"
#include "idiom.h"

namespace {

// Which arguments each code reads (deferred values): bit 1 monadic right,
// 2 left, 4 dyadic right, 8 property references read through their getter.
struct use_table {
    uint8_t mask[256];
    uint8_t spaces[256];
    use_table() {
        for (unsigned c = 0; c < 256; c++) mask[c] = c >= 2 ? 15 : 0;
        for (unsigned c : {0, 1, 13, 25, 26, 28, 29, 32, 34, 36, 51, 57, 59, 60, 62, 63, 82, 83}) mask[c] = 0;
        for (unsigned c = 68; c <= 71; c++) mask[c] = 0;
        for (unsigned c = 73; c <= 81; c++) mask[c] = 0;
        for (unsigned c = 84; c <= 97; c++) mask[c] = 0;
        for (unsigned c = 99; c <= 111; c++) mask[c] = 0;
        for (unsigned c : {41, 55, 64, 65, 66, 67}) mask[c] = 2;
        mask[98] = 4;
        mask[33] = mask[50] = 8;
        mask[37] = 9;
        mask[42] = mask[43] = 10;
        mask[58] = 13;
        mask[31] = 14;
        // namespace arguments: bits 1, 2, 4 pass as they are (monadic right,
        // left, dyadic right); bits 16, 32, 64 enclose first
        memset(spaces, 0, sizeof spaces);
        for (unsigned c : {2, 3, 30, 31, 82, 83, 192, 206, 208}) spaces[c] = 0x07;
        for (unsigned c : {0, 4, 5, 6, 7, 10, 19, 20, 21, 22, 23, 24, 98}) spaces[c] = 0x06;
        for (unsigned c : {41, 42, 43, 51, 55, 58, 138, 140, 167, 172}) spaces[c] = 0x05;
        for (unsigned c : {32, 36, 37, 50, 64, 65, 66, 67}) spaces[c] = 0x41;
        for (unsigned c : {14, 35, 53, 54}) spaces[c] = 0x60;
        for (unsigned c : {33, 34, 44, 52}) spaces[c] = 0x61;
        for (unsigned c : {48, 122, 171, 203, 205, 207}) spaces[c] = 0x01;
        for (unsigned c : {47, 136, 148, 158, 169, 170, 201}) spaces[c] = 0x02;
    }
};
const use_table tables;

// A namespace argument either passes as it is, is enclosed into a scalar, or
// is refused. Every application asks, so the common answer (not a record,
// hence not a space) is given inline.
[[gnu::noinline]] void space_argument(reg_slot& r, unsigned code, unsigned pass_bit) {
    if (!is_space_value(r.pocket)) return;
    uint8_t m = code < 256 ? tables.spaces[code] : 0;
    if (m & pass_bit) return;
    if (!(m & (pass_bit << 4))) signal_error(ERR_DOMAIN, 0, 0, "aplfun", __LINE__);
    pocket* box = pocket_alloc(ET_NESTED, 0, 1);
    static_cast<word*>(pocket_data(box))[0] = r.pocket;  // the reference moves in
    r.pocket = as_word(box);
    r.accessor = 0;
}

inline void namespace_argument(reg_slot& r, unsigned code, unsigned pass_bit) {
    // spaces and their references are interpreter records: anything else passes
    static_assert((NS_REF_FLAGS & 0xF) == KIND_INTERP_RECORD && (NS_RECORD_FLAGS & 0xF) == KIND_INTERP_RECORD);
    if (r.pocket < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(r.pocket)) != KIND_INTERP_RECORD) return;
    space_argument(r, code, pass_bit);
}

void squeeze_simple(reg_slot& r) {
    if (is_pocket_word(r.pocket) && pocket_kind_of(as_pocket(r.pocket)) == KIND_SIMPLE_ARRAY)
        squeeze_array(as_pocket(r.pocket));
}

// release_register, with its commonest case inline: after a primitive the
// arguments most often keep a count elsewhere.
inline void release_argument(reg_slot& r) {
    r.accessor = 0;
    if (r.pocket < SMALL_VALUE_LIMIT) {
        r.pocket = 0;
        return;
    }
    pocket* p = as_pocket(r.pocket);
    uint64_t c = p->ref_count - 1;
    if (c > kind_release_rule[pocket_kind_of(p)].floor) {
        p->ref_count = c;
        r.pocket = 0;
        return;
    }
    _relpref(&r.pocket);
}

// The function has no right argument: the derived-function binder takes it.
[[noreturn]] void bind_without_right_argument() { function_without_argument(); }

}  // namespace

uint8_t deferred_use_mask(unsigned code) { return code < 256 ? tables.mask[code] : 15; }


// Defined functions run on the state indicator; dfns and derived functions
// come with later work.
void call_function_object() {
    // the kinds are disjoint: the dfn, the commonest, is asked first
    if (is_dfn_pocket(PFUNCTION)) parse_call_defined();
    if (is_space_bound_function(PFUNCTION)) call_space_bound_function();
    if (defined_function_of(PFUNCTION)) call_defined_function(0);
    if (is_dfn_pocket(PFUNCTION)) parse_call_defined();
    signal_error(ERR_NONCE, 0, 0, "aplfun", __LINE__);
}

int apply_function(int forced) {
    walk_cursor_restore();
    word f = PFUNCTION;
    if (f == TK_SYSNILADIC) {
        // ⎕OFF with the value on its left (the walk made it pending)
        cursor_to_function();
        niladic_system_name(NL_OFF);
        walk_cursor_restore();
        release_register(Larg);
        PFUNCTION = 0;
        release_register(Rarg);
        return 0;
    }
    // a function object leaves through the machine, which saves the cursor:
    // it must be the walk's
    // an operator found in another namespace is bound to it while it still
    // waits for its operand: the binding stays open until the operand comes
    if (is_space_bound_function(f) && !(as_pocket(f)->flags & TP_CLOSED_FLAG) && (forced || is_pocket_word(Rarg.pocket))) {
        if (needs_left_operand()) complete_derived();
        as_pocket(f)->flags |= TP_CLOSED_FLAG;
    }
    if (is_token_pocket(f) && !is_space_bound_function(f) && (forced || is_pocket_word(Rarg.pocket)))
        return apply_derived_function();
    if (f >= TK_FUNCTION_POCKET && (forced || is_pocket_word(Rarg.pocket))) call_function_object();
    if (!forced && !is_pocket_word(Rarg.pocket) && is_dfn_pocket(f) && next_token_register == TK_LEFT_ARROW) {
        // name←{...}: the dfn is the value the arrow assigns
        release_register(Rslt);
        Rslt.pocket = f;
        PFUNCTION = 0;
        function_value_flag = 1;
        return 0;
    }
    cursor_to_function();
    // a bracket whose first axis is elided (M[;1], V[]) has no first index
    if (!forced && !is_pocket_word(Rarg.pocket) && !(f == TK_AXIS && is_pocket_word(Larg.pocket)))
        bind_without_right_argument();
    bool dyadic = is_pocket_word(Larg.pocket);
    if (deferred_values_enabled) [[unlikely]] {
        // a primitive, system function or idiom reads values, not futures
        int code = f < 256 ? int(f) : 0;
        if (dyadic) force_deferred_value(&Larg.pocket, 2, code, 56);
        force_deferred_value(&Rarg.pocket, dyadic ? 4 : 1, code, 56);
    }
    if (f < TK_FIRST_SYSFN) {
        // a traced line shows the value it assigns
        if (f == TK_LEFT_ARROW)
            value_wanted_flag = !statement_end_reached || execute_keeps_shy_value() || line_state[LS_TRACE_LINE];
        uint32_t ticket = 0;
        if (aplmon_active) [[unlikely]]
            ticket = aplmon_enter_primitive(Larg.pocket, 0, unsigned(f), 0, Rarg.pocket);
        if (dyadic) {
            namespace_argument(Larg, unsigned(f), 2);
            namespace_argument(Rarg, unsigned(f), 4);
            dyadic_handler_table[f]();
        } else {
            namespace_argument(Rarg, unsigned(f), 1);
            monadic_handler_table[f]();
        }
        if (ticket) aplmon_leave(ticket);
    } else if (f <= TK_LAST_SYSFN) {
        squeeze_simple(Rarg);
        if (dyadic) {
            squeeze_simple(Larg);
            namespace_argument(Larg, unsigned(f), 2);
            dyadic_handler_table[f]();
        } else {
            monadic_handler_table[f]();
        }
        release_register(Larg);
        result_check();
    } else if (f >= TK_IDIOM_BASE) {
        // the assignment idioms show the value they assign as ← does
        if (f == 298 || f == 303 || f == 316)
            value_wanted_flag = !statement_end_reached || execute_keeps_shy_value() || line_state[LS_TRACE_LINE];
        idiom_call(unsigned(f - TK_IDIOM_BASE), 0);
    } else {
        // system operators come with later work
        signal_error(ERR_NONCE, 0, 0, "aplfun", __LINE__);
    }
    walk_cursor_restore();
    release_argument(Larg);
    PFUNCTION = 0;
    release_argument(Rarg);
    return 0;
}

int parse_peek_token() {
    word f = PFUNCTION;
    // follow wrapper token pockets (code word 0) to what they hold
    while (f >= TK_FUNCTION_POCKET) {
        pocket* p = as_pocket(f);
        if (pocket_kind_of(p) != KIND_TOKEN_POCKET || pword(p, 4) != 0 || (p->flags & 0x80)) return 0;
        f = pword(p, 3);
    }
    if (f == TK_NONE) return 1;
    bool slash_or_arrow = (f >= TK_SLASH && f <= TK_SLOPE_BAR) || f == TK_LEFT_ARROW;
    if (!slash_or_arrow || is_pocket_word(Larg.pocket)) return 0;
    // the walk's own position, also while the cursor stands at the function
    const uint8_t* c = walk_cursor();
    unsigned next = *c;
    return next != TK_JOT && next != TK_LEFT_ARROW && !token_ends_statement(c);
}
