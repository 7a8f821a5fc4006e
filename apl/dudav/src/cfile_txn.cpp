// Component files: transactions. While a transaction ID is set, the first
// write to a file with the transaction property starts a transaction in it:
// the header at address 0 and every block it reaches keep the committed
// state, changes go copy-on-write into a copy of the header elsewhere, and
// the next write after the ID changes frees what only the committed state
// used and makes the working header the one at 0.
#include <cstdio>
#include <cstring>
#include "cfile.h"
#include "error.h"

uint64_t cf_transaction_id = 0;

namespace {

inline unsigned digit(uint64_t slot, int level) { return unsigned(slot >> (4 * level)) & 15; }

void start() {
    tie_record* t = cf_tie;
    uint64_t a = cf_alloc_space(t->header_size);
    t->h.transaction_copy = a;
    t->h.transaction_id = cf_transaction_id;
    t->header_dirty = 1;
    // the journal's header write switches the tie to the copy
    journal_write_record();
}

// Frees what only the committed tree reaches, pointing the committed tree at
// the working blocks as it goes so that it stays whole at every journal.
int release_old(uint64_t old, uint64_t work, int level) {
    if (!old || old == work) return 0;
    if (level == 0) {
        cf_free_record(old);
        return 2;
    }
    uint64_t oe[16], we[16] = {};
    memcpy(oe, cf_index_get(old, 0), sizeof oe);
    if (work) memcpy(we, cf_index_get(work, 0), sizeof we);
    for (int i = 0; i < 16; i++) {
        if (release_old(oe[i], we[i], level - 1)) {
            cf_index_get(old, 1)[i] = we[i];
            journal_write_record();
        }
    }
    cf_index_drop(old);
    cf_free_space(old, cf_index_size(cf_tie));
    return 1;
}

void finish() {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (t->switched && t->snap_depth) {
        uint64_t work = h.index_root;
        for (int d = h.depth; d > t->snap_depth && work; d--) work = cf_index_get(work, 0)[0];
        release_old(t->snap_root, work, t->snap_depth);
    }
    if (t->switched && t->snap_access && t->snap_access != h.access_address) cf_free_record(t->snap_access);
    uint64_t copy = h.transaction_copy;
    h.transaction_copy = 0;
    h.transaction_id = 0;
    t->header_base = 0;
    t->switched = 0;
    t->snap_root = t->snap_access = 0;
    t->snap_depth = 0;
    if (copy) cf_free_space(copy, t->header_size);
    t->header_dirty = 1;
    journal_write_record();
    if (h.index_root) {
        cf_index_shrink();
        if (t->header_dirty) journal_write_record();
    }
}

}  // namespace

bool txn_in_progress() {
    tie_record* t = cf_tie;
    return cf_transaction_id && !t->suspended && t->switched;
}

bool txn_snapshot_record(uint64_t address) {
    tie_record* t = cf_tie;
    return t->switched && address && address == t->snap_access;
}

void txn_switch_after_write() {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (t->frozen) return;
    t->snap_root = h.index_root, t->snap_access = h.access_address, t->snap_depth = h.depth;
    t->snap_first = h.first_component, t->snap_next = h.next_component, t->snap_first_slot = h.first_slot;
    t->switched = 1;
    t->header_base = h.transaction_copy;
    if (h.journal_record) {
        // the header at 0 must not name a record that belongs to the copy
        uint8_t zeros[8] = {};
        cf_write_at(72, zeros, 8);
    }
    cf_write_header();
}

void txn_check_frozen() {
    tie_record* t = cf_tie;
    if (!cf_transaction_id || t->suspended) cf_error(EN_ACCESS, 291, __LINE__);
    if (!t->transactions) cf_error(EN_ACCESS, CM_NO_TRANSACTIONS, __LINE__);
    if (t->h.transaction_id && t->h.transaction_id != cf_transaction_id) {
        char16_t text[24];
        char digits[24];
        snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(t->h.transaction_id));
        size_t i = 0;
        for (; digits[i]; i++) text[i] = char16_t(digits[i]);
        text[i] = 0;
        signal_error(EN_ACCESS, 292, 0, "cfile", __LINE__, text);
    }
}

void txn_begin_write() {
    tie_record* t = cf_tie;
    if (cf_transaction_id && !t->suspended) {
        if (!t->transactions) cf_error(EN_ACCESS, CM_NO_TRANSACTIONS, __LINE__);
        if (t->h.transaction_id && t->h.transaction_id != cf_transaction_id) finish();
        if (!t->h.transaction_id) start();
    } else if (t->transactions && t->h.transaction_id) {
        finish();
    }
}

// Before a component of the committed range changes: the working tree's
// blocks on its path that are still the committed ones are copied. 1 when
// the record itself still belongs to the committed state.
int txn_copy_on_write(uint32_t slot) {
    tie_record* t = cf_tie;
    if (!cf_transaction_id || t->suspended || !t->switched) return 0;
    uint64_t number = uint64_t(slot) - t->h.first_slot + t->h.first_component;
    if (number < t->snap_first || number >= t->snap_next) return 0;
    return txn_copy_path(slot);
}

// Copies the working tree's blocks on the way to a slot that the committed
// tree still uses (an append writes into them too); 1 when the record there
// is the committed one.
int txn_copy_path(uint32_t slot) {
    tie_record* t = cf_tie;
    if (!cf_transaction_id || t->suspended || !t->switched) return 0;
    int a = t->h.depth, b = t->snap_depth;
    if (!a || !b) return 0;
    uint64_t committed[9] = {};
    uint64_t c = t->snap_root;
    for (int k = b - 1; k >= 0; k--) {
        committed[k] = c;
        c = c ? cf_index_get(c, 0)[digit(slot, k)] : 0;
    }
    // the working tree: copy each block it shares with the committed one
    uint64_t parent = 0;
    int parent_entry = -1;
    uint64_t w = t->h.index_root;
    for (int k = a - 1; k >= 0; k--) {
        if (!w) return 0;
        if (k < b && w == committed[k]) {
            uint64_t copy = cf_alloc_space(cf_index_size(cf_tie));
            uint64_t e[16];
            memcpy(e, cf_index_get(w, 0), sizeof e);
            memcpy(cf_index_get(copy, 3), e, sizeof e);
            if (parent) cf_index_get(parent, 1)[parent_entry] = copy;
            else t->h.index_root = copy;
            t->header_dirty = 1;
            w = copy;
        }
        parent = w, parent_entry = int(digit(slot, k));
        w = cf_index_get(w, 0)[parent_entry];
    }
    return w && w == c;
}
