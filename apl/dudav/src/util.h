// Small process services shared across the interpreter: errors from the C
// error number, integer parameters, tolerant comparison, signals and the
// interrupt reset, elapsed time and the buffered auxiliary-processor channel.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

[[noreturn]] void signal_errno_error();
[[noreturn]] void signal_not_found();
int config_int_value(const char16_t* name, int dflt, int minimum, int maximum);
size_t wide_append(char16_t* buffer, const char16_t* text, size_t capacity);
int popcount64(uint64_t v);

int float_tolerant_equal(double a, double b, double ct);
// decimal128 values: 16 bytes in the densely packed decimal encoding
int dec128_tolerant_equal(const void* a, const void* b, const void* ct);
int dec128_tolerant_compare(const void* a, const void* b, const void* ct);
int dec128_tolerant_equal_zero_rule(const void* a, const void* b, const void* ct);

int index_origin();
int division_method();

// ---- signals and interrupts ----
struct signal_row {
    int signal_number;
    int installed;            // the signal was not ignored when the process started
    void (*handler)(int);
};
extern signal_row signal_table[4];  // SIGILL, SIGINT, SIGTERM, end row
void on_signal(int s);
// Installs handler for signal s, unless s was being ignored: then the ignore
// action is put back (a signal ignored by whoever started us stays ignored).
// Returns whether the handler stands.
using signal_action_fn = void (*)(int, siginfo_t*, void*);
int install_signal_handler(int s, signal_action_fn handler);
void install_signal_handlers();
void reset_interrupt_state();
// A reader calls this as it takes a line, before it tells anyone the line is
// going: a Ctrl-C before it was for the prompt, one after it is for the line.
void drop_prompt_interrupts();
// Whether the reader dropped them for the line it just gave (and forgets it).
bool prompt_interrupts_dropped();

using interrupt_action_fn = void (*)();
extern interrupt_action_fn weak_interrupt_action;    // installed by start-up
extern interrupt_action_fn strong_interrupt_action;  // installed by start-up

extern volatile sig_atomic_t signalled_since_reset;
extern volatile sig_atomic_t interrupt_counter[2];   // 0 weak, 1 strong
extern volatile sig_atomic_t strong_interrupt_pending;
extern volatile sig_atomic_t interrupt_requested;
extern volatile sig_atomic_t interrupts_allowed;
// On while the session is paused by the Pause key (its owner is the
// session); every interrupt, weak or strong, switches it off.
extern volatile sig_atomic_t session_pause_mode;
// Counts the interrupt signals taken: a pane whose output the signal's
// sender may have discarded on the way paints itself whole after one.
extern volatile sig_atomic_t interrupt_signals_taken;

// ---- floating point ----
extern int fp_check_state;  // 2 unchecked, 1 good, 0 fp signal seen, 3 ∞ not classified
uint32_t fp_environment_check();
[[noreturn]] void fpe_trap_handler(int s);

int64_t elapsed_ms_since_start();

// ---- console line buffer ----
constexpr size_t CONSOLE_LINE_CELLS = 2065;
extern char16_t console_line_buffer[CONSOLE_LINE_CELLS];
extern size_t console_line_count, console_line_length;
void console_line_reset();

// ---- auxiliary-processor channel buffer ----
constexpr size_t CHANNEL_BUFFER_BYTES = 4096;  // tuned: one page
struct channel_buffer {
    uint8_t data[CHANNEL_BUFFER_BYTES];
    size_t read_pos;     // next byte to deliver (reading)
    size_t end_pos;      // end of buffered bytes
    int fd;              // descriptor it belongs to, -1 none
    int mode;            // 0 idle, 1 reading, 2 writing
    int64_t position;    // logical position of fd, -1 unknown
};
extern channel_buffer g_channel;
extern volatile int channel_interrupt_flag;
long channel_write(int fd, const void* data, size_t length);
long channel_read(int fd, void* data, size_t length);
int channel_discard();
int output_buffer_flush();
// Writes all bytes, retrying short writes and interrupted calls; -1 on error.
long fd_write_large(int fd, const void* data, size_t length);
