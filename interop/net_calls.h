// Calls into the bridge's interface words: the interface a handle's
// AppDomain gives (else the current one), and the word numbers used.
#pragma once
#include <cstdint>
#include <type_traits>
#include "net_library.h"

enum net_word : int {
    NW_FIND_TYPE = 4, NW_TYPE_OF_OBJECT = 7, NW_FIND_MEMBER = 8, NW_RELEASE = 10, NW_INVOKE = 12, NW_GET_PROPERTY = 17,
    NW_SET_PROPERTY = 18, NW_MAKE_EXCEPTION = 31, NW_CONSTRUCT = 35, NW_CAST_VALUE = 39, NW_SAME_OBJECT = 46,
    NW_DUPLICATE = 49, NW_OBJECT_DISPLAY = 51, NW_LIST_CONSTRUCTORS = 54, NW_CAST_OBJECT = 62,
    NW_MEMBER_NAMES = 77, NW_CREATE_CONTROL = 88, NW_CONTROL_INTERFACE = 89, NW_CONVERT_VALUE = 93,
    NW_DISPOSE = 97,
};

// The interface the handle's record names (its third word) while alive, else null.
inline void** net_handle_domain(void* handle) {
    void** i = handle ? static_cast<void***>(handle)[2] : nullptr;
    return i && i[0] ? i : nullptr;
}

// The interface for a call: the current AppDomain's, else that of the
// first handle given that names one.
inline void** net_domain_for(void* a = nullptr, void* b = nullptr) {
    if (void** i = net_interface()) return i;
    if (void** i = net_handle_domain(a)) return i;
    return net_handle_domain(b);
}

// Calls word w of the interface; without one the result is zero.
template <typename R, typename... A>
R net_call(void** iface, int w, A... a) {
    if (!iface || !iface[0]) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    net_state.current_interface = iface;
    return reinterpret_cast<R (*)(void**, bridge_state*, A...)>(iface[w])(iface, &net_state, a...);
}

// Releases a handle through the AppDomain that issued it; a handle of a
// gone AppDomain is dropped.
inline void net_release_handle(void* handle) {
    if (handle) net_call<void>(net_handle_domain(handle), NW_RELEASE, handle);
}
