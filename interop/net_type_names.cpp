// The names of a namespace that stands for a .NET type, as the bridge
// lists them: its members of the kinds asked and its nested types. ⎕NL in
// such a namespace, and completion after its name, show them.
#include "net_objects.h"
#include "net_calls.h"
#include "names.h"
#include "net_names.h"
#include "root.h"

namespace {

constexpr int NW_TYPE_NAMES = 34;
constexpr uint64_t REQUEST_WORDS = 7;   // 56 bytes: size, type, kinds, the slot for the names

pocket* type_names(uint64_t mask) {
    void* type = net_space_type_handle(current_space());
    if (!type) return nullptr;
    temps_node names;
    temps_push(&names, nullptr);
    uint64_t request[REQUEST_WORDS] = {REQUEST_WORDS * 8, reinterpret_cast<uintptr_t>(type), mask,
                                       reinterpret_cast<uintptr_t>(&names.pocket)};
    uintptr_t ok = net_call<uintptr_t>(net_domain_for(type), NW_TYPE_NAMES, request);
    temps_pop(&names);
    word v = names.pocket;
    if (!ok || !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) {
        release_slot(&names.pocket);
        return nullptr;
    }
    return as_pocket(v);
}

}  // namespace

pocket* net_type_names(uint64_t mask) { return type_names(mask); }

void net_type_names_install() { net_type_names_hook = type_names; }
