// Modified assignment, target f← value: f runs between the target's current
// value and the value, and the result is assigned back. f may be any
// function, so a call may leave through the machine: the step and counters
// live in the operator frame and every call resumes here.
#include <cmath>
#include <cstring>
#include <type_traits>
#include "arrutil.h"
#include "error.h"
#include "nspath.h"
#include "selassign.h"
#include "selprop.h"
#include "evaluator.h"
#include "exec.h"
#include "indexassign.h"
#include "isolate.h"
#include "names.h"
#include "op.h"
#include "oo.h"
#include "si.h"
#include "root.h"
#include "structural.h"
#include "databind.h"

static const char* const SOURCE = "op";
// The code of a target that carries its namespace (ns.⎕IO).
constexpr word CODE_BOUND_SPACE = 69;
constexpr unsigned CODE_MODIFIED = 58;
constexpr int MSG_INVALID = 7, MSG_NAMECLASS = 6, MSG_NO_RESULT = 22;

// Frame words: references 1 the derived function, 2 the target, 3 the
// value, 4 the working copy of an indexed or path target; plain 0 the step,
// 1 the item reached, 2 the item count, 3 whether the value is wanted.
enum : unsigned { MR_FN = 1, MR_TARGET = 2, MR_VALUE = 3, MR_WORK = 4, MR_REFS = 4 };
enum : unsigned { MP_STEP = 0, MP_ITEM = 1, MP_COUNT = 2, MP_WANTED = 3, MP_WORDS = 4 };
enum : word { STEP_NAME = 1, STEP_WHOLE = 2, STEP_ITEM = 3, STEP_STRAND = 4, STEP_PATH = 5, STEP_PROPERTY_READ = 6,
               STEP_ASSIGNED = 7, STEP_ISOLATE_READ = 8, STEP_STRAND_STORED = 9 };

static pocket* frame() { return operator_frame_top(CODE_MODIFIED); }
static void clear_register(reg_slot& r) { r.pocket = r.cursor = r.accessor = 0; }
// scalars and vectors, the usual shapes here, need no product
static uint64_t count_of(pocket* p) {
    unsigned r = pocket_rank(p);
    return r == 0 ? 1 : r == 1 ? p->w[0] : shape_product_checked(r, p->w);
}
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

// Every call of f here must give a value: a function without a result
// would leave an empty item in the target.
static void result_needed() {
    if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_VALUE, MSG_NO_RESULT, 0, SOURCE, 0);
}

// The result of f goes to a target through the ordinary assignment. A store
// into an isolate's name runs iEvaluate as a task, and the frame goes on at
// the step after once it returns.
static void assign_back(word target, word after = STEP_ASSIGNED) {
    result_needed();
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    clear_register(Rslt);
    set_register(Larg, target);
    uint8_t wanted = value_wanted_flag;
    value_wanted_flag = 0;
    isolate_store_may_wait = isolate_names_made;
    iass_assign(0);
    isolate_store_may_wait = 0;
    value_wanted_flag = wanted;
    if (isolate_store_waiting) [[unlikely]] {
        // the store waits on top of this frame
        of_plain(frame_link(si_top()), MP_STEP) = after;
        isolate_store_start(ISOLATE_STORE_FRAME);
    }
    release_register(Rslt);
    release_register(Rarg);
}

static pocket* name_value_for_call(pocket* node) {
    unsigned c = sn_class(node);
    if ((c == NC_UNDEFINED && !isolate_name(node)) || (c == NC_VARIABLE && !is_pocket_word(sn_value(node))))
        signal_error(ERR_VALUE, 0, 0, SOURCE, 6247);
    return as_pocket(target_current_value(node));
}

// ns.⎕IO as a target: the system variable's node with the namespace whose
// own value it names.
static bool is_bound_system_target(word t) {
    if (kind_of(t) != KIND_TOKEN_POCKET || tp_word(t, TP_CODE) != CODE_BOUND_SPACE) return false;
    word node = tp_word(t, TP_LEFT);
    return kind_of(node) == KIND_TREE_NODE && sn_class(as_pocket(node)) == NC_SYSTEM &&
           is_pocket_word(tp_word(t, TP_RIGHT));
}

// The value f is called with: a name's, or a system variable's as the
// namespace its target names has it. The slot that holds it keeps it.
static pocket* target_value_for_call(word t) {
    if (!is_bound_system_target(t)) return name_value_for_call(as_pocket(t));
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(t)));
    push_space_frame();
    set_current_space(tp_word(hold.pocket, TP_RIGHT));
    pocket* v = name_value_for_call(as_pocket(tp_word(hold.pocket, TP_LEFT)));
    pop_space_frame();
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return v;
}

static void finish() {
    // a selection in a property's value: the merged value goes through set
    if (word t = of_ref(frame(), MR_TARGET); kind_of(t) == KIND_ASSIGN_REF) [[unlikely]]
        selprop_finish_modified(t);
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
static pocket* ref_of(pocket* f) { return as_pocket(of_ref(f, MR_TARGET)); }
static pocket* positions() { return as_pocket(pword(ref_of(frame()), REF_POSITIONS)); }
static pocket* target_node() { return as_pocket(pword(ref_of(frame()), REF_NAME)); }
static pocket* target_data() { return as_pocket(target_current_value(target_node())); }
static pocket* value() { return as_pocket(of_ref(frame(), MR_VALUE)); }
static const int64_t* pos_data(pocket* P) { return static_cast<const int64_t*>(pocket_data(P)); }

// Primitives whose dyadic form works item by item, so that one call over all
// selected items gives what one call per item would. Dyadic ~ (without) is
// not one of them: it changes the length of its argument.
static bool scalar_primitive(word g) {
    return g >= TK_PLUS && g <= TK_NOT_EQUAL && g != TK_COMMENT && g != TK_TILDE;
}

enum class uniqueness { unique, repeated, invalid };

// Strictly increasing positions are unique at once; otherwise one bit per
// element of the target marks them. A 0 (no position) or a position beyond
// the target leaves the assignment to the per-item loop.
static uniqueness increasing_check(pocket* P, uint64_t n) {
    uint64_t k = count_of(P);
    const int64_t* p = pos_data(P);
    bool increasing = true;
    for (uint64_t i = 0; i < k; i++) {
        if (p[i] < 1 || uint64_t(p[i]) > n) return uniqueness::invalid;
        if (i && p[i] <= p[i - 1]) increasing = false;
    }
    return increasing ? uniqueness::unique : uniqueness::repeated;
}

static uniqueness positions_check(uint64_t n) {
    uniqueness u = increasing_check(positions(), n);
    if (u != uniqueness::repeated) return u;
    const int64_t* p = pos_data(positions());
    uint64_t k = count_of(positions());
    constexpr uint64_t STACK_BITS = uint64_t(1) << 14;  // tuned: larger targets take a heap bitmap
    uint64_t stack_bits[STACK_BITS / 64];
    uint64_t words = (n + 63) / 64;
    temps_node bitmap;
    uint64_t* seen = stack_bits;
    if (n > STACK_BITS) {
        temps_push(&bitmap, pocket_alloc(ET_INT64, 1, words));
        seen = static_cast<uint64_t*>(pocket_data(as_pocket(bitmap.pocket)));
        p = pos_data(positions());
    }
    memset(seen, 0, words * sizeof(uint64_t));
    u = uniqueness::unique;
    for (uint64_t i = 0; i < k; i++) {
        uint64_t q = uint64_t(p[i] - 1);
        if (seen[q >> 6] >> (q & 63) & 1) {
            u = uniqueness::repeated;
            break;
        }
        seen[q >> 6] |= uint64_t(1) << (q & 63);
    }
    if (n > STACK_BITS) {
        temps_pop(&bitmap);
        release_slot(&bitmap.pocket);
    }
    return u;
}

// ---- x[i]+←v in place ----
// Readers of the value: one element repeated (step 0) or one per position.
template <class VT> struct typed_values {
    const VT* d;
    uint64_t step;
    VT at(uint64_t i) const { return d[i * step]; }
};
struct bit_values {
    const uint8_t* d;
    uint64_t step;
    int at(uint64_t i) const {
        uint64_t j = i * step;
        return d[j >> 3] >> (7 - (j & 7)) & 1;
    }
};

// Sums that cannot be held in the data's type decline: an int32 overflow
// (the general path widens to float) or a float overflow (the general path
// reports it).
static bool add_checked(int32_t a, int64_t b, int32_t* out) {
    int64_t s = int64_t(a) + b;
    if (s < INT32_MIN || s > INT32_MAX) return false;
    *out = int32_t(s);
    return true;
}
static bool add_checked(double a, double b, double* out) {
    double s = a + b;
    if (!std::isfinite(s)) return false;
    *out = s;
    return true;
}

// Adds at the positions; repeated positions add repeatedly. With look_first
// every sum is checked before the first store, so a decline changes nothing
// (the positions are then unique).
template <class D, class VALS>
static bool add_at(D* d, const int64_t* pos, uint64_t k, VALS v, bool look_first) {
    D s;
    if (look_first)
        for (uint64_t i = 0; i < k; i++)
            if (!add_checked(d[pos[i] - 1], v.at(i), &s)) return false;
    for (uint64_t i = 0; i < k; i++) {
        if (!add_checked(d[pos[i] - 1], v.at(i), &s)) return false;
        d[pos[i] - 1] = s;
    }
    return true;
}

template <class D>
static bool add_values(pocket* X, pocket* P, pocket* V, bool look_first) {
    D* d = static_cast<D*>(pocket_data(X));
    const int64_t* pos = pos_data(P);
    uint64_t k = count_of(P), step = count_of(V) == 1 ? 0 : 1;
    const void* vd = pocket_data(V);
    switch (pocket_type(V)) {
    case ET_BOOLEAN: return add_at(d, pos, k, bit_values{static_cast<const uint8_t*>(vd), step}, look_first);
    case ET_INT8: return add_at(d, pos, k, typed_values<int8_t>{static_cast<const int8_t*>(vd), step}, look_first);
    case ET_INT16: return add_at(d, pos, k, typed_values<int16_t>{static_cast<const int16_t*>(vd), step}, look_first);
    case ET_INT32: return add_at(d, pos, k, typed_values<int32_t>{static_cast<const int32_t*>(vd), step}, look_first);
    case ET_FLOAT64:
        if constexpr (std::is_same_v<D, double>)
            return add_at(d, pos, k, typed_values<double>{static_cast<const double*>(vd), step}, look_first);
        return false;
    default: return false;
    }
}

static bool addable(unsigned t) { return t >= ET_BOOLEAN && t <= ET_FLOAT64; }

// The element type the sums are made in: float64 when either side is float.
static unsigned sum_type(pocket* T, pocket* V) {
    if (pocket_kind_of(T) != KIND_SIMPLE_ARRAY || pocket_kind_of(V) != KIND_SIMPLE_ARRAY) return ET_NESTED;
    unsigned tt = pocket_type(T), vt = pocket_type(V);
    if (!addable(tt) || !addable(vt)) return ET_NESTED;
    return tt == ET_FLOAT64 || vt == ET_FLOAT64 ? ET_FLOAT64 : ET_INT32;
}

// The sums go straight into the variable's own data when nothing else holds
// it, its type is the one the sums need and the positions are unique; every
// sum is checked before the first store. false (nothing changed) otherwise.
static bool add_into_own_data(pocket* node, pocket* T, pocket* P, pocket* V, uniqueness u) {
    unsigned want = sum_type(T, V);
    if (u != uniqueness::unique || want != pocket_type(T) || sn_class(node) != NC_VARIABLE || T->ref_count != 1 ||
        (T->flags & FLAG_MAPPED))
        return false;
    bool ok = want == ET_FLOAT64 ? add_values<double>(T, P, V, true) : add_values<int32_t>(T, P, V, true);
    if (ok) T->flags &= ~FLAG_SQUEEZED;
    return ok;
}

// x[i]+←v before the operator frame is made, when the shortcut into the
// variable's own data applies at once (increasing positions, values that fit
// them): the common x[i]+←1 costs no frame and no call. false (nothing
// changed, no error raised) when the ordinary course must run.
static bool add_without_frame() {
    word fw = PFUNCTION, rw = Larg.pocket, vw = Rarg.pocket;
    if (kind_of(fw) != KIND_TOKEN_POCKET || tp_word(fw, TP_LEFT) != TK_PLUS) return false;
    if (kind_of(rw) != KIND_ASSIGN_REF || (pword(as_pocket(rw), REF_FLAGS) & (SEL_WHOLE | SEL_PATHS))) return false;
    pocket* ref = as_pocket(rw);
    word pw_ = pword(ref, REF_POSITIONS), nw = pword(ref, REF_NAME);
    if (kind_of(pw_) != KIND_SIMPLE_ARRAY || pocket_type(as_pocket(pw_)) != ET_INT64) return false;
    if (kind_of(nw) != KIND_TREE_NODE || kind_of(vw) != KIND_SIMPLE_ARRAY) return false;
    pocket* node = as_pocket(nw);
    pocket* P = as_pocket(pw_);
    pocket* V = as_pocket(vw);
    if (sn_class(node) != NC_VARIABLE || kind_of(sn_value(node)) != KIND_SIMPLE_ARRAY) return false;
    if (selprop_is_holder(node)) return false;  // a property's value goes back through set
    pocket* T = as_pocket(sn_value(node));
    if (count_of(P) == 0 || (count_of(V) != 1 && assign_shape_mismatch(P, V))) return false;
    if (!add_into_own_data(node, T, P, V, increasing_check(P, count_of(T)))) return false;
    release_slot(&PFUNCTION);
    iass_reference_done(ref, vw);
    return true;
}

// x[i]+←v on simple numeric data: the sums go straight into the variable's
// own data when nothing else holds it and its type can take them, else into
// a private copy of int32 or float64 that is then assigned. 1 when done; 0
// when the general loop must run, with nothing changed.
static int plus_in_place(uniqueness u) {
    pocket* T = target_data();
    pocket* V = value();
    unsigned want = sum_type(T, V);
    if (want == ET_NESTED) return 0;
    if (add_into_own_data(target_node(), T, positions(), V, u)) return 1;  // the variable holds the new values
    unsigned tt = pocket_type(T);
    if (u == uniqueness::unique && tt == want && sn_class(target_node()) == NC_VARIABLE && T->ref_count == 1 &&
        !(T->flags & FLAG_MAPPED))
        return 0;  // a sum the type cannot hold: a copy would decline as well
    // a private copy: a decline part way through discards it
    temps_node w;
    temps_push(&w, add_ref(T));
    if (tt == want) {
        array_unshare(&w.pocket);  // the node's count makes it copy
    } else {
        pocket* c = iass_converted_copy(&w, want);
        release_slot(&w.pocket);
        w.pocket = as_word(c);
    }
    pocket* X = as_pocket(w.pocket);
    bool ok = want == ET_FLOAT64 ? add_values<double>(X, positions(), value(), false)
                                 : add_values<int32_t>(X, positions(), value(), false);
    temps_pop(&w);
    if (!ok) {
        release_slot(&w.pocket);
        return 0;
    }
    release_register(Rslt);
    Rslt.pocket = w.pocket;
    assign_back(as_word(target_node()));
    return 1;
}

// ---- one call of f over all selected items ----
// The target's items at the positions. With several values the items take
// the values' shape (which the shape check found to agree with the
// positions' apart from extents of 1), so f meets conforming arguments.
static void gather_items(word* out) {
    pocket* P = positions();
    pocket* V = value();
    pocket* S = count_of(V) == 1 ? P : V;
    unsigned r = pocket_rank(S);
    uint64_t shape[16];
    memcpy(shape, S->w, r * sizeof(uint64_t));
    pocket* T = target_data();
    if (pocket_kind_of(T) == KIND_SIMPLE_ARRAY) {
        unsigned t = pocket_type(T);
        pocket* g = pocket_alloc_shaped(t, r, shape);
        T = target_data();
        P = positions();
        uint64_t k = count_of(P);
        const int64_t* p = pos_data(P);
        uint8_t* dst = static_cast<uint8_t*>(pocket_data(g));
        const uint8_t* src = static_cast<const uint8_t*>(pocket_data(T));
        if (t == ET_BOOLEAN) {
            memset(dst, 0, (k + 7) / 8);
            for (uint64_t i = 0; i < k; i++) {
                uint64_t q = uint64_t(p[i] - 1);
                if (src[q >> 3] >> (7 - (q & 7)) & 1) dst[i >> 3] |= uint8_t(0x80 >> (i & 7));
            }
        } else {
            unsigned b = element_type_table[t].bytes;
            for (uint64_t i = 0; i < k; i++) memcpy(dst + i * b, src + uint64_t(p[i] - 1) * b, b);
        }
        *out = as_word(g);
        return;
    }
    pocket* g = pocket_alloc_shaped(ET_NESTED, r, shape);
    uint64_t k = count_of(g);
    // empty slots until filled: the heap walkers may visit the array meanwhile
    memset(pocket_data(g), 0, (k ? k : 1) * sizeof(word));
    *out = as_word(g);
    for (uint64_t i = 0; i < k; i++) {
        word item = 0;
        array_item_at(&item, target_data(), uint64_t(pos_data(positions())[i] - 1));
        static_cast<word*>(pocket_data(as_pocket(*out)))[i] = item;
    }
    nested_content_kind(out);
}

// The shortcuts tried before the per-item loop. 1 when the assignment is
// complete (the caller finishes), 0 when the loop must run, nothing changed.
static int selection_fast_paths() {
    pocket* T = target_data();
    if (!pocket_is_array(T)) return 0;
    uniqueness u = positions_check(count_of(T));
    if (u == uniqueness::invalid) return 0;
    word g = tp_word(of_ref(frame(), MR_FN), TP_LEFT);
    if (g == TK_PLUS && plus_in_place(u)) return 1;
    if (u != uniqueness::unique || !scalar_primitive(g)) return 0;
    release_register(Larg);
    gather_items(&Larg.pocket);
    set_register(Rarg, of_ref(frame(), MR_VALUE));
    call_f(STEP_WHOLE);
    assign_back(of_ref(frame(), MR_TARGET));
    return 1;
}

static void item_loop(bool returned) {
    for (;;) {
        pocket* f = frame();
        if (returned) {
            // the result replaces the item of the working copy
            result_needed();
            uint64_t i = of_plain(f, MP_ITEM);
            int64_t p = pos_data(positions())[i];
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
        int64_t p = pos_data(positions())[i];
        if (p == 0) {
            // no position (a fill of take): nothing is read or stored
            of_plain(f, MP_ITEM) = i + 1;
            returned = false;
            continue;
        }
        release_register(Larg);
        release_register(Rarg);
        // the working copy is read again for every item: repeated positions accumulate
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, MR_WORK)), uint64_t(p - 1));
        pocket* V = value();
        array_item_at(&Rarg.pocket, V, count_of(V) == 1 ? 0 : i);
        call_f(STEP_ITEM);
    }
    // the working copy goes back under the name as a whole
    pocket* f = frame();
    word w = of_ref(f, MR_WORK);
    of_ref(f, MR_WORK) = 0;
    release_register(Rslt);
    Rslt.pocket = w;
    nested_content_kind(&Rslt.pocket);
    assign_back(as_word(target_node()));
    finish();
}

static void indexed_start() {
    pocket* P = positions();
    pocket* T = target_data();
    pocket* V = value();
    uint64_t k = count_of(P);
    if (!pocket_is_array(V)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 5200);
    if (count_of(V) != 1) assign_shape_check(P, V);
    if (k == 0) {
        finish();
        return;
    }
    if (selection_fast_paths()) {
        finish();
        return;
    }
    // a private nested copy receives the new items one by one, so a failing
    // call leaves the target as it was
    T = target_data();
    temps_node w;
    temps_push(&w, add_ref(T));
    if (pocket_kind_of(T) == KIND_SIMPLE_ARRAY) array_to_pointer_type(&w.pocket);
    else array_unshare(&w.pocket);
    temps_pop(&w);
    pocket* f = frame();
    of_ref(f, MR_WORK) = w.pocket;
    of_plain(f, MP_ITEM) = 0;
    of_plain(f, MP_COUNT) = k;
    item_loop(false);
}

// ---- places reached by paths ----
// After a pick or first, or with enlist's paths, each place is read from the
// working copy, f runs between it and its value, and the result is put back
// at the same path; a repeated path reads what the earlier call put there.
// The working copy starts as the target's value itself: every container on a
// path is copied before its first change, so the target and any array
// sharing its parts stay as they were until the whole copy is assigned.
static void path_loop(bool returned) {
    for (;;) {
        pocket* f = frame();
        if (returned) {
            result_needed();
            temps_node w, v;
            temps_push(&w, as_pocket(of_ref(f, MR_WORK)));
            of_ref(f, MR_WORK) = 0;
            temps_push(&v, as_pocket(Rslt.pocket));
            clear_register(Rslt);
            selassi_path_put(of_ref(frame(), MR_TARGET), &w, of_plain(frame(), MP_ITEM), &v);
            temps_pop(&v);
            temps_pop(&w);
            release_slot(&v.pocket);
            f = frame();
            of_ref(f, MR_WORK) = w.pocket;
            of_plain(f, MP_ITEM)++;
        }
        returned = true;
        uint64_t i = of_plain(f, MP_ITEM);
        if (i >= of_plain(f, MP_COUNT)) break;
        release_register(Larg);
        release_register(Rarg);
        if (!selassi_path_fetch(of_ref(f, MR_TARGET), of_ref(f, MR_WORK), i, &Larg.pocket)) {
            // a fill position: nothing is read or stored
            of_plain(f, MP_ITEM) = i + 1;
            returned = false;
            continue;
        }
        f = frame();
        pocket* V = value();
        if (selassi_paths_whole(of_ref(f, MR_TARGET))) set_register(Rarg, as_word(V));
        else array_item_at(&Rarg.pocket, V, count_of(V) == 1 ? 0 : i);
        call_f(STEP_PATH);
    }
    temps_node w;
    pocket* f = frame();
    temps_push(&w, as_pocket(of_ref(f, MR_WORK)));
    of_ref(f, MR_WORK) = 0;
    selassi_paths_normalise(of_ref(f, MR_TARGET), &w);
    temps_pop(&w);
    release_register(Rslt);
    Rslt.pocket = w.pocket;
    assign_back(as_word(target_node()));
    finish();
}

// f¨ inside the target made a group of places per item of the each: one path
// per place, and the value spread to match, before anything is read.
static void expand_each_groups() {
    pocket* f = frame();
    pocket* ref = as_pocket(of_ref(f, MR_TARGET));
    if (!is_pocket_word(pword(ref, REF_POSITIONS))) return;
    temps_node p, v;
    temps_push(&p, add_ref(as_pocket(pword(ref, REF_POSITIONS))));
    temps_push(&v, add_ref(value()));
    int spread = selassi_expand_groups(&p, &v);
    temps_pop(&v);
    temps_pop(&p);
    if (!spread) {
        release_slot(&p.pocket);
        release_slot(&v.pocket);
        return;
    }
    f = frame();
    ref = as_pocket(of_ref(f, MR_TARGET));
    release_slot(&pword(ref, REF_POSITIONS));
    pword(ref, REF_POSITIONS) = p.pocket;
    release_slot(&of_ref(f, MR_VALUE));
    of_ref(f, MR_VALUE) = v.pocket;
}

static void path_start() {
    if (!selassi_paths_whole(of_ref(frame(), MR_TARGET)) && !pocket_is_array(value()))
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, 5200);
    if (!selassi_paths_whole(of_ref(frame(), MR_TARGET))) expand_each_groups();
    // reading the value may allocate (a system variable): the frame holds it
    // before anything is read from the reference
    word t = as_word(add_ref(name_value_for_call(target_node())));
    pocket* f = frame();
    of_ref(f, MR_WORK) = t;
    uint64_t k = selassi_paths_check(of_ref(f, MR_TARGET), t, of_ref(f, MR_VALUE));
    f = frame();
    of_plain(f, MP_ITEM) = 0;
    of_plain(f, MP_COUNT) = k;
    path_loop(false);
}

// ---- name lists ----
static void strand_loop(bool returned) {
    for (;;) {
        pocket* f = frame();
        if (returned) {
            word node = static_cast<word*>(pocket_data(as_pocket(of_ref(f, MR_TARGET))))[of_plain(f, MP_ITEM)];
            assign_back(node, STEP_STRAND_STORED);
            f = frame();
            of_plain(f, MP_ITEM)++;
        }
        returned = true;
        uint64_t i = of_plain(f, MP_ITEM);
        if (i >= of_plain(f, MP_COUNT)) break;
        word node = static_cast<word*>(pocket_data(as_pocket(of_ref(f, MR_TARGET))))[i];
        // a GUI object's property is read from the object, as a single name's is
        pocket* gui = kind_of(node) == KIND_TREE_NODE ? oo_gui_member_value(as_pocket(node)) : nullptr;
        if (gui) [[unlikely]] {
            release_register(Larg);
            Larg.pocket = as_word(gui);
        } else {
            set_register(Larg, as_word(target_value_for_call(node)));
        }
        release_register(Rarg);
        array_item_at(&Rarg.pocket, as_pocket(of_ref(frame(), MR_VALUE)), i);
        call_f(STEP_STRAND);
    }
    finish();
}

static void strand_start() {
    pocket* f = frame();
    uint64_t n = count_of(as_pocket(of_ref(f, MR_TARGET)));
    // only a list of names is a target: a nested value computed in
    // parentheses (even an empty one) is not
    const word* items = static_cast<const word*>(pocket_data(as_pocket(of_ref(f, MR_TARGET))));
    if (n == 0) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5540);
    for (uint64_t i = 0; i < n; i++)
        if (kind_of(items[i]) != KIND_TREE_NODE && !is_bound_system_target(items[i]))
            signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5540);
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
// A name assigned back: a property's or triggered field's assignment runs
// a function of the class, which may come back here once it is done.
static void name_assign_back() {
    pocket* f = frame();
    of_plain(f, MP_STEP) = STEP_ASSIGNED;
    if (of_plain(f, MP_ITEM)) {
        // the bracket items of a property go back for its setter
        word stash = of_ref(f, MR_WORK);
        of_ref(f, MR_WORK) = 0;
        oo_put_bracket_stash(node_owner_space(as_pocket(of_ref(f, MR_TARGET))), stash);
        oo_bracket_assign_pending = 1;
    }
    assign_back(of_ref(frame(), MR_TARGET));
    finish();
}

// A property's current value comes from its class: the reader runs with
// the object on its left and the bracket items, if any, on its right.
static void property_read_start(pocket* node) {
    bool bracket = oo_bracket_assign_pending;
    oo_bracket_assign_pending = 0;
    word reader = oo_property_entry_item(node, bracket ? 7 : 6);
    if (!is_pocket_word(reader)) signal_error(ERR_SYNTAX, 0, 0, "oo_props", 585);
    pocket* f = frame();
    of_plain(f, MP_ITEM) = bracket;
    if (bracket) {
        word stash = oo_take_bracket_stash(node_owner_space(node));
        if (!is_pocket_word(stash)) signal_error(ERR_SYNTAX, 0, 0, "oo_props", 523);
        of_ref(frame(), MR_WORK) = stash;
        set_register(Rarg, stash);
    } else {
        set_register(Rarg, as_word(shared_empty_numeric()));
    }
    node = as_pocket(of_ref(frame(), MR_TARGET));
    set_register(Larg, as_word(node_owner_space(node)));
    of_plain(frame(), MP_STEP) = STEP_PROPERTY_READ;
    reader = oo_property_entry_item(as_pocket(of_ref(frame(), MR_TARGET)), bracket ? 7 : 6);
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(reader)));
    if (bracket) oo_enter_object_of(as_pocket(of_ref(frame(), MR_TARGET)));
    apply_function(0);
}

static void property_read_done() {
    result_needed();
    release_register(Larg);
    Larg.pocket = Rslt.pocket;
    clear_register(Rslt);
    set_register(Rarg, of_ref(frame(), MR_VALUE));
    call_f(STEP_NAME);
    name_assign_back();
}

static void item_loop(bool returned);

// Brackets on a GUI object's property, which has no indexer: its value is
// read from the object and changed item by item as a variable's is, and the
// whole goes back through the object, whose checks it then meets.
static void member_bracket_start() {
    pocket* node = as_pocket(of_ref(frame(), MR_TARGET));
    pocket* whole = oo_gui_member_value(node);
    if (!whole) signal_error(ERR_VALUE, 0, 0, SOURCE, __LINE__);
    temps_node w;
    temps_push(&w, whole);
    pocket* ref = bracket_reference(as_pocket(of_ref(frame(), MR_TARGET)), w.pocket, of_ref(frame(), MR_WORK));
    pocket* f = frame();
    word name = of_ref(f, MR_TARGET);
    of_ref(f, MR_TARGET) = as_word(ref);
    as_pocket(name)->ref_count--;  // the reference holds the name now
    release_slot(&of_ref(f, MR_WORK));
    of_plain(f, MP_ITEM) = 0;
    pocket* P = positions();
    pocket* V = value();
    uint64_t k = count_of(P);
    if (!pocket_is_array(V)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 5200);
    if (count_of(V) != 1) assign_shape_check(P, V);
    if (k == 0) {
        temps_pop(&w);
        release_slot(&w.pocket);
        finish();
        return;
    }
    if (pocket_kind_of(as_pocket(w.pocket)) == KIND_SIMPLE_ARRAY) array_to_pointer_type(&w.pocket);
    else array_unshare(&w.pocket);
    temps_pop(&w);
    f = frame();
    of_ref(f, MR_WORK) = w.pocket;
    of_plain(f, MP_COUNT) = k;
    item_loop(false);
}

// Brackets on an outside object: the indexer reads the selection, f runs,
// and the store goes back through the indexer with the same items.
static bool outside_bracket_start() {
    pocket* node = as_pocket(of_ref(frame(), MR_TARGET));
    if (!oo_gui_outside_target(node)) return false;
    oo_bracket_assign_pending = 0;
    word stash = oo_take_bracket_stash(node_owner_space(node));
    if (!is_pocket_word(stash)) signal_error(ERR_SYNTAX, 0, 0, "oo_props", 523);
    of_ref(frame(), MR_WORK) = stash;
    of_plain(frame(), MP_ITEM) = 1;
    pocket* v = oo_gui_outside_target_read(as_pocket(of_ref(frame(), MR_TARGET)), of_ref(frame(), MR_WORK));
    if (!v) {
        member_bracket_start();
        return true;
    }
    release_register(Larg);
    Larg.pocket = as_word(v);
    set_register(Rarg, of_ref(frame(), MR_VALUE));
    call_f(STEP_NAME);
    name_assign_back();
    return true;
}

static void target_start();

// name f← value with a scalar primitive f between simple arrays: f cannot
// leave through the machine, so the step needs no frame, and its result
// goes back through the ordinary assignment as on the frame's road. false
// (nothing changed) when that road must run.
static bool name_without_frame(bool wanted) {
    word fw = PFUNCTION, tw = Larg.pocket, vw = Rarg.pocket;
    if (kind_of(fw) != KIND_TOKEN_POCKET) return false;
    word g = tp_word(fw, TP_LEFT);
    if (is_pocket_word(g) || !scalar_primitive(g)) return false;
    if (kind_of(tw) != KIND_TREE_NODE || kind_of(vw) != KIND_SIMPLE_ARRAY) return false;
    if (isolate_names_made || oo_bracket_assign_pending) return false;
    pocket* node = as_pocket(tw);
    if ((node->flags & SN_NOT_BY_NAME) || is_property_node(node) || selprop_is_holder(node)) return false;
    if (sn_class(node) != NC_VARIABLE || kind_of(sn_value(node)) != KIND_SIMPLE_ARRAY) return false;
    // the target and the value wait where the compactor sees them (their counts move in)
    temps_node target, value;
    temps_push(&target, node);
    temps_push(&value, as_pocket(vw));
    clear_register(Larg);
    clear_register(Rarg);
    Larg.pocket = as_word(add_ref(as_pocket(sn_value(as_pocket(target.pocket)))));
    Rarg.pocket = as_word(add_ref(as_pocket(value.pocket)));
    release_slot(&PFUNCTION);
    PFUNCTION = g;
    apply_function(0);
    assign_back(target.pocket);
    temps_pop(&value);
    temps_pop(&target);
    release_slot(&target.pocket);
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
    Rslt.pocket = value.pocket;
    if (!wanted) release_register(Rslt);
    parse_is_assign_token();
    return true;
}

int modified_assign_function_code() {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != CODE_MODIFIED) return -1;
    word fn = of_ref(f, MR_FN);
    if (kind_of(fn) != KIND_TOKEN_POCKET) return -1;
    word g = tp_word(fn, TP_LEFT);
    return is_pocket_word(g) ? -1 : int(g);
}

void modified_assign_apply(int resuming) {
    if (resuming) {
        pocket* f = frame();
        switch (of_plain(f, MP_STEP)) {
        case STEP_NAME:
            name_assign_back();
            return;
        case STEP_ASSIGNED:
            finish();
            return;
        case STEP_PROPERTY_READ:
            property_read_done();
            return;
        case STEP_WHOLE:
            assign_back(of_ref(f, MR_TARGET));
            finish();
            return;
        case STEP_ITEM: item_loop(true); return;
        case STEP_STRAND: strand_loop(true); return;
        case STEP_STRAND_STORED:
            // an isolate's name took its item: the next name
            of_plain(f, MP_ITEM)++;
            strand_loop(false);
            return;
        case STEP_PATH: path_loop(true); return;
        case STEP_ISOLATE_READ:
            // the isolate's name holds its value now
            release_register(Rslt);
            target_start();
            return;
        default: system_error(11);
        }
    }
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, MSG_INVALID, 0, SOURCE, 5166);
    if (function_value_flag) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 5168);
    bool wanted = !statement_end_reached || execute_keeps_shy_value();
    if (add_without_frame()) {
        if (!wanted) release_register(Rslt);
        parse_is_assign_token();
        return;
    }
    if (name_without_frame(wanted)) return;
    pocket* f = operator_frame_push(CODE_MODIFIED, MR_REFS, MP_WORDS);
    of_ref(f, MR_FN) = PFUNCTION;
    PFUNCTION = 0;
    of_ref(f, MR_TARGET) = Larg.pocket;
    clear_register(Larg);
    of_ref(f, MR_VALUE) = Rarg.pocket;
    clear_register(Rarg);
    of_plain(f, MP_WANTED) = wanted;
    // the value of an isolate's name is read as a task first
    if (isolate_names_made) [[unlikely]]
        if (pocket* node = isolate_unread_target(of_ref(f, MR_TARGET))) {
            of_plain(f, MP_STEP) = STEP_ISOLATE_READ;
            isolate_target_read(node, true);
        }
    target_start();
}

// The frame holds the target, the function and the value: the form of the
// target decides the road.
static void target_start() {
    word target = of_ref(frame(), MR_TARGET);
    switch (kind_of(target)) {
    case KIND_TREE_NODE:
        of_plain(frame(), MP_ITEM) = 0;
        if (is_property_node(as_pocket(target))) [[unlikely]] {
            property_read_start(as_pocket(target));
            return;
        }
        if (oo_bracket_assign_pending && outside_bracket_start()) [[unlikely]]
            return;
        // a GUI object's property has no value of its own: it is read from the object
        if (pocket* gui = oo_gui_member_value(as_pocket(target))) [[unlikely]] {
            release_register(Larg);
            Larg.pocket = as_word(gui);
        } else {
            set_register(Larg, as_word(name_value_for_call(as_pocket(of_ref(frame(), MR_TARGET)))));
        }
        set_register(Rarg, of_ref(frame(), MR_VALUE));
        call_f(STEP_NAME);
        name_assign_back();
        return;
    case KIND_ASSIGN_REF:
        if (selassi_has_paths(target)) path_start();
        else indexed_start();
        return;
    case KIND_NESTED_ARRAY: strand_start(); return;
    case KIND_TOKEN_POCKET:
        if (!is_bound_system_target(target)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5291);
        // ns.⎕IO+←1: read and stored in ns
        of_plain(frame(), MP_ITEM) = 0;
        set_register(Larg, as_word(target_value_for_call(target)));
        set_register(Rarg, of_ref(frame(), MR_VALUE));
        call_f(STEP_NAME);
        name_assign_back();
        return;
    default: signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5315);
    }
}

// The monadic handler of ←: with a function on its left the arrow is the
// operator of modified assignment, like / with a function on its left.
void modified_assign_handler() {
    // its stores into an isolate's names wait for its frame
    isolate_store_may_wait = 0;
    if (function_statement) signal_error(ERR_SYNTAX, 0, 0, "derived", 5166);
    pocket* p = token_pocket_new_from(&PFUNCTION);
    PFUNCTION = as_word(p);
    complete_derived();
}
