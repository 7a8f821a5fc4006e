// A[I;J]←V and A[I;J] f←V on a value rather than on a name: what a member
// of an outside object takes when it is assigned through brackets.
#include <cmath>
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "indexassign.h"
#include "root.h"

static const char* const SOURCE = "iass";
constexpr unsigned MAX_AXES = 15;

static word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// Element j of an index as a position from 0 along an axis of extent n.
static uint64_t axis_position(pocket* a, uint64_t j, int64_t origin, uint64_t n) {
    double x = element_double(pocket_data(a), pocket_type(a), j, NAN);
    if (std::isnan(x) || x != std::floor(x)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    x -= double(origin);
    if (x < 0 || x >= double(n)) signal_error(ERR_INDEX, 0, 0, SOURCE, __LINE__);
    return uint64_t(x);
}

// The ravel positions (from first) the stash's items select from the target
// in *ht, in the selection's shape; RANK, INDEX and DOMAIN ERROR as A[I;J].
static pocket* selected_positions(temps_node* ht, temps_node* hs, int64_t first) {
    pocket* T = as_pocket(ht->pocket);
    word k = items_of(hs->pocket)[2];
    unsigned r = pocket_rank(T);
    uint64_t n = pocket_element_count(as_pocket(k));
    if (n != r || r > MAX_AXES) signal_error(ERR_RANK, 0, 0, SOURCE, __LINE__);
    int64_t origin = element_int(pocket_data(as_pocket(items_of(hs->pocket)[0])), pocket_type(as_pocket(items_of(hs->pocket)[0])), 0);
    const uint8_t* given = static_cast<const uint8_t*>(pocket_data(as_pocket(items_of(hs->pocket)[1])));
    // the selection's shape: each given index's, an elided axis whole
    uint64_t shape[MAX_AXES * MAX_AXES], count[MAX_AXES], stride[MAX_AXES];
    unsigned sr = 0;
    for (unsigned i = 0; i < r; i++) {
        bool g = (given[i / 8] >> (7 - i % 8)) & 1;
        pocket* a = as_pocket(items_of(k)[i]);
        if (g && (!pocket_is_array(a) || pocket_type(a) == ET_NESTED)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
        unsigned ar = g ? pocket_rank(a) : 1;
        if (sr + ar > MAX_AXES) signal_error(ERR_LIMIT, 0, 0, SOURCE, __LINE__);
        for (unsigned d = 0; d < ar; d++) shape[sr++] = g ? a->w[d] : T->w[i];
        count[i] = g ? pocket_element_count(a) : T->w[i];
        for (uint64_t j = 0; g && j < count[i]; j++) axis_position(a, j, origin, T->w[i]);
    }
    uint64_t total = 1;
    for (unsigned i = r; i-- > 0;) {
        stride[i] = total;
        total *= T->w[i];
    }
    uint64_t m = 1;
    for (unsigned i = 0; i < r; i++) m *= count[i];
    temps_node hp;
    temps_push(&hp, pocket_alloc_shaped(ET_INT64, sr, shape));
    T = as_pocket(ht->pocket);
    k = items_of(hs->pocket)[2];
    given = static_cast<const uint8_t*>(pocket_data(as_pocket(items_of(hs->pocket)[1])));
    int64_t* out = static_cast<int64_t*>(pocket_data(as_pocket(hp.pocket)));
    uint64_t at[MAX_AXES] = {};
    for (uint64_t c = 0; c < m; c++) {
        uint64_t p = 0;
        for (unsigned i = 0; i < r; i++) {
            bool g = (given[i / 8] >> (7 - i % 8)) & 1;
            uint64_t x = g ? axis_position(as_pocket(items_of(k)[i]), at[i], origin, T->w[i]) : at[i];
            p += x * stride[i];
        }
        out[c] = int64_t(p) + first;
        for (unsigned i = r; i-- > 0;) {
            if (++at[i] < count[i]) break;
            at[i] = 0;
        }
    }
    temps_pop(&hp);
    return as_pocket(hp.pocket);
}

pocket* bracket_store_value(word target, word stash, word value) {
    if (!is_pocket_word(target) || !pocket_is_array(as_pocket(target))) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    temps_node ht, hs, hv, hp;
    temps_push(&ht, add_ref(as_pocket(target)));
    temps_push(&hs, add_ref(as_pocket(stash)));
    temps_push(&hv, nullptr);
    temps_push(&hp, nullptr);
    if (is_pocket_word(value) && pocket_is_array(as_pocket(value))) {
        hv.pocket = as_word(add_ref(as_pocket(value)));
    } else {
        // a namespace stands as a nested scalar; held first, as the box may move it
        hv.pocket = as_word(add_ref(as_pocket(value)));
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = hv.pocket;
        hv.pocket = as_word(box);
    }
    hp.pocket = as_word(selected_positions(&ht, &hs, 1));
    pocket* result = iass_store_copy(&ht, &hp, &hv);
    temps_pop(&hp);
    temps_pop(&hv);
    temps_pop(&hs);
    temps_pop(&ht);
    release_slot(&hp.pocket);
    release_slot(&hv.pocket);
    release_slot(&hs.pocket);
    release_slot(&ht.pocket);
    return result;
}

pocket* bracket_reference(pocket* node, word target, word stash) {
    if (!is_pocket_word(target) || !pocket_is_array(as_pocket(target))) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    temps_node hn, ht, hs, hp;
    temps_push(&hn, add_ref(node));
    temps_push(&ht, add_ref(as_pocket(target)));
    temps_push(&hs, add_ref(as_pocket(stash)));
    temps_push(&hp, selected_positions(&ht, &hs, 1));
    pocket* ref = iass_reference_new();
    pword(ref, REF_NAME) = hn.pocket;  // the counted name moves in
    pword(ref, REF_POSITIONS) = hp.pocket;
    temps_pop(&hp);
    temps_pop(&hs);
    temps_pop(&ht);
    temps_pop(&hn);
    release_slot(&hs.pocket);
    release_slot(&ht.pocket);
    return ref;
}
