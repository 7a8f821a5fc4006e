// Squad: ⌷X is X; I⌷X selects with the items of I as the indices of X's
// leading axes, or of the axes named in the axis register, by handing them
// to the axis selection as index frames. An instance with a default
// property is indexed through that property; an outside collection is
// the vector of its items.
#include <cstring>
#include "arrutil.h"
#include "enumerator.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "names.h"
#include "oo.h"
#include "si.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "index";
constexpr unsigned MAX_RANK = 15;

static uint64_t count_of(pocket* p) {
    if (!pocket_is_array(p)) return 1;
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

static void push_index_frame(word* item_slot) {
    pocket* f = push_frame_by_class(5, FC_INDEX_ITEM, 0);
    pword(f, 4) = *item_slot;
    *item_slot = 0;
}

// The axes in the axis register, origin 0, into axes; their number. The
// register is emptied at once: an error leaves no axis for the next primitive.
static uint64_t take_axis_list(uint64_t* axes) {
    temps_node hold;
    temps_push(&hold, as_pocket(axis_register));
    axis_register = 0;
    pocket* K = as_pocket(hold.pocket);
    if (!pocket_is_array(K) || pocket_kind_of(K) != KIND_SIMPLE_ARRAY || pocket_rank(K) > 1)
        signal_error(ERR_INDEX, 0, 0, SOURCE, 2420);
    uint64_t na = count_of(K);
    if (na > MAX_RANK) signal_error(ERR_INDEX, 0, 0, SOURCE, 2420);
    uint64_t org = uint64_t(int64_t(selection_origin));
    for (uint64_t k = 0; k < na; k++) {
        axes[k] = index_element_value(as_pocket(hold.pocket), k) - org;
        if (axes[k] >= MAX_RANK) signal_error(ERR_INDEX, 0, 0, SOURCE, 2420);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return na;
}

void index_entry(int resume) {
    selection_origin = index_origin();
    uint64_t axes[MAX_RANK];
    uint64_t na = 0;
    bool axis = is_pocket_word(axis_register);
    if (axis) {
        if (is_pocket_word(Larg.pocket)) na = take_axis_list(axes);
        else release_slot(&axis_register);
    }
    if (is_pocket_word(Larg.pocket)) {
        pocket* I = as_pocket(Larg.pocket);
        if (pocket_is_array(I) && pocket_rank(I) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2412);
    }
    // an instance with a default property is indexed through that property,
    // the axes checked before its getter runs
    if (resume == 0 && is_space_value(Rarg.pocket) && oo_has_default_property(Rarg.pocket)) [[unlikely]] {
        if (axis) {
            pocket* I = as_pocket(Larg.pocket);
            if (na != (pocket_is_array(I) ? count_of(I) : 1)) signal_error(ERR_LENGTH, 43, 0, SOURCE, 2427);
            for (uint64_t k = 0; k < na; k++)
                for (uint64_t j = k + 1; j < na; j++)
                    if (axes[j] == axes[k]) signal_error(ERR_INDEX, 39, 0, SOURCE, 2432);
        }
        if (oo_squad_default(axes, na, axis) == 2) return;
    } else if (resume == 0 && is_space_value(Rarg.pocket) && enumerator_hooks.all &&
               enumerator_hooks.all(&Rarg.pocket, is_pocket_word(Larg.pocket))) [[unlikely]] {
        // an outside collection is all its items
        release_register(Rslt);
        Rslt.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        return;
    }
    if (!is_pocket_word(Larg.pocket)) {
        release_register(Rslt);
        Rslt.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        return;
    }
    pocket* I = as_pocket(Larg.pocket);
    uint64_t items = pocket_is_array(I) ? count_of(I) : 1;
    pocket* X = as_pocket(Rarg.pocket);
    unsigned rank = pocket_is_array(X) ? pocket_rank(X) : 0;
    int32_t map[MAX_RANK];
    for (unsigned k = 0; k < MAX_RANK; k++) map[k] = -1;
    if (axis) {
        for (uint64_t k = 0; k < na; k++)
            if (axes[k] >= rank) signal_error(ERR_INDEX, 0, 0, SOURCE, 2420);
        if (na != items) signal_error(ERR_LENGTH, 43, 0, SOURCE, 2427);
        for (uint64_t k = na; k-- > 0;) {
            if (map[axes[k]] >= 0) signal_error(ERR_INDEX, 39, 0, SOURCE, 2432);
            map[axes[k]] = int32_t(k);
        }
    } else {
        if (items > rank) signal_error(ERR_LENGTH, 0, 0, SOURCE, 2438);
        for (uint64_t k = 0; k < items; k++) map[k] = int32_t(k);
    }
    if (rank == 0) {
        // a scalar with no index is itself
        release_register(Rslt);
        Rslt.pocket = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        return;
    }
    // the marker ends the index frames for the selection
    pocket* marker = push_frame_by_class(MISC_HEADER_WORDS + 1, FC_MISC, 0);
    pword(marker, 4) = 1;
    pword(marker, 5) = 0;
    temps_node ih;
    temps_push(&ih, as_pocket(Larg.pocket));
    Larg.pocket = Rarg.pocket;  // X
    Larg.accessor = 0;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    temps_node item;
    temps_push(&item, nullptr);
    for (unsigned k = rank; k-- > 0;) {
        if (map[k] >= 0) array_item_at(&item.pocket, as_pocket(ih.pocket), uint64_t(map[k]));
        if (k == 0) {
            Rarg.pocket = item.pocket;
            item.pocket = 0;
        } else {
            push_index_frame(&item.pocket);
        }
    }
    temps_pop(&item);
    temps_pop(&ih);
    release_slot(&ih.pocket);
    index_select();
    // the marker is on top again
    heap_free_block(pw(si_unlink_top()));
    release_register(Larg);
    nested_content_kind(&Rslt.pocket);
}

void squad_monadic() { index_entry(0); }
void squad_dyadic() { index_entry(0); }
