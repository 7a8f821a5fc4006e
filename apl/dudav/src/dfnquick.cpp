// The quick road through a dfn guard and a plain result. Recursive dfns test
// their argument on every call ({⍵<2:⍵ ⋄ ...}); when the condition is one
// comparison of two small integers -- ⍺, ⍵ or a one-number constant -- it is
// decided straight from its token bytes instead of by the walk. A result that is only ⍺, ⍵
// or a constant ({⍵<2:⍵ ⋄ ...}) is read the same way.
//
// Nothing here may be told apart from the walk's work: a comparison of two
// integer scalars cannot fail, its answer is a shared 0 or 1 (no pocket is
// made, so no heap move and no interrupt), and the guard then goes on as the
// walk's would. Anything else -- other tokens, other values, a frame being
// traced or stopped, deferred values -- is left to the walk, untouched.
#include "aplmon.h"
#include "dfnquick.h"
#include "dfn.h"
#include "dfnpos.h"
#include "evaluator.h"
#include "exec.h"
#include "si.h"
#include "single.h"
#include "tokens.h"
#include "tracestep.h"

namespace {

// The guard's shape, read once from its tokens and kept in the running
// frame (copies of the frame, such as the records ∇ calls, keep it too): the
// code and the positions of a record never change. The last two words of a
// dfn record are otherwise unused.
constexpr int DW_QUICK_KEY = DW_FIX_TIME + 1;   // the segment's two positions, + 1 (0: none read)
constexpr int DW_QUICK_FORM = DW_FIX_TIME + 2;  // its shape; 0 when the quick road cannot take it
static_assert(DFN_WORDS == DW_QUICK_FORM + 1, "the shape words follow the record's own");

// An operand's code: kind in bits 8-9, the constant or the name slot below.
enum : unsigned { OP_CONST = 0, OP_OMEGA = 1, OP_ALPHA = 2, OP_NAME = 3 };

// Reads the operand whose token byte is at q (leftwards); q moves past it.
// Its code, or -1 when it is none the quick road reads.
[[gnu::always_inline]] inline int operand_code(const uint8_t* b, uint64_t& q, uint64_t floor) {
    if (q <= floor) return -1;
    unsigned t = b[q];
    if (t == TK_NONE || t == TK_ROLL_SCALAR) {
        // the one-byte constants 0 and 1
        q -= 1;
        return int(OP_CONST << 8 | t);
    }
    if (q < floor + 2) return -1;
    if (t == TK_METATOKEN) {
        unsigned n = b[q - 1];
        q -= 2;
        if (n == 1) return int(OP_OMEGA << 8);
        if (n == 0) return int(OP_ALPHA << 8);
        return -1;
    }
    if (t == TK_PRIMCONST) {
        unsigned k = b[q - 1];
        q -= 2;
        return int(OP_NAME << 8 | k);
    }
    return -1;
}

// The operand's value now.
[[gnu::always_inline]] inline bool operand_value(unsigned code, pocket* frame, int32_t& out) {
    switch (code >> 8) {
    case OP_CONST: out = int32_t(code & 0xFF); return true;
    case OP_OMEGA: return small_integer_scalar(pword(frame, DW_OMEGA), out);
    case OP_ALPHA: return !(pword(frame, DW_FLAGS) & DF_ALPHA_FN) && small_integer_scalar(pword(frame, DW_ALPHA), out);
    default: {
        if (!is_pocket_word(name_table_register)) return false;
        pocket* names = as_pocket(name_table_register);
        unsigned k = code & 0xFF;
        if (3 + k >= pocket_block_words(names)) return false;
        return small_integer_scalar(pocket_item(names, k), out);
    }
    }
}

[[gnu::always_inline]] inline void skip_blanks(const uint8_t* b, uint64_t& q, uint64_t floor) {
    while (b[q] == TK_WHITE && q > floor + 1) q -= 2;
}

bool is_comparison(unsigned fn) {
    return fn == TK_LESS || fn == TK_LESS_EQ || fn == TK_EQUAL || fn == TK_GREAT_EQ || fn == TK_GREATER ||
           fn == TK_NOT_EQUAL;
}

// The shape of the condition between the two keywords: the comparison's token
// in bits 32-39, the left operand's code in bits 16-31, the right's below;
// bit 63 set. 0 when it is not one comparison of two operands.
[[gnu::noinline]] word guard_form(uint64_t start, uint64_t end) {
    const uint8_t* b = dfn_base_inline();
    // the condition's tokens lie after the start keyword's marker byte and
    // before the end keyword's four bytes
    uint64_t floor = start + 1, q = end - 4;
    skip_blanks(b, q, floor);
    int right = operand_code(b, q, floor);
    if (right < 0) return 0;
    skip_blanks(b, q, floor);
    if (q <= floor) return 0;
    unsigned fn = b[q--];
    skip_blanks(b, q, floor);
    int left = operand_code(b, q, floor);
    if (left < 0) return 0;
    skip_blanks(b, q, floor);
    if (q != floor || !is_comparison(fn)) return 0;
    return word(1) << 63 | word(fn) << 32 | word(left) << 16 | word(right);
}

}  // namespace

int dfn_quick_guard(uint64_t start, uint64_t end) {
    if (dfn_kw_code_inline(end) != KW_GUARD) return -1;
    unsigned from = dfn_kw_code_inline(start);
    if (from != KW_DFN_OPEN_BRACE && from != KW_DFN_DIAMOND) return -1;
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f) || pword(f, DW_CODE) != code_register.pocket) return -1;
    if ((pword(f, DW_FLAGS) & DF_STOPS) || pword(f, DW_TRACER) || tracer_stepping || trace_step_kind || deferred_values_enabled ||
        aplmon_active)
        return -1;
    // the walk would begin with nothing pending
    if (PFUNCTION || is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket) ||
        is_pocket_word(next_token_register) || assign_target_pending)
        return -1;
    word key = (end << 32 | start) + 1;
    word form;
    if (pword(f, DW_QUICK_KEY) == key) {
        form = pword(f, DW_QUICK_FORM);
    } else {
        form = guard_form(start, end);
        pword(f, DW_QUICK_KEY) = key;
        pword(f, DW_QUICK_FORM) = form;
    }
    int32_t right, left;
    if (!form || !operand_value(unsigned(form >> 16) & 0xFFFF, f, left) ||
        !operand_value(unsigned(form) & 0xFFFF, f, right))
        return -1;
    switch (unsigned(form >> 32) & 0xFF) {
    case TK_LESS: return left < right;
    case TK_LESS_EQ: return left <= right;
    case TK_EQUAL: return left == right;
    case TK_GREAT_EQ: return left >= right;
    case TK_GREATER: return left > right;
    case TK_NOT_EQUAL: return left != right;
    default: return -1;
    }
}

word dfn_quick_value(uint64_t start, uint64_t end, bool checked) {
    unsigned to = dfn_kw_code_inline(end);
    if (dfn_kw_code_inline(start) != KW_GUARD ||
        (to != KW_DFN_DIAMOND && to != KW_DFN_CLOSE && to != KW_DFN_CLOSE_MONADIC_OP && to != KW_DFN_CLOSE_DYADIC_OP))
        return 0;
    pocket* f = si_top();
    if (!checked) {
        if (!f || !is_dfn_frame(f) || pword(f, DW_CODE) != code_register.pocket) return 0;
        if ((pword(f, DW_FLAGS) & DF_STOPS) || pword(f, DW_TRACER) || tracer_stepping || trace_step_kind || deferred_values_enabled ||
        aplmon_active)
            return 0;
        if (PFUNCTION || is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket) ||
            is_pocket_word(next_token_register) || assign_target_pending)
            return 0;
    }
    const uint8_t* b = dfn_base_inline();
    uint64_t floor = start + 1, q = end - 4;
    skip_blanks(b, q, floor);
    if (q <= floor) return 0;
    unsigned t = b[q];
    word v = 0;
    if (t == TK_NONE || t == TK_ROLL_SCALAR) {
        v = as_word(t == TK_NONE ? shared_zero() : shared_one());
        q -= 1;
    } else if (q >= floor + 2 && t == TK_METATOKEN) {
        unsigned n = b[q - 1];
        q -= 2;
        if (n == 1) v = pword(f, DW_OMEGA);
        else if (n == 0 && !(pword(f, DW_FLAGS) & DF_ALPHA_FN)) v = pword(f, DW_ALPHA);
    } else if (q >= floor + 2 && (t == TK_PRIMCONST || t == TK_CONSTANT)) {
        unsigned k = b[q - 1];
        q -= 2;
        if (!is_pocket_word(name_table_register)) return 0;
        pocket* names = as_pocket(name_table_register);
        if (3 + k >= pocket_block_words(names)) return 0;
        v = pocket_item(names, k);
    }
    if (!is_pocket_word(v)) return 0;
    skip_blanks(b, q, floor);
    return q == floor ? v : 0;
}
