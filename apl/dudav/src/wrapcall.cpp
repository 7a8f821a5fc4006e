// Wrapped calls: C code hands an APL function to the machine under a return
// frame and regains control through its own recovery point when it returns.
#include "wrapcall.h"
#include <cstring>
#include <initializer_list>
#include "error.h"
#include "stack_frames.h"
#include "evaluator.h"
#include "exec.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "frameview.h"
#include "startup.h"
#include "callline.h"
#include "tokens.h"

namespace {

// Reference slot 1 the wrapper; plain word 0 the caller code, then the
// caller's recovery point. The point lives in the frame, not in one buffer per
// caller, so a callback that runs another of the same kind returns to its own
// C frame.
enum { WR_WRAPPER = 1, WR_REFS = WR_WRAPPER };
constexpr unsigned POINT_WORDS = sizeof(fast_jmp_buf) / sizeof(word);
enum { WP_CALLER, WP_POINT, WP_PLAIN = WP_POINT + POINT_WORDS };
// Marks the caller word of a call whose caller waits (run_now_guarded_call).
constexpr word WAITING_CALLER = 0x10000;

// Word by word, unrolled: a library may call back for every element it
// handles, and a string move's start-up would cost more than the words.
inline void copy_point(uint64_t* to, const uint64_t* from) {
#pragma GCC unroll 16
    for (unsigned i = 0; i < POINT_WORDS; i++) to[i] = from[i];
}

// One bit per caller code: a library may call back for every element.
struct caller_set {
    uint64_t bits[4] = {};
    constexpr caller_set() {
        for (unsigned c : {CALLER_OLE_EVENT, CALLER_GUI_EVENT, CALLER_BRIDGE, CALLER_NATIVE_CALLBACK, CALLER_THREAD,
                           CALLER_CALL_IN, CALLER_RUN_BY_NAME, CALLER_SEARCH, CALLER_FUTURE})
            bits[c >> 6] |= uint64_t(1) << (c & 63);
    }
};
constexpr caller_set known_callers;

inline bool is_known_caller(unsigned caller) {
    return caller < 256 && (known_callers.bits[caller >> 6] >> (caller & 63) & 1);
}

// The wrapped function has returned: drop the wrapper and go back to the C
// caller, which pops the frame itself.
void back_to_caller() {
    pocket* f = operator_frame_top(WRAP_RUN_FROM_C);
    release_slot(&of_ref(f, WR_WRAPPER));
    if (!is_known_caller(unsigned(of_plain(f, WP_CALLER) & ~WAITING_CALLER))) return;
    static fast_jmp_buf target;
    copy_point(target, &of_plain(f, WP_POINT));
    fast_longjmp(target, -1);
}

// A call in progress, innermost first: where its C caller regains control and
// how deep the state indicator stood before its return frame.
struct protected_call {
    fast_jmp_buf point;
    int64_t depth;
    error_hook_fn outer_hook;
    temps_node* outer_mark;
    protected_call* outer;
    volatile uint32_t error;
    bool quiet;
    bool suspend;
    bool waiting_caller;  // run_now_guarded_call: the interactive road
};
protected_call* innermost = nullptr;

// An error the wrapped function did not trap ends at the top level: the
// state indicator is cut back past the return frame, suspensions included,
// and the C caller regains control with the error.
void protected_abort(uint32_t code);

// A function is suspended above the call's return frame.
bool suspended_above(const protected_call* p) {
    int64_t k = si_frame_count;
    for (pocket* f = si_top(); f && k > p->depth; f = frame_link(f), k--)
        if (frame_is_function(f)) return true;
    return false;
}

// The caller gets control back now, rather than the session taking the error.
// A script's lines are not typed: no one is there to resume a suspended call.
bool back_to_waiting_caller() {
    if (is_noninteractive() || in_script_mode()) return true;
    pocket* top = si_top();
    return !top || is_outside_call_frame(top) || frame_tag(top) == frame_tag_of(FC_MISC, DQ_CALLBACK_KIND);
}

void protected_abort(uint32_t code) {
    protected_call* p = innermost;
    if (!p) return;
    if (p->waiting_caller) {
        // abort_to_top_level cleared it: it stays for every abort of the call
        top_level_abort_hook = protected_abort;
        if (!back_to_waiting_caller()) {
            session_show();
            return;
        }
    } else if (p->suspend && suspended_above(p)) {
        // the session takes over; the hook stays for the next error there
        top_level_abort_hook = protected_abort;
        return;
    }
    while (si_frame_count > p->depth) {
        pocket* target = si_top();
        for (int64_t k = si_frame_count; k > p->depth && target; k--) target = frame_link(target);
        si_cut_back(target);
    }
    p->error = code ? code : 1;
    machine_frames_left(uintptr_t(p->point[FAST_JMP_SP]));
    fast_longjmp(p->point, 2);
}

}  // namespace

bool frame_hands_error_back(pocket* f) {
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != WRAP_RUN_FROM_C) return false;
    unsigned caller = unsigned(of_plain(f, WP_CALLER));
    return caller == CALLER_SEARCH || caller == CALLER_RUN_BY_NAME;
}

bool frame_is_call_from_c(pocket* f) {
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != WRAP_RUN_FROM_C) return false;
    unsigned caller = unsigned(of_plain(f, WP_CALLER) & ~WAITING_CALLER);
    return caller != CALLER_THREAD && caller != CALLER_FUTURE && caller != CALLER_CALL_IN;
}

bool frame_is_waiting_call(pocket* f) {
    return f && frame_class_of(f) == FC_MISC && frame_kind(f) == WRAP_RUN_FROM_C &&
           (of_plain(f, WP_CALLER) & WAITING_CALLER);
}

bool protected_call_is_quiet() { return innermost && innermost->quiet; }

wrapcall_state wrapcall_state_take() {
    wrapcall_state s{innermost, reinterpret_cast<void*>(top_level_abort_hook), g_temps_base_mark};
    innermost = nullptr;
    top_level_abort_hook = nullptr;
    g_temps_base_mark = nullptr;
    return s;
}

void wrapcall_state_put(const wrapcall_state& s) {
    innermost = static_cast<protected_call*>(s.innermost);
    top_level_abort_hook = reinterpret_cast<error_hook_fn>(s.abort_hook);
    g_temps_base_mark = static_cast<temps_node*>(s.temps_base_mark);
}

void wrapped_call_start(word function) {
    pocket* f = si_top();
    release_slot(&of_ref(f, 1));
    of_ref(f, 1) = PFUNCTION;  // the reference moves in
    PFUNCTION = function;
    apply_function(0);
}

void return_to_caller(int resuming) {
    if (!resuming) {
        word fn = counted_word(tp_word(PFUNCTION, TP_LEFT));
        wrapped_call_start(fn);
    }
    back_to_caller();
}

void (*session_show_hook)() = nullptr;
uintptr_t (*message_filter_set_hook)(uintptr_t state) = nullptr;

namespace {

// The filter is off while any call from outside runs: calls on APL threads
// may end in any order, so the first to start takes it off and the last to
// end puts it back.
int filter_off_depth = 0;
uintptr_t filter_kept = 0;

void message_filter_off() {
    if (message_filter_set_hook && filter_off_depth++ == 0) filter_kept = message_filter_set_hook(0);
}

void message_filter_back() {
    if (!message_filter_set_hook || filter_off_depth == 0 || --filter_off_depth) return;
    message_filter_set_hook(filter_kept);
    filter_kept = 0;
}

}  // namespace

void session_show() {
    if (session_show_hook) session_show_hook();
}

int is_outside_call_frame(const pocket* frame) {
    uint64_t tag = frame->flags;
    return (tag & 0xF) == 5 && ((tag >> 4) & 0xFF) == WRAP_RUN_FROM_C;
}

static inline int run_protected(unsigned caller, bool suspend_on_error, bool waiting_caller, word* kept = nullptr,
                                word* kept_frame = nullptr, bool points_kept = false);

uint64_t protected_runs = 0;

int run_now_protected(unsigned caller, bool suspend_on_error) { return run_protected(caller, suspend_on_error, false); }

namespace {

// The calling line and the walk's registers past the result, kept while a
// waiting call runs. The pockets are held by temporaries nodes below the
// call's mark (the compactor moves them, an error's release stops above
// them); cursors are kept as offsets. Cheaper than frames of their own, as a
// native library may call back many times in one call.
constexpr int KEPT_FIRST = REG_RSLT + 1, KEPT_REGS = GUARDED_LINE_REGS;
enum { KEPT_CODE, KEPT_NAMES, KEPT_TOKEN, KEPT_NODES = KEPT_TOKEN + 1 + KEPT_REGS };
static_assert(sizeof(guarded_line{}.cells) == sizeof evaluator_cells);

// The kept word j: the node's pocket (it may have moved) or the small value.
inline word kept_word(const guarded_line* k, int j) {
    return is_pocket_word(k->held[j]) ? k->nodes[j].pocket : k->held[j];
}

inline word counted(word v) {
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    return v;
}

// After a call: the registers hold the line as kept again, the nodes still
// keeping it; what the call left there goes.
void line_reset(guarded_line* k) {
    word code = kept_word(k, KEPT_CODE);
    if (code_register.pocket != code) {
        release_register(code_register);
        code_register.pocket = counted(code);
    }
    code_register.cursor = cursor_from_offset(code, k->cursor[0]);
    code_register.accessor = 0;
    word names = kept_word(k, KEPT_NAMES);
    if (name_table_register != names) {
        release_slot(&name_table_register);
        name_table_register = counted(names);
    }
    word token = kept_word(k, KEPT_TOKEN);
    if (next_token_register != token) {
        release_slot(&next_token_register);
        next_token_register = counted(token);
    }
    for (int j = 0; j < KEPT_REGS; j++) {
        reg_slot& r = reg(KEPT_FIRST + j);
        r.accessor = 0;
        if (r.pocket) release_slot(&r.pocket);
    }
}

}  // namespace

void guarded_line_keep(guarded_line* k) {
    memcpy(k->resume, executor_resume, sizeof k->resume);
    memcpy(k->top, top_level_recovery_point, sizeof k->top);
    memcpy(k->cells, evaluator_cells, sizeof k->cells);
    uint8_t* flags = k->flags;
    flags[0] = value_wanted_flag;
    flags[1] = function_value_flag;
    flags[2] = deferred_items_flag;
    flags[3] = function_statement;
    flags[4] = result_wanted;
    k->below = g_temps_head;
    k->cursor[0] = cursor_offset(code_register.pocket, code_register.cursor);
    word* held = k->held;
    held[KEPT_CODE] = code_register.pocket;
    held[KEPT_NAMES] = name_table_register;
    held[KEPT_TOKEN] = next_token_register;
    for (int j = 0; j < KEPT_REGS; j++) {
        reg_slot& r = reg(KEPT_FIRST + j);
        held[KEPT_TOKEN + 1 + j] = r.pocket;
        k->cursor[1 + j] = cursor_offset(r.pocket, r.cursor);
        k->accessor[j] = r.accessor;
        r.pocket = 0;
        r.accessor = 0;
    }
    for (int j = 0; j < KEPT_NODES; j++) {
        if (!is_pocket_word(held[j])) continue;
        temps_node& t = k->nodes[j];
        t.pocket = held[j];
        // the line's own registers stay in place: the node holds one more
        if (j <= KEPT_TOKEN) add_ref(as_pocket(t.pocket));
        t.cursor = t.accessor = t.spare = 0;
        t.link = g_temps_head;
        g_temps_head = &t;
    }
}

void guarded_line_restore(guarded_line* k) {
    memcpy(executor_resume, k->resume, sizeof k->resume);
    memcpy(top_level_recovery_point, k->top, sizeof k->top);
    g_temps_head = k->below;
    release_register(code_register);
    code_register.pocket = kept_word(k, KEPT_CODE);
    code_register.cursor = cursor_from_offset(code_register.pocket, k->cursor[0]);
    release_slot(&name_table_register);
    name_table_register = kept_word(k, KEPT_NAMES);
    release_slot(&next_token_register);
    next_token_register = kept_word(k, KEPT_TOKEN);
    for (int j = 0; j < KEPT_REGS; j++) {
        reg_slot& r = reg(KEPT_FIRST + j);
        r.accessor = 0;
        release_slot(&r.pocket);
        r.pocket = kept_word(k, KEPT_TOKEN + 1 + j);
        r.accessor = k->accessor[j];
        r.cursor = cursor_from_offset(r.pocket, k->cursor[1 + j]);
    }
}

// The caller goes on with its line after an error too: the line and the
// walk's registers are kept below the call, where the error's cut-back does
// not reach, and the walk's flags that the error path clears come back.
int run_now_guarded_call_kept(unsigned caller, guarded_line* k, word* kept_wrapper, word* kept_frame) {
    // the resume points come back with the line: no APL code runs between
    // the calls, and each call's executor sets them afresh
    int error = run_protected(caller, false, true, kept_wrapper, kept_frame, true);
    line_reset(k);
    if (error) {
        memcpy(evaluator_cells, k->cells, sizeof k->cells);
        value_wanted_flag = k->flags[0];
        function_value_flag = k->flags[1];
        deferred_items_flag = k->flags[2];
        function_statement = k->flags[3];
        result_wanted = k->flags[4];
    }
    // an abandon leaves the caller no error to report, and no result
    return error == -1 ? 0 : error;
}

int run_now_guarded_call(unsigned caller, word* kept_wrapper, word* kept_frame) {
    guarded_line line;
    guarded_line_keep(&line);
    int error = run_now_guarded_call_kept(caller, &line, kept_wrapper, kept_frame);
    guarded_line_restore(&line);
    return error;
}

namespace {

// The call's frame: the one its caller kept from its previous call, linked
// again as it stands (its counted words are empty), or a new one.
pocket* call_frame_push(word* kept) {
    if (!kept || !is_pocket_word(*kept)) return operator_frame_push(WRAP_RUN_FROM_C, WR_REFS, WP_PLAIN);
    pocket* f = as_pocket(*kept);
    *kept = 0;
    si_link_frame(f);
    of_ref(f, WR_REFS + 1) = next_token_register;
    next_token_register = 0;
    return f;
}

// With a place to keep it, the frame goes there emptied instead of back to
// the heap: a library may call back for every element it handles.
void call_frame_pop(word* kept) {
    pocket* f = si_top();
    if (!kept || is_pocket_word(*kept) || of_ref(f, WR_WRAPPER)) {
        operator_frame_pop();
        return;
    }
    release_slot(&next_token_register);
    next_token_register = of_ref(f, WR_REFS + 1);
    of_ref(f, WR_REFS + 1) = 0;
    *kept = as_word(si_unlink_top());
}

}  // namespace

// Inline in each caller: the return after the function's long jump back
// here is one that the processor cannot foresee, and each frame between
// here and a native caller adds another.
[[gnu::always_inline]] static inline int run_protected(unsigned caller, bool suspend_on_error, bool waiting_caller,
                                                       word* kept, word* kept_frame, bool points_kept) {
    if (!is_known_caller(caller)) system_error(11);
    protected_runs++;
    // the machine's own resume points come back when the function is done
    fast_jmp_buf saved_resume;
    jmp_buf saved_top;
    if (!points_kept) {
        memcpy(saved_resume, executor_resume, sizeof saved_resume);
        memcpy(saved_top, top_level_recovery_point, sizeof saved_top);
    }
    // PFUNCTION holds the function while the wrapper is made, and the wrapper
    // while the frame is made: both allocations may move them
    if (kept && is_pocket_word(*kept) && as_pocket(*kept)->ref_count == 1 &&
        tp_word(*kept, TP_LEFT) == PFUNCTION) {
        // the caller's wrapper of the same function, which nothing else holds
        release_slot(&PFUNCTION);
        PFUNCTION = as_word(add_ref(as_pocket(*kept)));
    } else {
        temps_node wrapper;
        temps_push(&wrapper, token_pocket_new(WRAP_RUN_FROM_C));
        tp_word(wrapper.pocket, TP_LEFT) = PFUNCTION;  // the reference moves in
        PFUNCTION = wrapper.pocket;
        temps_pop(&wrapper);
        if (kept) {
            release_slot(kept);
            *kept = as_word(add_ref(as_pocket(PFUNCTION)));
        }
    }
    // the caller's own error hook and error context wait aside: an error in
    // the called code must neither jump into the caller's handler nor leave
    // its context as the caller's. The node sits below the call's mark, so
    // the call's errors do not release it.
    error_hook_fn caller_hook = one_shot_error_hook;
    one_shot_error_hook = nullptr;
    temps_node caller_context;
    temps_push(&caller_context, nullptr);
    caller_context.pocket = root_slot(RS_ERROR_CONTEXT);
    root_slot(RS_ERROR_CONTEXT) = 0;
    protected_call call;
    call.depth = si_frame_count;
    call.outer_hook = top_level_abort_hook;
    call.outer_mark = g_temps_base_mark;
    call.outer = innermost;
    call.error = 0;
    // a future's thread hands its failure to the future's user
    call.quiet = caller == CALLER_SEARCH || caller == CALLER_RUN_BY_NAME || caller == CALLER_GUI_EVENT ||
                 caller == CALLER_FUTURE;
    call.suspend = suspend_on_error;
    call.waiting_caller = waiting_caller;
    pocket* f = call_frame_push(kept_frame);
    of_plain(f, WP_CALLER) = caller | (waiting_caller ? WAITING_CALLER : 0);
    // an error releases the wrapped call's temporaries, not the caller's
    g_temps_base_mark = g_temps_head;
    innermost = &call;
    top_level_abort_hook = protected_abort;
    message_filter_off();
    int how = fast_setjmp(call.point);
    if (how == 0) {
        copy_point(&of_plain(si_top(), WP_POINT), call.point);
        immediate_execute(0, EXEC_OPERATOR_START);
    }
    message_filter_back();
    innermost = call.outer;
    top_level_abort_hook = call.outer_hook;
    g_temps_base_mark = call.outer_mark;
    one_shot_error_hook = caller_hook;
    release_slot(&root_slot(RS_ERROR_CONTEXT));
    root_slot(RS_ERROR_CONTEXT) = caller_context.pocket;
    g_temps_head = caller_context.link;
    if (!points_kept) {
        memcpy(executor_resume, saved_resume, sizeof saved_resume);
        memcpy(top_level_recovery_point, saved_top, sizeof saved_top);
    }
    // after an error the cut-back took the frame with it
    if (how == 2) return int(call.error);
    call_frame_pop(kept_frame);
    return 0;
}
