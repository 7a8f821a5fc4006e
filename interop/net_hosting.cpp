// The interpreter started for the bridge: a .NET program that loaded the
// interpreter's library asks for it to run, and it runs on a thread of its
// own with the bridge library the host hands over. An interpreter already
// running in the process answers at once.
#include "net_library.h"
#include <pthread.h>
#include <sched.h>
#include <csetjmp>
#include <atomic>
#include "error.h"
#include "startup.h"
#include "names.h"
#include "nameclass.h"
#include "nspath.h"
#include "sysvars.h"
#include "text.h"
#include "net_calls.h"
#include "net_objects.h"
#include "../gui/gui_model.h"
#include "../com/host_entry.h"
#include "../session/host_flags_access.h"
#include "host_process.h"

namespace {

// tuned: the interpreter runs its whole life on these threads, so they get
// the stack a program's main thread has
constexpr size_t BRIDGE_THREAD_STACK = size_t(8) << 20;

std::atomic<uint64_t> bridge_thread_id{0};

// The host's record: word 1 the command text, word 2 the bridge's module.
struct start_record {
    void** host;
    std::atomic<int> status;
};

// The bridge thread's own frame while its session runs: the interpreter's end
// comes back here and the thread ends, leaving the host's program running.
jmp_buf bridge_end;
bool bridge_end_set = false;

void exit_application(unsigned) {
    using exit_fn = void (*)(int32_t);
    if (auto tell = reinterpret_cast<exit_fn>(net_bridge_export("ExitApplication"))) tell(0);
    if (bridge_end_set) {
        bridge_end_set = false;
        longjmp(bridge_end, 1);
    }
}

void* bridge_thread(void* argument) {
    auto* s = static_cast<start_record*>(argument);
    void** host = s->host;
    if (!start_embedded(static_cast<const char16_t*>(host[1]))) {
        s->status = 0;
        return nullptr;
    }
    // the library is the host's: no search by name, no version test
    load_bridge_library(host[2]);
    if (setjmp(bridge_end)) return nullptr;
    bridge_end_set = true;
    dotnet_exit_hook_install();
    s->status = 1;   // s lives on the caller's stack: not touched after this
    run_session_loop();
}

}  // namespace

void dotnet_exit_hook_install() {
    constexpr uint32_t HOSTED_BY_BRIDGE = 0x4 | 0x80000 | 0x100000;
    host_flags_set(host_flags_get() | HOSTED_BY_BRIDGE);
    host_exit_callback = exit_application;
}

int32_t net_start_interpreter(void** host, pthread_mutex_t* lock) {
    start_record s{host, {1}};
    if (!bridge_thread_id && !startup_finished && host) {
        pthread_mutex_lock(lock);
        if (!bridge_thread_id) {
            s.status = -1;
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, BRIDGE_THREAD_STACK);
            pthread_t t;
            if (pthread_create(&t, &attr, bridge_thread, &s) == 0) {
                bridge_thread_id = uint64_t(t);
                pthread_detach(t);
                // the thread says how the start went before the run loop takes it
                while (s.status == -1) sched_yield();
            } else {
                s.status = 0;
            }
            pthread_attr_destroy(&attr);
        }
        pthread_mutex_unlock(lock);
    }
    return s.status == 1;
}

// ---- the start with a class ----
namespace {

constexpr uint64_t NAME_UNITS = 512;
constexpr uint64_t NSF_NET_ROOT = 0x80;   // starts a .NET type path
const char16_t TYPE_HANDLE[] = u" NetTypeHandle";
const char16_t USING_HANDLE[] = u" NetUsingHandle";

uint64_t length16(const char16_t* s) {
    uint64_t n = 0;
    while (s && s[n] && n < NAME_UNITS) n++;
    return n;
}

// The AppDomain's namespace made current, each part of its dotted name
// found or made in turn; the new one marked as a .NET root with the type.
void enter_domain_space(const char16_t* domain, const char16_t* assembly, void* type) {
    static char16_t path[NAME_UNITS];
    uint64_t n = net_domain_space_name(domain, assembly, path, NAME_UNITS);
    set_current_space(as_word(root_namespace()));
    uint64_t at = 2;   // after "#."
    while (at < n) {
        uint64_t end = at;
        while (end < n && path[end] != u'.') end++;
        pocket* node = symbol_lookup(path + at, end - at, ET_WCHAR16, new_symbol_node, 0);
        if (sn_class(node) != NC_NAMESPACE || !is_space_value(sn_value(node))) {
            // the node is held: making the namespace may move it
            temps_node hn, hs;
            temps_push(&hn, add_ref(node));
            temps_push(&hs, new_namespace(node));
            sn_set_class(as_pocket(hn.pocket), NC_NAMESPACE);
            ns_flags(as_pocket(hs.pocket)) |= NSF_NET_ROOT;
            if (type) net_hidden_handle_store(as_pocket(hs.pocket), TYPE_HANDLE, net_call<void*>(net_handle_domain(type), NW_DUPLICATE, type));
            set_current_space(hs.pocket);
            temps_pop(&hs);
            release_slot(&hs.pocket);
            temps_pop(&hn);
            as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
        } else {
            set_current_space(as_word(space_of_ref(sn_value(node))));
        }
        at = end + 1;
    }
}

}  // namespace

// The class's namespace where the request looks for it, or null.
pocket* find_bound_class(const net_class_start* s) {
    if (s->kind >= 2 && s->kind <= 4) set_current_space(as_word(root_namespace()));
    else enter_domain_space(s->domain, s->assembly, s->type);
    uint64_t k = length16(s->class_name);
    pocket* node = k ? symbol_lookup(s->class_name, k, ET_WCHAR16, lookup_no_insert, 0) : nullptr;
    if (node && sn_class(node) == NC_NAMESPACE && is_space_value(sn_value(node))) return space_of_ref(sn_value(node));
    return nullptr;
}

// The request's workspace: an image in memory and its byte count (0: as
// its header says); whether it became the active workspace.
bool load_class_workspace(const net_class_start* s) {
    const auto* image = static_cast<const uint8_t*>(s->workspace[0]);
    uint64_t room = uint64_t(reinterpret_cast<uintptr_t>(s->workspace[1]));
    if (!image) return false;
    uint64_t bytes = workspace_image_bytes(image);
    if (!bytes || (room && bytes > room)) return false;
    return Tavrel_LoadWorkspace(image) == 1;
}

int32_t net_bind_class(const net_class_start* s, bool may_load) {
    if (s->result) *s->result = 0;
    push_space_frame();
    pocket* cls = find_bound_class(s);
    if (!cls && may_load) {
        // a load replaces the namespaces and the frames: none of ours stays across it
        pop_space_frame();
        bool loaded = load_class_workspace(s);
        push_space_frame();
        if (loaded) cls = find_bound_class(s);
    }
    int n = cls ? net_class_type_object(cls) : 0;
    pop_space_frame();
    if (s->assembly && s->assembly[0]) {
        uint64_t a = length16(s->assembly);
        set_wsid_vector(utf16_to_char32_array(s->assembly, nullptr, 0, a, 0));
    }
    net_handles* h = n ? net_object_handles(n) : nullptr;
    if (!h) return 1;
    // the object stands for the class as the bridge bound it
    void* held[2] = {h->class_type, h->aux};
    h->class_type = s->type;
    h->aux = s->aux;
    for (void* x : held) net_release_handle(x);
    if (pocket* ns = gui_space_of_object(n)) net_hidden_handle_store(ns, USING_HANDLE, nullptr);
    if (s->result) *s->result = n;
    return 0;
}

// ---- the start with a class before the interpreter runs ----
namespace {

struct class_start_thread_record {
    const net_class_start* request;
    std::atomic<int> status;   // -1 until the bind is done; then its answer
};

// Starts the interpreter, binds the class (loading the request's workspace
// when it is missing), tells the caller, and keeps the interpreter running.
void* class_start_thread(void* argument) {
    auto* s = static_cast<class_start_thread_record*>(argument);
    const net_class_start* request = s->request;
    if (!start_embedded(nullptr)) {
        if (request->result) *request->result = 0;
        s->status = 1;
        return nullptr;
    }
    s->status = net_bind_class(request, true);   // s lives on the caller's stack: not touched after this
    run_session_loop();
}

}  // namespace

int32_t net_start_with_class(const net_class_start* request, pthread_mutex_t* lock) {
    if (request->result) *request->result = 0;
    class_start_thread_record s{request, {1}};
    pthread_mutex_lock(lock);
    bool running = bridge_thread_id || startup_finished;
    if (!running) {
        s.status = -1;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, BRIDGE_THREAD_STACK);
        pthread_t t;
        if (pthread_create(&t, &attr, class_start_thread, &s) == 0) {
            bridge_thread_id = uint64_t(t);
            pthread_detach(t);
            while (s.status == -1) sched_yield();
        } else {
            s.status = 1;
        }
        pthread_attr_destroy(&attr);
    }
    pthread_mutex_unlock(lock);
    // a running interpreter binds only on its own thread: the workspace is its
    if (running && is_interpreter_thread()) net_bind_class(request, false);
    return request->result ? *request->result : 0;
}
