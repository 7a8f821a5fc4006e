// The input turnaround: a short byte sequence written to a chosen descriptor
// every time the interpreter turns to wait for input, for programs that drive
// it through pipes. I-beam 8835 sets, reports and clears it.
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <cstring>
#include "error.h"
#include "event.h"
#include "ibeam.h"
#include "root.h"
#include "elemread.h"

namespace {

struct turnaround_setting {
    uint32_t state;        // 0 off, 1 on
    uint32_t target;       // a descriptor up to 512; above, a task channel
    uint8_t bytes[16];
    uint64_t count;
};
turnaround_setting active;

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// Element i of a simple numeric array as an int16 value: DOMAIN ERROR for
// characters, fractions and values beyond 16 bits.
int32_t int16_at(pocket* r, uint64_t i) {
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "turnaround", __LINE__);
    // characters read as NaN and fail the range test
    double x = element_double(pocket_data(r), pocket_type(r), i, __builtin_nan(""));
    if (!(x >= -32768 && x <= 32767) || x != double(int32_t(x))) signal_error(ERR_DOMAIN, 0, 0, "turnaround", __LINE__);
    return int32_t(x);
}

}  // namespace

void turnaround_ibeam() {
    // the previous setting, built before anything changes
    pocket* previous;
    if (!active.state) {
        previous = pocket_alloc(ET_INT16, 0, 1);
        *static_cast<int16_t*>(pocket_data(previous)) = -1;
    } else {
        previous = pocket_alloc(ET_INT16, 1, active.count + 1);
        int16_t* d = static_cast<int16_t*>(pocket_data(previous));
        d[0] = int16_t(active.target);
        for (uint64_t i = 0; i < active.count; i++) d[i + 1] = active.bytes[i];
    }
    set_result(previous);
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, 0, 0, "turnaround", __LINE__);
    pocket* r = as_pocket(v);
    if (pocket_rank(r) == 0) {
        if (int16_at(r, 0) != -1) signal_error(ERR_DOMAIN, 0, 0, "turnaround", 66);
        active = turnaround_setting{};
        return;
    }
    if (pocket_rank(r) > 1) return;
    uint64_t n = r->w[0];
    if (n < 2 || n > 17) signal_error(ERR_LENGTH, 0, 0, "turnaround", 75);
    turnaround_setting fresh{};
    int32_t target = int16_at(r, 0);
    if (target < 0) signal_error(ERR_DOMAIN, 0, 0, "turnaround", 81);
    fresh.target = uint32_t(target);
    for (uint64_t i = 1; i < n; i++) {
        uint32_t b = uint16_t(int16_at(as_pocket(Rarg.pocket), i));
        if (b > 255) signal_error(ERR_DOMAIN, 0, 0, "turnaround", 95);
        fresh.bytes[i - 1] = uint8_t(b);
    }
    fresh.count = n - 1;
    fresh.state = 1;
    active = fresh;
}

// Writes the bytes to the target. Task channels are not part of this build,
// so a target above 512 writes nothing; failures of the write are not told.
void turnaround_emit() {
    if (!active.state || !active.count || active.target > 512) return;
    // what the session wrote before the turnaround reaches the peer first
    fflush(stdout);
    fflush(stderr);
    ssize_t w;
    do w = write(int(active.target), active.bytes, active.count);
    while (w < 0 && errno == EINTR);
}

void turnaround_hook(uint32_t code) {
    if (code == EVENT_NEXT_LINE || code == EVENT_WAIT_OUTSIDE) turnaround_emit();
}
