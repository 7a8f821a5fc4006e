// The AppDomain namespaces of an interpreter that .NET hosts: their names
// ("#.AppDomain_" and the AppDomain's name, every character but letters and
// digits made "_"), and what goes when the bridge unloads an AppDomain.
#include "net_objects.h"
#include "net_calls.h"
#include "callin.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "root.h"

namespace {

constexpr uint64_t NAME_UNITS = 512;   // a namespace name made here

bool letter_or_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

uint64_t put(char16_t* out, uint64_t at, uint64_t cap, const char16_t* text, bool clean) {
    for (uint64_t k = 0; text && text[k] && at + 1 < cap; k++) out[at++] = clean && !letter_or_digit(text[k]) ? u'_' : text[k];
    return at;
}

// The AppDomain's text: its name, a NUL, its number in decimal.
void domain_unload(const char16_t* text) {
    static char16_t name[NAME_UNITS];
    uint64_t n = net_domain_space_name(text, nullptr, name, NAME_UNITS);
    const char16_t* digits = text;
    while (*digits) digits++;
    digits++;
    int32_t number = 0;
    for (; *digits >= u'0' && *digits <= u'9'; digits++) number = number * 10 + int32_t(*digits - u'0');
    // the namespace's own name, after "#."
    pocket* header = as_pocket(pword(root_namespace(), NS_TREE));
    pocket* node = symbol_lookup_in_tree(header, name + 2, n - 2, ET_WCHAR16, true);
    if (!node || sn_class(node) != NC_NAMESPACE) return;
    if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
    // an exception of that AppDomain is no longer there to be read
    if (void* e = net_exception_handle())
        if (net_domain_number(net_handle_domain(e)) == number) net_exception_forget();
    net_handles_release_domain(number);
    // the threads of the bridge that served APL threads in it let go
    call_in_close_forwarding_of(
        [](void* data, int32_t key) { return net_domain_number(static_cast<void**>(data)) == key; }, number);
    node = symbol_lookup_in_tree(as_pocket(pword(root_namespace(), NS_TREE)), name + 2, n - 2, ET_WCHAR16, true);
    if (node && sn_class(node) == NC_NAMESPACE) symbol_expunge(node);
    if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
}

}  // namespace

uint64_t net_domain_space_name(const char16_t* domain, const char16_t* assembly, char16_t* out, uint64_t cap) {
    uint64_t at = put(out, 0, cap, u"#.AppDomain_", false);
    at = put(out, at, cap, domain, true);
    if (assembly) {
        at = put(out, at, cap, u".Assembly_", false);
        at = put(out, at, cap, assembly, true);
    }
    out[at] = 0;
    return at;
}

void net_domains_install() { domain_unload_hook = domain_unload; }
