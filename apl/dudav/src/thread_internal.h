// What the thread core shares with the thread system functions: the thread
// records, the list in scheduling order and the operations on them. Only the
// thread code includes it.
#pragma once
#include <csetjmp>
#include <cstdint>
#include "machine_context.h"
#include "idlewait.h"
#include "stack_frames.h"
#include <cstdint>
#include <deque>
#include <vector>
#include "error.h"
#include "pocket.h"
#include "selassign.h"
#include "si.h"
#include "wrapcall.h"
#include "thread.h"

namespace thread_core {

// ---- the record's counted words (a class-5 record in the workspace) ----
enum record_word : int {
    RW_REG0 = 0,                 // registers 1-11
    RW_TOKVEC = 11, RW_SI, RW_HELD_A, RW_HELD_B, RW_PFN, RW_OPND, RW_NAMES, RW_NEXT, RW_AXIS,
    RW_TREE, RW_SPACE, RW_SYSVARS, RW_PENDING, RW_TRIGGERS, RW_ERRCTX, RW_DMXREC, RW_SIGNAL,
    RW_TNAMEV,
    RW_TRAP_RUNNING, RW_TRAP_MATCHED,  // the ⎕TRAP actions running in the thread
    RW_START_FN, RW_START_L, RW_START_R, RW_RESULT, RW_TOKENS_HELD, RW_TGET, RW_HOLD_REQUEST, RW_POOL,
    RW_DETACHED,                 // the parent's localisations newer than the spawn, held while joined
    RW_FUTURE,                   // the future that receives the thread's result, or 0
    RW_AWAIT,                    // the future the thread waits for
    RECORD_REFS
};

// Thread flags.
constexpr uint32_t FLAG_PAUSED = 0x01;     // the debugger holds it back
constexpr uint32_t FLAG_INTERRUPT = 0x02;  // INTERRUPT when it next runs
constexpr uint32_t FLAG_YIELD = 0x08;      // give way at the next line
constexpr uint32_t FLAG_SELECTED = 0x10;   // owns the session
constexpr uint32_t FLAG_UNINTERRUPTIBLE = 0x40;

struct apl_thread {
    apl_thread() = default;
    apl_thread(const apl_thread&) = delete;
    apl_thread& operator=(const apl_thread&) = delete;
    ~apl_thread() {
        machine_context_drop(&context);
        machine_stack_drop(stack_kept);
    }
    uint32_t number = 0;
    uint32_t parent = 0;
    int state = TS_PENDING;
    uint32_t flags = 0;          // 0x10 selected, 0x40 not interruptible, 0x80 children inherit it
    bool started = false, killed = false, has_result = false, is_root = false;
    bool restart = false;        // suspended at the session: resume the function when next run
    machine_context context{};
    void* stack = nullptr;
    void* stack_kept = nullptr;  // what a lower layer keeps of the stack's frames while it is left
    idle_serving_kept idle_kept{};  // the idle wait's pumps serving on the stack while it is left
    fast_jmp_buf resume{};
    jmp_buf top{};
    temps_node* temps = nullptr;
    int64_t frames = 0;
    word cursor_offset[11] = {};
    word accessors[11] = {};
    uint8_t cells[24] = {}, lines[24] = {};
    uint32_t running = 0;
    uint8_t wanted = 0, fn_statement = 0, value_wanted = 0, function_value = 0, deferred_items = 0;
    uint8_t stmt_end = 0;
    uint64_t stmt_first = 0;
    unsigned depth = 0;
    int skip_clause = 0;
    word en = 0;
    bool block_is_spaces = false;  // its block was its namespace's when it was left
    word walk_place[4] = {};
    selassi_pending selective{};  // a selective group's target still to come
    // the address checker's view of the stack (annotated builds only)
    void* fake_stack = nullptr;
    const void* stack_bottom = nullptr;
    size_t stack_size = 0;
    error_hook_fn hook = nullptr;
    wrapcall_state wrap{};  // protected calls made by this thread
    // the wait
    bool (*ready)(void*) = nullptr;
    void* ready_user = nullptr;
    uint64_t deadline = 0;
    int wake = 0;                // 1 ready, 0 deadline
    int served = 0;              // a ⎕TGET was served by a ⎕TPUT
    uint8_t* call_in = nullptr;  // the foreign thread's request this thread runs
    word error_number = 0;       // the error that ended the thread
    // ⎕TSYNC waiters wait on these
    std::vector<uint32_t> waiters;
    std::vector<uint32_t> tsync_numbers;   // what this thread waits for in ⎕TSYNC
    pocket* record() const;
    word& ref(int k) const { return pword(record(), MISC_HEADER_WORDS + k); }
    int slot = -1;               // index in the table record
    uint32_t join_depth = 0;     // the parent's function frames at the join point
    uint32_t join_locals = 0;    // localisation frames after that function frame at the spawn
    uint32_t children = 0;       // threads this one spawned that have not ended
};

extern std::deque<apl_thread*>& list;    // creation order; thread 0 first
// The place of the thread numbered n in the list, or SIZE_MAX.
size_t list_index(uint32_t n);
extern apl_thread* running_thread;
// The thread whose machine stack runs while thread_run_as lends another
// thread out, else nullptr: no switch may happen then.
extern apl_thread* lent_from;
extern std::vector<apl_thread*>& kept;   // ended, kept for their ⎕TSYNC waiters
extern uint32_t next_number;            // where the search for a free number starts

double num_at(pocket* p, uint64_t i);
void number_at(pocket* p, uint64_t i, double* out);
apl_thread* root_thread();               // makes thread 0 on first use; the running thread
apl_thread* find_thread(uint32_t n);
apl_thread* session_owner();
// A new thread object with its workspace record (not yet in the list).
apl_thread* thread_new_record();
apl_thread* kept_thread(uint32_t n);
void thread_drop_record(apl_thread* t);
void remove_from_list(apl_thread* t);
// The next thread that can run after the running one (the one the debugger
// put next first); with include_self the running one when none other can.
apl_thread* pick_next(bool include_self);
// The thread the scheduler takes first at the next switch, or nullptr.
extern apl_thread* scheduled_next;
// )TID's switch without its message: the session goes to the thread when it
// waits there (or is the running one); false when it cannot.
bool thread_tid_switch(uint32_t number);
word* tname_cell();
// The running chain continues into the parent's frames at the spawn point
// (join), and gives them back (unjoin) before the thread is left.
void si_join_chains();
void si_unjoin_chains();
// The running thread's function frames above its boundary, where a child
// spawned now joins; lowered for the children as the thread returns.
uint32_t spawn_join_depth();
uint32_t spawn_join_locals();
void join_depth_lower();
void context_save(apl_thread* t);
void context_restore(apl_thread* t);
// Leaves `from` (saved already) for `to`; returns when `from` runs again.
void switch_between(apl_thread* from, apl_thread* to);
// The running thread is killed: its work is unwound without a report.
[[noreturn]] void die();

}  // namespace thread_core
