// Calls into APL from foreign operating-system threads: a foreign thread
// posts a request and waits; the interpreter serves the requests where it
// waits (its idle wait and the waits of APL threads), runs each call in an APL
// thread of its own, and wakes the foreign thread with the result.
#pragma once
#include <cstddef>
#include <cstdint>

// The request record: 1024 zeroed bytes, the fields at fixed offsets so that
// a bridge library may read and write them.
constexpr size_t CALL_IN_RECORD_BYTES = 1024;
enum call_in_offset : size_t {
    CI_LINK = 0,
    CI_STATE = 16,
    CI_OS_THREAD = 24,
    CI_APL_THREAD = 32,
    CI_RESULT = 144,        // the generic call: the result's display, UTF-8 (malloc'd; the caller frees)
    CI_NAME = 168,          // the generic call: the expression, a 0-terminated 16-bit string
    CI_RESULT_CODE = 228,   // 0 or an error number
    CI_SEMAPHORE = 280,     // wakes the foreign thread
    CI_WAIT_HANDLE = 288,
    CI_ERROR = 296,         // error number of a call that failed before it started
    CI_OWN_THREAD = 48,     // 1: the record stands for the interpreter's own thread
    CI_DATA = 232,          // a data argument: a forwarded call's record
    CI_BRIDGE_DATA = 240,   // set by the bridge once it serves the record
    CI_BINDING_BLOCK = 328, // a data-binding request's 672-byte block
    CI_BINDING_RESULT = 400,
};
constexpr size_t CALL_IN_BINDING_BYTES = 672;
// Request states (the foreign side sets 1, 32, 33; the interpreter the others).
enum call_in_state : int32_t {
    CS_NEW = 0, CS_CALL = 1, CS_ACCEPTED = 2, CS_RESULT = 3, CS_FAILED = 29, CS_IDLE = 30,
    CS_ENDED = 32, CS_RELEASE = 33, CS_RELEASED = 34, CS_FORWARD = 65, CS_FORWARD_DONE = 66, CS_BINDING = 69,
    CS_BINDING_DONE = 70, CS_DOMAIN_UNLOAD = 71, CS_DOMAIN_UNLOAD_DONE = 72,
};

// A call the interpreter hands to the thread that owns an AppDomain: the
// entry and its arguments (the interface and the state record first); the
// thread stores the entry's result.
struct forwarded_call {
    void* entry;
    uintptr_t args[9];   // the interface, the state and up to seven arguments
    uintptr_t result;
};
// Runs the call on the thread the bridge serves APL thread n's record with,
// the record made and handed to attach (the bridge's registration) when it
// has none; requests of other threads are served while the call runs.
// false when no thread of the bridge took the record within a few seconds.
bool call_in_forward(int32_t apl_thread, forwarded_call* call, void (*attach)(uint8_t* record));
// Closes the records the bridge serves: each is told to end (state 34), and
// its thread is waited for a few seconds at most; how many were closed.
int call_in_close_forwarding();
// The same for the records whose bridge data belongs(data, key) owns.
int call_in_close_forwarding_of(bool (*belongs)(void* bridge_data, int32_t key), int32_t key);

// Posts request code for this operating-system thread with the template's
// fields (name, result places) and wakes the interpreter; the record. The
// template's name (malloc'd) is the record's from then on, or freed at once
// when the record cannot take the request.
uint8_t* call_in_post(int32_t code, const uint8_t* template_record);
// The owner of data binding serves a binding request (the block, changed in
// place) for the requester's APL thread; its integer result. An APL error
// that ended it comes back in *error, to be raised once the requester has
// its answer.
extern int32_t (*binding_request_hook)(int32_t apl_thread, uint8_t* block, int32_t* error);
// The bridge unloads an AppDomain: the record's text (at CI_NAME) is its
// name, a NUL, its number in decimal and a NUL; the .NET layer lets go of
// what the workspace holds of it.
extern void (*domain_unload_hook)(const char16_t* text);
// Notes the calling operating-system thread as the interpreter's own: its
// requests are served at once as they are posted.
void call_in_register_own_thread();
// Run by the interpreter where it waits: takes up posted requests.
void serve_thread_requests();
// Whether a request waits to be served.
bool call_in_pending();
// Whether a foreign thread is attached: a record of another thread not yet
// released.
bool call_in_attached();
// The thread code tells a finished call's record its outcome.
void call_in_finished(uint8_t* record, const char* result_utf8, int32_t error_number);
// Switches call-in serving mode (I-beam 2520); the previous setting.
int call_in_set_serving_mode(int on);

extern "C" {
// The exported entry: evaluates an APL expression (UTF-16, 0-terminated) on
// the interpreter thread and waits for it. Returns 0 with the result's
// display as UTF-8 in *result (free() it), or the APL error number.
int tavrel_call_in(const char16_t* expression, char** result);
}
