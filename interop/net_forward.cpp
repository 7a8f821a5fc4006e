// Calls of the bridge that go to the thread owning their AppDomain: which
// entries are forwarded when, and their hand-over to the call-in service,
// which runs them on the bridge's thread for the calling APL thread.
#include "net_calls.h"
#include "callin.h"
#include "thread.h"
#include "event.h"

namespace {

constexpr int NW_FORWARD_EVENT = 27, NW_BASE_CONSTRUCTOR = 33, NW_INVOKE_KEEPING = 13, NW_GET_ENUMERATOR = 57,
              NW_ENUMERATE_ALL = 59, NW_STACK_TEXT = 64, NW_SERVE_WITH_VALUE = 66, NW_BINDING_UPDATE = 95,
              NW_TO_ARRAY = 65, NW_DISPLAY_TYPE_NAME = 11, NW_LOOKUP_NAME = 19, NW_REGISTER_CALL_IN = 71;

bool runs_apl_work(int w) {
    switch (w) {
    case NW_INVOKE: case NW_INVOKE_KEEPING: case NW_GET_PROPERTY: case NW_SET_PROPERTY: case NW_OBJECT_DISPLAY:
    case NW_CONSTRUCT: case NW_BASE_CONSTRUCTOR: case NW_ENUMERATE_ALL: case NW_GET_ENUMERATOR:
    case NW_BINDING_UPDATE: case NW_SERVE_WITH_VALUE: case NW_STACK_TEXT: case NW_FORWARD_EVENT: case NW_FIND_TYPE:
        return true;
    default: return false;
    }
}

bool is_query(int w) {
    return w == NW_TO_ARRAY || w == NW_FIND_MEMBER || w == NW_LOOKUP_NAME || w == NW_MEMBER_NAMES ||
           w == NW_LIST_CONSTRUCTORS || w == NW_DISPLAY_TYPE_NAME;
}

// An object the library says may be used from any thread (bit 0 of the
// flags word that begins its record's fourth word).
bool any_thread(void* object) { return object && (*reinterpret_cast<const int32_t*>(static_cast<void**>(object) + 3) & 1); }

int depth = 0;   // a forwarded call's own calls back are not forwarded again

// The bridge is asked to serve the record of the calling APL thread.
void attach(uint8_t* record) {
    void** iface = net_interface();
    if (!iface || !iface[0]) return;
    reinterpret_cast<void (*)(void**, bridge_state*, uint8_t*)>(iface[NW_REGISTER_CALL_IN])(iface, &net_state, record);
}

}  // namespace

int32_t net_main_thread_forwarding();

bool net_call_forwarded(int w, void* object) {
    if (depth || !net_library_loaded()) return false;
    if (is_query(w)) return net_state.bridge_mode & BRIDGE_FORWARD_QUERIES;
    if (!runs_apl_work(w)) return false;
    if (net_state.bridge_mode & BRIDGE_FORWARD_CALLS) return true;
    uint32_t thread = current_thread_number();
    if (thread == 0) return net_main_thread_forwarding() != 0;
    if (w == NW_GET_PROPERTY || w == NW_SET_PROPERTY || w == NW_OBJECT_DISPLAY) return !any_thread(object);
    return true;
}

bool net_forward(void* entry, uintptr_t* args, uintptr_t* result) {
    forwarded_call call{entry, {}, 0};
    for (int i = 0; i < 9; i++) call.args[i] = args[i];
    depth++;
    bool done = call_in_forward(int32_t(current_thread_number()), &call, attach);
    depth--;
    if (done) *result = call.result;
    return done;
}

namespace {
event_hook_fn previous_hook = nullptr;

// The interpreter ending lets the bridge's threads go.
void ending(uint32_t event) {
    if (event == EVENT_ENDING && net_library_loaded()) call_in_close_forwarding();
    if (previous_hook) previous_hook(event);
}
}  // namespace

void net_forward_install() {
    event_hook_chain(EH_DOTNET, ending, &previous_hook);
}
