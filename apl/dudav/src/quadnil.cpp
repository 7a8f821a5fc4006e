// Niladic system names (⎕TS, ⎕AI, ⎕A, ⎕TC, ⎕WA, ⎕CLEAR, ⎕OFF ...) and the
// delay behind ⎕DL, which the file functions use for their waits as well.
#include <cstring>
#include <ctime>
#include <cerrno>
#include "idlewait.h"
#include "thread.h"
#include "sysvars.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "quadav.h"
#include "startup.h"
#include "syscmd.h"
#include "util.h"

// Puts the value of a niladic system name in Rslt, chosen by its id, and waits out a delay given
// in Rarg. A filled slot in the service table is tried before the switch, so it replaces the case
// for that id. The local builders make a fresh array and pass it to set_result. The delay sleeps
// in short slices so that an interrupt is noticed while it lasts.
void (*niladic_services[NILADIC_IDS])() = {};
int64_t keying_time_ms = 0;

// Slice of a wait between looks at the interrupt flags (tuned).
constexpr long DELAY_SLICE_NS = 20 * 1000 * 1000;

// Takes over the caller's reference and adds none of its own, which is why shared arrays go
// through add_ref before they are passed in.
static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

static pocket* text_vector(const char32_t* t, uint64_t n) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(p), t, n * sizeof(char32_t));
    squeeze_array(p);
    return p;
}

static void account_information() {
    // The CPU time is that of the calling thread, not of the whole process.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    double v[4] = {double(user_number), double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6,
                   double(elapsed_ms_since_start()), double(keying_time_ms)};
    // Starts at 1: the user number stays as it is and only the three times are rounded. 1 s and
    // 234567890 ns make 1234.56789 ms, which becomes 1235.
    for (int i = 1; i < 4; i++) v[i] = acc_round_nearest(v[i]);
    pocket* p = pocket_alloc(ET_FLOAT64, 1, 4);
    memcpy(pocket_data(p), v, sizeof v);
    set_result(p);
}

static void terminal_control() {
    // backspace, line feed, carriage return; the last two swap from ⎕ML 3 on
    char32_t t[3] = {8, 10, 13};
    if (current_ml() >= 3) { t[1] = 13; t[2] = 10; }
    set_result(text_vector(t, 3));
}

void local_time_vector() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    time_t secs = now.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 give 2024 and 1. The division
    // drops part milliseconds: 999999999 ns gives 999.
    int32_t v[7] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, int32_t(now.tv_nsec / 1000000)};
    pocket* p = pocket_alloc(ET_INT32, 1, 7);
    memcpy(pocket_data(p), v, sizeof v);
    squeeze_array(p);
    set_result(p);
}

double free_workspace_bytes() {
    compact(0, -1);
    uint64_t words = heap_words_left();
    // One word is held back, so 1001 words give 8000 bytes; the test for 0 keeps the unsigned
    // subtraction from wrapping.
    return double(words ? words - 1 : 0) * 8.0;
}

void niladic_system_name(int id) {
    if (id >= 0 && id < NILADIC_IDS && niladic_services[id]) {
        niladic_services[id]();
        return;
    }
    switch (id) {
        case NL_A: set_result(text_vector(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26)); return;
        case NL_D: set_result(text_vector(U"0123456789", 10)); return;
        case NL_AI: account_information(); return;
        case NL_CLEAR:
            request_clear_at_top_level(0);
            abort_to_top_level(-1);
        case NL_EN: set_result(scalar_int_array(int32_t(error_number_word))); return;
        case NL_OFF: interpreter_exit(nullptr, 0); return;
        case NL_TC: terminal_control(); return;
        case NL_TS: local_time_vector(); return;
        case NL_WA: set_result(float_scalar(free_workspace_bytes())); return;
        case NL_AN: user_name(); return;
        case NL_AV: quad_av(); return;
        case NL_A_ACUTE: quad_accented_letters(); return;
        case NL_NULL: quad_null(); return;
        case NL_FAVAIL: set_result(add_ref(shared_one())); return;
        case NL_TID: quad_tid_value(); return;
        case NL_TNUMS: quad_tnums_value(); return;
        case NL_TPOOL: quad_tpool_value(); return;
        case NL_THIS: set_result(add_ref(current_space())); return;
        case NL_OLDDMX: signal_error(ERR_SYNTAX, 0, 0, "quadcons", 201);
        // These ids leave Rslt as it was.
        case 24: case 28: case 34: case 39: case 51: return;
        default: signal_error(ERR_NONCE, 0, 0, "quadcons", __LINE__);
    }
}

void delay_seconds(int yielding) {
    acc_init_target(&right_accessor, &Rarg.pocket, ET_FLOAT64);
    if (right_accessor.count != 1) signal_error(ERR_LENGTH, 0, 0, "quaddl", 122);
    double s = right_accessor.value.f64;
    if (s < 0) signal_error(ERR_DOMAIN, 0, 0, "quaddl", 124);
    if (s > 2147483) signal_error(ERR_LIMIT, 0, 0, "quaddl", 126);
    // A zero delay answers at once, with no flush, thread wait or interrupt check.
    if (s == 0) {
        set_result(float_scalar(0));
        return;
    }
    release_register(Rarg);
    // the output before the wait is seen while it lasts
    if (session_output_flush_hook) session_output_flush_hook();
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    double waited = 0;
    if (yielding) {
        // other threads run meanwhile
        uint64_t deadline = monotonic_ms() + uint64_t(s * 1000);
        // The loop below still measures the time after this wait and sleeps whatever remains.
        thread_wait(TS_DELAY, nullptr, nullptr, deadline);
    }
    for (;;) {
        // Tested before the elapsed time, so an interrupt pending as the delay ends is still
        // raised. While interrupts are not allowed the flag stays set.
        if (interrupt_requested && interrupts_allowed) {
            interrupt_requested = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "quaddl", __LINE__);
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        waited = double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
        if (waited >= s) break;
        double left = s - waited;
        timespec slice{0, DELAY_SLICE_NS};
        // The last slice is cut to the time left: 0.005 s gives about 5000001 ns, the extra one
        // making up for truncation.
        if (left < 0.02) slice.tv_nsec = long(left * 1e9) + 1;
        nanosleep(&slice, nullptr);
    }
    set_result(float_scalar(waited));
}
