// Component files: the access matrix and passnumbers (⎕FSTAC, ⎕FRDAC and
// the permission check every operation makes), and the inter-process holds
// of ⎕FHOLD.
#include <cerrno>
#include <sched.h>
#include <unistd.h>
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "root.h"
#include "startup.h"

// Passnumber of the operation in progress. cf_check_access sets it before any of its early
// returns, and compute_mask compares it with the third column of the matrix.
int32_t cf_current_pass = 0;

namespace {

[[noreturn]] void prohibited(int line) { cf_error(EN_ACCESS, CM_PROHIBITED, line); }

// Reads an item as an integer whichever type the matrix was stored in, since quad_fstac_store
// keeps floating point when a user number does not fit 32 bits.
int64_t element(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) return int64_t(static_cast<const double*>(pocket_data(p))[i]);
    return element_int(pocket_data(p), t, i);
}

// The permission mask of user u with the current passnumber.
int32_t compute_mask(uint32_t u, bool owner) {
    tie_record* t = cf_tie;
    temps_node m;
    temps_push(&m, nullptr);
    cf_read_component(t->h.access_address, &m.pocket, nullptr, 0);
    pocket* p = as_pocket(m.pocket);
    int32_t mask = owner && cf_current_pass == 0 ? -1 : 0;
    bool named = false, found = false;
    // Anything but a simple matrix of three columns contributes no rows, so the default below
    // decides.
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 2 && p->w[1] == 3) {
        uint64_t rows = p->w[0];
        for (uint64_t r = 0; r < rows; r++) {
            int64_t user = element(p, 3 * r), bits = element(p, 3 * r + 1), pass = element(p, 3 * r + 2);
            // The comparison is modulo 2^32, so a stored ¯1 names user 4294967295.
            if (uint32_t(user) == u) named = true;
            // The first row that fits wins: with 0 1 0 ahead of 7 8192 0, user 7 gets mask 1 and
            // the second row is not reached. A row for user 0 covers everyone but the owner.
            if (pass == cf_current_pass && (uint32_t(user) == u || (user == 0 && !owner))) {
                mask = int32_t(bits);
                found = true;
                break;
            }
        }
    }
    // An owner without a fitting row keeps full rights under passnumber 0, unless some row names
    // them. If owner 5 has only the row 5 1 77, passnumber 0 yields mask 0.
    if (!found) mask = owner && cf_current_pass == 0 && !named ? -1 : 0;
    temps_pop(&m);
    release_slot(&m.pocket);
    return mask;
}

}  // namespace

// Works on cf_tie, which the caller must have set. It returns only when the operation is
// permitted; each refusal leaves through cf_error.
void cf_check_access(int32_t code, int32_t passnumber) {
    tie_record* t = cf_tie;
    cf_current_pass = passnumber;
    if (t->tie_number < 0 || user_number == 0) return;
    uint32_t interpreter = uint32_t(user_number);
    if (!t->user_is_owner && cf_user_override && cf_user_override != interpreter)
        cf_error(EN_ACCESS, CM_OVERRIDE, __LINE__);
    if (passnumber != t->passnumber) cf_error(EN_ACCESS, CM_PASSNUMBER, __LINE__);
    // The overriding identity counts only in a file with the extended header; elsewhere the
    // interpreter's own user number is judged.
    uint32_t u = cf_user_override && t->extended ? cf_user_override : interpreter;
    bool owner = u == t->owner;
    // Without a matrix nobody but the owner gets in, and then only with passnumber 0.
    if (!t->h.access_address) {
        if (owner && passnumber == 0) return;
        prohibited(__LINE__);
    }
    // the serial seen is kept plus one, so that 0 means never computed
    if (t->access_serial != t->h.access_serial + 1) {
        t->access_mask = compute_mask(u, owner);
        t->access_serial = t->h.access_serial + 1;
    }
    // Code ¯1 asks for any permission at all. Other codes need one bit in common with the mask,
    // which a mask of ¯1 has for each of them.
    if (code == -1 ? t->access_mask == 0 : !(t->access_mask & code)) prohibited(__LINE__);
}

void cf_release_holds() {
    for (auto& t : cf_ties)
        if (t.tie_number && t.hold) {
            if (t.fd >= 0) cf_lock(t.fd, cf_lock_byte(&t, LOCK_HOLD), 0);
            t.hold = 0;
        }
    cf_hold_count = 0;
}

// ⎕FSTAC: the matrix becomes a record of its own; the old one is freed.
void quad_fstac_store(int32_t passnumber) {
    tie_record* t = cf_tie;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || pocket_kind_of(l) != KIND_SIMPLE_ARRAY) cf_error(ERR_DOMAIN, CM_MATRIX, __LINE__);
    unsigned type = pocket_type(l);
    if (type != ET_BOOLEAN && type != ET_INT8 && type != ET_INT16 && type != ET_INT32 && type != ET_INT64 &&
        type != ET_FLOAT64)
        cf_error(ERR_DOMAIN, CM_MATRIX, __LINE__);
    unsigned rank = pocket_rank(l);
    if (rank != 1 && rank != 2) cf_error(ERR_RANK, CM_MATRIX, __LINE__);
    // A vector of three items counts as a matrix of one row.
    uint64_t cols = l->w[rank - 1], rows = rank == 2 ? l->w[0] : 1;
    if (cols != 3) cf_error(ERR_LENGTH, CM_MATRIX, __LINE__);
    // user numbers reach 2^32-1: held as floating point where 32 bits do not do
    bool wide = false;
    for (uint64_t i = 0; i < rows * 3; i++) {
        double x = element_double(pocket_data(l), type, i, 0.5);
        if (x != double(int64_t(x)) || x < -4294967296.0 || x > 4294967295.0) cf_error(ERR_DOMAIN, CM_MATRIX, __LINE__);
        // One item such as 3000000000 makes the whole matrix floating point, which holds integers
        // of this size exactly.
        wide |= x < -2147483647.0 || x > 2147483647.0;
    }
    temps_node m;
    temps_push(&m, pocket_alloc_matrix(wide ? ET_FLOAT64 : ET_INT32, rows, 3));
    // The argument is looked up again through Larg, so the pointer taken before the allocation is
    // not relied on.
    l = as_pocket(Larg.pocket);
    void* d = pocket_data(as_pocket(m.pocket));
    for (uint64_t i = 0; i < rows * 3; i++) {
        double x = element_double(pocket_data(l), type, i, 0.5);
        if (wide) static_cast<double*>(d)[i] = x;
        else static_cast<int32_t*>(d)[i] = int32_t(x);
    }
    squeeze_array(as_pocket(m.pocket));
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    cf_begin_access(1);
    cf_check_access(8192, passnumber);
    if (t->h.access_address) {
        uint64_t old = t->h.access_address;
        // The header stops naming the old record before its space is given up, and the new address
        // goes in only once the new record is stored.
        t->h.access_address = 0;
        if (!txn_snapshot_record(old)) cf_free_record(old);
    }
    uint64_t a = cf_store_component(&m.pocket, 0xFFFFFFFF, nullptr);
    t->h.access_address = a;
    // The changed serial no longer matches the one kept beside a cached mask, so the next
    // cf_check_access computes the mask afresh.
    t->h.access_serial++;
    temps_pop(&m);
    release_slot(&m.pocket);
    cf_commit(1);
}

// ⎕FRDAC: the matrix, or an empty 0 by 3 matrix.
void quad_frdac_read(int32_t passnumber) {
    tie_record* t = cf_tie;
    cf_begin_access(0);
    cf_check_access(4096, passnumber);
    if (t->h.access_address) {
        temps_node m;
        temps_push(&m, nullptr);
        cf_read_component(t->h.access_address, &m.pocket, nullptr, 1);
        temps_pop(&m);
        release_register(Rslt);
        Rslt.pocket = m.pocket;
        return;
    }
    cf_commit(0);
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc_matrix(ET_INT32, 0, 3));
}

// ⎕FHOLD on the ties given (passnumbers beside them): all at once or none.
void cf_take_holds(tie_record* const* ties, const int32_t* passes, uint64_t n) {
    // Earlier holds go first, and permission is checked on all the ties before the first lock is
    // tried, so a refusal leaves nothing held.
    cf_release_holds();
    for (uint64_t k = 0; k < n; k++) {
        tie_record* t = ties[k];
        cf_tie = t;
        cf_begin_access(0);
        cf_check_access(2048, passes[k]);
        cf_commit(0);
    }
    for (int spins = 0;; spins++) {
        bool busy = false;
        for (uint64_t k = 0; k < n && !busy; k++) {
            tie_record* t = ties[k];
            // A tie listed twice is locked and counted once, because its hold flag is already set
            // the second time.
            if (t->share != 1 || t->hold) continue;
            int e = cf_lock(t->fd, cf_lock_byte(t, LOCK_HOLD), t->read_only ? 1 : 2);
            if (e == EAGAIN || e == EACCES) {
                busy = true;
            } else if (e) {
                cf_release_holds();
                cf_os_error(EN_NOT_AVAILABLE, CM_LOCK, e, __LINE__);
            } else {
                t->hold = 1;
                cf_hold_count++;
            }
        }
        if (!busy) return;
        // Everything taken so far is given back before waiting. Otherwise two processes naming the
        // same files in opposite order could each wait for the other for ever.
        cf_release_holds();
        cf_check_interrupt();
        // The first 50 rounds only yield the processor; later ones sleep 200 microseconds.
        if (spins < 50) sched_yield();
        else usleep(200);
    }
}
