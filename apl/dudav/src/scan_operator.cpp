// The scan operator f\ and f⍀: trivial cases, the one-pass kernels, and a
// quadratic pass that applies the operand once per pair from a resumable
// frame, so that defined operands never deepen the machine stack.
#include "arith.h"
#include "arrutil.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "scan_kernels.h"
#include "si.h"
#include "tokens.h"

namespace {

// Plain words of the quadratic pass's frame (after its three reference
// slots: the derived function, the nested result, the argument).
enum { SW_P, SW_K, SW_N, SW_PITCH, SW_BLOCK, SW_WANTED, SW_LINEAR, SW_WORDS };
constexpr unsigned SCAN_REFS = 3;
constexpr uint64_t NOT_STARTED = ~uint64_t(0);

void result_is_argument() {
    move_register_to_result(Rarg);
    operator_finish(1);
}

// Element p of the result is x[p-A×pitch] f (... f (x[p-pitch] f x[p])), A
// being p's position along the axis: the operand's calls for one element run
// from the right, and the elements are computed in ravel order. For an
// associative primitive, R[p] is R[p-pitch] f x[p], one call each. The
// return of a call takes the same way as a resumption.
void quadratic_pass(bool resumed) {
    for (;;) {
        pocket* f = si_top();
        if (resumed) {
            resumed = false;
            release_register(Larg);
            if (!Rslt.pocket) signal_error(ERR_VALUE, 0, 0, "op", 2125);
            release_register(Rarg);
            Rarg.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
        } else {
            if (of_plain(f, SW_P) >= of_plain(f, SW_N)) break;
            if (of_plain(f, SW_K) == NOT_STARTED) {
                interrupt_poll("op", __LINE__);
                release_register(Rarg);
                array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), of_plain(f, SW_P));
                f = si_top();
                of_plain(f, SW_K) = 0;
            }
        }
        f = si_top();
        uint64_t p = of_plain(f, SW_P), k = of_plain(f, SW_K), pitch = of_plain(f, SW_PITCH);
        uint64_t position = (p % of_plain(f, SW_BLOCK)) / pitch;
        bool linear = of_plain(f, SW_LINEAR);
        if (k < (linear && position ? 1 : position)) {
            of_plain(f, SW_K) = ++k;
            release_register(Larg);
            if (linear) {
                // the previous result along the axis is the left argument
                word prev = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))))[p - pitch];
                if (is_pocket_word(prev)) add_ref(as_pocket(prev));
                Larg.pocket = prev;
            } else {
                array_item_at(&Larg.pocket, as_pocket(of_ref(f, 3)), p - k * pitch);
            }
            f = si_top();
            apply_frame_operand(f);
            resumed = true;
            continue;
        }
        word* items = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
        items[p] = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        of_plain(f, SW_P) = p + 1;
        of_plain(f, SW_K) = NOT_STARTED;
    }
    pocket* f = si_top();
    result_expected = uint8_t(of_plain(f, SW_WANTED));
    operator_finish(0);
}

bool is_char_array(pocket* a) { return element_type_table[pocket_type(a)].class_bits & ETC_CHAR; }

}  // namespace

void scan_apply(int resuming, unsigned code, int axis_in) {
    if (resuming) {
        quadratic_pass(true);
        return;
    }
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, "op", 1975);
    if (Larg.pocket) signal_error(ERR_SYNTAX, 24, 0, "op", 1978);
    unsigned axis = axis_in >= 0 ? unsigned(axis_in) : single_axis_index(code == TK_SLOPE);
    bool array = is_pocket_word(Rarg.pocket) && pocket_is_array(as_pocket(Rarg.pocket));
    if (!array) {
        if (is_space_value(Rarg.pocket)) return result_is_argument();
        signal_error(ERR_DOMAIN, 0, 0, "op", 1567);
    }
    pocket* a = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(a);
    uint64_t n = pocket_element_count(a);
    if (n < 2 || rank == 0 || a->w[axis] == 1) return result_is_argument();
    scan_geometry g{n, 1, 0};
    for (unsigned k = axis + 1; k < rank; k++) g.pitch *= a->w[k];
    g.block = g.pitch * a->w[axis];

    word operand = tp_word(PFUNCTION, TP_LEFT);
    if (operand < SMALL_CODE_LIMIT && pocket_kind_of(a) == KIND_SIMPLE_ARRAY) {
        unsigned op = unsigned(operand);
        // the arithmetic functions have element kernels, which take no characters
        if (op >= TK_PLUS && op <= TK_AND && op != TK_TILDE && is_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, "op", 2021);
        // the comparisons scan in one pass only on Boolean data: 0s and 1s of
        // a wider type are narrowed first
        if (op >= TK_NOR && op <= TK_NOT_EQUAL && pocket_type(a) != ET_BOOLEAN &&
            (element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
            squeeze_array(a);
        pocket* z = nullptr;
        if (scan_boolean_kernel(op, g, &z) || scan_typed_kernel(op, g, &z) || scan_pairwise_kernel(op, g, &z) ||
            scan_equality_kernel(op, g, &z)) {
            release_register(Rslt);
            Rslt.pocket = as_word(z);
            Rslt.accessor = 0;
            operator_finish(1);
            return;
        }
    }

    // the associative primitives go left to right over simple numbers, one
    // call per element; nested items keep the pairwise order of their errors
    pocket* x = as_pocket(Rarg.pocket);
    bool associative = (operand == TK_PLUS || operand == TK_TIMES || operand == TK_UPSTILE ||
                        operand == TK_DOWNSTILE || operand == TK_OR || operand == TK_AND) &&
                       pocket_kind_of(x) == KIND_SIMPLE_ARRAY &&
                       (element_type_table[pocket_type(x)].class_bits & ETC_NUMERIC);
    uint8_t wanted = result_expected;
    result_accessor.rank = rank;
    for (unsigned k = 0; k < rank; k++) result_accessor.shape[k] = as_pocket(Rarg.pocket)->w[k];
    operator_result_begin(code, SCAN_REFS + SW_WORDS, SCAN_REFS);
    pocket* f = si_top();
    of_plain(f, SW_P) = 0;
    of_plain(f, SW_K) = NOT_STARTED;
    of_plain(f, SW_N) = g.n;
    of_plain(f, SW_PITCH) = g.pitch;
    of_plain(f, SW_BLOCK) = g.block;
    of_plain(f, SW_WANTED) = wanted;
    of_plain(f, SW_LINEAR) = associative;
    result_expected = 1;
    quadratic_pass(false);
}
