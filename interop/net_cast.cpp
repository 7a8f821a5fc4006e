// Casts to .NET types: type ⎕DR value, where the type is a namespace that
// stands for a .NET type or a type code, and the value any array or a
// reference to a .NET object; the bridge converts.
#include "net_objects.h"
#include "net_calls.h"
#include "error.h"
#include "names.h"
#include "net_names.h"
#include "nfile.h"
#include "root.h"
#include "../gui/gui_model.h"
#include "elemread.h"

namespace {

constexpr const char* SRC = "cast";
constexpr uint64_t NSF_FOUND_BY_CAST = 0x40000;

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, SRC, line); }

bool space(word v) { return is_pocket_word(v) && is_space_value(v); }

void net_cast() {
    void* object = nullptr;
    bool from_type = false;
    if (space(Rarg.pocket)) {
        int n = net_object_number_of(Rarg.pocket);
        if (!n || !net_object_handles(n)->object) domain(__LINE__);
        object = net_object_handles(n)->object;
        from_type = gui_class_of(n) == GC_NET_TYPE;
    }
    void* type = nullptr;
    int64_t code = 0;
    if (space(Larg.pocket)) {
        type = net_space_type_handle(space_of_ref(Larg.pocket));
        if (!type) domain(__LINE__);
    } else {
        word l = Larg.pocket;
        if (!is_pocket_word(l) || pocket_kind_of(as_pocket(l)) != KIND_SIMPLE_ARRAY ||
            pocket_element_count(as_pocket(l)) != 1 || !single_whole_number(as_pocket(l), &code))
            domain(__LINE__);
    }
    if (!load_bridge_library(nullptr)) domain(__LINE__);
    temps_node node;
    temps_push(&node, is_pocket_word(Rarg.pocket) ? add_ref(as_pocket(Rarg.pocket)) : nullptr);
    release_register(Larg);
    void* h = net_call<void*>(net_domain_for(object), NW_CAST_VALUE, int32_t(code), type, object, &node);
    temps_pop(&node);
    if (!is_pocket_word(node.pocket)) {
        net_release_handle(h);
        domain(__LINE__);
    }
    int k = h ? net_object_number_of(node.pocket) : 0;
    if (k) {
        // the new object stands as its source did: a NetType stays one
        if (from_type) gui_head(k)[H_CLASS] = GC_NET_TYPE;
        net_handles* nh = net_object_handles(k);
        nh->aux = h;
        ns_flags(space_of_ref(node.pocket)) |= NSF_FOUND_BY_CAST;
    } else {
        net_release_handle(h);
    }
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = node.pocket;
}

}  // namespace

void net_cast_install() { net_cast_hook = net_cast; }
