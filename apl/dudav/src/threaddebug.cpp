// The thread system's services for the development environment: texts that
// describe a thread, the session selection and pause marks, window-key
// lookups over every thread's chain, and the session's input test.
#include "threaddebug.h"
#include <cstdio>
#include "console_io.h"
#include "display.h"
#include "evaluator.h"
#include "exec.h"
#include "frameview.h"
#include "si.h"
#include "startup.h"
#include "sysvars.h"
#include "thread_internal.h"

using namespace thread_core;

namespace {

constexpr uint32_t FLAG_ENDING = 0x04;   // left out of pause marking, as the uninterruptible are

// The state texts; a leading ⎕ is the quad character itself.
struct state_text {
    int state;
    const char32_t* text;
};
constexpr state_text state_texts[] = {
    {13, U"Pending"}, {14, U"Initializing"}, {15, U"Defined function"}, {16, U"Dfn"},
    {17, U"Suspended"}, {18, U"⎕DQ"}, {19, U"⎕TSYNC"}, {20, U"Exiting"}, {21, U":Hold"},
    {22, U":EndHold"}, {23, U"⎕DL"}, {24, U"TDwake"}, {25, U"⎕NA"}, {26, U"Called to AP"},
    {27, U"Called to OCX"}, {28, U"Awaiting request"}, {29, U"⎕TGET (Ready to continue)"},
    {30, U"⎕TGET"}, {31, U"⎕TYSNC"}, {80, U"Accessing .NET property"}, {81, U"Called .NET method"},
    {82, U"Raising .NET event"}, {83, U":Base"},
};

apl_thread* thread_of(uint32_t number) {
    root_thread();
    return find_thread(number);
}

// A thread's own frames: the running chain, else the saved one.
pocket* chain_of(apl_thread* t) {
    if (t == running_thread) return si_top();
    word w = t->ref(RW_SI);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}

bool is_boundary(pocket* f) { return frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY; }

// A thread is paused when something stands on its chain and it does not own
// the session.
void pause_by_chain(apl_thread* t) {
    pocket* top = chain_of(t);
    bool has_class = top && frame_class_of(top) != 0;
    if (has_class && !(t->flags & FLAG_SELECTED)) t->flags |= FLAG_PAUSED;
    else t->flags &= ~FLAG_PAUSED;
}

int64_t key_on_chain(pocket* top, int64_t key, bool own_only) {
    for (pocket* f = top; f; f = frame_link(f)) {
        if (own_only && is_boundary(f)) break;
        if (!frame_is_function(f)) continue;
        int64_t k = int64_t(frame_tracer_key(f));
        if (key < 0 ? k != 0 : k == key) return k;
    }
    return 0;
}

}  // namespace

size_t thread_describe(uint32_t number, char32_t* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    apl_thread* t = thread_of(number);
    if (!t || size <= 20) return 0;
    char head[24];
    int k = snprintf(head, sizeof head, "Tid:%u", number);
    size_t n = 0;
    for (int i = 0; i < k; i++) buffer[n++] = char32_t(head[i]);
    word name = 0;
    if (t == running_thread) {
        if (word* c = tname_cell()) name = *c;
    } else {
        name = t->ref(RW_TNAMEV);
    }
    if (is_pocket_word(name) && pocket_kind_of(as_pocket(name)) == KIND_SIMPLE_ARRAY &&
        is_char_type(pocket_type(as_pocket(name)))) {
        pocket* p = as_pocket(name);
        uint64_t m = pocket_element_count(p);
        if (m && n + m + 3 < size) {
            buffer[n++] = U' ', buffer[n++] = U'(';
            const void* d = pocket_data(p);
            unsigned type = pocket_type(p);
            for (uint64_t i = 0; i < m; i++)
                buffer[n++] = type == ET_WCHAR32 ? static_cast<const char32_t*>(d)[i]
                            : type == ET_WCHAR16 ? static_cast<const char16_t*>(d)[i]
                                                 : static_cast<const uint8_t*>(d)[i];
            buffer[n++] = U')';
        }
    }
    buffer[n] = 0;
    return n;
}

const char32_t* thread_status_text(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return U"Terminated";
    return (t->flags & FLAG_PAUSED) ? U"Paused" : U"Normal";
}

const char32_t* thread_state_code_text(int state) {
    for (const state_text& s : state_texts)
        if (s.state == state) return s.text;
    return U"";
}

const char32_t* thread_state_text(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return U"";
    if (t->flags & FLAG_SELECTED) return U"Session";
    if (t->is_root) {
        pocket* top = chain_of(t);
        if (!top || frame_class_of(top) == FC_BASE) return U"(no stack)";
    }
    return thread_state_code_text(t->state);
}

int thread_toggle_pause(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return 0;
    if (t->flags & FLAG_PAUSED) {
        t->flags &= ~FLAG_PAUSED;
        return 1;
    }
    pause_by_chain(t);
    return 0;
}

void thread_request_interrupt(uint32_t number) {
    if (apl_thread* t = thread_of(number)) t->flags |= FLAG_INTERRUPT;
}

int thread_toggle_interruptible(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return 0;
    int old = (t->flags & FLAG_UNINTERRUPTIBLE) ? 1 : 0;
    t->flags ^= FLAG_UNINTERRUPTIBLE;
    return old;
}

bool thread_is_uninterruptible(uint32_t number) {
    apl_thread* t = thread_of(number);
    return t && (t->flags & FLAG_UNINTERRUPTIBLE);
}

void thread_select(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return;
    for (apl_thread* o : list) o->flags &= ~FLAG_SELECTED;
    t->flags |= FLAG_SELECTED;
}

void select_suspended_thread() {
    root_thread();
    apl_thread* first = running_thread;
    for (apl_thread* o : list) o->flags &= ~FLAG_SELECTED;
    for (apl_thread* o : list)
        if (o != first && o->state == TS_SESSION) {
            o->flags |= FLAG_SELECTED;
            return;
        }
    first->flags |= FLAG_SELECTED;
}

int64_t selected_or_suspended_thread() {
    root_thread();
    for (apl_thread* t : list)
        if (t->flags & FLAG_SELECTED) return t->number;
    for (apl_thread* t : list)
        if (t->state == TS_SESSION) return t->number;
    return -1;
}

void threads_set_pause_all(bool on) {
    root_thread();
    for (apl_thread* t : list) {
        if (on) pause_by_chain(t);
        else t->flags &= ~FLAG_PAUSED;
    }
}

bool thread_is_paused(uint32_t number) {
    apl_thread* t = thread_of(number);
    return t && (t->flags & FLAG_PAUSED);
}

pocket* thread_saved_chain(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t || t == running_thread) return nullptr;
    return chain_of(t);
}

int64_t thread_window_key(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return -1;
    return key_on_chain(chain_of(t), -1, true);
}

int64_t thread_of_window_key(int64_t key, int64_t fallback) {
    if (key == 0) return selected_or_suspended_thread();
    apl_thread* self = root_thread();
    if (key_on_chain(si_top(), key, false)) return self->number;
    for (apl_thread* t : list)
        if (t != self && key_on_chain(chain_of(t), key, true)) return t->number;
    return fallback;
}

bool session_input_wanted(bool flag, uint32_t number) {
    root_thread();
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_class_of(f) == FC_EVAL && frame_kind(f) == 3) return true;
    if (list.size() > 1) {
        for (apl_thread* t : list) {
            if (flag && t->number == number) continue;
            if (t->state == TS_SESSION) return true;
            for (pocket* f = t == running_thread ? nullptr : chain_of(t); f; f = frame_link(f))
                if (frame_class_of(f) == FC_EVAL && frame_kind(f) == 3) return true;
        }
        return false;
    }
    return !running_flag;
}

// Frames of calls from or to the outside: a call run on the interpreter's own
// thread (0x8F), an outside call into APL (0x13), 0x41 and 0xBF. (Kind 0x8E
// here is only ever an APL thread's own boundary, which is no external call.)
uint32_t external_call_state() {
    root_thread();
    uint32_t bits = 0;
    auto scan = [&](pocket* top) {
        for (pocket* f = top; f; f = frame_link(f)) {
            if (frame_class_of(f) != FC_MISC) continue;
            switch (frame_kind(f)) {
            case MK_THREAD_BOUNDARY2: bits |= 2; break;
            case 0x13: bits |= 4; break;
            case 0x41: bits |= 8; break;
            case 0xBF: bits |= 0x20; break;
            default: break;
            }
        }
    };
    scan(si_top());
    for (apl_thread* t : list)
        if (t != running_thread) scan(chain_of(t));
    return bits;
}

// The thread runs at the next switch, and the running thread gives way at
// its next line.
void thread_schedule_next(uint32_t number) {
    apl_thread* self = root_thread();
    apl_thread* t = find_thread(number);
    if (!t || t == self) return;
    scheduled_next = t;
    self->flags |= FLAG_YIELD;
}

namespace {
// With pause marking on, the thread left is paused as its chain says and
// the one gone to is let go.
void pause_marks_for_switch(apl_thread* target) {
    if (!(threads_flags & THREADS_PAUSE_MARKING)) return;
    pause_by_chain(root_thread());
    target->flags &= ~FLAG_PAUSED;
}
}  // namespace

bool thread_switch_from_window(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return false;
    pause_marks_for_switch(t);
    if (thread_tid_switch(number)) return true;
    // a thread busy elsewhere is stopped where it runs, and so comes to the session
    t->flags |= FLAG_INTERRUPT;
    thread_schedule_next(number);
    return false;
}

void thread_activate(uint32_t number) {
    apl_thread* t = thread_of(number);
    if (!t) return;
    pause_marks_for_switch(t);
    thread_schedule_next(number);
}

void threads_pause_on_error() {
    apl_thread* self = root_thread();
    thread_select(self->number);
    for (apl_thread* t : list)
        if (!(t->flags & (FLAG_UNINTERRUPTIBLE | FLAG_ENDING))) pause_by_chain(t);
    self->flags &= ~FLAG_PAUSED;
}

static const int pause_on_error_installed = [] {
    error_services.thread_suspended_marks = [] {
        if (threads_flags & THREADS_PAUSE_MARKING) threads_pause_on_error();
    };
    return 0;
}();

void threads_restart() {
    apl_thread* self = root_thread();
    for (apl_thread* t : list) {
        t->flags &= ~(FLAG_PAUSED | FLAG_SELECTED);
        // the running thread is busy with the command that asked for this
        pocket* top = t == self ? nullptr : chain_of(t);
        if (t->state == TS_SESSION && !t->killed && top && frame_is_function(top) && frame_is_suspended(top))
            t->restart = true;
    }
    self->flags |= FLAG_YIELD;
    // the session goes to the first other thread still at it; with none, the
    // running thread keeps it, so that someone reads input
    for (apl_thread* t : list)
        if (t != self && t->state == TS_SESSION && !t->restart && !t->killed) {
            t->flags |= FLAG_SELECTED;
            return;
        }
    self->flags |= FLAG_SELECTED;
}
