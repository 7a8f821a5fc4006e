// Raising and dispatching errors: signal_error, the dispatcher, its recovery
// points and one-shot hooks, and the leave, quit and abort paths.
#include "idiom.h"
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include "accessor.h"
#include "aplmon.h"
#include "error.h"
#include "stack_frames.h"
#include "destructor_hold.h"
#include "display.h"
#include "oo_generated.h"
#include "profile.h"
#include "parallel.h"
#include "config.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "host.h"
#include "startup.h"
#include "util.h"
#include "wrapcall.h"

jmp_buf startup_recovery_point;
jmp_buf top_level_recovery_point;
jmp_buf leave_recovery_point;
jmp_buf dispatcher_recovery_point;

error_hook_fn one_shot_error_hook = nullptr;
void (*remote_error_reported_hook)(uint32_t n) = nullptr;
uint64_t errors_reported = 0;
error_hook_fn top_level_abort_hook = nullptr;
int startup_finished = 0;
uint32_t last_signalled_error = 0;
uint32_t pending_exit_code = 0;
int fatal_stream_error_pending = 0;
uint32_t top_level_entry_flags = 0;
int suppress_error_report = 0;
int session_is_interactive = 1;
error_path_services error_services = {};
void (*destructors_interrupted_hook)() = nullptr;

int process_services_installed = 0;

#ifdef TAVREL_SANITIZE
// A checking build tells, once per entry, of a step the program's layers left
// empty: it would have done nothing without a word.
static void empty_service_reached(const char* name) {
    static const char* told[32];
    static size_t told_count = 0;
    for (size_t i = 0; i < told_count; i++)
        if (told[i] == name) return;
    if (told_count < sizeof told / sizeof told[0]) told[told_count++] = name;
    fprintf(stderr, "tavrel: the error path reached the empty service %s\n", name);
}
#define SERVICE(f, ...)                                                  \
    do {                                                                 \
        if (error_services.f) error_services.f(__VA_ARGS__);             \
        else if (process_services_installed) empty_service_reached(#f); \
    } while (0)
#else
#define SERVICE(f, ...)                                  \
    do {                                                 \
        if (error_services.f) error_services.f(__VA_ARGS__); \
    } while (0)
#endif
// For the entries that only the session on a terminal fills.
#define SESSION_SERVICE(f, ...)                          \
    do {                                                 \
        if (error_services.f) error_services.f(__VA_ARGS__); \
    } while (0)

void signal_error(uint32_t n, int32_t message_id, uint64_t extra, const char* source_file,
                  int source_line, ...) {
    last_signalled_error = n;
    va_list args;
    va_start(args, source_line);
    error_dispatch(n, message_id, extra, source_file, source_line, args);
}

void signal_error_if_nonzero(uint32_t n) {
    if (n) signal_error(n, 0, 0, "error.cpp", __LINE__);
}

// The operating-system error behind a failure: kind in the low half, code in
// the high half. This platform has no separate system error word, so both
// forms carry errno (kind 0, a C run-time value).
uint64_t extra_from_errno() { return uint64_t(uint32_t(errno)) << 32; }

// An error while an exit's clean-up runs is system error 350. Its report
// leaves through the exit path once more; should the clean-up fail again, the
// second system error ends the process at once, so the exit never loops.
void exit_error_hook(uint32_t) { system_error(350); }

void leave_error_hook(uint32_t) { longjmp(leave_recovery_point, -1); }

void dispatcher_unwind_hook(uint32_t flag) {
    release_slot(&root_slot(RS_ERROR_CONTEXT));
    if (flag) longjmp(dispatcher_recovery_point, 1);
}

[[noreturn]] void abort_to_top_level(int code) {
    temps_release_to_mark(nullptr);
    if (top_level_abort_hook) {
        uint32_t saved = top_level_entry_flags;
        top_level_entry_flags = 0;
        error_hook_fn hook = top_level_abort_hook;
        top_level_abort_hook = nullptr;
        hook(uint32_t(code));
        top_level_entry_flags = saved;
    }
    jump_to_top_level(STATE_BACK_TO_SESSION);
}

[[noreturn]] void signal_exit_request(uint32_t code) {
    pending_exit_code = code;
    signal_error(error_code_exit, 0, 0, "error.cpp", __LINE__);
}

// Releases cut short are finished by registers_reset wherever they were
// left; the monitor's current item ends with its file, below.
void reset_to_root_space() {
    if (root_slot(RS_ROOT_SPACE)) set_current_space(root_slot(RS_ROOT_SPACE));
    if (run_event_hooks_hook) run_event_hooks_hook(6);
    profile_clear();   // the profile data never outlives the workspace it measured
    aplmon_set_file(nullptr);   // a clear or load ends monitoring and writes the file
}

[[noreturn]] void quit_interpreter() {
    if (fatal_stream_error_pending) signal_error(error_code_fatal_stream, 0, 0, "error.cpp", __LINE__);
    reset_to_root_space();
    signal_error(error_code_exit, 0, 0, "error.cpp", __LINE__);
}

static bool is_thread_frame(pocket* f) {
    if (!f || frame_class_of(f) != FC_MISC) return false;
    unsigned k = frame_kind(f);
    return k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2 || k == MK_NAMED_CALL;
}

// An APL thread's function, a future's and a call from outside run as
// protected calls (thread.cpp, wrapcall.cpp): an error they do not trap comes
// back there, which ends the thread and hands the error to its future or its
// caller, so the dispatcher has nothing to end or hand over itself.

// The exit and leave paths (32769, 32773): module shut-down, then out.
[[noreturn]] static void leave_path(uint32_t n) {
    one_shot_error_hook = n == error_code_exit ? exit_error_hook : leave_error_hook;
    SERVICE(avu_tables_pop_all);
    if (run_event_hooks_hook) run_event_hooks_hook(1);
    SERVICE(console_mode_restore);
    // the terminal's own exit handler gives it its modes back (term_mode.cpp)
    if (n == error_code_exit) leave_interpreter(fatal_stream_error_pending ? 2 : pending_exit_code);
    // The clean-up is over: a later error must not find a hook that jumps to
    // a leave point whose frame may be gone.
    one_shot_error_hook = nullptr;
    longjmp(leave_recovery_point, -1);
}

// Tuned: the share of the workspace, and the most words, that a WS FULL
// leaves free by cutting back the levels of the line that ran out.
constexpr uint64_t WS_FULL_ROOM_SHARE = 16;
constexpr uint64_t WS_FULL_ROOM_MOST_WORDS = uint64_t(1) << 23;

static uint64_t ws_full_room_words() {
    uint64_t w = g_maxws / 8 / WS_FULL_ROOM_SHARE;
    return w < WS_FULL_ROOM_MOST_WORDS ? w : WS_FULL_ROOM_MOST_WORDS;
}

static bool report_wanted(uint32_t n) {
    pocket* top = si_top();
    switch (n) {
    case error_code_dfn_unwind:
        return !(top && error_services.guard_in_effect && error_services.guard_in_effect(top));
    case error_code_debug_cutstack:
    case error_code_debug_reset:
        return false;
    case error_code_silent: return false;
    default: return true;
    }
}

static int report_error(uint32_t n, int token_pending) {
    if (si_top() && error_services.session_note_error) {
        unsigned kind = frame_kind(si_top());
        set_frame_kind(si_top(), CK_SUSPENDED);
        error_services.session_note_error(n);
        // The session code may allocate: the frame is found afresh.
        set_frame_kind(si_top(), kind);
    }
    pocket* top = si_top();
    if (suppress_error_report) {
        suppress_error_report = 0;
        return 0;
    }
    bool remote = error_services.nivo_connected && error_services.nivo_connected();
    if (remote || session_is_interactive) {
        // a thread's error is its protected call's to report
        if (is_thread_frame(top)) return 0;
        int plain = print_error_report(n, token_pending);
        errors_reported++;
        if (remote && remote_error_reported_hook) remote_error_reported_hook(n);
        return plain;
    }
    return 0;
}

// The steps of an APL error proper (below 32768): ⎕EN, the failing line's
// record, ⎕DMX, and the trap search.
static void record_apl_error(uint32_t n, int32_t message_id, uint64_t extra, const char* file,
                             int line, va_list args) {
    // a debugger stops an APL error at signal_error, which every error passes
    error_number_word = error_number_for_en(n);
    dispatcher_unwind_hook(0);
    // a dfn guard that takes the error cuts the levels above its dfn back
    // itself, when the trap search hands it over (dfn_guard_continue)
    bool line_exists = running_flag && is_pocket_word(code_register.pocket);
    if (line_exists) {
        one_shot_error_hook = dispatcher_unwind_hook;
        if (!setjmp(dispatcher_recovery_point)) build_error_context();
        one_shot_error_hook = nullptr;
    }
    word context = root_slot(RS_ERROR_CONTEXT);
    word signalled = is_pocket_word(context) && frame_class_of(as_pocket(context)) == FC_CONTEXT
                         ? pword(as_pocket(context), CF_WORD4)
                         : 0;
    dmx_record_error(uint32_t(error_number_word), message_id, extra, file, line, signalled, args);
    if (line_exists && !(trap_flags & 1)) {
        if (!setjmp(dispatcher_recovery_point)) {
            interrupts_allowed = 1;
            trap_search();
        }
    }
}

void error_dispatch(uint32_t n_in, int32_t message_id, uint64_t extra, const char* source_file,
                    int source_line, va_list args) {
    // Inside a chunk nothing shared is touched while other chunks still run:
    // the run signals the error again once all of them are done.
    if (parallel_in_chunk()) parallel_error_escape(n_in);
    volatile uint32_t n = n_in;
    int reported = 0;
    // an idiom left by the error measures nothing more, and the monitor's
    // timing goes on from here
    aplmon_suspended = false;
    // Nothing of the array stream, of an indexed assignment or of the heap
    // check is left half done to be cleared: the stream keeps no mark of an
    // operation in progress, an indexed assignment runs every check before
    // its first store, and the heap check exempts nothing.
    if (g_heap.start && g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    if (!startup_finished) longjmp(startup_recovery_point, 1);

    channel_discard();
    if (root_slot(RS_SYSVAR_RECORD)) SESSION_SERVICE(rtl_timer_stop);
    release_name_temporaries();

    // The session runs on a terminal, with no windows to update or rebuild
    // here or below; it is closed as the program leaves (exit_cleanup).
    if (n == error_code_fatal_stream) {
        temps_release_to_mark(nullptr);
        // standard error keeps the console's translation: the terminal session
        // writes through the same console writer
        registers_reset();
        // nothing is saved as CONTINUE on the way out: the end of piped input
        // comes this way too, and the next start would load what it left
        pending_exit_code = 2;
        n = error_code_exit;
    }
    if (n == error_code_exit || n == error_code_leave) leave_path(n);

    // Taken and cleared before the call, so an error the hook itself raises
    // cannot call it again.
    if (one_shot_error_hook) {
        // A hook may abandon the step the error came from and go on: an
        // interrupt stays pending then, and allowed, so the next check takes
        // it (the reset below clears it when the error goes on).
        if (n == ERR_INTERRUPT || n == 1002u) {
            interrupt_requested = n == ERR_INTERRUPT;
            *weak_interrupt_pending_flag = 1;
            interrupts_allowed = 1;
        }
        error_hook_fn hook = one_shot_error_hook;
        one_shot_error_hook = nullptr;
        hook(n);
    }

    SERVICE(avu_tables_pop_all);
    // a COM call keeps no level of pending calls to clear: its Invoke is
    // guarded and frees its blocks on every path (com/ole_call.cpp)
    SERVICE(file_operation_abandon);
    // a load checks its image apart from the workspace and a copy leaves
    // through its own one-shot hook (ws_copy.cpp): neither is half done here
    SESSION_SERVICE(session_cancel_input, -7);

    fp_status_clear();
    display_error_reset();
    SERVICE(ap_call_abandon);

    registers_reset();
    temps_release_to_mark(nullptr);
    temps_forget_saved();
    // a pending assignment target is cleared as the next statement starts
    // (eval_statement_start)

    if (n == error_code_reset) {
        si_unwind_to_boundary(0);
        abort_to_top_level(-1);
    }
    if ((n == ERR_INTERRUPT || n == 1002u) && destructors_interrupted_hook) destructors_interrupted_hook();
    if (n > 1000) reset_interrupt_state();
    // a class service's own function never shows: its error is its caller's
    if (n < 32768) generated_levels_leave();
    idiom_error_place();
    if (n < 32768) record_apl_error(n, message_id, extra, source_file, source_line, args);

    int token_pending = next_token_register != 0;
    registers_reset();
    si_cut_back(si_find_function_frame());
    si_cut_back_to_function();
    // what a deep chain of calls holds must not keep every later line full
    if (n == ERR_WS_FULL) si_make_room(ws_full_room_words());

    // a transformation function's error is reported by the call that ran it
    if (report_wanted(n) && !protected_call_is_quiet()) reported = report_error(n, token_pending);

    si_unwind_to_boundary(0);
    // a workspace command waiting for destructors waits beside them
    // (clear_after_destructors), not as a state code in their frame
    if (n != error_code_dfn_unwind) {
        SERVICE(thread_suspended_marks);
        if (!reported) top_level_entry_flags = 1;
    }
    abort_to_top_level(int(n));
}

// ---- control routines beside the dispatcher ----

int new_line_mode = 0;
int new_line_position = 0;
int64_t new_line_last_token = 0;

int interpreter_is_running() { return running_flag || displaying_flag; }

// Bit 0x2 ("c") asks for the full check; 0x10 and 0x20 for levels 3 and 2.
int debug_check_level() {
    if (g_debug_flags & 0x2) return 4;
    if (g_debug_flags & 0x10) return 3;
    if (g_debug_flags & 0x20) return 2;
    return int(g_debug_flags & 1);
}

[[noreturn]] void interrupt_raiser(accessor*) {
    interrupts_allowed = 0;
    signal_error(ERR_INTERRUPT, 0, 0, "error.cpp", __LINE__);
}

void take_weak_interrupt(const char* source, int line) {
    if (!interrupts_allowed) return;
    *weak_interrupt_pending_flag = 0;
    // A Ctrl-C at the console is INTERRUPT wherever it is taken.
    uint32_t n = interrupt_requested ? uint32_t(ERR_INTERRUPT) : 1002u;
    interrupt_requested = 0;
    interrupts_allowed = 0;
    signal_error(n, 0, 0, source, line);
}

// Runs on whatever thread the signal arrives: it only stops a timer and swaps
// the fetch routines of the register accessors, so the running primitive
// raises INTERRUPT at its next element fetch on the interpreter thread. It
// is called from the process's own handler, which stays installed: putting
// this routine in its place would cut the next signal off from the flags.
void console_interrupt_handler(int) {
    if (!running_flag) SESSION_SERVICE(rtl_timer_stop);
    if (interrupts_allowed) {
        for (int i = REG_LARG; i <= 11; i++) {
            word a = reg(i).accessor;
            if (a) reinterpret_cast<accessor*>(a)->routine = interrupt_raiser;
        }
    }
}

uint32_t fp_status_clear() {
    feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return error_services.dec_take_status ? error_services.dec_take_status() : 0;
}

void ibeam_5977() {
    acc_init_target_msg(&right_accessor, &Rarg.pocket, TARGET_INTEGER, 42);
    if (right_accessor.count != 1) signal_error(ERR_LENGTH, 42, 0, "error.cpp", __LINE__);
    int64_t v = right_accessor.value.i64;
    if (v < 0 || v > 2) signal_error(ERR_DOMAIN, 42, 0, "error.cpp", __LINE__);
    if (result_wanted) {
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(compat_5977));
    }
    compat_5977 = int(v);
}

int reset_line_state(int flag) {
    code_register.accessor = 0;
    code_register.cursor = 0;
    release_slot(&code_register.pocket);
    running_flag = 1;
    interrupts_allowed = 1;
    // the line's tracing state is this one word: trace lines are written
    // by session_trace_output
    if (flag == 0) line_state[LS_TRACE_LINE] = 0;
    return 0;
}

// The new line's tokens stand in the token-vector word until the executor
// takes them into code_register.
static int64_t last_token_index() {
    word v = is_pocket_word(code_register.pocket) ? code_register.pocket : g_root[RW_TOKEN_VECTOR];
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    uint64_t n;
    if (pocket_kind_of(p) == KIND_POCKET_LIST) n = (p->flags >> 4) & 0xFFF;
    else if (pocket_is_array(p)) n = pocket_rank(p) ? pocket_shape(p)[0] : 1;
    else return 0;
    return n ? int64_t(n) - 1 : 0;
}

static void prepare_new_line(int mode, int position) {
    reset_line_state(mode);
    new_line_mode = mode;
    new_line_position = mode == 0 ? position : 0;
    new_line_last_token = mode == 0 ? last_token_index() : 0;
}

void execute_new_line(int mode, int position) {
    prepare_new_line(mode, position);
    // an error's report or a trap's action leaves every C frame the machine called
    machine_frames_left(uintptr_t(executor_resume[FAST_JMP_SP]));
    fast_longjmp(executor_resume, STATE_EXECUTE_NEW_LINE);
}
