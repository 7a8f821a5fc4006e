// The bridge's side of scalar functions, match and grade on .NET objects:
// fills the core's net_bridge table from the objects' handles and the
// bridge's operator entries.
#include "../apl/dudav/src/refarith.h"
#include "net_calls.h"
#include "net_objects.h"

namespace {

// The interface words of the operators.
constexpr int NW_ORDER = 55, NW_DYADIC_OPERATOR = 60, NW_MONADIC_OPERATOR = 61;

void* object_of_space(word value) {
    net_handles* h = net_object_handles(net_object_number_of(value));
    return h ? h->object : nullptr;
}

void* domain_for(void* const* objects, uint64_t count) {
    return net_domain_for(count ? objects[0] : nullptr, count > 1 ? objects[1] : nullptr);
}

uint32_t dyadic_operator(void* bridge, word* pair, void* x, void* y, word* result, unsigned code) {
    return uint32_t(net_call<uintptr_t>(static_cast<void**>(bridge), NW_DYADIC_OPERATOR, pair, x, y, result, code));
}

uint32_t monadic_operator(void* bridge, word* slot, void* x, unsigned code) {
    return uint32_t(net_call<uintptr_t>(static_cast<void**>(bridge), NW_MONADIC_OPERATOR, slot, x, code));
}

uint32_t order(void* bridge, void** handles, uint64_t count, uint8_t direction) {
    return uint32_t(net_call<uintptr_t>(static_cast<void**>(bridge), NW_ORDER, handles, count, unsigned(direction)));
}

void load_library() { load_bridge_library(nullptr); }

}  // namespace

void net_operators_install() {
    net_bridge = {object_of_space, domain_for, dyadic_operator, monadic_operator, order, load_library};
}
