// ⎕EXCEPTION: the NetClient object of the last .NET exception, kept in a
// root slot from the moment the bridge hands it over until another replaces
// it or its AppDomain goes; ⎕SIGNAL 90 raises one from APL.
#include "net_objects.h"
#include "net_calls.h"
#include "quadav.h"
#include "root.h"
#include "net_names.h"
#include "text.h"
#include "../gui/gui_model.h"

namespace {

constexpr int RS_NET_EXCEPTION = 53;
constexpr int32_t EXCEPTION_ERROR = 90;

}  // namespace

int net_exception_store(void* exception) {
    if (!exception) return 0;
    word ns = 0;
    int n = net_client_for_object(exception, nullptr, &ns);
    if (!n) return 0;
    release_slot(&root_slot(RS_NET_EXCEPTION));
    root_slot(RS_NET_EXCEPTION) = ns;
    return n;
}

void net_exception_forget() { release_slot(&root_slot(RS_NET_EXCEPTION)); }

void* net_exception_handle() {
    net_handles* h = net_object_handles(net_object_number_of(root_slot(RS_NET_EXCEPTION)));
    return h ? h->object : nullptr;
}

// With none stored the bridge is asked for a stand-in exception that says why.
void net_exception_value() {
    word v = root_slot(RS_NET_EXCEPTION);
    if (!is_pocket_word(v) && load_bridge_library(nullptr)) {
        static const char16_t said[] =
            u"An Exception occurred at a time when Tavrel was unable to save the exception information. Typical "
            u"reasons for this are:\rAttempting to access a .NET callback function that does not exist when the "
            u"application is not within a .NET function.\rAttempting to process a messagefor a .NET GUI "
            u"application when already within a callback for a .NET GUI message";
        void* e = net_call<void*>(net_interface(), NW_MAKE_EXCEPTION, int32_t(EXCEPTION_ERROR), said,
                                  static_cast<const char16_t*>(nullptr), static_cast<const char16_t*>(nullptr));
        net_exception_store(e);
        v = root_slot(RS_NET_EXCEPTION);
    }
    if (!is_pocket_word(v)) {
        quad_null();
        return;
    }
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(as_pocket(v)));
}

namespace {

constexpr int NW_EXCEPTION_FROM_TEXT = 32;

// 'text' ⎕SIGNAL 90: the bridge makes the exception from the text, which
// stays the message; obj ⎕SIGNAL 90 with a .NET object passes that on.
bool signal_net_exception(bool* shown) {
    word l = Larg.pocket;
    *shown = false;
    if (int n = net_object_number_of(l)) {
        if (!net_object_handles(n)->object) return false;
        release_slot(&root_slot(RS_NET_EXCEPTION));
        root_slot(RS_NET_EXCEPTION) = as_word(add_ref(as_pocket(l)));
        return true;
    }
    if (!is_pocket_word(l) || pocket_kind_of(as_pocket(l)) != KIND_SIMPLE_ARRAY ||
        !is_simple_char_array(as_pocket(l)) || pocket_rank(as_pocket(l)) > 1 || !net_library_loaded())
        return false;
    void** iface = net_interface();
    if (!iface) return false;
    temps_node text;
    temps_push(&text, add_ref(as_pocket(l)));
    void* e = net_call<void*>(iface, NW_EXCEPTION_FROM_TEXT, &text);
    temps_pop(&text);
    release_slot(&text.pocket);
    if (!e || !net_exception_store(e)) return false;
    *shown = pocket_element_count(as_pocket(Larg.pocket)) != 0;
    return true;
}

}  // namespace

void net_exception_install() { net_signal_hook = signal_net_exception; }
