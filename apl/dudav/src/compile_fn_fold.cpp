// The compiler of traditional functions: folding constants, applying primitives to
// constant arguments while compiling and keeping the answers with the function.
#include "constants.h"
#include "evaluator.h"
#include "op.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "names.h"
#include "util.h"
#include "display.h"
#include "compile_fn_state.h"

namespace fn_compiler {

// The pointers into the function, read again after anything that allocates.
void refresh_function() {
    pocket* fn = as_pocket(C.hold->pocket);
    C.body = record_body(fn);
    C.names = record_name_list(fn);
    C.bytes = body_bytes(C.body);
}

// The array a constant node stands for (not counted).
pocket* constant_array(int x) {
    const xnode& v = C.nodes[x];
    if (v.kind == X_ZERO_ONE) return v.index ? shared_one() : shared_zero();
    if (v.index < C.name_count) return as_pocket(pocket_item(C.names, v.index));
    return as_pocket(pocket_item(as_pocket(C.added.pocket), (v.index - C.name_count)));
}
bool constant_kind(int x) { return x >= 0 && (C.nodes[x].kind == X_CONST || C.nodes[x].kind == X_ZERO_ONE); }

// The items of a simple integer scalar or vector of at most 15 items.
bool small_int_items(pocket* a, int64_t* out, unsigned& n) {
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_rank(a) > 1) return false;
    uint64_t count = pocket_element_count(a);
    if (count > 15) return false;
    n = unsigned(count);
    unsigned type = pocket_type(a);
    for (unsigned i = 0; i < n; i++) {
        if (type < ET_BOOLEAN || type > ET_INT32) return false;
        out[i] = element_as_integer(a, type, i);
    }
    return true;
}

// Whether f applied to these constants is folded: the primitives whose
// answer depends on nothing but their arguments (no ⎕IO, ⎕ML, ⎕CT), on
// values small enough to keep with the function.
bool foldable(unsigned f, pocket* left, pocket* right) {
    if (!pocket_is_array(right) || pocket_element_count(right) > MAX_FOLDED) return false;
    if (left && (!pocket_is_array(left) || pocket_element_count(left) > MAX_FOLDED)) return false;
    switch (f) {
    case TK_NOT_MATCH:
    case TK_TRANSPOSE:
    case TK_LEFT_SHOE: return !left;
    case TK_COMMA:
    case TK_COMMA_BAR:
    case TK_CIRCLE_STILE:
    case TK_CIRCLE_BAR: return true;
    case TK_RHO: {
        if (!left) return true;
        int64_t items[15];
        unsigned n;
        if (!small_int_items(left, items, n)) return false;
        uint64_t count = 1;
        for (unsigned i = 0; i < n; i++) {
            if (items[i] < 0) return false;
            count *= uint64_t(items[i]);
            if (count > MAX_FOLDED) return false;
        }
        return true;
    }
    default: return false;
    }
}

fast_jmp_buf* fold_point;
temps_node* fold_temps;
volatile uint32_t fold_error;
void fold_error_hook(uint32_t n) {
    temps_release_above(fold_temps);
    fold_error = n ? n : ERR_DOMAIN;
    fast_longjmp(*fold_point, 1);
}

// f applied to the constants, under a recovery point of its own: any error
// means no folding (the line then meets it when it runs). The answer in
// *out, counted; false when there is none.
bool evaluate_constant(unsigned f, pocket* left, pocket* right, word* out) {
    temps_node regs[5];
    temps_push(&regs[0], nullptr);
    temps_push(&regs[1], nullptr);
    temps_push(&regs[2], nullptr);
    temps_push(&regs[3], nullptr);
    temps_push(&regs[4], nullptr);
    regs[0].pocket = Larg.pocket, regs[1].pocket = Rarg.pocket, regs[2].pocket = Rslt.pocket;
    regs[3].pocket = PFUNCTION;
    Larg.pocket = Rarg.pocket = Rslt.pocket = 0;
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    PFUNCTION = 0;
    if (left) Larg.pocket = as_word(add_ref(left));
    Rarg.pocket = as_word(add_ref(right));
    fast_jmp_buf point;
    fast_jmp_buf* outer_point = fold_point;
    temps_node* outer_temps = fold_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    word token_offset = function_token_offset;
    const int64_t frames_at = si_frame_count;
    const auto wanted = result_expected;
    fold_point = &point;
    fold_temps = &regs[4];
    fold_error = 0;
    one_shot_error_hook = fold_error_hook;
    function_token_offset = 0;
    if (fast_setjmp(point) == 0) {
        PFUNCTION = f;
        apply_function(0);
        regs[4].pocket = Rslt.pocket;
        Rslt.pocket = 0;
    } else {
        while (si_frame_count > frames_at) pop_frame();
        result_expected = wanted;
        if (fold_error == ERR_INTERRUPT || fold_error > 1000) {
            // the interrupt is the session's: the walk takes it at its next check
            interrupt_requested = fold_error == ERR_INTERRUPT;
            *weak_interrupt_pending_flag = 1;
        }
    }
    one_shot_error_hook = outer_hook;
    fold_point = outer_point;
    fold_temps = outer_temps;
    function_token_offset = token_offset;
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    Larg.pocket = regs[0].pocket, Rarg.pocket = regs[1].pocket, Rslt.pocket = regs[2].pocket;
    PFUNCTION = regs[3].pocket;
    *out = regs[4].pocket;
    for (int i = 4; i >= 0; i--) temps_pop(&regs[i]);
    refresh_function();
    return *out && is_pocket_word(*out) && pocket_is_array(as_pocket(*out));
}

// Whether two entries are the same value for compiled code: the same
// array (equal constants are one), or derived functions of the same
// operator and operands.
bool same_entry(word a, word b) {
    if (a == b) return true;
    if (!is_pocket_word(a) || !is_pocket_word(b) || !is_token_pocket(a) || !is_token_pocket(b)) return false;
    return tp_word(a, TP_CODE) == tp_word(b, TP_CODE) &&
           (as_pocket(a)->flags & 0xFF) == (as_pocket(b)->flags & 0xFF) &&
           same_entry(tp_word(a, TP_LEFT), tp_word(b, TP_LEFT)) && same_entry(tp_word(a, TP_RIGHT), tp_word(b, TP_RIGHT));
}

// The index of the entry held by hold (its count stays there): the same
// entry of the name list or of those already added, else a new one (-1
// when there is no room).
int64_t entry_index(temps_node* hold) {
    refresh_function();
    for (uint64_t k = 0; k < C.name_count; k++)
        if (same_entry(pocket_item(C.names, k), hold->pocket)) return int64_t(k);
    pocket* added = is_pocket_word(C.added.pocket) ? as_pocket(C.added.pocket) : nullptr;
    uint64_t extra = added ? name_list_count(added) : 0;
    for (uint64_t k = 0; k < extra; k++)
        if (same_entry(pocket_item(added, k), hold->pocket)) return int64_t(C.name_count + k);
    if (extra >= MAX_ADDED || C.name_count + extra >= NAME_LIST_MAX || C.name_count + extra >= (1u << 19)) return -1;
    if (!added) {
        added = reinterpret_cast<pocket*>(getspace(3 + MAX_ADDED));
        added->ref_count = 1;
        added->flags = KIND_POCKET_LIST;
        C.added.pocket = as_word(added);
        refresh_function();
    }
    word v = hold->pocket;
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    pocket_item(added, extra) = v;
    added->flags = (added->flags & ~uint64_t(0xFFF0)) | (extra + 1) << 4;
    return int64_t(C.name_count + extra);
}

// The index a folded value is loaded by; the value's count is taken.
int64_t constant_index(word* value) {
    // equal constants are one array, as the tokeniser's are
    temps_node hold;
    temps_push(&hold, as_pocket(*value));
    *value = 0;
    pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(hold.pocket));
    if (node != constant_nil) {
        word shared = as_word(add_ref(as_pocket(pword(node, 5))));
        release_slot(&hold.pocket);
        hold.pocket = shared;
    }
    int64_t found = entry_index(&hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return found;
}

// The derived function x made as the executor makes it, into hold (its
// operands are primitives, constants and such derived functions: all
// known now).
void build_derived(int x, temps_node* hold) {
    const xnode v = C.nodes[x];
    temps_node parts[2];
    temps_push(&parts[0], nullptr);
    temps_push(&parts[1], nullptr);
    for (int side = 0; side < 2; side++) {
        int y = side ? v.right : v.left;
        if (y < 0) continue;
        const xnode& o = C.nodes[y];
        if (o.kind == X_DERIVED) build_derived(y, &parts[side]);
        else if (constant_kind(y)) parts[side].pocket = as_word(add_ref(constant_array(y)));
        else parts[side].pocket = o.fn;
    }
    pocket* p = token_pocket_new(v.fn);
    p->flags |= TP_CLOSED_FLAG;
    pword(p, TP_LEFT) = parts[0].pocket;
    pword(p, TP_RIGHT) = parts[1].pocket;
    temps_pop(&parts[1]);
    temps_pop(&parts[0]);
    hold->pocket = as_word(p);
    refresh_function();
}

// The index of derived function x made once now, or -1.
int64_t prebuilt_derived(int x) {
    temps_node hold;
    temps_push(&hold, nullptr);
    build_derived(x, &hold);
    int64_t k = entry_index(&hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return k;
}

// An application of a primitive to constants replaced by its answer, or a
// first of an enclosure by what was enclosed; x itself otherwise.
// ⍳N under the index origin a store earlier in the line made known: made
// with that origin in place for the moment, as the line would make it.
bool evaluate_iota(pocket* right, word* out) {
    int64_t n[15];
    unsigned count;
    *out = 0;
    if (!small_int_items(right, n, count) || count != 1 || n[0] < 0 || uint64_t(n[0]) > MAX_FOLDED) return false;
    word rec = root_slot(RS_SYSVAR_RECORD);
    if (!is_pocket_word(rec)) return false;
    temps_node old;
    temps_push(&old, nullptr);
    old.pocket = pword(as_pocket(rec), 6);
    pword(as_pocket(rec), 6) = as_word(add_ref(C.known_io ? shared_one() : shared_zero()));
    bool ok = evaluate_constant(TK_IOTA, nullptr, right, out);
    rec = root_slot(RS_SYSVAR_RECORD);
    word mine = pword(as_pocket(rec), 6);
    pword(as_pocket(rec), 6) = old.pocket;
    old.pocket = 0;
    temps_pop(&old);
    release_word(mine);
    return ok;
}

int fold_application(int x) {
    xnode& v = C.nodes[x];
    if (v.kind != X_APP) return x;
    if (v.fn == TK_IOTA && v.left < 0 && C.known_io >= 0 && constant_kind(v.right)) {
        word answer;
        bool ok = evaluate_iota(constant_array(v.right), &answer);
        int64_t k = ok ? constant_index(&answer) : -1;
        release_slot(&answer);
        if (k < 0) return x;
        int c = item_constant(k);
        return c < 0 ? x : c;
    }
    // in a selective target ⊃⊂A is no selection of A
    if ((v.fn == TK_RIGHT_SHOE || v.fn == TK_UP_ARROW) && v.left < 0 && !C.selecting) {
        // first (or mix) of a simple scalar is that scalar, of an
        // enclosure what was enclosed
        int r = v.right;
        if (C.nodes[r].kind == X_APP && C.nodes[r].fn == TK_LEFT_SHOE && C.nodes[r].left < 0) return C.nodes[r].right;
        if (constant_kind(r)) {
            pocket* a = constant_array(r);
            if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_rank(a) == 0) return r;
        }
        return x;
    }
    if (!constant_kind(v.right) || (v.left >= 0 && !constant_kind(v.left))) return x;
    pocket* left = v.left >= 0 ? constant_array(v.left) : nullptr;
    pocket* right = constant_array(v.right);
    if (!foldable(v.fn, left, right)) return x;
    word answer;
    if (!evaluate_constant(v.fn, left, right, &answer)) {
        release_slot(&answer);
        return x;
    }
    int64_t k = constant_index(&answer);
    release_slot(&answer);
    if (k < 0) return x;
    int c = item_constant(k);
    return c < 0 ? x : c;
}

}  // namespace fn_compiler
