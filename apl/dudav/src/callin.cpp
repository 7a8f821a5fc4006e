// Call-in requests from foreign threads: the list of request records under
// one lock, the exported entry foreign threads use, and the serving of
// requests on the interpreter thread: calls of APL expressions and data-
// binding requests. Other requests that only a bridge library could serve
// are answered with failure.
#include "callin.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "error.h"
#include "idlewait.h"
#include "thread.h"

namespace {

pthread_mutex_t call_in_lock = PTHREAD_MUTEX_INITIALIZER;
uint8_t* call_in_list = nullptr;
int serving_mode = 0;
constexpr int32_t ERROR_NONCE = 16;
int32_t own_thread_id = 0;

// States in which a record waits for nobody.
bool settled(int32_t s) {
    return s == CS_NEW || s == CS_ACCEPTED || s == CS_RESULT || s == CS_FAILED || s == CS_IDLE || s == CS_RELEASED ||
           s == 4 || s == CS_BINDING_DONE || s == CS_FORWARD || s == CS_FORWARD_DONE || s == CS_DOMAIN_UNLOAD_DONE;
}



template <class T> T& field(uint8_t* r, size_t offset) { return *reinterpret_cast<T*>(r + offset); }

int32_t os_thread_id() { return int32_t(syscall(SYS_gettid)); }

// The record of an operating-system thread, under the lock.
uint8_t* find_os(int32_t tid) {
    for (uint8_t* r = call_in_list; r; r = field<uint8_t*>(r, CI_LINK))
        if (field<int32_t>(r, CI_OS_THREAD) == tid) return r;
    return nullptr;
}

uint8_t* record_new(int32_t tid) {
    uint8_t* r = static_cast<uint8_t*>(calloc(1, CALL_IN_RECORD_BYTES));
    if (!r) return nullptr;
    field<int32_t>(r, CI_OS_THREAD) = tid;
    field<int32_t>(r, CI_APL_THREAD) = -1;
    field<int64_t>(r, CI_SEMAPHORE) = wait_semaphore_new();
    field<int64_t>(r, CI_WAIT_HANDLE) = wake_semaphore();
    field<uint8_t*>(r, CI_LINK) = call_in_list;
    call_in_list = r;
    return r;
}

void record_free(uint8_t* r) {
    wait_semaphore_close(int(field<int64_t>(r, CI_SEMAPHORE)));
    free(field<char*>(r, CI_RESULT));
    free(field<char16_t*>(r, CI_NAME));
    free(r);
}

void wake_foreign(uint8_t* r) { wait_semaphore_post(int(field<int64_t>(r, CI_SEMAPHORE))); }

constexpr uint64_t ATTACH_WAIT_MS = 5000;    // a bridge that does not take a record by then never will
constexpr uint64_t CLOSE_WAIT_MS = 3000;     // the longest a closing waits for the bridge's threads

int32_t state_of(uint8_t* r) {
    pthread_mutex_lock(&call_in_lock);
    int32_t s = field<int32_t>(r, CI_STATE);
    pthread_mutex_unlock(&call_in_lock);
    return s;
}

// The record the bridge serves APL thread n with, or null.
uint8_t* forwarding_record(int32_t n) {
    for (uint8_t* r = call_in_list; r; r = field<uint8_t*>(r, CI_LINK))
        if (field<int32_t>(r, CI_OS_THREAD) == 0 && field<int32_t>(r, CI_APL_THREAD) == n &&
            field<void*>(r, CI_BRIDGE_DATA) && field<int32_t>(r, CI_STATE) != CS_RELEASED &&
            field<int32_t>(r, CI_STATE) != CS_RELEASE)
            return r;
    return nullptr;
}

void unlink_record(uint8_t* r) {
    for (uint8_t** link = &call_in_list; *link; link = &field<uint8_t*>(*link, CI_LINK))
        if (*link == r) {
            *link = field<uint8_t*>(r, CI_LINK);
            return;
        }
}

// Runs a binding request held by the record, outside the lock.
void serve_binding(uint8_t* r) {
    uint8_t block[CALL_IN_BINDING_BYTES];
    memcpy(block, r + CI_BINDING_BLOCK, sizeof block);
    int32_t error = 0;
    int32_t result = binding_request_hook ? binding_request_hook(field<int32_t>(r, CI_APL_THREAD), block, &error) : 0;
    pthread_mutex_lock(&call_in_lock);
    memcpy(r + CI_BINDING_BLOCK, block, sizeof block);
    field<int32_t>(r, CI_BINDING_RESULT) = result;
    field<int32_t>(r, CI_STATE) = CS_BINDING_DONE;
    pthread_mutex_unlock(&call_in_lock);
    wake_foreign(r);
    if (error) signal_error(error, 0, 0, "callin", __LINE__);
}

// Runs an AppDomain's unload held by the record, outside the lock.
void serve_domain_unload(uint8_t* r) {
    pthread_mutex_lock(&call_in_lock);
    char16_t* text = field<char16_t*>(r, CI_NAME);
    field<char16_t*>(r, CI_NAME) = nullptr;
    pthread_mutex_unlock(&call_in_lock);
    if (text && domain_unload_hook) domain_unload_hook(text);
    free(text);
    pthread_mutex_lock(&call_in_lock);
    field<int32_t>(r, CI_STATE) = CS_DOMAIN_UNLOAD_DONE;
    pthread_mutex_unlock(&call_in_lock);
    wake_foreign(r);
}

}  // namespace

int32_t (*binding_request_hook)(int32_t apl_thread, uint8_t* block, int32_t* error) = nullptr;
void (*domain_unload_hook)(const char16_t* text) = nullptr;

bool call_in_forward(int32_t apl_thread, forwarded_call* call, void (*attach)(uint8_t* record)) {
    pthread_mutex_lock(&call_in_lock);
    uint8_t* r = forwarding_record(apl_thread);
    bool made = false;
    if (!r && (r = record_new(0))) {
        field<int32_t>(r, CI_APL_THREAD) = apl_thread;
        made = true;
    }
    pthread_mutex_unlock(&call_in_lock);
    if (!r) return false;
    if (made) {
        attach(r);
        // the bridge's thread says it serves the record by its bridge data
        uint64_t until = monotonic_ms() + ATTACH_WAIT_MS;
        while (!__atomic_load_n(&field<void*>(r, CI_BRIDGE_DATA), __ATOMIC_ACQUIRE) && monotonic_ms() < until) {
            pollfd p{int(field<int64_t>(r, CI_WAIT_HANDLE)), POLLIN, 0};
            poll(&p, 1, 10);
            wait_semaphore_take(int(field<int64_t>(r, CI_WAIT_HANDLE)));
        }
        pthread_mutex_lock(&call_in_lock);
        if (!field<void*>(r, CI_BRIDGE_DATA)) {
            unlink_record(r);
            pthread_mutex_unlock(&call_in_lock);
            record_free(r);
            return false;
        }
        field<int32_t>(r, CI_STATE) = CS_IDLE;
        pthread_mutex_unlock(&call_in_lock);
    }
    pthread_mutex_lock(&call_in_lock);
    int32_t saved = field<int32_t>(r, CI_STATE);
    field<forwarded_call*>(r, CI_DATA) = call;
    field<int32_t>(r, CI_STATE) = CS_FORWARD;
    pthread_mutex_unlock(&call_in_lock);
    wake_foreign(r);
    int wake = int(field<int64_t>(r, CI_WAIT_HANDLE));
    // the call may come back with requests of its own: they are served here
    while (state_of(r) != CS_FORWARD_DONE) {
        if (call_in_pending()) serve_thread_requests();
        if (state_of(r) == CS_FORWARD_DONE) break;
        pollfd p{wake, POLLIN, 0};
        poll(&p, 1, 100);
        // the wake is taken here; whatever it announced is served above
        wait_semaphore_take(wake);
    }
    pthread_mutex_lock(&call_in_lock);
    field<forwarded_call*>(r, CI_DATA) = nullptr;
    field<int32_t>(r, CI_STATE) = saved;
    pthread_mutex_unlock(&call_in_lock);
    return true;
}

int call_in_close_forwarding() { return call_in_close_forwarding_of(nullptr, 0); }

int call_in_close_forwarding_of(bool (*belongs)(void* bridge_data, int32_t key), int32_t key) {
    constexpr int MOST = 64;
    uint8_t* closing[MOST];
    int n = 0;
    pthread_mutex_lock(&call_in_lock);
    for (uint8_t* r = call_in_list; r && n < MOST; r = field<uint8_t*>(r, CI_LINK))
        if (field<int32_t>(r, CI_OS_THREAD) == 0 && field<void*>(r, CI_BRIDGE_DATA) &&
            field<int32_t>(r, CI_STATE) != CS_RELEASE && (!belongs || belongs(field<void*>(r, CI_BRIDGE_DATA), key))) {
            field<int32_t>(r, CI_STATE) = CS_RELEASE;
            closing[n++] = r;
        }
    pthread_mutex_unlock(&call_in_lock);
    for (int i = 0; i < n; i++) wake_foreign(closing[i]);
    // each thread of the bridge answers 34 as it leaves; the closing waits
    // for them a few seconds at most
    uint64_t until = monotonic_ms() + CLOSE_WAIT_MS;
    for (int i = 0; i < n; i++) {
        int wake = int(field<int64_t>(closing[i], CI_WAIT_HANDLE));
        while (state_of(closing[i]) != CS_RELEASED && monotonic_ms() < until) {
            pollfd p{wake, POLLIN, 0};
            poll(&p, 1, 20);
            wait_semaphore_take(wake);
        }
        // a thread that did not answer may still look at its record: it stays
        pthread_mutex_lock(&call_in_lock);
        bool gone = field<int32_t>(closing[i], CI_STATE) == CS_RELEASED;
        if (gone) unlink_record(closing[i]);
        pthread_mutex_unlock(&call_in_lock);
        if (gone) record_free(closing[i]);
    }
    return n;
}

void call_in_register_own_thread() {
    pthread_mutex_lock(&call_in_lock);
    own_thread_id = os_thread_id();
    uint8_t* r = find_os(own_thread_id);
    if (!r) r = record_new(own_thread_id);
    if (r) {
        field<int32_t>(r, CI_OWN_THREAD) = 1;
        if (field<int32_t>(r, CI_APL_THREAD) < 0) field<int32_t>(r, CI_APL_THREAD) = 0;
    }
    pthread_mutex_unlock(&call_in_lock);
}

uint8_t* call_in_post(int32_t code, const uint8_t* template_record) {
    int32_t tid = os_thread_id();
    pthread_mutex_lock(&call_in_lock);
    uint8_t* r = find_os(tid);
    if (!r) r = record_new(tid);
    if (r) {
        int32_t state = field<int32_t>(r, CI_STATE);
        bool free_to_take = state == CS_NEW || state == 4 || (state >= CS_FAILED && state <= CS_ENDED) || state == 43 ||
                            state == CS_BINDING_DONE || state == CS_DOMAIN_UNLOAD_DONE;
        if (code == CS_BINDING && template_record) {
            // a binding request takes its block and its APL thread whatever
            // the record was doing: the interpreter's own thread runs it at once
            memcpy(r + CI_BINDING_BLOCK, template_record + CI_BINDING_BLOCK, CALL_IN_BINDING_BYTES);
            field<int32_t>(r, CI_APL_THREAD) = field<int32_t>(const_cast<uint8_t*>(template_record), CI_APL_THREAD);
            field<int32_t>(r, CI_STATE) = CS_BINDING;
            if (field<int32_t>(r, CI_OWN_THREAD)) {
                // served here: no wait serves it again
                field<int32_t>(r, CI_STATE) = CS_ACCEPTED;
                pthread_mutex_unlock(&call_in_lock);
                serve_binding(r);
                wait_semaphore_take(int(field<int64_t>(r, CI_SEMAPHORE)));
                return r;
            }
        } else if (code == CS_DOMAIN_UNLOAD && template_record && free_to_take) {
            free(field<char16_t*>(r, CI_NAME));
            field<char16_t*>(r, CI_NAME) = field<char16_t*>(const_cast<uint8_t*>(template_record), CI_NAME);
            field<int32_t>(r, CI_STATE) = CS_DOMAIN_UNLOAD;
            if (field<int32_t>(r, CI_OWN_THREAD)) {
                // served here: no wait serves it again
                field<int32_t>(r, CI_STATE) = CS_ACCEPTED;
                pthread_mutex_unlock(&call_in_lock);
                serve_domain_unload(r);
                wait_semaphore_take(int(field<int64_t>(r, CI_SEMAPHORE)));
                return r;
            }
        } else if (free_to_take) {
            // the generic call's fields; the others belong to a bridge
            free(field<char16_t*>(r, CI_NAME));
            field<char16_t*>(r, CI_NAME) = template_record ? field<char16_t*>(const_cast<uint8_t*>(template_record), CI_NAME) : nullptr;
            free(field<char*>(r, CI_RESULT));
            field<char*>(r, CI_RESULT) = nullptr;
            field<int32_t>(r, CI_RESULT_CODE) = 0;
            field<int32_t>(r, CI_ERROR) = 0;
            field<int32_t>(r, CI_STATE) = code;
        } else if (template_record) {
            // busy: the request is not taken, nor the text that came with it
            free(field<char16_t*>(const_cast<uint8_t*>(template_record), CI_NAME));
        }
    } else if (template_record) {
        free(field<char16_t*>(const_cast<uint8_t*>(template_record), CI_NAME));
    }
    pthread_mutex_unlock(&call_in_lock);
    wait_semaphore_post(wake_semaphore());
    return r;
}

bool call_in_pending() {
    pthread_mutex_lock(&call_in_lock);
    bool any = false;
    for (uint8_t* r = call_in_list; r && !any; r = field<uint8_t*>(r, CI_LINK)) {
        int32_t s = field<int32_t>(r, CI_STATE);
        any = !settled(s);
    }
    pthread_mutex_unlock(&call_in_lock);
    return any;
}

bool call_in_attached() {
    pthread_mutex_lock(&call_in_lock);
    bool any = false;
    for (uint8_t* r = call_in_list; r && !any; r = field<uint8_t*>(r, CI_LINK)) {
        int32_t s = field<int32_t>(r, CI_STATE);
        any = field<int32_t>(r, CI_OWN_THREAD) != 1 && s != CS_RELEASED && s != CS_ENDED;
    }
    pthread_mutex_unlock(&call_in_lock);
    return any;
}

// Serving takes what it needs under the lock and works outside it: nothing
// here waits while holding the lock a foreign thread needs to answer.
void serve_thread_requests() {
    wait_semaphore_take(wake_semaphore());
    for (;;) {
        uint8_t* work = nullptr;
        char16_t* expression = nullptr;
        pthread_mutex_lock(&call_in_lock);
        uint8_t** link = &call_in_list;
        while (*link) {
            uint8_t* r = *link;
            int32_t s = field<int32_t>(r, CI_STATE);
            if (s == CS_ENDED) {
                // the foreign thread has ended: its record goes
                *link = field<uint8_t*>(r, CI_LINK);
                record_free(r);
                continue;
            }
            if (s == CS_CALL) {
                field<int32_t>(r, CI_STATE) = CS_ACCEPTED;
                expression = field<char16_t*>(r, CI_NAME);
                field<char16_t*>(r, CI_NAME) = nullptr;
                work = r;
                break;
            }
            if (s == CS_BINDING) {
                field<int32_t>(r, CI_STATE) = CS_ACCEPTED;
                pthread_mutex_unlock(&call_in_lock);
                serve_binding(r);
                pthread_mutex_lock(&call_in_lock);
                link = &call_in_list;   // the list may have changed meanwhile
                continue;
            }
            if (s == CS_DOMAIN_UNLOAD) {
                field<int32_t>(r, CI_STATE) = CS_ACCEPTED;
                pthread_mutex_unlock(&call_in_lock);
                serve_domain_unload(r);
                pthread_mutex_lock(&call_in_lock);
                link = &call_in_list;   // the list may have changed meanwhile
                continue;
            }
            if (s == CS_RELEASE) {
                // no bridge holds objects to let go of
                field<int32_t>(r, CI_STATE) = CS_RELEASED;
                wake_foreign(r);
            } else if (!settled(s)) {
                // a request only a bridge library can serve
                field<int32_t>(r, CI_ERROR) = ERROR_NONCE;
                field<int32_t>(r, CI_STATE) = CS_FAILED;
                wake_foreign(r);
            }
            link = &field<uint8_t*>(r, CI_LINK);
        }
        pthread_mutex_unlock(&call_in_lock);
        if (!work) return;
        if (!expression || !thread_spawn_call_in(work, expression)) {
            pthread_mutex_lock(&call_in_lock);
            field<int32_t>(work, CI_ERROR) = ERROR_NONCE;
            field<int32_t>(work, CI_STATE) = CS_FAILED;
            pthread_mutex_unlock(&call_in_lock);
            wake_foreign(work);
        }
        free(expression);
    }
}

void call_in_finished(uint8_t* r, const char* result_utf8, int32_t error_number) {
    pthread_mutex_lock(&call_in_lock);
    free(field<char*>(r, CI_RESULT));
    field<char*>(r, CI_RESULT) = result_utf8 ? strdup(result_utf8) : nullptr;
    field<int32_t>(r, CI_RESULT_CODE) = error_number;
    field<int32_t>(r, CI_STATE) = CS_RESULT;
    pthread_mutex_unlock(&call_in_lock);
    wake_foreign(r);
}

int call_in_set_serving_mode(int on) {
    int old = serving_mode;
    serving_mode = on != 0;
    return old;
}

extern "C" int tavrel_call_in(const char16_t* expression, char** result) {
    if (result) *result = nullptr;
    size_t n = 0;
    while (expression[n]) n++;
    uint8_t tmpl[CALL_IN_RECORD_BYTES] = {};
    char16_t* copy = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!copy) return 1;
    memcpy(copy, expression, (n + 1) * sizeof(char16_t));
    field<char16_t*>(tmpl, CI_NAME) = copy;
    // the text is the request's from here on (freed by whoever takes it)
    uint8_t* r = call_in_post(CS_CALL, tmpl);
    if (!r) return 1;
    int fd = int(field<int64_t>(r, CI_SEMAPHORE));
    for (;;) {
        pthread_mutex_lock(&call_in_lock);
        int32_t s = field<int32_t>(r, CI_STATE);
        pthread_mutex_unlock(&call_in_lock);
        if (s == CS_RESULT || s == CS_FAILED) break;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 1000);
        wait_semaphore_take(fd);
    }
    pthread_mutex_lock(&call_in_lock);
    int code = field<int32_t>(r, CI_STATE) == CS_FAILED ? field<int32_t>(r, CI_ERROR) : field<int32_t>(r, CI_RESULT_CODE);
    if (result) *result = field<char*>(r, CI_RESULT);
    else free(field<char*>(r, CI_RESULT));
    field<char*>(r, CI_RESULT) = nullptr;
    field<int32_t>(r, CI_STATE) = CS_IDLE;
    pthread_mutex_unlock(&call_in_lock);
    return code;
}
