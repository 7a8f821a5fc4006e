// Error signalling: the one routine that raises every error, the recovery
// points it jumps to, the internal control codes and the system-error report.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <cstdarg>

// APL error numbers (the values ⎕EN shows).
enum error_number : uint32_t {
    ERR_WS_FULL = 1,
    ERR_SYNTAX = 2,
    ERR_INDEX = 3,
    ERR_RANK = 4,
    ERR_LENGTH = 5,
    ERR_VALUE = 6,
    ERR_FORMAT = 7,
    ERR_LIMIT = 10,
    ERR_DOMAIN = 11,
    ERR_HOLD = 12,
    ERR_OPTION = 13,
    ERR_NONCE = 16,
    ERR_ACCESS = 17,
    ERR_INTERNAL = 99,
    ERR_INTERRUPT = 1003,
};

// Internal control codes: signalled like errors, never seen by ⎕EN, ⎕DMX or traps.
enum internal_error_codes : uint32_t {
    error_code_exit = 32769,
    error_code_fatal_stream = 32770,
    error_code_reset = 32771,
    error_code_dfn_unwind = 32772,
    error_code_leave = 32773,
    error_code_debug_cutstack = 32774,
    error_code_debug_reset = 32775,
    error_code_parallel_abandon = 32776,
    error_code_silent = 32777,
};

[[noreturn]] void signal_error(uint32_t n, int32_t message_id, uint64_t extra,
                               const char* source_file, int source_line, ...);
[[noreturn]] void error_dispatch(uint32_t n, int32_t message_id, uint64_t extra,
                                 const char* source_file, int source_line, va_list args);
void signal_error_if_nonzero(uint32_t n);
uint64_t extra_from_errno();

// Internal consistency failure: report, then leave with exit code 3.
[[noreturn]] void system_error(int code);

// Recovery points. The fast pair saves only callee-saved registers, the stack
// pointer and the resume address; nothing is unwound.
using fast_jmp_buf = uint64_t[11];
constexpr int FAST_JMP_SP = 7;   // the word of the stack pointer a jump lands with
extern "C" int fast_setjmp(fast_jmp_buf buf);
extern "C" [[noreturn]] void fast_longjmp(fast_jmp_buf buf, int value);

extern jmp_buf startup_recovery_point;
extern jmp_buf top_level_recovery_point;
extern jmp_buf leave_recovery_point;
extern jmp_buf dispatcher_recovery_point;

using error_hook_fn = void (*)(uint32_t code);
extern error_hook_fn one_shot_error_hook;
// After an error's report while a development environment is attached: it is told.
extern void (*remote_error_reported_hook)(uint32_t n);
// Counts the reports shown, so that the session knows a prompt follows one.
extern uint64_t errors_reported;
extern error_hook_fn top_level_abort_hook;
extern int startup_finished;
extern uint32_t last_signalled_error;
extern uint32_t pending_exit_code;
extern int fatal_stream_error_pending;
extern uint32_t top_level_entry_flags;
extern int suppress_error_report;

[[noreturn]] void abort_to_top_level(int code);
void exit_error_hook(uint32_t code);
void leave_error_hook(uint32_t code);
void dispatcher_unwind_hook(uint32_t flag);
[[noreturn]] void quit_interpreter();
void reset_to_root_space();
[[noreturn]] void signal_exit_request(uint32_t code);

// The text of an error number: "DOMAIN ERROR" and so on.
const char16_t* error_message_text(uint32_t n);
// Length in characters of the text error_message_text last returned.
extern uint32_t error_message_length;
// ⎕EN as an error sets it: 25 and 35 fold to 24 and 19.
inline uint32_t error_number_for_en(uint32_t n) { return n == 25 ? 24 : n == 35 ? 19 : n; }

// Services of later subsystems that the error path calls. Each stays empty
// until its owner installs it; an empty entry is skipped (a checking build
// says so once the program's layers are all installed).
struct error_path_services {
    void (*rtl_timer_stop)();               // ⎕RTL input time limit
    void (*avu_tables_pop_all)();           // ⎕AVU translation table stack
    void (*console_mode_restore)();
    void (*file_operation_abandon)();       // byte-range lock of an interrupted file operation
    void (*session_cancel_input)(int code); // ends pending input, flushes session output
    uint32_t (*dec_take_status)();
    void (*ap_call_abandon)();
    void (*thread_suspended_marks)();
    void (*session_note_error)(uint32_t n);   // unset on the terminal: session_cancel_input serves it
    int (*nivo_connected)();
    void (*flush_marked_native_files)();
    void (*session_log_rescue)();           // the session log written on a system error's way out
    // Dfn and control-structure marks the dispatcher only tests.
    // 32772 is not reported; unset in the program: error guards run as traps
    int (*guard_in_effect)(void* top_frame);
};
extern error_path_services error_services;
// Set once every layer of the program has installed its services.
extern int process_services_installed;

// Interpreter is interactive (a session to print to); run-time programs
// without one clear it.
extern int session_is_interactive;
// Trap search: bit 0 of trap_flags turns it off, bit 1 restricts it.
extern uint32_t trap_flags;
void trap_search();
// ⎕DMX record of the current thread and the failing-line record.
void build_error_context();
void dmx_record_error(uint32_t en, int32_t message_id, uint64_t extra, const char* source_file,
                      int source_line, uint64_t signalled, va_list args);

// Control routines beside the dispatcher.
int interpreter_is_running();
int debug_check_level();
void console_interrupt_handler(int sig);
// The check of a loop that found the weak-interrupt flag set: unless
// interrupts are held off, clears it and signals the interrupt from there.
void take_weak_interrupt(const char* source, int line);
struct accessor;
[[noreturn]] void interrupt_raiser(accessor* a);
uint32_t fp_status_clear();
void ibeam_5977();   // Rarg -> Rslt; the mode of ⍳ for an empty vector argument
void quad_em();      // ⎕EM: Rarg -> Rslt
// What execute_new_line recorded for the executor.
extern int new_line_mode;
extern int new_line_position;
extern int64_t new_line_last_token;
// System-error state: the hook runs first; the detail replaces errno.
extern void (*system_error_hook)(int code);
[[noreturn]] void system_error_detail(int code, int value);
[[noreturn]] void raise_external_exception();
// 1 while a system error is being reported (its report comes before any other).
int system_error_in_progress();

// ---- the ⎕DMX record: a class-5 record of kind 0xD0, 19 words ----
// Words 5-11 are the seven counted pocket fields (count 7 in word 4); the
// number fields pair 32-bit values, low half first.
constexpr int DMX_RECORD_WORDS = 19;
constexpr int DMX_POCKET_FIELDS = 7;
enum dmx_word : int {
    DMX_NAMESPACE = 5,
    DMX_SIGNALLED_EM = 6,
    DMX_RESERVED = 7,
    DMX_MESSAGE = 8,        // wchar16 vector, 128 cells at creation, zero-terminated
    DMX_CONTEXT = 9,
    DMX_VENDOR = 10,
    DMX_LOCATION = 11,      // char8 vector of 64: the signalling source file
    DMX_OSKIND_EN = 12,     // low: OS error kind, high: EN
    DMX_INDEX_OSCODE = 13,  // low: message index (ENX), high: OS error code
    DMX_CATEGORY_LINE = 14, // low: category, high: source line
    DMX_SAVED_COUNT = 15,   // localised ⎕TRAP pairs holding this record
    DMX_MESSAGE_ID = 16,    // the message id as signalled (0 none)
};
constexpr int DMX_MESSAGE_CELLS = 128;
constexpr int DMX_LOCATION_BYTES = 64;
// The slot that holds the current thread's record.
uint64_t* dmx_record_slot();
// Holds the current record in node (pushed, counted) across a cut-back that
// brings back an older one; dmx_reinstate makes the held record current
// again (its count moves in). The caller pops and releases the node.
struct temps_node;
void dmx_hold(temps_node* node);
void dmx_reinstate(temps_node* held);
// Message catalogue entry of an id: its format, index within its category
// and category number; 0 when the id is unknown. Installed by the catalogue.
extern int (*dmx_catalogue_entry)(int32_t id, const char16_t** format, uint32_t* index,
                                  uint32_t* category);
