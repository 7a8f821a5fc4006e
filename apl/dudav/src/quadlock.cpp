// ⎕LOCK: locking a traditional function so that it withholds its source and
// marks (permission 1) or its suspension (permission 2) for good.
#include "linemarks.h"
#include "accessor.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "text.h"

namespace {

void quad_lock(bool given) {
    int64_t withdraw = 3;
    if (given) {
        // Larg's own accessor: the compactor follows the one bound to the
        // register, which must not be left pointing into a finished block
        accessor& a = left_accessor;
        acc_init_target(&a, &Larg.pocket, TARGET_INTEGER);
        if (a.count != 1) signal_error(ERR_LENGTH, 0, 0, "qsym", 1337);
        withdraw = a.value.i64;
        if (withdraw < 0 || withdraw > 3) signal_error(ERR_DOMAIN, 0, 0, "qsym", 1340);
        if (withdraw == 0) return;
    }
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, "qsym", 1349);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "qsym", 1350);
    pocket* node = marks_name_node_or_null();
    if (!node) signal_error(ERR_DOMAIN, 0, 0, "qsym", 1356);
    word v = sn_value(node);
    // dfns and derived functions have nothing to lock
    if (!is_pocket_word(v) || !is_function_record(as_pocket(v))) return;
    pocket* fn = as_pocket(v);
    pocket* body = record_body(fn);
    uint32_t* table = body_line_table(body);
    for (unsigned i = 0, n = body_line_count(body); i < n; i++) table[i] &= ~(BL_STOP | BL_TRACE | BL_MONITOR);
    word old = pword(fn, FR_MONITOR);
    pword(fn, FR_MONITOR) = 0;
    if (is_pocket_word(old)) release_word(old);
    // locking again can only withdraw more
    uint64_t kept = (fn->flags & FR_LOCKED) ? fn->flags & (FR_MAY_SHOW | FR_MAY_SUSPEND) : FR_MAY_SHOW | FR_MAY_SUSPEND;
    if (withdraw & 1) kept &= ~FR_MAY_SHOW;
    if (withdraw & 2) kept &= ~FR_MAY_SUSPEND;
    fn->flags = (fn->flags & ~(FR_MAY_SHOW | FR_MAY_SUSPEND)) | kept | FR_LOCKED;
}

}  // namespace

void quad_lock_monadic() { quad_lock(false); }
void quad_lock_dyadic() { quad_lock(true); }
