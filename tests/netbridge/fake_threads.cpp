// The stand-in bridge's threads: register_call_in gives each APL thread's
// record a thread of the library's own, which runs the calls forwarded to
// it and tells each in the log, until the record is closed.
//   TAVREL_FAKE_BRIDGE_STUCK  when set, the threads never answer a closing
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include "fake_bridge.h"

namespace {

// Byte offsets into the record: STATE and APL_THREAD are read as 32-bit integers, SEMAPHORE and
// WAKE as 64-bit slots holding descriptors, DATA as a pointer to the call.
constexpr size_t STATE = 16, APL_THREAD = 32, SEMAPHORE = 280, WAKE = 288, DATA = 232, BRIDGE_DATA = 240;
// The thread waits for FORWARD or RELEASE in the state and answers with FORWARD_DONE or RELEASED.
constexpr int32_t FORWARD = 65, FORWARD_DONE = 66, RELEASE = 33, RELEASED = 34;

struct call {
    void* entry;
    uintptr_t args[9];
    uintptr_t result;
};

template <class T> T* at(uint8_t* r, size_t offset) { return reinterpret_cast<T*>(r + offset); }

void post(int fd) {
    uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
}

// Allocated at registration and owned by the thread, which frees it on its way out.
struct server {
    uint8_t* record;
    void** iface;
};

void* serve(void* arg) {
    auto* s = static_cast<server*>(arg);
    uint8_t* r = s->record;
    int fd = int(*at<int64_t>(r, SEMAPHORE)), wake = int(*at<int64_t>(r, WAKE));
    int32_t thread = *at<int32_t>(r, APL_THREAD);
    // Stored before the post, so that whoever the post wakes finds the interface in place.
    __atomic_store_n(at<void*>(r, BRIDGE_DATA), static_cast<void*>(s->iface), __ATOMIC_RELEASE);
    post(wake);
    for (;;) {
        // The acquire makes the DATA pointer, written before the state, visible here.
        int32_t state = __atomic_load_n(at<int32_t>(r, STATE), __ATOMIC_ACQUIRE);
        if (state == FORWARD) {
            call* c = *at<call*>(r, DATA);
            int word = -1;
            // The index serves the log alone; an entry not among the first 99 words logs -1 and is
            // still called.
            for (int i = 0; i < 99 && word < 0; i++)
                if (s->iface[i] == c->entry) word = i;
            fake_log("forwarded word %d for APL thread %d", word, int(thread));
            using entry_fn = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                           uintptr_t, uintptr_t);
            c->result = reinterpret_cast<entry_fn>(c->entry)(c->args[0], c->args[1], c->args[2], c->args[3],
                                                             c->args[4], c->args[5], c->args[6], c->args[7],
                                                             c->args[8]);
            // The result must be in place before the state says done, and the state before the
            // wake-up.
            __atomic_store_n(at<int32_t>(r, STATE), FORWARD_DONE, __ATOMIC_RELEASE);
            post(wake);
            continue;
        }
        if (state == RELEASE && getenv("TAVREL_FAKE_BRIDGE_STUCK")) {
            // a thread that never answers its closing
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1000);
            uint64_t drained;
            if (p.revents & POLLIN) (void)!read(fd, &drained, sizeof drained);
            continue;
        }
        if (state == RELEASE) {
            fake_log("record of APL thread %d closed", int(thread));
            // From here on the record is left alone: wake and thread were copied out at the start.
            __atomic_store_n(at<int32_t>(r, STATE), RELEASED, __ATOMIC_RELEASE);
            post(wake);
            free(s);
            return nullptr;
        }
        pollfd p{fd, POLLIN, 0};
        // The timeout has the state looked at again after a second even when no post comes.
        poll(&p, 1, 1000);
        uint64_t drained;
        // Draining matters: a descriptor left readable would make each later poll return at once.
        if (p.revents & POLLIN) (void)!read(fd, &drained, sizeof drained);
    }
}

}  // namespace

uintptr_t fake_register_call_in(void** iface, void*, uintptr_t record) {
    uint8_t* r = reinterpret_cast<uint8_t*>(record);
    fake_log("register_call_in APL thread %d", int(*at<int32_t>(r, APL_THREAD)));
    if (getenv("TAVREL_FAKE_BRIDGE_NO_THREADS")) return 0;
    auto* s = static_cast<server*>(malloc(sizeof(server)));
    s->record = r;
    s->iface = iface;
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the thread; its end is told through the record's state.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&t, &attr, serve, s);
    pthread_attr_destroy(&attr);
    return 0;
}
