// Fixture helpers shared by the unit tests: a fresh workspace, the process
// state put back as the program started before every test, and runners for
// code that signals an error.
// The test files are compiled in batches: each keeps its own code in a
// namespace named after the file, and takes shared helpers from here.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include "accessor.h"
#include "arrutil.h"
#include "config.h"
#include "decquad.h"
#include "dmx.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "idlewait.h"
#include "ibeam.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "sysvars.h"
#include "syscmd.h"
#include "tokens.h"
#include "util.h"
#include "temp_root.h"
#include "status.h"

namespace test_support {

// Runs a test in a new folder under the temporary folder, made current,
// removed afterwards.
struct in_temp_folder {
    std::string folder_path = make_temp_folder("tavreltest");
    char* folder = folder_path.data();
    char old[4096];
    in_temp_folder() {
        EXPECT_NE(getcwd(old, sizeof old), nullptr);
        EXPECT_FALSE(folder_path.empty());
        EXPECT_EQ(chdir(folder), 0);
    }
    ~in_temp_folder() {
        EXPECT_EQ(chdir(old), 0);
        EXPECT_TRUE(remove_temp_folder(folder_path));
    }
};

// The hooks, flags and switches the tests change. The whole binary runs in
// one process, so whatever one test installs must not reach the next.
struct process_state {
    int startup_finished;
    uint32_t last_signalled_error;
    uint32_t debug_flags;
    int64_t alloc_countdown;
    uint32_t running_flag;
    sig_atomic_t interrupts_allowed;
    sig_atomic_t interrupt_requested;
    int* weak_interrupt_pending_flag;
    interrupt_action_fn strong_interrupt_action;
    interrupt_action_fn weak_interrupt_action;
    int compat_5977, compat_12021;
    uint32_t top_level_entry_flags;
    int suppress_error_report;
    int session_is_interactive;
    uint8_t result_wanted;
    uint32_t pending_exit_code;
    int fatal_stream_error_pending;
    error_path_services error_services;
    machine_services exec_services;
    error_hook_fn one_shot_error_hook;
    error_hook_fn top_level_abort_hook;
    leave_interpreter_fn leave_interpreter_hook;
    config_value_fn config_value_hook;
    output_callback_fn output_callback;
    decltype(::dmx_catalogue_entry) dmx_catalogue_entry;
    int dmx_output_setting;
    decltype(::status_window_hook) status_window_hook;
    decltype(::net_exception_text_hook) net_exception_text_hook;
    decltype(::system_error_hook) system_error_hook;
    decltype(::core_file_write_hook) core_file_write_hook;
    decltype(::remote_syserror_send_hook) remote_syserror_send_hook;
    int system_error_mapped_fault;
    decltype(::run_event_hooks_hook) run_event_hooks_hook;
    decltype(::profile_pop_hook) profile_pop_hook;
    decltype(::net_dispose_refs_hook) net_dispose_refs_hook;
    decltype(::dfn_unwind_suspend_test) dfn_unwind_suspend_test;
    decltype(::system_variable_id_hook) system_variable_id_hook;
    uint32_t syscmd_output_width;
    char16_t* command_line_copy;
    uint32_t visual_style_mode;
    const idiom_node* idiom_trie;
    uint8_t defined_operator_monadic_call;
    int hosted_without_session;
};

inline process_state capture_process_state() {
    return process_state{
        startup_finished, last_signalled_error, g_debug_flags, g_alloc_countdown, running_flag,
        interrupts_allowed, interrupt_requested, weak_interrupt_pending_flag, strong_interrupt_action,
        weak_interrupt_action, compat_5977, compat_12021, top_level_entry_flags, suppress_error_report,
        session_is_interactive, result_wanted, pending_exit_code, fatal_stream_error_pending, error_services,
        exec_services, one_shot_error_hook, top_level_abort_hook, leave_interpreter_hook, config_value_hook,
        output_callback, dmx_catalogue_entry, dmx_output_setting, status_window_hook,
        net_exception_text_hook, system_error_hook, core_file_write_hook, remote_syserror_send_hook,
        system_error_mapped_fault, run_event_hooks_hook, profile_pop_hook, net_dispose_refs_hook,
        dfn_unwind_suspend_test, system_variable_id_hook,
        syscmd_output_width, command_line_copy, visual_style_mode, idiom_trie, defined_operator_monadic_call,
        hosted_without_session,
    };
}

// The state as the program set it up. Some hooks are installed by static
// initialisers of the product, so it is taken when the test program starts
// (after all of them ran), not while this header's own statics are made.
inline process_state& initial_process_state() {
    static process_state s = capture_process_state();
    return s;
}

// Puts back the state every test starts from, as a process of its own would.
inline void reset_process_state() {
    const process_state& s = initial_process_state();
    // A system error still being reported makes the next one end the process
    // at once; turning it into an APL error ends the report.
    if (system_error_in_progress()) {
        startup_finished = 0;
        if (setjmp(startup_recovery_point) == 0) raise_external_exception();
    }
    // Nodes on the temporaries stack belong to frames that are gone.
    g_temps_head = nullptr;
    g_temps_base_mark = nullptr;
    if (g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    // The decimal context's status is sticky: a failure noted by one test
    // would change the conversions of the next.
    dq_context()->status = 0;
    // A wake an earlier test posted and nobody took would end this test's
    // first wait at once.
    wait_semaphore_take(wake_semaphore());

    startup_finished = s.startup_finished;
    last_signalled_error = s.last_signalled_error;
    g_debug_flags = s.debug_flags;
    g_alloc_countdown = s.alloc_countdown;
    running_flag = s.running_flag;
    interrupts_allowed = s.interrupts_allowed;
    interrupt_requested = s.interrupt_requested;
    weak_interrupt_pending_flag = s.weak_interrupt_pending_flag;
    strong_interrupt_action = s.strong_interrupt_action;
    weak_interrupt_action = s.weak_interrupt_action;
    compat_5977 = s.compat_5977;
    compat_12021 = s.compat_12021;
    top_level_entry_flags = s.top_level_entry_flags;
    suppress_error_report = s.suppress_error_report;
    session_is_interactive = s.session_is_interactive;
    result_wanted = s.result_wanted;
    pending_exit_code = s.pending_exit_code;
    fatal_stream_error_pending = s.fatal_stream_error_pending;
    error_services = s.error_services;
    exec_services = s.exec_services;
    one_shot_error_hook = s.one_shot_error_hook;
    top_level_abort_hook = s.top_level_abort_hook;
    leave_interpreter_hook = s.leave_interpreter_hook;
    config_value_hook = s.config_value_hook;
    output_callback = s.output_callback;
    dmx_catalogue_entry = s.dmx_catalogue_entry;
    dmx_output_setting = s.dmx_output_setting;
    status_window_hook = s.status_window_hook;
    net_exception_text_hook = s.net_exception_text_hook;
    system_error_hook = s.system_error_hook;
    core_file_write_hook = s.core_file_write_hook;
    remote_syserror_send_hook = s.remote_syserror_send_hook;
    system_error_mapped_fault = s.system_error_mapped_fault;
    run_event_hooks_hook = s.run_event_hooks_hook;
    profile_pop_hook = s.profile_pop_hook;
    net_dispose_refs_hook = s.net_dispose_refs_hook;
    dfn_unwind_suspend_test = s.dfn_unwind_suspend_test;
    system_variable_id_hook = s.system_variable_id_hook;
    syscmd_output_width = s.syscmd_output_width;
    command_line_copy = s.command_line_copy;
    visual_style_mode = s.visual_style_mode;
    idiom_trie = s.idiom_trie;
    defined_operator_monadic_call = s.defined_operator_monadic_call;
    hosted_without_session = s.hosted_without_session;
}

// Runs the reset before each test, ahead of any fixture's SetUp, so tests
// that never touch the workspace start clean too.
struct process_state_reset : ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { initial_process_state(); }
    void OnTestStart(const ::testing::TestInfo&) override { reset_process_state(); }
};
inline const bool process_state_reset_installed =
    (::testing::UnitTest::GetInstance()->listeners().Append(new process_state_reset), true);

constexpr uint64_t default_workspace_bytes = uint64_t(64) << 20;

inline void reserve_workspace(uint64_t bytes = default_workspace_bytes) {
    if (g_maxws < bytes) g_maxws = bytes;
}

// A cleared heap with the interpreter's registers and line state emptied
// and only the session base on the state indicator.
inline void fresh_workspace(uint64_t bytes = default_workspace_bytes) {
    reserve_workspace(bytes);
    startup_finished = 0;
    clear_ws_heap();
    si_frame_count = 1;  // the session base
    registers_reset();
    memset(line_state, 0, sizeof line_state);
    name_table_register = 0;
    next_token_register = 0;
}

// Makes a new empty namespace current (the tree of # already holds "#").
inline void empty_current_space() {
    pocket* ns = new_namespace(nullptr);
    set_current_space(as_word(ns));
    word w = as_word(ns);
    release_slot(&w);   // the current-space slot keeps it
}

// Runs f before start-up is complete, so an error jumps straight to the
// start-up point; returns the error number, 0 when f returned.
template <class F> uint32_t signalled(F f) {
    startup_finished = 0;
    last_signalled_error = 0;
    if (setjmp(startup_recovery_point) == 0) {
        f();
        return 0;
    }
    return last_signalled_error;
}

// The same, for code that leaves temporaries nodes in the frames the jump
// abandons: the stack is cut back to where it stood.
template <class F> uint32_t signalled_dropping_temps(F f) {
    temps_node* mark = g_temps_head;
    startup_finished = 0;
    last_signalled_error = 0;
    if (setjmp(startup_recovery_point) == 0) {
        f();
        return 0;
    }
    g_temps_head = mark;  // nodes of the abandoned frames are gone
    return last_signalled_error;
}

// Runs f with the start-up complete, so an error takes the whole dispatcher
// path to the top level; returns the state code it jumped there with, 0 when
// f returned.
template <class F> int dispatched(F f) {
    startup_finished = 1;
    int code = setjmp(top_level_recovery_point);
    if (code == 0) f();
    startup_finished = 0;
    return code;
}

// Drops one reference to p.
inline void release(pocket* p) {
    word w = as_word(p);
    release_slot(&w);
}

// ---- arrays on the registers ----

// Puts p in register r, dropping what was there.
inline void put(int r, pocket* p) {
    release_register(reg(r));
    reg(r).pocket = as_word(p);
}
inline pocket* R() { return as_pocket(Rslt.pocket); }

inline uint64_t count(pocket* p) { return shape_product_checked(pocket_rank(p), p->w); }
inline std::vector<uint64_t> shape(pocket* p) { return std::vector<uint64_t>(p->w, p->w + pocket_rank(p)); }

// A nested vector of the given items (their references are taken over).
inline pocket* nest(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    uint64_t i = 0;
    for (pocket* q : items) static_cast<word*>(pocket_data(p))[i++] = as_word(q);
    return p;
}
inline pocket* item(pocket* p, uint64_t i) { return as_pocket(static_cast<word*>(pocket_data(p))[i]); }

// The elements of a simple array as numbers (characters as their codes).
inline std::vector<double> values(pocket* p) {
    std::vector<double> out;
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < count(p); i++) {
        switch (pocket_type(p)) {
        case ET_BOOLEAN: out.push_back((static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1); break;
        case ET_INT8: out.push_back(static_cast<const int8_t*>(d)[i]); break;
        case ET_INT16: out.push_back(static_cast<const int16_t*>(d)[i]); break;
        case ET_INT32: out.push_back(static_cast<const int32_t*>(d)[i]); break;
        case ET_FLOAT64: out.push_back(static_cast<const double*>(d)[i]); break;
        case ET_CHAR8: case ET_WCHAR8: out.push_back(static_cast<const uint8_t*>(d)[i]); break;
        default: ADD_FAILURE() << "type " << pocket_type(p); break;
        }
    }
    return out;
}
inline std::vector<double> V(std::initializer_list<double> xs) { return xs; }

// ---- errors through the full path ----

struct failure {
    uint32_t en;
    uint32_t line;
    int32_t message;
    char source[16];
};
inline pocket* dmx() { return as_pocket(*dmx_record_slot()); }

// The pockets in use whose tag (low 16 bits of the flags) is tag.
inline uint64_t pockets_tagged(uint64_t tag) {
    std::pair<uint64_t, uint64_t> s{tag, 0};
    heap_for_each_pocket([](pocket* p, void* a) {
        auto* t = static_cast<std::pair<uint64_t, uint64_t>*>(a);
        if ((p->flags & 0xFFFF) == t->first) t->second++;
    }, &s);
    return s.second;
}

// Runs f through the full error path; the error's number, line, message id
// and source as the diagnostic record holds them.
template <class F> failure fails(F f) {
    failure r{};
    startup_finished = 1;
    if (setjmp(top_level_recovery_point) == 0) {
        f();
        startup_finished = 0;
        return r;
    }
    startup_finished = 0;
    r.en = uint32_t(error_number_word);
    r.line = uint32_t(pword(dmx(), DMX_CATEGORY_LINE) >> 32);
    r.message = int32_t(pword(dmx(), DMX_MESSAGE_ID));
    strncpy(r.source, static_cast<char*>(pocket_data(as_pocket(pword(dmx(), DMX_LOCATION)))), 15);
    return r;
}

// ---- every pocket moved at each allocation ----

// Set while a body runs its relocating pass; `op` then moves every pocket
// and checks the heap at each allocation of the operation it runs.
inline bool relocating = false;
template <class F> void op(F f) {
    uint32_t saved = g_debug_flags;
    if (relocating) {
        g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
        g_alloc_countdown = 0;
    }
    f();
    g_debug_flags = saved;
}
// Runs body twice, plainly and relocating, each on a workspace made by
// fresh(); the heap is checked after the body and again once clear() has
// dropped the registers.
template <class Fresh, class Clear, class F> void run_both_ways(Fresh fresh, Clear clear, F body) {
    for (int relocate = 0; relocate < 2; relocate++) {
        SCOPED_TRACE(relocate ? "relocating" : "plain");
        fresh();
        relocating = relocate;
        body();
        relocating = false;
        EXPECT_EQ(heap_check_guarded(), 0);
        clear();
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}

// A vector of the given element type from numbers (characters by code).
// The symbol node of a name in the current namespace, made when new. The
// name is UTF-8: one with characters beyond ASCII is looked up in 16 bits.
inline pocket* node(const char* name) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
    size_t n = strlen(name);
    if (std::all_of(s, s + n, [](unsigned char c) { return c < 0x80; }))
        return symbol_lookup(name, n, ET_CHAR8, new_symbol_node, 0);
    std::u16string wide;
    for (size_t i = 0; i < n;) {
        unsigned c = s[i++];
        int more = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 2 ? 15 : more == 1 ? 31 : 127;
        for (; more && i < n; more--) c = c << 6 | (s[i++] & 63);
        wide += char16_t(c);
    }
    return symbol_lookup(wide.data(), wide.size(), ET_WCHAR16, new_symbol_node, 0);
}

// The name in the current space holding the value (its count moves in).
inline pocket* name_holding(const char* name, pocket* value, unsigned cls = NC_VARIABLE) {
    temps_node hv;
    temps_push(&hv, value);
    pocket* n = node(name);
    store_counted(&sn_value(n), hv.pocket);
    sn_set_class(n, cls);
    temps_pop(&hv);
    release_word(hv.pocket);
    return n;
}

// Sets ⎕IO in the system-variable record.
inline void set_io(int io) {
    word& cell = pword(as_pocket(root_slot(RS_SYSVAR_RECORD)), 6);
    release_slot(&cell);
    cell = as_word(add_ref(io ? shared_one() : shared_zero()));
}

// Names of 16-bit characters: made in, or only looked up in, the current space.
inline uint64_t len16(const char16_t* s) { return std::char_traits<char16_t>::length(s); }
inline pocket* enter(const char16_t* name) {
    return symbol_lookup(name, len16(name), ET_WCHAR16, new_symbol_node, 0);
}
inline pocket* find(const char16_t* name) {
    return symbol_lookup(name, len16(name), ET_WCHAR16, lookup_no_insert, 0);
}

// Whether a heap block is free (free blocks keep a positive size word).
inline bool is_free(const void* block) { return reinterpret_cast<const pocket*>(block)->size_words > 0; }

// An output hook that drops what it is given.
inline void no_output(uint32_t) {}

inline decQuad D(const char* s) { return dq_from_string(s); }

// An int32 scalar that is not squeezed.
inline pocket* int_scalar(int v) {
    pocket* p = pocket_alloc(ET_INT32, 0, 1);
    *static_cast<int32_t*>(pocket_data(p)) = v;
    return p;
}

// A character vector of 32-bit characters.
inline pocket* chars(const std::u32string& s) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, s.size());
    memcpy(pocket_data(p), s.data(), s.size() * 4);
    return p;
}

// A nested vector of character vectors: the lines of a definition.
inline pocket* lines(std::initializer_list<std::u32string> ls) {
    pocket* p = pocket_alloc(ET_NESTED, 1, ls.size());
    uint64_t i = 0;
    for (auto& l : ls) static_cast<word*>(pocket_data(p))[i++] = as_word(chars(l));
    return p;
}

// ⎕FX of the lines; the definition then bound to name (counted), or nullptr.
inline pocket* fix(std::initializer_list<std::u32string> ls, const std::u32string& name) {
    put(REG_RARG, lines(ls));
    result_expected = 1;
    quad_fx();
    release_register(Rslt);
    put(REG_RARG, chars(name));
    rarg_name_to_definition(false);
    pocket* d = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    Rarg.pocket = 0;
    return d;
}

// Code that leaves through the machine: runs f and answers the code the
// machine was resumed with (-1 when f returned).
template <class F> int resumed_with(F f) {
    fast_jmp_buf saved;
    memcpy(saved, executor_resume, sizeof saved);
    int code = fast_setjmp(executor_resume);
    if (code == 0) {
        f();
        code = -1;
    }
    memcpy(executor_resume, saved, sizeof saved);
    return code;
}

inline pocket* vec(unsigned type, std::initializer_list<double> xs) {
    pocket* p = pocket_alloc(type, 1, xs.size());
    p->w[0] = xs.size();
    uint64_t i = 0;
    void* d = pocket_data(p);
    for (double x : xs) {
        switch (type) {
        case ET_BOOLEAN: {
            uint8_t m = uint8_t(0x80 >> (i % 8));
            uint8_t& b = static_cast<uint8_t*>(d)[i / 8];
            b = x != 0 ? (b | m) : (b & ~m);
            break;
        }
        case ET_CHAR8: case ET_INT8: case ET_WCHAR8: static_cast<uint8_t*>(d)[i] = uint8_t(int(x)); break;
        case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(x); break;
        case ET_WCHAR16: static_cast<uint16_t*>(d)[i] = uint16_t(x); break;
        case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(x); break;
        case ET_WCHAR32: static_cast<uint32_t*>(d)[i] = uint32_t(x); break;
        case ET_CMPX: static_cast<acc_complex*>(d)[i] = acc_complex{x, 0.0}; break;
        default: static_cast<double*>(d)[i] = x; break;
        }
        i++;
    }
    return p;
}

// A system error caught by a test: sys_hook jumps back to sys_jb with the code.
inline jmp_buf sys_jb;
inline void sys_hook(int code) {
    system_error_hook = nullptr;
    longjmp(sys_jb, code);
}

// Runs a session in a child process from a fresh workspace: its lines come
// from `lines`, its output is dropped, and what the child writes to the
// descriptor left in *report_fd comes back. `before` runs in the child first.
inline std::string run_child_session(int* report_fd, line_input_callback_fn lines, void (*before)() = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        *report_fd = fds[1];
        fresh_workspace();
        startup_finished = 1;
        line_input_callback = lines;
        output_callback = [](uint32_t) {};
        leave_interpreter_hook = [](unsigned code) { _exit(int(code)); };
        if (before) before();
        immediate_execute(0, EXEC_FIRST_ENTRY);
        _exit(3);
    }
    close(fds[1]);
    std::string got;
    char b[512];
    for (ssize_t k; (k = read(fds[0], b, sizeof b)) > 0;) got.append(b, size_t(k));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got;
}

// Ends a child session of run_child_session: its report goes to the parent
// and the child leaves at once.
[[noreturn]] inline void end_child_session(int report_fd, const std::string& report) {
    ssize_t k = write(report_fd, report.data(), report.size());
    (void)k;
    _exit(0);
}

// The integers of an array value separated by blanks, or "no result".
inline std::string integers_or_no_result(word v) {
    if (!is_pocket_word(v)) return "no result";
    std::string out;
    for (double x : values(as_pocket(v))) out += std::to_string(int(x)) + " ";
    return out;
}

// ⎕PW as it stands (-1 when it has no value), and set.
inline int64_t print_width() {
    word* w = sysvar_slot_quiet(SV_PW);
    return w && is_pocket_word(*w) ? int64_t(values(as_pocket(*w))[0]) : -1;
}
inline void set_print_width(int v) {
    release_register(Rarg);
    Rarg.pocket = as_word(int_scalar(v));
    sysvar_assign(SV_PW);
    release_register(Rarg);
}

}  // namespace test_support

// Expects stmt to signal the given error through the start-up recovery point.
#define EXPECT_SIGNAL(code, stmt)                                         \
    do {                                                                  \
        if (setjmp(startup_recovery_point) == 0) {                        \
            stmt;                                                         \
            ADD_FAILURE() << "no error from " #stmt;                      \
        } else {                                                          \
            EXPECT_EQ(last_signalled_error, uint32_t(code)) << #stmt;     \
        }                                                                 \
    } while (0)

// A whole file's bytes (empty when it cannot be read), and a file made of bytes.
inline std::vector<uint8_t> read_file(const char* name) {
    std::vector<uint8_t> b;
    FILE* f = fopen(name, "rb");
    if (!f) return b;
    for (int c; (c = fgetc(f)) != EOF;) b.push_back(uint8_t(c));
    fclose(f);
    return b;
}
inline void write_file(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(name, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
