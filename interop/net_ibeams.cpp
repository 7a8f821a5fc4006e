// The .NET I-beams as far as they stand without .NET objects: type references (2017), dead references (2510), GUI
// property calls (2455), the forwarding mode (2520), AppDomain unloading
// (2101), and ⎕EXCEPTION. Their argument checks come before any bridge call.
#include "net_library.h"
#include "net_objects.h"
#include "net_calls.h"
#include "net_binding.h"
#include "net_browse.h"
#include "callin.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "quadav.h"
#include "root.h"
#include "sysvars.h"
#include "text.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr uint64_t BOUND_NAME_UNITS = 255;   // longest name a binding carries

int32_t main_thread_forwarding = 0;

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

void result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

bool nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }
bool simple_text(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && is_simple_char_array(as_pocket(v));
}
uint64_t count_of(word v) { return pocket_element_count(as_pocket(v)); }
unsigned rank_of(word v) { return pocket_rank(as_pocket(v)); }

// The namespace a value designates (a namespace or a reference), or null.
pocket* namespace_of(word v) {
    pocket* p = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return p && is_namespace_pocket(p) ? p : nullptr;
}

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, SRC, line); }

// (2017⌶) 'type': a reference to a NetClient object for the type ⎕USING
// finds; none found is DOMAIN ERROR.
void type_ref_by_name() {
    word r = Rarg.pocket;
    if (!simple_text(r) || rank_of(r) > 1) domain(__LINE__);
    if (!load_bridge_library(nullptr)) domain(__LINE__);
    static char16_t name[BOUND_NAME_UNITS + 1];
    uint64_t n = copy_chars_from_array(name, BOUND_NAME_UNITS, as_pocket(r), false);
    name[n] = 0;
    void* type = net_using_find_type(name, n);
    if (!type) domain(__LINE__);
    word ns = 0;
    if (!net_client_for_object(type, nullptr, &ns)) domain(__LINE__);
    result(as_pocket(ns));
}

// namespace (2455⌶) (text1 text2)
void gui_property_call() {
    pocket* ns = namespace_of(Larg.pocket);
    if (!ns) domain(__LINE__);
    if (gui_object_of_space(ns) < 1) domain(__LINE__);
    word r = Rarg.pocket;
    if (!nested(r)) domain(__LINE__);
    if (rank_of(r) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (count_of(r) != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    for (int i = 0; i < 2; i++) {
        if (!simple_text(items_of(r)[i])) domain(__LINE__);
        if (rank_of(items_of(r)[i]) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    }
    if (!load_bridge_library(nullptr)) domain(__LINE__);
    // the property call itself goes to the bridge's interface
    domain(__LINE__);
}

// (2016⌶) (type value): the value converted by the bridge to the .NET type
// a namespace reference stands for.
void convert_to_type() {
    word r = Rarg.pocket;
    if (!nested(r)) domain(__LINE__);
    if (rank_of(r) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (count_of(r) != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    word t = items_of(r)[0];
    if (!namespace_of(t)) domain(__LINE__);
    int n = gui_object_of_space(namespace_of(t));
    void* type = net_space_type_handle(namespace_of(items_of(Rarg.pocket)[0]));
    if (!type && net_object_handles(n)) type = net_object_handles(n)->object;
    if (!type || !load_bridge_library(nullptr)) domain(__LINE__);
    temps_node v;
    temps_push(&v, add_ref(as_pocket(items_of(Rarg.pocket)[1])));
    net_call<void>(net_domain_for(type), NW_CONVERT_VALUE, type, &v.pocket, int32_t(0));
    temps_pop(&v);
    if (!is_pocket_word(v.pocket)) domain(__LINE__);
    result(as_pocket(v.pocket));
}

// (2520⌶) n: .NET calls of thread 0 go through the call-in service while n
// is not 0; the previous setting.
void forwarding_mode() {
    int32_t v = ibeam_scalar_int(Rarg.pocket, 0);
    int32_t old = main_thread_forwarding;
    main_thread_forwarding = v;
    // the call-in service's serving mode is the same switch seen from the threads
    call_in_set_serving_mode(v != 0);
    result(scalar_int_array(old));
}

// (2101⌶) 0: 1 when AppDomains were unloaded.
void unload_domains() { result(scalar_int_array(net_unload_domains() ? 1 : 0)); }

// (2102⌶) 0: the bridge's information array; none without a bridge.
void bridge_information() {
    pocket* v = net_info_array();
    if (!v) domain(__LINE__);
    result(v);
}


}  // namespace

int32_t net_main_thread_forwarding() { return main_thread_forwarding; }

void net_using_install();
void net_names_install();
void net_completion_install();

void net_exception_value();
void net_objects_install();
void net_operators_install();
void net_members_install();
void net_construct_install();
void net_control_install();
void net_cast_install();
void net_datatable_install();
void net_export_install();
void net_type_names_install();
void dispatch_proxy_install();
void net_exception_install();

void net_forward_install();
void net_dispose_install();
void net_indexers_install();
void net_domains_install();

void net_install() {
    net_forward_install();
    net_dispose_install();
    net_using_install();
    net_objects_install();
    net_operators_install();
    net_members_install();
    net_indexers_install();
    net_domains_install();
    net_construct_install();
    net_control_install();
    net_cast_install();
    ibeam_install(2510, net_dead_refs_to_null);
    net_names_install();
    net_completion_install();
    net_datatable_install();
    net_export_install();
    net_type_names_install();
    dispatch_proxy_install();
    net_exception_install();
    net_binding_install();
    net_browse_install();
    ibeam_install(2016, convert_to_type);
    ibeam_install(2017, type_ref_by_name);
    ibeam_install(2101, unload_domains);
    ibeam_install(2102, bridge_information);
    ibeam_install(2455, gui_property_call);
    ibeam_install(2520, forwarding_mode);
    niladic_services[NL_EXCEPTION] = net_exception_value;
}
