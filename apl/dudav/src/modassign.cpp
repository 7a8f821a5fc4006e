// Modified assignment, target f← value: f runs between the target's current
// value and the value, and the result is assigned back. f may be any
// function, so a call may leave through the machine: the step and counters
// live in the operator frame and every call resumes here.
#include <cstring>
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "indexassign.h"
#include "names.h"
#include "op.h"
#include "si.h"
#include "structural.h"

static const char* const SOURCE = "op";
constexpr unsigned CODE_MODIFIED = 58;
constexpr int MSG_INVALID = 7, MSG_NAMECLASS = 6;

// Frame words: references 1 the derived function, 2 the target, 3 the
// value, 4 the working copy of an indexed target; plain 0 the step, 1 the
// item reached, 2 the item count, 3 whether the value is wanted.
enum : unsigned { MR_FN = 1, MR_TARGET = 2, MR_VALUE = 3, MR_WORK = 4, MR_REFS = 4 };
enum : unsigned { MP_STEP = 0, MP_ITEM = 1, MP_COUNT = 2, MP_WANTED = 3, MP_WORDS = 4 };
enum : word { STEP_NAME = 1, STEP_WHOLE = 2, STEP_ITEM = 3, STEP_STRAND = 4 };

static pocket* frame() { return operator_frame_top(CODE_MODIFIED); }
static void clear_register(reg_slot& r) { r.pocket = r.cursor = r.accessor = 0; }
static uint64_t count_of(pocket* p) { return shape_product_checked(pocket_rank(p), p->w); }
static unsigned kind_of(word v) { return is_pocket_word(v) ? pocket_kind_of(as_pocket(v)) : 16; }

static void set_register(reg_slot& r, word v) {
    release_register(r);
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    r.pocket = v;
}

// f between Larg and Rarg; returns when f did not leave through the machine.
static void call_f(word step) {
    pocket* f = frame();
    of_plain(f, MP_STEP) = step;
    word g = tp_word(of_ref(f, MR_FN), TP_LEFT);
    release_slot(&PFUNCTION);
    if (is_pocket_word(g)) add_ref(as_pocket(g));
    PFUNCTION = g;
    apply_function(0);
}

// The result of f goes to a target through the ordinary assignment.
static void assign_back(word target) {
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    clear_register(Rslt);
    set_register(Larg, target);
    uint8_t wanted = value_wanted_flag;
    value_wanted_flag = 0;
    iass_assign(0);
    value_wanted_flag = wanted;
    release_register(Rslt);
    release_register(Rarg);
}

static pocket* name_value_for_call(pocket* node) {
    unsigned c = sn_class(node);
    if (c == NC_UNDEFINED || (c == NC_VARIABLE && !is_pocket_word(sn_value(node))))
        signal_error(ERR_VALUE, 0, 0, SOURCE, 6247);
    return as_pocket(target_current_value(node));
}

static void finish() {
    pocket* f = frame();
    bool wanted = of_plain(f, MP_WANTED);
    word v = of_ref(f, MR_VALUE);
    of_ref(f, MR_VALUE) = 0;
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
    Rslt.pocket = v;
    operator_frame_pop();
    if (!wanted) release_register(Rslt);
    parse_is_assign_token();
}

// ---- indexed targets ----
static bool scalar_primitive(word g) { return g >= TK_PLUS && g <= TK_NOT_EQUAL && g != TK_COMMENT; }

static bool positions_unique(pocket* P, uint64_t n) {
    uint64_t k = count_of(P);
    const int64_t* p = static_cast<const int64_t*>(pocket_data(P));
    bool increasing = true;
    for (uint64_t i = 1; i < k && increasing; i++) increasing = p[i] > p[i - 1];
    if (increasing) return true;
    // one bit per element of the target; small enough for the stack only
    // when the target is small, so larger ones take the per-item path
    constexpr uint64_t BITMAP_LIMIT = 1 << 16;  // tuned: bits kept on the stack
    if (n > BITMAP_LIMIT) return false;
    uint64_t seen[BITMAP_LIMIT / 64] = {};
    for (uint64_t i = 0; i < k; i++) {
        uint64_t q = uint64_t(p[i] - 1);
        if (seen[q >> 6] >> (q & 63) & 1) return false;
        seen[q >> 6] |= uint64_t(1) << (q & 63);
    }
    return true;
}

// The target's items at the positions, in the positions' shape.
static void gather_items(pocket* T, pocket* P, word* out) {
    unsigned r = pocket_rank(P);
    pocket* g = pocket_alloc_shaped(ET_NESTED, r, P->w);
    uint64_t k = count_of(g);
    // empty slots until filled: the heap walkers may visit the array meanwhile
    memset(pocket_data(g), 0, (k ? k : 1) * sizeof(word));
    *out = as_word(g);
    for (uint64_t i = 0; i < k; i++) {
        word item = 0;
        pocket* t = as_pocket(target_current_value(as_pocket(pword(as_pocket(of_ref(frame(), MR_TARGET)), REF_NAME))));
        P = as_pocket(pword(as_pocket(of_ref(frame(), MR_TARGET)), REF_POSITIONS));
        array_item_at(&item, t, uint64_t(static_cast<int64_t*>(pocket_data(P))[i] - 1));
        static_cast<word*>(pocket_data(as_pocket(*out)))[i] = item;
    }
    if (k == 0) static_cast<word*>(pocket_data(as_pocket(*out)))[0] = as_word(add_ref(shared_zero()));
    (void)T;
    nested_content_kind(out);
}

static void item_loop(bool returned) {
    for (;;) {
        pocket* f = frame();
        if (returned) {
            // the result replaces the item of the working copy
            uint64_t i = of_plain(f, MP_ITEM);
            pocket* P = as_pocket(pword(as_pocket(of_ref(f, MR_TARGET)), REF_POSITIONS));
            int64_t p = static_cast<int64_t*>(pocket_data(P))[i];
            word* items = static_cast<word*>(pocket_data(as_pocket(of_ref(f, MR_WORK))));
            word old = items[p - 1];
            items[p - 1] = Rslt.pocket;
            clear_register(Rslt);
            release_slot(&old);
            of_plain(f, MP_ITEM) = i + 1;
        }
        returned = true;
        f = frame();
        uint64_t i = of_plain(f, MP_ITEM);
        if (i >= of_plain(f, MP_COUNT)) break;
        pocket* P = as_pocket(pword(as_pocket(of_ref(f, MR_TARGET)), REF_POSITIONS));
        int64_t p = static_cast<int64_t*>(pocket_data(P))[i];
        release_register(Larg);
        release_register(Rarg);
        // the working copy is read again for every item: repeated positions accumulate
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, MR_WORK)), uint64_t(p - 1));
        array_item_at(&Rarg.pocket, as_pocket(of_ref(frame(), MR_VALUE)), i);
        call_f(STEP_ITEM);
    }
    // the working copy goes back under the name as a whole
    pocket* f = frame();
    word w = of_ref(f, MR_WORK);
    of_ref(f, MR_WORK) = 0;
    release_register(Rslt);
    Rslt.pocket = w;
    nested_content_kind(&Rslt.pocket);
    word node = pword(as_pocket(of_ref(frame(), MR_TARGET)), REF_NAME);
    assign_back(node);
    finish();
}

static void indexed_start() {
    pocket* f = frame();
    pocket* ref = as_pocket(of_ref(f, MR_TARGET));
    pocket* P = as_pocket(pword(ref, REF_POSITIONS));
    pocket* T = as_pocket(target_current_value(as_pocket(pword(ref, REF_NAME))));
    pocket* V = as_pocket(of_ref(f, MR_VALUE));
    uint64_t k = count_of(P);
    if (!pocket_is_array(V)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 5200);
    if (count_of(V) != 1) assign_shape_check(P, V);
    if (k == 0) {
        finish();
        return;
    }
    word g = tp_word(of_ref(f, MR_FN), TP_LEFT);
    if (scalar_primitive(g) && positions_unique(P, count_of(T))) {
        // one call of f for every selected item at once
        release_register(Larg);
        gather_items(T, P, &Larg.pocket);
        set_register(Rarg, of_ref(frame(), MR_VALUE));
        call_f(STEP_WHOLE);
        assign_back(of_ref(frame(), MR_TARGET));
        finish();
        return;
    }
    // a private nested copy receives the new items one by one, so a failing
    // call leaves the target as it was
    temps_node w;
    temps_push(&w, add_ref(T));
    if (pocket_kind_of(T) == KIND_SIMPLE_ARRAY) array_to_pointer_type(&w.pocket);
    else array_unshare(&w.pocket);
    temps_pop(&w);
    f = frame();
    of_ref(f, MR_WORK) = w.pocket;
    of_plain(f, MP_ITEM) = 0;
    of_plain(f, MP_COUNT) = k;
    item_loop(false);
}

// ---- name lists ----
static void strand_loop(bool returned) {
    for (;;) {
        pocket* f = frame();
        if (returned) {
            word node = static_cast<word*>(pocket_data(as_pocket(of_ref(f, MR_TARGET))))[of_plain(f, MP_ITEM)];
            assign_back(node);
            f = frame();
            of_plain(f, MP_ITEM)++;
        }
        returned = true;
        uint64_t i = of_plain(f, MP_ITEM);
        if (i >= of_plain(f, MP_COUNT)) break;
        word node = static_cast<word*>(pocket_data(as_pocket(of_ref(f, MR_TARGET))))[i];
        if (kind_of(node) != KIND_TREE_NODE) signal_error(ERR_NONCE, 0, 0, SOURCE, 5540);
        set_register(Larg, as_word(name_value_for_call(as_pocket(node))));
        release_register(Rarg);
        array_item_at(&Rarg.pocket, as_pocket(of_ref(frame(), MR_VALUE)), i);
        call_f(STEP_STRAND);
    }
    finish();
}

static void strand_start() {
    pocket* f = frame();
    uint64_t n = count_of(as_pocket(of_ref(f, MR_TARGET)));
    pocket* V = as_pocket(of_ref(f, MR_VALUE));
    if (pocket_is_array(V)) {
        if (pocket_rank(V) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 5538);
        uint64_t m = count_of(V);
        if (m != 1 && m != n) signal_error(ERR_LENGTH, 0, 0, SOURCE, 5536);
    }
    of_plain(f, MP_ITEM) = 0;
    of_plain(f, MP_COUNT) = n;
    strand_loop(false);
}

// ---- the body ----
void modified_assign_apply(int resuming) {
    if (resuming) {
        pocket* f = frame();
        switch (of_plain(f, MP_STEP)) {
        case STEP_NAME:
            assign_back(of_ref(f, MR_TARGET));
            finish();
            return;
        case STEP_WHOLE:
            assign_back(of_ref(f, MR_TARGET));
            finish();
            return;
        case STEP_ITEM: item_loop(true); return;
        case STEP_STRAND: strand_loop(true); return;
        default: system_error(11);
        }
    }
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, MSG_INVALID, 0, SOURCE, 5166);
    if (function_value_flag) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 5168);
    bool wanted = !statement_end_reached;
    pocket* f = operator_frame_push(CODE_MODIFIED, MR_REFS, MP_WORDS);
    of_ref(f, MR_FN) = PFUNCTION;
    PFUNCTION = 0;
    of_ref(f, MR_TARGET) = Larg.pocket;
    clear_register(Larg);
    of_ref(f, MR_VALUE) = Rarg.pocket;
    clear_register(Rarg);
    of_plain(f, MP_WANTED) = wanted;
    word target = of_ref(f, MR_TARGET);
    switch (kind_of(target)) {
    case KIND_TREE_NODE:
        set_register(Larg, as_word(name_value_for_call(as_pocket(target))));
        set_register(Rarg, of_ref(frame(), MR_VALUE));
        call_f(STEP_NAME);
        assign_back(of_ref(frame(), MR_TARGET));
        finish();
        return;
    case KIND_ASSIGN_REF: indexed_start(); return;
    case KIND_NESTED_ARRAY: strand_start(); return;
    case KIND_TOKEN_POCKET: signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5291);
    default: signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5315);
    }
}

// The monadic handler of ←: with a function on its left the arrow is the
// operator of modified assignment, like / with a function on its left.
void modified_assign_handler() {
    if (function_statement) signal_error(ERR_SYNTAX, 0, 0, "derived", 5166);
    pocket* p = token_pocket_new_from(&PFUNCTION);
    PFUNCTION = as_word(p);
    complete_derived();
}
