// The walk of brackets on an outside object: an odometer over the indices,
// the last axis fastest, one call of the indexer per combination.
#include "extindex.h"

#include <cstring>

#include "arrutil.h"
#include "error.h"
#include "interrupt_poll.h"
#include "names.h"
#include "rank.h"
#include "root.h"
#include "structural.h"

namespace {

constexpr const char* SOURCE = "index";

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// An index that is no array, or an object, stands for one element.
bool is_plain_index(word v) { return !is_pocket_word(v) || is_space_value(v) || !pocket_is_array(as_pocket(v)); }

uint64_t count_of(word v) { return is_plain_index(v) ? 1 : pocket_element_count(as_pocket(v)); }

}  // namespace

void external_indexed_access(word* out, word items, const uint8_t* given, bool elided_allowed, word value,
                             external_indexer indexer, void* user) {
    uint64_t n = pocket_element_count(as_pocket(items));
    if (n > MAX_RANK + 1) signal_error(ERR_LIMIT, 46, 0, SOURCE, 2616);
    bool elided[MAX_RANK + 1] = {};
    for (uint64_t k = 0; k < n; k++) {
        elided[k] = given && !((given[k / 8] >> (7 - k % 8)) & 1);
        if (elided[k] && !elided_allowed) signal_error(ERR_NONCE, 0, 0, SOURCE, k ? 2593 : 2563);
    }
    // the result's shape: the indices' shapes one after another
    uint64_t shape[MAX_RANK];
    unsigned rank = 0;
    uint64_t counts[MAX_RANK + 1];
    for (uint64_t k = 0; k < n; k++) {
        word ix = items_of(items)[k];
        counts[k] = elided[k] ? 1 : count_of(ix);
        if (elided[k] || is_plain_index(ix)) continue;
        pocket* p = as_pocket(ix);
        if (rank + pocket_rank(p) > MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 2616);
        for (unsigned j = 0; j < pocket_rank(p); j++) shape[rank++] = pocket_shape(p)[j];
    }
    uint64_t total = shape_product_checked(rank, shape);
    bool store = value != 0;
    if (store && is_pocket_word(value) && pocket_is_array(as_pocket(value)) &&
        pocket_element_count(as_pocket(value)) != 1) {
        // a value of several elements matches the shape, extents of 1 aside
        pocket* v = as_pocket(value);
        unsigned vr = 0, sr = 0;
        uint64_t vs[MAX_RANK], ss[MAX_RANK];
        for (unsigned j = 0; j < pocket_rank(v); j++)
            if (pocket_shape(v)[j] != 1) vs[vr++] = pocket_shape(v)[j];
        for (unsigned j = 0; j < rank; j++)
            if (shape[j] != 1) ss[sr++] = shape[j];
        if (vr != sr || memcmp(vs, ss, vr * sizeof(uint64_t))) signal_error(ERR_LENGTH, 0, 0, SOURCE, __LINE__);
    }
    temps_node held_items, kept_value, result, args;
    temps_push(&held_items, add_ref(as_pocket(items)));
    temps_push(&kept_value, is_pocket_word(value) ? add_ref(as_pocket(value)) : nullptr);
    temps_push(&result, nullptr);
    if (!store) {
        result.pocket = as_word(pocket_alloc_shaped(ET_NESTED, rank, shape));
        word* r = items_of(result.pocket);
        for (uint64_t i = 0; i < (total ? total : 1); i++) r[i] = as_word(add_ref(shared_zero()));
    }
    temps_push(&args, pocket_alloc(ET_NESTED, 1, n + (store ? 1 : 0)));
    for (uint64_t k = 0; k < n + (store ? 1 : 0); k++) items_of(args.pocket)[k] = as_word(add_ref(shared_zero()));
    uint64_t counter[MAX_RANK + 1] = {};
    // no combination at all when an index is empty
    for (uint64_t at = 0; at < total; at++) {
        for (uint64_t k = 0; k < n; k++) {
            temps_node one;
            temps_push(&one, nullptr);
            word ix = items_of(held_items.pocket)[k];
            if (elided[k])
                one.pocket = 0;
            else if (is_plain_index(ix))
                one.pocket = is_pocket_word(ix) ? as_word(add_ref(as_pocket(ix))) : ix;
            else
                array_item_at(&one.pocket, as_pocket(ix), counter[k]);
            temps_pop(&one);
            word* cell = &items_of(args.pocket)[k];
            release_slot(cell);
            *cell = one.pocket;
        }
        if (store) {
            temps_node one;
            temps_push(&one, nullptr);
            pocket* v = is_pocket_word(kept_value.pocket) ? as_pocket(kept_value.pocket) : nullptr;
            if (v && pocket_is_array(v) && pocket_element_count(v) != 1)
                array_item_at(&one.pocket, v, at);
            else if (v && pocket_is_array(v))
                array_item_at(&one.pocket, v, 0);
            else
                one.pocket = v ? as_word(add_ref(v)) : 0;
            temps_pop(&one);
            word* cell = &items_of(args.pocket)[n];
            release_slot(cell);
            *cell = one.pocket;
        }
        temps_node answer;
        temps_push(&answer, nullptr);
        indexer(&args.pocket, user, &answer.pocket);
        temps_pop(&answer);
        if (store || !is_pocket_word(answer.pocket)) {
            release_slot(&answer.pocket);
        } else {
            word* cell = &items_of(result.pocket)[at];
            release_slot(cell);
            *cell = answer.pocket;
        }
        // the odometer: the last axis turns fastest
        for (uint64_t k = n; k-- > 0;) {
            if (++counter[k] < counts[k]) break;
            counter[k] = 0;
        }
        interrupt_poll(SOURCE, __LINE__);
    }
    temps_pop(&args);
    release_slot(&args.pocket);
    temps_pop(&result);
    temps_pop(&kept_value);
    release_slot(&kept_value.pocket);
    temps_pop(&held_items);
    release_slot(&held_items.pocket);
    release_slot(out);
    if (store) return;
    if (!total) {
        release_slot(&result.pocket);
        *out = as_word(add_ref(shared_empty_numeric()));
        return;
    }
    *out = result.pocket;
    nested_content_kind(out);
}
