// Native calls: the compiled form of a descriptor, the call of an external
// function with its marshalling, the fault guard, and the loaded libraries.
#pragma once
#include <cstdint>
#include "na_descriptor.h"
#include "pocket.h"

// One item of a compiled descriptor, the result first, then the arguments,
// each structure followed by its members.
struct na_flat_item {
    char16_t type;
    uint8_t mark, direction, code, array;
    uint16_t members;   // direct members of a structure
    uint32_t width, count;
};

// The call program: kept in an unsqueezable character vector of the
// external function; the call interface lives outside the workspace.
struct na_program {
    uint64_t process;   // na_process_token of the process that compiled it
    uint32_t magic;
    uint16_t arg_count, item_count;
    uint8_t has_result, async, outputs;
    uint8_t direct;     // 1: integer result, 2: floating result through the register call; 0: libffi
    uint8_t float_args[32];   // 1 for an argument that travels in a floating register
    void* entry;
    void* cif;          // ffi_cif, shared by every function of the same signature
    void* free_entry;   // the library's result-freeing entry, or null
    na_flat_item items[];
};
constexpr uint32_t NA_PROGRAM_MAGIC = 0x4E41u;

// A number of this process alone: addresses kept in the workspace are only
// good in the process that stored them, and a saved workspace outlives it.
uint64_t na_process_token();

// Compiles a parsed descriptor for entry: the program pocket (count 1).
// arities: the number of words each callback item's function takes.
pocket* na_compile(const na_descriptor* d, void* entry, void* free_entry, const uint8_t* arities);
// Runs the external function in PFUNCTION on Rarg; result in Rslt.
void na_apply();

// Runs fn through the call interface with the fault guard: 0, or the code
// of the system error a fault in native code becomes. A program that is
// direct passes its argument words in registers without libffi.
int na_call_guarded(const na_program* p, void* result, void** args, const uint64_t (*words)[2]);
// Asynchronous calls run on a worker thread of the calling APL thread
// while other APL threads go on. The worker, made on first use (LIMIT
// ERROR when it cannot be); the call (as na_call_guarded); and a wait for
// a call in flight to end, for an error that leaves it.
struct na_worker;
na_worker* na_worker_for_thread();
int na_call_async(na_worker* w, const na_program* p, void* result, void** args, const uint64_t (*words)[2]);
void na_worker_settle(na_worker* w);

// What na_call_guarded answers for an APL error that left a callback
// while native frames were below it: NA_ESCAPED plus the error number.
constexpr int NA_ESCAPED = 1 << 20;
[[noreturn]] void na_guard_escape(uint32_t error);
// The native-call depth of the thread: guarded calls in progress, 0 while a
// callback runs APL code. Set (a negative value only reads it); the old depth.
extern thread_local constinit int na_native_depth;
inline int na_native_depth_set(int value) {
    int old = na_native_depth;
    if (value >= 0) na_native_depth = value;
    return old;
}
// The state word of native calls: bits 0-3 the external calls on the stack
// (at most 15), NA_STATE_CALLED_BACK while one of their callbacks runs APL code.
constexpr uint32_t NA_STATE_CALLED_BACK = 0x20;
uint32_t na_call_state();
// The errno the current thread's native calls carry between them.
extern thread_local int na_last_error;

// The owner record of a native external function: library node,
// descriptor text, program.
// the function bound to each callback item follows.
constexpr int NAR_LIBRARY = 0, NAR_DESCRIPTOR = 1, NAR_PROGRAM = 2, NAR_WORDS = 3;

// The native entry of callback slot s taking n words (1-16), or with n 0 the
// plug-in form's, taking the place of an array record and one for the result:
// runs the APL function bound to that slot by the call in progress.
void* na_callback_thunk(unsigned slot, unsigned n);
// Whether the value is a native external function, and its entry.
void* na_native_entry(word function);
