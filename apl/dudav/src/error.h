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
uint64_t extra_from_last_error();

// Internal consistency failure: report, then leave with exit code 3.
[[noreturn]] void system_error(int code);

// Recovery points. The fast pair saves only callee-saved registers, the stack
// pointer and the resume address; nothing is unwound.
using fast_jmp_buf = uint64_t[11];
extern "C" int fast_setjmp(fast_jmp_buf buf);
extern "C" [[noreturn]] void fast_longjmp(fast_jmp_buf buf, int value);

extern jmp_buf startup_recovery_point;
extern jmp_buf top_level_recovery_point;
extern jmp_buf leave_recovery_point;
extern jmp_buf dispatcher_recovery_point;

using error_hook_fn = void (*)(uint32_t code);
extern error_hook_fn one_shot_error_hook;
extern error_hook_fn top_level_abort_hook;
extern int startup_finished;
extern uint32_t pending_exit_code;
extern int fatal_stream_error_pending;
extern uint32_t top_level_entry_flags;
extern int suppress_error_report;

[[noreturn]] void abort_to_top_level(int code);
void exit_error_hook(uint32_t code);
void leave_error_hook(uint32_t code);
void dispatcher_unwind_hook(uint32_t flag);
void cut_back_guarded_dfns();
[[noreturn]] void quit_interpreter();
void reset_to_root_space();
[[noreturn]] void signal_exit_request(uint32_t code);

// The text of an error number: "DOMAIN ERROR" and so on.
const char16_t* error_message_text(uint32_t n);
