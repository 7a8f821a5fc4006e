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
