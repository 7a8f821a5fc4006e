// .NET names for completion: the bridge answers which names continue the
// typed text, given ⎕USING's namespaces, or, after the name of a .NET type,
// lists the type's members; its answer is an array of texts handed on name
// by name.
#include "net_library.h"
#include "net_objects.h"
#include "completion.h"
#include "heap.h"
#include "root.h"
#include "text.h"

namespace {

constexpr int WORD_RELEASE_HANDLE = 10, WORD_TO_ARRAY = 65, WORD_NAMES_UNDER_PREFIX = 92;
constexpr uint64_t TEXT_UNITS = 1024;   // longest prefix and namespace list passed
constexpr uint64_t NAME_UNITS = 256;    // longest name handed on

template <typename R, typename... A>
R bridge_call(int w, A... a) {
    void** iface = net_interface();
    net_state.current_interface = iface;
    return reinterpret_cast<R (*)(void**, bridge_state*, A...)>(iface[w])(iface, &net_state, a...);
}

// Hands each text of a nested vector (held in names) to fn.
void hand_on(temps_node* names, completion_name_fn fn, void* context) {
    word v = names->pocket;
    uint64_t count = is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY
                         ? pocket_element_count(as_pocket(v))
                         : 0;
    for (uint64_t i = 0; i < count; i++) {
        // the array is read again after each name: the receiver may allocate
        word it = static_cast<word*>(pocket_data(as_pocket(names->pocket)))[i];
        if (!is_pocket_word(it) || !is_simple_char_array(as_pocket(it)) || pocket_rank(as_pocket(it)) != 1) continue;
        char16_t name[NAME_UNITS + 1];
        uint64_t k = copy_chars_from_array(name, NAME_UNITS + 1, as_pocket(it), false);
        if (!k || k > NAME_UNITS) continue;
        name[k] = 0;
        fn(name, context);
    }
}

bool names_under_prefix(const char32_t* text, size_t n, completion_name_fn fn, void* context) {
    // names are completed without the bridge until ⎕USING names namespaces
    // (or the bridge is in use already)
    if (!net_library_loaded() && !net_using_names_namespaces()) return false;
    if (!load_bridge_library(nullptr)) return false;
    // after the name of a .NET type: its members and nested types
    if (pocket* members = net_type_names(4 | 8 | 256 | 512)) {
        temps_node names;
        temps_push(&names, members);
        hand_on(&names, fn, context);
        temps_pop(&names);
        release_slot(&names.pocket);
        return true;
    }
    static char16_t prefix[TEXT_UNITS + 1], spaces[TEXT_UNITS + 1];
    if (n > TEXT_UNITS) return true;
    for (size_t i = 0; i < n; i++) {
        if (text[i] > 0xFFFF) return true;
        prefix[i] = char16_t(text[i]);
    }
    prefix[n] = 0;
    spaces[net_using_namespace_list(spaces, TEXT_UNITS)] = 0;
    void* scope = net_using_handle();
    void* answer = bridge_call<void*>(WORD_NAMES_UNDER_PREFIX, static_cast<void*>(nullptr), scope,
                                      static_cast<const char16_t*>(spaces), static_cast<const char16_t*>(prefix));
    if (!answer) return true;
    temps_node names;
    temps_push(&names, bridge_call<pocket*>(WORD_TO_ARRAY, answer, int32_t(0)));
    bridge_call<uintptr_t>(WORD_RELEASE_HANDLE, answer);
    hand_on(&names, fn, context);
    temps_pop(&names);
    release_slot(&names.pocket);
    return true;
}

}  // namespace

void net_completion_install() { completion_net_names_hook = names_under_prefix; }
