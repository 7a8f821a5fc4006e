// The single wait of the interpreter thread: semaphores are eventfds, and one
// poll over them ends at the earliest deadline of a timer list. Ticks are
// 64-bit CLOCK_MONOTONIC milliseconds, so no deadline wraps.
#pragma once
#include <cstdint>

uint64_t monotonic_ms();

// A semaphore: an eventfd with count 0; -1 when none can be made. Posting is
// safe from any operating-system thread and from a signal handler.
int wait_semaphore_new();
void wait_semaphore_post(int fd);
// Takes every pending post; true when there was one.
bool wait_semaphore_take(int fd);
void wait_semaphore_close(int fd);

// Descriptors the interpreter's own layer opens (semaphores, channels,
// sockets) are marked, so that no port can name them.
void descriptor_mark_own(int fd, bool own);
bool descriptor_is_interpreters_own(int fd);
// Descriptors 0-9 are the program's standard streams: a descriptor the
// interpreter keeps for itself is moved above them (the same one when it
// cannot be), so that a stream a program names there is never one of its own.
constexpr int FIRST_OWN_DESCRIPTOR = 10;
int descriptor_above_streams(int fd);

// The interpreter's wake semaphore, made on first use: posted by the
// interrupt thread and by foreign threads so that the wait ends at once.
int wake_semaphore();

// The earliest deadline of the list, 0 when it is empty.
uint64_t timer_earliest();

// A service whose semaphore every wait also watches (the window layer's
// message queue of the interpreter thread): when it is posted, its pump runs
// and the wait goes on; next_due (may be null) gives its earliest deadline
// (0: none), which also ends the poll so the pump can run. A wait that lists
// the pump's semaphore among its own takes it itself instead.
void idle_wait_add_pump(int semaphore, void (*pump)(), uint64_t (*next_due)());
// Raised while a wait runs a pump: what the pump's messages start runs with
// the interpreter waiting below it, so it may run APL code at once.
extern int idle_pumps_serving;

// Waits until one of the semaphores is posted (its index), the earliest of
// deadline (0: none) and the timers passes (-1), or the wake semaphore is
// posted (-2). The posted semaphore is not taken. With end_after_pump the
// wait also ends (-3) once a pump it ran returns: what the pump's messages
// ran may have readied an APL thread or changed a deadline, which the
// scheduler looks at before it waits again.
constexpr int IDLE_PUMPED = -3;
int idle_wait(const int* semaphores, int n, uint64_t deadline_ms, bool end_after_pump = false);

// The waits serving a pump on the running machine stack are marked in their
// own frames; an APL error that long-jumps out of a pump leaves its mark,
// and where the jump lands the count they raised goes back to what it was.
struct idle_serving_mark {
    int saved;
    idle_serving_mark* outer;
};
// A stretch in which the pumps count as not serving, marked in the caller's
// frame (mark) like a wait's: a jump out of it puts the count back too.
void idle_serving_hold(idle_serving_mark* mark);
void idle_serving_release(idle_serving_mark* mark);
// What the running stack's serving waits are, kept while the stack is left.
struct idle_serving_kept {
    idle_serving_mark* innermost;
    int serving;
};
// The frames at or below here on the running stack are gone.
void idle_serving_frames_left(uintptr_t here);
// The running stack is left: its marks are taken, and none stand meanwhile.
idle_serving_kept idle_serving_leave();
void idle_serving_arrive(idle_serving_kept kept);
