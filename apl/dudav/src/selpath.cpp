// Selective assignment's store at the end of paths: every path checked before
// the first store, containers along a path made private once, values put in
// place and the touched containers brought back to normal form; and the same
// paths read and written one place at a time for modified assignment.
#include <cstring>
#include "arrutil.h"
#include "enclose.h"
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "indexassign.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "selassign.h"
#include "si.h"
#include "structural.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

static const char* const SOURCE = "selassi";

constexpr unsigned MAX_RANK = 15;

namespace {
[[noreturn]] void not_served() { signal_error(ERR_NONCE, 0, 0, SOURCE, 0); }
uint64_t count_of(const pocket* p) { return shape_product_checked(pocket_rank(p), p->w); }
}  // namespace

// ---- the store at the end of paths ----
namespace {

// Path i of the selection: the reference's path, then the positions of item
// i (one for a simple positions array; a path for a nested one).
struct path_reader {
    pocket* Q;  // may be null
    pocket* P;  // null when the value goes whole
    uint64_t i;
    uint64_t prefix() const { return Q ? count_of(Q) : 0; }
    pocket* item() const {
        if (pocket_kind_of(P) != KIND_NESTED_ARRAY) return nullptr;
        return as_pocket(static_cast<const word*>(pocket_data(P))[i]);
    }
    uint64_t length() const {
        uint64_t n = prefix();
        if (!P) return n;
        pocket* it = item();
        return n + (it ? count_of(it) : 1);
    }
    int64_t entry(uint64_t j) const {
        uint64_t n = prefix();
        if (j < n) return static_cast<const int64_t*>(pocket_data(Q))[j];
        pocket* it = item();
        if (it) return int64_t(index_element_value(it, j - n));
        return static_cast<const int64_t*>(pocket_data(P))[i];
    }
};

path_reader reader_of(temps_node* q, temps_node* p, uint64_t i) {
    return path_reader{q->pocket ? as_pocket(q->pocket) : nullptr, p->pocket ? as_pocket(p->pocket) : nullptr, i};
}

bool goes_through_fill(const path_reader& r) {
    uint64_t len = r.length();
    for (uint64_t j = 0; j < len; j++)
        if (r.entry(j) == 0) return true;
    return false;
}

// 0: the path goes through a fill position (nothing is stored); 1: it
// reaches a place of the target.
int check_path(word target, const path_reader& r) {
    if (r.P) {
        pocket* it = r.item();
        if (it && (!is_pocket_word(as_word(it)) || !pocket_is_array(it) ||
                   pocket_kind_of(it) != KIND_SIMPLE_ARRAY || pocket_rank(it) > 1 || !is_integer_type(pocket_type(it))))
            signal_error(ERR_DOMAIN, 0, 0, SOURCE, 7);
    }
    if (goes_through_fill(r)) return 0;
    uint64_t len = r.length();
    word x = target;
    for (uint64_t j = 0; j < len; j++) {
        int64_t e = r.entry(j);
        pocket* X = as_pocket(x);
        if (!is_pocket_word(x) || !pocket_is_array(X) || e < 0 || uint64_t(e) > count_of(X))
            signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        if (j + 1 == len) break;
        if (pocket_kind_of(X) != KIND_NESTED_ARRAY) signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        x = static_cast<const word*>(pocket_data(X))[e - 1];
    }
    return 1;
}

// The container at depth d along the path (d 0: the root); nullptr when a
// container above it has already taken its simple normal form.
pocket* container_at(word root, const path_reader& r, uint64_t d) {
    pocket* X = as_pocket(root);
    for (uint64_t j = 0; j < d; j++) {
        if (pocket_kind_of(X) != KIND_NESTED_ARRAY) return nullptr;
        X = as_pocket(static_cast<const word*>(pocket_data(X))[r.entry(j) - 1]);
    }
    return X;
}

// The array in the node, made a nested array only this store holds.
void make_private(temps_node* h) {
    pocket* X = as_pocket(h->pocket);
    if (pocket_kind_of(X) == KIND_SIMPLE_ARRAY) {
        array_to_pointer_type(&h->pocket);
        return;
    }
    if (X->ref_count == 1) return;
    unsigned r = pocket_rank(X);
    uint64_t shape[MAX_RANK];
    memcpy(shape, X->w, r * sizeof(uint64_t));
    uint64_t n = shape_product_checked(r, shape);
    pocket* c = pocket_alloc_shaped(ET_NESTED, r, shape);
    X = as_pocket(h->pocket);
    const word* s = static_cast<const word*>(pocket_data(X));
    word* d = static_cast<word*>(pocket_data(c));
    for (uint64_t k = 0; k < (n ? n : 1); k++) {
        d[k] = s[k];
        if (is_pocket_word(s[k])) add_ref(as_pocket(s[k]));
    }
    release_slot(&h->pocket);
    h->pocket = as_word(c);
}

// Puts the counted word into the slot of item e of the container at depth d.
void put_item(temps_node* root, const path_reader& r, uint64_t d, int64_t e, word v) {
    pocket* c = container_at(root->pocket, r, d);
    word* items = static_cast<word*>(pocket_data(c));
    word old = items[e - 1];
    items[e - 1] = v;
    release_slot(&old);
}

// Stores v at path i of the working copy in root: every container the path
// runs through is made private first (one counted once is a copy this store
// already made), and each place is checked against what is there now.
void put_at_path(temps_node* root, temps_node* q, temps_node* p, uint64_t i, temps_node* v) {
    uint64_t len = reader_of(q, p, i).length();
    make_private(root);
    for (uint64_t d = 1; d < len; d++) {
        path_reader r = reader_of(q, p, i);
        int64_t e = r.entry(d - 1);
        pocket* parent = container_at(root->pocket, r, d - 1);
        if (!parent || pocket_kind_of(parent) != KIND_NESTED_ARRAY || e < 1 || uint64_t(e) > count_of(parent))
            signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        pocket* x = as_pocket(static_cast<word*>(pocket_data(parent))[e - 1]);
        if (!pocket_is_array(x)) signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        if (pocket_kind_of(x) == KIND_NESTED_ARRAY && x->ref_count == 1) continue;
        temps_node inner;
        temps_push(&inner, add_ref(x));
        make_private(&inner);
        temps_pop(&inner);
        put_item(root, reader_of(q, p, i), d - 1, e, inner.pocket);
    }
    path_reader r = reader_of(q, p, i);
    int64_t e = r.entry(len - 1);
    pocket* last = container_at(root->pocket, r, len - 1);
    if (!last || pocket_kind_of(last) != KIND_NESTED_ARRAY || e < 1 || uint64_t(e) > count_of(last))
        signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
    put_item(root, r, len - 1, e, take_slot(&v->pocket));
}

// The container at depth d of path i takes its normal form (simple when its
// items allow), replacing itself in its parent; hold is a scratch node.
void normal_form_at(temps_node* root, temps_node* q, temps_node* p, uint64_t i, uint64_t d, temps_node* hold) {
    pocket* c = container_at(root->pocket, reader_of(q, p, i), d);
    if (!c) return;
    hold->pocket = as_word(add_ref(c));
    nested_content_kind(&hold->pocket);
    path_reader r = reader_of(q, p, i);
    pocket* parent = container_at(root->pocket, r, d - 1);
    word* slot = &static_cast<word*>(pocket_data(parent))[r.entry(d - 1) - 1];
    if (*slot == hold->pocket) {
        release_slot(&hold->pocket);
    } else {
        word old = *slot;
        *slot = take_slot(&hold->pocket);
        release_slot(&old);
    }
}

}  // namespace

void selassi_store() {
    pocket* ref0 = as_pocket(Larg.pocket);
    if (!(pword(ref0, REF_FLAGS) & (SEL_WHOLE | SEL_PATHS))) return store_through_reference();
    temps_node orig, ref, val, root, hold;
    temps_push(&orig, as_pocket(Rarg.pocket));  // the assignment's value
    Rarg.pocket = Rarg.accessor = 0;
    temps_push(&ref, as_pocket(Larg.pocket));
    Larg.pocket = Larg.accessor = 0;
    temps_push(&val, nullptr);
    temps_push(&root, nullptr);
    temps_push(&hold, nullptr);
    // the name moves into Larg, counted, for the ordinary store at the end
    Larg.pocket = pword(as_pocket(ref.pocket), REF_NAME);
    pword(as_pocket(ref.pocket), REF_NAME) = 0;
    bool whole = pword(as_pocket(ref.pocket), REF_FLAGS) & SEL_WHOLE;

    word vw = orig.pocket;
    if (!is_pocket_word(vw) || (!pocket_is_array(as_pocket(vw)) && !is_space_value(vw)))
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 8);
    val.pocket = as_word(add_ref(as_pocket(vw)));

    // every check before the first store
    word tv = target_current_value(as_pocket(Larg.pocket));
    temps_node q, p;
    temps_push(&q, nullptr);
    temps_push(&p, nullptr);
    q.pocket = pword(as_pocket(ref.pocket), REF_PATH);
    p.pocket = pword(as_pocket(ref.pocket), REF_POSITIONS);
    if (q.pocket) add_ref(as_pocket(q.pocket));
    if (p.pocket) add_ref(as_pocket(p.pocket));
    // f¨ made items of the selection groups of places: one path per place
    if (!whole && selassi_expand_groups(&p, &val)) tv = target_current_value(as_pocket(Larg.pocket));
    uint64_t k = whole ? 1 : count_of(as_pocket(p.pocket));
    bool single = !pocket_is_array(as_pocket(val.pocket)) || count_of(as_pocket(val.pocket)) == 1;
    if (!whole && !single) assign_shape_check(as_pocket(p.pocket), as_pocket(val.pocket));
    uint64_t stored = 0;
    for (uint64_t i = 0; i < k; i++) stored += uint64_t(check_path(tv, reader_of(&q, &p, i)));

    if (stored) {
        root.pocket = as_word(add_ref(as_pocket(target_current_value(as_pocket(Larg.pocket)))));
        for (uint64_t i = 0; i < k; i++) {
            path_reader r = reader_of(&q, &p, i);
            if (goes_through_fill(r)) continue;
            uint64_t len = r.length();
            // the value, or its item for this place
            if (whole) {
                hold.pocket = as_word(add_ref(as_pocket(val.pocket)));
            } else {
                array_item_at(&hold.pocket, as_pocket(val.pocket), single ? 0 : i);
            }
            if (len == 0) {
                // the whole target
                release_slot(&root.pocket);
                root.pocket = take_slot(&hold.pocket);
                continue;
            }
            put_at_path(&root, &q, &p, i, &hold);
        }
        // normal form, inner containers before the ones holding them: the
        // last path through a container comes after all its items are done
        for (uint64_t i = 0; i < k; i++) {
            path_reader r = reader_of(&q, &p, i);
            if (goes_through_fill(r)) continue;
            for (uint64_t d = r.length(); d-- > 1;) normal_form_at(&root, &q, &p, i, d, &hold);
        }
        nested_content_kind(&root.pocket);
        // the name takes the new array through the ordinary store
        Rarg.pocket = take_slot(&root.pocket);
        if (assign_name(0)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 9);
        release_register(Rarg);
    }
    temps_pop(&p);
    temps_pop(&q);
    temps_pop(&hold);
    temps_pop(&root);
    temps_pop(&val);
    temps_pop(&ref);
    temps_pop(&orig);
    release_slot(&p.pocket);
    release_slot(&q.pocket);
    release_slot(&hold.pocket);
    release_slot(&root.pocket);
    release_slot(&val.pocket);
    release_slot(&ref.pocket);
    // name nodes belong to their namespace: the count is dropped, not released
    if (is_pocket_word(Larg.pocket)) as_pocket(Larg.pocket)->ref_count--;
    Larg.pocket = Larg.accessor = 0;
    release_register(Rslt);
    Rslt.pocket = orig.pocket;
}

// ---- modified assignment through paths ----
namespace {

// Counted copies of the reference's path and positions, so that readers
// made after an allocation see them where they are now.
struct held_paths {
    temps_node q, p;
    explicit held_paths(word refw) {
        pocket* ref = as_pocket(refw);
        word qw = pword(ref, REF_PATH), pw = pword(ref, REF_POSITIONS);
        temps_push(&q, qw ? add_ref(as_pocket(qw)) : nullptr);
        temps_push(&p, pw ? add_ref(as_pocket(pw)) : nullptr);
    }
    path_reader at(uint64_t i) { return reader_of(&q, &p, i); }
    uint64_t count() { return p.pocket ? count_of(as_pocket(p.pocket)) : 1; }
    void drop() {
        temps_pop(&p);
        temps_pop(&q);
        release_slot(&p.pocket);
        release_slot(&q.pocket);
    }
};

uint64_t common_prefix(const path_reader& a, const path_reader& b) {
    uint64_t n = a.length() < b.length() ? a.length() : b.length(), j = 0;
    while (j < n && a.entry(j) == b.entry(j)) j++;
    return j;
}

}  // namespace

int selassi_has_paths(word ref) {
    return is_reference_word(ref) && (pword(as_pocket(ref), REF_FLAGS) & (SEL_WHOLE | SEL_PATHS));
}

int selassi_paths_whole(word ref) { return (pword(as_pocket(ref), REF_FLAGS) & SEL_WHOLE) != 0; }

uint64_t selassi_paths_check(word refw, word tv, word value) {
    pocket* ref = as_pocket(refw);
    // nothing here allocates: plain nodes, never pushed, serve the readers
    temps_node q{}, p{};
    q.pocket = pword(ref, REF_PATH);
    p.pocket = pword(ref, REF_POSITIONS);
    bool whole = pword(ref, REF_FLAGS) & SEL_WHOLE;
    uint64_t k = whole ? 1 : count_of(as_pocket(p.pocket));
    if (!whole && pocket_kind_of(as_pocket(p.pocket)) == KIND_NESTED_ARRAY)
        for (uint64_t i = 0; i < k; i++) {
            // the groups of places f¨ made are for the plain store only
            word it = static_cast<const word*>(pocket_data(as_pocket(p.pocket)))[i];
            if (is_pocket_word(it) && pocket_kind_of(as_pocket(it)) == KIND_NESTED_ARRAY) not_served();
        }
    if (!whole && count_of(as_pocket(value)) != 1) assign_shape_check(as_pocket(p.pocket), as_pocket(value));
    for (uint64_t i = 0; i < k; i++) check_path(tv, reader_of(&q, &p, i));
    return k;
}

int selassi_path_fetch(word refw, word root, uint64_t i, word* out) {
    pocket* ref = as_pocket(refw);
    temps_node q{}, p{};
    q.pocket = pword(ref, REF_PATH);
    p.pocket = pword(ref, REF_POSITIONS);
    path_reader r = reader_of(&q, &p, i);
    if (goes_through_fill(r)) return 0;
    uint64_t len = r.length();
    if (len == 0) {
        *out = as_word(add_ref(as_pocket(root)));
        return 1;
    }
    // checked before the first store, and again here: a place an earlier
    // store filled is read as it is now
    word x = root;
    for (uint64_t j = 0;; j++) {
        int64_t e = r.entry(j);
        pocket* X = as_pocket(x);
        if (!is_pocket_word(x) || !pocket_is_array(X) || e < 1 || uint64_t(e) > count_of(X))
            signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        if (j + 1 == len) {
            array_item_at(out, X, uint64_t(e - 1));
            return 1;
        }
        if (pocket_kind_of(X) != KIND_NESTED_ARRAY) signal_error(ERR_INDEX, 0, 0, SOURCE, 6);
        x = static_cast<const word*>(pocket_data(X))[e - 1];
    }
}

void selassi_path_put(word refw, temps_node* root, uint64_t i, temps_node* v) {
    held_paths h(refw);
    uint64_t len = h.at(i).length();
    if (len == 0) {
        // the whole target
        release_slot(&root->pocket);
        root->pocket = take_slot(&v->pocket);
        h.drop();
        return;
    }
    put_at_path(root, &h.q, &h.p, i, v);
    h.drop();
}

void selassi_paths_normalise(word refw, temps_node* root) {
    held_paths h(refw);
    temps_node hold;
    temps_push(&hold, nullptr);
    uint64_t k = h.count(), next = 0;
    for (uint64_t i = 0; i < k; i++) {
        if (goes_through_fill(h.at(i))) continue;
        // a container the next stored path also runs through waits for it:
        // consecutive paths share their containers, so each takes its form once
        if (next <= i) {
            next = i + 1;
            while (next < k && goes_through_fill(h.at(next))) next++;
        }
        uint64_t shared = next < k ? common_prefix(h.at(i), h.at(next)) : 0;
        for (uint64_t d = h.at(i).length(); d-- > 1 && d > shared;) normal_form_at(root, &h.q, &h.p, i, d, &hold);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    h.drop();
    nested_content_kind(&root->pocket);
}
