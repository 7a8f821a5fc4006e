// APL threads: every thread runs on a machine stack of its own, all on the
// interpreter's one operating-system thread, and gives way only where it
// waits (⎕TSYNC, ⎕TGET, ⎕DL, :Hold, the session) or ends.
#pragma once
#include <cstdint>
#include <cstddef>
#include "pocket.h"

// Thread states (the numbers the thread list shows).
enum thread_state : int {
    TS_PENDING = 13,
    TS_RUNNING = 15,
    TS_SESSION = 17,
    TS_TSYNC = 19,
    TS_ENDED = 20,
    TS_HOLD = 21,
    TS_DELAY = 23,
    TS_TGET = 29,
    TS_FUTURE = 84,
};

uint32_t current_thread_number();
// Whether a thread of that number exists and has not ended.
bool thread_number_live(uint32_t n);
// The machine is going back to the session: thread 0 lets the others run
// first; any other thread ends there.
void thread_session_hook();
// Thread 0 waits at the session for keys: the milliseconds until another
// thread's wait (⎕DL, a time-out) ends, when the session should let it run
// (thread_session_hook); -1 when none waits so.
int64_t thread_session_wake_ms();
int thread_count();
// Runs fn(user) with the APL thread numbered `number` made current for the
// moment, without running it, and the running thread current again after:
// the thread must wait at the session (suspended, or thread 0 between
// lines), or be the running one. An APL error inside fn ends it early (an
// abort to the top level counts as an interrupt): what fn left on the
// state indicator and the temporaries stack goes. Answers 0 when fn
// returned, the number of the error that ended it, or -1 (fn not run) for a
// thread that does not exist, has ended, is being killed, or runs or waits
// elsewhere. No switch to another thread happens while fn runs.
int thread_run_as(uint32_t number, void (*fn)(void* user), void* user);
// A thread is lent out by thread_run_as now.
bool thread_lent();
// Run in the thread that runs next after a thread has ended, with the
// ended thread's number (the GUI gives back what its modal state took).
extern void (*thread_ended_gui_hook)(uint32_t number);

// Gives way while waiting: ready(user) is asked whenever the scheduler looks
// for work; deadline_ms (monotonic, 0 none) ends the wait too. Returns 1 when
// ready, 0 at the deadline, -1 when nothing could ever make the thread
// ready (no other thread can run and no deadline is set). An interrupt, or
// a ⎕TKILL of the thread, does not return.
int thread_wait(int state, bool (*ready)(void* user), void* user, uint64_t deadline_ms);

// A running defined function's line start: when other threads wait to run
// and the running one's slice is over, they run first.
// True when other threads ran.
bool thread_time_slice();
// The running thread's slice is over (or it was asked to give way), and
// another thread exists: a fast road hands back so that the slice is taken.
bool thread_slice_over();
extern int apl_thread_count;

// Starts an APL thread that runs a foreign thread's call (its record and
// expression); false when none can be started.
bool thread_spawn_call_in(uint8_t* record, const char16_t* expression);

// Futures: gives the pending thread of that number the future (counted,
// taken over) that its result, or its failure, goes to. False when no such
// thread waits to start or it has one already.
bool thread_give_future(uint32_t number, word future);
bool thread_can_take_future(uint32_t number);
// Waits, letting other threads run, until the future (counted, taken over)
// is done; interruptible.
void thread_await_future(word future);

// The & operator (operator code 73).
void ampersand_apply(int resuming);

// System functions.
void quad_tsync();
void quad_tkill();
void quad_tkill_dyadic();
void quad_tcnums();
void quad_tid_value();     // ⎕TID
void quad_tnums_value();   // ⎕TNUMS
void tid_command(char32_t* position);
void threads_reset();      // CLEAR WS: every thread but 0 goes
void thread_ibeams_install();

// The token pool and :Hold (sync.cpp).
void quad_tput_monadic();
void quad_tput_dyadic();
void quad_tget_monadic();
void quad_tget_dyadic();
void quad_treq();
void quad_tpool_value();
void token_pool_reset();
// The tokens in the pool, oldest first (borrowed until the pool next changes); their count.
size_t token_pool_tokens(const int32_t** tokens);
// :Hold with the tokens in Rarg: true once they are held. With wait, waits
// while another thread holds one (DEADLOCK when waiting could never end);
// without, one attempt: false when one is held.
bool hold_acquire(bool wait);
void holds_command(char32_t* position);
// Counted words of each thread's record that the token pool and :Hold keep.
enum thread_word_kind : int { TW_HELD = 0, TW_REQUEST = 1, TW_TGET = 2, TW_POOL = 3 };
// index in list order (0 = thread 0, which also keeps the pool's values)
word* thread_word(int index, int which);
// A plain per-thread cell the token pool marks served waiters with.
int& thread_served(int index);
int thread_index_of(uint32_t number);
int thread_state_at(int index);
uint32_t thread_number_at(int index);

// Whether the running thread's machine stack has room for a recursion to go deeper.
bool machine_stack_room();
