// Message queues, one per thread: messages sent from other threads first,
// then posted messages, then WM_QUIT, then due timers, then WM_PAINT. A
// queue's semaphore is posted whenever it gains work, so one poll (the
// interpreter's wait) serves messages, descriptors and timers together.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "controls.h"
#include "sent_messages.h"
#include "idlewait.h"
#include "window_extras.h"
#include "window_rec.h"

bool (*message_pretranslate)(const MSG*) = nullptr;

namespace {

struct timer_rec {
    HWND w;
    uintptr_t id;
    unsigned ms;
    TIMERPROC proc;
    uint64_t due;
};

struct queue {
    std::mutex lock;
    std::deque<MSG> posted;
    std::deque<sent_message*> sent;
    bool quit = false;
    int quit_code = 0;
    int sem = -1;
    // Set with each message sent or posted and with a quit, under the lock;
    // cleared by the owner finding none, so its test for work skips the lock.
    std::atomic<bool> gained{false};
    // owner thread only:
    std::vector<timer_rec> timers;
    std::vector<HWND> windows;
    uint32_t last_time = 0;
    uintptr_t next_timer_id = 0x7FFF;
    HWND notify = 0;
    HWND leave_watch = 0;   // the window told WM_MOUSELEAVE when the mouse leaves it
};

// Never destroyed: a thread's queue goes as the thread ends, which may be
// while the process exits and its static objects go.
std::mutex& queues_lock = *new std::mutex;
std::map<uint64_t, std::unique_ptr<queue>>& queues = *new std::map<uint64_t, std::unique_ptr<queue>>;

struct hook_rec {
    HHOOK handle;
    int kind;
    HOOKPROC proc;
};
// Shared by every thread that makes windows or takes messages, so locked;
// a hook's procedure runs outside the lock.
std::mutex& hooks_lock = *new std::mutex;
std::vector<hook_rec>& hooks = *new std::vector<hook_rec>;  // newest first
HHOOK next_hook = 0x5000;

std::atomic<bool> test_clock{false};
std::atomic<uint64_t> test_now{0};

// Key states: bit 0x80 down, bit 0x01 toggled.
uint8_t key_state[256], async_state[256];
WNDPROC notify_handler = nullptr;

queue* queue_of(uint64_t thread, bool make) {
    std::lock_guard<std::mutex> hold(queues_lock);
    auto it = queues.find(thread);
    if (it != queues.end()) return it->second.get();
    if (!make) return nullptr;
    auto q = std::make_unique<queue>();
    q->sem = wait_semaphore_new();
    queue* raw = q.get();
    queues[thread] = std::move(q);
    return raw;
}

// A thread's queue goes with the thread, unless windows of the thread are
// still there or a sender still waits for an answer from it; a later thread
// of the same number must not inherit it either.
void queue_drop(uint64_t thread) {
    std::unique_ptr<queue> gone;
    {
        std::lock_guard<std::mutex> hold(queues_lock);
        auto it = queues.find(thread);
        if (it == queues.end()) return;
        queue* q = it->second.get();
        std::lock_guard<std::mutex> hold_q(q->lock);
        if (!q->windows.empty() || !q->sent.empty()) return;
        gone = std::move(it->second);
        queues.erase(it);
    }
    wait_semaphore_close(gone->sem);
}

}  // namespace

bool sent_withdraw_queued(sent_message* s) {
    std::lock_guard<std::mutex> hold(queues_lock);
    auto it = queues.find(s->to);
    if (it == queues.end()) return false;
    queue* q = it->second.get();
    std::lock_guard<std::mutex> hold_q(q->lock);
    auto at = std::find(q->sent.begin(), q->sent.end(), s);
    if (at == q->sent.end()) return false;
    q->sent.erase(at);
    return true;
}

namespace {

struct thread_queue {
    queue* q = nullptr;
    uint64_t thread = 0;
    ~thread_queue() {
        if (q && thread != uint64_t(getpid())) queue_drop(thread);
    }
};

queue* my_queue() {
    thread_local thread_queue mine;
    if (!mine.q) {
        mine.thread = GetCurrentThreadId();
        mine.q = queue_of(mine.thread, true);
        // The interpreter's thread pumps its messages in every wait it makes.
        if (mine.thread == uint64_t(getpid())) idle_wait_add_pump(mine.q->sem, message_queue_pump, message_next_timer_due);
    }
    return mine.q;
}

void post_sem(int fd) { wait_semaphore_post(fd); }
void drain_sem(int fd) { wait_semaphore_take(fd); }

bool matches(const MSG& m, HWND w, unsigned first, unsigned last) {
    if (w && m.hwnd != w && !IsChild(w, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

uint32_t now_time() { return uint32_t(platform_clock_now()); }

// Runs the messages other threads sent to this one.
[[gnu::noinline]] void serve_sent(queue* q) {
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    sent_settle_gone(here);
    for (;;) {
        sent_message* s;
        {
            std::lock_guard<std::mutex> hold(q->lock);
            if (q->sent.empty()) return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        sent_track(s, here, true);
        LRESULT r = window_of(s->w) ? window_call(s->w, s->msg, s->wp, s->lp) : 0;
        sent_settle_above(s);
        sent_answer(s, r);
    }
}

// Waits for the queue's semaphore (and, for a sender, its answer) until
// the deadline (0: none), in the interpreter's one wait. A wake of the
// interpreter (an interrupt) only ends this wait: its flag stays for the
// interpreter to act on.
void wait_for(queue* q, int answer, uint64_t deadline) {
    int sems[2] = {q->sem, answer};
    if (test_clock) deadline = 0;
    idle_wait(sems, answer >= 0 ? 2 : 1, deadline);
    wait_semaphore_take(q->sem);
}

bool key_message(unsigned m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

void note_key_state(const MSG& m) {
    int vk = int(m.wParam & 0xFF);
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        if (!(key_state[vk] & 0x80)) key_state[vk] ^= 0x01;
        key_state[vk] |= 0x80;
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        key_state[vk] &= uint8_t(~0x80);
    }
}

// One step of message retrieval; true when m was filled.
bool fetch(queue* q, MSG* m, HWND w, unsigned first, unsigned last, bool remove, bool* quit) {
    serve_sent(q);
    {
        std::unique_lock<std::mutex> hold(q->lock);
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (!matches(*it, w, first, last)) continue;
            *m = *it;
            if (remove) q->posted.erase(it);
            hold.unlock();
            q->last_time = m->time;
            if (remove && key_message(m->message)) {
                if (hooks_call(WH_KEYBOARD, HC_ACTION, m->wParam, m->lParam)) return fetch(q, m, w, first, last, remove, quit);
                note_key_state(*m);
            }
            if (remove) hooks_call(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, LPARAM(m));
            return true;
        }
        if (q->quit && (first == 0 && last == 0 ? true : (WM_QUIT >= first && WM_QUIT <= last))) {
            *m = {0, WM_QUIT, WPARAM(q->quit_code), 0, now_time(), {0, 0}};
            if (remove) q->quit = false;
            *quit = true;
            return true;
        }
    }
    uint64_t now = platform_clock_now();
    timer_rec* due = nullptr;
    for (auto& t : q->timers)
        if (t.due <= now && (!w || t.w == w || IsChild(w, t.w)) && (first == 0 && last == 0 ? true : (WM_TIMER >= first && WM_TIMER <= last)))
            if (!due || t.due < due->due) due = &t;
    if (due) {
        *m = {due->w, WM_TIMER, due->id, LPARAM(due->proc), uint32_t(now), {0, 0}};
        if (remove) due->due = now + std::max(1u, due->ms);
        return true;
    }
    if (first == 0 && last == 0 ? true : (WM_PAINT >= first && WM_PAINT <= last))
        for (HWND x : q->windows) {
            window_rec* r = window_of(x);
            if (r && r->update_pending && IsWindowVisible(x) && (!w || x == w || IsChild(w, x))) {
                *m = {x, WM_PAINT, 0, 0, now_time(), {0, 0}};
                return true;
            }
        }
    return false;
}

}  // namespace

uint64_t GetCurrentThreadId() {
    thread_local uint64_t id = uint64_t(syscall(SYS_gettid));
    return id;
}

uint32_t GetMessageTime() { return my_queue()->last_time; }

uint64_t platform_clock_now() {
    if (test_clock) return test_now;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void platform_clock_use_test(bool on, uint64_t start) {
    test_now = start;
    test_clock = on;
}

void platform_clock_advance(uint64_t ms) { test_now += ms; }

LRESULT window_call(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    window_rec* r = window_of(w);
    if (!r || !r->proc) return 0;
    return r->proc(w, msg, wp, lp);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(w, msg, wp, lp) : 0;
}

[[gnu::noinline]] LRESULT SendMessageW(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    if (r->thread == GetCurrentThreadId()) return window_call(w, msg, wp, lp);
    queue* target = queue_of(r->thread, true);
    queue* mine = my_queue();
    int done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (done < 0) return 0;
    auto* s = new sent_message{w, msg, wp, lp, r->thread};
    s->done = done;
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    sent_settle_gone(here);
    sent_track(s, here, false);
    {
        std::lock_guard<std::mutex> hold(target->lock);
        target->sent.push_back(s);
        target->gained.store(true, std::memory_order_release);
    }
    post_sem(target->sem);
    // While the answer is awaited, messages sent to this thread are served,
    // so two threads sending to each other do not stop.
    for (;;) {
        uint64_t n;
        if (read(done, &n, sizeof n) == sizeof n) break;
        serve_sent(mine);
        wait_for(mine, done, 0);
    }
    sent_settle_above(s);
    LRESULT result = s->result;
    sent_release(s);
    // a message posted here meanwhile lost its wake to this wait
    bool posted;
    {
        std::lock_guard<std::mutex> hold(mine->lock);
        posted = !mine->posted.empty();
    }
    if (posted) post_sem(mine->sem);
    return result;
}

namespace {

int post_to(uint64_t thread, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    queue* q = thread == GetCurrentThreadId() ? my_queue() : queue_of(thread, true);
    bool was_empty;
    // mouse input keeps where the pointer was when it came; only the thread
    // that injects input moves the pointer, so only its posts read it
    POINT cursor{0, 0};
    if (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL && thread == GetCurrentThreadId()) GetCursorPos(&cursor);
    {
        std::lock_guard<std::mutex> hold(q->lock);
        was_empty = q->posted.empty();
        q->posted.push_back({w, msg, wp, lp, now_time(), cursor});
        q->gained.store(true, std::memory_order_release);
    }
    // A waiter looks at the queue before it waits, so only the first message
    // of an empty queue needs to wake it.
    if (was_empty) post_sem(q->sem);
    return 1;
}

}  // namespace

int PostMessageW(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (!w) return post_to(GetCurrentThreadId(), 0, msg, wp, lp);
    window_rec* r = window_of(w);
    return r ? post_to(r->thread, w, msg, wp, lp) : 0;
}

int PostThreadMessageW(uint64_t thread, unsigned msg, WPARAM wp, LPARAM lp) {
    return post_to(thread, 0, msg, wp, lp);
}
void PostQuitMessage(int code) {
    queue* q = my_queue();
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->quit = true;
        q->quit_code = code;
        q->gained.store(true, std::memory_order_release);
    }
    post_sem(q->sem);
}

int GetMessageW(MSG* m, HWND w, unsigned first, unsigned last) {
    if (w && !window_of(w)) return -1;
    queue* q = my_queue();
    for (;;) {
        bool quit = false;
        if (fetch(q, m, w, first, last, true, &quit)) return quit ? 0 : 1;
        uint64_t due = 0;
        for (auto& t : q->timers) due = due ? std::min(due, t.due) : t.due;
        wait_for(q, -1, due);
    }
}

int PeekMessageW(MSG* m, HWND w, unsigned first, unsigned last, unsigned remove) {
    queue* q = my_queue();
    bool quit = false;
    return fetch(q, m, w, first, last, remove & PM_REMOVE, &quit) ? 1 : 0;
}

LRESULT DispatchMessageW(const MSG* m) {
    if (!m) return 0;
    if (m->message == WM_TIMER && m->lParam) {
        reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
        return 0;
    }
    if (!m->hwnd) return 0;
    window_rec* r = window_of(m->hwnd);
    if (!r || r->thread != GetCurrentThreadId()) return 0;
    if (m->message == WM_PAINT) {
        window_paint_frame(m->hwnd);
        if (!window_of(m->hwnd)) return 0;
    }
    LRESULT result = window_call(m->hwnd, m->message, m->wParam, m->lParam);
    // A WM_PAINT its procedure did not answer is not asked again.
    if (m->message == WM_PAINT && (r = window_of(m->hwnd))) r->update_pending = false;
    return result;
}

int TranslateMessage(const MSG* m) {
    // Injected keys carry their character above the 32 bits of key data.
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return 0;
    char16_t ch = char16_t((uint64_t(m->lParam) >> 32) & 0xFFFF);
    if (!ch) return 0;
    if (translate_dead_key(m, ch)) return 1;
    PostMessageW(m->hwnd, m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, m->lParam & 0xFFFFFFFF);
    return 1;
}

uintptr_t SetTimer(HWND w, uintptr_t id, unsigned ms, TIMERPROC proc) {
    if (w && !window_of(w)) return 0;
    queue* q = my_queue();
    if (!w) id = ++q->next_timer_id;
    uint64_t due = platform_clock_now() + std::max(1u, ms);
    for (auto& t : q->timers)
        if (t.w == w && t.id == id) {
            t = {w, id, ms, proc, due};  // a changed interval counts from now
            post_sem(q->sem);
            return w ? 1 : id;
        }
    q->timers.push_back({w, id, ms, proc, due});
    post_sem(q->sem);
    return w ? 1 : id;
}

int KillTimer(HWND w, uintptr_t id) {
    queue* q = my_queue();
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const timer_rec& t) { return t.w == w && t.id == id; });
    if (it == q->timers.end()) return 0;
    q->timers.erase(it);
    std::lock_guard<std::mutex> hold(q->lock);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == w && m.wParam == id; }),
                    q->posted.end());
    return 1;
}

void messages_forget_window(HWND w) {
    queue* q = my_queue();
    if (q->leave_watch == w) q->leave_watch = 0;
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const timer_rec& t) { return t.w == w; }),
                    q->timers.end());
    std::lock_guard<std::mutex> hold(q->lock);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == w; }),
                    q->posted.end());
}

void window_list_add(uint64_t thread, HWND w) { queue_of(thread, true)->windows.push_back(w); }

void window_list_remove(uint64_t thread, HWND w) {
    queue* q = queue_of(thread, true);
    q->windows.erase(std::remove(q->windows.begin(), q->windows.end(), w), q->windows.end());
}

const std::vector<HWND>& window_list(uint64_t thread) { return queue_of(thread, true)->windows; }

int message_queue_semaphore() { return my_queue()->sem; }

int message_queue_waiting() {
    queue* q = my_queue();
    if (q->gained.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(q->lock);
        if (!q->sent.empty() || !q->posted.empty() || q->quit) return 1;
        q->gained.store(false, std::memory_order_relaxed);
    }
    if (!q->timers.empty()) {
        uint64_t now = platform_clock_now();
        for (auto& t : q->timers)
            if (t.due <= now) return 1;
    }
    for (HWND x : q->windows) {
        window_rec* r = window_of(x);
        if (r && r->update_pending && IsWindowVisible(x)) return 1;
    }
    return 0;
}

void message_queue_pump_keeping(unsigned kept) {
    MSG m;
    for (;;) {
        bool got = kept ? PeekMessageW(&m, 0, 0, kept - 1, PM_REMOVE) || PeekMessageW(&m, 0, kept + 1, ~0u, PM_REMOVE)
                        : PeekMessageW(&m, 0, 0, 0, PM_REMOVE);
        if (!got) return;
        if (message_pretranslate && message_pretranslate(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void message_queue_pump() { message_queue_pump_keeping(0); }

uint64_t message_next_timer_due() {
    if (test_clock) return 0;  // a test's clock is not the wait's
    uint64_t due = 0;
    for (auto& t : my_queue()->timers) due = due ? std::min(due, t.due) : t.due;
    return due;
}

// ---- hooks ----

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, uintptr_t, uint64_t) {
    if (!proc || (kind != WH_CBT && kind != WH_KEYBOARD && kind != WH_GETMESSAGE)) return 0;
    std::lock_guard<std::mutex> hold(hooks_lock);
    hooks.insert(hooks.begin(), {++next_hook, kind, proc});
    return next_hook;
}

int UnhookWindowsHookEx(HHOOK h) {
    std::lock_guard<std::mutex> hold(hooks_lock);
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const hook_rec& r) { return r.handle == h; });
    if (it == hooks.end()) return 0;
    hooks.erase(it);
    return 1;
}

LRESULT CallNextHookEx(HHOOK h, int code, WPARAM wp, LPARAM lp) {
    HOOKPROC next = nullptr;
    {
        std::lock_guard<std::mutex> hold(hooks_lock);
        auto it = std::find_if(hooks.begin(), hooks.end(), [&](const hook_rec& r) { return r.handle == h; });
        if (it == hooks.end()) return 0;
        int kind = it->kind;
        for (++it; it != hooks.end() && !next; ++it)
            if (it->kind == kind) next = it->proc;
    }
    return next ? next(code, wp, lp) : 0;
}

LRESULT hooks_call(int kind, int code, WPARAM wp, LPARAM lp) {
    HOOKPROC first = nullptr;
    {
        std::lock_guard<std::mutex> hold(hooks_lock);
        for (auto& h : hooks)
            if (h.kind == kind) {
                first = h.proc;
                break;
            }
    }
    return first ? first(code, wp, lp) : 0;
}

// ---- keys and injected input ----

int16_t GetKeyState(int vk) {
    uint8_t s = key_state[vk & 0xFF];
    return int16_t((s & 0x80 ? 0x8000 : 0) | (s & 0x01));
}

int16_t GetAsyncKeyState(int vk) { return int16_t(async_state[vk & 0xFF] & 0x80 ? 0x8000 : 0); }

void platform_inject_key(int vk, bool down, char16_t ch) {
    vk &= 0xFF;
    if (down) async_state[vk] |= 0x80;
    else async_state[vk] &= uint8_t(~0x80);
    HWND target = focus_window ? focus_window : active_window;
    bool alt = async_state[VK_MENU] & 0x80;
    unsigned msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM data = 1 | (down ? 0 : (LPARAM(3) << 30));
    data |= LPARAM(uint64_t(ch) << 32);
    if (target) PostMessageW(target, msg, WPARAM(vk), data);
    else PostThreadMessageW(GetCurrentThreadId(), msg, WPARAM(vk), data);
}

int TrackMouseEvent(TRACKMOUSEEVENT* t) {
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) return 0;
    queue* q = my_queue();
    if (t->dwFlags & TME_QUERY) {
        t->dwFlags = q->leave_watch ? TME_LEAVE : 0;
        t->hwndTrack = q->leave_watch;
        t->dwHoverTime = 0;
        return 1;
    }
    if (!(t->dwFlags & TME_LEAVE)) return 1;
    if (t->dwFlags & TME_CANCEL) {
        if (q->leave_watch == t->hwndTrack) q->leave_watch = 0;
        return 1;
    }
    if (!IsWindow(t->hwndTrack)) return 0;
    // a window the mouse is not over hears at once that it has left
    POINT p;
    GetCursorPos(&p);
    if (WindowFromPoint(p) != t->hwndTrack) {
        PostMessageW(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
        if (q->leave_watch == t->hwndTrack) q->leave_watch = 0;
        return 1;
    }
    q->leave_watch = t->hwndTrack;
    return 1;
}

namespace {

// The mouse went to the point: a watched window it is no longer over (and
// that does not hold the capture) is told, and watched no more.
void leave_check(POINT p) {
    queue* q = my_queue();
    HWND w = q->leave_watch;
    if (!w) return;
    if (!IsWindow(w)) {
        q->leave_watch = 0;
        return;
    }
    if (capture_window == w || WindowFromPoint(p) == w) return;
    q->leave_watch = 0;
    PostMessageW(w, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

void platform_inject_mouse(unsigned msg, int x, int y, unsigned keys) {
    int vk = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? VK_LBUTTON
             : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP ? VK_RBUTTON
             : msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP ? VK_MBUTTON : 0;
    if (vk) {
        bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
        if (down) async_state[vk] |= 0x80, key_state[vk] |= 0x80;
        else async_state[vk] &= uint8_t(~0x80), key_state[vk] &= uint8_t(~0x80);
    }
    cursor_moved_to(x, y);
    leave_check({x, y});
    HWND target = capture_window ? capture_window : WindowFromPoint({x, y});
    if (!target) return;
    // Without a capture the window under the pointer sets the cursor first.
    if (!capture_window) {
        LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, LPARAM(uint16_t(x)) | LPARAM(uint16_t(y)) << 16);
        SendMessageW(target, WM_SETCURSOR, WPARAM(target), LPARAM(uint16_t(hit)) | LPARAM(uint16_t(msg)) << 16);
        if (!window_of(target)) return;
    }
    POINT p{x, y};
    ScreenToClient(target, &p);
    PostMessageW(target, msg, keys, LPARAM(uint16_t(p.x)) | LPARAM(uint16_t(p.y)) << 16);
}

// ---- the notification window ----

namespace {

LRESULT notify_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (notify_handler) return notify_handler(w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

HWND notification_window() {
    queue* q = my_queue();
    if (q->notify && IsWindow(q->notify)) return q->notify;
    static const char16_t NAME[] = u"TavrelNotify";
    WNDCLASSW wc{};
    if (!GetClassInfoW(0, NAME, &wc)) {
        wc.lpfnWndProc = notify_proc;
        wc.lpszClassName = NAME;
        RegisterClassW(&wc);
    }
    q->notify = CreateWindowExW(0, NAME, u"", WS_POPUP | WS_DISABLED, 0, 0, 0, 0, 0, 0, 0, nullptr);
    return q->notify;
}

void notification_window_set_handler(WNDPROC handler) { notify_handler = handler; }

void messages_reset() {
    queue* q = my_queue();
    std::lock_guard<std::mutex> hold(q->lock);
    q->posted.clear();
    q->timers.clear();
    q->quit = false;
    q->notify = 0;
    q->leave_watch = 0;
    {
        std::lock_guard<std::mutex> hold_hooks(hooks_lock);
        hooks.clear();
    }
    dead_keys_reset();
    std::fill(std::begin(key_state), std::end(key_state), 0);
    std::fill(std::begin(async_state), std::end(async_state), 0);
    drain_sem(q->sem);
}
