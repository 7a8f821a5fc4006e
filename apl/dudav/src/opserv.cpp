// Services the operator bodies share: the function-or-value test of an
// operand, the start and finish of an operator's result, and the choice of a
// scalar kernel for an operator that drives the element kernels itself.
#include <cstring>
#include "op.h"
#include "arith.h"
#include "error.h"
#include "evaluator.h"
#include "fpstatus.h"
#include "heap.h"
#include "arrutil.h"
#include "decquad.h"
#include "replicate.h"
#include "reduce.h"
#include "si.h"
#include "structural.h"

int operand_is_value(word value, int strict) {
    if (value == 0) signal_error(ERR_SYNTAX, 0, 0, "op", 4630);
    while (is_token_pocket(value) && tp_word(value, TP_CODE) == 69) value = tp_word(value, TP_LEFT);
    if (value < SMALL_CODE_LIMIT) return 0;
    pocket* p = as_pocket(value);
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_TOKEN_POCKET) return 0;
    if (kind == KIND_INTERP_RECORD && ((p->flags >> 4) & 0xFF) == 0x14) return 0;  // dfn
    if (kind == KIND_EIGHT_REF) {                                                // defined function
        if (p->flags & 0x1800) return 1;
        return strict && !(p->flags & 0x40) ? 1 : 0;
    }
    return 1;
}

int64_t item_loop_next(unsigned code, int returned, unsigned index, unsigned count) {
    pocket* f = operator_frame_top(code);
    if (returned) {
        word* slots = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
        slots[of_plain(f, index)] = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        if (++of_plain(f, index) >= of_plain(f, count)) return -1;
    }
    uint64_t i = of_plain(f, index);
    if (of_ref(f, 4)) {
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), i);
        f = operator_frame_top(code);
    }
    array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), i);
    return int64_t(i);
}

void apply_frame_operand(pocket* frame) {
    word operand = tp_word(of_ref(frame, 1), TP_LEFT);
    if (is_pocket_word(operand)) add_ref(as_pocket(operand));
    PFUNCTION = operand;
    apply_function(0);
}

void operator_finish(int release_only) {
    if (release_only) {
        release_register(Larg);
        release_slot(&PFUNCTION);
        release_register(Rarg);
        return;
    }
    pocket* f = si_top();
    word r = of_ref(f, 2);
    of_ref(f, 2) = 0;
    release_register(Rslt);
    Rslt.pocket = r;
    operator_frame_pop();
    pocket* a = as_pocket(Rslt.pocket);
    uint64_t n = pocket_rank(a) ? 1 : 1;
    for (unsigned k = 0; k < pocket_rank(a); k++) n *= a->w[k];
    word* d = static_cast<word*>(pocket_data(a));
    uint64_t slots = n ? n : 1, present = 0;
    for (uint64_t i = 0; i < slots; i++) present += d[i] != 0;
    if (present == slots) {
        if (n == 0) operator_empty_prototype();
        nested_content_kind(&Rslt.pocket);
        return;
    }
    release_register(Rslt);
    if (present && result_expected) signal_error(ERR_VALUE, 0, 0, "op", 4581);
}

void operator_empty_prototype() {
    // the prototype slot holds the operand's value on the prototypes: that
    // value with zeros and blanks in its structure stands for it, which is
    // the prototype of its enclosure (not of its first item)
    pocket* a = as_pocket(Rslt.pocket);
    word* d = static_cast<word*>(pocket_data(a));
    if (!is_pocket_word(d[0])) return;
    push_hold_frame(&Rarg.pocket);
    d = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));  // the push may have moved it
    Rarg.accessor = 0;
    Rarg.pocket = d[0];
    d[0] = 0;
    temps_node hold;
    temps_push(&hold, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    enclose_array();
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    array_prototype();
    word proto = Rslt.pocket;
    Rslt.pocket = hold.pocket;
    temps_pop(&hold);
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0] = proto;
    release_register(Rarg);
    pop_hold_frame(&Rarg.pocket);
}

// Rslt, the item just made, replaces the argument in reference slot ref: a
// one-item vector, which the loops read at index 0.
static void keep_empty_item(unsigned code, unsigned ref) {
    pocket* v = pocket_alloc(ET_NESTED, 1, 1);
    static_cast<word*>(pocket_data(v))[0] = Rslt.pocket;  // the count moves in
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    pocket* f = operator_frame_top(code);
    word old = of_ref(f, ref);
    of_ref(f, ref) = as_word(v);
    release_slot(&old);
}

void empty_operand_items(unsigned code, unsigned state, bool resumed) {
    pocket* f = operator_frame_top(code);
    word making = resumed ? of_plain(f, state) : EMPTY_MAKING_RIGHT;
    for (;;) {
        unsigned ref = making == EMPTY_MAKING_RIGHT ? 3 : 4;
        if (!resumed) {
            of_plain(f, state) = making;
            release_register(Rslt);
            array_item_at(&Rslt.pocket, as_pocket(of_ref(f, ref)), 0);
            prototype_instances();
        }
        resumed = false;
        keep_empty_item(code, ref);
        f = operator_frame_top(code);
        if (making == EMPTY_MAKING_LEFT || !of_ref(f, 4)) break;
        making = EMPTY_MAKING_LEFT;
    }
    of_plain(f, state) = 0;
}

void operator_result_begin(unsigned kind, unsigned words, unsigned refs) {
    // made with every item zero
    pocket* r = pocket_alloc_shaped(ET_NESTED, result_accessor.rank, result_accessor.shape);
    temps_node hold;
    temps_push(&hold, r);
    unsigned plain = words > refs ? words - refs : 0;
    pocket* f = operator_frame_push(kind, refs, plain);
    temps_pop(&hold);
    of_ref(f, 1) = PFUNCTION;
    PFUNCTION = 0;
    of_ref(f, 2) = hold.pocket;
    of_ref(f, 3) = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    if (refs >= 4) {
        of_ref(f, 4) = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
    }
}

uint32_t axis_mask(unsigned count, const uint32_t* axes) {
    uint32_t mask = 0;
    for (unsigned i = count; i-- > 0;) {
        if (mask & (1u << axes[i])) signal_error(ERR_INDEX, 39, 0, "op", 1370);
        mask |= 1u << axes[i];
    }
    return mask;
}

// ---- the identity of a reduction over an empty axis ----
namespace {
enum identity_kind { ID_NONE, ID_ZERO, ID_ONE, ID_MIN_FLOAT, ID_MAX_FLOAT, ID_EMPTY };
identity_kind identity_of(word code) {
    switch (code) {
        case TK_PLUS: case TK_MINUS: case TK_STILE: case TK_OR: case TK_LESS: case TK_GREATER:
        case TK_NOT_EQUAL: case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_ENCODE: return ID_ZERO;
        case TK_TIMES: case TK_DIVIDE: case TK_STAR: case TK_BANG: case TK_AND: case TK_LESS_EQ:
        case TK_EQUAL: case TK_GREAT_EQ: case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR:
            return ID_ONE;
        case TK_UPSTILE: return ID_MIN_FLOAT;
        case TK_DOWNSTILE: return ID_MAX_FLOAT;
        case TK_DOWN_SHOE: return ID_EMPTY;
        default: return ID_NONE;
    }
}
}  // namespace

namespace {
bool is_array_value(word w) { return is_pocket_word(w) && pocket_is_array(as_pocket(w)); }
word take_rslt() {
    word w = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    return w;
}

// The identity as an item: a scalar, or the enclosed empty vector for ∪.
pocket* identity_item(identity_kind id) {
    switch (id) {
        case ID_ONE: return add_ref(shared_one());
        case ID_MIN_FLOAT:
        case ID_MAX_FLOAT: {
            if (float_representation_now() == 1287) {
                decQuad v = dq_from_string("9.999999999999999999999999999999999E6144");
                if (id == ID_MIN_FLOAT) v = dq_minus(v);
                return decf_scalar(&v);
            }
            return float_scalar(id == ID_MIN_FLOAT ? -1.7976931348623157e308 : 1.7976931348623157e308);
        }
        case ID_EMPTY: {
            pocket* b = pocket_alloc(ET_NESTED, 0, 1);
            static_cast<word*>(pocket_data(b))[0] = as_word(add_ref(shared_empty_numeric()));
            return b;
        }
        default: return add_ref(shared_zero());
    }
}

// Rarg (consumed): a part of the argument's prototype. Rslt: the same
// structure, each simple array turned into one of its shape whose items are
// the identity held in node id, each other leaf the identity itself.
void identity_like(temps_node* id) {
    if (!is_array_value(Rarg.pocket)) {
        release_register(Rarg);
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(as_pocket(id->pocket)));
        return;
    }
    pocket* a = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(a);
    uint64_t shape[15];
    memcpy(shape, a->w, r * 8);
    if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY) {
        release_register(Rarg);
        Rarg.pocket = as_word(add_ref(as_pocket(id->pocket)));
        reshape_array(r, shape, PROTO_KEEP);
        release_register(Rarg);
        return;
    }
    uint64_t n = 1;
    for (unsigned k = 0; k < r; k++) n *= shape[k];
    temps_node src, out;
    temps_push(&src, a);
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    pocket* z = pocket_alloc_shaped(ET_NESTED, r, shape);
    word* d = static_cast<word*>(pocket_data(z));
    for (uint64_t i = 0; i < (n ? n : 1); i++) d[i] = 0;
    temps_push(&out, z);
    // an empty part keeps its prototype in its one stored item
    for (uint64_t i = 0; i < (n ? n : 1); i++) {
        array_item_at(&Rarg.pocket, as_pocket(src.pocket), i);
        identity_like(id);
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = take_rslt();
    }
    nested_content_kind(&out.pocket);
    temps_pop(&out);
    temps_pop(&src);
    release_slot(&src.pocket);
    Rslt.pocket = out.pocket;
    Rslt.accessor = 0;
}
}  // namespace

void reduction_identity_result(word operand) {
    result_accessor.target_type = ET_NESTED;
    // the shape is kept here: the structural routines below reuse the accessor
    unsigned rank = result_accessor.rank;
    uint64_t shape[15];
    memcpy(shape, result_accessor.shape, rank * 8);
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; k++) n *= shape[k];
    identity_kind id = ID_ZERO;
    bool joins = false;
    if (n) {
        for (;;) {
            word c = function_code(operand);
            if (is_token_pocket(operand) && c == TK_AXIS) {
                if (axis_register) signal_error(ERR_SYNTAX, 0, 0, "op", 4794);
                word ax = tp_word(operand, TP_RIGHT);
                if (is_pocket_word(ax)) add_ref(as_pocket(ax));
                axis_register = ax;
                operand = tp_word(operand, TP_LEFT);
            } else if (is_token_pocket(operand) && (c == 0 || c == 69)) {
                operand = tp_word(operand, TP_LEFT);
            } else {
                break;
            }
        }
        joins = operand == TK_COMMA || operand == TK_COMMA_BAR;
        if (!joins) {
            id = operand < SMALL_CODE_LIMIT ? identity_of(operand) : ID_NONE;
            if (id == ID_NONE) signal_error(ERR_DOMAIN, 0, 0, "op", 4883);
        }
        if (axis_register) signal_error(ERR_DOMAIN, 0, 0, "op", 4887);
    }
    bool nested = is_array_value(Rarg.pocket) && pocket_type(as_pocket(Rarg.pocket)) == ET_NESTED;
    release_register(Rslt);
    array_prototype();
    release_register(Rarg);
    Rarg.pocket = take_rslt();
    if (n == 0) {
        // no items: an empty result whose prototype is the argument's
        pocket* z = pocket_alloc_shaped(ET_NESTED, rank, shape);
        static_cast<word*>(pocket_data(z))[0] = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        Rslt.pocket = as_word(z);
        Rslt.accessor = 0;
    } else {
        if (joins) {
            // the prototype with no items along the joined axis
            if (!is_array_value(Rarg.pocket)) {
                enclose_array();
                Rarg.pocket = take_rslt();
            }
            release_register(Larg);
            Larg.pocket = as_word(add_ref(shared_zero()));
            replicate_expand_axis(-1, operand == TK_COMMA, 0, PROTO_KEEP);
            release_register(Larg);
            release_register(Rarg);
        } else if (nested) {
            temps_node idn;
            temps_push(&idn, identity_item(id));
            identity_like(&idn);
            temps_pop(&idn);
            release_slot(&idn.pocket);
        } else {
            release_register(Rarg);
            release_register(Rslt);
            Rslt.pocket = as_word(identity_item(id));
        }
        temps_node item;
        temps_push(&item, as_pocket(take_rslt()));
        pocket* z = pocket_alloc_shaped(ET_NESTED, rank, shape);
        word* d = static_cast<word*>(pocket_data(z));
        for (uint64_t i = 0; i < n; i++) d[i] = as_word(add_ref(as_pocket(item.pocket)));
        temps_pop(&item);
        release_slot(&item.pocket);
        Rslt.pocket = as_word(z);
        Rslt.accessor = 0;
    }
    nested_content_kind(&Rslt.pocket);
    release_register(Larg);
    release_slot(&PFUNCTION);
    release_register(Rarg);
}

// The exact sum of a simple vector is the whole-array sum's own routine: one
// accumulator discipline for every caller.
unsigned vector_sum(unsigned type, uint64_t count, const void* first, void* cell16) {
    return sum_elements(type, count, first, cell16);
}

// ---- entry wrappers and the int64 widening ----
void reduce_along_axis(unsigned axis) { reduce_apply(0, TK_SLASH, int(axis)); }

void scan_along_axis(unsigned axis, word argument) {
    release_register(Rarg);
    Rarg.pocket = argument;
    scan_apply(0, TK_SLOPE, int(axis));
}

void result_to_int64() {
    if (!is_pocket_word(Rslt.pocket)) return;
    pocket* p = as_pocket(Rslt.pocket);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return;
    unsigned t = pocket_type(p);
    if (t != ET_INT64) {
        if (!(element_type_table[t].class_bits & ETC_NUMERIC)) return;
        unsigned r = pocket_rank(p);
        uint64_t shape[15];
        memcpy(shape, p->w, r * sizeof(uint64_t));
        uint64_t n = shape_product_checked(r, shape);
        temps_node z;
        temps_push(&z, pocket_alloc_shaped(ET_INT64, r, shape));
        // a non-whole or complex element is the conversion's own error
        accessor a;
        acc_init_target(&a, &Rslt.pocket, ET_INT64);
        int64_t* d = static_cast<int64_t*>(pocket_data(as_pocket(z.pocket)));
        for (uint64_t i = 0; i < n; i++) {
            a.routine(&a);
            d[i] = a.value.i64;
        }
        temps_pop(&z);
        release_register(Rslt);
        Rslt.pocket = z.pocket;
        p = as_pocket(Rslt.pocket);
    }
    // the store takes it as it is: nothing narrows it again
    p->flags |= FLAG_SQUEEZED;
}
