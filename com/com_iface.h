// The interpreter's own COM interface objects: one record shape for every
// interface it implements, its public method table the 256 slot stubs, its
// methods plain functions taking the object first; and the COM call stack
// on which every call forwarded through the stubs stands while it runs.
#pragma once
#include <cstdint>

typedef void* com_method;   // an implementing function, called with the caller's arguments

struct com_iface {
    const com_method* public_table;   // com_call_thunks, or a table of the interface's own
    const com_method* impl_table;     // 0 QueryInterface, 1 AddRef, 2 Release, then the methods
    char* name;                       // upper-case interface text, a heap copy
    int32_t ref_count;
    void (*release_hook)(com_iface*);
    int32_t object_number;            // the owning GUI object, 0 for none
};

struct com_call_record {
    void* return_address;
    com_method method;
    com_iface* iface;
    uint64_t slot;
};

extern "C" {
extern const com_method com_call_thunks[256];
// Called by the forwarder: the next record of this thread's call stack,
// filled but for the return address; system error 230 when all are in use.
com_call_record* com_call_push(uint32_t slot, com_iface* p);
// Removes this thread's top record and gives its return address.
void* com_call_pop(uint64_t result);
}

constexpr int COM_CALL_STACK_RECORDS = 512;

// A zeroed record of `bytes` (at least the head) with the stubs as its
// public table; null, with nothing signalled, when memory is short.
com_iface* com_iface_new(const com_method* impl_table, const char* name, int32_t object_number,
                         uint32_t bytes = sizeof(com_iface));
// The owner's: frees the name, then the record.
void com_iface_free(com_iface* p);
// Records standing on this thread's call stack.
int com_call_depth();
