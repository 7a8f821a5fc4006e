// Function inverse (f⍣¯1): an inverse request is a ⍣ token pocket whose
// request kind (flag bits 8-10) says what to solve. The dispatcher replaces
// f by a function that computes the answer, applies it and, where that answer
// is not exact, applies f to it and requires the argument back. Functions
// without a closed inverse that are built from numeric primitives are solved
// by a Newton iteration.
//
// Everything runs in one operator frame so that an inner call that leaves
// through the machine (a dfn, a text) comes back to the step it was in. The
// functions built along the way are kept in the frame's slots, never in C
// locals across an allocation.
#include <cstring>
#include <initializer_list>
#include "accessor.h"
#include "arrutil.h"
#include "dfn.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "inverse.h"
#include "inverse_rules.h"
#include "magicdfn.h"
#include "match.h"
#include "op.h"
#include "quadvfi.h"
#include "root.h"
#include "si.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

namespace inv {

const char SRC[] = "inverse";

pocket* frame() { return operator_frame_top(TK_POWER_OP); }

// One number of a simple numeric array (the array does not move).
double num_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) return static_cast<const double*>(pocket_data(p))[i];
    return double(element_int(pocket_data(p), t, i));
}
word& slot(unsigned i) { return of_ref(frame(), i); }
word& plain(unsigned j) { return of_plain(frame(), j); }

void set_slot(unsigned i, word v) {
    word old = slot(i);
    slot(i) = v;
    release_slot(&old);
}

word value_of(operand s) { return s < 0 ? counted_word(slot(unsigned(-s))) : word(s); }

// A closed token pocket of the code with the operands given, into slot dst.
void build(unsigned dst, word code, operand left, operand right) {
    pocket* p = token_pocket_new(code);
    p->flags |= TP_CLOSED_FLAG;
    pword(p, TP_LEFT) = value_of(left);
    pword(p, TP_RIGHT) = value_of(right);
    set_slot(dst, as_word(p));
}

// An inverse request for the function given, of the kind given, into dst.
void build_request(unsigned dst, operand f, unsigned kind) {
    build(dst, TK_POWER_OP, f, 0);
    pocket* p = as_pocket(slot(dst));
    p->flags = (p->flags & ~TP_INVERSE_MASK) | (uint64_t(kind) << TP_INVERSE_SHIFT);
}

// Runs a function that returns at once (a primitive) and puts its value in dst.
void run_now(unsigned dst, operand fn, operand left, operand right) {
    Larg.pocket = value_of(left);
    Rarg.pocket = value_of(right);
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = value_of(fn);
    uint8_t wanted = result_expected;
    result_expected = 1;
    apply_function(0);
    result_expected = wanted;
    if (Larg.pocket) release_register(Larg);
    if (Rarg.pocket) release_register(Rarg);
    release_slot(&PFUNCTION);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
}

void put_value(unsigned dst, pocket* p) { set_slot(dst, as_word(p)); }

// The replacement: G applied to GL (or monadic) and GR, checked by f when
// check_kind is not 0 (1 f c ≡ ⍵; 2 ⍺ f c ≡ ⍵; 3 c f b ≡ y).
void replace(operand g, operand gl, operand gr, int check_kind) {
    // values first: the operands may name the slots being written
    word vg = value_of(g), vl = value_of(gl), vr = value_of(gr);
    set_slot(IS_G, vg);
    set_slot(IS_GL, vl);
    set_slot(IS_GR, vr);
    plain(IP_CHECK_KIND) = word(check_kind);
    plain(IP_STEP) = ST_APPLY;
}

// The answer is already made (in dst): checked like a replacement.
void answer_in(unsigned s, int check_kind) {
    replace(TK_RIGHT_TACK, 0, S(s), check_kind);
}

// Newton for F x ≡ y, started at x0.
void newton(operand fn, operand y, operand x0) {
    word vf = value_of(fn), vy = value_of(y), vx = value_of(x0);
    set_slot(IS_G, vf);
    set_slot(IS_TARGET, vy);
    set_slot(IS_CAND, vx);
    plain(IP_COUNT) = 0;
    plain(IP_STEP) = ST_NEWTON;
}

void newton_start_value(unsigned dst) {
    double x;
    memcpy(&x, &NEWTON_START_BITS, sizeof x);
    put_value(dst, float_scalar(x));
}

int migration_level() { return current_migration_level(); }

// ---- the function under a request ----

// Wrappers (code 0) stand for what they hold.
word unwrapped(word f) {
    while (is_token_pocket(f) && tp_word(f, TP_CODE) == 0 && !(as_pocket(f)->flags & TP_TRAIN_FLAG))
        f = tp_word(f, TP_LEFT);
    return f;
}

bool is_array_value(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }


bool built_from_primitives(word f) {
    f = unwrapped(f);
    if (!is_pocket_word(f)) return f != 0;
    if (is_array_value(f)) return true;
    if (!is_token_pocket(f)) return false;
    pocket* p = as_pocket(f);
    word code = pword(p, TP_CODE);
    if (p->flags & TP_TRAIN_FLAG) {
        for (int i : {TP_LEFT, TP_CODE, TP_RIGHT})
            if (pword(p, i) && !built_from_primitives(pword(p, i))) return false;
        return true;
    }
    if (code >= SMALL_CODE_LIMIT || code == 0) return false;
    if (inverse_request_kind(f)) return false;
    for (int i : {TP_LEFT, TP_RIGHT})
        if (pword(p, i) && !built_from_primitives(pword(p, i))) return false;
    return true;
}


[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, SRC, line); }

// ---- dfns with an inverse ----

bool dfn_is(word f, const char32_t* body) {
    if (!is_dfn_pocket(f)) return false;
    temps_node t;
    temps_push(&t, add_ref(as_pocket(f)));
    dfn_display_form(&t.pocket);
    pocket* text = as_pocket(t.pocket);
    bool same = is_pocket_word(t.pocket) && pocket_is_array(text) &&
                (element_type_table[pocket_type(text)].class_bits & ETC_CHAR);
    if (same) {
        uint64_t n = pocket_element_count(text), j = 0;
        for (uint64_t i = 0; i < n && same; i++) {
            uint32_t c = element_char(pocket_data(text), pocket_type(text), i);
            if (c == ' ') continue;
            same = body[j] && c == uint32_t(body[j]);
            j++;
        }
        same = same && !body[j];
    }
    temps_pop(&t);
    release_slot(&t.pocket);
    return same;
}

}  // namespace inv

namespace {

using namespace inv;

// ---- choosing the replacement ----

void choose(unsigned kind) {
    word f = unwrapped(tp_word(slot(IS_REQUEST), TP_LEFT));
    if (kind == 3 && is_token_pocket(f) && tp_word(f, TP_CODE) == TK_POWER_OP && !inverse_request_kind(f) &&
        !(as_pocket(f)->flags & TP_TRAIN_FLAG))
        form_without_rule();
    set_slot(IS_CHECK, counted_word(f));
    if (is_token_pocket(f)) return derived_rule(kind);
    // the idioms {⍵} {⍺⍵} {⍺} invert as the dfns they stand for
    if (is_dfn_pocket(f) || (f >= TK_IDIOM_BASE && f < TK_FUNCTION_POCKET)) {
        if (kind != 3 && (f == TK_IDIOM_BASE + 6 || dfn_is(D(), U"{⍵}"))) return replace(TK_RIGHT_TACK, kind == 1 ? 0 : S(IS_ALPHA), S(IS_OMEGA), 0);
        bool pair = f == TK_IDIOM_BASE + 7 || dfn_is(D(), U"{⍺⍵}");
        bool ml2 = migration_level() >= 2;
        if (kind == 2 && pair) {
            run_now(IS_S1, TK_CIRCLE_STILE, 0, S(IS_OMEGA));
            run_now(IS_S1, ml2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(IS_S1));
            return answer_in(IS_S1, 2);
        }
        if (kind == 3 && pair) {
            run_now(IS_S1, ml2 ? TK_UP_ARROW : TK_RIGHT_SHOE, 0, S(IS_ALPHA));
            return answer_in(IS_S1, 3);
        }
        if (kind == 3 && (f == TK_IDIOM_BASE + 5 || dfn_is(D(), U"{⍺}"))) return replace(S(IS_CHECK), S(IS_ALPHA), S(IS_OMEGA), 0);
        domain(kind == 1 ? 360 : kind == 2 ? 522 : 871);
    }
    f = D();
    if (is_pocket_word(f)) domain(kind == 1 ? 360 : kind == 2 ? 522 : 871);
    if (kind == 1) return monadic_primitive(f);
    if (kind == 2) return right_primitive(f);
    left_primitive(f);
}

// ---- the steps ----

void call(unsigned fn, word left, word right) {
    Larg.pocket = left;
    Rarg.pocket = right;
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = counted_word(slot(fn));
    result_expected = 1;
}

void take_result(unsigned dst) {
    if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_VALUE, 22, 0, "op", 3434);
    if (Larg.pocket) release_register(Larg);
    if (Rarg.pocket) release_register(Rarg);
    release_slot(&PFUNCTION);
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    set_slot(dst, r);
}

// The answer in slot src is the result; the frame goes.
void finish(unsigned src) {
    word r = slot(src);
    slot(src) = 0;
    release_register(Rslt);
    Rslt.pocket = r;
    result_expected = uint8_t(plain(IP_WANTED));
    operator_frame_pop();
}

void run(int returned) {
    for (;;) {
        word step = plain(IP_STEP);
        if (returned) {
            returned = 0;
            switch (step) {
                case ST_AFTER_G: {
                    take_result(IS_CAND);
                    int check = int(plain(IP_CHECK_KIND));
                    if (!check) return finish(IS_CAND);
                    unsigned kind = unsigned(check);
                    plain(IP_STEP) = ST_AFTER_CHECK;
                    if (kind == 1) call(IS_CHECK, 0, counted_word(slot(IS_CAND)));
                    else if (kind == 2) call(IS_CHECK, counted_word(slot(IS_ALPHA)), counted_word(slot(IS_CAND)));
                    else call(IS_CHECK, counted_word(slot(IS_CAND)), counted_word(slot(IS_OMEGA)));
                    returned = 1;
                    apply_function(0);
                    continue;
                }
                case ST_AFTER_CHECK: {
                    take_result(IS_FX);
                    unsigned target = plain(IP_CHECK_KIND) == 3 ? IS_ALPHA : IS_OMEGA;
                    if (!arrays_match(as_pocket(slot(IS_FX)), as_pocket(slot(target)))) domain(1389);
                    return finish(IS_CAND);
                }
                case ST_NEWTON_FX: {
                    take_result(IS_FX);
                    if (arrays_match(as_pocket(slot(IS_FX)), as_pocket(slot(IS_TARGET)))) return finish(IS_CAND);
                    put_value(IS_S1, float_scalar(NEWTON_STEP));
                    run_now(IS_S1, TK_PLUS, S(IS_CAND), S(IS_S1));
                    plain(IP_STEP) = ST_NEWTON_FH;
                    call(IS_G, 0, counted_word(slot(IS_S1)));
                    returned = 1;
                    apply_function(0);
                    continue;
                }
                case ST_NEWTON_FH: {
                    // x - (f x - y) × h ÷ (f (x+h) - f x)
                    take_result(IS_S1);
                    run_now(IS_S1, TK_MINUS, S(IS_S1), S(IS_FX));
                    put_value(IS_S2, float_scalar(NEWTON_STEP));
                    run_now(IS_S1, TK_DIVIDE, S(IS_S2), S(IS_S1));
                    run_now(IS_S2, TK_MINUS, S(IS_FX), S(IS_TARGET));
                    run_now(IS_S1, TK_TIMES, S(IS_S2), S(IS_S1));
                    run_now(IS_CAND, TK_MINUS, S(IS_CAND), S(IS_S1));
                    plain(IP_COUNT) = plain(IP_COUNT) + 1;
                    plain(IP_STEP) = ST_NEWTON;
                    continue;
                }
                case ST_SCAN_AFTER: {
                    take_result(IS_CAND);
                    plain(IP_J) = plain(IP_J) + 1;
                    plain(IP_STEP) = ST_SCAN_NEXT;
                    continue;
                }
                default: system_error(11);
            }
        }
        switch (step) {
            case ST_APPLY:
                plain(IP_STEP) = ST_AFTER_G;
                call(IS_G, counted_word(slot(IS_GL)), counted_word(slot(IS_GR)));
                returned = 1;
                apply_function(0);
                continue;
            case ST_NEWTON:
                if (plain(IP_COUNT) >= NEWTON_LIMIT) domain(2676);
                interrupt_poll(SRC, 2676);
                plain(IP_STEP) = ST_NEWTON_FX;
                call(IS_G, 0, counted_word(slot(IS_CAND)));
                returned = 1;
                apply_function(0);
                continue;
            case ST_SCAN_NEXT: {
                word i = plain(IP_COUNT);
                if (i >= plain(IP_N)) return finish(IS_S2);
                if (plain(IP_J) == i) {
                    // xᵢ found: onto the list, and on to yᵢ₊₁
                    run_now(IS_S1, TK_LEFT_SHOE, 0, S(IS_CAND));
                    run_now(IS_S2, TK_COMMA, S(IS_S2), S(IS_S1));
                    plain(IP_COUNT) = ++i;
                    plain(IP_J) = 0;
                    if (i >= plain(IP_N)) return finish(IS_S2);
                    pick_item(IS_CAND, IS_OMEGA, i);
                }
                interrupt_poll(SRC, 1887);
                pick_item(IS_S1, IS_S2, plain(IP_J));
                plain(IP_STEP) = ST_SCAN_AFTER;
                call(IS_G, counted_word(slot(IS_S1)), counted_word(slot(IS_CAND)));
                returned = 1;
                apply_function(0);
                continue;
            }
            default: system_error(11);
        }
    }
}

}  // namespace

unsigned inverse_request_kind(word f) {
    if (!is_token_pocket(f) || tp_word(f, TP_CODE) != TK_POWER_OP) return 0;
    return unsigned((as_pocket(f)->flags & TP_INVERSE_MASK) >> TP_INVERSE_SHIFT);
}

bool inverse_frame_on_top() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_MISC && frame_kind(f) == TK_POWER_OP && pword(f, 4) >= IS_REFS &&
           inverse_request_kind(of_ref(f, IS_REQUEST));
}

word inverse_request_new(word f, unsigned kind) {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = f;
    pocket* p = token_pocket_new(TK_POWER_OP);
    temps_pop(&hold);
    p->flags |= TP_CLOSED_FLAG | (uint64_t(kind) << TP_INVERSE_SHIFT);
    pword(p, TP_LEFT) = hold.pocket;
    return as_word(p);
}

void inverse_dispatch(int resuming, unsigned kind) {
    if (resuming) return run(1);
    if (kind < 1 || kind > 3) kind = 1;
    // a request applied with the other valence serves that valence
    bool dyadic = is_pocket_word(Larg.pocket);
    if (kind == 1 && dyadic) kind = 2;
    if (kind != 1 && !dyadic) kind = 1;
    pocket* f = operator_frame_push(TK_POWER_OP, IS_REFS, IP_PLAIN);
    of_ref(f, IS_REQUEST) = PFUNCTION;  // the references move in
    PFUNCTION = 0;
    of_ref(f, IS_OMEGA) = Rarg.pocket;
    of_ref(f, IS_ALPHA) = Larg.pocket;
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    of_plain(f, IP_KIND) = kind;
    of_plain(f, IP_WANTED) = result_expected;
    choose(kind);
    run(0);
}

