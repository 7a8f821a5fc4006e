// :Disposable blocks over .NET objects: the check of the objects a block
// takes, and their disposal in one call of the bridge when the block ends,
// is left or is cut back.
#include <cstdlib>
#include "fncall.h"
#include "net_calls.h"
#include "net_objects.h"
#include "si.h"

namespace {

bool is_net_ref(word v) {
    int n = net_object_number_of(v);
    return n && net_object_handles(n)->object;
}

// A reference, or an array of them, each to a .NET object.
bool disposable(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return !pocket_is_array(p) && is_net_ref(v);
    uint64_t n = pocket_element_count(p);
    const word* items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (!is_net_ref(items[i])) return false;
    return n != 0;
}

void dispose(word* slot) {
    word v = *slot;
    if (!is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    bool many = pocket_kind_of(p) == KIND_NESTED_ARRAY;
    uint64_t n = many ? pocket_element_count(p) : 1;
    void** handles = static_cast<void**>(malloc((n ? n : 1) * sizeof(void*)));
    if (!handles) return;
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        word it = many ? static_cast<const word*>(pocket_data(p))[i] : v;
        int number = net_object_number_of(it);
        net_handles* h = number ? net_object_handles(number) : nullptr;
        if (h && h->object) handles[k++] = h->object;
    }
    // one call for all of them; none when nothing qualifies
    if (k) net_call<void>(net_domain_for(handles[0]), NW_DISPOSE, handles, k);
    free(handles);
}

}  // namespace

void net_dispose_install() {
    net_check_disposable_hook = disposable;
    net_dispose_refs_hook = dispose;
}
