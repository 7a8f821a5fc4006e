// COM interface records and the COM call stack. The stack is the calling
// thread's own: calls entered on two threads at once never pop each other's
// records.
#include <cstdlib>
#include <cstring>

#include "com_iface.h"
#include "error.h"

namespace {
thread_local com_call_record records[COM_CALL_STACK_RECORDS];
thread_local int top = 0;
}  // namespace

extern "C" com_call_record* com_call_push(uint32_t slot, com_iface* p) {
    if (top >= COM_CALL_STACK_RECORDS) system_error(230);
    com_call_record* r = &records[top++];
    r->iface = p;
    r->slot = slot;
    r->method = p->impl_table[slot];
    return r;
}

extern "C" void* com_call_pop(uint64_t) { return records[--top].return_address; }

int com_call_depth() { return top; }

com_iface* com_iface_new(const com_method* impl_table, const char* name, int32_t object_number,
                         uint32_t bytes) {
    if (bytes < sizeof(com_iface)) bytes = sizeof(com_iface);
    auto* p = static_cast<com_iface*>(calloc(1, bytes));
    if (!p) return nullptr;
    p->name = strdup(name ? name : "");
    if (!p->name) {
        free(p);
        return nullptr;
    }
    p->public_table = com_call_thunks;
    p->impl_table = impl_table;
    p->object_number = object_number;
    return p;
}

void com_iface_free(com_iface* p) {
    if (!p) return;
    free(p->name);
    free(p);
}
