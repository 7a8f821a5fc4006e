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

// Whether a call of word w (on the object, when it names one first) goes to
// the thread that owns the AppDomain: calls that run APL-visible work from
// APL threads other than 0, or from any thread while the bridge or (2520⌶)
// asks; queries while the bridge asks.
bool net_call_forwarded(int w, void* object);
// Runs the call there; false when no thread of the bridge took it.
bool net_forward(void* entry, uintptr_t* args, uintptr_t* result);

template <typename T> inline uintptr_t net_word_of(T v) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) return reinterpret_cast<uintptr_t>(v);
    else return static_cast<uintptr_t>(v);
}
template <typename T> inline void* net_object_arg(T v) {
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<void*>(v);
    else return nullptr;
}
template <typename R, typename... A> struct net_first_object {
    static void* of(A...) { return nullptr; }
};
template <typename R, typename F, typename... A> struct net_first_object<R, F, A...> {
    static void* of(F f, A...) { return net_object_arg(f); }
};

// Calls word w of the interface; without one the result is zero.
template <typename R, typename... A>
R net_call(void** iface, int w, A... a) {
    if (!iface || !iface[0]) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    net_state.current_interface = iface;
    static_assert(sizeof...(A) <= 7, "bridge entries take at most seven arguments");
    if (net_call_forwarded(w, net_first_object<R, A...>::of(a...))) [[unlikely]] {
        uintptr_t args[9] = {reinterpret_cast<uintptr_t>(iface), reinterpret_cast<uintptr_t>(&net_state),
                             net_word_of(a)...};
        uintptr_t result = 0;
        if (net_forward(iface[w], args, &result)) {
            if constexpr (std::is_void_v<R>) return;
            else if constexpr (std::is_pointer_v<R>) return reinterpret_cast<R>(result);
            else return static_cast<R>(result);
        }
    }
    return reinterpret_cast<R (*)(void**, bridge_state*, A...)>(iface[w])(iface, &net_state, a...);
}

// Releases a handle through the AppDomain that issued it; a handle of a
// gone AppDomain is dropped.
inline void net_release_handle(void* handle) {
    if (handle) net_call<void>(net_handle_domain(handle), NW_RELEASE, handle);
}
