// Process utilities: errors from errno, integer parameters, tolerant
// comparison, signal handlers and the interrupt reset, the floating-point
// check, elapsed time and the buffered channel of the auxiliary processors.
#include "util.h"
#include "elemread.h"
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#define DECNUMDIGITS 34
#include <decNumber.h>
#include "config.h"
#include "error.h"
#include "heap.h"
#include "root.h"

// Stored decimals are in the densely packed form; the library's unprefixed
// decimal128ToNumber reads the binary-integer form on this platform.
extern "C" decNumber* __dpd128ToNumber(const void* d128, decNumber* dn);
static inline decNumber* decimal128ToNumber(const void* d128, decNumber* dn) { return __dpd128ToNumber(d128, dn); }

[[noreturn]] void signal_errno_error() {
    int e = errno;
    signal_error(uint32_t(e + 100), 0, (uint64_t(uint32_t(e)) << 32) | 1, "util", 425);
}

[[noreturn]] void signal_not_found() {
    errno = ENOENT;
    signal_errno_error();
}

// The whole text must be a decimal number; anything else counts as absent.
int config_int_value(const char16_t* name, int dflt, int minimum, int maximum) {
    const char16_t* t = config_value(name);
    if (!t) return dflt;
    while (*t == u' ') t++;
    bool neg = false;
    if (*t == u'-' || *t == u'+') neg = *t++ == u'-';
    if (*t < u'0' || *t > u'9') return dflt;
    int64_t v = 0;
    for (; *t >= u'0' && *t <= u'9'; t++) {
        v = v * 10 + (*t - u'0');
        if (v > (int64_t(1) << 40)) return dflt;
    }
    while (*t == u' ') t++;
    if (*t) return dflt;
    if (neg) v = -v;
    return v < minimum || v > maximum ? dflt : int(v);
}

size_t wide_append(char16_t* buffer, const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && buffer[n]) n++;
    if (capacity == 0) return 0;
    while (*text && n + 1 < capacity) buffer[n++] = *text++;
    buffer[n < capacity ? n : capacity - 1] = 0;
    return n;
}

int popcount64(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((v * 0x0101010101010101ULL) >> 56);
}

// Exactly equal values are always equal (0 = 0 even when ct is 0). A value
// compared with exact zero uses the absolute rule |x| < ct whichever side
// the zero stands on, so the comparison is symmetric.
int float_tolerant_equal(double a, double b, double ct) {
    if (a == b) return 1;
    if (b == 0.0) return std::fabs(a) < ct;
    if (a == 0.0) return std::fabs(b) < ct;
    double m = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= ct * m;
}

// ---- decimal128 ----
namespace {
struct dec_work {
    decContext ctx;
    decNumber a, b, ct, t, u;
};
void dec_begin(dec_work& w, const void* a, const void* b, const void* ct) {
    decContextDefault(&w.ctx, DEC_INIT_DECIMAL128);
    w.ctx.traps = 0;
    decimal128ToNumber(a, &w.a);
    decimal128ToNumber(b, &w.b);
    decimal128ToNumber(ct, &w.ct);
}
int dec_cmp(dec_work& w, const decNumber* x, const decNumber* y) {  // -1 0 1, 2 for NaN
    decNumber r;
    decNumberCompare(&r, x, y, &w.ctx);
    if (decNumberIsNaN(&r)) return 2;
    if (decNumberIsZero(&r)) return 0;
    return decNumberIsNegative(&r) ? -1 : 1;
}
// d := |L| - |S| and p := ct × |L| with L the larger magnitude; 1 when d ≤ p.
int dec_within(dec_work& w) {
    decNumber la, lb;
    decNumberAbs(&la, &w.a, &w.ctx);
    decNumberAbs(&lb, &w.b, &w.ctx);
    const decNumber* L = &la;
    const decNumber* S = &lb;
    if (dec_cmp(w, &la, &lb) < 0) { L = &lb; S = &la; }
    decNumberSubtract(&w.t, L, S, &w.ctx);
    decNumberMultiply(&w.u, &w.ct, L, &w.ctx);
    if (decNumberIsNaN(&w.t) || decNumberIsNaN(&w.u)) return 0;
    int c = dec_cmp(w, &w.t, &w.u);
    return c == -1 || c == 0;
}
}  // namespace

int dec128_tolerant_equal(const void* a, const void* b, const void* ct) {
    dec_work w;
    dec_begin(w, a, b, ct);
    if (!decNumberIsNaN(&w.a) && !decNumberIsNaN(&w.b) && dec_cmp(w, &w.a, &w.b) == 0) return 1;
    if (decNumberIsZero(&w.ct)) return 0;
    if (decNumberIsNegative(&w.a) != decNumberIsNegative(&w.b)) return 0;
    return dec_within(w);
}

int dec128_tolerant_compare(const void* a, const void* b, const void* ct) {
    dec_work w;
    dec_begin(w, a, b, ct);
    if (!decNumberIsNaN(&w.a) && !decNumberIsNaN(&w.b)) {
        int c = dec_cmp(w, &w.a, &w.b);
        if (c == -1 || c == 0) return 1;
    }
    if (decNumberIsZero(&w.ct)) return 0;
    if (decNumberIsNegative(&w.a) != decNumberIsNegative(&w.b)) return 0;
    return dec_within(w);
}

int dec128_tolerant_equal_zero_rule(const void* a, const void* b, const void* ct) {
    dec_work w;
    dec_begin(w, a, b, ct);
    // equal values are equal whatever the tolerance (0 = 0 under a zero ct)
    if (!decNumberIsNaN(&w.a) && !decNumberIsNaN(&w.b) && dec_cmp(w, &w.a, &w.b) == 0) return 1;
    if (decNumberIsZero(&w.b) && !decNumberIsNaN(&w.b)) {
        decNumber m;
        decNumberAbs(&m, &w.a, &w.ctx);
        if (decNumberIsNaN(&m)) return 0;
        return dec_cmp(w, &m, &w.ct) == -1;
    }
    return dec128_tolerant_equal(a, b, ct);
}

// ---- ⎕IO and ⎕DIV ----
static int sysvar_flag(int word_index, bool first_word) {
    word rec = root_slot(RS_SYSVAR_RECORD);
    if (!is_pocket_word(rec)) return word_index == 6 ? 1 : 0;
    word& cell = pword(as_pocket(rec), size_t(word_index));
    if (cell == g_root[RW_ONE]) return 1;
    if (cell == g_root[RW_ZERO]) return 0;
    if (!is_pocket_word(cell)) return word_index == 6 ? 1 : 0;
    pocket* v = as_pocket(cell);
    int64_t x = 1;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(v));
    if (first_word) x = int64_t(*reinterpret_cast<const uint64_t*>(d) != 0);
    else if (is_integer_type(pocket_type(v))) x = element_int(d, pocket_type(v), 0);  // any other type: set
    int r = x != 0;
    word shared = r ? g_root[RW_ONE] : g_root[RW_ZERO];
    if (is_pocket_word(shared) && heap_of_address(v) == heap_of_address(as_pocket(shared))) {
        add_ref(as_pocket(shared));
        word old = cell;
        cell = shared;
        if (is_pocket_word(old)) _relpref(&old);
    }
    return r;
}
int index_origin() { return sysvar_flag(6, false); }
int division_method() { return sysvar_flag(5, true); }

// ---- signals ----
interrupt_action_fn weak_interrupt_action = nullptr;
interrupt_action_fn strong_interrupt_action = nullptr;
volatile sig_atomic_t signalled_since_reset = 0;
volatile sig_atomic_t interrupt_counter[2] = {0, 0};
volatile sig_atomic_t strong_interrupt_pending = 0;
volatile sig_atomic_t interrupt_requested = 0;
volatile sig_atomic_t interrupts_allowed = 1;
volatile sig_atomic_t session_pause_mode = 0;
volatile sig_atomic_t interrupt_signals_taken = 0;

signal_row signal_table[4] = {
    {SIGILL, 0, on_signal},
    {SIGINT, 0, on_signal},
    {SIGTERM, 0, on_signal},
    {0, 0, nullptr},
};

void on_signal(int s) {
    session_pause_mode = 0;
    interrupt_signals_taken = interrupt_signals_taken + 1;
    int first = !signalled_since_reset;
    signalled_since_reset = 1;
    if (first) { interrupt_counter[0] = 0; interrupt_counter[1] = 0; }
    int idx = (s == SIGILL || s == SIGTERM) ? 1 : 0;
    if (idx) strong_interrupt_pending = 1;
    if (interrupt_counter[idx]) return;
    interrupt_counter[idx] = 1;
    // A weak interrupt taken on a road that does not reset (its flag cleared,
    // the state not) is asked for again: no later Ctrl-C is lost for good.
    if (first || (idx == 0 && !weak_interrupt_waiting())) {
        interrupt_action_fn f = idx ? strong_interrupt_action : weak_interrupt_action;
        if (f) f();
    }
    interrupt_counter[idx] = 0;
}

// A SIGILL raised by the processor would come back at the same instruction
// for ever if treated as an interrupt: it ends the process as a system error.
// One sent by another process is a strong interrupt like SIGTERM.
static void signal_trampoline(int s, siginfo_t* info, void*) {
    if (s == SIGILL && info && info->si_code > 0) {
        static const char msg[] = "System error: illegal instruction\n";
        ssize_t k = write(2, msg, sizeof msg - 1);
        (void)k;
        _exit(3);
    }
    on_signal(s);
    // Here SIGTERM is how the system and service managers ask a process to
    // end; an interrupt alone would leave the interpreter running. The
    // session log is kept, the console gets its mode back and the signal's
    // own action ends the process.
    if (s == SIGTERM) {
        if (error_services.session_log_rescue) error_services.session_log_rescue();
        if (error_services.console_mode_restore) error_services.console_mode_restore();
        signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
    }
}

int install_signal_handler(int s, signal_action_fn handler) {
    struct sigaction sa, old;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(s, &sa, &old) != 0) return 0;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) {
        sigaction(s, &old, nullptr);
        return 0;
    }
    return 1;
}

void install_signal_handlers() {
    for (signal_row* r = signal_table; r->handler; r++) r->installed = install_signal_handler(r->signal_number, signal_trampoline);
    // The console writer sees a closed pipe as EPIPE and ends quietly.
    signal(SIGPIPE, SIG_IGN);
}

void reset_interrupt_state() {
    signalled_since_reset = 0;
    interrupt_requested = 0;
    strong_interrupt_pending = 0;
    if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 0;
    for (signal_row* r = signal_table; r->handler; r++)
        if (r->installed) install_signal_handler(r->signal_number, signal_trampoline);
}

static volatile sig_atomic_t dropped_at_take = 0;

void drop_prompt_interrupts() {
    reset_interrupt_state();
    dropped_at_take = 1;
}

bool prompt_interrupts_dropped() {
    bool r = dropped_at_take != 0;
    dropped_at_take = 0;
    return r;
}

// ---- floating point ----
int fp_check_state = 2;
static sigjmp_buf fp_check_jump;

static void fpe_trap_action(int s, siginfo_t*, void*) { fpe_trap_handler(s); }

[[noreturn]] void fpe_trap_handler(int) {
    install_signal_handler(SIGFPE, fpe_trap_action);
    siglongjmp(fp_check_jump, 1);
}

uint32_t fp_environment_check() {
    if (fp_check_state == 2) {
        install_signal_handler(SIGFPE, fpe_trap_action);
        for (int i = 0; i < 2; i++) {
            if (sigsetjmp(fp_check_jump, 1)) {
                fp_check_state = 0;
                system_error(270);
            }
            volatile double inf = HUGE_VAL;
            if (std::fpclassify(inf) != FP_INFINITE) {
                fp_check_state = 3;
                system_error(270);
            }
            fp_check_state = 1;
        }
    }
    uint32_t f = uint32_t(fetestexcept(FE_ALL_EXCEPT));
    feclearexcept(FE_ALL_EXCEPT);
    return f;
}

// ---- time ----
int64_t elapsed_ms_since_start() {
    static int64_t origin = -1;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t now = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    if (origin < 0) origin = now;
    return now - origin;
}

// ---- console line buffer ----
char16_t console_line_buffer[CONSOLE_LINE_CELLS];
size_t console_line_count = 0, console_line_length = 0;
void console_line_reset() {
    for (auto& c : console_line_buffer) c = u' ';
    console_line_buffer[0] = u'\u2337';
    console_line_count = console_line_length = 0;
}

// ---- channel ----
channel_buffer g_channel = {{}, 0, 0, -1, 0, -1};
volatile int channel_interrupt_flag = 0;

static bool try_again(int e) { return e == EINTR || e == EAGAIN; }

// Writes every byte in pieces of at most one buffer, retrying interrupted
// and short writes; -1 with errno on a real failure.
long fd_write_large(int fd, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    int idle = 0;
    while (done < length) {
        size_t piece = length - done < CHANNEL_BUFFER_BYTES ? length - done : CHANNEL_BUFFER_BYTES;
        ssize_t k = write(fd, p + done, piece);
        if (k < 0) {
            if (try_again(errno) && ++idle < 10000) { if (errno == EAGAIN) usleep(1000); continue; }
            return -1;
        }
        if (k == 0) {
            if (++idle >= 100) { errno = ENOSPC; return -1; }
            continue;
        }
        idle = 0;
        done += size_t(k);
    }
    return long(done);
}

static long read_some(int fd, void* data, size_t length) {
    for (;;) {
        ssize_t k = read(fd, data, length);
        if (k >= 0) return long(k);
        if (!try_again(errno) || channel_interrupt_flag) return -1;
    }
}

// Switching away from read-ahead on a seekable descriptor moves it back to the
// logical position, so that no byte is skipped or overwritten.
int output_buffer_flush() {
    channel_buffer& c = g_channel;
    if (c.mode == 1) {
        size_t unread = c.end_pos - c.read_pos;
        if (unread && c.fd >= 0) {
            if (lseek(c.fd, -off_t(unread), SEEK_CUR) < 0) { errno = ENOSPC; return -1; }
        }
        c.read_pos = c.end_pos = 0;
        return 0;
    }
    int r = 0;
    if (c.end_pos && c.fd >= 0 && fd_write_large(c.fd, c.data, c.end_pos) < 0) r = -1;
    if (r == 0 && c.position >= 0) c.position += int64_t(c.end_pos);
    c.read_pos = c.end_pos = 0;
    return r;
}

static void channel_take(int fd, int mode) {
    channel_buffer& c = g_channel;
    if (c.fd != fd || (c.mode && c.mode != mode)) {
        if (output_buffer_flush() < 0) signal_errno_error();
        if (c.fd != fd) {
            c.fd = fd;
            off_t p = lseek(fd, 0, SEEK_CUR);
            c.position = p < 0 ? -1 : int64_t(p);
        }
    }
    c.mode = mode;
}

long channel_write(int fd, const void* data, size_t length) {
    channel_take(fd, 2);
    channel_buffer& c = g_channel;
    if (c.end_pos + length > CHANNEL_BUFFER_BYTES) {
        if (output_buffer_flush() < 0) return -1;
        if (length > CHANNEL_BUFFER_BYTES) {
            long k = fd_write_large(fd, data, length);
            if (k < 0) return -1;
            if (c.position >= 0) c.position += k;
            return long(length);
        }
    }
    memcpy(c.data + c.end_pos, data, length);
    c.end_pos += length;
    return long(length);
}

long channel_read(int fd, void* data, size_t length) {
    channel_take(fd, 1);
    channel_buffer& c = g_channel;
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t got = 0;
    size_t have = c.end_pos - c.read_pos;
    if (have) {
        size_t n = have < length ? have : length;
        memcpy(out, c.data + c.read_pos, n);
        c.read_pos += n;
        got = n;
        if (c.position >= 0) c.position += int64_t(n);
    }
    if (c.read_pos == c.end_pos) c.read_pos = c.end_pos = 0;
    while (got < length && !channel_interrupt_flag) {
        size_t rest = length - got;
        if (rest >= CHANNEL_BUFFER_BYTES || c.position < 0) {
            long k = read_some(fd, out + got, rest);
            if (k <= 0) break;
            got += size_t(k);
            if (c.position >= 0) c.position += k;
            continue;
        }
        // read ahead to the next 1 KiB boundary that covers the request
        size_t want = size_t(((c.position + int64_t(rest) + 1023) / 1024) * 1024 - c.position);
        if (want > CHANNEL_BUFFER_BYTES) want = CHANNEL_BUFFER_BYTES;
        long k = read_some(fd, c.data, want);
        if (k <= 0) break;
        size_t n = size_t(k) < rest ? size_t(k) : rest;
        memcpy(out + got, c.data, n);
        got += n;
        c.position += int64_t(n);
        c.read_pos = n;
        c.end_pos = size_t(k);
        if (c.read_pos == c.end_pos) c.read_pos = c.end_pos = 0;
        break;
    }
    return long(got);
}

int channel_discard() {
    channel_buffer& c = g_channel;
    int had = c.mode == 1 && c.end_pos > c.read_pos;
    c.read_pos = c.end_pos = 0;
    return had;
}
