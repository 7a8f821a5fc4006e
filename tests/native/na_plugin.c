/* A plug-in library: its handshake answers what PLUGIN_ANSWER says and
   keeps the service directory it was handed. */
#include <stdint.h>

static const uint64_t* services;

int32_t TavrelGetInterpreterFunctions(const uint64_t* table, void* handle) {
    services = table;
    (void)handle;
    return PLUGIN_ANSWER;
}
uint64_t directory_size(void) { return services ? services[0] : 0; }

#include <stdlib.h>
#include <string.h>

static int freed;

void FreeUsedTavrelResult(void* p) {
    free(p);
    freed++;
}
int32_t freed_count(void) { return freed; }
/* Replaces a Z argument's buffer by a copy of its own. */
void copy_z(void** slot) {
    const uint8_t* h = (const uint8_t*)*slot;
    uint64_t total = ((uint64_t)h[0] << 24 | (uint64_t)h[1] << 16 | (uint64_t)h[2] << 8 | h[3]) |
                     ((uint64_t)((uint32_t)h[4] << 24 | (uint32_t)h[5] << 16 | (uint32_t)h[6] << 8 | h[7]) >> 11) << 32;
    void* copy = malloc(total);
    memcpy(copy, h, total);
    *slot = copy;
}
/* Hands back the array record it was given: one more reference for the
   place it is stored in (the reference count is the record's second word). */
void same_record(uint64_t** in, uint64_t** out) {
    (*in)[1]++;
    *out = *in;
}
/* The number of elements of a simple vector record: its shape word. */
uint64_t record_length(uint64_t** in) { return (*in)[3]; }
/* Plug-in-form callbacks: each takes the place of an array record and a
   place for its result (none given: the result is not wanted). */
typedef void (*record_callback)(void* in, void* out);
void call_twice(record_callback cb, void* in, void* out) {
    cb(in, out);
    cb(out, out);
}
void call_unwanted(record_callback cb, void* in) { cb(in, 0); }
