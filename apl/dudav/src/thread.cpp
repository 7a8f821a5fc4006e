// APL threads: the thread table, the switch between threads (each on a
// machine stack of its own), the waits and time slices, spawning with &, the
// start and end of a thread, and the threads of foreign calls.
//
// The interpreter keeps one set of registers, one state indicator head and
// one temporaries chain. A switch moves the outgoing thread's share of them
// into its record (counted words go into a workspace pocket, so the
// compactor and the collector see them) and the incoming thread's back, and
// swaps the localised values of the two state-indicator chains.
#include "elemread.h"
#include "thread.h"
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THREAD_FIBERS_ANNOTATED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define THREAD_FIBERS_ANNOTATED 1
#endif
#ifdef THREAD_FIBERS_ANNOTATED
#include <sanitizer/common_interface_defs.h>
#endif
#include <vector>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "idlewait.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "syscmd.h"
#include "sysvars.h"
#include "util.h"
#include "wrapcall.h"
#include "thread_internal.h"
#include "callin.h"
#include "tokens.h"
#include "startup.h"
#include "arrutil.h"
#include "display.h"
#include "dmx.h"
#include "console_io.h"
#include "frameview.h"
#include "future.h"
#include "utf8form.h"

extern uint8_t statement_end_reached;
extern uint64_t statement_list_first;
extern unsigned ctl_depth;
extern uint8_t line_state[24];
void walk_place_save(word* four);
void walk_place_restore(const word* four);

using namespace thread_core;

void (*thread_ended_gui_hook)(uint32_t number) = nullptr;

// Machine stack of a thread (tuned: the machine's own stack stays flat; this
// leaves room for deep primitives on nested data). Stacks of ended threads
// are kept for reuse up to the pool's size.
constexpr size_t THREAD_STACK_BYTES = 1 << 20;
constexpr size_t STACK_POOL_MAX = 64;
constexpr uint32_t THREAD_NUMBER_MAX = 2147483647;

namespace thread_core {

// A number of a simple numeric array, by element type.
double num_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64 && t != ET_FLOAT64)
        signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
    return element_double(pocket_data(p), t, i, 0);
}
void number_at(pocket* p, uint64_t i, double* out) { *out = num_at(p, i); }

// Threads mostly end in the order they were made: a deque drops them from
// its front without moving the rest.
// never destroyed: threads still alive at exit keep their records to the end
std::deque<apl_thread*>& list = *new std::deque<apl_thread*>;   // creation order; thread 0 first
apl_thread* running_thread = nullptr;
// What an ended thread leaves: freed by the next thread to run, once the
// ended thread's stack is no longer in use.
void* stack_to_free = nullptr;
apl_thread* thread_to_delete = nullptr;
std::vector<void*> stack_pool;
uint32_t next_number = 1;

pocket* table() { return as_pocket(root_slot(RS_THREAD_TABLE)); }
pocket* apl_thread::record() const { return as_pocket(pword(table(), MISC_HEADER_WORDS + slot)); }

// ---- the table ----

// The search starts where the last one ended, and goes round once.
uint64_t table_hint = 0;
int free_table_slot() {
    pocket* t = table();
    uint64_t n = frame_count(t);
    for (uint64_t j = 0; j < n; j++) {
        uint64_t k = (table_hint + j) % n;
        if (!pword(t, MISC_HEADER_WORDS + k)) {
            table_hint = k + 1;
            return int(k);
        }
    }
    // grow: a table twice the size takes the words over
    pocket* bigger = new_slots_frame(MK_THREAD, 2 * n, 2 * n);
    t = table();
    for (uint64_t k = 0; k < n; k++) {
        pword(bigger, MISC_HEADER_WORDS + k) = pword(t, MISC_HEADER_WORDS + k);
        pword(t, MISC_HEADER_WORDS + k) = 0;
    }
    word old = root_slot(RS_THREAD_TABLE);
    root_slot(RS_THREAD_TABLE) = as_word(bigger);
    release_word(old);
    return int(n);
}

void table_init() {
    if (!is_pocket_word(root_slot(RS_THREAD_TABLE))) root_slot(RS_THREAD_TABLE) = as_word(new_slots_frame(MK_THREAD, 16, 16));
}

apl_thread* thread_new_record() {
    table_init();
    int k = free_table_slot();
    pocket* r = new_slots_frame(MK_THREAD, RECORD_REFS, RECORD_REFS);
    pword(table(), MISC_HEADER_WORDS + k) = as_word(r);
    apl_thread* t = new apl_thread;
    t->slot = k;
    return t;
}

void thread_drop_record(apl_thread* t) {
    if (t->slot >= 0 && is_pocket_word(root_slot(RS_THREAD_TABLE))) release_slot(&pword(table(), MISC_HEADER_WORDS + t->slot));
    t->slot = -1;
}

// Makes thread 0 on first use; the running thread.
apl_thread* root_thread() {
    if (list.empty()) {
        apl_thread* t = thread_new_record();
        t->number = 0;
        t->state = TS_SESSION;
        t->started = true;
        t->is_root = true;
        t->flags = FLAG_SELECTED;
        list.push_back(t);
        running_thread = t;
    } else if (running_thread->slot < 0 || !is_pocket_word(root_slot(RS_THREAD_TABLE))) {
        // the workspace was cleared under us: thread 0 gets a fresh record
        table_init();
        int k = free_table_slot();
        pword(table(), MISC_HEADER_WORDS + k) = as_word(new_slots_frame(MK_THREAD, RECORD_REFS, RECORD_REFS));
        running_thread->slot = k;
    }
    return running_thread;
}

// Threads are often asked for in the order they were made: the one after
// the last found is tried first.
// Creation order is mostly the order of numbers (the counter only grows
// between clears), so a binary search finds a thread at once; numbers are
// unique, and a scan stands behind it for the rest.
size_t list_index(uint32_t n) {
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (list[mid]->number < n) lo = mid + 1;
        else hi = mid;
    }
    if (lo < list.size() && list[lo]->number == n) return lo;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i]->number == n) return i;
    return SIZE_MAX;
}

apl_thread* find_thread(uint32_t n) {
    size_t i = list_index(n);
    return i == SIZE_MAX ? nullptr : list[i];
}

// The thread's place in the list, or SIZE_MAX.
static size_t place_of(apl_thread* t) {
    size_t i = list_index(t->number);
    if (i != SIZE_MAX && list[i] == t) return i;
    for (i = 0; i < list.size(); i++)
        if (list[i] == t) return i;
    return SIZE_MAX;
}

// The thread that owns the session: the one selected, else thread 0. A thread
// suspended on an error takes the session; when it ends, the session goes to
// another suspended thread or back to thread 0.
apl_thread* session_owner() {
    for (apl_thread* t : list)
        if ((t->flags & FLAG_SELECTED) && t->state != TS_ENDED) return t;
    return list.empty() ? nullptr : list[0];
}

void select_thread(apl_thread* s) {
    for (apl_thread* t : list) t->flags &= ~FLAG_SELECTED;
    if (s) s->flags |= FLAG_SELECTED;
}

// The selection leaves t: to the first other thread suspended at the
// session, else to thread 0.
void select_other_than(apl_thread* t) {
    if (!(t->flags & FLAG_SELECTED)) return;
    for (apl_thread* o : list)
        if (o != t && !o->is_root && o->state == TS_SESSION && !o->killed) return select_thread(o);
    select_thread(list.empty() || list[0] == t ? nullptr : list[0]);
}

constexpr int64_t TIMESLICE_DEFAULT_MS = 200;
int64_t timeslice_ms = -1;
uint64_t slice_end = 0;

// The thread switched to has a whole slice before it gives way.
void slice_start() {
    if (timeslice_ms < 0) timeslice_ms = read_int_setting_or_default(u"TIMESLICE", 0x7FFFFFFF, TIMESLICE_DEFAULT_MS);
    slice_end = monotonic_ms() + uint64_t(timeslice_ms) / (list.empty() ? 1 : list.size());
}

// ---- machine stacks ----

void* stack_take() {
    if (!stack_pool.empty()) {
        void* s = stack_pool.back();
        stack_pool.pop_back();
        return s;
    }
    void* s = mmap(nullptr, THREAD_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (s == MAP_FAILED) return nullptr;
    mprotect(s, 4096, PROT_NONE);   // the guard page below the stack
    return s;
}

void stack_give(void* s) {
    if (!s) return;
    if (stack_pool.size() < STACK_POOL_MAX) stack_pool.push_back(s);
    else munmap(s, THREAD_STACK_BYTES);
}

// ---- the context ----

word* tname_cell() { return sysvar_slot_quiet(SV_TNAME); }

// The interpreter's words that belong to the running thread: a switch moves
// them into the thread's record (slot k) and back.
template <class F>
void for_each_thread_word(F move) {
    move(RW_TOKVEC, g_root[RW_TOKEN_VECTOR]);
    move(RW_SI, si_head);
    move(RW_HELD_A, g_root[RW_HELD]);
    move(RW_HELD_B, g_root[RW_HELD2]);
    move(RW_PFN, PFUNCTION);
    move(RW_OPND, operand_register);
    move(RW_NAMES, name_table_register);
    move(RW_NEXT, next_token_register);
    move(RW_AXIS, axis_register);
    move(RW_TREE, root_slot(RS_CURRENT_TREE));
    move(RW_SPACE, root_slot(RS_CURRENT_SPACE));
    move(RW_SYSVARS, root_slot(RS_SYSVAR_RECORD));
    move(RW_PENDING, root_slot(RS_PENDING_INSTANCE));
    move(RW_TRIGGERS, root_slot(RS_TRIGGER_QUEUE));
    move(RW_ERRCTX, root_slot(RS_ERROR_CONTEXT));
    move(RW_DMXREC, root_slot(RS_DMX_RECORD));
    move(RW_SIGNAL, root_slot(RS_PENDING_SIGNAL));
    move(RW_TRAP_RUNNING, root_slot(RS_TRAP_RUNNING));
    move(RW_TRAP_MATCHED, root_slot(RS_TRAP_MATCHED));
    if (word* c = tname_cell()) move(RW_TNAMEV, *c);
}

// The running thread's share of the interpreter moves into its record.
void context_save(apl_thread* t) {
    si_swap_localised_values(0);
    si_unjoin_chains();
    word* holder = sysvar_block_holder();
    t->block_is_spaces = holder && *holder == root_slot(RS_SYSVAR_RECORD);
    for (int i = 1; i <= 11; i++) {
        reg_slot& r = reg(i);
        t->ref(RW_REG0 + i - 1) = r.pocket;
        t->cursor_offset[i - 1] = is_pocket_word(r.pocket) && r.cursor ? r.cursor - r.pocket : NO_CURSOR;
        t->accessors[i - 1] = r.accessor;
        r.pocket = r.cursor = r.accessor = 0;
    }
    for_each_thread_word([&](int k, word& w) { t->ref(k) = w; w = 0; });
    memcpy(t->resume, executor_resume, sizeof t->resume);
    memcpy(t->top, top_level_recovery_point, sizeof t->top);
    t->temps = g_temps_head;
    g_temps_head = nullptr;
    t->frames = si_frame_count;
    memcpy(t->cells, evaluator_cells, sizeof t->cells);
    memcpy(t->lines, line_state, sizeof t->lines);
    t->running = running_flag;
    t->wanted = result_wanted;
    t->fn_statement = function_statement;
    t->value_wanted = value_wanted_flag;
    t->function_value = function_value_flag;
    t->deferred_items = deferred_items_flag;
    t->stmt_end = statement_end_reached;
    t->stmt_first = statement_list_first;
    t->depth = ctl_depth;
    t->skip_clause = ctl_skip_clause_end;
    t->en = error_number_word;
    walk_place_save(t->walk_place);
    t->hook = one_shot_error_hook;
    one_shot_error_hook = nullptr;
    t->wrap = wrapcall_state_take();
    t->selective = selassi_pending_take();
}

void context_restore(apl_thread* t) {
    for (int i = 1; i <= 11; i++) {
        reg_slot& r = reg(i);
        r.pocket = t->ref(RW_REG0 + i - 1);
        t->ref(RW_REG0 + i - 1) = 0;
        r.cursor = is_pocket_word(r.pocket) && t->cursor_offset[i - 1] != NO_CURSOR ? r.pocket + t->cursor_offset[i - 1] : 0;
        r.accessor = t->accessors[i - 1];
    }
    for_each_thread_word([&](int k, word& w) { w = t->ref(k); t->ref(k) = 0; });
    // Another thread may have given the namespace a block of its own while
    // this one was away: take the one in force there now (its locals go in
    // below), so that it reads the others' assignments and writes none back.
    word* holder = t->block_is_spaces ? sysvar_block_holder() : nullptr;
    if (holder && is_pocket_word(*holder) && *holder != root_slot(RS_SYSVAR_RECORD))
        store_counted(&root_slot(RS_SYSVAR_RECORD), *holder);
    memcpy(executor_resume, t->resume, sizeof t->resume);
    memcpy(top_level_recovery_point, t->top, sizeof t->top);
    g_temps_head = t->temps;
    si_frame_count = t->frames;
    si_reshaped();
    memcpy(evaluator_cells, t->cells, sizeof t->cells);
    memcpy(line_state, t->lines, sizeof t->lines);
    running_flag = t->running;
    result_wanted = t->wanted;
    function_statement = t->fn_statement;
    value_wanted_flag = t->value_wanted;
    function_value_flag = t->function_value;
    deferred_items_flag = t->deferred_items;
    statement_end_reached = t->stmt_end;
    statement_list_first = t->stmt_first;
    ctl_depth = t->depth;
    ctl_skip_clause_end = t->skip_clause;
    error_number_word = t->en;
    walk_place_restore(t->walk_place);
    one_shot_error_hook = t->hook;
    wrapcall_state_put(t->wrap);
    t->wrap = {};
    selassi_pending_put(t->selective);
    t->selective = {};
    si_join_chains();
    si_swap_localised_values(1);
}

// ---- switching ----

void thread_entry();
[[noreturn]] void thread_finish();
void start_context(apl_thread* next);

// The address checker is told of every change of machine stack.
apl_thread* switch_source = nullptr;
void fiber_leave(apl_thread* from, apl_thread* to, bool for_good) {
    switch_source = from;
#ifdef THREAD_FIBERS_ANNOTATED
    const void* bottom = to->stack ? to->stack : to->stack_bottom;
    size_t size = to->stack ? THREAD_STACK_BYTES : to->stack_size;
    __sanitizer_start_switch_fiber(for_good ? nullptr : &from->fake_stack, bottom, size);
#else
    (void)to, (void)for_good;
#endif
}
void fiber_arrive(apl_thread* self) {
#ifdef THREAD_FIBERS_ANNOTATED
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(self ? self->fake_stack : nullptr, &bottom, &size);
    // thread 0 runs on the process's own stack, learnt when it is left
    if (switch_source && !switch_source->stack && !switch_source->stack_bottom)
        switch_source->stack_bottom = bottom, switch_source->stack_size = size;
#else
    (void)self;
#endif
}

// The number of a thread that ended, for the next thread to run.
uint32_t ended_number = 0;
bool ended_pending = false;

void after_switch() {
    if (stack_to_free) stack_give(stack_to_free), stack_to_free = nullptr;
    if (thread_to_delete) delete thread_to_delete, thread_to_delete = nullptr;
    if (ended_pending) {
        ended_pending = false;
        if (thread_ended_gui_hook) thread_ended_gui_hook(ended_number);
    }
}

void slice_start();

// Leaves `from` (saved already) for `to`; returns when `from` runs again.
void switch_between(apl_thread* from, apl_thread* to) {
    // a lent thread's machine stack is not this one: nothing can go on there
    if (lent_from) {
        context_restore(from);
        signal_error(ERR_NONCE, 0, 0, "thread", __LINE__);
    }
    running_thread = to;
    slice_start();
    start_context(to);
    from->stack_kept = machine_stack_leave();
    from->idle_kept = idle_serving_leave();
    fiber_leave(from, to, false);
    machine_context_switch(&from->context, &to->context);
    fiber_arrive(from);
    idle_serving_arrive(from->idle_kept);
    from->idle_kept = {};
    machine_stack_arrive(from->stack_kept);
    from->stack_kept = nullptr;
    after_switch();
}

bool is_ready(apl_thread* t, uint64_t now) {
    if (t->state == TS_ENDED) return false;
    if (t->killed) return true;
    // the debugger's pause holds a thread back unless an interrupt waits for it
    if ((t->flags & 0x03) == 0x01) return false;
    if (t->state == TS_PENDING) return true;
    if (t->state == TS_SESSION) return t->restart;   // else taken only when nothing else can run
    // Ctrl-C stops the wait for a future, not the thread that computes it
    if (t->state == TS_FUTURE && interrupt_requested && !(t->flags & FLAG_UNINTERRUPTIBLE)) return true;
    if (t->deadline && now >= t->deadline) {
        t->wake = 0;
        return true;
    }
    if (!t->ready) return t->state == TS_RUNNING;
    if (t->ready(t->ready_user)) {
        t->wake = 1;
        return true;
    }
    return false;
}

// The next thread that can run, after the running one in list order, or
// (when none) the running one itself if it can; nullptr when none can.
apl_thread* scheduled_next = nullptr;

apl_thread* pick_next(bool include_self) {
    if (lent_from) return nullptr;
    uint64_t now = monotonic_ms();
    if (apl_thread* t = scheduled_next) {
        scheduled_next = nullptr;
        if (place_of(t) != SIZE_MAX && t != running_thread && is_ready(t, now)) return t;
    }
    size_t n = list.size();
    // an ending thread has left the list already
    size_t self = running_thread->state == TS_ENDED ? SIZE_MAX : place_of(running_thread);
    if (self == SIZE_MAX) self = 0;
    for (size_t k = 1; k <= n; k++) {
        apl_thread* t = list[(self + k) % n];
        if (t == running_thread && !include_self) continue;
        if (is_ready(t, now)) return t;
    }
    return nullptr;
}

uint64_t earliest_deadline() {
    uint64_t e = 0;
    for (apl_thread* t : list)
        if (t->state != TS_ENDED && t->deadline && (e == 0 || t->deadline < e)) e = t->deadline;
    return e;
}

// The next thread to run; the thread that owns the session, waiting there,
// comes when no other thread can run, for its input may bring what they wait
// for.
apl_thread* choose_next() {
    if (lent_from) return nullptr;
    apl_thread* next = pick_next(false);
    apl_thread* owner = session_owner();
    if (!next && owner && owner != running_thread && owner->state == TS_SESSION) next = owner;
    return next;
}

// The count the rest of the system reads, and the run of lines' own sign
// that other threads take turns.
void set_thread_count(int n) {
    apl_thread_count = n;
    // (the paint bit is set from a signal handler: only this bit changes here)
    if (n > 1) __atomic_fetch_or(&between_lines_cells[1], BETWEEN_LINES_THREADS, __ATOMIC_RELAXED);
    else __atomic_fetch_and(&between_lines_cells[1], ~BETWEEN_LINES_THREADS, __ATOMIC_RELAXED);
}

void remove_from_list(apl_thread* t) {
    if (scheduled_next == t) scheduled_next = nullptr;
    if (size_t i = place_of(t); i != SIZE_MAX) list.erase(list.begin() + long(i));
    set_thread_count(int(list.size()));
}

[[noreturn]] void take_interrupt() {
    interrupt_requested = 0;
    if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 0;
    signal_error(ERR_INTERRUPT, 0, 0, "thread", __LINE__);
}

// The running thread is killed: its work is unwound without a report.
[[noreturn]] void die();

}  // namespace thread_core

uint32_t current_thread_number() { return root_thread()->number; }
int thread_count() { return list.empty() ? 1 : int(list.size()); }
int thread_index_of(uint32_t number) {
    root_thread();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i]->number == number) return int(i);
    return -1;
}
// thread_count answers 1 before thread 0 has its record: index 0 makes it
int thread_state_at(int index) {
    root_thread();
    return list[size_t(index)]->state;
}
uint32_t thread_number_at(int index) {
    root_thread();
    return list[size_t(index)]->number;
}
word* thread_word(int index, int which) {
    root_thread();
    apl_thread* t = list[size_t(index)];
    static const int at[] = {RW_TOKENS_HELD, RW_HOLD_REQUEST, RW_TGET, RW_POOL};
    return &t->ref(at[which]);
}
int& thread_served(int index) { return list[size_t(index)]->served; }

int thread_wait(int state, bool (*ready)(void*), void* user, uint64_t deadline_ms) {
    apl_thread* self = root_thread();
    for (;;) {
        if (interrupt_requested && interrupts_allowed) {
            // a thread waiting for a future takes it first
            apl_thread* waiter = nullptr;
            for (apl_thread* o : list)
                if (o != self && o->state == TS_FUTURE && !(o->flags & FLAG_UNINTERRUPTIBLE) && !o->killed) waiter = o;
            if (waiter && state != TS_FUTURE) scheduled_next = waiter;
            else if (!(self->flags & FLAG_UNINTERRUPTIBLE)) take_interrupt();
        }
        if (call_in_pending()) serve_thread_requests();
        if (ready && ready(user)) return 1;
        if (deadline_ms && monotonic_ms() >= deadline_ms) return 0;
        self->state = state;
        self->ready = ready;
        self->ready_user = user;
        self->deadline = deadline_ms;
        // a thread that owns the session and waits hands it to a suspended one
        if (self->flags & FLAG_SELECTED) {
            for (apl_thread* o : list)
                if (o != self && !o->is_root && o->state == TS_SESSION && !o->killed) {
                    select_thread(o);
                    break;
                }
        }
        apl_thread* next = choose_next();
        if (next) {
            context_save(self);
            switch_between(self, next);
            context_restore(self);
        } else {
            uint64_t until = earliest_deadline();
            if (!until) {
                self->state = TS_RUNNING;
                self->ready = nullptr;
                self->deadline = 0;
                return -1;
            }
            int fs = futures_semaphore();
            // a message the wait pumps may ready a thread: the loop looks again
            if (idle_wait(&fs, 1, until, true) == 0) wait_semaphore_take(fs);
        }
        self->state = TS_RUNNING;
        self->ready = nullptr;
        self->deadline = 0;
        if (self->killed) die();
        if (self->flags & 0x02) {
            // an interrupt asked for from outside the thread
            self->flags &= ~0x02u;
            signal_error(ERR_INTERRUPT, 0, 0, "thread", 396);
        }
    }
}

namespace thread_core {

// ---- starting, delivering, ending ----

// The thread's first run: a chain of its own (a thread boundary, joined to
// the parent's frames), its function applied, its result delivered.
void thread_entry() {
    apl_thread* t = running_thread;
    fiber_arrive(nullptr);
    after_switch();
    // registers start empty; the record holds the start values
    for (int i = 1; i <= 11; i++) reg(i) = {0, 0, 0};
    g_temps_head = nullptr;
    si_frame_count = 0;
    si_reshaped();
    memset(evaluator_cells, 0, sizeof evaluator_cells);
    memset(line_state, 0, sizeof line_state);
    running_flag = 1;
    one_shot_error_hook = nullptr;
    auto take = [&](int k, word& w) { w = t->ref(k); t->ref(k) = 0; };
    take(RW_TREE, root_slot(RS_CURRENT_TREE));
    take(RW_SPACE, root_slot(RS_CURRENT_SPACE));
    take(RW_SYSVARS, root_slot(RS_SYSVAR_RECORD));
    take(RW_DMXREC, root_slot(RS_DMX_RECORD));
    if (word* c = tname_cell()) *c = as_word(add_ref(shared_empty_char()));
    si_head = 0;
    si_frame_count = 0;
    si_reshaped();
    push_slots_frame(MK_THREAD_BOUNDARY, 0, 0);
    si_join_chains();
    si_swap_localised_values(1);
    t->state = TS_RUNNING;
    if (t->killed) die();
    PFUNCTION = t->ref(RW_START_FN);
    t->ref(RW_START_FN) = 0;
    Larg.pocket = t->ref(RW_START_L);
    t->ref(RW_START_L) = 0;
    Rarg.pocket = t->ref(RW_START_R);
    t->ref(RW_START_R) = 0;
    result_expected = 0;
    result_wanted = 0;
    if (setjmp(top_level_recovery_point) == 0) {
        // An error the thread's function did not trap has been reported and
        // its frames cut back: the thread ends without a result.
        // (a foreign caller waits for the answer: its thread never suspends)
        bool future = is_pocket_word(t->ref(RW_FUTURE));
        if (run_now_protected(future ? CALLER_FUTURE : CALLER_THREAD, t->call_in == nullptr && !future)) {
            t->has_result = false;
            t->error_number = error_number_word;
            // the failure goes to the future, whose user signals it
            if (future) future_fail(as_pocket(t->ref(RW_FUTURE)), uint32_t(error_number_word));
            die();
        }
        t->has_result = is_pocket_word(Rslt.pocket);
        if (t->has_result) {
            t->ref(RW_RESULT) = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
        }
    }
    thread_finish();
}

// The result goes to the threads waiting in ⎕TSYNC, or to the session.
// A call from a foreign thread gets its result's display (the ⍕ its
// expression was wrapped in) as UTF-8, or the error number.
void deliver_call_in(apl_thread* t) {
    uint8_t* r = t->call_in;
    t->call_in = nullptr;
    word v = t->ref(RW_RESULT);
    if (!t->has_result || !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        !is_char_type(pocket_type(as_pocket(v)))) {
        call_in_finished(r, nullptr, int32_t(t->error_number ? t->error_number : 6));
        return;
    }
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    uint64_t cols = pocket_rank(p) ? pocket_shape(p)[pocket_rank(p) - 1] : 1;
    char* text = static_cast<char*>(malloc(4 * n + n / (cols ? cols : 1) + 2));
    if (!text) {
        call_in_finished(r, nullptr, 1);
        return;
    }
    size_t o = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (i && cols && i % cols == 0) text[o++] = '\n';
        const void* d = pocket_data(p);
        unsigned type = pocket_type(p);
        uint32_t c = type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                   : type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                        : static_cast<const uint8_t*>(d)[i];
        // the caller gets valid UTF-8: a character with no UTF-8 form is U+FFFD
        o += utf8_encode_scalar(c, text + o);
    }
    text[o] = 0;
    call_in_finished(r, text, 0);
    free(text);
}

void deliver_result(apl_thread* t) {
    if (is_pocket_word(t->ref(RW_FUTURE))) {
        // the future takes the value, or learns that there is none
        word f = t->ref(RW_FUTURE);
        t->ref(RW_FUTURE) = 0;
        temps_node hf;
        temps_push(&hf, as_pocket(f));
        if (t->has_result && !t->killed) {
            future_set_value(as_pocket(hf.pocket), t->ref(RW_RESULT));
            release_slot(&t->ref(RW_RESULT));
        } else {
            future_mark_done(as_pocket(hf.pocket));
        }
        temps_pop(&hf);
        release_slot(&hf.pocket);
        return;
    }
    if (t->call_in) {
        deliver_call_in(t);
        return;
    }
    if (!t->has_result || !t->waiters.empty()) return;
    if (t->killed) return;
    Rarg.pocket = t->ref(RW_RESULT);
    t->ref(RW_RESULT) = 0;
    Rarg.accessor = 0;
    jmp_buf keep;
    memcpy(keep, top_level_recovery_point, sizeof keep);
    if (setjmp(top_level_recovery_point) == 0) show_line_value(EXEC_RUN_PREPARED);
    memcpy(top_level_recovery_point, keep, sizeof keep);
    release_register(Rarg);
}

}  // namespace thread_core

namespace thread_core {

// A thread that ends while others wait for it in ⎕TSYNC keeps its record
// (with its result) until they have taken it.
std::vector<apl_thread*>& kept = *new std::vector<apl_thread*>;
apl_thread* kept_thread(uint32_t n) {
    for (apl_thread* t : kept)
        if (t->number == n) return t;
    return nullptr;
}

void start_context(apl_thread* next) {
    if (next->started) return;
    next->started = true;
    next->stack = stack_take();
    if (!next->stack) system_error(807);
    machine_context_make(&next->context, next->stack, THREAD_STACK_BYTES, thread_entry);
}

[[noreturn]] void thread_finish() {
    apl_thread* t = running_thread;
    if (t->is_root) system_error(806);
    // only waiters still waiting count
    size_t live = 0;
    for (uint32_t n : t->waiters) {
        apl_thread* w = find_thread(n);
        if (w && w->state == TS_TSYNC) t->waiters[live++] = n;
    }
    t->waiters.resize(live);
    deliver_result(t);
    // everything the thread holds goes
    while (g_temps_head) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    si_swap_localised_values(0);
    si_unjoin_chains();
    registers_release_all();
    release_register(code_register);
    release_slot(&si_head);
    si_frame_count = 0;
    si_reshaped();
    for (word* w : {&PFUNCTION, &operand_register, &name_table_register, &next_token_register, &axis_register,
                    &g_root[RW_TOKEN_VECTOR], &g_root[RW_HELD], &g_root[RW_HELD2], &root_slot(RS_CURRENT_TREE),
                    &root_slot(RS_CURRENT_SPACE), &root_slot(RS_SYSVAR_RECORD), &root_slot(RS_PENDING_INSTANCE),
                    &root_slot(RS_TRIGGER_QUEUE), &root_slot(RS_ERROR_CONTEXT), &root_slot(RS_DMX_RECORD),
                    &root_slot(RS_PENDING_SIGNAL), &root_slot(RS_TRAP_RUNNING), &root_slot(RS_TRAP_MATCHED)})
        release_slot(w);
    if (word* c = tname_cell()) release_slot(c);
    release_slot(&t->ref(RW_AWAIT));
    release_slot(&t->ref(RW_TOKENS_HELD));
    release_slot(&t->ref(RW_TGET));
    release_slot(&t->ref(RW_HOLD_REQUEST));
    apl_thread* grandparent = find_thread(t->parent);
    if (grandparent) grandparent->children -= grandparent->children ? 1 : 0;
    // the children go to the grandparent, joining where this thread would have
    for (size_t i = 0; t->children && i < list.size(); i++) {
        apl_thread* c = list[i];
        if (c == t || c->parent != t->number || c->number == 0) continue;
        c->parent = t->parent;
        c->join_depth = t->join_depth;
        c->join_locals = t->join_locals;
        if (grandparent) grandparent->children++;
    }
    select_other_than(t);
    ended_number = t->number;
    ended_pending = true;
    t->state = TS_ENDED;
    one_shot_error_hook = nullptr;
    remove_from_list(t);
    stack_to_free = t->stack;
    t->stack = nullptr;
    if (t->waiters.empty()) {
        thread_drop_record(t);
        thread_to_delete = t;
    } else {
        kept.push_back(t);
    }
    // when no other thread can run now, thread 0 takes over the waiting
    // (its wait serves foreign calls and deadlines, and finds out when
    // nothing can ever run again)
    apl_thread* next = choose_next();
    if (!next) next = list[0];
    running_thread = next;
    slice_start();
    start_context(next);
    // the frames on this stack are gone with it
    machine_stack_drop(machine_stack_leave());
    idle_serving_leave();
    fiber_leave(t, next, true);
    // the ended thread's context is not kept: its stack goes back to the pool
    static machine_context left;
    machine_context_switch(&left, &next->context);
    system_error(806);
}

[[noreturn]] void die() {
    // a lent thread ends when it next runs itself
    if (lent_from) signal_error(ERR_NONCE, 0, 0, "thread", __LINE__);
    apl_thread* t = running_thread;
    t->has_result = false;
    // unwind the thread's own frames down to its boundary
    pocket* f = si_top();
    while (f && !(frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY)) f = frame_link(f);
    if (f && f != si_top()) si_cut_back(f);
    thread_finish();
}

}  // namespace thread_core

// A function of the running thread is suspended above its boundary.
static bool thread_has_suspension() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) return false;
        if (frame_is_function(f)) return true;
    }
    return false;
}

// The machine went back to the session inside a thread other than 0. While a
// function of the thread is suspended (an error nobody trapped), the thread
// stays, takes the session and reads its input, so that its state can be
// looked at and resumed; once nothing is suspended the thread ends without a
// result.
static void session_idle();

// The debugger restarted the thread: its suspended function goes on from
// its current line, as →⎕LC typed at its session would make it.
[[noreturn]] static void resume_suspended_function(apl_thread* t) {
    t->restart = false;
    t->state = TS_RUNNING;
    release_register(Rarg);
    Rarg.pocket = as_word(ucs4_string_array(U"→⎕LC"));
    session_loop(4);
}

static void thread_session_entry() {
    apl_thread* t = running_thread;
    if (!t || t->is_root) return;
    if (t->killed) die();
    if (thread_has_suspension()) {
        if (t->state != TS_SESSION && !t->restart) select_thread(t);
        t->state = TS_SESSION;
        if (!t->restart) session_idle();
        if (t->restart) resume_suspended_function(t);
        return;
    }
    t->has_result = false;
    t->error_number = error_number_word;
    die();
}

// Thread 0 is back at the session: the other threads run until each has
// ended or waits for something that only the session can bring.
// A thread at the session that does not own it waits until it does.
static void session_idle() {
    if (lent_from) return;
    if (call_in_pending()) serve_thread_requests();
    if (list.size() <= 1 || !running_thread) return;
    apl_thread* self = running_thread;
    if (!self->is_root && self->state != TS_SESSION) return;
    int saved_state = self->state;
    for (;;) {
        self->state = TS_SESSION;
        self->ready = nullptr;
        self->deadline = 0;
        apl_thread* owner = session_owner();
        apl_thread* next = pick_next(false);
        if (!next && owner != self && owner && owner->state == TS_SESSION) next = owner;
        if (next) {
            context_save(self);
            switch_between(self, next);
            context_restore(self);
            if (self->killed) die();
            if (self->restart) break;
            // threads that keep running leave the session its turn
            if (session_owner() == self && console_input_ready()) break;
            if (call_in_pending()) serve_thread_requests();
            continue;
        }
        if (session_owner() != self) {
            // the owner waits for something only another thread's deadline
            // brings
            uint64_t until = earliest_deadline();
            if (!until) break;
            idle_wait(nullptr, 0, until, true);
            continue;
        }
        break;
    }
    self->state = saved_state == TS_SESSION ? TS_SESSION : TS_RUNNING;
}

// While the session waits for a line, threads whose waits end meanwhile run:
// the wait for input ends at each of their deadlines.
static void input_wait(int fd) {
    // a session that has run nothing yet has no threads, but still serves
    // foreign calls; the first call makes them and the wait below takes over
    while (!running_thread) {
        if (call_in_pending()) {
            serve_thread_requests();
            continue;
        }
        if (interrupt_requested || console_input_ready()) return;
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_semaphore(), POLLIN, 0}};
        if (poll(p, 2, -1) < 0 || p[0].revents) return;
        if (p[1].revents && !call_in_pending()) wait_semaphore_take(wake_semaphore());
    }
    for (;;) {
        if (!running_thread || running_thread != session_owner()) return;
        if (call_in_pending()) serve_thread_requests();
        if (console_input_ready()) return;
        if (list.size() > 1 && pick_next(false)) {
            session_idle();
            continue;
        }
        // input, a deadline of a waiting thread, or a foreign thread's call
        uint64_t until = list.size() > 1 ? earliest_deadline() : 0;
        if (interrupt_requested) return;
        uint64_t now = monotonic_ms();
        int timeout = !until ? -1 : until > now ? int(until - now < 1000000 ? until - now : 1000000) : 0;
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_semaphore(), POLLIN, 0}};
        int r = poll(p, 2, timeout);
        if (r < 0 || p[0].revents) return;   // input, or a signal to look at
        session_idle();
    }
}

// The first number from the counter that no thread carries. Only numbers
// up to the highest ever given can clash: above it no search is needed.
static uint32_t highest_number = 0;
static uint32_t next_thread_number() {
    uint32_t n = next_number;
    if (n <= highest_number)
        for (bool clash = true; clash;) {
            clash = false;
            for (apl_thread* o : list)
                if (o->number == n) { n++; clash = true; }
        }
    next_number = n + 1;
    if (n > highest_number) highest_number = n;
    return n;
}

// A call from a foreign thread: an APL thread (a child of thread 0) runs the
// expression under ⍕, and the request record learns how it ended.
bool thread_spawn_call_in(uint8_t* record, const char16_t* expression) {
    apl_thread* self = root_thread();
    size_t n = 0;
    while (expression[n]) n++;
    // the text "⍕" followed by the expression, executed
    pocket* text = pocket_alloc(ET_WCHAR32, 1, n + 1);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(text));
    d[0] = 0x2355;
    for (size_t i = 0; i < n; i++) d[i + 1] = expression[i];
    temps_node hold;
    temps_push(&hold, text);
    apl_thread* t = thread_new_record();
    // its ⎕DMX record is made now, while the heap has room
    t->ref(RW_DMXREC) = dmx_thread_record();
    temps_pop(&hold);
    uint32_t num = next_thread_number();
    t->number = num;
    t->parent = 0;
    self->children++;
    t->call_in = record;
    t->ref(RW_START_FN) = TK_EXECUTE;
    t->ref(RW_START_R) = hold.pocket;
    t->ref(RW_SPACE) = counted_word(root_slot(RS_CURRENT_SPACE));
    t->ref(RW_TREE) = counted_word(root_slot(RS_CURRENT_TREE));
    t->ref(RW_SYSVARS) = counted_word(root_slot(RS_SYSVAR_RECORD));
    list.push_back(t);
    set_thread_count(int(list.size()));
    (void)self;
    return true;
}

int64_t thread_session_wake_ms() {
    if (list.size() <= 1 || !running_thread || !running_thread->is_root || lent_from) return -1;
    if (session_owner() != running_thread) return -1;
    uint64_t e = 0;
    for (apl_thread* t : list)
        if (t != running_thread && t->state != TS_ENDED && t->deadline && (e == 0 || t->deadline < e)) e = t->deadline;
    if (!e) return -1;
    uint64_t now = monotonic_ms();
    return e > now ? int64_t(e - now) : 0;
}

void thread_session_hook() {
    if (running_thread && !running_thread->is_root) thread_session_entry();
    else session_idle();
}

// ---- time slices ----

// The slice all running threads share (ms; "TIMESLICE", 0 turns slicing off),
// read once; each thread runs for the slice divided by the number of threads.

bool thread_slice_over() {
    if (list.size() <= 1 || !running_thread || lent_from) return false;
    if (timeslice_ms < 0) slice_start();
    return timeslice_ms != 0 && ((running_thread->flags & FLAG_YIELD) || monotonic_ms() >= slice_end);
}

bool thread_time_slice() {
    if (list.size() <= 1 || !running_thread || lent_from) return false;
    if (timeslice_ms < 0) slice_start();
    if (timeslice_ms == 0) return false;
    apl_thread* self = running_thread;
    // the debugger asked the running thread to give way at its next line
    bool yield = self->flags & FLAG_YIELD;
    self->flags &= ~FLAG_YIELD;
    if (!yield && monotonic_ms() < slice_end) return false;
    // the session, when it waits, has every other turn: it may have input
    apl_thread* owner = session_owner();
    apl_thread* next = owner && owner != self && owner->state == TS_SESSION ? owner : pick_next(false);
    if (!next) return false;
    int state = self->state;
    self->state = TS_RUNNING;
    self->ready = nullptr;
    self->deadline = 0;
    context_save(self);
    switch_between(self, next);
    context_restore(self);
    self->state = state;
    if (self->killed) die();
    return true;
}

// ---- the & operator ----

static void spawn() {
    apl_thread* self = root_thread();
    if (list.size() > THREAD_NUMBER_MAX) signal_error(ERR_LIMIT, 0, 0, "thread", 1030);
    // an array operand is refused before any thread is made
    word operand = tp_word(PFUNCTION, TP_LEFT);
    if (operand == 0 || operand_is_value(operand, 1)) signal_error(ERR_SYNTAX, 0, 0, "thread", 1032);
    apl_thread* t = thread_new_record();
    // its ⎕DMX record is made now, while the heap has room
    t->ref(RW_DMXREC) = dmx_thread_record();
    word fn = tp_word(PFUNCTION, TP_LEFT);   // read after the records moved things
    // the number: the first from the counter that no thread carries
    uint32_t n = next_thread_number();
    t->number = n;
    t->parent = self->number;
    t->flags = (self->flags & 0x80) ? 0xC0 : 0;
    t->ref(RW_START_FN) = counted_word(fn);
    t->ref(RW_START_L) = Larg.pocket;
    t->ref(RW_START_R) = Rarg.pocket;
    Larg.pocket = Larg.accessor = 0;
    Rarg.pocket = Rarg.accessor = 0;
    t->ref(RW_SPACE) = counted_word(root_slot(RS_CURRENT_SPACE));
    t->ref(RW_TREE) = counted_word(root_slot(RS_CURRENT_TREE));
    t->ref(RW_SYSVARS) = counted_word(root_slot(RS_SYSVAR_RECORD));
    list.push_back(t);
    set_thread_count(int(list.size()));
    t->join_depth = spawn_join_depth();
    t->join_locals = spawn_join_locals();
    self->children++;
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = as_word(int_scalar_from_u64(n));
}

void ampersand_apply(int resuming) {
    if (resuming) {
        operator_frame_pop();
        return;
    }
    spawn();
}

// ---- CLEAR WS ----

// Every thread but 0 goes without unwinding: the workspace they ran in is
// being emptied, so their records, frames and stacks are dropped as they are.
void threads_reset() {
    if (list.empty()) return;
    apl_thread* root = nullptr;
    apl_thread* self = running_thread;
    if (self && !self->is_root) {
        // A suspended thread cleared the workspace from the session: it goes
        // on as thread 0 on its own machine stack; the old thread 0's stack
        // is never returned to. Its protected call went with the frames.
        wrapcall_state_take();
        for (apl_thread* t : list)
            if (t->is_root) t->is_root = false;
        self->is_root = true;
        self->number = 0;
        self->parent = 0;
        self->call_in = nullptr;
        self->killed = false;
        self->state = TS_SESSION;
    }
    for (apl_thread* t : list) {
        if (t == self || (t->is_root && !self)) { root = t; continue; }
        if (t->stack) stack_give(t->stack);
        delete t;
    }
    for (apl_thread* t : kept) delete t;
    kept.clear();
    list.clear();
    if (root) {
        root->slot = -1;
        root->waiters.clear();
        root->flags = FLAG_SELECTED;
        root->children = 0;
        list.push_back(root);
        running_thread = root;
    }
    set_thread_count(int(list.size() ? list.size() : 1));
    next_number = 1;
    highest_number = 0;
    token_pool_reset();
    futures_reset();
}

// The temporaries chains of the threads that are switched out.
// Asked with i = 0, 1, 2 ... in turn: the walk goes on where it stopped.
static bool saved_temps_chain(int i, temps_node** head) {
    static size_t at = 0;
    if (i == 0) at = 0;
    for (; at < list.size(); at++) {
        apl_thread* t = list[at];
        if (t == running_thread || !t->temps) continue;
        *head = t->temps;
        at++;
        return true;
    }
    return false;
}

static struct thread_hooks_init {
    thread_hooks_init() {
        saved_temps_chain_hook = saved_temps_chain;
        threads_init_hook = threads_reset;
        console_input_wait_hook = input_wait;
        thread_chain_refresh_hook = join_depth_lower;
    }
} thread_hooks_init_instance;

bool thread_number_live(uint32_t n) {
    if (n == 0) return true;
    apl_thread* t = find_thread(n);
    return t && t->state != TS_ENDED;
}

bool thread_can_take_future(uint32_t number) {
    apl_thread* t = number ? find_thread(number) : nullptr;
    return t && !t->started && t->state == TS_PENDING && !t->call_in && !is_pocket_word(t->ref(RW_FUTURE));
}

bool thread_give_future(uint32_t number, word future) {
    apl_thread* t = find_thread(number);
    if (!thread_can_take_future(number)) {
        release_slot(&future);
        return false;
    }
    t->ref(RW_FUTURE) = future;
    return true;
}

static bool future_awaited_ready(void* user) {
    apl_thread* t = static_cast<apl_thread*>(user);
    word f = t->ref(RW_AWAIT);
    return !is_pocket_word(f) || future_is_done(as_pocket(f));
}

// The future lives in the thread's record while it waits: the record's words
// follow the heap as it moves, and an interrupt leaves nothing behind that
// the thread's end or next wait does not release.
void thread_await_future(word future) {
    apl_thread* self = root_thread();
    release_slot(&self->ref(RW_AWAIT));
    self->ref(RW_AWAIT) = future;
    for (;;) {
        int r = thread_wait(TS_FUTURE, future_awaited_ready, self, 0);
        if (r == 1) break;
        // nothing can run now: wait for the futures' signal, a foreign call
        // or an interrupt
        int fs = futures_semaphore();
        if (idle_wait(&fs, 1, 0, true) == 0) wait_semaphore_take(fs);
    }
    release_slot(&self->ref(RW_AWAIT));
}

// Whether the running thread's machine stack still has room for a deep
// recursion to go on: a quarter of the stack (at most 1 MiB) is kept for the
// error raised when it has not, and for what runs beneath that.
bool machine_stack_room() {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = 0, size = 0;
    apl_thread* t = lent_from ? lent_from : running_thread;
    if (t && t->stack) {
        low = reinterpret_cast<uintptr_t>(t->stack) + 4096, size = THREAD_STACK_BYTES - 4096;
    } else if (c_stack_base) {
        static uintptr_t limit = 0;
        if (!limit) {
            rlimit rl{};
            limit = getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? rl.rlim_cur : 8u << 20;
        }
        uintptr_t top = reinterpret_cast<uintptr_t>(c_stack_base);
        size = limit;
        low = top > size ? top - size : 0;
    }
    if (!size || here < low || here - low > size) return true;  // not a stack this knows
    uintptr_t keep = size / 4 < (uintptr_t(1) << 20) ? size / 4 : uintptr_t(1) << 20;
    return here - low > keep;
}
