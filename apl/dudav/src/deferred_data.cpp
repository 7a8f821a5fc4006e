// Received-data placeholders and deferred error values: making them, their
// value on first use, their release, and the count the deferred-value
// switch follows.
#include "deferred_data.h"
#include <cstring>
#include "error.h"
#include "future.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "root.h"

void (*received_data_read_hook)(word* slot) = nullptr;
void (*received_data_free_hook)(word record) = nullptr;
void (*received_data_settle_hook)() = nullptr;

namespace {

uint64_t alive = 0;

// Yields 0 for a plain word or another kind of pocket, so callers can compare the result with a
// sub-kind without testing the word first.
unsigned sub_kind(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_PLACEHOLDER) return 0;
    return placeholder_subtype(as_pocket(v));
}

// Words counts the whole pocket: with RD_WORDS of 6, words 3 to 5 are cleared, so a release before
// the caller fills them finds no record.
pocket* placeholder(unsigned sub, uint64_t words) {
    word* b = getspace(words);
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | (word(sub) << 4);
    memset(b + 3, 0, (words - 3) * sizeof(word));
    alive++;
    future_switch_follows();
    return as_pocket(word(b));
}

// Runs inside a release: allocates nothing.
int finaliser(pocket* p) {
    // The sub-kind is tested first because a deferred error has only 5 words, so word 5,
    // RD_RECORD, is not there to read.
    if (placeholder_subtype(p) == PH_RECEIVED_DATA && pword(p, RD_RECORD)) {
        if (received_data_free_hook) received_data_free_hook(pword(p, RD_RECORD));
        pword(p, RD_RECORD) = 0;
    }
    // At zero the count stays put, since an unsigned decrement would wrap to a huge number and
    // keep the switch on.
    if (alive) alive--;
    future_switch_follows();
    return 0;
}

// The constant exists for its initialiser, whose comma expression stores both release rules at
// static initialisation and then yields 0.
const int finalisers_installed = (placeholder_release_rule[PH_RECEIVED_DATA] = {0, finaliser},
                                  placeholder_release_rule[PH_DEFERRED_ERROR] = {0, finaliser}, 0);

}  // namespace

bool is_deferred_data(word v) {
    unsigned s = sub_kind(v);
    return s == PH_RECEIVED_DATA || s == PH_DEFERRED_ERROR;
}

pocket* deferred_error_value(uint32_t error) {
    pocket* p = placeholder(PH_DEFERRED_ERROR, DE_WORDS);
    pword(p, DE_ERROR) = error;
    return p;
}

pocket* received_data_placeholder(word record, pocket* space) {
    temps_node hs;
    temps_push(&hs, space ? add_ref(space) : nullptr);
    pocket* p = placeholder(PH_RECEIVED_DATA, RD_WORDS);
    temps_pop(&hs);
    // Read from the node, not from the parameter, because making the placeholder may move the
    // heap.
    pword(p, RD_SPACE) = hs.pocket;   // the count moves in
    pword(p, RD_RECORD) = record;
    return p;
}

void received_data_fail(pocket* p, uint32_t error) {
    word record = pword(p, RD_RECORD);
    pword(p, RD_RECORD) = 0;
    if (record && received_data_free_hook) received_data_free_hook(record);
    // DE_ERROR and RD_SPACE are both word 4, so the namespace must be taken out before the error
    // number is stored. The releases come last, when the pocket is already a complete deferred
    // error. The alive count stays as it is, since both sub-kinds are in it.
    word value = pword(p, RD_VALUE), space = pword(p, RD_SPACE);
    pword(p, RD_VALUE) = pword(p, RD_SPACE) = 0;
    p->flags = KIND_PLACEHOLDER | (word(PH_DEFERRED_ERROR) << 4);
    pword(p, DE_ERROR) = error ? error : ERR_DOMAIN;
    release_word(value);
    release_word(space);
}

void deferred_data_resolve(word* slot) {
    unsigned s = sub_kind(*slot);
    if (s == PH_DEFERRED_ERROR) signal_error(uint32_t(pword(as_pocket(*slot), DE_ERROR)), 0, 0, "deferred", __LINE__);
    if (s != PH_RECEIVED_DATA) return;
    // Slots sharing one placeholder cause a single read: later ones find the array in RD_VALUE.
    if (!is_pocket_word(pword(as_pocket(*slot), RD_VALUE))) {
        // a message nobody can read any more has no value
        if (!pword(as_pocket(*slot), RD_RECORD) || !received_data_read_hook)
            signal_error(ERR_VALUE, 0, 0, "deferred", __LINE__);
        temps_node held;
        temps_push(&held, add_ref(as_pocket(*slot)));
        received_data_read_hook(&held.pocket);
        temps_pop(&held);
        word v = pword(as_pocket(held.pocket), RD_VALUE);
        release_slot(&held.pocket);
        if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, "deferred", __LINE__);
    }
    // The value is counted before the slot lets go, as that may be the last reference to the
    // placeholder holding it.
    word v = counted_word(pword(as_pocket(*slot), RD_VALUE));
    release_slot(slot);
    *slot = v;
}

uint64_t deferred_data_alive() { return alive; }

void deferred_data_settle_all() {
    // Deferred errors count too, so the hook can run with no message unread.
    if (alive && received_data_settle_hook) received_data_settle_hook();
}

void deferred_data_recount(bool loaded) {
    struct tally {
        uint64_t n;
        bool loaded;
    } t{0, loaded};
    heap_for_each_pocket([](pocket* p, void* a) {
        auto* t = static_cast<tally*>(a);
        if (pocket_kind_of(p) == KIND_PLACEHOLDER && is_deferred_data(as_word(p))) {
            t->n++;
            // a record belongs to the process that read it: a loaded one is gone
            if (t->loaded && placeholder_subtype(p) == PH_RECEIVED_DATA) pword(p, RD_RECORD) = 0;
        }
    }, &t);
    uint64_t n = t.n;
    alive = n;
    future_switch_follows();
}
