// What the stand-in bridge's parts share: its log, its handles and the
// interpreter's services as the state record gives them.
#pragma once
#include <cstdint>

struct fake_state_view {
    void* host;
    void* net;
    void* memory;
    void* reserved;
    void* request;
    void* object;
    void* lock;
};
inline fake_state_view* fake_services(void* state) { return static_cast<fake_state_view*>(state); }
inline void* fake_service(void* object, int i) { return (*static_cast<void***>(object))[i]; }

void fake_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* fake_name_of(uintptr_t handle);
void* fake_new_handle(void** iface, const char* name);
void* fake_new_object(void** iface, const char* type);
uint64_t fake_text_array(void* state, const char* text);
void fake_release_slot(void* state, uint64_t* slot);

// The data sources (fake_binding.cpp).
uintptr_t fake_create_binding(void** iface, void* state, uintptr_t record);
uintptr_t fake_binding_update(void** iface, void* state, uintptr_t object, uintptr_t record);
uintptr_t fake_binding_to_array(void* state, uintptr_t object);
uintptr_t fake_from_array(void** iface, void* state, uintptr_t slot, uintptr_t type, uintptr_t flag);
uintptr_t fake_from_array_typed(void** iface, void* state, uintptr_t slot, uintptr_t type, uintptr_t flag);
uintptr_t fake_binding_request(void** iface, void* state, uintptr_t object, uintptr_t node);

// The threads that serve APL threads' records (fake_threads.cpp).
//   TAVREL_FAKE_BRIDGE_NO_THREADS  when set, no record is taken
uintptr_t fake_register_call_in(void** iface, void* state, uintptr_t record);

// An assembly file loaded for browsing: its metadata goes to the
// interpreter's loaded list (fake_metadata.cpp).
void fake_metadata_loaded(void* state, const char* path);
