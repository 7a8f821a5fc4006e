// f[k]: the function with an axis travels as a derived function of code 98;
// applying it puts the axis in the axis register, where the function reads
// it. Also the I-beam operator's entry.
#include "op.h"
#include "error.h"
#include "evaluator.h"
#include "ibeam.h"
#include "linerender.h"
#include "tokens.h"
#include "si.h"

// A function that takes no axis: the axis must not stay behind for the next
// primitive that reads the register.
[[noreturn]] static void axis_rejected(int line) {
    release_slot(&axis_register);
    signal_error(ERR_SYNTAX, 0, 0, "op", line);
}

static bool plain_wrapper(word f) {
    return is_token_pocket(f) && tp_word(f, TP_CODE) == 0 && !tp_word(f, TP_RIGHT) && tp_word(f, TP_LEFT) &&
           !(as_pocket(f)->flags & TP_TRAIN_FLAG);
}

void axis_apply(int resuming) {
    if (resuming) {
        if (axis_register) signal_error(ERR_SYNTAX, 0, 0, "op", 1251);
        operator_frame_pop();
        return;
    }
    word derived = PFUNCTION;
    word axis = tp_word(derived, TP_RIGHT);
    word f = tp_word(derived, TP_LEFT);
    if (is_pocket_word(axis)) add_ref(as_pocket(axis));
    release_slot(&axis_register);
    axis_register = axis;
    // a name's function value comes wrapped in an empty token pocket: the
    // axis goes to the function it holds, as when the function is written
    while (plain_wrapper(f)) f = tp_word(f, TP_LEFT);
    if (is_pocket_word(f)) add_ref(as_pocket(f));
    PFUNCTION = f;
    release_slot(&derived);
    while (is_token_pocket(f) && tp_word(f, TP_CODE) == 69) f = tp_word(f, TP_LEFT);
    while (plain_wrapper(f)) f = tp_word(f, TP_LEFT);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (is_pocket_word(f)) {
        word c = function_code(f);
        if (!is_token_pocket(f) || c < TK_SLASH || c > TK_SLOPE_BAR || tp_word(f, TP_RIGHT))
            axis_rejected(1266);
    } else if ((f >= TK_PLUS && f <= TK_CIRCLE) || (f >= TK_OR && f <= TK_NOT_EQUAL) || f == TK_COMMA_BAR ||
               f == TK_SQUAD) {
        if (!dyadic) axis_rejected(1307);
        if (f <= TK_NOT_EQUAL) {
            // the scalar functions extend the lower-rank argument here
            scalar_axis_apply(0, nullptr);
            release_slot(&PFUNCTION);
            return;
        }
    } else if (f == 266 || f == 304 || (f >= 308 && f <= 311)) {
        // ,/[k] ⍪/[k] ⊣/[k] ...: the idiom's reduction reads the axis
    } else if (f == TK_RIGHT_SHOE) {
        if (dyadic) axis_rejected(1276);
    } else if (!(f == TK_COMMA || f == TK_UP_ARROW || f == TK_DOWN_ARROW || f == TK_CIRCLE_STILE ||
                 f == TK_CIRCLE_BAR || f == TK_LEFT_SHOE || f == TK_EPSILON_UNDERBAR || (f >= TK_SLASH && f <= TK_SLOPE_BAR))) {
        axis_rejected(1330);
    }
    apply_function(0);
    // a function that took no notice of its axis leaves none behind
    release_slot(&axis_register);
}

// An I-beam's errors are reported under the function, as a primitive's are:
// under its name or its opening parenthesis, or, written in place, under its
// number, where the derived function begins (the function was taken at the
// I-beam, whose operand is the token left of it).
// The ( that opens the parenthesis closed by the ) at p, read backwards
// token by token; false when it lies below floor.
static bool matching_left_paren(const uint8_t* base, uint64_t p, uint64_t floor, uint64_t* open) {
    int depth = 0;
    for (;;) {
        if (base[p] == TK_RIGHT_PAREN) depth++;
        else if (base[p] == TK_LEFT_PAREN && --depth == 0) {
            *open = p;
            return true;
        }
        uint64_t first;
        if (!token_first_within(base, p, floor, &first) || first <= floor) return false;
        p = first - 1;
    }
}

void ibeam_apply(int resuming) {
    if (resuming) signal_error(ERR_NONCE, 0, 0, "op", 530);
    if (function_token_offset && code_register.cursor) {
        const uint8_t* base = parse_token_base();
        uint64_t floor = uint64_t(parse_line_first_token() - base), first;
        if (base[function_token_offset + 1] == TK_IBEAM && function_token_offset > floor &&
            token_first_within(base, function_token_offset, floor, &first)) {
            if (base[function_token_offset] == TK_RIGHT_PAREN) {
                uint64_t open;
                if (matching_left_paren(base, function_token_offset, floor, &open)) first = open;
            }
            function_token_offset = first - 1;
        }
    }
    cursor_to_function();
    // an I-beam that runs APL code of its own leaves the walk's place to
    // that code's lines
    word place[4];
    walk_place_save(place);
    ibeam_dispatch();
    walk_place_restore(place);
    walk_cursor_restore();
}

// The I-beam number is the derived function's left operand.
static struct ibeam_operand_init {
    ibeam_operand_init() {
        ibeam_operand_hook = [](word f) { return is_token_pocket(f) ? tp_word(f, TP_LEFT) : f; };
    }
} ibeam_operand_init_instance;
