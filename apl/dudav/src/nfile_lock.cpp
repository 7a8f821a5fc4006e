// ⎕NLOCK: read and write locks on byte ranges of a tied native file. A range
// held elsewhere is tried again every second through ⎕DL's wait, so other
// threads run and Ctrl-C ends the wait.
#include <cstdint>
#include "nfile.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"

namespace {
const char SRC[] = "qnfiles";
constexpr int64_t NO_TIMEOUT = 2147483647;

// Waits a second as ⎕DL 1 does, the arguments kept aside meanwhile.
void wait_one_second() {
    push_registers_frame(1, 3);
    Rarg.pocket = as_word(add_ref(shared_one()));
    delay_seconds(1);
    pop_registers_frame(1, 3);
}
}  // namespace

void quad_nlock() {
    int32_t tie = native_tie_check(1, 3, false);
    int64_t offset = 0, length = -1;
    if (right_accessor.count >= 2) {
        offset = native_next_arg();
        if (offset < 0) signal_error(ERR_DOMAIN, NM_OFFSET, 0, SRC, __LINE__);
    }
    if (right_accessor.count == 3) {
        length = native_next_arg();
        if (length < 0) signal_error(ERR_DOMAIN, NM_LENGTH, 0, SRC, __LINE__);
    }
    if (length < 0) length = INT64_MAX - offset;
    // read as floats, so that a bad timeout is told from a bad type
    accessor& a = left_accessor;
    acc_init_target_msg(&a, &Larg.pocket, ET_FLOAT64, NM_LOCK_TYPE);
    if (a.rank > 1) signal_error(ERR_RANK, NM_LEFT, 0, SRC, __LINE__);
    if (a.count < 1 || a.count > 2) signal_error(ERR_LENGTH, NM_LEFT, 0, SRC, __LINE__);
    if (a.count > 1) a.routine(&a);
    double type = a.value.f64;
    if (type != 0 && type != 1 && type != 2) signal_error(ERR_DOMAIN, NM_LOCK_TYPE, 0, SRC, __LINE__);
    int64_t timeout = NO_TIMEOUT;
    int lock_type = int(type);
    if (a.count == 2) {
        a.routine(&a);
        double x = a.value.f64;
        if (!(x >= INT32_MIN && x <= INT32_MAX) || x != double(int64_t(x)))
            signal_error(ERR_DOMAIN, NM_TIMEOUT, 0, SRC, __LINE__);
        timeout = int64_t(x);
        if (lock_type) lock_type += 2;
    }
    native_tie_entry* e = native_tie_find(tie, true);
    int fd = e->descriptor;
    for (;;) {
        int r = file_lock_range(fd, lock_type, offset, length);
        if (r == 0) break;
        // a range that was not locked has no system error to show
        if (r != 33) signal_error(ERR_DOMAIN, NM_LOCK, r > 256 && r != 256 + 158 ? os_error_extra(r - 256) : 0, SRC, __LINE__);
        if (timeout == 0) signal_error(ERR_TIMEOUT, NM_LOCK, 0, SRC, __LINE__);
        wait_one_second();
        timeout--;
        // the tie may have gone while other threads ran
        e = native_tie_find(tie, true);
        fd = e->descriptor;
    }
    if (nfile_result_wanted()) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
    }
}
